/*
 * Creates files under names nobody can predict, and uses them to replace a file's contents whole.
 * createUniqueFile opens an exclusive file that is never reached through a link, named by a prefix
 * plus random characters, and retries on a name clash. replaceFileContents writes into such a file
 * beside the target, gives it an existing regular target's permission bits, syncs it to the disk
 * and renames it over the target, removing it on any failure.
 */
#include "platform/os/newfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QString randomPart()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    // The literal's size counts its closing NUL, so sizeof alphabet - 1 limits the picks to the 62
    // letters and digits; 12 picks give 62^12 names.
    for (int i = 0; i < 12; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return s;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

void ignoreFileSizeSignal()
{
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

QString createUniqueFile(const QString &folder, const QString &prefix, QFile *file, QString *error)
{
    // Every new file the program writes starts here: past a file-size limit
    // its writes must fail, and be checked, instead of ending the program.
    ignoreFileSizeSignal();
    // A folder of "/data" becomes "/data/", and "/data/" is kept as it is, so the prefix never
    // runs into the folder's name.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = base + prefix + randomPart();
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name clash is retried, with a new random part, up to 100 times; any other
            // open error ends the search at once.
            if (errno == EEXIST)
                continue;
            setError(error, QStringLiteral("cannot create a file in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
            return QString();
        }
        // With AutoCloseHandle the QFile closes the descriptor itself; when it cannot take it, the
        // descriptor is closed here and the empty file removed.
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            setError(error, file->errorString());
            return QString();
        }
        return path;
    }
    setError(error, QStringLiteral("cannot find a free name in %1").arg(folder));
    return QString();
}

bool replaceFileContents(const QString &target, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(target);
    QFile out;
    // The new file is named "." plus the target's name plus "." and random characters, in the
    // target's own folder, so the rename stays within one file system.
    const QString temporary =
        createUniqueFile(info.absolutePath(), QStringLiteral(".") + info.fileName() + QLatin1Char('.'), &out, error);
    if (temporary.isEmpty())
        return false;
    bool ok = out.write(bytes) == bytes.size() && out.flush();
    struct stat old;
    // lstat, not stat: when the target is a link or is missing, nothing is copied and the umask's
    // permissions stay; 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // type bits.
    if (ok && ::lstat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(out.handle(), old.st_mode & 07777) == 0;
    // A full disk on a network share is told only when the data reaches it:
    // the new file replaces the old one only once it is known to be whole.
    ok = ok && ::fsync(out.handle()) == 0;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        ok = false;
    if (!ok) {
        setError(error, QStringLiteral("cannot write %1").arg(target));
        ::unlink(QFile::encodeName(temporary).constData());
    }
    return ok;
}

} // namespace os
