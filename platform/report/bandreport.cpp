/*
 * Lays out a band report as pages of positioned items. Band's add methods record elements in
 * coordinates relative to the band; BandReport owns the bands, and layout runs a Layout that walks
 * the data rows, placing title, group header, detail, group footer and summary bands from top to
 * bottom. It breaks to a new page when a band does not fit, stamps page headers and footers on
 * each page, and finally writes the total page count into the items that show it.
 */
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include <algorithm>

namespace report {

Element &Band::addText(const QRectF &rect, const QString &text, const Font &font, int alignment)
{
    Element e;
    e.kind = ElementKind::Text;
    e.rect = rect;
    e.text = text;
    e.font = font;
    e.alignment = alignment;
    elements.push_back(e);
    // Returns the stored element, not the local copy, so the caller can set further fields such as
    // wordWrap.
    return elements.back();
}

Element &Band::addField(const QRectF &rect, std::function<QString()> value, const Font &font, int alignment)
{
    // Built as an empty text, then switched to Field: put calls value at each placement, so each
    // row shows its own data.
    Element &e = addText(rect, QString(), font, alignment);
    e.kind = ElementKind::Field;
    e.value = std::move(value);
    return e;
}

Element &Band::addSystem(const QRectF &rect, SystemValue value, const Font &font, int alignment)
{
    Element &e = addText(rect, QString(), font, alignment);
    e.kind = ElementKind::Field;
    e.system = value;
    return e;
}

Element &Band::addLine(const QPointF &from, const QPointF &to, const QColor &color, double width)
{
    Element e;
    e.kind = ElementKind::Line;
    // from and to are kept as the rect's corners without normalising, so put reads them back as p1
    // and p2 with the line's direction intact.
    e.rect = QRectF(from, to);
    e.penColor = color;
    e.penWidth = width;
    elements.push_back(e);
    return elements.back();
}

Element &Band::addShape(const QRectF &rect, ShapeKind shape, const QColor &pen, double penWidth, const QColor &brush)
{
    Element e;
    e.kind = ElementKind::Shape;
    e.rect = rect;
    e.shape = shape;
    e.penColor = pen;
    e.penWidth = penWidth;
    e.brushColor = brush;
    elements.push_back(e);
    return elements.back();
}

Element &Band::addPicture(const QRectF &rect, const QImage &image)
{
    Element e;
    e.kind = ElementKind::Picture;
    e.rect = rect;
    e.image = image;
    elements.push_back(e);
    return elements.back();
}

QSizeF PageSetup::pageSizePx() const
{
    const QSizeF p(mmToPx(paperSizeMm.width()), mmToPx(paperSizeMm.height()));
    // Landscape swaps the sides: 210 by 297 mm paper becomes 297 wide and 210 high.
    return landscape ? p.transposed() : p;
}

QRectF PageSetup::contentRectPx() const
{
    const QSizeF s = pageSizePx();
    const double l = mmToPx(marginsMm.left()), t = mmToPx(marginsMm.top());
    const double r = mmToPx(marginsMm.right()), b = mmToPx(marginsMm.bottom());
    // Margins wider than the page give a content area of zero size, never a negative one.
    return QRectF(l, t, std::max(0.0, s.width() - l - r), std::max(0.0, s.height() - t - b));
}

Band &BandReport::addBand(BandType type, double height)
{
    // Each band lives in its own allocation, so the returned reference stays valid when more bands
    // are added.
    m_bands.push_back(std::make_unique<Band>());
    Band &b = *m_bands.back();
    b.type = type;
    b.height = height;
    return b;
}

namespace {

// One run of the layout: the page being filled and where the next band goes.
class Layout
{
public:
    Layout(const BandReport &r) : m_r(r), m_content(r.page.contentRectPx())
    {
        // Every page footer is summed, even one whose beforePrint later hides it, and that height
        // is kept free at the bottom of every page.
        for (const auto &b : r.bands())
            if (b->type == BandType::PageFooter)
                m_footerHeight += b->height;
        m_doc.title = r.title;
        m_doc.paperSizeMm = r.page.paperSizeMm;
        m_doc.landscape = r.page.landscape;
        m_doc.copies = std::max(1, r.page.copies);
    }

