// The .xls writer, read back with FreeXL.
#include "platform/sheet/xlsreader.h"
#include "platform/sheet/xlswriter.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString roundTrip(const sheet::XlsWriter &w, sheet::SheetData *data)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t.xls");
    QString error;
    EXPECT_TRUE(w.save(path, &error)) << error.toStdString();
    EXPECT_TRUE(sheet::readXls(path, data, 0, &error)) << error.toStdString();
    return path;
}

TEST(Xls, TextNumbersAndAccentsReadBack)
{
    sheet::XlsWriter w(QStringLiteral("Log"));
    const QStringList titles{QStringLiteral("Data / Hora"), QStringLiteral("Cadastro"), QStringLiteral("Registro"),
                             QStringLiteral("Usuário")};
    for (int c = 0; c < titles.size(); ++c)
        w.setText(0, c, titles.at(c));
    w.setText(1, 0, QStringLiteral("03/15/2024 08:05:00"));
    w.setText(1, 1, QStringLiteral("PACIENTES"));
    w.setText(1, 2, QStringLiteral("NOME: JOÃO D'ÁVILA"));
    w.setText(1, 3, QStringLiteral("ANA"));
    w.setText(2, 2, QStringLiteral("Ωμέγα ∑"));  // outside Latin-1: written as UTF-16
    w.setNumber(2, 0, 12.5);
    w.setText(3, 1, QStringLiteral("PACIENTES"));  // a repeated string is shared
    sheet::SheetData d;
    roundTrip(w, &d);
    EXPECT_EQ(d.name, QStringLiteral("Log"));
    ASSERT_EQ(d.rowCount(), 4);
    EXPECT_EQ(d.columnCount, 4);
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(d.text(0, c), titles.at(c));
    EXPECT_EQ(d.text(1, 0), QStringLiteral("03/15/2024 08:05:00"));
    EXPECT_EQ(d.text(1, 2), QStringLiteral("NOME: JOÃO D'ÁVILA"));
    EXPECT_EQ(d.text(2, 2), QStringLiteral("Ωμέγα ∑"));
    EXPECT_DOUBLE_EQ(d.cell(2, 0).toDouble(), 12.5);
    EXPECT_EQ(d.text(3, 1), QStringLiteral("PACIENTES"));
    EXPECT_FALSE(d.cell(3, 0).isValid());
}

// Large sheets: the string table spans CONTINUE records (strings cut across
// the boundary, both one-byte and two-byte) and the file needs more FAT
// sectors than the header lists, so DIFAT sectors are written.
TEST(Xls, LargeSheetWithContinueAndDifat)
{
    sheet::XlsWriter w;
    const int rows = 65000;
    for (int r = 0; r < rows; ++r) {
        w.setText(r, 0, QStringLiteral("linha %1 ").arg(r) + QString(r % 100, QLatin1Char('x')));
        w.setText(r, 1, QStringLiteral("ção %1 ∑").arg(r));
        w.setNumber(r, 2, r);
    }
    // Long texts that cross a record boundary (FreeXL reads a text over at
    // most two records, so these stay within that).
    const QString longText = QString(8000, QLatin1Char('a')) + QStringLiteral("Z");
    w.setText(rows, 0, longText);
    const QString longWide = QString(4000, QChar(0x3A9));
    w.setText(rows, 1, longWide);
    const QByteArray bytes = w.toBytes();
    ASSERT_GT(bytes.size(), 109 * 128 * 512) << "the test needs a file past the header's FAT list";
    sheet::SheetData d;
    roundTrip(w, &d);
    ASSERT_EQ(d.rowCount(), rows + 1);
    for (int r : {0, 1, 777, 12345, 64999}) {
        EXPECT_EQ(d.text(r, 0), QStringLiteral("linha %1 ").arg(r) + QString(r % 100, QLatin1Char('x'))) << r;
        EXPECT_EQ(d.text(r, 1), QStringLiteral("ção %1 ∑").arg(r)) << r;
        EXPECT_EQ(d.cell(r, 2).toInt(), r);
    }
    EXPECT_EQ(d.text(rows, 0), longText);
    EXPECT_EQ(d.text(rows, 1), longWide);
}

