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

} // namespace db
