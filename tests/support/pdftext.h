#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testenv {

// The text of a PDF as poppler's pdftotext reads it back, page breaks as
// form feeds; `layout` keeps the horizontal placement. Empty when the
// program is missing or fails (the caller's expectations then fail).
inline QString pdfText(const QString &pdf, bool layout = false)
{
    QProcess p;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testenv
