#pragma once
#include <QPushButton>

namespace ui {

// The push button of the forms' command bars ("bitmap button"): a class of its
// own so that rules meant for exactly this kind of button (the read-only mode's
// disabled buttons, the lookup pairing, clicking a frame's button by name) can
// tell it apart from any other button with qobject_cast or its class name.
class BitBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit BitBtn(QWidget *parent = nullptr);
    explicit BitBtn(const QString &text, QWidget *parent = nullptr);
};

} // namespace ui
