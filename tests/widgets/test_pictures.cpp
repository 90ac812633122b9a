// The program's own pictures, read by the format their names give; the style
// that draws the pictures Qt would read at start-up.
#include "platform/ui/pictures.h"
#include "platform/ui/style.h"
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProgramPictures, AreReadByTheFormatTheirNameGivesAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage imagem(24, 16, QImage::Format_RGB32);
    imagem.fill(Qt::darkCyan);
    const QString png = dir.filePath(QStringLiteral("figura.png"));
    const QString bmp = dir.filePath(QStringLiteral("figura.bmp"));
    const QString trocada = dir.filePath(QStringLiteral("trocada.bmp"));  // a PNG by a BMP's name
    ASSERT_TRUE(imagem.save(png, "PNG"));
    ASSERT_TRUE(imagem.save(bmp, "BMP"));
    ASSERT_TRUE(QFile::copy(png, trocada));

    for (const QString &arquivo : {png, bmp}) {
        SCOPED_TRACE(qPrintable(arquivo));
        const QPixmap lida = ui::resourcePixmap(arquivo);
        ASSERT_FALSE(lida.isNull());
        EXPECT_EQ(lida.size(), QSize(24, 16));
        EXPECT_EQ(lida.toImage().pixelColor(3, 3), QColor(Qt::darkCyan));
        const QIcon icone = ui::resourceIcon(arquivo);
        EXPECT_EQ(icone.availableSizes(), QList<QSize>{QSize(24, 16)});
    }
    // Kept: the file gone, the picture is still there.
    ASSERT_TRUE(QFile::remove(png));
    EXPECT_FALSE(ui::resourcePixmap(png).isNull());
    QPixmapCache::clear();
    EXPECT_TRUE(ui::resourcePixmap(png).isNull());

    // No guessing from the contents, and nothing for a missing file.
    EXPECT_TRUE(ui::resourcePixmap(trocada).isNull());
    EXPECT_TRUE(ui::resourceIcon(dir.filePath(QStringLiteral("nenhuma.png"))).isNull());
}

TEST(ProgramStyle, DrawsTheMenuBarOverflowPicturesAndLeavesTheRestToItsBase)
{
    ui::installProgramStyle();
    auto *estilo = qobject_cast<ui::ProgramStyle *>(QApplication::style());
    ASSERT_NE(estilo, nullptr);
    ui::installProgramStyle();  // once is enough: no proxy of a proxy
    EXPECT_EQ(QApplication::style(), estilo);
    EXPECT_EQ(qobject_cast<ui::ProgramStyle *>(estilo->baseStyle()), nullptr);

    for (const QStyle::StandardPixmap p :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(p));
        const QIcon icone = estilo->standardIcon(p);
        EXPECT_EQ(icone.availableSizes(), (QList<QSize>{QSize(8, 8), QSize(16, 16)}));
        const QImage desenho = icone.pixmap(16, 16).toImage();
        int pintados = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pintados += qAlpha(desenho.pixel(x, y)) > 0;
        EXPECT_GT(pintados, 10);
        EXPECT_LT(pintados, 16 * 16 / 2);
    }
    // A rightward and a downward picture: one is the other turned.
    const QImage h = estilo->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    const QImage v = estilo->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).pixmap(16, 16).toImage();
    EXPECT_NE(h, v);
    EXPECT_EQ(h.transformed(QTransform().rotate(90)), v);

    // The others come from the base style.
    EXPECT_FALSE(estilo->standardIcon(QStyle::SP_MessageBoxWarning).isNull());
}

namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace

namespace {

void put16(QByteArray &b, quint32 v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); }
void put32(QByteArray &b, quint32 v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// An 8-bit BMP of `rows` rows coded in runs, each row one run and its end of
// line, with the end of the bitmap after the last unless `withEnd` is false.
QByteArray bmpRuns(int width, int rows, bool withEnd)
{
    QByteArray runs;
    for (int y = 0; y < rows; ++y)
        runs += char(width), runs += char(y % 2), runs += char(0), runs += char(0);
    if (withEnd)
        runs += char(0), runs += char(1);
    const quint32 at = 14 + 40 + 2 * 4;
    QByteArray b("BM");
    put32(b, at + quint32(runs.size()));
    put32(b, 0);
    put32(b, at);
    put32(b, 40), put32(b, width), put32(b, rows);
    put16(b, 1), put16(b, 8);
    put32(b, 1), put32(b, quint32(runs.size()));
    put32(b, 0), put32(b, 0), put32(b, 2), put32(b, 0);
    put32(b, 0x00FFFFFF), put32(b, 0);
    return b + runs;
}

// The same BMP stored from its top row down (a negative height).
QByteArray topDown(QByteArray bmp)
{
    const qint32 height = -qint32(quint8(bmp[22]) | quint8(bmp[23]) << 8 | quint8(bmp[24]) << 16 | quint8(bmp[25]) << 24);
    for (int k = 0; k < 4; ++k)
        bmp[22 + k] = char((quint32(height) >> (8 * k)) & 0xFF);
    return bmp;
}

// A BMP whose header states a file size larger than what it holds.
QByteArray claimsMore(QByteArray bmp)
{
    const quint32 size = quint32(bmp.size()) + 100;
    for (int k = 0; k < 4; ++k)
        bmp[2 + k] = char((size >> (8 * k)) & 0xFF);
    return bmp;
}

} // namespace

