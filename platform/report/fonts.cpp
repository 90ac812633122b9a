#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <atomic>
#include <vector>
#include <QRegularExpression>
#include <fontconfig/fontconfig.h>

static void initReportResources() { Q_INIT_RESOURCE(fonts); }

namespace report {

namespace {

struct Aliases
{
    QByteArray conf;
    QHash<QString, QString> families;  // lower-case name -> free family
};

// The alias file is read once; the same table resolves names for Qt, so
// drawing never depends on which fonts fontconfig happens to find first.
const Aliases &aliases()
{
    static const Aliases a = [] {
        initReportResources();
        Aliases r;
        QFile f(QStringLiteral(":/report/salvora-fonts.conf"));
        if (f.open(QIODevice::ReadOnly))
            r.conf = f.readAll();
        static const QRegularExpression re(QStringLiteral(
            "<alias[^>]*>\\s*<family>([^<]+)</family>\\s*<prefer>\\s*<family>([^<]+)</family>"));
        auto it = re.globalMatch(QString::fromUtf8(r.conf));
        while (it.hasNext()) {
            const auto m = it.next();
            r.families.insert(m.captured(1).trimmed().toLower(), m.captured(2).trimmed());
        }
        return r;
    }();
    return a;
}

} // namespace

void installFontAliases()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    done = true;
    const Aliases &a = aliases();
    if (a.conf.isEmpty())
        return;
    FcConfig *config = FcConfigGetCurrent();
    if (config)
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(a.conf.constData()), FcFalse);
}

QString aliasedFamily(const QString &family)
{
    return aliases().families.value(family.trimmed().toLower(), family);
}

QFont qtFont(const Font &font, double dpi)
{
    QFont f(aliasedFamily(font.family));
    // Sized so that, under a painter scaled to 96-dpi page pixels, the text
    // has its point size on any device.
    f.setPointSizeF(font.pointSize > 0 ? font.pointSize * PxPerInch / dpi : 8 * PxPerInch / dpi);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    // Unhinted outlines measure the same at every resolution: what the
    // preview lays out is what the printer and the PDF get.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

static const QImage &referenceDevice()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = qRound(PxPerInch / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

namespace {

std::atomic<quint64> g_measured{0};

// Every measurement of the layout goes through here, so what a layout costs
// can be read (measuredCharacters).
double advance(const QFontMetricsF &fm, const QString &text)
{
    g_measured += quint64(text.size());
    return fm.horizontalAdvance(text);
}

} // namespace

quint64 measuredCharacters() { return g_measured.load(); }

QSizeF textSize(const QString &text, const Font &font)
{
    installFontAliases();
    QImage &dev = const_cast<QImage &>(referenceDevice());
    QFontMetricsF fm(qtFont(font, dev.logicalDpiY()), &dev);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString &l : lines)
        w = std::max(w, advance(fm, l));
    return QSizeF(w, fm.lineSpacing() * lines.size());
}

} // namespace report

namespace report {

double lineHeight(const Font &font)
{
    installFontAliases();
    QImage &dev = const_cast<QImage &>(referenceDevice());
    return QFontMetricsF(qtFont(font, dev.logicalDpiY()), &dev).lineSpacing();
}

namespace {

// Cuts `word`, wider than `width` on its own, into the longest pieces that
// fit (one character at least), appending all but the last to `out`; the
// last, which fits, is returned for the line to go on with. Each character
// is measured once and the cuts are found on the running sum; each piece is
// then measured whole (shaping and kerning may differ from the sum) and
// shortened while it does not fit. So the cost grows with the word, not with
// its square. A surrogate pair is never split.
QString cutWord(const QFontMetricsF &fm, const QString &word, double width, QStringList &out)
{
    std::vector<int> starts;
    std::vector<double> widths;
    for (int i = 0; i < word.size();) {
        const int len = word[i].isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate() ? 2 : 1;
        starts.push_back(i);
        widths.push_back(advance(fm, word.mid(i, len)));
        i += len;
    }
    const size_t units = widths.size();
    starts.push_back(word.size());
    auto piece = [&](size_t from, size_t to) { return word.mid(starts[from], starts[to] - starts[from]); };
    size_t from = 0;
    for (;;) {
        size_t to = from;
        double sum = 0;
        while (to < units && sum + widths[to] <= width)
            sum += widths[to++];
        if (to == from)
            to = from + 1;
        while (to > from + 1 && advance(fm, piece(from, to)) > width)
            --to;
        if (to >= units)
            return piece(from, units);
        out << piece(from, to);
        from = to;
    }
}

} // namespace

QStringList wrapText(const QString &text, const Font &font, double width)
{
    installFontAliases();
    QImage &dev = const_cast<QImage &>(referenceDevice());
    const QFontMetricsF fm(qtFont(font, dev.logicalDpiY()), &dev);
    QStringList out;
    QString source = text;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : source.split(QLatin1Char('\n'))) {
        if (width <= 0 || advance(fm, paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w) {
            const QString &word = words[w];
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (advance(fm, candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                out << line;
                line.clear();
            }
            // A word wider than the box alone is cut where it must be.
            line = word.size() > 1 && advance(fm, word) > width ? cutWord(fm, word, width, out) : word;
        }
        out << line;
    }
    return out;
}

QStringList cutWord(const QString &word, const Font &font, double width)
{
    if (word.isEmpty())
        return {word};
    installFontAliases();
    QImage &dev = const_cast<QImage &>(referenceDevice());
    const QFontMetricsF fm(qtFont(font, dev.logicalDpiY()), &dev);
    QStringList out;
    const QString last = cutWord(fm, word, width, out);
    out << last;
    return out;
}

} // namespace report
