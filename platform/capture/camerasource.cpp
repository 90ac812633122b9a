/*
 * Finds and loads the camera plugin, then wraps a camera made by it in a CameraSource. ModuleState
 * keeps a folder override, whether a search ran, and the plugin found. cameraPlugin searches once
 * and keeps the result, including a failure, until setCameraModuleFolders resets it. CameraSource
 * passes the camera's callbacks to its own signals on its thread. Without a camera, its methods
 * return empty lists or -1, a label widget, or a captureFailed signal.
 */
#include "platform/capture/camerasource.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QThread>

namespace capture {
namespace {

struct ModuleState
{
    QStringList folders;  // empty: the usual ones
    bool searched = false;
    CameraPlugin *plugin = nullptr;
};

// A function-local static, created on first use.
ModuleState &state()
{
    static ModuleState s;
    return s;
}

// Each folder where the plugin's file is, tried in order; the first that
// loads as a camera plugin of this interface wins. It stays loaded for the
// rest of the run: widgets and cameras it made may live until the program
// ends.
CameraPlugin *loadPlugin()
{
    // One entry per folder that failed, so the single warning says why each was refused.
    QStringList errors;
    for (const QString &folder : cameraModuleFolders()) {
        const QString path = QDir(folder).filePath(cameraModuleName());
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        // instance() loads the library; the cast fails when the root object does not implement
        // this interface id.
        if (auto *plugin = qobject_cast<CameraPlugin *>(loader.instance()))
            return plugin;
        // Loaded but the wrong interface: nothing of it was used, so it can be unloaded; otherwise
        // the load itself failed.
        if (loader.isLoaded()) {
            errors << QStringLiteral("%1 is not a camera plugin of interface %2")
                          .arg(path, QLatin1String(SALVORA_CAMERA_PLUGIN_IID));
            loader.unload();  // nothing of it was used
        } else {
            errors << loader.errorString();
        }
    }
    // No folder held the file at all.
    if (errors.isEmpty())
        errors << QStringLiteral("%1 not found in %2").arg(cameraModuleName(), cameraModuleFolders().join(QStringLiteral(", ")));
    qWarning("capture: no camera: %s", qPrintable(errors.join(QStringLiteral("; "))));
    return nullptr;
}

} // namespace

QString cameraModuleName() { return QStringLiteral(SALVORA_CAMERA_MODULE_FILE); }

QStringList cameraModuleFolders()
{
    if (!state().folders.isEmpty())
        return state().folders;
    QStringList out;
    // applicationDirPath needs an application object; without one, only the compiled-in folder is
    // searched.
    if (QCoreApplication::instance())
        out << QCoreApplication::applicationDirPath();
    out << QStringLiteral(SALVORA_CAMERA_MODULE_DIR);
    return out;
}

void setCameraModuleFolders(const QStringList &folders)
{
    // The next cameraPlugin searches the new folders; a plugin already loaded is not unloaded
    // here, only forgotten.
    state().folders = folders;
    state().searched = false;
    state().plugin = nullptr;
}

CameraPlugin *cameraPlugin()
{
    if (!state().searched) {
        state().searched = true;
        state().plugin = loadPlugin();
    }
    return state().plugin;
}

CameraSource::CameraSource(const Maker &make, QObject *parent) : Source(parent)
{
    // A null maker leaves m_camera empty, and each method below takes its fallback.
    if (!make)
        return;
    CameraModule::Events events;
    // The camera may call from any thread, so each event is forwarded through onGuiThread before
    // its signal is emitted.
    events.deviceSelected = [this] { onGuiThread([this] { emit deviceSelected(); }); };
    events.frameCaptured = [this](const QString &file) { onGuiThread([this, file] { emit frameCaptured(file); }); };
    events.captureFailed = [this](const QString &text) { onGuiThread([this, text] { emit captureFailed(text); }); };
    m_camera.reset(make(events));
}

// The camera goes first, so no event of it arrives at a half-destroyed source.
CameraSource::~CameraSource() { m_camera.reset(); }

void CameraSource::onGuiThread(std::function<void()> f)
{
    // On the source's own thread the call runs at once; from any other thread it is queued to this
    // object, and Qt drops it if the source is gone first.
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

QStringList CameraSource::devices() const { return m_camera ? m_camera->devices() : QStringList(); }
int CameraSource::currentDevice() const { return m_camera ? m_camera->currentDevice() : -1; }

void CameraSource::setDevice(int index)
{
    if (m_camera)
        m_camera->setDevice(index);
}

QStringList CameraSource::colorFormats() const { return m_camera ? m_camera->colorFormats() : QStringList(); }
int CameraSource::currentColorFormat() const { return m_camera ? m_camera->currentColorFormat() : -1; }

void CameraSource::setColorFormat(int index)
{
    if (m_camera)
        m_camera->setColorFormat(index);
}

QStringList CameraSource::sizes() const { return m_camera ? m_camera->sizes() : QStringList(); }
int CameraSource::currentSize() const { return m_camera ? m_camera->currentSize() : -1; }

void CameraSource::setSize(int index)
{
    if (m_camera)
        m_camera->setSize(index);
}

void CameraSource::startPreview()
{
    if (m_camera)
        m_camera->startPreview();
}

void CameraSource::stopPreview()
{
    if (m_camera)
        m_camera->stopPreview();
}

bool CameraSource::previewing() const { return m_camera && m_camera->previewing(); }

QWidget *CameraSource::createPreview(QWidget *parent)
{
    if (m_camera)
        return m_camera->createPreview(parent);
    // Stands in for the preview when there is no camera, owned by parent like a real preview.
    auto *w = new QLabel(QStringLiteral("Nenhuma câmera disponível"), parent);
    w->setAlignment(Qt::AlignCenter);
    return w;
}

void CameraSource::captureFrame(const QString &jpegFile)
{
    // Without a camera the failure is emitted at once, within this call, instead of later.
    if (m_camera)
        m_camera->captureFrame(jpegFile);
    else
        emit captureFailed(QStringLiteral("Nenhuma câmera disponível: o módulo de captura de vídeo não foi carregado."));
}

} // namespace capture
