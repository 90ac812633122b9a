/*
 * Builds the form for writing and editing a message: date, time, recipient and text fields, placed
 * in the area the base form provides. At most one instance lives in FCad_Lembretes, through
 * Cria_Forma_Unica, and the destructor clears it. Defaults or a loaded record fill the fields, and
 * Valida checks them in screen order. Grava then hands the fields to DmLembretes with the
 * logged-in user as sender.
 */
#include "core/recados/cad_lembretes.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/shell/dmdb.h"
#include "core/recados/dmlembretes.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "core/futil/hora_texto.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFCad_Lembretes *FCad_Lembretes = nullptr;

TFCad_Lembretes *Cria_FCad_Lembretes()
{
    return Cria_Forma_Unica(FCad_Lembretes);
}

namespace {

// Accepts day/month/year with or without leading zeros. For example, "05/03/2024" and "5/3/24"
// both give 5 March 2024, and any other text gives an invalid QDate.
QDate lerData(const QString &texto)
{
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) {
        d = QDate::fromString(t, QStringLiteral("d/M/yy"));
        // Two-digit years are of this century, as typed dates always were.
        if (d.isValid() && d.year() < 2000)
            d = d.addYears(100);
    }
    return d;
}

} // namespace

TFCad_Lembretes::TFCad_Lembretes(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Lembretes"));
    setWindowTitle(QStringLiteral("Cadastro de Recados"));

    auto *layout = new QVBoxLayout(Area_Campos);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(QStringLiteral(" Dados do Recado "), Area_Campos);
    grupo->setObjectName(QStringLiteral("GbDados"));
    layout->addWidget(grupo);
    auto *campos = new QGridLayout(grupo);

    auto *lbData = new QLabel(QStringLiteral("Data (*):"), grupo);
    EdData = new ui::DateEdit(grupo);
    EdData->setObjectName(QStringLiteral("EdData"));
    lbData->setBuddy(EdData);
    auto *lbHora = new QLabel(QStringLiteral("Hora (*):"), grupo);
    EdHora = new ui::MaskEdit(QStringLiteral("!99:99;1; "), grupo);
    EdHora->setObjectName(QStringLiteral("EdHora"));
    lbHora->setBuddy(EdHora);
    campos->addWidget(lbData, 0, 0);
    campos->addWidget(EdData, 0, 1);
    campos->addWidget(lbHora, 0, 2);
    campos->addWidget(EdHora, 0, 3);

    auto *lbUsuario = new QLabel(QStringLiteral("Para (*):"), grupo);
    EdUsuario = new ui::LookupCombo(grupo);
    EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
    // Without the users data module the combo has no list to pick from.
    if (DmUsuarios)
        EdUsuario->setLookupSource(&DmUsuarios->Qy_Usuarios, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    lbUsuario->setBuddy(EdUsuario);
    campos->addWidget(lbUsuario, 1, 0);
    campos->addWidget(EdUsuario, 1, 1, 1, 3);

    auto *lbDescricao = new QLabel(QStringLiteral("Recado (*):"), grupo);
    EdDescricao = new QPlainTextEdit(grupo);
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    lbDescricao->setBuddy(EdDescricao);
    campos->addWidget(lbDescricao, 2, 0, Qt::AlignTop);
    campos->addWidget(EdDescricao, 2, 1, 1, 3);

    // Tab moves through the fields in screen order and ends on the base form's confirm and back
    // buttons.
    setTabOrder(EdData, EdHora);
    setTabOrder(EdHora, EdUsuario);
    setTabOrder(EdUsuario, EdDescricao);
    setTabOrder(EdDescricao, btconfirmar);
    setTabOrder(btconfirmar, btvoltar);
    resize(460, 300);
}

// The global is cleared only when it points at this form, so the next Cria_FCad_Lembretes builds a
// fresh form instead of reaching a deleted one.
TFCad_Lembretes::~TFCad_Lembretes()
{
    if (FCad_Lembretes == this)
        FCad_Lembretes = nullptr;
}

void TFCad_Lembretes::Abre_Usuarios()
{
    // The recipients are every real user; the lookup follows the query.
    if (DmUsuarios && !DmUsuarios->Qy_Usuarios.active())
        TFUtil::Abre(&DmUsuarios->Qy_Usuarios);
}

void TFCad_Lembretes::Prepara_Exibicao() { Abre_Usuarios(); }

QWidget *TFCad_Lembretes::Primeiro_Campo() const { return EdData; }

// A new message starts at the current date and time to the minute, for example "14:07".
void TFCad_Lembretes::Valores_Padrao()
{
    const QDateTime agora = QDateTime::currentDateTime();
    EdData->setDate(agora.date());
    EdHora->setText(agora.toString(QStringLiteral("HH:mm")));
}

void TFCad_Lembretes::Preenche_Campos(db::Query &Registro)
{
    Abre_Usuarios();
    // The lookup shows the message's recipient, so saving it unchanged
    // keeps the message addressed to the same user.
    EdUsuario->setKeyValue(Registro.field(QStringLiteral("COD_USUARIO")).asInteger());
    const QDateTime data = Registro.field(QStringLiteral("DATA")).asDateTime();
    // A record with no valid date leaves both the date and time fields empty.
    if (data.isValid()) {
        EdData->setDate(data.date());
        EdHora->setText(data.toString(QStringLiteral("HH:mm")));
    } else {
        EdData->setDate(QDate());
        EdHora->clear();
    }
    EdDescricao->setPlainText(Registro.field(QStringLiteral("DESCRICAO")).asString());
}

// Returns an invalid QDateTime when either part fails to read. The mask's "14:07" reads in the
// free form, and a blank mask does not.
QDateTime TFCad_Lembretes::Data_Hora() const
{
    const QDate d = lerData(EdData->text());
    const QTime h = futil::parseTime(EdHora->text(), futil::TimeForm::Free);
    if (!d.isValid() || !h.isValid())
        return QDateTime();
    return QDateTime(d, h);
}

bool TFCad_Lembretes::Valida()
{
    // A true return from either helper means the check failed. Validation stops there, so only the
    // first problem is reported, with focus passed to its field.
    if (FUtil->Valida_Data_Hora(true, false, false, EdData->text(), QStringLiteral("Data inválida."),
                                ui::MsgType::Information, EdData))
        return false;
    if (FUtil->Valida_Data_Hora(false, true, false, EdHora->text(), QStringLiteral("Hora inválida."),
                                ui::MsgType::Information, EdHora))
        return false;
    if (FUtil->Alerta(EdUsuario->displayText().trimmed().isEmpty(),
                      QStringLiteral("Você deve informar para qual usuário é o recado."), ui::MsgType::Information,
                      EdUsuario))
        return false;
    if (FUtil->Alerta(EdDescricao->toPlainText().trimmed().isEmpty(), QStringLiteral("Você deve informar o recado."),
                      ui::MsgType::Information, EdDescricao))
        return false;
    return true;
}

// Relies on Valida having passed. Otherwise Data_Hora may be invalid and the recipient key may
// read as 0.
int TFCad_Lembretes::Grava()
{
    const int remetente = session().Usuario_Logado.Cod;
    return DmLembretes->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdUsuario->keyValue().toInt(),
                                      remetente, Data_Hora(), EdDescricao->toPlainText(), &Registro_Carregado);
}
