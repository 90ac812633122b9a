// The program's font dialog in its Portuguese: the style list names the
// faces "Normal", "Negrito", "Itálico" and "Negrito Itálico", the face of the
// font it is opened with is the one chosen, and choosing a face by its
// Portuguese name gives that face.
#include "platform/ui/messages.h"
#include "tests/support/printers.h"
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

// The style list of an open font dialog: the one that holds the names.
QListView *listaDeEstilos(QFontDialog *d)
{
    for (QListView *l : d->findChildren<QListView *>())
        if (auto *m = qobject_cast<QStringListModel *>(l->model()); m && m->stringList().contains(U("Negrito")))
            return l;
    return nullptr;
}

// Opens the program's font dialog on `inicial`, runs `enquanto` on it while
// it is shown, and returns what it gave.
QFont escolhe(const QFont &inicial, bool *ok, const std::function<void(QFontDialog *)> &enquanto)
{
    QTimer::singleShot(0, [enquanto] {
        auto *d = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        EXPECT_TRUE(d);
        if (!d)
            return;
        enquanto(d);
    });
    return ui::chooseFont(ok, inicial);
}

TEST(FontDialog, StylesArePortugueseTheInitialFaceIsChosenAndANameGivesItsFace)
{
    ui::installPortugueseTranslations();
    for (const char *f : {"Liberation Sans", "Liberation Serif"})
        if (!QFontDatabase::families().contains(QString::fromLatin1(f)))
            GTEST_SKIP() << "the test fonts are not installed";
    const struct { const char *familia; bool negrito, italico; const char *nome; } casos[] = {
        {"Liberation Sans", false, false, "Normal"},  {"Liberation Sans", true, false, "Negrito"},
        {"Liberation Sans", false, true, "Itálico"},  {"Liberation Sans", true, true, "Negrito Itálico"},
        {"Liberation Serif", false, false, "Normal"}, {"Liberation Serif", true, false, "Negrito"},
        {"Liberation Serif", false, true, "Itálico"}, {"Liberation Serif", true, true, "Negrito Itálico"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.familia) + " " + c.nome);
        QFont inicial(QString::fromLatin1(c.familia), 12);
        inicial.setBold(c.negrito);
        inicial.setItalic(c.italico);
        bool ok = false;
        const QFont escolhida = escolhe(inicial, &ok, [&](QFontDialog *d) {
            QListView *estilos = listaDeEstilos(d);
            EXPECT_TRUE(estilos) << "no list of Portuguese style names";
            if (!estilos) {
                d->reject();
                return;
            }
            const QStringList nomes = static_cast<QStringListModel *>(estilos->model())->stringList();
            for (const char *pt : {"Normal", "Negrito", "Itálico", "Negrito Itálico"})
                EXPECT_TRUE(nomes.contains(U(pt))) << pt << " in " << nomes.join(QLatin1Char('|')).toStdString();
            for (const char *en : {"Regular", "Bold", "Italic", "Bold Italic"})
                EXPECT_FALSE(nomes.contains(QString::fromLatin1(en))) << en;
            // The face it was opened with, by its Portuguese name.
            EXPECT_EQ(estilos->currentIndex().data().toString(), U(c.nome));
            EXPECT_EQ(d->currentFont().bold(), c.negrito);
            EXPECT_EQ(d->currentFont().italic(), c.italico);
            // The opposite face, chosen by its name, is what the dialog gives.
            const QString outro = U(c.negrito ? (c.italico ? "Normal" : "Itálico") : (c.italico ? "Negrito" : "Negrito Itálico"));
            estilos->setCurrentIndex(estilos->model()->index(int(nomes.indexOf(outro)), 0));
            d->accept();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(escolhida.bold(), !c.negrito);
        EXPECT_EQ(escolhida.italic(), !c.italico);
    }
}

} // namespace
