#pragma once
#include "platform/capture/cameramodule.h"
#include "platform/capture/source.h"
#include <memory>

// The program's side of the camera plugin: a Source that forwards to the
// plugin's camera and emits the camera's events as the Source's signals on
// the GUI thread. Without a camera (the plugin missing or refused) it is a
// source with no devices whose captures fail with a message.
namespace capture {

class CameraSource : public Source
{
public:
    using Maker = std::function<CameraModule *(const CameraModule::Events &events)>;
    // `make` gives the camera; empty, or giving null, leaves the source
    // without one.
    explicit CameraSource(const Maker &make, QObject *parent = nullptr);
    ~CameraSource() override;

    bool hasCamera() const { return bool(m_camera); }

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
    // Runs `f` now on the GUI thread, or queues it there from another one.
    void onGuiThread(std::function<void()> f);

    std::unique_ptr<CameraModule> m_camera;
};

// The camera plugin's file name and the folders it is looked for in, in
// order: the program's own folder, then the folder the build put it in.
QString cameraModuleName();
QStringList cameraModuleFolders();
// Replaces those folders (tests: a folder without the plugin); an empty list
// restores them. The next createSource looks for the plugin again.
void setCameraModuleFolders(const QStringList &folders);
// The camera plugin, loaded on the first call; null (after one warning) when
// it is missing or cannot be used.
CameraPlugin *cameraPlugin();

} // namespace capture
