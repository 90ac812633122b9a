// The workstation's cameras through Qt Multimedia, built as the plugin the
// capture layer loads on first use. Qt has no analog inputs or video
// standards, so the program's side keeps those lists empty; the colour
// formats are the camera's pixel formats and the sizes the resolutions it
// offers in the chosen one.
#include "platform/capture/cameramodule.h"
#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrameFormat>
#include <QVideoWidget>
#include <memory>

namespace capture {
namespace {

// Gives the "WIDTHxHEIGHT" text the size lists hold and compare; a 640 by 480 format gives
// "640x480".
QString sizeName(const QCameraFormat &f)
{
    return QStringLiteral("%1x%2").arg(f.resolution().width()).arg(f.resolution().height());
}

// Keeps the device list read once at construction, the chosen device, format and size as indices
// into lists rebuilt on each call, and one pending file shared by captureFrame and the two capture
// handlers.
class QtCamera final : public CameraModule
{
public:
    explicit QtCamera(const Events &events) : m_events(events)
    {
        m_devices = QMediaDevices::videoInputs();
        const QCameraDevice standard = QMediaDevices::defaultVideoInput();
        // Starts at the default camera's place in the list; if it is not found, indexOf gives -1
        // and max picks 0. No QCamera is made here; setDevice or startPreview makes it.
        m_device = m_devices.isEmpty() ? -1 : std::max<int>(0, m_devices.indexOf(standard));
        m_still = std::make_unique<QImageCapture>();
        m_session.setImageCapture(m_still.get());
        // m_context is the receiver, so the destructor can cut every handler with one disconnect.
        QObject::connect(m_still.get(), &QImageCapture::imageCaptured, &m_context, [this](int, const QImage &image) {
            const QString file = m_pending;
            m_pending.clear();
            if (file.isEmpty())
                return;
            if (image.isNull() || !image.save(file, "JPG", 95))
                m_events.captureFailed(QStringLiteral("Não foi possível gravar a foto capturada."));
            else
                m_events.frameCaptured(file);
        });
        // An error reports only while a capture is pending, and clearing it makes a later image
        // for the same request be ignored.
        QObject::connect(m_still.get(), &QImageCapture::errorOccurred, &m_context,
                         [this](int, QImageCapture::Error, const QString &text) {
                             if (m_pending.isEmpty())
                                 return;
                             m_pending.clear();
                             m_events.captureFailed(text);
                         });
    }

    ~QtCamera() override
    {
        // Nothing reaches the program once its side has let the camera go.
        QObject::disconnect(m_still.get(), nullptr, &m_context, nullptr);
        if (m_camera)
            m_camera->stop();
    }

    QStringList devices() const override
    {
        QStringList out;
        for (const QCameraDevice &c : m_devices)
            out << c.description();
        return out;
    }

    int currentDevice() const override { return m_device; }

    void setDevice(int index) override
    {
        if (index < 0 || index >= m_devices.size())
            return;
        if (m_camera)
            m_camera->stop();
        m_device = index;
        m_camera = std::make_unique<QCamera>(m_devices[index]);
        m_session.setCamera(m_camera.get());
        // The format the camera starts with is its current value.
        const QCameraFormat now = m_camera->cameraFormat();
        const QStringList formats = formatNames();
        // Indices are found by text in the rebuilt lists: a camera starting at 640x480 gets that
        // entry's position, or -1 if it is not listed; a null format picks the first entry.
        // m_colorFormat is set first because sizeNames() depends on it.
        m_colorFormat = now.isNull() ? (formats.isEmpty() ? -1 : 0)
                                     : formats.indexOf(QVideoFrameFormat::pixelFormatToString(now.pixelFormat()));
        const QStringList sizes = sizeNames();
        m_size = now.isNull() ? (sizes.isEmpty() ? -1 : 0) : sizes.indexOf(sizeName(now));
        m_events.deviceSelected();
    }

    QStringList colorFormats() const override { return formatNames(); }
    int currentColorFormat() const override { return m_colorFormat; }

