/*
 * Implements the source without hardware: each setter appends a line to `calls` and stores the
 * index, and only setDevice emits deviceSelected. The preview and the still are both a picture of
 * frameSize() filled with `color`. captureFrame keeps the file in m_pending and, unless
 * deferCapture is set, delivers it at once; deliver() writes the JPEG or reports failure.
 */
#include "platform/capture/fakesource.h"
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace capture {

FakeSource::FakeSource(QObject *parent) : Source(parent) {}

void FakeSource::setDevice(int index)
{
    calls << QStringLiteral("device %1").arg(index);
    device = index;
    emit deviceSelected();
}

void FakeSource::setInput(int index)
{
    calls << QStringLiteral("input %1").arg(index);
    input = index;
}

void FakeSource::setStandard(int index)
{
    calls << QStringLiteral("standard %1").arg(index);
    standard = index;
}

void FakeSource::setColorFormat(int index)
{
    calls << QStringLiteral("format %1").arg(index);
    colorFormat = index;
}

void FakeSource::setSize(int index)
{
    calls << QStringLiteral("size %1").arg(index);
    size = index;
}

void FakeSource::startPreview()
{
    calls << QStringLiteral("start");
    running = true;
}

void FakeSource::stopPreview()
{
    calls << QStringLiteral("stop");
    running = false;
}

QSize FakeSource::frameSize() const
{
    // A size index outside sizeNames falls back to "320x240"; size 2 gives 1280x720, and a
    // malformed name gives 0x0, which expandedTo raises to 1x1.
    const QStringList wh = sizeNames.value(size, QStringLiteral("320x240")).split(QLatin1Char('x'));
    return QSize(wh.value(0).toInt(), wh.value(1).toInt()).expandedTo(QSize(1, 1));
}

QWidget *FakeSource::createPreview(QWidget *parent)
{
    auto *l = new QLabel(parent);
    QImage image(frameSize(), QImage::Format_RGB32);
    image.fill(color);
    l->setPixmap(QPixmap::fromImage(image));
    l->setScaledContents(true);
    return l;
}

void FakeSource::captureFrame(const QString &jpegFile)
{
    ++captureRequests;
    m_pending = jpegFile;
    if (!deferCapture)
        deliver();
}

void FakeSource::deliver()
{
    const QString file = m_pending;
    // Clearing before writing makes a second deliver() do nothing, so one request gives at most
    // one signal.
    m_pending.clear();
    if (file.isEmpty())
        return;
    QImage image(frameSize(), QImage::Format_RGB32);
    image.fill(color);
    if (failCapture || !image.save(file, "JPG"))
        emit captureFailed(QStringLiteral("Falha ao capturar a imagem."));
    else
        emit frameCaptured(file);
}

} // namespace capture
