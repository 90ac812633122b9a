// The program's own pictures, read by the format their names give; the style
// that draws the pictures Qt would read at start-up.
#include "platform/ui/pictures.h"
#include "platform/ui/style.h"
#include <QApplication>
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
