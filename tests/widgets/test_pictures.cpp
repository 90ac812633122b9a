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

// A cut picture decodes "successfully" as grey; the end mark tells it apart,
// whether the file stops in its headers, in its data or just before its end.
TEST(PicturesFromOutside, ACutFileDoesNotReachItsEnd)
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    const QByteArray jpeg = encoded(image, "JPEG", 90);
    const QByteArray png = encoded(image, "PNG");
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, '\x01') + ';';
    ASSERT_TRUE(jpeg.size() > 1000 && png.size() > 1000);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"whole JPEG", jpeg, true},
        {"JPEG with bytes after its end", jpeg + QByteArray(100, '\0'), true},
        {"JPEG of its first 400 bytes", jpeg.left(400), false},
        {"JPEG cut in its data", jpeg.left(jpeg.size() / 2), false},
        {"JPEG missing its last byte", jpeg.left(jpeg.size() - 1), false},
        {"whole PNG", png, true},
        {"PNG cut in its data", png.left(png.size() / 2), false},
        {"PNG without its end chunk", png.left(png.size() - 12), false},
        {"whole GIF", gif, true},
        {"GIF without its trailer", gif.left(gif.size() - 1), false},
        {"a JPEG of its first two bytes", jpeg.left(2), false},
        {"a format not judged here", encoded(image, "BMP"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::pictureReachesItsEnd(c.bytes), c.whole);
    }
}
