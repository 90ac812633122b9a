#include "platform/sheet/xlswriter.h"
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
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

void putChars(QByteArray &b, QStringView s, bool wide)
{
    const qsizetype at = b.size();
    b.resize(at + s.size() * (wide ? 2 : 1));
    char *p = b.data() + at;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        *p++ = static_cast<char>(u & 0xFF);
        if (wide)
            *p++ = static_cast<char>(u >> 8);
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
// option byte; a string's header is never cut. Written straight into `out`,
// each record's length filled in once its body is complete.
void sstRecords(QByteArray &out, const std::vector<const QString *> &strings, quint32 totalUses)
{
    qsizetype header = out.size();
    put16(out, RecSst);
    put16(out, 0);
    qsizetype body = out.size();
    auto finish = [&]() { qToLittleEndian(static_cast<quint16>(out.size() - body), out.data() + header + 2); };
    auto flush = [&]() {
        finish();
        header = out.size();
        put16(out, RecContinue);
        put16(out, 0);
        body = out.size();
    };
    put32(out, totalUses);
    put32(out, static_cast<quint32>(strings.size()));
    for (const QString *text : strings) {
        const QString &s = *text;
        const bool wide = !fitsLatin1(s);
        const int charSize = wide ? 2 : 1;
        // Header (3 bytes) plus at least one character must fit here.
        if (out.size() - body + 3 + (s.isEmpty() ? 0 : charSize) > MaxRecordData)
            flush();
        put16(out, static_cast<quint16>(s.size()));
        put8(out, wide ? 0x01 : 0x00);
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype room = (MaxRecordData - (out.size() - body)) / charSize;
            if (room <= 0) {
                flush();
                put8(out, wide ? 0x01 : 0x00);
                continue;
            }
            const qsizetype n = qMin(room, s.size() - i);
            putChars(out, QStringView(s).mid(i, n), wide);
            i += n;
        }
    }
    finish();
}

constexpr quint16 CellXf = 15;  // the first cell XF after the 15 style XFs

} // namespace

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

void finishCompoundDocument(QByteArray &out)
{
    // Streams shorter than the cutoff would belong in the mini stream; padding
    // after the workbook's last EOF record keeps it in ordinary sectors.
    const qsizetype workbookSize = out.size() - SectorSize;
    if (workbookSize < MiniStreamCutoff)
        out.append(QByteArray(MiniStreamCutoff - workbookSize, '\0'));
    const quint32 streamSectors = static_cast<quint32>((out.size() - SectorSize + SectorSize - 1) / SectorSize);
    out.append(QByteArray(SectorSize + int(streamSectors) * SectorSize - out.size(), '\0'));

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

    out.reserve(out.size() + SectorSize + qsizetype(fat + difat) * SectorSize);
    out.append(dirEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    out.append(dirEntry(QStringLiteral("Workbook"), 2, NoStream, 0,
                        static_cast<quint32>(qMax(workbookSize, qsizetype(MiniStreamCutoff)))));
    out.append(dirEntry(QString(), 0, NoStream, 0, 0));
    out.append(dirEntry(QString(), 0, NoStream, 0, 0));

    // The FAT: the stream's chain, the directory's end, then the FAT's and
    // DIFAT's own sectors, the rest free.
    for (quint32 i = 0; i < fat * 128; ++i) {
        quint32 v = FreeSect;
        if (i < streamSectors)
            v = i + 1 < streamSectors ? i + 1 : EndOfChain;
        else if (i == dirSector)
            v = EndOfChain;
        else if (i >= firstFat && i < firstFat + fat)
            v = FatSect;
        else if (i >= firstDifat && i < firstDifat + difat)
            v = DifSect;
        put32(out, v);
    }

    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 fatIndex = HeaderDifat + d * 127 + i;
            put32(out, fatIndex < fat ? firstFat + fatIndex : FreeSect);
        }
        put32(out, d + 1 < difat ? firstDifat + d + 1 : EndOfChain);
    }

    // The header, in the sector kept for it.
    QByteArray h;
    h.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.append(QByteArray(16, '\0'));
    put16(h, 0x003E);
    put16(h, 0x0003);
    put16(h, 0xFFFE);
    put16(h, 9);   // 512-byte sectors
    put16(h, 6);   // 64-byte mini sectors
    h.append(QByteArray(6, '\0'));
    put32(h, 0);   // directory sectors (version 3: 0)
    put32(h, fat);
    put32(h, dirSector);
    put32(h, 0);
    put32(h, MiniStreamCutoff);
    put32(h, EndOfChain);  // no mini FAT
    put32(h, 0);
    put32(h, difat ? firstDifat : EndOfChain);
    put32(h, difat);
    for (int i = 0; i < HeaderDifat; ++i)
        put32(h, quint32(i) < fat ? firstFat + quint32(i) : FreeSect);
    std::memcpy(out.data(), h.constData(), SectorSize);
}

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

