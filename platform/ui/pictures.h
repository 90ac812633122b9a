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

// How a picture's bytes end, by what their own format says of its end: a
// JPEG's end of image after its scan, a PNG's IEND chunk, a GIF's trailer, a
// BMP's pixels (their place, rows and coding, and the file size its header
// states), an icon's images (each where its directory puts it), a PBM, PGM
// or PPM's samples (as many as its header asks), an XBM or XPM's closing
// brace. Qt's readers decode several of these cut short as far as they go
// and fill the rest with grey, reporting success, so a picture kept from
// outside is checked here as well as decoded.
enum class PictureEnd {
    Reached,    // the bytes reach their format's end
    Cut,        // they stop before it: the file was cut short
    NotJudged,  // bytes of another format, or of none: decoding them tells
};
PictureEnd pictureEnd(const QByteArray &bytes);

// Whether a picture's bytes reach their format's end: anything but Cut.
bool pictureReachesItsEnd(const QByteArray &bytes);

} // namespace ui
