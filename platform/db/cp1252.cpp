/*
 * Converts between Windows-1252 bytes and text, using kHigh for the bytes 0x80–0x9F; every other
 * byte maps to the code point of the same value. encodeCp1252 writes '?' for characters it cannot
 * hold and reports the loss, and encodeForDatabase turns that loss into a DbError naming the
 * characters.
 */
#include "platform/db/cp1252.h"
#include "platform/db/dberror.h"
#include <QStringList>

namespace db {

namespace {
// 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined (kept as C1 controls).
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString decodeCp1252(const char *data, int size)
{
    // One byte gives one UTF-16 unit, so the result has exactly `size` units.
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (int i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80])
            dst[i] = QChar(kHigh[c - 0x80]);
        else
            dst[i] = QChar(c);
    }
    return out;
}

QByteArray encodeCp1252(const QString &text, bool *lossless)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    bool ok = true;
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Undefined slots pass through unchanged, so decoding and encoding them round-trips.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u <= 0x9F && !kHigh[u - 0x80])) {
            out[n++] = static_cast<char>(u);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] && kHigh[k] == u) { found = k; break; }
        if (found >= 0) {
            out[n++] = static_cast<char>(0x80 + found);
        } else {
            ok = false;
            // A surrogate pair is one character the user typed: one '?'.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            out[n++] = '?';
        }
    }
    // A surrogate pair becomes one '?', so the output can be shorter than the input.
    out.truncate(n);
    if (lossless)
        *lossless = ok;
    return out;
}

QString charactersOutsideCp1252(const QString &text)
{
    QStringList found;
    // toUcs4 joins surrogate pairs, so an emoji is tested and listed as one character.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        bool lossless = true;
        encodeCp1252(one, &lossless);
        if (!lossless && !found.contains(one))
            found << one;
    }
    return found.join(QLatin1Char(' '));
}

QByteArray encodeForDatabase(const QString &text)
{
    bool lossless = true;
    QByteArray bytes = encodeCp1252(text, &lossless);
    if (!lossless)
        throw DbError(QStringLiteral("O banco de dados não aceita estes caracteres: %1").arg(charactersOutsideCp1252(text)));
    return bytes;
}

} // namespace db
