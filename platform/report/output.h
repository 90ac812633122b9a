#pragma once
#include "platform/report/pagelist.h"
#include <QMarginsF>
#include <QString>

class QPainter;
class QPrinter;

// Drawing a page list on any device, and the files it is exported to.
namespace report {

// Draws one page with its top-left corner at the painter's origin, scaled so
// that one px of the page list is `scale` device pixels.
void paintPage(QPainter &painter, const Page &page, double scale);

// Writes the whole document as PDF. False with `error` set when the file
// cannot be written.
bool writePdf(const Document &doc, const QString &path, QString *error = nullptr);
// Gives the printer the document's paper and orientation, without margins,
// and the document's title as the job's name when it has none.
void preparePrinter(const Document &doc, QPrinter &printer);
// Prints pages `fromPage`..`toPage` (1-based; 0, 0 = every page) on a printer
// already set up (CUPS, or a PDF printer), as many times as the printer's
// copy count asks: the set-up's copies stand (a document asking for more
// raises them). Where the printer cannot make copies itself (a PDF file),
// the pages are repeated, collated or not as the set-up says. False with
// `error` set when the printer cannot be started.
bool print(const Document &doc, QPrinter &printer, int fromPage = 0, int toPage = 0, QString *error = nullptr);
// How many drawn items of the pages reach outside the paper less
// `marginsMm` (the strip a printer cannot print; zero: the paper's edge).
// Empty texts are not counted.
int itemsOutside(const Document &doc, const QMarginsF &marginsMm, int fromPage = 0, int toPage = 0);
// The text of the pages as RTF: each page's texts in reading order, one
// paragraph per printed line, a page break between pages. Every value is
// escaped.
QByteArray toRtf(const Document &doc);
bool writeRtf(const Document &doc, const QString &path, QString *error = nullptr);
// The texts as a spreadsheet (.xls): one sheet row per printed line, one
// column per text position on it, pages one below the other.
bool writeXls(const Document &doc, const QString &path, QString *error = nullptr);

// Loads the program's font aliases (the font names print models carry, such
// as Arial or MS Sans Serif, to the metric-compatible free fonts) into
// fontconfig. Safe to call many times;
// the report functions call it themselves.
void installFontAliases();
// The family the alias file gives for `family` (itself when it has none).
QString aliasedFamily(const QString &family);

} // namespace report
