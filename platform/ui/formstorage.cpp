/*
 * Reads and rewrites a small INI-style placement file for FormStorage: readLines loads it as
 * Latin-1 text, isSectionHeader and keyOf split it into sections and keys, and writeSection
 * rebuilds one section and replaces the file through QSaveFile. save rewrites the section whole
 * from the form's placement plus the stored properties, while saveProps merges only the property
 * lines into it. restore and restoreProps read each key back with readValue, which rereads the
 * file on every call. Sections, keys and property names match in any letter case.
 */
#include "platform/ui/formstorage.h"
#include "platform/ui/screenfit.h"
#include <QFile>
#include <QMetaProperty>
#include <QSaveFile>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {

struct IniLine
{
    QString section;  // the section this line belongs to (upper case)
    QString text;
};

// Returns the lines without their CR LF or LF endings, and without the empty line that a final
// line break leaves. A file that cannot be opened or is over 64 KiB sets *ok false and gives no
// lines, which the callers here treat as an empty file.
QStringList readLines(const QString &fileName, bool *ok)
{
    QFile f(fileName);
    // A placement file is a few lines; anything bigger is not one.
    constexpr qint64 kMostBytes = 64 * 1024;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMostBytes) {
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

// Trims both the line and the name between the brackets: "  [ Form1 ] " gives "Form1", and "[]"
// gives an empty name.
bool isSectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Any part that does not parse empties the whole result: "10, 20,810,620" gives four values, while
// "10,x" or an empty text gives none.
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

using Entries = QList<QPair<QString, QString>>;

// A line with no '=', or with '=' as its first character, gives an empty key.
QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

// Rewrites one section of the file, keeping every other section. With
// `whole` the section holds exactly `entries`; otherwise the entries replace
// their own keys and the section's other lines stay ahead of them.
bool writeSection(const QString &fileName, const QString &section, const Entries &entries, bool whole)
{
    auto ours = [&](const QString &line) {
        const QString key = keyOf(line);
        for (const auto &e : entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    auto body = [&](const QStringList &kept) {
        QStringList b{QStringLiteral("[%1]").arg(section)};
        b << kept;
        for (const auto &e : entries)
            b << e.first + QLatin1Char('=') + e.second;
        return b;
    };

    bool ok = false;
    const QStringList old = readLines(fileName, &ok);
    QStringList out;
    QStringList kept;
    int at = -1;  // where our section goes
    bool inOurs = false;
    // Lines outside the section pass through unchanged. Every header of the section is dropped and
    // only the first one's place is remembered, so a repeated section is merged there. Inside the
    // section, whole drops every line; otherwise blank lines and lines whose keys are being
    // written are dropped. Example: [A] x=1 [Form] Flags=0 Old=5 with entry Flags=1, not whole,
    // gives [A] x=1 [Form] Old=5 Flags=1.
    for (const QString &l : old) {
        QString name;
        if (isSectionHeader(l, &name)) {
            inOurs = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inOurs) {
                if (at < 0)
                    at = out.size();
                continue;
            }
        }
        if (!inOurs)
            out << l;
        else if (!whole && !l.trimmed().isEmpty() && !ours(l))
            kept << l;
    }
    // A new section goes at the end, after a blank line unless the file already ends with one.
    if (at < 0) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        at = out.size();
    }
    const QStringList b = body(kept);
    for (int i = 0; i < b.size(); ++i)
        out.insert(at + i, b[i]);

    // QSaveFile replaces the old file only on commit, so a failed write leaves it as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    return f.commit();
}

// Finds the declared property whose name matches in any letter case and returns that property's
// own spelling; otherwise returns the name as given.
QByteArray qtPropertyName(const QObject *control, const QString &property)
{
    const QMetaObject *mo = control->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (property.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0)
            return mo->property(i).name();
    return property.toLatin1();
}

QString textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// The stored text read back in the property's type; invalid when it does not
// read as one.
QVariant valueOf(const QString &text, const QVariant &like)
{
    // For bool, int and double, an empty or unparsable text gives an invalid variant; every other
    // type gets the text back untrimmed.
    const QString t = text.trimmed();
    switch (like.typeId()) {
    case QMetaType::Bool:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return {};
    case QMetaType::Int: {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case QMetaType::Double: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    default:
        return text;
    }
}

} // namespace

FormStorage::FormStorage(QObject *parent) : QObject(parent) {}

QString FormStorage::sectionFor(const QWidget *form) const
{
    if (!m_section.isEmpty())
        return m_section;
    return form && !form->objectName().isEmpty() ? form->objectName() : QStringLiteral("Form");
}

// Returns the untrimmed text after '=' of the first matching line. Lines before any header match
// only an empty section, and a missing file, section or key gives an empty string.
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

bool FormStorage::save(QWidget *form, const QList<const QObject *> &leaveAlone)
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
    // When the normal rectangle is not valid, the current geometry is stored instead.
    if (!frame.isValid())
        frame = form->geometry();
    const int dpi = form->logicalDpiX() > 0 ? form->logicalDpiX() : 96;

    // Width and height become exclusive right and bottom edges: left 10, top 20 and a size of 800
    // by 600 give NormPos=10,20,810,620.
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

    // Because the section is rewritten whole, any other line it held, such as a property that is
    // no longer added, is dropped.
    Entries entries;
    for (const QString &l : body)
        entries.append({keyOf(l), l.mid(l.indexOf(QLatin1Char('=')) + 1)});
    entries << propEntries(section, leaveAlone);
    return writeSection(m_fileName, section, entries, true);
}

