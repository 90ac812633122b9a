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
    int count = 0;   // files written into the archive or extracted from it
    QString error;
};

// Writes `entries` into a new archive `archivePath`, replacing an existing one
// only when the new one is complete. No entries: no archive, ok false.
Result create(const QString &archivePath, const QList<Entry> &entries);

// The names of the entries of an archive; false (with `error`) when the file
// is not a readable archive.
bool entryNames(const QString &archivePath, QStringList *names, QString *error);

// A name that stays inside the folder it is extracted into: relative, no ".."
// part, no drive letter, no empty or control characters.
bool isSafeEntryName(const QString &name);

// Extracts every entry into `targetFolder`, keeping folder names and
// replacing existing files. When any entry's name is unsafe, or would land
// outside the folder through a linked folder, nothing at all is extracted.
// Each file is written beside its place first and then renamed over it, so an
// interrupted extraction never leaves a half-written file under the real name.
Result extract(const QString &archivePath, const QString &targetFolder);

} // namespace ziparchive
