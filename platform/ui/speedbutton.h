#pragma once
#include <QToolButton>

namespace ui {

// The flat toolbar button ("speed button"). Not a BitBtn: it never takes the
// focus and rules for bitmap buttons leave it alone.
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);
    explicit SpeedButton(const QString &text, QWidget *parent = nullptr);
};

} // namespace ui
