#include "platform/ui/pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace ui {

QPixmap resourcePixmap(const QString &path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return pixmap;
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QIcon resourceIcon(const QString &path)
{
    const QPixmap pixmap = resourcePixmap(path);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

namespace {

// JPEG: segments by their lengths up to the first scan, then the end of
// image anywhere after it. Inside entropy-coded data a 0xFF byte is always
// stuffed or a marker, so FF D9 there is the real end; a thumbnail's own end
// mark sits inside an APPn segment that the walk skips whole.
bool jpegReachesItsEnd(const QByteArray &b)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        if (byte(i) != 0xFF)
            return false;
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return false;  // an end before any scan: no picture
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const qsizetype length = (qsizetype(byte(i + 2)) << 8) | byte(i + 3);
        if (length < 2)
            return false;
        const qsizetype next = i + 2 + length;
        if (marker == 0xDA)
            return next <= b.size() && b.indexOf(QByteArray("\xFF\xD9", 2), next) >= 0;
        i = next;
    }
    return false;
}

// PNG: chunks by their lengths until IEND, every one whole.
bool pngReachesItsEnd(const QByteArray &b)
{
    qsizetype i = 8;
    while (i + 12 <= b.size()) {
        const auto byte = [&](qsizetype k) { return quint32(static_cast<unsigned char>(b[k])); };
        const quint32 length = (byte(i) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) | byte(i + 3);
        if (length > quint32(b.size()))
            return false;
        const QByteArray type = b.mid(i + 4, 4);
        const qsizetype next = i + 12 + qsizetype(length);
        if (next > b.size())
            return false;
        if (type == "IEND")
            return true;
        i = next;
    }
    return false;
}

} // namespace

bool pictureReachesItsEnd(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\xFF\xD8", 2)))
        return jpegReachesItsEnd(bytes);
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return pngReachesItsEnd(bytes);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        // Some writers pad after the trailer; the trailer is the last byte
        // that is not padding.
        qsizetype end = bytes.size();
        while (end > 0 && bytes[end - 1] == '\0')
            --end;
        return end > 6 && bytes[end - 1] == ';';
    }
    return true;
}

} // namespace ui