bool FormStorage::restore(QWidget *form, const QList<const QObject *> &leaveAlone)
{
    if (!form || m_fileName.isEmpty())
        return false;
    const QString section = sectionFor(form);
    // Properties are applied first, even when the placement turns out to be unreadable.
    restoreProps(form, leaveAlone);
    const QList<int> pos = parseInts(readValue(m_fileName, section, QStringLiteral("NormPos")));
    bool showOk = false;
    const int showCmd = readValue(m_fileName, section, QStringLiteral("ShowCmd")).trimmed().toInt(&showOk);
    if (pos.size() != 4 && !showOk)
        return false;
    // Edges kept for another screen, or written by hand, come within this
    // one before the window takes them.
    if (pos.size() == 4 && pos[2] > pos[0] && pos[3] > pos[1]) {
        // Widths are computed in 64 bits: left -2147483648 and right 2147483647 give 4294967295,
        // which overflows int. Child widgets get the size capped at QWIDGETSIZE_MAX.
        const qint64 w = qint64(pos[2]) - pos[0];
        const qint64 h = qint64(pos[3]) - pos[1];
        if (form->isWindow())
            placeWithinScreen(form, pos[0], pos[1], w, h, true);
        else
            form->setGeometry(QRect(pos[0], pos[1], int(std::min<qint64>(w, QWIDGETSIZE_MAX)),
                                    int(std::min<qint64>(h, QWIDGETSIZE_MAX))));
    }
    if (showOk) {
        // Only the minimised and maximised bits are replaced; ShowCmd 1, or a number not listed,
        // leaves the window normal.
        Qt::WindowStates state = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (showCmd == SwShowMaximized)
            state |= Qt::WindowMaximized;
        else if (showCmd == SwShowMinimized)
            state |= Qt::WindowMinimized;
        form->setWindowState(state);
    }
    return true;
}

void FormStorage::addStoredProp(QObject *control, const QString &property, const QVariant &defaultValue)
{
    if (!control)
        return;
    StoredProp p;
    p.control = control;
    p.name = qtPropertyName(control, property);
    // The key keeps the caller's spelling of the property, while name holds the Qt spelling.
    p.key = control->objectName() + QLatin1Char('.') + property;
    // Without a valid default, the control's value at this moment becomes the default.
    p.defaultValue = defaultValue.isValid() ? defaultValue : control->property(p.name.constData());
    m_props.append(p);
}

QList<QPair<QString, QString>> FormStorage::propEntries(const QString &section,
                                                        const QList<const QObject *> &leaveAlone) const
{
    Entries entries;
    for (const StoredProp &p : m_props) {
        if (!p.control)
            continue;
        if (leaveAlone.contains(p.control.data())) {
            // Carried over as the file has it (a whole-section write would
            // drop it otherwise).
            bool present = false;
            bool ok = false;
            // The file is reread for each such control. The first line in the section with the
            // control's key is copied as it stands; if there is no such line, the control gets no
            // entry.
            for (const QString &l : readLines(m_fileName, &ok)) {
                QString name;
                if (isSectionHeader(l, &name))
                    present = name.compare(section, Qt::CaseInsensitive) == 0;
                else if (present && keyOf(l).compare(p.key, Qt::CaseInsensitive) == 0) {
                    entries.append({p.key, l.mid(l.indexOf(QLatin1Char('=')) + 1)});
                    break;
                }
            }
            continue;
        }
        entries.append({p.key, textOf(p.control->property(p.name.constData()))});
    }
    return entries;
}

bool FormStorage::saveProps(const QWidget *form, const QList<const QObject *> &leaveAlone)
{
    if (m_fileName.isEmpty())
        return false;
    const QString section = sectionFor(form);
    const Entries entries = propEntries(section, leaveAlone);
    // Nothing to write: leave the file exactly as it is.
    if (entries.isEmpty())
        return true;
    // The entries are merged, so the placement lines and the section's other keys stay.
    return writeSection(m_fileName, section, entries, false);
}

void FormStorage::restoreProps(const QWidget *form, const QList<const QObject *> &leaveAlone)
{
    if (m_fileName.isEmpty())
        return;
    const QString section = sectionFor(form);
    for (const StoredProp &p : m_props) {
        if (!p.control || leaveAlone.contains(p.control.data()))
            continue;
        // Each property rereads the file; a value that does not read in the default's type gives
        // the default.
        const QVariant v = valueOf(readValue(m_fileName, section, p.key), p.defaultValue);
        p.control->setProperty(p.name.constData(), v.isValid() ? v : p.defaultValue);
    }
}

} // namespace ui