void XlsWriter::add(const Cell &cell)
{
    if (!m_cells.empty() && cell.key <= m_cells.back().key)
        m_inOrder = false;
    m_cells.push_back(cell);
    m_rows = qMax(m_rows, static_cast<int>(cell.key >> 8) + 1);
    m_columns = qMax(m_columns, static_cast<int>(cell.key & 0xFF) + 1);
}

void XlsWriter::setText(int row, int column, const QString &text)
{
    Cell c;
    c.key = cellKey(row, column);
    // An empty text is a blank cell: readers refuse a workbook whose shared
    // string table holds an empty string.
    if (text.isEmpty()) {
        c.kind = Cell::Blank;
        c.text = 0;
    } else {
        const QString t = text.left(MaxTextLength);
        auto it = m_textIndex.constFind(t);
        if (it == m_textIndex.constEnd()) {
            it = m_textIndex.insert(t, static_cast<quint32>(m_texts.size()));
            m_texts.push_back(t);
        }
        c.kind = Cell::Text;
        c.text = it.value();
    }
    add(c);
}

void XlsWriter::setNumber(int row, int column, double value)
{
    Cell c;
    c.key = cellKey(row, column);
    c.kind = Cell::Number;
    c.number = value;
    add(c);
}

void XlsWriter::clear()
{
    m_cells.clear();
    m_texts.clear();
    m_textIndex.clear();
    m_inOrder = true;
    m_rows = m_columns = 0;
}

int XlsWriter::rowCount() const { return m_rows; }

int XlsWriter::columnCount() const { return m_columns; }

std::vector<XlsWriter::Cell> XlsWriter::orderedCells() const
{
    std::vector<Cell> cells = m_cells;
    // Stable: of the cells set at one place, the last set stays last.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.key < b.key; });
    std::vector<Cell> out;
    out.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (i + 1 == cells.size() || cells[i + 1].key != cells[i].key)
            out.push_back(cells[i]);
    return out;
}

QByteArray XlsWriter::toBytes() const
{
    const std::vector<Cell> sorted = m_inOrder ? std::vector<Cell>() : orderedCells();
    const std::vector<Cell> &cells = m_inOrder ? m_cells : sorted;

    // Shared strings, each stored once, in the order the sheet first uses
    // them (a text set only in a cell set again later is not stored).
    std::vector<const QString *> strings;
    std::vector<quint32> sstIndex(m_texts.size(), std::numeric_limits<quint32>::max());
    quint32 uses = 0;
    qsizetype textBytes = 0;
    for (const Cell &c : cells) {
        if (c.kind != Cell::Text)
            continue;
        ++uses;
        if (sstIndex[c.text] == std::numeric_limits<quint32>::max()) {
            sstIndex[c.text] = static_cast<quint32>(strings.size());
            strings.push_back(&m_texts[c.text]);
            textBytes += 3 + m_texts[c.text].size() * 2;
        }
    }

    // The whole file is written into one buffer sized once: the compound
    // document's header, the workbook stream, then its directory and tables.
    QByteArray w;
    w.reserve(SectorSize + 4096 + textBytes + textBytes / MaxRecordData * 5 + qsizetype(cells.size()) * 18 +
              (textBytes + qsizetype(cells.size()) * 18) / 100 + 4 * SectorSize);
    w.resize(SectorSize);  // the header, written last
    const qsizetype stream = w.size();

    // Workbook globals.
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
    const qsizetype boundsheetAt = w.size() + 4;  // position of lbPlyPos inside the record data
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
    sstRecords(w, strings, uses);
    record(w, RecEof, QByteArray());

    // The worksheet.
    set32(w, int(boundsheetAt), static_cast<quint32>(w.size() - stream));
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
    for (const Cell &c : cells) {
        // One record per cell: its header, place and format, then its value.
        char r[18];
        const quint16 type = c.kind == Cell::Blank ? RecBlank : c.kind == Cell::Text ? RecLabelSst : RecNumber;
        const quint16 length = c.kind == Cell::Blank ? 6 : c.kind == Cell::Text ? 10 : 14;
        qToLittleEndian(type, r);
        qToLittleEndian(length, r + 2);
        qToLittleEndian(static_cast<quint16>(c.key >> 8), r + 4);
        qToLittleEndian(static_cast<quint16>(c.key & 0xFF), r + 6);
        qToLittleEndian(CellXf, r + 8);
        if (c.kind == Cell::Text) {
            qToLittleEndian(sstIndex[c.text], r + 10);
        } else if (c.kind == Cell::Number) {
            quint64 bits;
            std::memcpy(&bits, &c.number, sizeof bits);
            qToLittleEndian(bits, r + 10);
        }
        w.append(r, 4 + length);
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
    finishCompoundDocument(w);
    return w;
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

QByteArray compoundDocument(const QByteArray &workbookStream)
{
    QByteArray out(SectorSize, '\0');
    out.append(workbookStream);
    finishCompoundDocument(out);
    return out;
}

} // namespace sheet
