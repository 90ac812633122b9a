/*
 * Medicine groups: one dialog edits a group's name through Dm_Grupos. A list frame searches groups
 * by name, opens that dialog, and refuses to delete a group that a medicine still uses. The
 * dialog's instance is kept in FCad_Grupos, which its destructor clears.
 */
#include "clinical/catalogues/grupos.h"
#include "clinical/catalogues/campos.h"
#include "clinical/dm_grupos.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/props.h"
#include <QLineEdit>

TFCad_Grupos *FCad_Grupos = nullptr;
TFrGrupos *FrGrupos = nullptr;

TFCad_Grupos *Cria_FCad_Grupos() { return Cria_Forma_Unica(FCad_Grupos); }

TFCad_Grupos::TFCad_Grupos(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Grupos"));
    setWindowTitle(QStringLiteral("Cadastro de Grupos de Remédios"));
    QGridLayout *g = campos::Grupo(Area_Campos, QStringLiteral(" Dados do Grupo "));
    EdNome = campos::Nome(g, 0, QStringLiteral("Nome (*):"), QStringLiteral("EdNome"), 49);
}

TFCad_Grupos::~TFCad_Grupos()
{
    // Cleared only when this is the registered instance, so destroying any other instance leaves
    // the pointer alone.
    if (FCad_Grupos == this)
        FCad_Grupos = nullptr;
}

void TFCad_Grupos::Limpa_Campos()
{
    TFCad_Base::Limpa_Campos();
    // Reset after the base clear, so the next write starts without the previous record's key.
    Codigo_Registro = 0;
}

QWidget *TFCad_Grupos::Primeiro_Campo() const { return EdNome; }

void TFCad_Grupos::Preenche_Campos(db::Query &Registro)
{
    // The name comes from the GRUPO column, the same column that Nome_Registrado and the frame's
    // filter use.
    EdNome->setText(Registro.field(QStringLiteral("GRUPO")).asString());
}

bool TFCad_Grupos::Valida()
{
    // Trimmed, so a name of spaces only is refused like an empty one.
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do grupo."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

TFCad_Grupos::Nome_Unico TFCad_Grupos::Nome_Registrado() const { return {QStringLiteral("grupo"), EdNome}; }

int TFCad_Grupos::Grava()
{
    return Dm_Grupos->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(), &Registro_Carregado);
}

// ---------------------------------------------------------------- frame

TFrGrupos::TFrGrupos(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrGrupos"));
    ui::setHint(this, QStringLiteral("Grupos de Remédios"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
}

db::Query *TFrGrupos::Query_Lista() const { return &Dm_Grupos->Qy_Lista; }

TFrLista::Filtro TFrGrupos::Monta_Filtro()
{
    // The typed name travels as a parameter: a quote or a "%" in it is just
    // a character to look for.
    return {QStringLiteral("where grupo like :BUSCA_NOME") + QLatin1String(pesquisa::Escape),
            {{QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text())}}};
}

TFCad_Base *TFrGrupos::Dialogo() { return Cria_FCad_Grupos(); }

bool TFrGrupos::Recusa_Exclusao(int Codigo)
{
    // Deleting is refused while any remedios row has cod_grupo equal to Codigo. The check runs on
    // DmDB->Trans, and a true result from Alerta tells the frame to keep the group.
    return FUtil->Alerta(FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("remedios"), {QStringLiteral("cod_grupo")},
                                                          {QString::number(Codigo)}, -1, &DmDB->Trans),
                         QStringLiteral("Você não pode excluir este grupo, pois ele está associado a um remédio."),
                         ui::MsgType::Information, nullptr);
}
