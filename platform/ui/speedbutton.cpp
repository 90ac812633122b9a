/*
 * A flat tool button: raised only on hover, never focused, text beside its icon.
 */
#include "platform/ui/speedbutton.h"

namespace ui {

SpeedButton::SpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

SpeedButton::SpeedButton(const QString &text, QWidget *parent) : SpeedButton(parent)
{
    setText(text);
}

} // namespace ui
