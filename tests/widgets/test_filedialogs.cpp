// The program's file dialogs open in the user's documents folder or in the
// folder last chosen, never in the program's, and speak Portuguese.
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `acao` on the file dialog as soon as it is up (the dialogs are modal).
void noDialogo(std::function<void(QFileDialog *)> acao)
{
    // The dialog calls block in their own event loop, so the timer polls every 10 ms from inside
    // it. Ticks before a QFileDialog is the active modal widget do nothing. The timer has no
    // parent, so it stops and deletes itself with deleteLater before running the action.
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, acao] {
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            acao(d);
        }
    });
    t->start();
}

// Both helpers reduce paths to canonical form, so links or relative parts do not make the same
// folder compare unequal. A folder that does not exist canonicalizes to an empty string.
QString pastaDe(QFileDialog *d) { return QDir(d->directory().absolutePath()).canonicalPath(); }
QString canonica(const QString &p) { return QDir(p).canonicalPath(); }

} // namespace

TEST(FileDialogs, OpenInTheDocumentsFolderThenInTheFolderLastChosen)
{
    // Resetting at the start and the end keeps a folder chosen in another test from deciding where
    // the first dialog opens.
    ui::resetFileDialogFolder();
    QTemporaryDir outra;
    QFile(outra.filePath(QStringLiteral("exame.pdf"))).open(QIODevice::WriteOnly);
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected start is the documents folder, or the home folder when there is no documents
    // folder.
    const QString inicio = QDir(documentos).exists() ? documentos : QDir::homePath();
    ASSERT_NE(canonica(inicio), canonica(QDir::currentPath()));  // else the test proves nothing

    QString vista;
    // The first dialog records the folder it opened in, then accepts the file made in the
    // temporary folder, so that folder becomes the last chosen.
    noDialogo([&](QFileDialog *d) {
        vista = pastaDe(d);
        d->selectFile(outra.filePath(QStringLiteral("exame.pdf")));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(ui::openFileName(nullptr, QStringLiteral("Abrir"), QStringLiteral("PDF (*.pdf)")),
              outra.filePath(QStringLiteral("exame.pdf")));
    EXPECT_EQ(vista, canonica(inicio));

    // Once a file has been chosen there, both the open and the save dialog open in that folder. A
    // rejected dialog returns an empty string.
    struct Caso { const char *nome; std::function<QString()> abre; };
    const Caso casos[] = {
        {"open", [] { return ui::openFileName(nullptr, QString(), QString()); }},
        {"save", [] { return ui::saveFileName(nullptr, QString(), QStringLiteral("lista.csv"), QString()); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        vista.clear();
        noDialogo([&](QFileDialog *d) {
            vista = pastaDe(d);
            d->reject();
        });
        EXPECT_EQ(c.abre(), QString());
        EXPECT_EQ(vista, canonica(outra.path()));
    }
    ui::resetFileDialogFolder();
}

TEST(FileDialogs, SpeakPortugueseAndWriteDatesTheBrazilianWay)
{
    ui::installPortugueseTranslations();
    QTemporaryDir pasta;
    QDir(pasta.path()).mkdir(QStringLiteral("laudos"));
    QStringList textos;
    QString tipo, data;
    // The dialog is pointed at a temporary folder holding one subfolder, so the list's first row
    // is that subfolder. The labels are read at once, because the rows come later.
    noDialogo([&](QFileDialog *d) {
        d->setDirectory(pasta.path());
        for (QLabel *l : d->findChildren<QLabel *>())
            textos << l->text();
        // The list fills in the background: wait for the folder's row.
        auto *espera = new QTimer(d);
        espera->setInterval(20);
        // Each tick looks for the view named "treeView" and a row under its root. Columns 2 and 3
        // of the file system model hold the type and the date modified.
        QObject::connect(espera, &QTimer::timeout, [&, d, espera] {
            auto *lista = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            QAbstractItemModel *m = lista ? lista->model() : nullptr;
            if (!m || m->rowCount(lista->rootIndex()) == 0)
                return;
            espera->stop();
            tipo = m->index(0, 2, lista->rootIndex()).data().toString();
            data = m->index(0, 3, lista->rootIndex()).data().toString();
            d->reject();
        });
        espera->start();
    });
    ui::openFileName(nullptr, QString(), QString());
    // Either Portuguese label for the folder box passes.
    EXPECT_TRUE(textos.contains(QStringLiteral("Examinar:")) || textos.contains(QStringLiteral("Procurar em:")))
        << qPrintable(textos.join(QLatin1Char('|')));
    EXPECT_EQ(tipo, QStringLiteral("Pasta"));
    const QDateTime quando = QFileInfo(pasta.filePath(QStringLiteral("laudos"))).lastModified();
    // The date must match the Brazilian Portuguese short format and hold the day/month/year order.
    EXPECT_EQ(data, QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quando, QLocale::ShortFormat));
    EXPECT_TRUE(data.contains(quando.toString(QStringLiteral("dd/MM/yyyy")))) << qPrintable(data);
    ui::resetFileDialogFolder();
}
