/*
 * Tests the band report engine: a BandReport takes its rows through rowCount and moveTo callbacks,
 * and layout() places its bands, by type, into a Document of pages holding positioned items. The
 * tests check the page breaks, groups, forced pages, skipped bands and item geometry of that
 * Document, paint one page, and then write the Document as PDF, RTF and XLS. Most of them share
 * the listing() report, whose page arithmetic is traced in the first test. The remaining tests
 * cover font aliasing and the cost of word wrapping.
 */
#include "platform/report/report.h"
#include "platform/sheet/xlsreader.h"
#include "support/pdftext.h"
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// A Letter page with 10 mm margins: the content starts at 37.8 px.
BandReport listing(int rows, std::vector<QString> *cursorLog = nullptr)
{
    BandReport r;
    r.title = QStringLiteral("Listagem");
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // The row index sits in a shared_ptr because the moveTo and field lambdas are copied into the
    // returned report; a local int captured by reference would dangle once listing() returns.
    auto row = std::make_shared<int>(0);
    r.data.rowCount = [rows] { return rows; };
    r.data.moveTo = [row](int i) { *row = i; };
    r.addBand(BandType::Title, 40).addText(QRectF(0, 0, 300, 20), QStringLiteral("TÍTULO"));
    r.addBand(BandType::PageHeader, 20).addText(QRectF(0, 0, 300, 20), QStringLiteral("CABEÇALHO"));
    // The field is evaluated at layout time, so each detail prints the row that moveTo last set,
    // e.g. "linha 7" for the eighth row.
    r.addBand(BandType::Detail, 100).addField(QRectF(10, 5, 200, 20), [row] { return QStringLiteral("linha %1").arg(*row); });
    Band &footer = r.addBand(BandType::PageFooter, 30);
    // Both rects have zero size; the first test checks that layout sizes them to their text (width
    // > 0).
    footer.addSystem(QRectF(0, 0, 0, 0), SystemValue::PageNumber);
    footer.addSystem(QRectF(100, 0, 0, 0), SystemValue::PageCount);
    r.addBand(BandType::Summary, 50).addText(QRectF(0, 0, 300, 20), QStringLiteral("TOTAL"));
    return r;
}

// Keeps the order that d.texts() returns, which GroupsOpenAndCloseOnAKeyChange compares against
// print order from top to bottom.
std::vector<QString> textsOf(const Document &d, int page)
{
    std::vector<QString> out;
    for (const Item *i : d.texts(page))
        out.push_back(i->text);
    return out;
}

} // namespace

TEST(BandReport, BreaksPagesWhereTheNextBandNoLongerFits)
{
    // Letter at 96 dpi is 1056 px high; margins of 10 mm leave 980.4 px,
    // of which the footer takes 30: 950.4 px for the body. Page 1 holds the
    // header (20), the title (40) and 8 details (800); later pages the header
    // and 9 details.
    const Document d = listing(20).layout();
    // Twenty rows split as 8 (rows 0–7), 9 (rows 8–16) and 3 (rows 17–19); on page 3 the header
    // and 3 details take 320 px, so the 50 px summary still fits and no fourth page appears.
    ASSERT_EQ(d.pageCount(), 3);
    // 10 mm at 96 dpi is about 37.8 px; because left and top margins match, the same value serves
    // as the x origin below.
    const double top = mmToPx(10);

    const Item *title = d.findText(0, QStringLiteral("TÍTULO"));
    ASSERT_NE(title, nullptr);
    // The title follows the 20 px page header on page 1 only.
    EXPECT_NEAR(title->rect.top(), top + 20, 0.01);
    EXPECT_NEAR(title->rect.left(), top, 0.01);  // left margin equals the top one
    EXPECT_EQ(d.findText(1, QStringLiteral("TÍTULO")), nullptr);

    struct Case { int page; QString text; double y; double x = 10; };
    // y is top, plus 20 for the header, plus 40 for the title on page 0, plus 100 per earlier
    // detail on that page, plus the field's 5 px offset; for example, "linha 16" is the ninth
    // detail on page 1, giving top + 20 + 800 + 5. x defaults to the field's 10, and TOTAL's text
    // sits at 0.
    const Case cases[] = {
        {0, QStringLiteral("linha 0"), top + 60 + 5},
        {0, QStringLiteral("linha 7"), top + 60 + 700 + 5},
        {1, QStringLiteral("linha 8"), top + 20 + 5},
        {1, QStringLiteral("linha 16"), top + 20 + 800 + 5},
        {2, QStringLiteral("linha 17"), top + 20 + 5},
        {2, QStringLiteral("linha 19"), top + 20 + 200 + 5},
        {2, QStringLiteral("TOTAL"), top + 20 + 300, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Item *i = d.findText(c.page, c.text);
        ASSERT_NE(i, nullptr);
        EXPECT_NEAR(i->rect.top(), c.y, 0.01);
        EXPECT_NEAR(i->rect.left(), top + c.x, 0.01);
    }
    // Row 17 must not also appear at the foot of page 2, since that page already holds its nine
    // details (8–16).
    EXPECT_EQ(d.findText(1, QStringLiteral("linha 17")), nullptr);

    // Header at the top and footer at the bottom of every page, the page
    // count filled in after the layout.
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const Item *h = d.findText(p, QStringLiteral("CABEÇALHO"));
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(h->rect.top(), top, 0.01);
        // The page number of page p is p + 1; the footer's top is 1056 − 37.8 bottom margin − 30
        // footer height.
        const Item *n = d.findText(p, QString::number(p + 1));
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->rect.top(), 1056 - top - 30, 0.01);
        EXPECT_GT(n->rect.width(), 0);  // sized to its text
        const auto texts = textsOf(d, p);
        // The page count item is the last text on every page and reads "3" even on page 1.
        EXPECT_EQ(texts.back(), QStringLiteral("3"));
    }
}

