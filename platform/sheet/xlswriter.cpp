#include "platform/sheet/xlswriter.h"
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace sheet {

namespace {

// ---- little-endian byte building

void put8(QByteArray &b, quint8 v) { b.append(static_cast<char>(v)); }
void put16(QByteArray &b, quint16 v)
{
    char s[2];
    qToLittleEndian(v, s);
    b.append(s, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char s[4];
    qToLittleEndian(v, s);
    b.append(s, 4);
}
void putDouble(QByteArray &b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char s[8];
    qToLittleEndian(bits, s);
    b.append(s, 8);
}
void set32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Text fits in one byte per character (BIFF8 "compressed" strings) when every
// character is in Latin-1; otherwise it is written as UTF-16LE.
bool fitsLatin1(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void putChars(QByteArray &b, const QString &s, bool wide)
{
    for (QChar c : s) {
        if (wide)
            put16(b, c.unicode());
        else
            put8(b, static_cast<quint8>(c.unicode()));
    }
}

// ---- BIFF8 records

constexpr quint16 RecBof = 0x0809, RecEof = 0x000A, RecCodepage = 0x0042, RecWindow1 = 0x003D,
                  RecDatemode = 0x0022, RecFont = 0x0031, RecXf = 0x00E0, RecStyle = 0x0293,
                  RecBoundsheet = 0x0085, RecSst = 0x00FC, RecContinue = 0x003C, RecDimensions = 0x0200,
                  RecLabelSst = 0x00FD, RecNumber = 0x0203, RecBlank = 0x0201, RecWindow2 = 0x023E;
constexpr int MaxRecordData = 8224;

void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    if (data.size() > MaxRecordData)
        throw std::logic_error("BIFF record too long");
    put16(out, type);
    put16(out, static_cast<quint16>(data.size()));
    out.append(data);
}

QByteArray bof(quint16 substream)
{
    QByteArray d;
    put16(d, 0x0600);      // BIFF8
    put16(d, substream);   // 0x0005 globals, 0x0010 worksheet
    put16(d, 0x0DBB);      // build
    put16(d, 0x07CC);      // year
    put32(d, 0);           // file history
    put32(d, 0x00000006);  // lowest version that can read it
    return d;
}

QByteArray font()
{
    QByteArray d;
    put16(d, 200);     // 10 pt, in twips
    put16(d, 0);       // no attributes
    put16(d, 0x7FFF);  // automatic colour
    put16(d, 400);     // normal weight
    put16(d, 0);       // no super/subscript
    put8(d, 0);        // no underline
    put8(d, 0);        // family
    put8(d, 0);        // charset
    put8(d, 0);        // reserved
    const QString name = QStringLiteral("Arial");
    put8(d, static_cast<quint8>(name.size()));
    put8(d, 0);        // one byte per character
    putChars(d, name, false);
    return d;
}

QByteArray xf(quint16 fontIndex, bool style)
{
    QByteArray d;
    put16(d, fontIndex);
    put16(d, 0);                          // "General" number format
    put16(d, style ? 0xFFF5 : 0x0001);    // locked; style XFs have no parent
    put8(d, 0x20);                        // aligned at the bottom
    put8(d, 0);                           // no rotation
    put8(d, 0);                           // no indent
    put8(d, style ? 0xF4 : 0x00);         // attributes this XF sets
    put32(d, 0);                          // no borders
    put32(d, 0);                          // border colours
    put16(d, 0x20C0);                     // default pattern colours
    return d;
}

// The shared string table, split over CONTINUE records as BIFF8 requires: a
// string's character data cut by a record boundary resumes after a fresh
// option byte; a string's header is never cut.
QByteArray sstRecords(const QStringList &strings, quint32 totalUses)
{
    QList<QByteArray> bodies;
    QByteArray cur;
    put32(cur, totalUses);
    put32(cur, static_cast<quint32>(strings.size()));
    auto flush = [&]() {
        bodies.append(cur);
        cur.clear();
    };
    for (const QString &s : strings) {
        const bool wide = !fitsLatin1(s);
        const int charSize = wide ? 2 : 1;
        // Header (3 bytes) plus at least one character must fit here.
        if (cur.size() + 3 + (s.isEmpty() ? 0 : charSize) > MaxRecordData)
            flush();
        put16(cur, static_cast<quint16>(s.size()));
        put8(cur, wide ? 0x01 : 0x00);
        int i = 0;
        while (i < s.size()) {
            const int room = (MaxRecordData - cur.size()) / charSize;
            if (room <= 0) {
                flush();
                put8(cur, wide ? 0x01 : 0x00);
                continue;
            }
            const int n = qMin(room, static_cast<int>(s.size()) - i);
            putChars(cur, s.mid(i, n), wide);
            i += n;
        }
    }
    if (!cur.isEmpty() || bodies.isEmpty())
        flush();
    QByteArray out;
    for (int i = 0; i < bodies.size(); ++i)
        record(out, i == 0 ? RecSst : RecContinue, bodies.at(i));
    return out;
}

constexpr quint16 CellXf = 15;  // the first cell XF after the 15 style XFs

} // namespace

XlsWriter::XlsWriter(const QString &sheetName) : m_sheetName(sheetName.left(31))
{
    if (m_sheetName.isEmpty())
        m_sheetName = QStringLiteral("Plan1");
}

static quint32 cellKey(int row, int column)
{
    if (row < 0 || row >= XlsWriter::MaxRows || column < 0 || column >= XlsWriter::MaxColumns)
        throw std::out_of_range("cell outside the sheet");
    return (static_cast<quint32>(row) << 8) | static_cast<quint32>(column);
}

void XlsWriter::setText(int row, int column, const QString &text)
{
    // An empty text is a blank cell: readers refuse a workbook whose shared
    // string table holds an empty string.
    m_cells.insert(cellKey(row, column), text.isEmpty() ? QVariant() : QVariant(text.left(MaxTextLength)));
}

void XlsWriter::setNumber(int row, int column, double value) { m_cells.insert(cellKey(row, column), QVariant(value)); }

void XlsWriter::clear() { m_cells.clear(); }

int XlsWriter::rowCount() const { return m_cells.isEmpty() ? 0 : static_cast<int>(m_cells.lastKey() >> 8) + 1; }

int XlsWriter::columnCount() const
{
    int n = 0;
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it)
        n = qMax(n, static_cast<int>(it.key() & 0xFF) + 1);
    return n;
}

QByteArray XlsWriter::toBytes() const
{
    // Shared strings, each stored once.
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 uses = 0;
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const QString s = it.value().toString();
        ++uses;
        if (!index.contains(s)) {
            index.insert(s, static_cast<quint32>(strings.size()));
            strings.append(s);
        }
    }

    // Workbook globals.
    QByteArray w;
    record(w, RecBof, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200);  // strings are Unicode
        record(w, RecCodepage, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x4000);
        put16(d, 0x2000);
        put16(d, 0x0038);
        put16(d, 0);  // active sheet
        put16(d, 0);  // first visible tab
        put16(d, 1);  // selected sheets
        put16(d, 0x0258);
        record(w, RecWindow1, d);
    }
    {
        QByteArray d;
        put16(d, 0);  // dates count from 1900
        record(w, RecDatemode, d);
    }
    for (int i = 0; i < 5; ++i)  // font 4 does not exist in BIFF; five keep indexes as readers expect
        record(w, RecFont, font());
    for (int i = 0; i < 15; ++i)
        record(w, RecXf, xf(0, true));
    record(w, RecXf, xf(0, false));
    {
        QByteArray d;
        put16(d, 0x8000);  // built-in style on XF 0
        put8(d, 0);        // "Normal"
        put8(d, 0xFF);
        record(w, RecStyle, d);
    }
    const int boundsheetAt = w.size() + 4;  // position of lbPlyPos inside the record data
    {
        const bool wide = !fitsLatin1(m_sheetName);
        QByteArray d;
        put32(d, 0);  // sheet position, patched below
        put16(d, 0);  // visible worksheet
        put8(d, static_cast<quint8>(m_sheetName.size()));
        put8(d, wide ? 0x01 : 0x00);
        putChars(d, m_sheetName, wide);
        record(w, RecBoundsheet, d);
    }
    w.append(sstRecords(strings, uses));
    record(w, RecEof, QByteArray());

    // The worksheet.
    set32(w, boundsheetAt, static_cast<quint32>(w.size()));
    record(w, RecBof, bof(0x0010));
    {
        QByteArray d;
        put32(d, 0);
        put32(d, static_cast<quint32>(rowCount()));
        put16(d, 0);
        put16(d, static_cast<quint16>(columnCount()));
        put16(d, 0);
        record(w, RecDimensions, d);
    }
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        QByteArray d;
        put16(d, static_cast<quint16>(it.key() >> 8));
        put16(d, static_cast<quint16>(it.key() & 0xFF));
        put16(d, CellXf);
        if (!it.value().isValid()) {
            record(w, RecBlank, d);
        } else if (it.value().typeId() == QMetaType::QString) {
            put32(d, index.value(it.value().toString()));
            record(w, RecLabelSst, d);
        } else {
            putDouble(d, it.value().toDouble());
            record(w, RecNumber, d);
        }
    }
    {
        QByteArray d;
        put16(d, 0x06B6);  // gridlines, headers, zeros, first sheet selected and shown
        put16(d, 0);
        put16(d, 0);
        put16(d, 64);      // automatic grid colour
        put16(d, 0);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        record(w, RecWindow2, d);
    }
    record(w, RecEof, QByteArray());
    return compoundDocument(w);
}

