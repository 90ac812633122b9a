/*
 * Generates free agenda slots for one day of the agenda state's current doctor, from a start time,
 * an end time and an interval. The constructor builds the form and wires Confirmar to
 * gera_horarios. That method checks the fields, checks the booking right again and passes a Faixa
 * to Gerador_Horarios; the dialog accepts only when it returns true. showEvent sets the date from
 * the agenda state on every show. The single instance is reused, so the hour fields and the
 * interval keep what was last typed. Enter inside the fields moves focus instead of confirming.
 */
#include "agenda/slots/gerar_horarios.h"
#include "agenda/slots/gerador_horarios.h"
#include "core/family/forma_unica.h"
#include "core/session/direitos.h"
#include "core/futil/hora_texto.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/messages.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

// Single instance, filled by Cria_Forma_Unica on the first call and handed back on later calls.
TFGerar_Horarios *FGerar_Horarios = nullptr;

TFGerar_Horarios *Cria_FGerar_Horarios() { return Cria_Forma_Unica(FGerar_Horarios); }

TFGerar_Horarios::TFGerar_Horarios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FGerar_Horarios"));
    setWindowTitle(QStringLiteral("Gerar Horários"));
    // The refresh closes it once the user's right to book is taken away.
    setProperty(direitos::Propriedade_Necessario, QStringLiteral("ACESSO_AGENDAR"));
    EdData = new ui::DateEdit(this);
    EdData->setObjectName(QStringLiteral("EdData"));
    // The text of this edit is read later by futil::parseTime with two-digit minutes; an entry
    // that does not parse gives an invalid QTime and a warning.
    EdHora1 = new ui::MaskEdit(QStringLiteral("!99:99;1; "), this);
    EdHora1->setObjectName(QStringLiteral("EdHora1"));
    EdHora2 = new ui::MaskEdit(QStringLiteral("!99:99;1; "), this);
    EdHora2->setObjectName(QStringLiteral("EdHora2"));
    EdIntervalo = new QSpinBox(this);
    EdIntervalo->setObjectName(QStringLiteral("EdIntervalo"));
    // The range 1 to 300 keeps the interval positive, so Faixa never receives zero; 30 is only the
    // first default, since the instance is reused.
    EdIntervalo->setRange(1, 300);
    EdIntervalo->setValue(30);
    BtConfirmar = new ui::BitBtn(QStringLiteral("Confirmar"), this);
    BtConfirmar->setObjectName(QStringLiteral("BtConfirmar"));
    BtVoltar = new ui::BitBtn(QStringLiteral("&Voltar"), this);
    BtVoltar->setObjectName(QStringLiteral("BtVoltar"));
    BtVoltar->setToolTip(QStringLiteral("Cancela impressão e retorna para a tela anterior"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Data:"), EdData);
    auto *horas = new QHBoxLayout;
    horas->addWidget(EdHora1);
    horas->addWidget(new QLabel(QStringLiteral("até:"), this));
    horas->addWidget(EdHora2);
    form->addRow(QStringLiteral("Horário:"), horas);
    form->addRow(QStringLiteral("Intervalo:"), EdIntervalo);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtConfirmar);
    botoes->addWidget(BtVoltar);
    auto *l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addLayout(botoes);
    // The size is fixed at the layout's hint, grown to at least 300x150.
    setFixedSize(sizeHint().expandedTo(QSize(300, 150)));

    // The filter sits on the four inputs only, so Enter on the buttons still acts as a click.
    for (QWidget *w : {static_cast<QWidget *>(EdData), static_cast<QWidget *>(EdHora1),
                       static_cast<QWidget *>(EdHora2), static_cast<QWidget *>(EdIntervalo)})
        w->installEventFilter(this);
    // The dialog closes only when gera_horarios returns true; a failed check leaves it open with
    // focus on the field at fault.
    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded([this] {
        if (gera_horarios())
            accept();
    }));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFGerar_Horarios::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Only the date is reset on each show; the times and the interval keep their last values.
        EdData->setDate(Agenda_Estado()->Data());
        EdData->setFocus();
    });
}

bool TFGerar_Horarios::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            // Both the main Return key and the keypad Enter are consumed by returning true, which
            // keeps them from the dialog's own Enter handling.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

namespace {

// Shows the warning with an OK button, then moves focus to the offending field when one is given.
void avisa(const QString &texto, QWidget *campo)
{
    ui::Messages::show(texto, ui::MsgType::Custom, ui::BtnOk);
    if (campo)
        campo->setFocus();
}

} // namespace

bool TFGerar_Horarios::gera_horarios()
{
    // Reset first, so a refused confirmation leaves Gerados at zero rather than the previous
    // count.
    Gerados = 0;
    const QDate dia = EdData->date();
    if (!dia.isValid()) {
        avisa(QStringLiteral("Você deve informar uma data válida."), EdData);
        return false;
    }
    const QTime inicio = futil::parseTime(EdHora1->text(), futil::TimeForm::TwoDigitMinutes);
    if (!inicio.isValid()) {
        avisa(QStringLiteral("Você deve informar uma horá válida."), EdHora1);
        return false;
    }
    const QTime fim = futil::parseTime(EdHora2->text(), futil::TimeForm::TwoDigitMinutes);
    if (!fim.isValid()) {
        avisa(QStringLiteral("Você deve informar uma horá válida."), EdHora2);
        return false;
    }
    // The right to book, as the user's row holds it now: another workstation
    // may have taken it since the dialog opened. Nothing is written and the
    // dialog closes.
    if (!direitos::Vigente(QStringLiteral("ACESSO_AGENDAR"))) {
        // reject() closes the dialog here, and returning false keeps the Confirmar handler from
        // calling accept() afterwards.
        ui::Messages::information(direitos::Mensagem_Acesso_Retirado());
        reject();
        return false;
    }
    agenda::Faixa f;
    // The parsed times are split into hours and minutes, so "08:15" gives Hora_Inicial 8 and
    // Min_Inicial 15.
    f.Hora_Inicial = inicio.hour();
    f.Min_Inicial = inicio.minute();
    f.Hora_Final = fim.hour();
    f.Min_Final = fim.minute();
    f.Intervalo = EdIntervalo->value();
    // The count returned by Gera_Faixa becomes Gerados and chooses which notice follows.
    Gerados = agenda::Gerador_Horarios(&DmDB->Db).Gera_Faixa(Agenda_Estado()->Cod_Medico(), dia, f);
    // Success is said only when slots were written.
    if (Gerados > 0)
        ui::Messages::information(QStringLiteral("Horários gerados com sucesso."));
    else
        ui::Messages::information(QStringLiteral("Nenhum horário foi gerado: confira o horário e o intervalo."));
    // True even when zero slots were written: the fields were valid, so the dialog closes after
    // the notice.
    return true;
}
