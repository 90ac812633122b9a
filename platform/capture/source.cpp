/*
 * Chooses where capture sources come from and keeps the workstation's remembered choices.
 * createSource uses the installed factory when one is set; otherwise it builds a CameraSource
 * whose maker asks the camera plugin, or an empty maker when no plugin loads. The settings file
 * holds the five values as lines in a fixed order.
 */
#include "platform/capture/source.h"
#include "platform/capture/camerasource.h"
#include "platform/os/folders.h"
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace capture {
namespace {

Factory &factory()
{
    // A function-local static, made on first use, shared by setFactory and createSource.
    static Factory f;
    return f;
}

} // namespace

void setFactory(Factory f) { factory() = std::move(f); }

Source *createSource(QObject *parent)
{
    if (factory())
        return factory()(parent);
    CameraSource::Maker make;
    if (CameraPlugin *plugin = cameraPlugin())
        make = [plugin](const CameraModule::Events &events) { return plugin->createCamera(events); };
    return new CameraSource(make, parent);
}

QString settingsFile() { return os::configFolder() + QStringLiteral("config_placa.ini"); }

QString stillFile() { return os::tempFolder() + QStringLiteral("ftemp.jpg"); }

bool readSettings(Settings *out)
{
    *out = Settings();
    QFile f(settingsFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd() && lines.size() < 5)
        lines << in.readLine();
    if (lines.size() < 5)
        return false;
    *out = Settings{lines[0], lines[1], lines[2], lines[3], lines[4]};
    return true;
}

bool writeSettings(const Settings &s, QString *error)
{
    QSaveFile f(settingsFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QTextStream out(&f);
    for (const QString &line : {s.device, s.input, s.standard, s.colorFormat, s.size})
        out << QString(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) << '\n';
    out.flush();
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

int choiceIndex(const QStringList &choices, const QString &line)
{
    bool number = false;
    // " 2 " gives 2 in a three-entry list and 5 gives -1; other text must match an entry exactly.
    const int n = line.trimmed().toInt(&number);
    if (number)
        return n >= 0 && n < choices.size() ? n : -1;
    return choices.indexOf(line);
}

} // namespace capture