    Document run()
    {
        // Within its type, each band keeps the order in which it was added; page headers and
        // footers are not collected here but stamped by newPage and finishPage.
        std::vector<const Band *> titles, headers, details, footers, summaries;
        for (const auto &b : m_r.bands()) {
            switch (b->type) {
            case BandType::Title: titles.push_back(b.get()); break;
            case BandType::GroupHeader: m_groupHeaders.push_back(b.get()); break;
            case BandType::Detail: details.push_back(b.get()); break;
            case BandType::GroupFooter: footers.push_back(b.get()); break;
            case BandType::Summary: summaries.push_back(b.get()); break;
            default: break;
            }
        }
        m_groupFooters = footers;
        newPage();
        for (const Band *b : titles)
            place(*b);

        // Without a rowCount function the detail bands print once; a negative count gives no rows.
        const int rows = m_r.data.rowCount ? std::max(0, m_r.data.rowCount()) : 1;
        std::vector<QString> keys(m_groupHeaders.size());
        for (int row = 0; row < rows; ++row) {
            moveTo(row);
            // The outermost group whose key changed; every group inside it
            // changes too.
            size_t changed = m_groupHeaders.size();
            for (size_t g = 0; g < m_groupHeaders.size(); ++g) {
                const QString k = m_groupHeaders[g]->groupKey ? m_groupHeaders[g]->groupKey() : QString();
                // Example with groups region then city: rows (N,A), (N,B), (S,C) give changed 0 on
                // row 0, 1 on row 1 and 0 on row 2.
                if (row == 0 || k != keys[g]) {
                    changed = std::min(changed, g);
                }
                keys[g] = k;
            }
            // In that example, row 1 closes footer 1 and opens header 1; row 2 closes footers 1
            // then 0, then opens headers 0 and 1.
            if (row > 0 && changed < m_groupHeaders.size()) {
                // The closing footers read the last row of their group.
                moveTo(row - 1);
                closeGroups(changed);
                moveTo(row);
            }
            for (size_t g = changed; g < m_groupHeaders.size(); ++g)
                place(*m_groupHeaders[g]);
            for (const Band *b : details)
                place(*b);
        }
        // With no rows no group was opened, so none is closed; titles and summaries still print.
        if (rows > 0)
            closeGroups(0);
        for (const Band *b : summaries)
            place(*b);
        finishPage();

        // The total is known only now, so each recorded page-count item is filled in by its page
        // and item index.
        const QString count = QString::number(m_doc.pageCount());
        for (const auto &[page, item] : m_pageCountItems)
            m_doc.pages[page].items[item].text = count;
        return std::move(m_doc);
    }

private:
    void moveTo(int row)
    {
        if (m_r.data.moveTo)
            m_r.data.moveTo(row);
    }

    // With fewer footers than headers, footer 0 still pairs with header 0 and the innermost groups
    // close with no footer.
    void closeGroups(size_t outermost)
    {
        // Footers pair with headers by position; innermost closes first.
        for (size_t g = m_groupFooters.size(); g-- > outermost;)
            place(*m_groupFooters[g]);
    }

    // Body bands stop above the space reserved for all page footers.
    double bodyBottom() const { return m_content.bottom() - m_footerHeight; }

    void newPage()
    {
        finishPage();
        Page p;
        p.number = m_doc.pageCount() + 1;
        p.size = m_r.page.pageSizePx();
        m_doc.pages.push_back(std::move(p));
        m_y = m_content.top();
        // Page headers do not count as body, so the first body band on a page is placed there
        // without a break, even when it is taller than the rest of the page.
        m_bodyOnPage = false;
        m_open = true;
        for (const auto &b : m_r.bands())
            if (b->type == BandType::PageHeader && (!b->beforePrint || b->beforePrint()))
                put(*b, m_y), m_y += b->height;
    }

    void finishPage()
    {
        // m_open keeps footers from being stamped twice: newPage calls this first, run calls it at
        // the end, and before the first page there is nothing to finish.
        if (!m_open)
            return;
        double y = bodyBottom();
        for (const auto &b : m_r.bands())
            if (b->type == BandType::PageFooter && (!b->beforePrint || b->beforePrint()))
                put(*b, y), y += b->height;
        m_open = false;
    }

