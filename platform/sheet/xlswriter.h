#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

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
    QString m_sheetName;
    // (row << 8 | column) -> value; QMap keeps row-major order for writing.
    QMap<quint32, QVariant> m_cells;
};

// Wraps a BIFF workbook stream in a compound document (OLE2, 512-byte
// sectors) as the stream "Workbook". Exposed for tests.
QByteArray compoundDocument(const QByteArray &workbookStream);

} // namespace sheet
