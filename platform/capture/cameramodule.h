#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The camera lives in a Qt plugin of its own ("salvora_camera.so"), loaded
// when the first capture screen asks for a source, so that the program does
// not load Qt Multimedia and the sound and network libraries it drags in at
// every start. The program and the plugin share only the two interfaces
// below. The plugin's root object reaches the program as a plain QObject,
// turned into a CameraPlugin by qobject_cast through the interface id; no
// other QObject class of ours crosses, since the program exports no symbols
// and a second copy of a meta-object in the plugin would break signals and
// qobject_cast. Qt's own types cross freely: both sides use the same shared
// Qt libraries.
namespace capture {

class CameraModule
{
public:
    // What the camera reports. They may come on any thread; the program's
    // side moves them to the GUI thread.
    struct Events
    {
        std::function<void()> deviceSelected;
        std::function<void(const QString &file)> frameCaptured;
        std::function<void(const QString &message)> captureFailed;
    };

    virtual ~CameraModule() = default;

    virtual QStringList devices() const = 0;
    virtual int currentDevice() const = 0;  // -1: none
    // Opens device `index`; deviceSelected follows once its lists are known.
    virtual void setDevice(int index) = 0;
    virtual QStringList colorFormats() const = 0;
    virtual int currentColorFormat() const = 0;
    virtual void setColorFormat(int index) = 0;
    virtual QStringList sizes() const = 0;  // "640x480", for the current colour format
    virtual int currentSize() const = 0;
    virtual void setSize(int index) = 0;
    virtual void startPreview() = 0;
    virtual void stopPreview() = 0;
    virtual bool previewing() const = 0;
    // The widget that shows the live picture; owned by `parent`.
    virtual QWidget *createPreview(QWidget *parent) = 0;
    // Captures the current frame into `jpegFile`; frameCaptured or
    // captureFailed follows.
    virtual void captureFrame(const QString &jpegFile) = 0;
};

// What the plugin's root object offers: the camera.
class CameraPlugin
{
public:
    virtual ~CameraPlugin() = default;
    virtual CameraModule *createCamera(const CameraModule::Events &events) = 0;
};

} // namespace capture

// The version at the end changes whenever either interface above changes, so
// that a plugin built from other sources is refused instead of being called
// wrongly.
#define SALVORA_CAMERA_PLUGIN_IID "org.salvora.capture.CameraPlugin/1"
Q_DECLARE_INTERFACE(capture::CameraPlugin, SALVORA_CAMERA_PLUGIN_IID)
