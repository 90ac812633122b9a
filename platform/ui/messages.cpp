#include "messages.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
Messages::Responder &responderSlot()
{
    static Messages::Responder r;
    return r;
}

struct ButtonDef { MsgButton button; ModalResult result; QMessageBox::ButtonRole role; };
const ButtonDef kButtons[] = {
    {BtnYes, ModalResult::Yes, QMessageBox::YesRole},
    {BtnNo, ModalResult::No, QMessageBox::NoRole},
    {BtnOk, ModalResult::Ok, QMessageBox::AcceptRole},
    {BtnCancel, ModalResult::Cancel, QMessageBox::RejectRole},
    {BtnAbort, ModalResult::Abort, QMessageBox::RejectRole},
    {BtnRetry, ModalResult::Retry, QMessageBox::AcceptRole},
    {BtnIgnore, ModalResult::Ignore, QMessageBox::AcceptRole},
    {BtnAll, ModalResult::All, QMessageBox::AcceptRole},
    {BtnNoToAll, ModalResult::NoToAll, QMessageBox::NoRole},
    {BtnYesToAll, ModalResult::YesToAll, QMessageBox::YesRole},
    {BtnHelp, ModalResult::None, QMessageBox::HelpRole},
};
} // namespace

QString Messages::caption(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("Aviso");
    case MsgType::Error: return QStringLiteral("Erro");
    case MsgType::Information: return QStringLiteral("Informação");
    case MsgType::Confirmation: return QStringLiteral("Confirme");
    case MsgType::Custom: break;
    }
    return QApplication::applicationName();
}

QString Messages::buttonText(MsgButton button)
{
    switch (button) {
    case BtnYes: return QStringLiteral("&Sim");
    case BtnNo: return QStringLiteral("&Não");
    case BtnOk: return QStringLiteral("OK");
    case BtnCancel: return QStringLiteral("Cancelar");
    case BtnAbort: return QStringLiteral("&Abortar");
    case BtnRetry: return QStringLiteral("&Repetir");
    case BtnIgnore: return QStringLiteral("&Ignorar");
    case BtnAll: return QStringLiteral("&Todos");
    case BtnNoToAll: return QStringLiteral("N&ão para todos");
    case BtnYesToAll: return QStringLiteral("Sim para &todos");
    case BtnHelp: return QStringLiteral("&Ajuda");
    }
    return QString();
}

ModalResult Messages::show(const QString &text, MsgType type, int buttons, QWidget *parent)
{
    ShownMessage m{text, caption(type), type, buttons};
    if (responderSlot())
        return responderSlot()(m);

    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(m.caption);
    box.setText(text);
    switch (type) {
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QAbstractButton *, ModalResult>> map;
    for (const ButtonDef &d : kButtons) {
        if (!(buttons & d.button))
            continue;
        QPushButton *b = box.addButton(buttonText(d.button), d.role);
        map.append({b, d.result});
    }
    box.exec();
    for (const auto &p : map)
        if (p.first == box.clickedButton())
            return p.second;
    return ModalResult::Cancel;
}

void Messages::information(const QString &text, QWidget *parent) { show(text, MsgType::Information, BtnOk, parent); }
void Messages::warning(const QString &text, QWidget *parent) { show(text, MsgType::Warning, BtnOk, parent); }
void Messages::error(const QString &text, QWidget *parent) { show(text, MsgType::Error, BtnOk, parent); }

bool Messages::confirm(const QString &text, QWidget *parent)
{
    return show(text, MsgType::Confirmation, BtnYes | BtnNo, parent) == ModalResult::Yes;
}

void Messages::setResponder(Responder responder) { responderSlot() = std::move(responder); }
bool Messages::hasResponder() { return bool(responderSlot()); }

} // namespace ui
