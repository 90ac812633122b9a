#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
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

QSizeF textSize(const QString &text, const Font &font)
{
    installFontAliases();
    QImage &dev = const_cast<QImage &>(referenceDevice());
    QFontMetricsF fm(qtFont(font, dev.logicalDpiY()), &dev);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString &l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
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
        if (width <= 0 || fm.horizontalAdvance(paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w) {
            QString word = words[w];
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                out << line;
                line.clear();
            }
            // A word wider than the box alone is cut where it must be.
            while (fm.horizontalAdvance(word) > width && word.size() > 1) {
                int n = word.size() - 1;
                while (n > 1 && fm.horizontalAdvance(word.left(n)) > width)
                    --n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        out << line;
    }
    return out;
}

} // namespace report
