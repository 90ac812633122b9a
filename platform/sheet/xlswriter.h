#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace sheet {

// One worksheet written as a legacy Excel workbook (.xls): a BIFF8 workbook
// stream inside a compound document, the form every spreadsheet program
// opens. Cells hold text or numbers; nothing else (no formats, formulas or
// column widths) is written.
class XlsWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    explicit XlsWriter(const QString &sheetName = QStringLiteral("Plan1"));

    // Row and column are 0-based. Out-of-range positions throw
    // std::out_of_range; text longer than MaxTextLength is cut.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    void clear();

    // One past the highest row/column holding a cell (0 when empty).
    int rowCount() const;
    int columnCount() const;

    // The whole file.
    QByteArray toBytes() const;
    // Writes the file; false with `error` set when it cannot be written.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    // One cell as set: its place (row << 8 | column), and a number, an index
    // into m_texts, or nothing (a blank cell).
    struct Cell
    {
        quint32 key;
        enum Kind : quint32 { Blank, Text, Number } kind;
        union {
            double number;
            quint32 text;
        };
    };
    QString m_sheetName;
    // The cells in the order they were set: a sheet is filled row by row, so
    // they are nearly always in place already, and a flat list stays in the
    // processor's caches where a tree of nodes does not (the file is then
    // written in one pass over them).
    std::vector<Cell> m_cells;
    bool m_inOrder = true;  // every key greater than the one before
    // Each distinct text once, as it was first set.
    std::vector<QString> m_texts;
    QHash<QString, quint32> m_textIndex;
    int m_rows = 0, m_columns = 0;

    void add(const Cell &cell);
    // The cells in row-major order, the last value set of each.
    std::vector<Cell> orderedCells() const;
};

// Wraps a BIFF workbook stream in a compound document (OLE2, 512-byte
// sectors) as the stream "Workbook". Exposed for tests.
QByteArray compoundDocument(const QByteArray &workbookStream);

} // namespace sheet
