#pragma once
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// The device-independent page list every report turns into, and that the
// preview, the printer, PDF export and the tests all read. Positions and sizes
// are in pixels of 96 dpi measured from the sheet's top-left corner (the unit
// the print models are designed in); font sizes are in points.
namespace report {

constexpr double PxPerInch = 96.0;
constexpr double PxPerMm = PxPerInch / 25.4;
inline double mmToPx(double mm) { return mm * PxPerMm; }
inline double pxToMm(double px) { return px / PxPerMm; }

struct Font
{
    QString family = QStringLiteral("MS Sans Serif");  // the name as the model stores it
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;

    bool operator==(const Font &o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic
               && underline == o.underline && strikeOut == o.strikeOut && color == o.color;
    }
};

// The practice's reports are set in Arial (printed through its metric twin).
inline Font arial(double pointSize, bool bold = false)
{
    Font f;
    f.family = QStringLiteral("Arial");
    f.pointSize = pointSize;
    f.bold = bold;
    return f;
}

enum class ItemKind { Text, Line, Rect, Ellipse, Picture };

// One thing drawn on a page. Only the members of its kind mean anything.
struct Item
{
    ItemKind kind = ItemKind::Text;
    QRectF rect;                 // text box, shape box, picture box
    // Text
    QString text;                // lines separated by '\n'
    Font font;
    int alignment = Qt::AlignLeft | Qt::AlignTop;  // Qt::Alignment flags
    bool wordWrap = false;
    // Line: from p1 to p2; shapes: outline
    QPointF p1, p2;
    QColor penColor = Qt::black;
    double penWidth = 1;         // 0: no outline
    QColor brushColor;           // invalid: not filled
    double cornerRadius = 0;     // Rect: rounded corners of this radius, px
    // Picture, drawn stretched into rect
    QImage image;
};

struct Page
{
    int number = 0;              // 1-based
    QSizeF size;                 // px, as printed (orientation applied)
    std::vector<Item> items;     // in drawing order
};

// A laid-out report. A plain value: copying it gives a snapshot that no later
// generation can change (pictures are shared read-only).
struct Document
{
    QString title;
    QSizeF paperSizeMm;          // portrait size of the paper
    bool landscape = false;
    int copies = 1;              // printer copies of the whole document
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Every text item of a page in drawing order (tests, exports).
    std::vector<const Item *> texts(int pageIndex) const;
    // The first text item of the page whose text equals `text`; null if none.
    const Item *findText(int pageIndex, const QString &text) const;
};

} // namespace report
