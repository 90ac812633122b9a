#include "platform/ui/pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <algorithm>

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

// Little-endian fields of the BMP and icon headers; the caller checks that
// the bytes hold them.
quint32 le16(const QByteArray &b, qsizetype i)
{
    return quint32(static_cast<unsigned char>(b[i])) | quint32(static_cast<unsigned char>(b[i + 1])) << 8;
}

quint32 le32(const QByteArray &b, qsizetype i) { return le16(b, i) | le16(b, i + 2) << 16; }

// Whether `available` bytes hold `rows` rows of `rowBytes` each, without
// multiplying two sizes a header may state as anything.
bool holdsRows(qint64 available, qint64 rowBytes, qint64 rows)
{
    return available >= 0 && (rowBytes == 0 || available / rowBytes >= rows);
}

// BMP run-length data (8 or 4 bits a pixel) from `i`: its end of bitmap, or
// as many ends of line as the picture has rows.
PictureEnd bmpRunsEnd(const QByteArray &b, qsizetype i, qint64 rows, bool fourBits)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    qint64 row = 0;
    for (;;) {
        if (i + 2 > b.size())
            return PictureEnd::Cut;
        const unsigned char count = byte(i), value = byte(i + 1);
        i += 2;
        if (count > 0)
            continue;  // a run of one value
        if (value == 0) {  // end of line
            if (++row >= rows)
                return PictureEnd::Reached;
        } else if (value == 1) {  // end of bitmap
            return PictureEnd::Reached;
        } else if (value == 2) {  // a jump right and down
            if (i + 2 > b.size())
                return PictureEnd::Cut;
            row += byte(i + 1);
            i += 2;
            if (row >= rows)
                return PictureEnd::Reached;
        } else {  // that many pixels as they are, padded to a whole word
            qsizetype bytes = fourBits ? (value + 1) / 2 : value;
            i += bytes + (bytes & 1);
        }
    }
}

// BMP: the file header states the file's size and where the pixels begin,
// the information header their width, height, depth and coding; the pixels
// must all be there. A header this does not know is left to the decoder.
PictureEnd bmpEnd(const QByteArray &b)
{
    if (b.size() < 18)
        return PictureEnd::Cut;
    const qint64 fileSize = le32(b, 2);
    const qint64 pixelsAt = le32(b, 10);
    const qint64 infoSize = le32(b, 14);
    if (infoSize != 12 && (infoSize < 40 || infoSize > 124))
        return PictureEnd::NotJudged;
    if (b.size() < 14 + std::min<qint64>(infoSize, 40))
        return PictureEnd::Cut;
    if (b.size() < fileSize)
        return PictureEnd::Cut;
    qint64 width, height;
    quint32 depth, coding = 0;
    if (infoSize == 12) {  // the old OS/2 header
        width = le16(b, 18);
        height = le16(b, 20);
        depth = le16(b, 24);
    } else {
        width = qint32(le32(b, 18));
        height = qint32(le32(b, 22));
        depth = le16(b, 28);
        coding = le32(b, 30);
    }
    height = height < 0 ? -height : height;  // rows stored from the top
    if (width <= 0 || height == 0 || pixelsAt < 14 + infoSize)
        return PictureEnd::NotJudged;
    if (pixelsAt > b.size())
        return PictureEnd::Cut;
    enum { Plain = 0, Runs8 = 1, Runs4 = 2, Masks = 3, AlphaMasks = 6 };
    if (coding == Runs8 || coding == Runs4)
        return bmpRunsEnd(b, pixelsAt, height, coding == Runs4);
    if (coding != Plain && coding != Masks && coding != AlphaMasks)
        return PictureEnd::NotJudged;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return PictureEnd::NotJudged;
    const qint64 rowBytes = (width * depth + 31) / 32 * 4;  // each row padded to whole 32-bit words
    return holdsRows(b.size() - pixelsAt, rowBytes, height) ? PictureEnd::Reached : PictureEnd::Cut;
}

// Icons and cursors: a directory of images, each stating its offset and size.
PictureEnd iconEnd(const QByteArray &b)
{
    const qint64 count = le16(b, 4);
    if (b.size() < 6 + 16 * count)
        return PictureEnd::Cut;
    for (qint64 k = 0; k < count; ++k) {
        const qsizetype entry = 6 + 16 * k;
        const qint64 size = le32(b, entry + 8), at = le32(b, entry + 12);
        if (at + size > b.size())
            return PictureEnd::Cut;
    }
    return PictureEnd::Reached;
}

