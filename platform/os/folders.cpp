/*
 * Chooses and creates this user's settings and temporary folders, each from a test override when
 * one is set or else from a standard location. Both go through ensured, which creates the folder
 * with its parents and returns it ending with "/"; the temporary folder is also set to owner-only
 * access.
 */
#include "platform/os/folders.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace os {
namespace {

QString &configOverride()
{
    static QString folder;
    return folder;
}

QString &tempOverride()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    // The slash is added only when missing, so "a/" stays "a/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ensured(const QString &folder, bool privateToUser)
{
    QDir().mkpath(folder);
    if (privateToUser)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return withSlash(folder);
}

} // namespace

QString configFolder()
{
    // An override is used as given, without the program's subfolder appended.
    if (!configOverride().isEmpty())
        return ensured(configOverride(), false);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/salvora"),
                   false);
}

QString tempFolder()
{
    if (!tempOverride().isEmpty())
        return ensured(tempOverride(), true);
    // The cache location is under the user's home: no other user can place
    // a file (or a link) where this program then writes.
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/salvora/tmp"),
                   true);
}

void setConfigFolder(const QString &folder) { configOverride() = folder; }
void setTempFolder(const QString &folder) { tempOverride() = folder; }

} // namespace os
