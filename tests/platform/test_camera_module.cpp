// The camera is a Qt plugin loaded at the first capture: the program itself
// loads no Qt Multimedia, the plugin is found in the build tree, and a
// missing, broken or foreign plugin leaves a source without devices instead
// of a crash.
#include "platform/capture/camerasource.h"
#include "platform/capture/source.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// The warnings printed while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        warnings().clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings() << text;
        });
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler m_previous;
};

QByteArray mappedFiles()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ldd(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("ldd"), {file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// A source without devices: empty lists, nothing to select or preview, a
// preview widget all the same, and a capture that fails with `failure`,
// writing no file.
void expectNoDevices(capture::Source *s, const QString &file, const QString &failure)
{
    EXPECT_TRUE(s->devices().isEmpty());
    EXPECT_EQ(s->currentDevice(), -1);
    EXPECT_TRUE(s->colorFormats().isEmpty());
    EXPECT_EQ(s->currentColorFormat(), -1);
    EXPECT_TRUE(s->sizes().isEmpty());
    s->setDevice(0);  // no such device: nothing happens
    s->startPreview();
    EXPECT_FALSE(s->previewing());

    QWidget parent;
    QPointer<QWidget> preview = s->createPreview(&parent);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->parent(), &parent);

    QStringList failures, frames;
    QObject ear;
    QObject::connect(s, &capture::Source::captureFailed, &ear, [&failures](const QString &t) { failures << t; });
    QObject::connect(s, &capture::Source::frameCaptured, &ear, [&frames](const QString &f) { frames << f; });
    s->captureFrame(file);
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, QStringList{failure});
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

class CameraModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        capture::setFactory({});
        capture::setCameraModuleFolders({});
    }
    void TearDown() override { capture::setCameraModuleFolders({}); }
    QTemporaryDir dir;
};

TEST_F(CameraModuleTest, TheProgramLinksItsLibrariesButNotMultimedia)
{
    const QByteArray program = ldd(QStringLiteral(SALVORA_PROGRAM));
    const QByteArray module = ldd(QStringLiteral(SALVORA_CAMERA_MODULE));
    // ldd answered for both: the program's Qt Widgets and the plugin's
    // Multimedia are listed.
    ASSERT_TRUE(program.contains("libQt6Widgets")) << program.constData();
    ASSERT_TRUE(module.contains("libQt6Multimedia.so")) << module.constData();
    // The archive and transfer libraries are linked as any other: a library
    // missing or of another version stops the program at its start, never
    // midway through a backup.
    for (const char *name : {"libzip.so", "libcurl"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(program.contains(name)) << program.constData();
    }
    // Multimedia and the sound libraries it drags in. (Qt Network is the
    // core's own choice, for the local socket of the instance check.)
    const char *const absent[] = {"libQt6Multimedia.so", "libQt6MultimediaWidgets", "libpulse", "libsndfile",
                                  "libFLAC", "libmp3lame"};
    for (const char *name : absent) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(program.contains(name));
    }
}

TEST_F(CameraModuleTest, WithoutAFactoryTheModuleIsLoadedFromTheBuildTree)
{
    WarningLog log;
    std::unique_ptr<capture::Source> s(capture::createSource(nullptr));
    ASSERT_TRUE(s);
    auto *camera = dynamic_cast<capture::CameraSource *>(s.get());
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->hasCamera());
    EXPECT_TRUE(log.warnings().isEmpty()) << qPrintable(log.warnings().join('\n'));
    const QByteArray maps = mappedFiles();
    EXPECT_TRUE(maps.contains(QByteArray(SALVORA_CAMERA_MODULE))) << "the module loaded is not the build's";
    EXPECT_TRUE(maps.contains("libQt6Multimedia.so"));

    // The lists agree with one another whatever the machine has.
    const QStringList devices = s->devices();
    EXPECT_GE(s->currentDevice(), devices.isEmpty() ? -1 : 0);
    EXPECT_LT(s->currentDevice(), int(devices.size()));
    if (!devices.isEmpty())
        GTEST_SKIP() << "this machine has a camera; the rest is for machines without one";
    expectNoDevices(s.get(), dir.filePath(QStringLiteral("ftemp.jpg")),
                    QStringLiteral("A câmera não está pronta para capturar."));
}

