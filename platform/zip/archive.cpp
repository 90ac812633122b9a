/*
 * Builds and unpacks zip archives through libzip. create hands each entry to libzip as a
 * PlainFileSource callback, which opens its file only when libzip asks for it and refuses links
 * and anything that is not a regular file; the files are actually read inside zip_close.
 * entryNames only lists what an archive holds. extract checks everything before writing anything:
 * names, duplicates, file/folder clashes, declared sizes against Limits, and folders that already
 * exist and must resolve inside the target. Only then does it create folders, write each file into
 * a uniquely named file beside its place and rename that file over the real name.
 */
#include "platform/zip/archive.h"
#include "platform/os/newfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace ziparchive {

namespace {

// Turns a code that zip_open filled in into libzip's message; the text is copied into the QString
// before zip_error_fini releases the error.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Turns backslashes into slashes, so "a\..\b" becomes "a/../b". It is used on names written,
// checked and extracted alike, so a backslash cannot hide a ".." part from isSafeEntryName.
QString normalised(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

// One file read into the archive, opened by us when libzip asks for it, and
// never through a link: a file swapped for a link, a folder or a pipe
// between the listing and the read stops the archive instead of putting in
// whatever the link points at (or waiting on the pipe for ever). Opened one
// at a time, so a folder of twenty thousand photos needs no more than one
// descriptor.
struct PlainFileSource
{
    QByteArray path;
    // Shared by every source of one create call; a failing source overwrites it with its own path.
    QString *failedPath;  // told which file stopped the archive
    // -1 while the file is closed, so the destructor only closes a descriptor that is still open.
    int fd = -1;
    // Holds what the ZIP_SOURCE_ERROR command reports back to libzip after a -1.
    zip_error_t error;

    PlainFileSource(QByteArray p, QString *failed) : path(std::move(p)), failedPath(failed) { zip_error_init(&error); }
    ~PlainFileSource()
    {
        if (fd >= 0)
            ::close(fd);
        zip_error_fini(&error);
    }

    // Records the libzip code with errno as the system error and names this file, then returns the
    // -1 that tells libzip the command failed.
    zip_int64_t fail(int zipCode)
    {
        zip_error_set(&error, zipCode, errno);
        *failedPath = QFile::decodeName(path);
        return -1;
    }

    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto *self = static_cast<PlainFileSource *>(userdata);
        switch (cmd) {
        case ZIP_SOURCE_OPEN: {
            // O_NOFOLLOW refuses a link as the last part of the path. O_NONBLOCK keeps the open of
            // a pipe from waiting for a writer.
            self->fd = ::open(self->path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (self->fd < 0)
                return self->fail(ZIP_ER_OPEN);
            struct stat st;
            // The checks run on the descriptor that was opened, so a swap made after the open
            // cannot slip past them.
            if (::fstat(self->fd, &st) != 0)
                return self->fail(ZIP_ER_OPEN);
            if (!S_ISREG(st.st_mode)) {
                // fstat succeeded, so errno would say nothing; EINVAL gives the recorded error a
                // cause.
                errno = EINVAL;
                return self->fail(ZIP_ER_OPEN);
            }
            return 0;
        }
        case ZIP_SOURCE_READ: {
            ssize_t n;
            do
                n = ::read(self->fd, data, len);
            while (n < 0 && errno == EINTR);
            // Returns the byte count, which is 0 at end of file, so libzip stops reading.
            return n < 0 ? self->fail(ZIP_ER_READ) : n;
        }
        case ZIP_SOURCE_CLOSE:
            ::close(self->fd);
            // Reset so the destructor does not close the descriptor a second time.
            self->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            // Asked before the open too: the name itself must not be a link.
            struct stat st;
            // lstat looks at the name itself without following it, so a link is refused even
            // before any open.
            if (::lstat(self->path.constData(), &st) != 0)
                return self->fail(ZIP_ER_READ);
            if (!S_ISREG(st.st_mode)) {
                errno = EINVAL;
                return self->fail(ZIP_ER_READ);
            }
            // The macro checks that libzip's buffer can hold a zip_stat_t and records an error
            // when it cannot.
            auto *zs = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
            if (!zs)
                return -1;
            zip_stat_init(zs);
            zs->mtime = st.st_mtime;
            // Only the modification time is reported, so the entry takes the file's mtime and no
            // size is declared.
            zs->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, len);
        // libzip owns the source once zip_source_function has succeeded, and this is where the
        // object ends.
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Only a readable source is offered; any other command falls to the default below and
            // reports ZIP_ER_OPNOTSUPP.
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

} // namespace

// Judged after normalising. "docs/a.txt" and the folder "docs/" pass, while "/x", "a//b", "./a"
// and "a/../b" fail.
bool isSafeEntryName(const QString &rawName)
{
    const QString name = normalised(rawName);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // Any name whose second character is ':' is refused, so "a:b" is refused as well as "C:x".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;  // "C:..." is absolute on the other platform
    for (const QChar c : name)
        if (c.unicode() < 0x20)
            return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return false;
        // An empty part is allowed only as the last of several: "a/" splits into ["a", ""] and
        // passes.
        if (p.isEmpty() && (i != parts.size() - 1 || i == 0))
            return false;  // "a//b", "/"
    }
    return true;
}

Result create(const QString &archivePath, const QList<Entry> &entries)
{
    Result result;
    // Checked before zip_open, so an empty list never truncates or creates a file.
    if (entries.isEmpty()) {
        result.error = QStringLiteral("nothing to archive");
        return result;
    }
    int code = 0;
    const QByteArray path = QFile::encodeName(archivePath);
    zip_t *za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        result.error = zipErrorText(code);
        return result;
    }
    QString failedPath;
    for (const Entry &e : entries) {
        auto *file = new PlainFileSource(QFile::encodeName(e.sourcePath), &failedPath);
        zip_source_t *src = zip_source_function(za, &PlainFileSource::callback, file);
        // libzip did not take the object, so it is freed here.
        if (!src) {
            delete file;
            result.error = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return result;
        }
        const QByteArray name = normalised(e.name).toUtf8();
        // With ZIP_FL_OVERWRITE, a second entry with the same name replaces the first instead of
        // failing.
        if (zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            result.error = QString::fromUtf8(zip_strerror(za));
            // The source was not adopted by the archive, so freeing it here runs ZIP_SOURCE_FREE,
            // which deletes the PlainFileSource.
            zip_source_free(src);
            zip_discard(za);
            return result;
        }
    }
    // The files are read here; the archive appears under its name only once
    // it is whole.
    if (zip_close(za) != 0) {
        result.error = QString::fromUtf8(zip_strerror(za));
        // failedPath is only set by PlainFileSource::fail, so the prefix appears only when a file
        // read stopped the archive.
        if (!failedPath.isEmpty())
            result.error = failedPath + QStringLiteral(": ") + result.error;
        // Drops the unfinished archive.
        zip_discard(za);
        return result;
    }
    result.ok = true;
    result.count = static_cast<int>(entries.size());
    return result;
}

// Names are appended, not replaced. An entry whose name libzip cannot give adds an empty string.
// Both out-parameters may be null.
bool entryNames(const QString &archivePath, QStringList *names, QString *error)
{
    int code = 0;
    const QByteArray path = QFile::encodeName(archivePath);
    zip_t *za = zip_open(path.constData(), ZIP_RDONLY, &code);
    if (!za) {
        if (error)
            *error = zipErrorText(code);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (names)
            names->append(name ? QString::fromUtf8(name) : QString());
    }
    zip_discard(za);
    return true;
}

Result extract(const QString &archivePath, const QString &targetFolder, const Limits &limits)
{
    Result result;
    int code = 0;
    const QByteArray path = QFile::encodeName(archivePath);
    // ZIP_CHECKCONS has libzip check the archive's consistency when it opens it, refusing one that
    // is damaged.
    zip_t *za = zip_open(path.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        result.error = zipErrorText(code);
        return result;
    }
    // Discards the read-only handle on every return below.
    struct Closer { zip_t *z; ~Closer() { zip_discard(z); } } closer{za};

    const QDir target(targetFolder);
    // An empty canonical path means the folder does not exist. root is the resolved real path
    // against which "inside" is judged.
    const QString root = QFileInfo(targetFolder).canonicalFilePath();
    if (root.isEmpty()) {
        result.error = QStringLiteral("target folder missing");
        return result;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    QStringList names;
    QList<zip_uint64_t> sizes;
    QSet<QString> files, folders;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? normalised(QString::fromUtf8(raw)) : QString();
        // A name read as code page 437 turns control bytes into pictures: the
        // stored bytes are checked as well.
        const char *stored = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // An entry whose stored name libzip cannot give is treated like one with control bytes and
        // refused.
        bool control = !stored;
        for (const char *c = stored; c && *c; ++c)
            control = control || static_cast<unsigned char>(*c) < 0x20;
        if (control || !isSafeEntryName(name)) {
            result.error = QStringLiteral("unsafe entry name: %1").arg(name);
            return result;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            result.error = QStringLiteral("entry without a size: %1").arg(name);
            return result;
        }
        // One name twice, or a file that is also a folder of another entry,
        // would make the result depend on the order of the entries.
        const bool folder = name.endsWith(QLatin1Char('/'));
        const QString key = folder ? name.chopped(1) : name;
        // key drops a folder's "/". So "a/b" after "a/b/" is refused, and so is "a/b/" after
        // "a/b", but a folder named twice is accepted.
        if (files.contains(key) || (!folder && folders.contains(key))) {
            result.error = QStringLiteral("entry given twice: %1").arg(name);
            return result;
        }
        (folder ? folders : files).insert(key);
        const QStringList parts = key.split(QLatin1Char('/'));
        for (int p = 1; p < parts.size(); ++p)
            folders.insert(parts.mid(0, p).join(QLatin1Char('/')));
        // A single entry beyond the whole limit is refused before its size joins the total.
        if (st.size > static_cast<zip_uint64_t>(limits.maxTotalBytes)) {
            result.error = QStringLiteral("entry too large: %1").arg(name);
            return result;
        }
        total += static_cast<qint64>(st.size);
        names << name;
        sizes << st.size;
    }
    // Checked after every entry is read, so a file "a" together with "a/c.txt" is refused in
    // either order.
    for (const QString &f : std::as_const(files)) {
        if (folders.contains(f)) {
            result.error = QStringLiteral("entry is both a file and a folder: %1").arg(f);
            return result;
        }
    }
    const qint64 archiveSize = QFileInfo(archivePath).size();
    // The ratio applies only past ratioFloor. With the defaults, a 1 MiB archive declaring 300 MiB
    // is refused (300 > 256 and 300 > 200), while a 2 MiB archive declaring the same 300 MiB
    // passes (300 < 400).
    if (total > limits.maxTotalBytes ||
        (total > limits.ratioFloor && total > qint64(limits.maxRatio) * archiveSize)) {
        result.error = QStringLiteral("archive expands to %1 bytes, beyond the limit").arg(total);
        return result;
    }

    auto inside = [&root](const QString &folder) {
        const QString c = QFileInfo(folder).canonicalFilePath();
        // The added "/" keeps "/data/target2" from counting as inside "/data/target". An empty
        // canonical path, such as that of a dangling link, counts as outside.
        return !c.isEmpty() && (c == root || c.startsWith(root + QLatin1Char('/')));
    };
    // Every folder the archive names must resolve inside the target before
    // anything is written: a folder already there may be a link to elsewhere.
    // Parts that do not exist yet are plain names, created under a checked one.
    for (const QString &name : names) {
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString current = root;
        for (int p = 0; p + 1 < parts.size(); ++p) {
            const QString next = current + QLatin1Char('/') + parts.at(p);
            // Only a part that is neither there nor a dangling link ends the walk. A dangling link
            // goes on to inside(), which refuses it.
            if (!QFileInfo::exists(next) && !QFileInfo(next).isSymLink())
                break;
            if (!inside(next)) {
                result.error = QStringLiteral("entry outside the target: %1").arg(name);
                return result;
            }
            // The next part is looked up under the resolved folder, so a chain of links is
            // followed one checked step at a time.
            current = QFileInfo(next).canonicalFilePath();
        }
    }
    for (const QString &name : names) {
        const QString folder = name.endsWith(QLatin1Char('/')) ? name : QFileInfo(name).path();
        // For "a.txt", path() is ".", so no folder is made. mkpath also creates every missing
        // parent folder.
        if (!folder.isEmpty() && folder != QLatin1String(".") && !target.mkpath(folder)) {
            result.error = QStringLiteral("cannot create folder %1").arg(folder);
            return result;
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        const QString finalPath = target.filePath(name);
        zip_file_t *zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) {
            result.error = QString::fromUtf8(zip_strerror(za));
            return result;
        }
        QFile out;
        QString error;
        const QString partPath =
            os::createUniqueFile(QFileInfo(finalPath).absolutePath(), QStringLiteral(".extraindo-"), &out, &error);
        if (partPath.isEmpty()) {
            zip_fclose(zf);
            result.error = error;
            return result;
        }
        char buffer[64 * 1024];
        zip_int64_t got;
        zip_uint64_t written = 0;
        bool ok = true;
        while ((got = zip_fread(zf, buffer, sizeof buffer)) > 0) {
            written += static_cast<zip_uint64_t>(got);
            // Counted before writing, so no byte beyond the declared size ever reaches the disk.
            if (written > sizes.at(i)) {
                ok = false;  // more than it declared: stop before it fills the disk
                break;
            }
            if (out.write(buffer, got) != got) {
                ok = false;
                break;
            }
        }
        // A read error is a damaged entry (a checksum that does not agree).
        if (got < 0 || written != sizes.at(i))
            ok = false;
        zip_fclose(zf);
        // Closed before out.error() is read, so a failure while flushing is caught too.
        out.close();
        if (!ok || out.error() != QFileDevice::NoError) {
            QFile::remove(partPath);
            result.error = QStringLiteral("cannot extract %1").arg(name);
            return result;
        }
        // POSIX rename replaces an existing file at finalPath in one step.
        if (::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
            QFile::remove(partPath);
            result.error = QStringLiteral("cannot replace %1").arg(name);
            return result;
        }
        // Only finished files are counted; files extracted before a later failure stay in place,
        // and ok stays false.
        ++result.count;
        result.files << name;
    }
    result.ok = true;
    return result;
}

} // namespace ziparchive