TEST(BandReport, SummaryThatDoesNotFitGoesToANewPage)
{
    // 8 details fill page 1 up to 860 px of 950.4: the 50 px summary still
    // fits; with a 100 px summary it moves on.
    BandReport r = listing(8);
    // Header 20 + title 40 + 8 details 800 = 860, and adding the 50 px summary gives 910 ≤ 950.4;
    // a 100 px summary would need 960 and so breaks.
    EXPECT_EQ(r.layout().pageCount(), 1);
    // back() is the Summary because it was added last; layout runs again, so band heights are read
    // at layout time and not when the band is added.
    r.bands().back()->height = 100;
    const Document d = r.layout();
    ASSERT_EQ(d.pageCount(), 2);
    EXPECT_NE(d.findText(1, QStringLiteral("TOTAL")), nullptr);
}

TEST(BandReport, GroupsOpenAndCloseOnAKeyChange)
{
    const QStringList doctors = {"ANA", "ANA", "BIA", "CAIO", "CAIO", "CAIO"};
    BandReport r;
    auto row = std::make_shared<int>(0);
    // doctors is captured by reference here; that works only because layout runs inside this
    // test's scope.
    r.data.rowCount = [&] { return int(doctors.size()); };
    r.data.moveTo = [row](int i) { *row = i; };
    Band &gh = r.addBand(BandType::GroupHeader, 20);
    // A new group header prints whenever this key differs from the previous row's key, giving the
    // groups ANA (0–1), BIA (2) and CAIO (3–5).
    gh.groupKey = [row, doctors] { return doctors[*row]; };
    gh.addField(QRectF(0, 0, 100, 20), [row, doctors] { return QStringLiteral("Médico ") + doctors[*row]; });
    r.addBand(BandType::Detail, 20).addField(QRectF(20, 0, 100, 20), [row] { return QString::number(*row); });
    // The footer reads the last row of its group.
    r.addBand(BandType::GroupFooter, 20).addField(QRectF(0, 0, 100, 20), [row, doctors] { return QStringLiteral("fim ") + doctors[*row] + QString::number(*row); });
    r.addBand(BandType::Summary, 20).addText(QRectF(0, 0, 100, 20), QStringLiteral("TOTAL"));
    const Document d = r.layout();
    ASSERT_EQ(d.pageCount(), 1);
    const std::vector<QString> expected = {
        "Médico ANA", "0", "1", "fim ANA1", "Médico BIA", "2", "fim BIA2",
        "Médico CAIO", "3", "4", "5", "fim CAIO5", "TOTAL"};
    EXPECT_EQ(textsOf(d, 0), expected);
    // One band under the other, from the top margin (0 here).
    const auto items = d.texts(0);
    // Each band contributes exactly one text item 20 px high, so item i must start at 20·i.
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_NEAR(items[i]->rect.top(), 20.0 * i, 0.01) << i;
}

