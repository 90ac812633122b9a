#pragma once
#include <QByteArray>
#include <QString>

class QFile;

namespace os {

// Past a file-size limit (ulimit -f), the kernel ends a process that writes
// further with SIGXFSZ; ignored, the write fails (EFBIG) and the writer says
// so. Done once; createUniqueFile does it, so every new file the program
// writes is covered.
void ignoreFileSizeSignal();

// Opens for writing a file that did not exist, in `folder`, named `prefix`
// followed by random characters. It is created exclusively and never through a
// link, so nobody who can write the folder (a shared data folder) can make the
// program write elsewhere by planting a file or a link under a name known in
// advance. Its permissions are those of any new file (the umask applies).
// Returns its path (a QFile opened on a descriptor forgets its name); empty,
// with the reason in `error`, when no such file could be made.
QString createUniqueFile(const QString &folder, const QString &prefix, QFile *file, QString *error = nullptr);

// Replaces `target` with `bytes`: they are written into a new file made as
// above beside it, which is then renamed over the target. A link at the
// target's name is replaced, never followed; readers see the old content or
// the new, never a half-written file (the new file is flushed to the disk,
// and any error checked, before the rename). An existing target keeps its
// permissions.
bool replaceFileContents(const QString &target, const QByteArray &bytes, QString *error = nullptr);

} // namespace os