TEST_F(CameraModuleTest, AMissingOrBrokenModuleGivesASourceWithoutDevices)
{
    struct Case
    {
        const char *name;
        QString folder;
        bool made;                // the folder exists
        QByteArray fileContents;  // written as the plugin's file when not empty
        QString copyOf;           // copied as the plugin's file when not empty
        const char *warned;       // a part of the one warning
    };
    // A plugin of Qt's own, for another interface.
    const QString foreign = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqico.so");
    const Case cases[] = {
        {"a folder that does not exist", dir.filePath(QStringLiteral("nenhuma")), false, {}, {}, "not found in"},
        {"a folder without the plugin", dir.filePath(QStringLiteral("vazia")), true, {}, {}, "not found in"},
        {"a file of that name that is no library", dir.filePath(QStringLiteral("falsa")), true,
         "isto nao e uma biblioteca", {}, "Failed to extract plugin meta data"},
        {"a Qt plugin of another interface", dir.filePath(QStringLiteral("alheia")), true, {}, foreign,
         "is not a camera plugin of interface " SALVORA_CAMERA_PLUGIN_IID},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.made) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
        }
        const QString file = c.folder + QLatin1Char('/') + capture::cameraModuleName();
        if (!c.fileContents.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.fileContents);
        }
        if (!c.copyOf.isEmpty()) {
            ASSERT_TRUE(QFile::copy(c.copyOf, file)) << qPrintable(c.copyOf);
        }
        capture::setCameraModuleFolders({c.folder});
        WarningLog log;
        std::unique_ptr<capture::Source> s(capture::createSource(nullptr));
        ASSERT_TRUE(s);
        auto *camera = dynamic_cast<capture::CameraSource *>(s.get());
        ASSERT_TRUE(camera);
        EXPECT_FALSE(camera->hasCamera());
        ASSERT_EQ(log.warnings().size(), 1) << qPrintable(log.warnings().join('\n'));
        EXPECT_TRUE(log.warnings().first().contains(QLatin1String(c.warned))) << qPrintable(log.warnings().first());

        expectNoDevices(s.get(), dir.filePath(QStringLiteral("ftemp.jpg")),
                        QStringLiteral("Nenhuma câmera disponível: o módulo de captura de vídeo não foi carregado."));

        // The search is made once: the next screen warns no more.
        std::unique_ptr<capture::Source> again(capture::createSource(nullptr));
        EXPECT_FALSE(dynamic_cast<capture::CameraSource *>(again.get())->hasCamera());
        EXPECT_EQ(log.warnings().size(), 1);
    }
}

// A camera that reports from a thread of its own, as some capture libraries do.
class ThreadedCamera : public capture::CameraModule
{
public:
    explicit ThreadedCamera(const Events &e) : events(e) {}
    QStringList devices() const override { return {QStringLiteral("Camera")}; }
    int currentDevice() const override { return 0; }
    void setDevice(int) override { events.deviceSelected(); }
    QStringList colorFormats() const override { return {}; }
    int currentColorFormat() const override { return -1; }
    void setColorFormat(int) override {}
    QStringList sizes() const override { return {}; }
    int currentSize() const override { return -1; }
    void setSize(int) override {}
    void startPreview() override {}
    void stopPreview() override {}
    bool previewing() const override { return false; }
    QWidget *createPreview(QWidget *parent) override { return new QWidget(parent); }
    void captureFrame(const QString &file) override
    {
        std::thread([this, file] { events.frameCaptured(file); }).join();
    }
    Events events;
};

TEST_F(CameraModuleTest, EventsReachTheScreensOnTheGuiThread)
{
    auto *source = new capture::CameraSource([](const capture::CameraModule::Events &e) { return new ThreadedCamera(e); });
    ASSERT_TRUE(source->hasCamera());
    struct Seen
    {
        QString text;
        QThread *thread = nullptr;
    };
    QList<Seen> seen;
    QObject::connect(source, &capture::Source::frameCaptured,
                     [&seen](const QString &f) { seen << Seen{f, QThread::currentThread()}; });
    QObject::connect(source, &capture::Source::deviceSelected,
                     [&seen] { seen << Seen{QStringLiteral("device"), QThread::currentThread()}; });

    // From the GUI thread: at once, as the screens expect of a device that
    // has its answer at hand.
    source->setDevice(0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].thread, QCoreApplication::instance()->thread());

    // From another thread: later, on the GUI thread.
    source->captureFrame(QStringLiteral("a.jpg"));
    EXPECT_EQ(seen.size(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].text, QStringLiteral("a.jpg"));
    EXPECT_EQ(seen[1].thread, QCoreApplication::instance()->thread());

    // A source closed before its late event arrives hears nothing of it.
    source->captureFrame(QStringLiteral("b.jpg"));
    delete source;
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2);
}

} // namespace