    void place(const Band &b)
    {
        // A hidden band takes no space and causes no page break.
        if (b.beforePrint && !b.beforePrint())
            return;
        // A band that does not fit goes to the next page; one taller than a
        // whole page prints from the top of its own page and is cut there.
        if (m_bodyOnPage && (b.forceNewPage || m_y + b.height > bodyBottom() + 0.01))
            newPage();
        put(b, m_y);
        m_y += b.height;
        m_bodyOnPage = true;
    }

    void put(const Band &b, double top)
    {
        Page &page = m_doc.pages.back();
        const QPointF origin(m_content.left(), top);
        for (const Element &e : b.elements) {
            Item it;
            switch (e.kind) {
            case ElementKind::Text:
            case ElementKind::Field: {
                it.kind = ItemKind::Text;
                it.font = e.font;
                it.alignment = e.alignment;
                it.wordWrap = e.wordWrap;
                // A page-count text is left empty and its place recorded: the page is the last
                // one, and the index is the item count before this item is pushed.
                if (e.kind == ElementKind::Text)
                    it.text = e.text;
                else if (e.system == SystemValue::PageNumber)
                    it.text = QString::number(page.number);
                else if (e.system == SystemValue::PageCount)
                    m_pageCountItems.emplace_back(m_doc.pageCount() - 1, static_cast<int>(page.items.size()));
                else if (e.value)
                    it.text = e.value();
                QRectF r = e.rect.translated(origin);
                if (r.width() <= 0 || r.height() <= 0) {
                    // An auto-sizing text: as wide and high as what it shows
                    // (a page count is measured on a stand-in of 4 digits).
                    const QSizeF s = textSize(e.system == SystemValue::PageCount ? QStringLiteral("9999") : it.text, e.font);
                    if (r.width() <= 0)
                        r.setWidth(s.width());
                    if (r.height() <= 0)
                        r.setHeight(s.height());
                }
                it.rect = r;
                break;
            }
            case ElementKind::Line:
                it.kind = ItemKind::Line;
                it.p1 = e.rect.topLeft() + origin;
                it.p2 = e.rect.bottomRight() + origin;
                it.rect = QRectF(it.p1, it.p2).normalized();
                it.penColor = e.penColor;
                it.penWidth = e.penWidth;
                break;
            case ElementKind::Shape: {
                const QRectF r = e.rect.translated(origin);
                it.rect = r;
                it.penColor = e.penColor;
                it.penWidth = e.penWidth;
                it.brushColor = e.brushColor;
                it.cornerRadius = e.cornerRadius;
                if (e.shape == ShapeKind::HorizontalLine || e.shape == ShapeKind::VerticalLine) {
                    it.kind = ItemKind::Line;
                    const bool h = e.shape == ShapeKind::HorizontalLine;
                    // A horizontal line runs across the shape rect's vertical middle from left to
                    // right; a vertical one runs down its horizontal middle.
                    it.p1 = h ? QPointF(r.left(), r.center().y()) : QPointF(r.center().x(), r.top());
                    it.p2 = h ? QPointF(r.right(), r.center().y()) : QPointF(r.center().x(), r.bottom());
                } else {
                    // Any shape other than an ellipse or the two lines becomes a rectangle, with
                    // cornerRadius carried on the item.
                    it.kind = e.shape == ShapeKind::Ellipse ? ItemKind::Ellipse : ItemKind::Rect;
                }
                break;
            }
            case ElementKind::Picture:
                it.kind = ItemKind::Picture;
                it.rect = e.rect.translated(origin);
                it.image = e.image;
                break;
            }
            page.items.push_back(std::move(it));
        }
    }

    const BandReport &m_r;
    QRectF m_content;
    double m_footerHeight = 0;
    Document m_doc;
    std::vector<const Band *> m_groupHeaders, m_groupFooters;
    std::vector<std::pair<int, int>> m_pageCountItems;
    double m_y = 0;
    bool m_bodyOnPage = false;
    bool m_open = false;
};

} // namespace

Document BandReport::layout() const
{
    installFontAliases();
    return Layout(*this).run();
}

} // namespace report
