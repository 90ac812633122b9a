#include "platform/db/engine.h"
#include "platform/ui/keyboard.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Salvora"));
    // The program's own application installs these too (TApplication).
    ui::installKeyboardConventions();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    db::shutdownEngine();
    return result;
}