// PBM, PGM and PPM ("P1" to "P6"): the header's width, height and (but for
// the bitmaps) largest sample, then the samples, as bytes (P4 to P6) or as
// numbers in text (P1 to P3).
PictureEnd netpbmEnd(const QByteArray &b)
{
    const int kind = b[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    qsizetype i = 2;
    const auto space = [&](qsizetype k) {
        return k < b.size() && (b[k] == ' ' || b[k] == '\t' || b[k] == '\n' || b[k] == '\r' || b[k] == '\v' || b[k] == '\f');
    };
    // Blanks and comments ("#" to the end of the line) between the fields.
    const auto skip = [&] {
        while (i < b.size() && (space(i) || b[i] == '#')) {
            if (b[i] == '#')
                while (i < b.size() && b[i] != '\n' && b[i] != '\r')
                    ++i;
            else
                ++i;
        }
    };
    qint64 field[3] = {0, 0, 1};
    for (int f = 0; f < (bitmap ? 2 : 3); ++f) {
        skip();
        if (i >= b.size())
            return PictureEnd::Cut;
        if (b[i] < '0' || b[i] > '9')
            return PictureEnd::NotJudged;
        qint64 v = 0;
        for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i)
            v = std::min<qint64>(v * 10 + (b[i] - '0'), qint64(1) << 40);
        if (i >= b.size())
            return PictureEnd::Cut;  // the number may go on
        field[f] = v;
    }
    const qint64 width = field[0], height = field[1], largest = field[2];
    if (width <= 0 || height <= 0 || largest <= 0 || largest > 65535)
        return PictureEnd::NotJudged;
    const qint64 perPixel = kind == 3 || kind == 6 ? 3 : 1;
    if (kind >= 4) {
        // One blank after the header, then the bytes.
        const qint64 sampleBytes = largest > 255 ? 2 : 1;
        const qint64 rowBytes = bitmap ? (width + 7) / 8 : width * perPixel * sampleBytes;
        return holdsRows(b.size() - (i + 1), rowBytes, height) ? PictureEnd::Reached : PictureEnd::Cut;
    }
    // As text: a bitmap's digits may stand without blanks between them.
    const qint64 wanted = width * height * perPixel;
    qint64 found = 0;
    while (found < wanted) {
        skip();
        if (i >= b.size())
            return PictureEnd::Cut;
        if (b[i] < '0' || b[i] > '9')
            return PictureEnd::NotJudged;
        if (bitmap)
            ++i;
        else
            while (i < b.size() && b[i] >= '0' && b[i] <= '9')
                ++i;
        ++found;
    }
    return PictureEnd::Reached;
}

// XBM and XPM are C source: an array whose closing brace ends the picture.
// Comments and strings (an XPM's colour characters may be braces) are
// passed over.
PictureEnd cArrayEnd(const QByteArray &b)
{
    bool opened = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (c == '/' && i + 1 < b.size() && b[i + 1] == '*') {
            const qsizetype close = b.indexOf("*/", i + 2);
            if (close < 0)
                return PictureEnd::Cut;
            i = close + 1;
        } else if (c == '"') {
            for (++i; i < b.size() && b[i] != '"'; ++i)
                if (b[i] == '\\')
                    ++i;
        } else if (c == '{') {
            opened = true;
        } else if (c == '}' && opened) {
            return PictureEnd::Reached;
        }
    }
    return PictureEnd::Cut;
}

// An XBM starts, after any comment lines, with "#define <name>_width".
bool isXbm(const QByteArray &b)
{
    for (qsizetype i = 0; i < b.size() && i < 4096;) {
        qsizetype end = b.indexOf('\n', i);
        if (end < 0)
            end = b.size();
        if (b[i] == '#')
            return b.mid(i, end - i).startsWith("#define") && b.mid(i, end - i).contains("_width");
        i = end + 1;
    }
    return false;
}

} // namespace

PictureEnd pictureEnd(const QByteArray &bytes)
{
    const auto verdict = [](bool reached) { return reached ? PictureEnd::Reached : PictureEnd::Cut; };
    if (bytes.startsWith(QByteArray("\xFF\xD8", 2)))
        return verdict(jpegReachesItsEnd(bytes));
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return verdict(pngReachesItsEnd(bytes));
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        // Some writers pad after the trailer; the trailer is the last byte
        // that is not padding.
        qsizetype end = bytes.size();
        while (end > 0 && bytes[end - 1] == '\0')
            --end;
        return verdict(end > 6 && bytes[end - 1] == ';');
    }
    if (bytes.startsWith("BM"))
        return bmpEnd(bytes);
    // An icon (type 1) or cursor (type 2) directory of at least one image.
    if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0
        && le16(bytes, 4) > 0)
        return iconEnd(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6')
        return netpbmEnd(bytes);
    if (bytes.startsWith("/* XPM") || isXbm(bytes))
        return cArrayEnd(bytes);
    return PictureEnd::NotJudged;
}

bool pictureReachesItsEnd(const QByteArray &bytes) { return pictureEnd(bytes) != PictureEnd::Cut; }

} // namespace ui
