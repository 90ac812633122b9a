#pragma once
#include "platform/report/pagelist.h"
#include <QMarginsF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A band report: bands of elements laid out over the rows of a data source
// into a page list. No knowledge of any table or document lives here.
namespace report {

enum class BandType { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

enum class ElementKind { Text, Field, Line, Shape, Picture };
enum class ShapeKind { Rectangle, Ellipse, HorizontalLine, VerticalLine };
// Values a field element can show besides its own function.
enum class SystemValue { None, PageNumber, PageCount };

// One element of a band. Positions are px relative to the band's top-left
// corner (which sits at the page's left margin).
struct Element
{
    ElementKind kind = ElementKind::Text;
    QRectF rect;
    QString text;                         // Text
    std::function<QString()> value;       // Field: read when the band prints
    SystemValue system = SystemValue::None;  // Field: page number or count
    Font font;
    int alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    // A text or field whose rect has no size is sized to its text (one line
    // per '\n'), like an auto-sizing label.
    ShapeKind shape = ShapeKind::Rectangle;  // Shape
    QColor penColor = Qt::black;
    double penWidth = 1;
    QColor brushColor;                    // invalid: not filled
    double cornerRadius = 0;              // Shape rectangle: rounded corners, px
    QImage image;                         // Picture, stretched into rect
};

struct Band
{
    BandType type = BandType::Detail;
    double height = 0;                    // px
    std::vector<Element> elements;
    // Group header/footer: the group's key, read on each row; a change of key
    // closes the group (footer) and opens the next (header).
    std::function<QString()> groupKey;
    // Starts on a new page (except on the first band of the first page).
    bool forceNewPage = false;
    // Asked before the band prints; false skips it this time.
    std::function<bool()> beforePrint;

    Element &addText(const QRectF &rect, const QString &text, const Font &font = {}, int alignment = Qt::AlignLeft | Qt::AlignTop);
    Element &addField(const QRectF &rect, std::function<QString()> value, const Font &font = {}, int alignment = Qt::AlignLeft | Qt::AlignTop);
    Element &addSystem(const QRectF &rect, SystemValue value, const Font &font = {}, int alignment = Qt::AlignLeft | Qt::AlignTop);
    Element &addLine(const QPointF &from, const QPointF &to, const QColor &color = Qt::black, double width = 1);
    Element &addShape(const QRectF &rect, ShapeKind shape, const QColor &pen, double penWidth, const QColor &brush = QColor());
    Element &addPicture(const QRectF &rect, const QImage &image);
};

struct PageSetup
{
    QSizeF paperSizeMm = QSizeF(215.9, 279.4);  // Letter, portrait
    bool landscape = false;
    QMarginsF marginsMm;                        // left, top, right, bottom
    int copies = 1;

    QSizeF pageSizePx() const;                  // orientation applied
    QRectF contentRectPx() const;               // inside the margins
};

// Rows of the report: the engine moves to each in turn and the bands read the
// current row through their functions.
struct DataSource
{
    std::function<int()> rowCount;              // null: one row (a report without data)
    std::function<void(int row)> moveTo;        // 0-based
};

class BandReport
{
public:
    QString title;
    PageSetup page;
    DataSource data;

    // Bands print in their type's order; several of one type print in the
    // order they were added (group headers outermost first).
    Band &addBand(BandType type, double height);
    const std::vector<std::unique_ptr<Band>> &bands() const { return m_bands; }

    Document layout() const;

private:
    std::vector<std::unique_ptr<Band>> m_bands;
};

// Width and height in px of `text` (lines split at '\n') in `font`, measured
// as it will print.
QSizeF textSize(const QString &text, const Font &font);
// `text` broken into the lines a box `width` px wide shows: each '\n' starts
// a line, long lines break between words (inside a word only when it is wider
// than the box on its own).
QStringList wrapText(const QString &text, const Font &font, double width);
// `word` cut as the wrap cuts a word wider than its box: into the longest
// pieces no wider than `width` (one character at least; a surrogate pair is
// never split). A word that fits comes back whole, as the only piece. For
// layouts of their own (runs of several fonts on one line) that must cut a
// word the same way and at the same cost, each character measured a bounded
// number of times.
QStringList cutWord(const QString &word, const Font &font, double width);
// How many characters the measurements above have measured since the
// program started: what a layout costs, read by the tests (a wrap measures
// each character of its text a bounded number of times).
quint64 measuredCharacters();
// The height in px of one line of `font`.
double lineHeight(const Font &font);
// The Qt font for `font` at the scale of the page list (96 dpi), the family
// resolved through the program's font aliases.
QFont qtFont(const Font &font, double dpi = PxPerInch);

} // namespace report
