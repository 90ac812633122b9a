#pragma once
// Reading files that someone else chose or planted: a name ending in ".jpg"
// or "config.ini" may be a FIFO (opening it waits for a writer for ever), a
// device (/dev/zero never ends) or a link to one. Only a regular file, within
// a budget of bytes, is read; nothing here ever blocks on the kind of file.
#include <QByteArray>
#include <QString>
#include <functional>

namespace os {

enum class FileRead {
    Ok,
    Missing,     // no such file, or not readable by this user
    NotRegular,  // a FIFO, a device, a socket, a folder (or a link to one)
    TooLarge,    // beyond the budget given
    Failed,      // a read or write error (the reason in `error`)
    TimedOut,    // the file system did not answer within the time given
};

// Reads the whole of a regular file of at most `maxBytes`. A link is
// followed, but what it points at must be a regular file too.
FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error = nullptr);

// Reads the first `maxBytes` bytes of a regular file (all of it when it is
// shorter), whatever its size, as readRegularFile opens it: never waiting on
// the kind of file (a FIFO, a device, a folder is NotRegular). The open and
// the read run aside and are waited for `timeoutMs` at most: a shared folder
// whose server does not answer gives TimedOut, and the read is left to end
// on its own.
FileRead readRegularFileStart(const QString &path, qint64 maxBytes, int timeoutMs, QByteArray *out,
                              QString *error = nullptr);

// Places `bytes` as the new file `target`: written into a new file beside it
// (exclusive, never through a link, the permissions any new file gets under
// the umask), flushed to the disk, then renamed over the name. A half-written
// file never carries the name; a file or link already at the name is
// replaced, never followed or written into. False, with the reason, when it
// could not be placed; nothing is left then.
bool placeNewFile(const QString &target, const QByteArray &bytes, QString *error = nullptr);

// Copies a regular file of at most `maxBytes` to `target` as placeNewFile
// does, a piece at a time.
FileRead copyRegularFile(const QString &source, const QString &target, qint64 maxBytes, QString *error = nullptr);

} // namespace os
