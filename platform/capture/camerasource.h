#pragma once
#include "platform/capture/source.h"
#include <QList>
#include <memory>

// The workstation's cameras through Qt Multimedia. Qt has no analog inputs
// or video standards, so those lists stay empty; the colour formats are the
// camera's pixel formats and the sizes the resolutions it offers in the
// chosen one.
namespace capture {

class CameraSource : public Source
{
    Q_OBJECT
public:
    explicit CameraSource(QObject *parent = nullptr);
    ~CameraSource() override;

    QStringList devices() const override;
    int currentDevice() const override;
    void setDevice(int index) override;
    QStringList colorFormats() const override;
    int currentColorFormat() const override;
    void setColorFormat(int index) override;
    QStringList sizes() const override;
    int currentSize() const override;
    void setSize(int index) override;
    void startPreview() override;
    void stopPreview() override;
    bool previewing() const override;
    QWidget *createPreview(QWidget *parent) override;
    void captureFrame(const QString &jpegFile) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace capture
