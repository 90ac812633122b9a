/*
 * Wraps the application's style in a proxy that draws the toolbar extension icons itself as
 * chevrons, falling back to the base style for every other standard icon; installProgramStyle
 * applies it once.
 */
#include "platform/ui/style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

namespace {

// Two chevrons pointing right (or down): "more items than fit".
QIcon chevrons(bool horizontal)
{
    QIcon icon;
    // Pixmaps of 8 and 16 pixels let the icon pick the nearer size.
    for (const int size : {8, 16}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        if (!horizontal) {
            // Translate then rotate maps (x, y) to (size - y, x), turning the chevrons downward
            // inside the pixmap.
            p.translate(size, 0);
            p.rotate(90);
        }
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal s = size;
        // At size 16 the chevrons span x 3.2 to 7.2 and 8 to 12.
        for (const qreal x : {s * 0.2, s * 0.5}) {
            QPainterPath path;
            path.moveTo(x, s * 0.25);
            path.lineTo(x + s * 0.25, s * 0.5);
            path.lineTo(x, s * 0.75);
            p.drawPath(path);
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

ProgramStyle::ProgramStyle(QStyle *base) : QProxyStyle(base) {}

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return chevrons(true);
    case SP_ToolBarVerticalExtensionButton:
        return chevrons(false);
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void installProgramStyle()
{
    // A second call would otherwise wrap one ProgramStyle in another.
    if (qobject_cast<ProgramStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new ProgramStyle(QApplication::style()));
}

} // namespace ui