// Exports write whatever a grid holds, empty texts among them: a sheet with
// empty cells must still open, and read back as empty.
TEST(Xls, EmptyTextsBesideOthersReadBack)
{
    sheet::XlsWriter w;
    w.setText(0, 0, QStringLiteral("Nome"));
    w.setText(0, 1, QString());
    w.setText(1, 0, QString());
    w.setText(1, 1, QStringLiteral("ANA"));
    w.setText(2, 2, QString());  // the last cell empty
    sheet::SheetData d;
    roundTrip(w, &d);
    EXPECT_EQ(d.text(0, 0), QStringLiteral("Nome"));
    EXPECT_EQ(d.text(0, 1), QString());
    EXPECT_EQ(d.text(1, 0), QString());
    EXPECT_EQ(d.text(1, 1), QStringLiteral("ANA"));
    EXPECT_EQ(d.text(2, 2), QString());
}

// A cell set again holds the last value set, whatever the order the cells
// came in: the file is the one the same sheet makes set once, row by row,
// and a text no cell holds any more is not stored in it.
TEST(Xls, CellsSetOutOfOrderOrAgainReadAsTheLastSet)
{
    sheet::XlsWriter w, once;
    w.setText(2, 1, QStringLiteral("FIM"));
    w.setText(0, 0, QStringLiteral("PRIMEIRO"));
    w.setNumber(1, 3, 7);
    w.setText(0, 0, QStringLiteral("NOME"));     // "PRIMEIRO" is held by no cell now
    w.setText(1, 3, QStringLiteral("Ωμέγα"));    // a number becomes a text
    w.setNumber(2, 1, 2.5);                      // and a text a number
    w.setText(1, 0, QStringLiteral("NOME"));     // shared with the first cell
    once.setText(0, 0, QStringLiteral("NOME"));
    once.setText(1, 0, QStringLiteral("NOME"));
    once.setText(1, 3, QStringLiteral("Ωμέγα"));
    once.setNumber(2, 1, 2.5);
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.columnCount(), 4);
    EXPECT_EQ(w.toBytes(), once.toBytes());
    EXPECT_FALSE(w.toBytes().contains("PRIMEIRO"));
    sheet::SheetData d;
    roundTrip(w, &d);
    EXPECT_EQ(d.text(0, 0), QStringLiteral("NOME"));
    EXPECT_EQ(d.text(1, 0), QStringLiteral("NOME"));
    EXPECT_EQ(d.text(1, 3), QStringLiteral("Ωμέγα"));
    EXPECT_DOUBLE_EQ(d.cell(2, 1).toDouble(), 2.5);
    // Emptied, the writer starts a new sheet.
    w.clear();
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.toBytes(), sheet::XlsWriter().toBytes());
}

TEST(Xls, EmptySheetAndLimits)
{
    sheet::XlsWriter w;
    sheet::SheetData d;
    roundTrip(w, &d);
    EXPECT_EQ(d.rowCount(), 0);
    EXPECT_THROW(w.setText(sheet::XlsWriter::MaxRows, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(w.setText(0, sheet::XlsWriter::MaxColumns, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(w.setNumber(-1, 0, 1), std::out_of_range);
    // An unwritable place is reported, not thrown.
    QString error;
    EXPECT_FALSE(w.save(QStringLiteral("/nonexistent-folder/x.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A file that is not a workbook is refused by the reader.
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/bad.xls"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    f.close();
    EXPECT_FALSE(sheet::readXls(f.fileName(), &d, 0, &error));
    EXPECT_EQ(sheet::xlsSheetCount(f.fileName()), -1);
}

} // namespace