// A cut picture decodes "successfully" as grey, or not at all; its format's
// own end tells it apart, whether the file stops in its headers, in its data
// or just before its end. Bytes of a format not judged here are left to the
// decoder.
TEST(PicturesFromOutside, ACutFileDoesNotReachItsEnd)
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    const QImage mono = image.convertToFormat(QImage::Format_Mono);
    const QByteArray jpeg = encoded(image, "JPEG", 90);
    const QByteArray png = encoded(image, "PNG");
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, '\x01') + ';';
    const QByteArray bmp = encoded(image, "BMP");
    const QByteArray bmp1 = encoded(mono, "BMP");
    const QByteArray runs = bmpRuns(40, 30, true);
    const QByteArray ico = encoded(image, "ICO");
    // Two pictures in one icon: the reader would show the first of them.
    QByteArray ico2 = QByteArray("\0\0\1\0\2\0", 6);
    const QByteArray icoData = ico.mid(6 + 16);
    for (int k = 0; k < 2; ++k) {
        ico2 += ico.mid(6, 8);
        put32(ico2, quint32(icoData.size()));
        put32(ico2, quint32(6 + 2 * 16 + k * icoData.size()));
    }
    ico2 += icoData + icoData;
    const QByteArray ppm = encoded(image, "PPM");
    const QByteArray pbm = encoded(mono, "PBM");
    const QByteArray p3 = "P3\n# two pixels\n2 1\n255\n255 0 0   0 0 255\n";
    const QByteArray p1 = "P1\n4 2\n0 1 1 0\n0 1 1 0\n";
    const QByteArray xbm = encoded(mono, "XBM");
    const QByteArray xpm = encoded(image.scaled(20, 10), "XPM");
    // Colour characters may be braces: the end is the brace outside strings.
    const QByteArray xpmBraces = "/* XPM */\nstatic const char *p[] = {\n\"2 1 2 1\",\n\"} c #FF0000\",\n\"{ c #0000FF\",\n\"}{\"\n};\n";
    ASSERT_TRUE(jpeg.size() > 1000 && png.size() > 1000 && bmp.size() > 1000 && ico.size() > 1000);
    ASSERT_FALSE(QImage::fromData(runs).isNull());
    ASSERT_FALSE(QImage::fromData(ico2).isNull());
    ASSERT_FALSE(QImage::fromData(xpmBraces).isNull());
    ASSERT_FALSE(QImage::fromData(p1).isNull());

    using E = ui::PictureEnd;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        E end;
    };
    const Case cases[] = {
        {"whole JPEG", jpeg, E::Reached},
        {"JPEG with bytes after its end", jpeg + QByteArray(100, '\0'), E::Reached},
        {"JPEG of its first 400 bytes", jpeg.left(400), E::Cut},
        {"JPEG cut in its data", jpeg.left(jpeg.size() / 2), E::Cut},
        {"JPEG missing its last byte", jpeg.left(jpeg.size() - 1), E::Cut},
        {"a JPEG of its first two bytes", jpeg.left(2), E::Cut},
        {"whole PNG", png, E::Reached},
        {"PNG cut in its data", png.left(png.size() / 2), E::Cut},
        {"PNG without its end chunk", png.left(png.size() - 12), E::Cut},
        {"whole GIF", gif, E::Reached},
        {"GIF without its trailer", gif.left(gif.size() - 1), E::Cut},
        {"whole BMP", bmp, E::Reached},
        {"BMP with bytes after its pixels", bmp + QByteArray(10, '\0'), E::Reached},
        {"BMP cut in its pixels", bmp.left(bmp.size() / 2), E::Cut},
        {"BMP missing its last byte", bmp.left(bmp.size() - 1), E::Cut},
        {"BMP cut in its header", bmp.left(30), E::Cut},
        {"BMP stored from the top, whole", topDown(bmp), E::Reached},
        {"BMP stored from the top, cut", topDown(bmp).left(bmp.size() - 1), E::Cut},
        {"BMP stating a larger file than it is", claimsMore(bmp), E::Cut},
        {"whole 1-bit BMP", bmp1, E::Reached},
        {"1-bit BMP missing its last byte", bmp1.left(bmp1.size() - 1), E::Cut},
        {"whole BMP in runs", runs, E::Reached},
        {"BMP in runs cut in its runs", runs.left(runs.size() / 2), E::Cut},
        {"BMP in runs with every row but no end of bitmap", bmpRuns(40, 30, false), E::Reached},
        {"whole icon", ico, E::Reached},
        {"icon cut in its picture", ico.left(ico.size() / 2), E::Cut},
        {"icon of two pictures, the second one cut", ico2.left(ico2.size() - 1), E::Cut},
        {"icon of two pictures, whole", ico2, E::Reached},
        {"whole PPM", ppm, E::Reached},
        {"PPM missing its last byte", ppm.left(ppm.size() - 1), E::Cut},
        {"PPM cut in its header", ppm.left(8), E::Cut},
        {"whole PBM", pbm, E::Reached},
        {"PBM missing its last byte", pbm.left(pbm.size() - 1), E::Cut},
        {"whole PPM as text", p3, E::Reached},
        {"PPM as text missing its last sample", p3.left(p3.size() - 6), E::Cut},
        {"whole PBM as text", p1, E::Reached},
        {"PBM as text missing its last digit", p1.left(p1.size() - 2), E::Cut},
        {"whole XBM", xbm, E::Reached},
        {"XBM cut in its data", xbm.left(xbm.size() / 2), E::Cut},
        {"whole XPM", xpm, E::Reached},
        {"XPM cut in its rows", xpm.left(xpm.size() / 2), E::Cut},
        {"XPM whose colours are braces, whole", xpmBraces, E::Reached},
        {"XPM whose colours are braces, without its end", xpmBraces.left(xpmBraces.indexOf("\n};")), E::Cut},
        {"text", QByteArray("not a picture at all"), E::NotJudged},
        {"nothing", QByteArray(), E::NotJudged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::pictureEnd(c.bytes), c.end);
        EXPECT_EQ(ui::pictureReachesItsEnd(c.bytes), c.end != E::Cut);
    }
}
