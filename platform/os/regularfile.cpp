/*
 * Reads and copies files only when the opened descriptor is a regular file within a byte budget.
 * openRegular opens without blocking and checks kind and size on the descriptor; readAll streams
 * it in 64 KiB pieces to a sink, checking the budget again; placeWith writes a new file beside the
 * target and renames it over. readRegularFileStart runs the open and read on a detached thread
 * that shares a mutex-guarded record with the caller, so the caller can stop waiting.
 */
#include "platform/os/regularfile.h"
#include "platform/os/newfile.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Opens a regular file for reading without waiting on it: O_NONBLOCK keeps
// the open of a FIFO from waiting for a writer, and the kind is then taken
// from the descriptor itself (what was opened, not what a name said before).
int openRegular(const QString &path, qint64 maxBytes, qint64 *size, FileRead *result, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Permission and link-loop errors count as Missing alongside not-found, so callers treat
        // an unreadable file as an absent one; any other errno is Failed.
        const int code = errno;
        *result = (code == ENOENT || code == ENOTDIR || code == EACCES || code == EPERM || code == ELOOP)
                      ? FileRead::Missing
                      : FileRead::Failed;
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, systemError(code)));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *result = FileRead::NotRegular;
        setError(error, QStringLiteral("%1 is not a regular file").arg(path));
        return -1;
    }
    // The size from fstat is checked before any byte is read; a file exactly maxBytes long passes.
    if (st.st_size > maxBytes) {
        ::close(fd);
        *result = FileRead::TooLarge;
        setError(error, QStringLiteral("%1 has %2 bytes, more than %3").arg(path).arg(st.st_size).arg(maxBytes));
        return -1;
    }
    // Reads wait as for any file from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *size = st.st_size;
    *result = FileRead::Ok;
    return fd;
}

// Reads up to `limit` bytes more; a file that grew past its budget while it
// was read is refused as too large.
FileRead readAll(int fd, qint64 maxBytes, const std::function<bool(const char *, qint64)> &sink, QString *error)
{
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, QStringLiteral("read error: %1").arg(systemError(errno)));
            return FileRead::Failed;
        }
        if (n == 0)
            return FileRead::Ok;
        // The budget is checked before the sink sees the piece: with maxBytes 100000, a first read
        // of 65536 passes and a second bringing the total to 131072 is refused, so only the first
        // piece reached the sink.
        total += n;
        if (total > maxBytes) {
            setError(error, QStringLiteral("the file grew beyond %1 bytes while it was read").arg(maxBytes));
            return FileRead::TooLarge;
        }
        if (!sink(buffer, n)) {
            setError(error, QStringLiteral("write error"));
            return FileRead::Failed;
        }
    }
}

// A new file beside `target`, filled by `fill`, flushed and renamed over it.
bool placeWith(const QString &target, const std::function<bool(QFile &)> &fill, QString *error)
{
    const QFileInfo info(target);
    QFile out;
    const QString temporary =
        createUniqueFile(info.absolutePath(), QStringLiteral(".") + info.fileName() + QLatin1Char('.'), &out, error);
    if (temporary.isEmpty())
        return false;
    // fsync runs before close and rename, so a write error the disk reports late stops the rename
    // instead of leaving a broken file under the name.
    bool ok = fill(out) && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(error, QStringLiteral("cannot rename onto %1: %2").arg(target, systemError(errno)));
        ok = false;
    } else if (!ok) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    }
    // The temporary file is removed on every failure, whether the write, the close or the rename
    // went wrong.
    if (!ok)
        ::unlink(QFile::encodeName(temporary).constData());
    return ok;
}

} // namespace

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error)
{
    out->clear();
    FileRead result;
    qint64 size = 0;
    const int fd = openRegular(path, maxBytes, &size, &result, error);
    if (fd < 0)
        return result;
    out->reserve(size);
    result = readAll(fd, maxBytes, [out](const char *p, qint64 n) {
        out->append(p, n);
        return true;
    }, error);
    ::close(fd);
    // Partial data is dropped, so out is empty on every result but Ok.
    if (result != FileRead::Ok)
        out->clear();
    return result;
}

bool placeNewFile(const QString &target, const QByteArray &bytes, QString *error)
{
    return placeWith(target, [&bytes](QFile &f) { return f.write(bytes) == bytes.size(); }, error);
}

FileRead copyRegularFile(const QString &source, const QString &target, qint64 maxBytes, QString *error)
{
    FileRead result;
    qint64 size = 0;
    const int fd = openRegular(source, maxBytes, &size, &result, error);
    if (fd < 0)
        return result;
    const bool placed = placeWith(target, [&](QFile &f) {
        // The read's own result is kept from inside the fill, so a budget or read failure is
        // returned as such and not as a plain Failed.
        result = readAll(fd, maxBytes, [&f](const char *p, qint64 n) { return f.write(p, n) == n; }, error);
        return result == FileRead::Ok;
    }, error);
    ::close(fd);
    // The read went well but the placing did not, or the fill never ran because no new file could
    // be created (result still Ok from the open): either way the result becomes Failed.
    if (!placed && result == FileRead::Ok)
        result = FileRead::Failed;
    return result;
}

FileRead readRegularFileStart(const QString &path, qint64 maxBytes, int timeoutMs, QByteArray *out, QString *error)
{
    out->clear();
    // Shared with the reader, which may outlive this call.
    struct Reading
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        FileRead result = FileRead::Failed;
        QByteArray data;
        QString error;
    };
    // Shared ownership keeps the record alive for the thread after a timed-out call has returned;
    // path and maxBytes are captured by value for the same reason.
    const auto reading = std::make_shared<Reading>();
    std::thread([reading, path, maxBytes] {
        FileRead result = FileRead::Failed;
        QString error;
        QByteArray data;
        qint64 size = 0;
        // No size limit at the open: a larger file is read only as far as the buffer, not refused.
        const int fd = openRegular(path, std::numeric_limits<qint64>::max(), &size, &result, &error);
        if (fd >= 0) {
            // The buffer is maxBytes clamped to 0 through 1 GiB, so it fits an int; a negative
            // budget gives an empty buffer, and the result is Ok with no bytes.
            data.resize(int(qBound(qint64(0), maxBytes, qint64(1) << 30)));
            qint64 got = 0;
            while (got < data.size()) {
                const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    result = FileRead::Failed;
                    error = QStringLiteral("cannot read %1: %2").arg(path, systemError(errno));
                    break;
                }
                if (n == 0)
                    break;
                got += n;
            }
            data.truncate(int(got));
            ::close(fd);
        }
        const std::lock_guard<std::mutex> lock(reading->mutex);
        reading->result = result;
        reading->error = error;
        // Data is handed over only on success, under the lock that the waiting caller holds while
        // it copies the data out.
        if (result == FileRead::Ok)
            reading->data = data;
        reading->finished = true;
        reading->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(reading->mutex);
    // The predicate covers a thread that finished before the wait began and any spurious wake-up;
    // a negative timeout is taken as 0, a single check.
    if (!reading->done.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                                [&reading] { return reading->finished; })) {
        setError(error, QStringLiteral("%1 did not answer within %2 ms").arg(path).arg(timeoutMs));
        return FileRead::TimedOut;
    }
    // On success the thread's message is empty, so the caller's error is cleared.
    setError(error, reading->error);
    *out = reading->data;
    return reading->result;
}

} // namespace os
