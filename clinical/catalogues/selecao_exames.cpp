/*
 * Exam sets: a child-row dialog where a set has a name and a grid of exams chosen from
 * DmExames->Qy_Exames, and a list frame over DmSelecao_Exames. Each added exam becomes a
 * DmExames_Selecao row pending in Trans_Exames, the dialog's own transaction. Grava writes the
 * set's name through Grava_Protegido. Deleting a set from the frame first removes its exam rows on
 * DmDB->Trans_Up.
 */
#include "clinical/catalogues/selecao_exames.h"
#include "clinical/dmexames.h"
#include "clinical/dmexames_selecao.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QLineEdit>

TFCad_Selecao_Exames *FCad_Selecao_Exames = nullptr;
TFrSelecaoExames *FrSelecaoExames = nullptr;

TFCad_Selecao_Exames *Cria_FCad_Selecao_Exames() { return Cria_Forma_Unica(FCad_Selecao_Exames); }

TFCad_Selecao_Exames::TFCad_Selecao_Exames(QWidget *parent) : TFCad_Com_Filhos(parent)
{
    setObjectName(QStringLiteral("FCad_Selecao_Exames"));
    setWindowTitle(QStringLiteral("Cadastro de Seleção de Exames"));
    Monta(QStringLiteral(" Dados da Seleção "), QStringLiteral("Exames:"), QStringLiteral("Exames concluídos:"));
    CbFilho->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    // The grid shows DmExames_Selecao->Qy_Lista, which Atualizalista reopens for Codigo_Registro.
    GridFilhos->setQuery(&DmExames_Selecao->Qy_Lista);
}

TFCad_Selecao_Exames::~TFCad_Selecao_Exames()
{
    if (FCad_Selecao_Exames == this)
        FCad_Selecao_Exames = nullptr;
}

db::Transaction &TFCad_Selecao_Exames::Transacao() const { return DmExames_Selecao->Trans_Exames; }

void TFCad_Selecao_Exames::Atualizalista()
{
    DmExames_Selecao->Abre_Lista(Codigo_Registro);
    // Reset after the reopen, so the grid redraws from the new rows.
    GridFilhos->reset();
}

void TFCad_Selecao_Exames::Preenche_Campos(db::Query &Registro)
{
    // The set's name is kept in the EXAME column, which Nome_Registrado and the frame's filter
    // also use.
    EdNome->setText(Registro.field(QStringLiteral("EXAME")).asString());
}

void TFCad_Selecao_Exames::BtAdicionarClick()
{
    if (FUtil->Alerta(CbFilho->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar um exame primeiro."),
                      ui::MsgType::Information, CbFilho))
        return;
    const int exame = CbFilho->keyValue().toInt();
    // Looked up on the dialog's own transaction, so its pending rows count.
    if (FUtil->Alerta(DmExames_Selecao->Contem_Exame(Codigo_Registro, exame),
                      QStringLiteral("Este exame já consta nesta seleção."), ui::MsgType::Information, CbFilho))
        return;
    // qMax clamps the set key at 0. Children added while creating a set with code -1 are stored
    // under 0, while a code of 12 stays 12.
    DmExames_Selecao->Insere_Altera(false, false, false, -1, exame, qMax(0, Codigo_Registro));
    Atualizalista();
    // Focus returns to the picker, ready for the next exam.
    FUtil->Focus_Component(CbFilho);
}

bool TFCad_Selecao_Exames::Valida()
{
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome da seleção."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

TFCad_Selecao_Exames::Nome_Unico TFCad_Selecao_Exames::Nome_Registrado() const { return {QStringLiteral("exame"), EdNome}; }

int TFCad_Selecao_Exames::Grava()
{
    return Grava_Protegido(
        [this] {
            // Only the set's name is written here, because the children are already pending in the
            // same transaction.
            return DmExames_Selecao->Grava_Selecao(!Externo, !Inserindo, Codigo_Registro, EdNome->text(),
                                                   &Registro_Carregado);
        });
}

// ---------------------------------------------------------------- frame

TFrSelecaoExames::TFrSelecaoExames(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrSelecaoExames"));
    ui::setHint(this, QStringLiteral("Seleção de Exames"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
}

db::Query *TFrSelecaoExames::Query_Lista() const { return &DmSelecao_Exames->Qy_Lista; }

TFrLista::Filtro TFrSelecaoExames::Monta_Filtro()
{
    // The seed set 0 never shows.
    if (EdNome->text().trimmed().isEmpty())
        return {QStringLiteral("where cod_selecao>0 "), {}};
    return {QStringLiteral("where cod_selecao>0  and exame like :BUSCA_NOME") + QLatin1String(pesquisa::Escape),
            {{QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text())}}};
}

TFCad_Base *TFrSelecaoExames::Dialogo() { return Cria_FCad_Selecao_Exames(); }

// Every path returns true. The exam rows are matched by COD_SELECAO_EXAME in
// EXAMES_DA_SELECAO_DE_EXAMES.
bool TFrSelecaoExames::Exclui_Dependentes(int Codigo)
{
    // Pending on Trans_Up: the set's own delete commits both, or rolls both back.
    FUtil->SQL_Del_Lixo(false, QStringLiteral("EXAMES_DA_SELECAO_DE_EXAMES"), {QStringLiteral("COD_SELECAO_EXAME")},
                        {QString::number(Codigo)}, &DmDB->Trans_Up);
    return true;
}
