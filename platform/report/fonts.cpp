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
    return QSizeF(w, fm.height() * lines.size());
}

} // namespace report
