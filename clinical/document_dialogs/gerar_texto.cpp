/*
 * Dialog that fills a saved text template with a patient's name and a date and hands the result on
 * for printing. Picking an entry in CbTexto reads that row's ATESTADO column from the "atestados"
 * table into the memo. Printing checks the model, the patient and the date, replaces the
 * placeholders in the memo's text and passes the model key, the text, the patient key and "Texto"
 * to documento::Entrega. A non-spontaneous show loads the user's default model and reloads the
 * text, and a non-spontaneous hide clears the form. FGerar_Texto points at the one live dialog and
 * is cleared when it is destroyed.
 */
#include "clinical/document_dialogs/gerar_texto.h"
#include "clinical/dmatestados.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

// Set through Cria_FGerar_Texto and reset to null by the destructor.
TFGerar_Texto *FGerar_Texto = nullptr;

TFGerar_Texto *Cria_FGerar_Texto() { return Cria_Forma_Unica(FGerar_Texto); }

TFGerar_Texto::TFGerar_Texto(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FGerar_Texto"));
    setWindowTitle(QStringLiteral("Texto"));
    auto *layout = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral(" Emitir texto "), this);
    layout->addWidget(grupo);
    auto *g = new QGridLayout(grupo);
    CbPaciente = paineis::Paciente(g, 0);
    CbTexto = paineis::Combo(g, 1, QStringLiteral("Texto:"), QStringLiteral("CbTexto"));
    CbTexto->setLookupSource(&DmAtestados->Qy_Textos, QStringLiteral("COD_ATESTADO"), QStringLiteral("NOME"));
    auto *lbMemo = new QLabel(QStringLiteral("Texto:"), grupo);
    MeTexto = new QPlainTextEdit(grupo);
    MeTexto->setObjectName(QStringLiteral("MeTexto"));
    MeTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbMemo->setBuddy(MeTexto);
    g->addWidget(lbMemo, 2, 0, Qt::AlignTop);
    g->addWidget(MeTexto, 2, 1, 1, 2);
    auto *lbData = new QLabel(QStringLiteral("Data:"), grupo);
    EdData = new ui::DateEdit(grupo);
    EdData->setObjectName(QStringLiteral("EdData"));
    lbData->setBuddy(EdData);
    g->addWidget(lbData, 3, 0);
    g->addWidget(EdData, 3, 1);
    CbModelo = paineis::Modelo(g, 4, &BtPadrao, QStringLiteral("Tornar este Modelo o Padrão de Impressão de Texto"));
    paineis::Rodape(this, layout, &BtImprimir, QStringLiteral("Imprimir Texto"), &BtVoltar);

    // Each change of the chosen text replaces the memo, so any edits the user made there are lost.
    connect(CbTexto, &ui::LookupCombo::changed, this, &TFGerar_Texto::carregaTexto);
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Texto::BtImprimirClick));
    connect(BtPadrao, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Texto::BtPadraoClick));
    resize(600, 520);
}

TFGerar_Texto::~TFGerar_Texto()
{
    // Only the registered instance clears the pointer, so destroying some other instance leaves
    // the live dialog reachable.
    if (FGerar_Texto == this)
        FGerar_Texto = nullptr;
}

// The placeholders do not overlap, because "<Data>" needs ">" right after "Data", so the order of
// the three replacements does not change the result. "<Data-1>" goes back one calendar day, so the
// first day of a month prints the last day of the month before. An invalid date would insert empty
// text, but BtImprimirClick refuses one before calling this.
QString TFGerar_Texto::Substitui(const QString &Modelo, const QString &Nome, const QDate &Data)
{
    QString s = Modelo;
    s.replace(QStringLiteral("<fulano>"), Nome, Qt::CaseInsensitive);
    s.replace(QStringLiteral("<Data-1>"), Data.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")), Qt::CaseInsensitive);
    s.replace(QStringLiteral("<Data>"), Data.toString(QStringLiteral("dd/MM/yyyy")), Qt::CaseInsensitive);
    return s;
}

void TFGerar_Texto::carregaTexto()
{
    // With no text chosen, the memo keeps whatever it holds.
    if (!CbTexto->hasValue())
        return;
    // The row is read by its key, and a key with no row empties the memo.
    db::Query *r = FUtil->SQL_Open_Registro(QStringLiteral("atestados"), CbTexto->keyValue().toInt(), &DmDB->Trans);
    MeTexto->setPlainText(r->isEmpty() ? QString() : r->field(QStringLiteral("ATESTADO")).asString());
}

void TFGerar_Texto::Define_Texto(int Cod_Atestado)
{
    // The body is loaded directly rather than through the combo's changed signal, so the memo
    // matches the key even if setting the key emits nothing.
    CbTexto->setKeyValue(Cod_Atestado);
    carregaTexto();
}

void TFGerar_Texto::BtImprimirClick()
{
    if (!documento::Valida_Impressao(CbModelo, CbPaciente))
        return;
    // An empty or impossible date is refused: it would print as a date the
    // user never chose.
    if (FUtil->Alerta(!EdData->date().isValid(), QStringLiteral("Você deve informar uma data válida."),
                      ui::MsgType::Information, EdData))
        return;
    // The memo keeps the template: the next print, for another patient or
    // date, replaces the placeholders again.
    const QString corpo = Substitui(MeTexto->toPlainText(), CbPaciente->displayText(), EdData->date());
    // With no Entrega handler set, a valid print produces nothing and shows no message.
    if (documento::Entrega)
        documento::Entrega({CbModelo->keyValue().toInt(), corpo, CbPaciente->keyValue().toInt(), QStringLiteral("Texto")});
}

void TFGerar_Texto::BtPadraoClick()
{
    // The check also covers calls that do not come from a click on the button, such as a direct
    // call of the slot.
    if (!BtPadrao->isEnabled())
        return;
    documento::Define_Modelo_Padrao(
        CbModelo, QStringLiteral("COD_MODELO_padrao_texto"),
        QStringLiteral("Esta operação irá alterar seu modelo padrão para a impressão de textos. Deseja alterá-lo?"));
}

void TFGerar_Texto::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // A show that comes from the window system, such as restoring a minimized window, skips
        // the reload so the user's current entries stay.
        if (event->spontaneous())
            return;
        paineis::Reabre_Pacientes();
        FUtil->Carrega_Local_Config(this);
        FUtil->Configura_Teclado_Form(this);
        // The model is set before the text is loaded, and each show starts from the logged user's
        // default model.
        CbModelo->setKeyValue(documento::Modelo_Padrao(QStringLiteral("COD_MODELO_PADRAO_TEXTO")));
        carregaTexto();
        FUtil->Focus_Component(CbModelo);
    });
}

void TFGerar_Texto::hideEvent(QHideEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::hideEvent(event);
        // Because of this clearing, the next non-spontaneous show starts from an empty form.
        if (!event->spontaneous())
            FUtil->Limpa_Form(this);
    });
}