TEST(BandReport, ForcedNewPageAndSkippedBands)
{
    // One page per row, as a document prints one page per copy; a band whose
    // before-print says no leaves no trace.
    BandReport r;
    r.page.landscape = true;
    auto row = std::make_shared<int>(0);
    r.data.rowCount = [] { return 3; };
    r.data.moveTo = [row](int i) { *row = i; };
    Band &d = r.addBand(BandType::Detail, 979);
    d.forceNewPage = true;
    d.addField(QRectF(0, 0, 100, 20), [row] { return QStringLiteral("via %1").arg(*row + 1); });
    Band &skipped = r.addBand(BandType::Summary, 20);
    // Returning false drops the Summary completely: no "NUNCA" text appears and no page is added,
    // so the count stays 3.
    skipped.beforePrint = [] { return false; };
    skipped.addText(QRectF(0, 0, 100, 20), QStringLiteral("NUNCA"));
    const Document doc = r.layout();
    ASSERT_EQ(doc.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(textsOf(doc, p), std::vector<QString>{QStringLiteral("via %1").arg(p + 1)});
        // Landscape swaps Letter's sides: 279.4 mm is 1056 px wide and 215.9 mm is 816 px high.
        EXPECT_NEAR(doc.pages[p].size.width(), mmToPx(279.4), 0.01);  // landscape Letter
        EXPECT_NEAR(doc.pages[p].size.height(), mmToPx(215.9), 0.01);
    }
}

