/*
 * Builds the exam register form on the shared register base: one group holding the exam's name,
 * the number of days before the exam its SMS reminder goes out (1 to 10), and two yes/no flags for
 * an e-mail to the doctor and for scheduling on Vorn. The overrides supply what the base form asks
 * of it: visibility, defaults, loading a row, validation, the unique name and the write through
 * DmExames. Cria_FCad_Exames passes the global FCad_Exames to Cria_Forma_Unica, and the destructor
 * clears that global only while it still points at this form.
 */
#include "clinical/cad_exames.h"
#include "core/family/forma_unica.h"
#include "clinical/dmexames.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/spinedit.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFCad_Exames *FCad_Exames = nullptr;

TFCad_Exames *Cria_FCad_Exames()
{
    return Cria_Forma_Unica(FCad_Exames);
}

TFCad_Exames::TFCad_Exames(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Exames"));
    setWindowTitle(QStringLiteral("Cadastro de Exames"));

    auto *layout = new QVBoxLayout(Area_Campos);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(QStringLiteral(" Dados do Exame "), Area_Campos);
    grupo->setObjectName(QStringLiteral("GbDados"));
    layout->addWidget(grupo);
    auto *campos = new QGridLayout(grupo);

    auto *lbNome = new QLabel(QStringLiteral("Nome (*):"), grupo);
    EdNome = new QLineEdit(grupo);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    EdNome->setMaxLength(49);
    Maiusculas(EdNome);
    lbNome->setBuddy(EdNome);
    campos->addWidget(lbNome, 0, 0);
    campos->addWidget(EdNome, 0, 1, 1, 2);

    auto *lbSms = new QLabel(QStringLiteral("SMS:"), grupo);
    EdSms = new ui::SpinEdit(grupo);
    EdSms->setObjectName(QStringLiteral("EdSms"));
    // A whole number of days from 1 to 10, starting at 1; Grava clamps to the same range again.
    EdSms->setValueType(ui::SpinEdit::Integer);
    EdSms->setMinValue(1);
    EdSms->setMaxValue(10);
    EdSms->setValue(1);
    lbSms->setBuddy(EdSms);
    campos->addWidget(lbSms, 1, 0);
    campos->addWidget(EdSms, 1, 1);
    campos->addWidget(new QLabel(QStringLiteral("(quantos dias antes do exame deve ser enviado o SMS para o paciente)"), grupo),
                      1, 2);

    CbEmail = new QCheckBox(QStringLiteral("Enviar e-mail para o médico um dia após ele realizar este tipo de exame"), grupo);
    CbEmail->setObjectName(QStringLiteral("CbEmail"));
    campos->addWidget(CbEmail, 2, 0, 1, 3);
    CbVorn = new QCheckBox(QStringLiteral("Agendamentos deste exame devem ser agendados no Vorn"), grupo);
    CbVorn->setObjectName(QStringLiteral("CbVorn"));
    campos->addWidget(CbVorn, 3, 0, 1, 3);

    // Tab goes name, SMS, e-mail, Vorn, then the base's confirm and back buttons; while CbVorn is
    // hidden, focus passes over it.
    setTabOrder(EdNome, EdSms);
    setTabOrder(EdSms, CbEmail);
    setTabOrder(CbEmail, CbVorn);
    setTabOrder(CbVorn, btconfirmar);
    setTabOrder(btconfirmar, btvoltar);
}

TFCad_Exames::~TFCad_Exames()
{
    // Only cleared when the global still names this form, so destroying some other instance leaves
    // the current one reachable.
    if (FCad_Exames == this)
        FCad_Exames = nullptr;
}

void TFCad_Exames::Prepara_Exibicao()
{
    // The Vorn flag is shown only when the session has Vorn configured, checked anew each time
    // this runs.
    CbVorn->setVisible(session().vornConfigurado());
}

QWidget *TFCad_Exames::Primeiro_Campo() const { return EdNome; }

void TFCad_Exames::Valores_Padrao()
{
    // A new exam starts with a one-day SMS and Vorn off.
    EdSms->setValue(1);
    CbVorn->setChecked(false);
}

void TFCad_Exames::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("NOME")).asString());
    EdSms->setValue(Registro.field(QStringLiteral("SMS")).asInteger());
    // Both boxes are loaded whether or not they are shown, so a hidden flag
    // is written back unchanged.
    CbEmail->setChecked(Registro.field(QStringLiteral("LEMBRETE_EMAIL")).asString() == QLatin1String("S"));
    CbVorn->setChecked(Registro.field(QStringLiteral("AGENDAR_VORN")).asString() == QLatin1String("S"));
}

bool TFCad_Exames::Valida()
{
    // A name of only spaces counts as empty, because it is trimmed before the test.
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do exame."),
                      ui::MsgType::Information, EdNome))
        return false;
    return true;
}

// Pairs the nome column with EdNome as the value that must be unique.
TFCad_Exames::Nome_Unico TFCad_Exames::Nome_Registrado() const { return {QStringLiteral("nome"), EdNome}; }

int TFCad_Exames::Grava()
{
    // Clamped again to 1..10 so that the stored value stays in range whatever the edit holds: 0 is
    // stored as 1, and 12 as 10.
    const int sms = qBound(1, EdSms->asInteger(), 10);
    // The Vorn flag is passed before the e-mail flag, the reverse of their order on the form, and
    // Registro_Carregado is passed by address.
    return DmExames->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(), sms,
                                   CbVorn->isChecked(), CbEmail->isChecked(), &Registro_Carregado);
}
