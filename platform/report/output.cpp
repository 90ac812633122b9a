/*
 * Draws page lists onto painters and exports them. paintPage is the one drawing path: writePdf and
 * print each open a QPainter on their device, scale 96-dpi page pixels by the device resolution
 * over PxPerInch, and paint page by page with newPage between pages. pageRange turns 1-based page
 * arguments into the range that print and itemsOutside walk. The text exports skip drawing and
 * rebuild reading order instead: linesOf groups text items by their top edge, and toRtf writes
 * those lines as paragraphs while writeXls writes them as sheet rows.
 */
#include "platform/report/output.h"
#include "platform/report/bandreport.h"
#include "platform/report/rtf.h"
#include "platform/sheet/xlswriter.h"
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <map>

namespace report {

void paintPage(QPainter &painter, const Page &page, double scale)
{
    installFontAliases();
    // Saved and restored so that the scale, clip, hints, pen and brush set here never leak into
    // the caller's painter, and each page on a shared painter starts from the same state.
    painter.save();
    painter.scale(scale, scale);
    // Anything reaching past the page's own size is cut off.
    painter.setClipRect(QRectF(QPointF(0, 0), page.size));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // qtFont divides the point size by this dpi to cancel the painter's scale, so text keeps its
    // point size on the device; without a device PxPerInch is used, which leaves the point size as
    // it is.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : PxPerInch;
    for (const Item &it : page.items) {
        switch (it.kind) {
        case ItemKind::Text: {
            painter.setFont(qtFont(it.font, dpi));
            painter.setPen(it.font.color);
            int flags = it.alignment;
            if (it.wordWrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(it.rect, flags, it.text);
            break;
        }
        case ItemKind::Line:
            if (it.penWidth > 0) {
                // FlatCap makes the stroke end exactly at p1 and p2 instead of running half a pen
                // width past them.
                painter.setPen(QPen(it.penColor, it.penWidth, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(it.p1, it.p2);
            }
            break;
        case ItemKind::Rect:
        case ItemKind::Ellipse: {
            // A width of zero or less draws no outline at all, rather than Qt's thin cosmetic pen
            // for width zero.
            painter.setPen(it.penWidth > 0 ? QPen(it.penColor, it.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                                           : QPen(Qt::NoPen));
            painter.setBrush(it.brushColor.isValid() ? QBrush(it.brushColor) : QBrush(Qt::NoBrush));
            // The outline lies inside the shape's box, as the designer draws it.
            const double inset = it.penWidth > 0 ? it.penWidth / 2 : 0;
            const QRectF r = it.rect.adjusted(inset, inset, -inset, -inset);
            if (it.kind == ItemKind::Rect && it.cornerRadius > 0)
                painter.drawRoundedRect(r, it.cornerRadius, it.cornerRadius);
            else if (it.kind == ItemKind::Rect)
                painter.drawRect(r);
            else
                painter.drawEllipse(r);
            // Cleared so a later shape without fill does not pick up this brush.
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case ItemKind::Picture:
            if (!it.image.isNull())
                painter.drawImage(it.rect, it.image);
            break;
        }
    }
    painter.restore();
}

static QPageSize pageSizeOf(const Document &doc)
{
    // An invalid paper size falls back to Letter portrait, in millimetres.
    const QSizeF mm = doc.paperSizeMm.isValid() ? doc.paperSizeMm : QSizeF(215.9, 279.4);
    // ExactMatch keeps a custom paper size as it is instead of snapping it to the nearest standard
    // size.
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

static void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool writePdf(const Document &doc, const QString &path, QString *error)
{
    QPdfWriter w(path);
    // At 1200 dpi the scale below is 1200 / 96 = 12.5 device pixels per page pixel.
    w.setResolution(1200);
    w.setTitle(doc.title);
    w.setCreator(QStringLiteral("Salvora"));
    w.setPageLayout(QPageLayout(pageSizeOf(doc), doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&w)) {
        setError(error, QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
        return false;
    }
    const double scale = w.resolution() / PxPerInch;
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            w.newPage();
        paintPage(p, doc.pages[i], scale);
    }
    if (!p.end()) {
        setError(error, QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
        return false;
    }
    return true;
}

void preparePrinter(const Document &doc, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(pageSizeOf(doc), doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // The document can only raise the copy count set by the user, never lower it.
    if (doc.copies > printer.copyCount())
        printer.setCopyCount(doc.copies);
    if (printer.docName().isEmpty())
        printer.setDocName(doc.title);
}

// A fromPage of zero or less means page 1, and a toPage of zero or less means the last page;
// toPage is capped at pageCount. With 5 pages, (0, 0) gives 1..5 and (2, 9) gives 2..5.
static void pageRange(const Document &doc, int fromPage, int toPage, int *first, int *last)
{
    *first = fromPage > 0 ? fromPage : 1;
    *last = toPage > 0 ? std::min(toPage, doc.pageCount()) : doc.pageCount();
}

bool print(const Document &doc, QPrinter &printer, int fromPage, int toPage, QString *error)
{
    // An empty document succeeds without touching the printer's setup.
    if (doc.pageCount() == 0)
        return true;
    preparePrinter(doc, printer);
    int first = 0, last = 0;
    pageRange(doc, fromPage, toPage, &first, &last);
    // The pages in the order they come out of the printer.
    std::vector<int> order;
    // When the printer makes copies itself each page is sent once. Otherwise pages repeat: pages
    // 1..2 with 2 copies give 1,2,1,2 when collated and 1,1,2,2 when not.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int n = first; n <= last; ++n)
                order.push_back(n);
    } else {
        for (int n = first; n <= last; ++n)
            order.insert(order.end(), copies, n);
    }
    QPainter p;
    if (!p.begin(&printer)) {
        setError(error, QStringLiteral("Não foi possível iniciar a impressão."));
        return false;
    }
    const double scale = printer.resolution() / PxPerInch;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            printer.newPage();
        // order holds 1-based page numbers.
        paintPage(p, doc.pages[order[i] - 1], scale);
    }
    if (!p.end()) {
        setError(error, QStringLiteral("A impressão não pôde ser concluída."));
        return false;
    }
    return true;
}

int itemsOutside(const Document &doc, const QMarginsF &marginsMm, int fromPage, int toPage)
{
    int first = 0, last = 0;
    pageRange(doc, fromPage, toPage, &first, &last);
    // The margins are converted to page pixels side by side, so each edge keeps its own strip.
    const QMarginsF m(mmToPx(marginsMm.left()), mmToPx(marginsMm.top()), mmToPx(marginsMm.right()),
                      mmToPx(marginsMm.bottom()));
    int n = 0;
    for (int i = first; i <= last; ++i) {
        const Page &page = doc.pages[i - 1];
        // Half a pixel of slack: a box that ends on the edge is inside.
        const QRectF printable = QRectF(QPointF(0, 0), page.size).marginsRemoved(m).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const Item &it : page.items) {
            // Empty texts draw nothing, so they are never counted.
            if (it.kind == ItemKind::Text && it.text.isEmpty())
                continue;
            // By edges: a line's box has no height, which contains() refuses.
            const QRectF r = it.rect.normalized();
            // An item counts once however many of its edges cross the printable area.
            if (r.left() < printable.left() || r.top() < printable.top() || r.right() > printable.right()
                || r.bottom() > printable.bottom())
                ++n;
        }
    }
    return n;
}

namespace {

// A printed line: the texts whose tops lie together, left to right.
struct Line
{
    double top;
    std::vector<const Item *> items;
};

std::vector<Line> linesOf(const Page &page)
{
    // Only non-empty texts take part; lines, shapes and pictures have no text to export.
    std::vector<const Item *> texts;
    for (const Item &i : page.items)
        if (i.kind == ItemKind::Text && !i.text.isEmpty())
            texts.push_back(&i);
    // The sort is stable, so texts with equal tops keep their order on the page.
    std::stable_sort(texts.begin(), texts.end(), [](const Item *a, const Item *b) { return a->rect.top() < b->rect.top(); });
    std::vector<Line> lines;
    for (const Item *t : texts) {
        // The distance is measured from the line's first top, not from the previous text. With
        // tops 100, 103 and 105, the first two share a line, and 105, which is 5 px below 100,
        // starts a new one.
        if (lines.empty() || t->rect.top() - lines.back().top > 4)
            lines.push_back({t->rect.top(), {}});
        lines.back().items.push_back(t);
    }
    for (Line &l : lines)
        std::stable_sort(l.items.begin(), l.items.end(), [](const Item *a, const Item *b) { return a->rect.left() < b->rect.left(); });
    return lines;
}

} // namespace

QByteArray toRtf(const Document &doc)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n";
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            out += "\\page\n";
        for (const Line &l : linesOf(doc.pages[p])) {
            out += "\\pard\\plain\\f0 ";
            bool firstItem = true;
            for (const Item *i : l.items) {
                if (!firstItem)
                    out += "\\tab ";
                firstItem = false;
                // RTF sizes fonts in half-points, so 9 pt becomes \fs18.
                out += "{\\fs" + QByteArray::number(qRound(i->font.pointSize * 2));
                if (i->font.bold)
                    out += "\\b";
                if (i->font.italic)
                    out += "\\i";
                out += ' ' + rtf::escape(i->text) + '}';
            }
            out += "\\par\n";
        }
    }
    out += "}\n";
    return out;
}

static bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        setError(error, QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
        return false;
    }
    return true;
}

bool writeRtf(const Document &doc, const QString &path, QString *error)
{
    return saveBytes(path, toRtf(doc), error);
}

bool writeXls(const Document &doc, const QString &path, QString *error)
{
    // Columns: the distinct left edges of the texts, near ones merged.
    std::vector<double> lefts;
    for (const Page &pg : doc.pages)
        for (const Item &i : pg.items)
            if (i.kind == ItemKind::Text && !i.text.isEmpty())
                lefts.push_back(i.rect.left());
    std::sort(lefts.begin(), lefts.end());
    std::vector<double> columns;
    for (double l : lefts)
        if (columns.empty() || l - columns.back() > 8)
            columns.push_back(l);
    // Picks the last column that starts no more than 8 px right of `left`; for example, 38 maps to
    // the column at 40. An edge left of every column clamps to 0, and the index is capped below
    // MaxColumns.
    auto columnOf = [&](double left) {
        auto it = std::upper_bound(columns.begin(), columns.end(), left + 8);
        const int c = int(it - columns.begin()) - 1;
        return std::clamp(c, 0, sheet::XlsWriter::MaxColumns - 1);
    };
    sheet::XlsWriter w;
    int row = 0;
    for (const Page &pg : doc.pages) {
        for (const Line &l : linesOf(pg)) {
            // A text with embedded '\n' fills rows downward, and the line takes as many rows as
            // its tallest text.
            int height = 1;
            for (const Item *i : l.items) {
                const QStringList parts = i->text.split(QLatin1Char('\n'));
                // Parts that would land past MaxRows are dropped.
                for (int k = 0; k < parts.size() && row + k < sheet::XlsWriter::MaxRows; ++k)
                    if (!parts[k].isEmpty())
                        w.setText(row + k, columnOf(i->rect.left()), parts[k]);
                height = std::max(height, int(parts.size()));
            }
            row += height;
            // Once the sheet is full, no more lines of this page are added.
            if (row >= sheet::XlsWriter::MaxRows)
                break;
        }
    }
    return w.save(path, error);
}

} // namespace report
