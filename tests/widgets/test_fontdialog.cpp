// The toolkit's font dialog in the program's Portuguese: its style list
// names the faces "Normal", "Negrito", "Itálico" and "Negrito Itálico", and
// choosing one gives that face.
#include "platform/ui/messages.h"
#include "tests/support/printers.h"
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

TEST(FontDialog, StyleNamesArePortugueseAndChooseTheirFace)
{
    ui::installPortugueseTranslations();
    const QString familia = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::families().contains(familia))
        GTEST_SKIP() << "the test font is not installed";
    ASSERT_TRUE(QFontDatabase::styles(familia).contains(QStringLiteral("Bold Italic")));
    QFont inicial(familia, 12);
    inicial.setBold(true);
    QFontDialog dialogo(inicial);
    dialogo.setOption(QFontDialog::DontUseNativeDialog);
    dialogo.show();
    QApplication::processEvents();
    // The style list: the one that holds the family's faces.
    QListView *estilos = nullptr;
    for (QListView *l : dialogo.findChildren<QListView *>())
        if (auto *m = qobject_cast<QStringListModel *>(l->model()); m && m->stringList().contains(U("Negrito")))
            estilos = l;
    ASSERT_TRUE(estilos) << "no list of Portuguese style names";
    const QStringList nomes = static_cast<QStringListModel *>(estilos->model())->stringList();
    for (const char *pt : {"Normal", "Negrito", "Itálico", "Negrito Itálico"})
        EXPECT_TRUE(nomes.contains(U(pt))) << pt << " in " << nomes.join(QLatin1Char('|')).toStdString();
    for (const char *en : {"Regular", "Bold", "Italic", "Bold Italic"})
        EXPECT_FALSE(nomes.contains(QString::fromLatin1(en))) << en;
    // The face the dialog was opened with is chosen, by its Portuguese name.
    EXPECT_EQ(estilos->currentIndex().data().toString(), U("Negrito"));

    const struct { const char *nome; bool negrito, italico; } faces[] = {
        {"Normal", false, false}, {"Negrito", true, false}, {"Itálico", false, true}, {"Negrito Itálico", true, true}};
    for (const auto &f : faces) {
        SCOPED_TRACE(f.nome);
        estilos->setCurrentIndex(estilos->model()->index(int(nomes.indexOf(U(f.nome))), 0));
        EXPECT_EQ(dialogo.currentFont().bold(), f.negrito);
        EXPECT_EQ(dialogo.currentFont().italic(), f.italico);
    }
    // Another family keeps the Portuguese names and the chosen face.
    estilos->setCurrentIndex(estilos->model()->index(int(nomes.indexOf(U("Negrito Itálico"))), 0));
    dialogo.setCurrentFont(QFont(QStringLiteral("Liberation Serif"), 12, QFont::Bold, true));
    QApplication::processEvents();
    EXPECT_EQ(estilos->currentIndex().data().toString(), U("Negrito Itálico"));
    EXPECT_TRUE(dialogo.currentFont().bold() && dialogo.currentFont().italic());
}

} // namespace
