#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// The program's own pictures, kept in its resources in formats Qt reads
// itself (PNG, BMP, XPM...). They are read with the format their name gives
// and no guessing: a guess loads every image-format plugin (GIF, ICO, JPEG
// and the libraries behind them) to ask each whether it knows the file,
// which the program's start pays for nothing. A picture read once is kept in
// the pixmap cache. A missing or unreadable picture gives a null pixmap.
QPixmap resourcePixmap(const QString &path);

// The same picture as an icon for buttons and menus.
QIcon resourceIcon(const QString &path);

} // namespace ui
