#pragma once
#include "platform/ui/messages.h"
#include <QList>
#include <QStringList>

// Stands in for the person in front of the screen: records every message the
// program shows and answers questions from a queue. A question nobody scripted
// fails the test (and is answered "no"), so no test passes by accident.
class ScriptedResponder
{
public:
    ScriptedResponder();
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    void answer(ui::ModalResult result) { m_answers.append(result); }
    void answerYes() { answer(ui::ModalResult::Yes); }
    void answerNo() { answer(ui::ModalResult::No); }

    const QList<ui::ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    QString last() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    int pendingAnswers() const { return m_answers.size(); }
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    ui::ModalResult respond(const ui::ShownMessage &m);
    QList<ui::ShownMessage> m_shown;
    QList<ui::ModalResult> m_answers;
};
