#pragma once

#include <QProxyStyle>

namespace ui {

// The program's style: the platform's own, with the standard pictures Qt
// builds at start-up drawn here instead. Qt makes the menu bar's overflow
// button picture from its PNG resources, and that first read of a picture
// file asks every image-format plugin whether it knows the file, loading
// them all (GIF, ICO, JPEG and their libraries) before the first window.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes `base` over; none means the platform's default style.
    explicit ProgramStyle(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Makes the application's current style the base of a ProgramStyle.
void installProgramStyle();

} // namespace ui
