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

// Whether a picture's bytes reach their format's own end mark: a JPEG's end
// of image after its scan, a PNG's IEND chunk, a GIF's trailer. Qt's readers
// decode a cut file as far as it goes and fill the rest with grey, reporting
// success, so a picture kept from outside is checked here as well as decoded.
// Bytes of another format, or of no format Qt knows, are not judged here
// (true): decoding them tells.
bool pictureReachesItsEnd(const QByteArray &bytes);

} // namespace ui
