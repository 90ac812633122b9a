#include "platform/capture/camerasource.h"
#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrameFormat>
#include <QVideoWidget>

namespace capture {

struct CameraSource::Impl
{
    QList<QCameraDevice> devices;
    int device = -1;
    std::unique_ptr<QCamera> camera;
    QMediaCaptureSession session;
    std::unique_ptr<QImageCapture> still;
    QPointer<QVideoWidget> preview;
    QString pending;  // the file the running capture goes to
    int colorFormat = -1;
    int size = -1;

    QStringList formatNames() const
    {
        QStringList out;
        if (device < 0)
            return out;
        for (const QCameraFormat &f : devices[device].videoFormats()) {
            const QString name = QVideoFrameFormat::pixelFormatToString(f.pixelFormat());
            if (!out.contains(name))
                out << name;
        }
        return out;
    }
    QList<QCameraFormat> formatsOf(const QString &name) const
    {
        QList<QCameraFormat> out;
        if (device < 0)
            return out;
        for (const QCameraFormat &f : devices[device].videoFormats())
            if (QVideoFrameFormat::pixelFormatToString(f.pixelFormat()) == name)
                out << f;
        return out;
    }
    QStringList sizeNames() const
    {
        QStringList out;
        const QStringList formats = formatNames();
        if (colorFormat < 0 || colorFormat >= formats.size())
            return out;
        for (const QCameraFormat &f : formatsOf(formats[colorFormat])) {
            const QString s = QStringLiteral("%1x%2").arg(f.resolution().width()).arg(f.resolution().height());
            if (!out.contains(s))
                out << s;
        }
        return out;
    }
    void apply()
    {
        if (!camera)
            return;
        const QStringList formats = formatNames();
        if (colorFormat < 0 || colorFormat >= formats.size())
            return;
        const QStringList names = sizeNames();
        for (const QCameraFormat &f : formatsOf(formats[colorFormat])) {
            const QString s = QStringLiteral("%1x%2").arg(f.resolution().width()).arg(f.resolution().height());
            if (size < 0 || size >= names.size() || s == names[size]) {
                camera->setCameraFormat(f);
                return;
            }
        }
    }
};

CameraSource::CameraSource(QObject *parent) : Source(parent), d(new Impl)
{
    d->devices = QMediaDevices::videoInputs();
    const QCameraDevice standard = QMediaDevices::defaultVideoInput();
    d->device = d->devices.isEmpty() ? -1 : std::max<int>(0, d->devices.indexOf(standard));
    d->still = std::make_unique<QImageCapture>();
    d->session.setImageCapture(d->still.get());
    connect(d->still.get(), &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
        const QString file = d->pending;
        d->pending.clear();
        if (file.isEmpty())
            return;
        if (image.isNull() || !image.save(file, "JPG", 95))
            emit captureFailed(QStringLiteral("Não foi possível gravar a foto capturada."));
        else
            emit frameCaptured(file);
    });
    connect(d->still.get(), &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &text) {
        if (d->pending.isEmpty())
            return;
        d->pending.clear();
        emit captureFailed(text);
    });
}

CameraSource::~CameraSource()
{
    if (d->camera)
        d->camera->stop();
}

QStringList CameraSource::devices() const
{
    QStringList out;
    for (const QCameraDevice &c : d->devices)
        out << c.description();
    return out;
}

int CameraSource::currentDevice() const { return d->device; }

void CameraSource::setDevice(int index)
{
    if (index < 0 || index >= d->devices.size())
        return;
    if (d->camera)
        d->camera->stop();
    d->device = index;
    d->camera = std::make_unique<QCamera>(d->devices[index]);
    d->session.setCamera(d->camera.get());
    // The format the camera starts with is its current value.
    const QCameraFormat now = d->camera->cameraFormat();
    const QStringList formats = d->formatNames();
    d->colorFormat = now.isNull() ? (formats.isEmpty() ? -1 : 0)
                                  : formats.indexOf(QVideoFrameFormat::pixelFormatToString(now.pixelFormat()));
    const QStringList sizes = d->sizeNames();
    d->size = now.isNull() ? (sizes.isEmpty() ? -1 : 0)
                           : sizes.indexOf(QStringLiteral("%1x%2").arg(now.resolution().width()).arg(now.resolution().height()));
    emit deviceSelected();
}

QStringList CameraSource::colorFormats() const { return d->formatNames(); }
int CameraSource::currentColorFormat() const { return d->colorFormat; }

void CameraSource::setColorFormat(int index)
{
    if (index < 0 || index >= d->formatNames().size())
        return;
    d->colorFormat = index;
    d->size = d->sizeNames().isEmpty() ? -1 : 0;
    d->apply();
}

QStringList CameraSource::sizes() const { return d->sizeNames(); }
int CameraSource::currentSize() const { return d->size; }

void CameraSource::setSize(int index)
{
    if (index < 0 || index >= d->sizeNames().size())
        return;
    d->size = index;
    d->apply();
}

void CameraSource::startPreview()
{
    if (!d->camera && d->device >= 0)
        setDevice(d->device);
    if (d->camera)
        d->camera->start();
}

void CameraSource::stopPreview()
{
    if (d->camera)
        d->camera->stop();
}

bool CameraSource::previewing() const { return d->camera && d->camera->isActive(); }

QWidget *CameraSource::createPreview(QWidget *parent)
{
    auto *w = new QVideoWidget(parent);
    d->preview = w;
    d->session.setVideoOutput(w);
    return w;
}

void CameraSource::captureFrame(const QString &jpegFile)
{
    if (!d->camera || !d->still->isReadyForCapture()) {
        emit captureFailed(QStringLiteral("A câmera não está pronta para capturar."));
        return;
    }
    d->pending = jpegFile;
    d->still->capture();
}

} // namespace capture
