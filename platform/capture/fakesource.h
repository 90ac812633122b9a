#pragma once
#include "platform/capture/source.h"
#include <QColor>
#include <QSize>
#include <QStringList>

// A source without hardware: fixed lists, a plain picture as the live
// image, and a still written from that picture. Tests drive the capture
// screens with it; `deferCapture` makes the still arrive later, as a real
// device does when no frame is at hand.
namespace capture {

class FakeSource : public Source
{
    Q_OBJECT
public:
    explicit FakeSource(QObject *parent = nullptr);

    QStringList deviceNames{QStringLiteral("Camera Falsa 1"), QStringLiteral("Camera Falsa 2")};
    QStringList inputNames, standardNames;
    QStringList formatNames{QStringLiteral("YUYV"), QStringLiteral("MJPG")};
    QStringList sizeNames{QStringLiteral("320x240"), QStringLiteral("640x480"), QStringLiteral("1280x720")};
    int device = 0, input = -1, standard = -1, colorFormat = 0, size = 0;
    QColor color = Qt::darkCyan;
    bool deferCapture = false;
    bool failCapture = false;
    bool running = false;
    bool settingsDialog = false;  // the device offers its own settings dialog
    int settingsShown = 0;
    int captureRequests = 0;
    QStringList calls;  // "device 1", "input 0", "size 2"... in the order made

    QStringList devices() const override { return deviceNames; }
    int currentDevice() const override { return deviceNames.isEmpty() ? -1 : device; }
    void setDevice(int index) override;
    QStringList inputs() const override { return inputNames; }
    int currentInput() const override { return input; }
    void setInput(int index) override;
    QStringList standards() const override { return standardNames; }
    int currentStandard() const override { return standard; }
    void setStandard(int index) override;
    QStringList colorFormats() const override { return formatNames; }
    int currentColorFormat() const override { return colorFormat; }
    void setColorFormat(int index) override;
    QStringList sizes() const override { return sizeNames; }
    int currentSize() const override { return size; }
    void setSize(int index) override;
    bool hasDeviceSettings() const override { return settingsDialog; }
    void showDeviceSettings(QWidget *) override { ++settingsShown; }
    void startPreview() override;
    void stopPreview() override;
    bool previewing() const override { return running; }
    QWidget *createPreview(QWidget *parent) override;
    void captureFrame(const QString &jpegFile) override;
    // Delivers a deferred still now.
    void deliver();

    QSize frameSize() const;

private:
    QString m_pending;
};

} // namespace capture