bool XlsWriter::save(const QString &path, QString *error) const
{
    QByteArray bytes;
    try {
        bytes = toBytes();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// ---- compound document

namespace {
constexpr quint32 FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC,
                  NoStream = 0xFFFFFFFF;
constexpr int SectorSize = 512;
constexpr int MiniStreamCutoff = 4096;
constexpr int HeaderDifat = 109;

QByteArray dirEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray d;
    QByteArray n;
    if (!name.isEmpty()) {
        putChars(n, name, true);
        put16(n, 0);
    }
    d.append(n);
    d.append(QByteArray(64 - n.size(), '\0'));
    put16(d, static_cast<quint16>(n.size()));
    put8(d, type);
    put8(d, 1);  // black
    put32(d, NoStream);
    put32(d, NoStream);
    put32(d, child);
    d.append(QByteArray(16, '\0'));  // CLSID
    put32(d, 0);                      // state bits
    d.append(QByteArray(16, '\0'));  // creation and modification times
    put32(d, start);
    put32(d, size);
    put32(d, 0);
    return d;
}
} // namespace

QByteArray compoundDocument(const QByteArray &workbookStream)
{
    // Streams shorter than the cutoff would belong in the mini stream; padding
    // after the workbook's last EOF record keeps it in ordinary sectors.
    QByteArray stream = workbookStream;
    if (stream.size() < MiniStreamCutoff)
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    const quint32 streamSectors = static_cast<quint32>((stream.size() + SectorSize - 1) / SectorSize);
    stream.append(QByteArray(int(streamSectors) * SectorSize - stream.size(), '\0'));

    // Sectors: stream, one directory sector, FAT sectors, DIFAT sectors.
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > HeaderDifat ? (needFat - HeaderDifat + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fat;

    QVector<quint32> table(int(fat) * 128, FreeSect);
    for (quint32 i = 0; i < streamSectors; ++i)
        table[int(i)] = (i + 1 < streamSectors) ? i + 1 : EndOfChain;
    table[int(dirSector)] = EndOfChain;
    for (quint32 i = 0; i < fat; ++i)
        table[int(firstFat + i)] = FatSect;
    for (quint32 i = 0; i < difat; ++i)
        table[int(firstDifat + i)] = DifSect;

    QByteArray out;
    // Header.
    out.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.append(QByteArray(16, '\0'));
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9);   // 512-byte sectors
    put16(out, 6);   // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    put32(out, 0);   // directory sectors (version 3: 0)
    put32(out, fat);
    put32(out, dirSector);
    put32(out, 0);
    put32(out, MiniStreamCutoff);
    put32(out, EndOfChain);  // no mini FAT
    put32(out, 0);
    put32(out, difat ? firstDifat : EndOfChain);
    put32(out, difat);
    for (int i = 0; i < HeaderDifat; ++i)
        put32(out, quint32(i) < fat ? firstFat + quint32(i) : FreeSect);

    out.append(stream);

    QByteArray dir;
    dir.append(dirEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    dir.append(dirEntry(QStringLiteral("Workbook"), 2, NoStream, 0, static_cast<quint32>(qMax(workbookStream.size(), MiniStreamCutoff))));
    dir.append(dirEntry(QString(), 0, NoStream, 0, 0));
    dir.append(dirEntry(QString(), 0, NoStream, 0, 0));
    out.append(dir);

    for (quint32 v : table)
        put32(out, v);

    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 fatIndex = HeaderDifat + d * 127 + i;
            put32(out, fatIndex < fat ? firstFat + fatIndex : FreeSect);
        }
        put32(out, d + 1 < difat ? firstDifat + d + 1 : EndOfChain);
    }
    return out;
}

} // namespace sheet