    void setColorFormat(int index) override
    {
        if (index < 0 || index >= formatNames().size())
            return;
        m_colorFormat = index;
        // Sizes belong to the colour format, so a new format resets the size to its first entry
        // before apply().
        m_size = sizeNames().isEmpty() ? -1 : 0;
        apply();
    }

    QStringList sizes() const override { return sizeNames(); }
    int currentSize() const override { return m_size; }

    void setSize(int index) override
    {
        if (index < 0 || index >= sizeNames().size())
            return;
        m_size = index;
        apply();
    }

    void startPreview() override
    {
        // A preview before any setDevice creates the camera for the current device, which also
        // emits deviceSelected.
        if (!m_camera && m_device >= 0)
            setDevice(m_device);
        if (m_camera)
            m_camera->start();
    }

    void stopPreview() override
    {
        if (m_camera)
            m_camera->stop();
    }

    bool previewing() const override { return m_camera && m_camera->isActive(); }

    QWidget *createPreview(QWidget *parent) override
    {
        auto *w = new QVideoWidget(parent);
        // The session has one video output, so the newest preview widget replaces any earlier one.
        m_session.setVideoOutput(w);
        return w;
    }

    void captureFrame(const QString &jpegFile) override
    {
        // Failure is reported at once, before anything becomes pending.
        if (!m_camera || !m_still->isReadyForCapture()) {
            m_events.captureFailed(QStringLiteral("A câmera não está pronta para capturar."));
            return;
        }
        m_pending = jpegFile;
        m_still->capture();
    }

private:
    // Pixel format names of the current device, each once, in the device's order; empty without a
    // device.
    QStringList formatNames() const
    {
        QStringList out;
        if (m_device < 0)
            return out;
        for (const QCameraFormat &f : m_devices[m_device].videoFormats()) {
            const QString name = QVideoFrameFormat::pixelFormatToString(f.pixelFormat());
            if (!out.contains(name))
                out << name;
        }
        return out;
    }

    QList<QCameraFormat> formatsOf(const QString &name) const
    {
        QList<QCameraFormat> out;
        if (m_device < 0)
            return out;
        for (const QCameraFormat &f : m_devices[m_device].videoFormats())
            if (QVideoFrameFormat::pixelFormatToString(f.pixelFormat()) == name)
                out << f;
        return out;
    }

    QStringList sizeNames() const
    {
        QStringList out;
        const QStringList formats = formatNames();
        if (m_colorFormat < 0 || m_colorFormat >= formats.size())
            return out;
        for (const QCameraFormat &f : formatsOf(formats[m_colorFormat])) {
            const QString s = sizeName(f);
            if (!out.contains(s))
                out << s;
        }
        return out;
    }

    void apply()
    {
        if (!m_camera)
            return;
        const QStringList formats = formatNames();
        if (m_colorFormat < 0 || m_colorFormat >= formats.size())
            return;
        const QStringList names = sizeNames();
        for (const QCameraFormat &f : formatsOf(formats[m_colorFormat])) {
            // Sets the first format of the chosen pixel format whose resolution matches the chosen
            // size, or the first one when the size index is out of range; with sizes 320x240 and
            // 640x480 and m_size 1, the first 640x480 entry is set. No match leaves the format
            // unchanged.
            if (m_size < 0 || m_size >= names.size() || sizeName(f) == names[m_size]) {
                m_camera->setCameraFormat(f);
                return;
            }
        }
    }

    Events m_events;
    QList<QCameraDevice> m_devices;
    int m_device = -1;
    QObject m_context;  // the receiver of the capture's signals
    std::unique_ptr<QCamera> m_camera;
    QMediaCaptureSession m_session;
    std::unique_ptr<QImageCapture> m_still;
    QString m_pending;  // the file the running capture goes to
    int m_colorFormat = -1;
    int m_size = -1;
};

class QtCameraPlugin final : public QObject, public CameraPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SALVORA_CAMERA_PLUGIN_IID)
    Q_INTERFACES(capture::CameraPlugin)

public:
    // Each call makes a new camera reporting through `events`, returned for the caller to own.
    CameraModule *createCamera(const CameraModule::Events &events) override { return new QtCamera(events); }
};

} // namespace
} // namespace capture

#include "qtcamera.moc"