TEST(BandReport, ShapesLinesAndPicturesKeepTheirPlaces)
{
    BandReport r;
    // Left margin 20 mm and top margin 5 mm; every item below is shifted by o, the origin built
    // from these two margins.
    r.page.marginsMm = QMarginsF(20, 5, 0, 0);
    Band &b = r.addBand(BandType::Detail, 200);
    // The test expects brushColor to be the last color argument (black), not the first (white).
    b.addShape(QRectF(10, 20, 700, 4), ShapeKind::Rectangle, Qt::white, 1, Qt::black);
    // A horizontal line is drawn through the middle of its rect: y = 50 + 8/2 = 54, running from x
    // 0 to x 100.
    b.addShape(QRectF(0, 50, 100, 8), ShapeKind::HorizontalLine, Qt::red, 2);
    b.addLine(QPointF(0, 0), QPointF(50, 60), Qt::blue, 3);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    b.addPicture(QRectF(5, 6, 80, 60), img);
    const Document d = r.layout();
    ASSERT_EQ(d.pageCount(), 1);
    const auto &items = d.pages[0].items;
    // Items appear in the order they were added to the band.
    ASSERT_EQ(items.size(), 4u);
    const QPointF o(mmToPx(20), mmToPx(5));
    EXPECT_EQ(items[0].kind, ItemKind::Rect);
    EXPECT_EQ(items[0].rect, QRectF(10, 20, 700, 4).translated(o));
    EXPECT_EQ(items[0].brushColor, QColor(Qt::black));
    EXPECT_EQ(items[1].kind, ItemKind::Line);
    EXPECT_EQ(items[1].p1, QPointF(0, 54) + o);
    EXPECT_EQ(items[1].p2, QPointF(100, 54) + o);
    EXPECT_EQ(items[2].p2, QPointF(50, 60) + o);
    EXPECT_EQ(items[3].kind, ItemKind::Picture);
    EXPECT_EQ(items[3].rect, QRectF(5, 6, 80, 60).translated(o));
    EXPECT_EQ(items[3].image.size(), QSize(40, 30));

    // Drawn where the list says: the rectangle's black fill at its centre.
    QImage canvas(d.pages[0].size.toSize(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // A scale of 1.0 maps item coordinates 1:1 to canvas pixels.
        paintPage(p, d.pages[0], 1.0);
    }
    // (360, 22) is the centre of the rect spanning x 10–710 and y 20–24; (40, 30) lies inside the
    // picture's 5–85 × 6–66 area, away from both the blue line and the rectangle, and shows the
    // 40×30 image stretched to 80×60.
    EXPECT_EQ(canvas.pixelColor(QPoint(int(o.x()) + 360, int(o.y()) + 22)), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(QPoint(int(o.x()) + 40, int(o.y()) + 30)), QColor(Qt::green));
}

TEST(ReportFonts, ThePrintModelsFontNamesResolveToFreeFontsWithTheirMetrics)
{
    struct Case { QString name; QString family; };
    const Case cases[] = {
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(aliasedFamily(c.name), c.family);
        Font f;
        f.family = c.name;
        // QFontInfo reports the family actually matched, so this check passes only where the free
        // fonts are installed.
        EXPECT_EQ(QFontInfo(qtFont(f)).family(), c.family);
    }
    // A font of the free set itself is left alone.
    EXPECT_EQ(aliasedFamily(QStringLiteral("DejaVu Serif")), QStringLiteral("DejaVu Serif"));
}

// The wrap behind every printed body (documents, the patient record, the
// agenda's observations): a word wider than the box is cut into the longest
// pieces that fit, and what that costs grows with the text, not its square.
TEST(ReportWrap, AWordWiderThanTheBoxIsCutMeasuringEachCharacterAFewTimes)
{
    const Font f;
    const double largura = 200;
    struct Caso { const char *nome; QString texto; int palavra; };
    // Builds one word of n letters cycling through a–z with no spaces, so wrapText can break it
    // only by cutting.
    auto palavra = [](int n) {
        QString w;
        for (int i = 0; i < n; ++i)
            w += QChar(u'a' + i % 26);
        return w;
    };
    const Caso casos[] = {
        {"500 characters", palavra(500), 500},
        {"4,000 characters", palavra(4000), 4000},
        {"8,000 characters after a short word", QStringLiteral("Uso: ") + palavra(8000), 8000},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const quint64 antes = measuredCharacters();
        const QStringList linhas = wrapText(c.texto, f, largura);
        // The difference in measuredCharacters() counts the characters measured during this one
        // call; the 4,000-letter case may measure at most 24,000.
        const quint64 custo = measuredCharacters() - antes;
        EXPECT_LE(custo, quint64(6 * c.texto.size())) << custo;
        // Nothing lost, every line fits, and each cut piece is the longest
        // that fits.
        const QString sem = c.texto.mid(c.texto.size() - c.palavra);
        // Joining the lines without separators must end in the whole word, so the cuts neither
        // drop nor duplicate characters.
        EXPECT_EQ(linhas.join(QString()).right(c.palavra), sem);
        for (int i = 0; i < linhas.size(); ++i) {
            EXPECT_LE(textSize(linhas[i], f).width(), largura) << i;
            // The first line may stop before the word and the last holds the remainder, so only
            // middle pieces must be maximal: one more character would overflow.
            if (i > 0 && i + 1 < linhas.size()) {
                EXPECT_GT(textSize(linhas[i] + linhas[i + 1].left(1), f).width(), largura) << i;
            }
        }
        // A lower bound on the line count; 500 letters must give more than 8 lines.
        EXPECT_GT(linhas.size(), c.palavra / 60);
    }
}

TEST(ReportOutput, PdfHoldsThePagesTexts)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(listing(20).layout(), pdf, &error)) << error.toStdString();
    // The PDF text is split at form feeds, one piece per page; SkipEmptyParts discards the empty
    // piece after the last feed.
    const QStringList pages = testenv::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("TÍTULO")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("linha 7")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("linha 8")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("TOTAL")));

    // The subdirectory "nada" does not exist in the temporary directory, so writing fails and must
    // fill in error.
    EXPECT_FALSE(writePdf(listing(1).layout(), dir.filePath(QStringLiteral("nada/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutput, RtfEscapesEveryValueAndBreaksPages)
{
    BandReport r;
    r.data.rowCount = [] { return 2; };
    auto row = std::make_shared<int>(0);
    r.data.moveTo = [row](int i) { *row = i; };
    Band &b = r.addBand(BandType::Detail, 50);
    b.forceNewPage = true;
    // Two texts on one band line: "direita" at x 200 and the escaped text at x 0, one pixel lower.
    b.addText(QRectF(200, 0, 100, 20), QStringLiteral("direita"));
    b.addText(QRectF(0, 1, 100, 20), QStringLiteral("{chave} \\barra\\ São"));
    const QByteArray rtf = toRtf(r.layout());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    // The text at the lower x is written first, with "direita" after a \tab; braces and
    // backslashes come out escaped, and "ã" as \'e3.
    EXPECT_TRUE(rtf.contains(" \\{chave\\} \\\\barra\\\\ S\\'e3o}\\tab {\\fs16 direita}\\par")) << rtf.constData();
    // Two rows, each forcing a new page, give two pages with one \page between them.
    EXPECT_EQ(rtf.count("\\page"), 1);
    // Braces balance: a stray one would end the document early.
    EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
}

TEST(ReportOutput, SpreadsheetHasOneRowPerLineAndAColumnPerPosition)
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("l.xls"));
    QString error;
    ASSERT_TRUE(writeXls(listing(3).layout(), xls, &error)) << error.toStdString();
    sheet::SheetData s;
    ASSERT_TRUE(sheet::readXls(xls, &s, 0, &error)) << error.toStdString();
    // Header, title, three details, summary, footer (number and count).
    ASSERT_EQ(s.rowCount(), 7);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("CABEÇALHO"));
    EXPECT_EQ(s.text(1, 0), QStringLiteral("TÍTULO"));
    // The detail's field sits 10 px right of the other texts, so it gets its own column.
    EXPECT_EQ(s.text(2, 1), QStringLiteral("linha 0"));  // 10 px further right
    EXPECT_EQ(s.text(4, 1), QStringLiteral("linha 2"));
    EXPECT_EQ(s.text(5, 0), QStringLiteral("TOTAL"));
    EXPECT_EQ(s.text(6, 0), QStringLiteral("1"));
}
