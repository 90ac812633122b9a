#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A video source as the capture screens use it: the device list, the lists
// and current values of the device's settings, a live preview and the
// capture of one frame into a JPEG file. The program's source is the
// camera (Qt Multimedia); tests install a fake one through setFactory.
namespace capture {

class Source : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QStringList devices() const = 0;
    virtual int currentDevice() const = 0;  // -1: none
    // Opens device `index`; deviceSelected follows once its lists are known.
    virtual void setDevice(int index) = 0;

    // Each setting: its choices (empty when the device has none), the one in
    // use, and a change by position in the list.
    virtual QStringList inputs() const { return {}; }
    virtual int currentInput() const { return -1; }
    virtual void setInput(int) {}
    virtual QStringList standards() const { return {}; }
    virtual int currentStandard() const { return -1; }
    virtual void setStandard(int) {}
    virtual QStringList colorFormats() const = 0;
    virtual int currentColorFormat() const = 0;
    virtual void setColorFormat(int index) = 0;
    virtual QStringList sizes() const = 0;  // "640x480", for the current colour format
    virtual int currentSize() const = 0;
    virtual void setSize(int index) = 0;

    virtual void startPreview() = 0;
    virtual void stopPreview() = 0;
    virtual bool previewing() const = 0;
    // Whether the current device has a settings dialog of its own, and that
    // dialog (nothing where it has none).
    virtual bool hasDeviceSettings() const { return false; }
    virtual void showDeviceSettings(QWidget *parent) { Q_UNUSED(parent); }

    // The widget that shows the live picture; owned by `parent`.
    virtual QWidget *createPreview(QWidget *parent) = 0;
    // Captures the current frame into `jpegFile`. frameCaptured or
    // captureFailed follows, always on the GUI thread (at once when a frame
    // is at hand, otherwise later).
    virtual void captureFrame(const QString &jpegFile) = 0;

signals:
    void deviceSelected();
    void frameCaptured(const QString &file);
    void captureFailed(const QString &message);
};

// What creates the sources of the capture screens.
using Factory = std::function<Source *(QObject *parent)>;
// Replaces the camera by another source (tests); an empty factory restores it.
void setFactory(Factory factory);
Source *createSource(QObject *parent);

// The five remembered choices of this workstation ("config_placa.ini"):
// device, input, standard, colour format, size; each the text of the choice
// or empty when that list had none.
struct Settings
{
    QString device, input, standard, colorFormat, size;
};
// The settings file: "config_placa.ini" in this user's configuration folder.
QString settingsFile();
// False (and `out` left empty) when the file is missing, unreadable or has
// fewer than five lines.
bool readSettings(Settings *out);
bool writeSettings(const Settings &settings, QString *error = nullptr);
// The file a captured still goes to before it is stored: "ftemp.jpg" in
// this user's temporary folder.
QString stillFile();

// The position in `choices` a remembered line names: an integer is a
// position, any other text is looked for; -1 when it names none.
int choiceIndex(const QStringList &choices, const QString &line);

} // namespace capture
