#pragma once
// Drives widgets the way a user does: key presses and releases with their
// text, mouse clicks and wheel turns, delivered through the application.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include "tests/support/printers.h"

namespace input {

inline Qt::Key keyFor(QChar c)
{
    if (c.isDigit())
        return Qt::Key(Qt::Key_0 + c.digitValue());
    if (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z'))
        return Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'));
    return Qt::Key(c.unicode());
}

inline void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types `text` into `w`, one key per character.
inline void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        key(w, keyFor(c), mods, QString(c));
    }
}

inline void click(QWidget *w, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

// One notch of the wheel: up (away from the user) when `up`.
inline bool wheel(QWidget *w, bool up, Qt::KeyboardModifiers mods)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// Shows `window` as the active window, so focus changes happen as on screen.
inline void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    QApplication::processEvents();
}

inline void focus(QWidget *w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

} // namespace input
