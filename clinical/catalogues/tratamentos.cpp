/*
 * Edits treatments and the medicines they list. The dialog builds its name field, medicine picker
 * and grid through Monta. It adds each picked medicine straight to DmTratamentos under the
 * treatment key, and it saves the name through DmTratamentos->Insere_Altera inside
 * Grava_Protegido. Its transaction is DmDB->Trans_up2. The frame lists treatments filtered by a
 * name fragment.
 */
#include "clinical/catalogues/tratamentos.h"
#include "clinical/dmremedios.h"
#include "clinical/dmtratamentos.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QLineEdit>

TFCad_Tratamentos *FCad_Tratamentos = nullptr;
TFrTratamentos *FrTratamentos = nullptr;

TFCad_Tratamentos *Cria_FCad_Tratamentos() { return Cria_Forma_Unica(FCad_Tratamentos); }

TFCad_Tratamentos::TFCad_Tratamentos(QWidget *parent) : TFCad_Com_Filhos(parent)
{
    setObjectName(QStringLiteral("FCad_Tratamentos"));
    setWindowTitle(QStringLiteral("Cadastro de Tratamentos"));
    Monta(QStringLiteral(" Dados do Tratamento "), QStringLiteral("Remédio:"), QStringLiteral("Remédios incluídos:"));
    // The picker shows NOME and yields COD_REMEDIO as its key, which BtAdicionarClick reads with
    // keyValue.
    CbFilho->setLookupSource(&DmRemedios->Qy_Remedios, QStringLiteral("COD_REMEDIO"), QStringLiteral("NOME"));
    // The grid shows Qy_itens, which Atualizalista reopens for the current treatment.
    GridFilhos->setQuery(&DmTratamentos->Qy_itens);
}

TFCad_Tratamentos::~TFCad_Tratamentos()
{
    if (FCad_Tratamentos == this)
        FCad_Tratamentos = nullptr;
}

db::Transaction &TFCad_Tratamentos::Transacao() const { return DmDB->Trans_up2; }

void TFCad_Tratamentos::Atualizalista()
{
    // Reopens the items of Codigo_Registro first, then resets the grid so it shows the reopened
    // rows.
    DmTratamentos->Abre_Itens(Codigo_Registro);
    GridFilhos->reset();
}

void TFCad_Tratamentos::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("NOME")).asString());
}

void TFCad_Tratamentos::BtAdicionarClick()
{
    // A picker showing no text stops the add and gets the focus; the check is on the displayed
    // text, not on the key.
    if (FUtil->Alerta(CbFilho->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar o remédio."),
                      ui::MsgType::Information, CbFilho))
        return;
    // A medicine may be listed more than once.
    DmTratamentos->Insere_remedio(CbFilho->keyValue().toInt(), Codigo_Registro);
    // Refreshes the grid and puts the focus back on the picker, ready for the next medicine.
    Atualizalista();
    FUtil->Focus_Component(CbFilho);
}

bool TFCad_Tratamentos::Valida()
{
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do tratamento."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

TFCad_Tratamentos::Nome_Unico TFCad_Tratamentos::Nome_Registrado() const { return {QStringLiteral("nome"), EdNome}; }

int TFCad_Tratamentos::Grava()
{
    // The writer runs inside the base's Grava_Protegido. It updates Codigo_Registro when not
    // inserting, always commits, passes !Externo as Atualizar, and passes Registro_Carregado for
    // the loaded-copy check.
    return Grava_Protegido(
        [this] {
            return DmTratamentos->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(),
                                                &Registro_Carregado);
        });
}

// ---------------------------------------------------------------- frame

TFrTratamentos::TFrTratamentos(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrTratamentos"));
    ui::setHint(this, QStringLiteral("Tratamentos"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
}

db::Query *TFrTratamentos::Query_Lista() const { return &DmTratamentos->Qy_Lista; }

TFrLista::Filtro TFrTratamentos::Monta_Filtro()
{
    // The name fragment goes in only as the BUSCA_NOME parameter built by pesquisa::Contem, with
    // pesquisa::Escape after the like clause.
    return {QStringLiteral("where nome like :BUSCA_NOME") + QLatin1String(pesquisa::Escape),
            {{QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text())}}};
}

// A treatment's medicine rows go with it in the same commit (the schema's
// delete trigger).
TFCad_Base *TFrTratamentos::Dialogo() { return Cria_FCad_Tratamentos(); }
