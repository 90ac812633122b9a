/*
 * Reads worksheets of .xls files through FreeXL into SheetData, with text, number and date cells
 * as QVariant values. Each public call opens the file afresh through a Handle, which closes it on
 * every return path. readXls checks the sheet index against the sheet count, selects that sheet,
 * and fills rows × columns cells row by row.
 */
#include "platform/sheet/xlsreader.h"
#include <QFile>
#include <freexl.h>

namespace sheet {

// Coordinates outside the stored rows or columns give a null QVariant rather than an error.
QVariant SheetData::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return QVariant();
    return rows.at(row).at(column);
}

namespace {

// Owns a FreeXL handle.
struct Handle
{
    const void *h = nullptr;
    // Closes the FreeXL handle when the Handle goes out of scope, including on the early returns
    // of the readers.
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

bool openFile(const QString &path, Handle &handle, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &handle.h);
    if (rc != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("Arquivo .xls ilegível (FreeXL %1).").arg(rc);
        // Cleared so the Handle's destructor does not close a handle that was never opened; the
        // error text includes FreeXL's return code.
        handle.h = nullptr;
        return false;
    }
    return true;
}

} // namespace

int xlsSheetCount(const QString &path, QString *error)
{
    Handle handle;
    if (!openFile(path, handle, error))
        return -1;
    unsigned int count = 0;
    // When the sheet count cannot be read, -1 is returned as for an unreadable file, but error is
    // not set.
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return -1;
    return static_cast<int>(count);
}

bool readXls(const QString &path, SheetData *out, int index, QString *error)
{
    Handle handle;
    if (!openFile(path, handle, error))
        return false;
    unsigned int count = 0;
    // The index is checked against the count before it is narrowed to unsigned short for FreeXL.
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || index < 0 ||
        static_cast<unsigned>(index) >= count) {
        if (error)
            *error = QStringLiteral("Planilha %1 inexistente.").arg(index);
        return false;
    }
    if (freexl_select_active_worksheet(handle.h, static_cast<unsigned short>(index)) != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("Planilha %1 ilegível.").arg(index);
        return false;
    }
    const char *name = nullptr;
    // name is set before the dimensions are read, so out already carries it when a later step
    // fails.
    out->name = freexl_get_worksheet_name(handle.h, static_cast<unsigned short>(index), &name) == FREEXL_OK && name
                    ? QString::fromUtf8(name)
                    : QString();
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle.h, &rows, &columns) != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("Dimensões da planilha ilegíveis.");
        return false;
    }
    out->columnCount = columns;
    out->rows.clear();
    out->rows.reserve(static_cast<int>(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        // Each row has exactly columns entries, so every row's size equals columnCount.
        QVector<QVariant> line(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // A cell that FreeXL cannot read, or whose type is none of those below, stays a null
            // QVariant.
            if (freexl_get_cell_value(handle.h, r, c, &v) != FREEXL_OK)
                continue;
            switch (v.type) {
            case FREEXL_CELL_INT:
                line[c] = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                line[c] = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                line[c] = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
        }
        out->rows.append(line);
    }
    return true;
}

} // namespace sheet
