/*
 * Registers itself as the message responder for its lifetime, records every message shown, and
 * answers from the scripted queue in order, falling back to Ok for plain notices.
 */
#include "tests/support/responder.h"
#include <gtest/gtest.h>

ScriptedResponder::ScriptedResponder()
{
    ui::Messages::setResponder([this](const ui::ShownMessage &m) { return respond(m); });
}

ScriptedResponder::~ScriptedResponder() { ui::Messages::setResponder({}); }

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const auto &m : m_shown)
        out << m.text;
    return out;
}

ui::ModalResult ScriptedResponder::respond(const ui::ShownMessage &m)
{
    m_shown.append(m);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // Any button other than Ok and Help makes it a question; unscripted, it fails the test and
    // answers No if offered, else Cancel.
    const bool question = m.buttons & ~(ui::BtnOk | ui::BtnHelp);
    if (question) {
        ADD_FAILURE() << "unscripted question: " << m.text.toStdString();
        return (m.buttons & ui::BtnNo) ? ui::ModalResult::No : ui::ModalResult::Cancel;
    }
    return ui::ModalResult::Ok;
}
