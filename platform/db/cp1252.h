#pragma once
#include <QByteArray>
#include <QString>

namespace db {

// Rows written by the Windows workstations hold Windows-1252 bytes in the
// ISO8859_1 columns, so text crosses the wire in that encoding.
QString decodeCp1252(const char *data, int size);
inline QString decodeCp1252(const QByteArray &bytes) { return decodeCp1252(bytes.constData(), bytes.size()); }

// Characters that Windows-1252 cannot hold become '?', as the Windows
// workstations would store them; `lossless` tells the caller when that happened.
QByteArray encodeCp1252(const QString &text, bool *lossless = nullptr);

// The characters of `text` that Windows-1252 cannot hold, each once, in the
// order they first occur, separated by spaces; empty when there is none.
QString charactersOutsideCp1252(const QString &text);

// Text on its way into the database (a bound value, a statement): a
// character the database cannot hold is refused, by name, with a DbError
// the forms show, instead of being stored as '?'.
QByteArray encodeForDatabase(const QString &text);

} // namespace db
