#include "platform/ui/formstorage.h"
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QWidget>

namespace ui {

namespace {

struct IniLine
{
    QString section;  // the section this line belongs to (upper case)
    QString text;
};

QStringList readLines(const QString &fileName, bool *ok)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    const QString all = QString::fromLatin1(f.readAll());
    QStringList lines = all.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

QList<int> parseInts(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        out << v;
    }
    return out;
}

} // namespace

FormStorage::FormStorage(QObject *parent) : QObject(parent) {}

QString FormStorage::sectionFor(const QWidget *form) const
{
    if (!m_section.isEmpty())
        return m_section;
    return form && !form->objectName().isEmpty() ? form->objectName() : QStringLiteral("Form");
}

QString FormStorage::readValue(const QString &fileName, const QString &section, const QString &key)
{
    bool ok = false;
    const QStringList lines = readLines(fileName, &ok);
    QString current;
    for (const QString &l : lines) {
        QString name;
        if (isSectionHeader(l, &name)) {
            current = name;
            continue;
        }
        if (current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

bool FormStorage::save(QWidget *form)
{
    if (!form || m_fileName.isEmpty())
        return false;
    const QString section = sectionFor(form);

    int showCmd = SwShowNormal;
    if (form->isMinimized())
        showCmd = SwShowMinimized;
    else if (form->isMaximized())
        showCmd = SwShowMaximized;
    // The normal rectangle, also when the window is maximised or minimised.
    QRect frame = form->isWindow() ? form->normalGeometry() : form->geometry();
    if (!frame.isValid())
        frame = form->geometry();
    const int dpi = form->logicalDpiX() > 0 ? form->logicalDpiX() : 96;

    QStringList body;
    body << QStringLiteral("Flags=0")
         << QStringLiteral("ShowCmd=%1").arg(showCmd)
         << QStringLiteral("MinMaxPos=-1,-1,-1,-1")
         << QStringLiteral("NormPos=%1,%2,%3,%4")
                .arg(frame.left())
                .arg(frame.top())
                .arg(frame.left() + frame.width())
                .arg(frame.top() + frame.height())
         << QStringLiteral("PixelsPerInch=%1").arg(dpi);

    // Keep every other section; replace ours in place (or append it).
    bool ok = false;
    const QStringList old = readLines(m_fileName, &ok);
    QStringList out;
    bool inOurs = false;
    bool written = false;
    for (const QString &l : old) {
        QString name;
        if (isSectionHeader(l, &name)) {
            inOurs = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inOurs && !written) {
                out << QStringLiteral("[%1]").arg(section) << body;
                written = true;
            }
            if (inOurs)
                continue;
        }
        if (!inOurs)
            out << l;
    }
    if (!written) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        out << QStringLiteral("[%1]").arg(section) << body;
    }

    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    return f.commit();
}

bool FormStorage::restore(QWidget *form)
{
    if (!form || m_fileName.isEmpty())
        return false;
    const QString section = sectionFor(form);
    const QList<int> pos = parseInts(readValue(m_fileName, section, QStringLiteral("NormPos")));
    bool showOk = false;
    const int showCmd = readValue(m_fileName, section, QStringLiteral("ShowCmd")).trimmed().toInt(&showOk);
    if (pos.size() != 4 && !showOk)
        return false;
    if (pos.size() == 4 && pos[2] > pos[0] && pos[3] > pos[1]) {
        form->setGeometry(QRect(pos[0], pos[1], pos[2] - pos[0], pos[3] - pos[1]));
    }
    if (showOk) {
        Qt::WindowStates state = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (showCmd == SwShowMaximized)
            state |= Qt::WindowMaximized;
        else if (showCmd == SwShowMinimized)
            state |= Qt::WindowMinimized;
        form->setWindowState(state);
    }
    return true;
}

} // namespace ui
