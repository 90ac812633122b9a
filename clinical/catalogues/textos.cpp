/*
 * Edits the text templates kept in table atestados. The dialog shows a name, a free text and three
 * fixed notes on the placeholders a text may hold, and it saves through
 * DmAtestados->Insere_Altera. The frame lists templates filtered by a name fragment and offers
 * "Gerar texto", which hands the current key to the static hook TFrTextos::Abre_Texto.
 * Cria_FCad_Textos builds the dialog through Cria_Forma_Unica on the global FCad_Textos, and the
 * destructor clears that global only while it still points at the dialog being destroyed.
 */
#include "clinical/catalogues/textos.h"
#include "clinical/catalogues/campos.h"
#include "clinical/dmatestados.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TFCad_Textos *FCad_Textos = nullptr;
TFrTextos *FrTextos = nullptr;

TFCad_Textos *Cria_FCad_Textos() { return Cria_Forma_Unica(FCad_Textos); }

TFCad_Textos::TFCad_Textos(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Textos"));
    setWindowTitle(QStringLiteral("Cadastro de Textos"));
    QGridLayout *g = campos::Grupo(Area_Campos, QStringLiteral(" Dados do Texto "));
    EdNome = campos::Nome(g, 0, QStringLiteral("Nome (*):"), QStringLiteral("EdNome"), 49);
    MeTexto = campos::Memo(g, 1, QStringLiteral("Texto:"), QStringLiteral("MeTexto"));
    int linha = 2;
    // The notes start on grid row 2, under the name and text fields, and each spans columns 1 and
    // 2.
    for (const char *nota : {"Quando for fazer referência ao paciente, digite: <Fulano>",
                             "Quando for fazer referência a data, digite: <Data>",
                             "Quando for fazer referência ao dia anterior da data, digite: <Data-1>"})
        g->addWidget(new QLabel(QString::fromUtf8(nota), g->parentWidget()), linha++, 1, 1, 2);
    resize(560, 420);
}

TFCad_Textos::~TFCad_Textos()
{
    if (FCad_Textos == this)
        FCad_Textos = nullptr;
}

QWidget *TFCad_Textos::Primeiro_Campo() const { return EdNome; }

void TFCad_Textos::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("NOME")).asString());
    MeTexto->setPlainText(Registro.field(QStringLiteral("ATESTADO")).asString());
}

bool TFCad_Textos::Valida()
{
    // A name that is blank after trimming stops the save, and EdNome is handed to Alerta as the
    // field to point at.
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do texto."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

TFCad_Textos::Nome_Unico TFCad_Textos::Nome_Registrado() const { return {QStringLiteral("nome"), EdNome}; }

int TFCad_Textos::Grava()
{
    // Alterar is !Inserindo, so an existing row is updated under Codigo_Registro and a new one is
    // inserted. Every save commits. Atualizar is !Externo, and Registro_Carregado carries the
    // loaded copy for the update.
    return DmAtestados->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(), MeTexto->toPlainText(),
                                      &Registro_Carregado);
}

// ---------------------------------------------------------------- frame

TFrTextos::TFrTextos(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrTextos"));
    ui::setHint(this, QStringLiteral("Textos"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
    BtGerar_Texto = Adiciona_Botao(QStringLiteral("Gerar texto"), QStringLiteral("BtGerar_Texto"), false);
    connect(BtGerar_Texto, &QPushButton::clicked, this, ui::guarded(this, &TFrTextos::BtGerar_TextoClick));
}

db::Query *TFrTextos::Query_Lista() const { return &DmAtestados->Qy_Lista; }

TFrLista::Filtro TFrTextos::Monta_Filtro()
{
    // The typed text reaches the SQL only as the BUSCA_NOME parameter built by pesquisa::Contem,
    // and pesquisa::Escape is appended after the like clause.
    return {QStringLiteral(" where nome like :BUSCA_NOME") + QLatin1String(pesquisa::Escape),
            {{QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text())}}};
}

TFCad_Base *TFrTextos::Dialogo() { return Cria_FCad_Textos(); }

void TFrTextos::BtGerar_TextoClick()
{
    // Nothing happens while the button is disabled or while no Abre_Texto hook is set, so an empty
    // std::function is never called.
    if (BtGerar_Texto->isEnabled() && Abre_Texto)
        Abre_Texto(Codigo_Atual());
}
