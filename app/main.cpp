// Salvora: front desk and clinical paperwork of a medical practice.
#include "core/dmdb.h"
#include "core/futil.h"
#include "db/dberror.h"
#include "platform/ui/messages.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTextStream>

namespace {

QStringList readLines(const QString &path)
{
    QFile f(path);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Salvora"));

    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QStringList config = readLines(programFolder + QStringLiteral("config.ini"));
    if (config.size() < 3) {
        ui::Messages::error(QStringLiteral("Arquivo de configuração \"config.ini\" ausente ou incompleto em %1.").arg(programFolder));
        return 1;
    }

    DmDB = new TDmDB(&app);
    FUtil = new TFUtil(&app);
    DmDB->Caminho_Base = config.at(0).trimmed();
    DmDB->Configura_Login(config.value(3).trimmed(), config.value(4));
    try {
        DmDB->Db.open();
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
        return 1;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("FPrincipal"));
    window.setWindowTitle(QStringLiteral("Salvora"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
