#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace ziparchive {

// One file to put into an archive: where it is on disk and the name it gets
// inside (a relative path with "/" between folders).
struct Entry
{
    QString sourcePath;
    QString name;
};

struct Result
{
    bool ok = false;
    int count = 0;      // files written into the archive or extracted from it
    QStringList files;  // extracted: the files' names, relative to the target
    QString error;
};

// How much an extraction may write, so that a small archive cannot fill the
// disk (a "zip bomb"). The sizes the archive declares are checked before
// anything is written, and each entry is cut off as soon as it gives more
// than it declared.
struct Limits
{
    qint64 maxTotalBytes = qint64(64) << 30;   // everything extracted together
    int maxRatio = 200;                        // extracted size / archive size ...
    qint64 ratioFloor = qint64(256) << 20;     // ... once the total passes this
};

// Writes `entries` into a new archive `archivePath`, replacing an existing one
// only when the new one is complete. No entries: no archive, ok false.
Result create(const QString &archivePath, const QList<Entry> &entries);

// The names of the entries of an archive; false (with `error`) when the file
// is not a readable archive.
bool entryNames(const QString &archivePath, QStringList *names, QString *error);

// A name that stays inside the folder it is extracted into and says plainly
// where: relative, no drive letter, no "." or ".." part, no empty part (a
// trailing "/" marks a folder), no control characters.
bool isSafeEntryName(const QString &name);

// Extracts every entry into `targetFolder`, keeping folder names and
// replacing existing files. Nothing at all is extracted when any entry's name
// is unsafe or given twice, would land outside the folder through a linked
// folder, or the declared sizes pass `limits`. Each file is written into a new
// file of unpredictable name beside its place (never through a link) and then
// renamed over it, so an interrupted extraction never leaves a half-written
// file under the real name; an entry whose content does not match its
// checksum or declared size stops the extraction there.
Result extract(const QString &archivePath, const QString &targetFolder, const Limits &limits = Limits());

} // namespace ziparchive
