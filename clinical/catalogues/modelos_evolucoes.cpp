/*
 * Evolution models: a dialog edits a model's name and free text through DmModelos_Evolucoes, and a
 * list frame searches models by name and opens that dialog. The dialog's instance is kept in
 * FCad_Modelos_Evolucoes until its destructor clears it.
 */
#include "clinical/catalogues/modelos_evolucoes.h"
#include "clinical/catalogues/campos.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/props.h"
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TFCad_Modelos_Evolucoes *FCad_Modelos_Evolucoes = nullptr;
TFrModelos_Evolucoes *FrModelos_Evolucoes = nullptr;

TFCad_Modelos_Evolucoes *Cria_FCad_Modelos_Evolucoes() { return Cria_Forma_Unica(FCad_Modelos_Evolucoes); }

TFCad_Modelos_Evolucoes::TFCad_Modelos_Evolucoes(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Modelos_Evolucoes"));
    setWindowTitle(QStringLiteral("Cadastro de Modelos de Evoluções"));
    QGridLayout *g = campos::Grupo(Area_Campos, QStringLiteral(" Dados do Modelo "));
    EdNome = campos::Nome(g, 0, QStringLiteral("Nome (*):"), QStringLiteral("EdNome"), 49);
    MeTexto = campos::Memo(g, 1, QStringLiteral("Texto:"), QStringLiteral("MeTexto"));
    // Sized to give the memo on row 1 room.
    resize(560, 400);
}

TFCad_Modelos_Evolucoes::~TFCad_Modelos_Evolucoes()
{
    // Cleared only if this instance is the registered one.
    if (FCad_Modelos_Evolucoes == this)
        FCad_Modelos_Evolucoes = nullptr;
}

QWidget *TFCad_Modelos_Evolucoes::Primeiro_Campo() const { return EdNome; }

void TFCad_Modelos_Evolucoes::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("NOME")).asString());
    // NOME fills the name and TEXTO fills the memo. Grava sends them back in the same order, name
    // then text.
    MeTexto->setPlainText(Registro.field(QStringLiteral("TEXTO")).asString());
}

bool TFCad_Modelos_Evolucoes::Valida()
{
    // A name of spaces only is refused, while the text may stay empty.
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do modelo."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

// The typed name is paired with the nome column for the base's name check.
TFCad_Modelos_Evolucoes::Nome_Unico TFCad_Modelos_Evolucoes::Nome_Registrado() const { return {QStringLiteral("nome"), EdNome}; }

int TFCad_Modelos_Evolucoes::Grava()
{
    return DmModelos_Evolucoes->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(),
                                              MeTexto->toPlainText(), &Registro_Carregado);
}

// ---------------------------------------------------------------- frame

TFrModelos_Evolucoes::TFrModelos_Evolucoes(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrModelos_Evolucoes"));
    ui::setHint(this, QStringLiteral("Modelos Evoluções"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
}

db::Query *TFrModelos_Evolucoes::Query_Lista() const { return &DmModelos_Evolucoes->Qy_Lista; }

TFrLista::Filtro TFrModelos_Evolucoes::Monta_Filtro()
{
    // As in the groups' frame, the typed name passes through pesquisa::Contem and is bound as
    // BUSCA_NOME instead of being put into the SQL. pesquisa::Escape follows the like.
    return {QStringLiteral(" where nome like :BUSCA_NOME") + QLatin1String(pesquisa::Escape),
            {{QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text())}}};
}

TFCad_Base *TFrModelos_Evolucoes::Dialogo() { return Cria_FCad_Modelos_Evolucoes(); }
