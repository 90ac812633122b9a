// Cold start to the log-in dialog: the real program against its floor, a bare
// Qt program that attaches the same embedded database in-process and then
// shows a dialog. Both are started as processes in the same run, in turns;
// the median and the least of each are printed, and the ratio of the least
// is checked against its limit.
//
//   startup_bench [path of the salvora program] [runs]
//
// Without a path it starts the program built beside it.
//
// Each process says when its dialog is on the screen through the logging
// category "salvora.startup" (off unless QT_LOGGING_RULES turns it on), and
// is then ended with SIGTERM.
#include "bench/support/limits.h"
#include "core/shell/dmdb.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <csignal>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "salvora.startup", QtWarningMsg)

const char *const kMarker = "log-in dialog shown";

// The floor: what any Qt program over this database must do before it shows
// a dialog.
int floorProgram(int argc, char **argv, const QString &database)
{
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    db::Database d;
    d.setDatabaseName(database);
    d.setUserName(QString::fromLatin1(TDmDB::DefaultUser));
    d.setPassword(QString::fromLatin1(TDmDB::DefaultPassword));
    d.setCharset(QStringLiteral("ISO8859_1"));
    d.open();
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Usuário:"), &dialog));
    dialog.show();
    QTimer::singleShot(0, [] { qCInfo(lcStartup, "%s", kMarker); });
    return app.exec();
}

// Milliseconds from the start of the process to its marker; -1 on failure.
qint64 timeToDialog(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("salvora.startup.info=true"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    QByteArray err;
    qint64 ms = -1;
    while (t.elapsed() < 30000) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            break;
        err += p.readAll();
        if (err.contains(kMarker)) {
            ms = t.elapsed();
            break;
        }
    }
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    if (ms < 0)
        std::fprintf(stderr, "%s did not show its dialog:\n%s\n", qPrintable(program), err.constData());
    return ms;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--floor")
        return floorProgram(argc, argv, QString::fromLocal8Bit(argv[2]));
    // tools/bench.sh hands every benchmark the options of the benchmark
    // library; this one is a program of its own and takes none of them.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        if (!QByteArray(argv[i]).startsWith("--benchmark"))
            args << QString::fromLocal8Bit(argv[i]);
    const QString salvora = args.value(0, QStringLiteral(SALVORA_PROGRAM));
    const int runs = args.size() >= 2 ? args.at(1).toInt() : 15;
    if (runs < 1) {
        std::fprintf(stderr, "usage: startup_bench [salvora program] [runs]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    // A practice of its own: the program copied beside its config.ini, a
    // database with one user (so the log-in dialog is what shows first).
    QTemporaryDir dir;
    const QString pasta = dir.path() + QStringLiteral("/programa/");
    const QString dados = dir.path() + QStringLiteral("/dados/");
    QDir().mkpath(pasta);
    QDir().mkpath(dados + QStringLiteral("fluxograma"));
    const QString banco = dados + QStringLiteral("base.fdb");
    schema::createPracticeDatabase(banco, QString::fromLatin1(TDmDB::DefaultUser),
                                   QString::fromLatin1(TDmDB::DefaultPassword));
    {
        db::Database d;
        d.setDatabaseName(banco);
        d.open();
        d.executeImmediate(QStringLiteral(
            "insert into usuarios (nome, descricao, administrador) values ('DR BANCADA', 'M', 'S')"));
        d.close();
    }
    const QString programa = pasta + QStringLiteral("salvora");
    if (!QFile::copy(salvora, programa)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(salvora));
        return 2;
    }
    QFile config(pasta + QStringLiteral("config.ini"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Text))
        return 2;
    config.write((banco + QLatin1Char('\n') + dados + QStringLiteral("fluxograma/\n") + dados + QLatin1Char('\n')).toUtf8());
    config.close();
    // The program's own files of the first start (placement) are made once.
    timeToDialog(programa, {});

    QList<qint64> real, piso;
    for (int i = 0; i < runs; ++i) {
        const qint64 r = timeToDialog(programa, {});
        const qint64 f = timeToDialog(self, {QStringLiteral("--floor"), banco});
        if (r < 0 || f < 0)
            return 1;
        real << r;
        piso << f;
    }
    const qint64 mr = median(real), mf = median(piso);
    const qint64 lr = *std::min_element(real.cbegin(), real.cend()), lf = *std::min_element(piso.cbegin(), piso.cend());
    std::printf("start-up to the log-in dialog, %d runs\n", runs);
    std::printf("  salvora: median %lld ms, least %lld ms\n  floor:   median %lld ms, least %lld ms\n",
                static_cast<long long>(mr), static_cast<long long>(lr), static_cast<long long>(mf),
                static_cast<long long>(lf));
    // Beyond attaching the database and showing a dialog, the program reads
    // its configuration, makes its data modules and the main window with its
    // menus and toolbar, checks the data folder and loads the libraries of
    // its other services (libcurl's dependencies the largest). The least of
    // each is compared: a start is a few hundred milliseconds of loading
    // files, and the median of either side moved by a third from run to run
    // with what else the machine did; the least is the start it disturbed least.
    bench::limits().check("start-up to the log-in dialog: salvora / floor (least ms)", double(lr), double(lf), 1.5);
    return bench::limits().exitCode();
}
