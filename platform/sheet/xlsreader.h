#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

namespace sheet {

// The cells of one worksheet of an .xls file, read with FreeXL: text as
// QString, numbers as double (or int), dates and times as the text FreeXL
// gives ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss"), empty cells as null QVariant.
struct SheetData
{
    QString name;
    QVector<QVector<QVariant>> rows;  // rows[row][column]
    int columnCount = 0;

    int rowCount() const { return rows.size(); }
    QVariant cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).toString(); }
};

// Reads sheet `index` (0-based). False with `error` set when the file is not
// a readable .xls or the sheet does not exist.
bool readXls(const QString &path, SheetData *out, int index = 0, QString *error = nullptr);
// Number of worksheets, -1 when the file cannot be read.
int xlsSheetCount(const QString &path, QString *error = nullptr);

} // namespace sheet
