#include "platform/db/engine.h"
#include "platform/ui/keyboard.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
#ifdef SALVORA_TEST_SCREEN
    // A test program that measures windows against the practice's screen
    // gets a screen of that size (SALVORA_TEST_SCREEN is "WIDTHxHEIGHT").
    const QList<QByteArray> tamanho = QByteArray(SALVORA_TEST_SCREEN).split('x');
    const QString config = QDir::temp().filePath(QStringLiteral("salvora-tela-%1.json").arg(QCoreApplication::applicationPid()));
    {
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(R"({"screens":[{"name":"tela","x":0,"y":0,"width":)") + tamanho.value(0) +
                    R"(,"height":)" + tamanho.value(1) + R"(,"logicalDpi":96,"logicalBaseDpi":96}]})");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    QFile::remove(config);
#else
    // A test that must see a real window system runs a copy of its own
    // program on one, naming the platform here ("xcb"); every other run is
    // offscreen.
    const QByteArray plataforma = qgetenv("SALVORA_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", plataforma.isEmpty() ? QByteArray("offscreen") : plataforma);
    QApplication app(argc, argv);
#endif
    QApplication::setApplicationName(QStringLiteral("Salvora"));
    // The program's own application installs these too (TApplication).
    ui::installKeyboardConventions();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    db::shutdownEngine();
    return result;
}
