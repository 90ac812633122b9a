// The leak check of the sanitizer build hides the blocks that libraries of
// others keep until the process ends; a leak of ours made through those same
// libraries must still be reported.
#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace {

#ifdef SALVORA_LEAK_PROBE

struct ProbeRun
{
    int exitCode = -1;
    QString output;
};

// The probe with the build's own checker options (those linked into every
// program of the build), never the caller's.
ProbeRun probe(const QString &mode)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SALVORA_LEAK_PROBE), {mode});
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

TEST(LeakCheck, OurLeaksThroughTheSuppressedLibrariesAreStillReported)
{
    // The block of ours is named by the library's allocator and a frame of
    // the probe's own source below it.
    struct Case
    {
        const char *mode;
        const char *allocator;
    };
    const Case cases[] = {
        {"glib", "in g_malloc0"},
        {"firebird", "libfbclient.so"},
        {"multimedia", "libQt6Multimedia.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const ProbeRun r = probe(QString::fromLatin1(c.mode));
        EXPECT_NE(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks"))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("4096 byte(s) leaked in 1 allocation(s)"))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.allocator))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("leak_probe.cpp"))) << r.output.toStdString();
    }
}

TEST(LeakCheck, TheLibrariesOwnBlocksAloneReportNothing)
{
    const ProbeRun r = probe(QStringLiteral("none"));
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("probe ran")));
    EXPECT_FALSE(r.output.contains(QStringLiteral("LeakSanitizer")));
}

#else

TEST(LeakCheck, OurLeaksThroughTheSuppressedLibrariesAreStillReported)
{
    GTEST_SKIP() << "the leak check runs in the sanitizer build only";
}

#endif

} // namespace
