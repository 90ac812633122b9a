/*
 * Translates the forms' edit masks into Qt input masks and moves values between their stored form
 * and the widget's display. parseMask splits a mask into positions, the save and blank fields, and
 * a Qt mask in which every input position is optional. layOut places a value into the display
 * string, and text() reverses it by reading QLineEdit's display text, turning blanks into spaces
 * and dropping literals when the mask says so. setEditMask copies the parsed fields onto the
 * widget, and setText, text(), isEmptyMasked and emptyText all read them. formatMaskText uses the
 * same parsing and layout without a widget.
 */
#include "platform/ui/maskedit.h"

namespace ui {

namespace {

// Characters that carry a meaning in Qt's own input masks and must be escaped
// when they are literals of ours.
bool isQtMaskSpecial(QChar c)
{
    // A literal '-' passes into the Qt mask as it is, while a literal '9' must be written "\9" so
    // Qt does not read it as a digit position.
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

// Required and optional mask characters map to the same optional Qt class, so '0' and '9' both
// become '0'; what a stored value may place at a position is checked later by accepts().
QChar qtMaskChar(QChar c)
{
    // Every position is optional for Qt, so that a blank is a valid value at
    // any place and a stored value with gaps is placed where it belongs.
    switch (c.unicode()) {
    case 'L': case 'l': return QLatin1Char('a');
    case 'A': case 'a': return QLatin1Char('n');
    case 'C': case 'c': return QLatin1Char('x');
    case '0': case '9': return QLatin1Char('0');
    case '#': return QLatin1Char('#');
    default: return QLatin1Char('x');
    }
}

} // namespace

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent) {}

MaskEdit::MaskEdit(const QString &editMask, QWidget *parent) : QLineEdit(parent) { setEditMask(editMask); }

// Example: "!(99)9999-9999;1;_" gives 13 positions, leadingBlanks set, literals saved (the save
// field is not "0"), blank '_', and the Qt mask "(00)0000-0000;_"; '(' ')' and '-' need no escape.
MaskEdit::ParsedMask MaskEdit::parseMask(const QString &editMask)
{
    ParsedMask m;
    if (editMask.isEmpty())
        return m;

    // The body ends at the first ';' that is not escaped.
    int end = -1;
    // A backslash skips the character after it, so "\;" stays inside the body as a literal
    // semicolon.
    for (int i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (editMask[i] == QLatin1Char(';')) {
            end = i;
            break;
        }
    }
    const QString body = end < 0 ? editMask : editMask.left(end);
    // Only the first character of the save field counts, and an empty save field keeps the
    // default. The blank is the character right after the second ';', so "999;0;" keeps '_'.
    if (end >= 0) {
        const QString rest = editMask.mid(end + 1);
        const int sep = rest.indexOf(QLatin1Char(';'));
        const QString save = sep < 0 ? rest : rest.left(sep);
        if (!save.isEmpty())
            m.saveLiterals = save[0] != QLatin1Char('0');
        if (sep >= 0 && sep + 1 < rest.size())
            m.blank = rest[sep + 1];
    }

    // caseMode is the mask's rule in force; qtCase is the rule last written into the Qt mask. Qt's
    // case marker is written only in front of the next input position, so a run of positions under
    // one rule gets a single marker.
    int caseMode = 0;
    QString qt;
    int qtCase = 0;
    auto setQtCase = [&](int wanted) {
        if (wanted == qtCase)
            return;
        qt += wanted == 1 ? QLatin1Char('>') : wanted == 2 ? QLatin1Char('<') : QLatin1Char('!');
        qtCase = wanted;
    };
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        Position p;
        switch (c.unicode()) {
        case '!':
            m.leadingBlanks = true;
            continue;
        // The pair "><" turns case changes off; a lone '>' upper-cases from here on.
        case '>':
            if (i + 1 < body.size() && body[i + 1] == QLatin1Char('<')) {
                caseMode = 0;
                ++i;
            } else {
                caseMode = 1;
            }
            continue;
        case '<':
            caseMode = 2;
            continue;
        case '\\':
            // A backslash at the very end of the body is dropped and takes no position.
            if (i + 1 >= body.size())
                continue;
            p.literal = true;
            p.ch = body[++i];
            break;
        case '_':
            p.literal = true;
            p.ch = QLatin1Char(' ');
            break;
        // Only these characters become input positions, each taking the case rule in force at that
        // point.
        case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
            p.ch = c;
            p.caseMode = caseMode;
            break;
        default:
            p.literal = true;
            p.ch = c;
            break;
        }
        m.positions << p;
        if (p.literal) {
            if (isQtMaskSpecial(p.ch))
                qt += QLatin1Char('\\');
            qt += p.ch;
        } else {
            setQtCase(p.caseMode);
            qt += qtMaskChar(p.ch);
        }
    }
    // A body holding only '!' or case markers gives no positions and an empty qtMask, which
    // setEditMask and isMasked treat as no mask.
    if (!m.positions.isEmpty())
        m.qtMask = qt + QLatin1Char(';') + m.blank;
    return m;
}

// Decides by the mask character alone; callers pass only input positions, since an escaped literal
// such as \9 also carries a mask character. Blanks never reach this check, because layOut tests
// isBlank first.
bool MaskEdit::accepts(const Position &p, QChar c)
{
    switch (p.ch.unicode()) {
    case '0': case '9': return c.isDigit();
    case '#': return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case 'L': case 'l': return c.isLetter();
    case 'A': case 'a': return c.isLetterOrNumber();
    case 'C': case 'c': return c.isPrint();
    default: return false;
    }
}

QChar MaskEdit::applyCase(const Position &p, QChar c)
{
    return p.caseMode == 1 ? c.toUpper() : p.caseMode == 2 ? c.toLower() : c;
}

QString MaskEdit::layOut(const ParsedMask &mask, const QString &value)
{
    const auto &pos = mask.positions;
    QString out;
    out.reserve(pos.size());
    // out starts as the empty display: each literal in its place, the blank character everywhere
    // else.
    for (const Position &p : pos)
        out += p.literal ? p.ch : mask.blank;

    // A space counts as unfilled as well as the blank character, because text() writes unfilled
    // positions as spaces.
    auto isBlank = [&](QChar c) { return c == QLatin1Char(' ') || c == mask.blank; };

    // A value that holds the literals at their places is read position by
    // position.
    bool positional = !value.isEmpty() && value.size() <= pos.size() &&
                      (mask.saveLiterals || value.size() == pos.size());
    bool anyLiteral = false;
    // Positional needs a value no longer than the mask, either saved literals or an exact length,
    // and every literal position the value covers holding that very literal.
    for (int i = 0; positional && i < value.size(); ++i) {
        if (pos[i].literal) {
            anyLiteral = true;
            if (value[i] != pos[i].ch)
                positional = false;
        }
    }
    if (positional && (anyLiteral || mask.saveLiterals)) {
        for (int i = 0; i < value.size(); ++i) {
            const Position &p = pos[i];
            if (p.literal)
                continue;
            const QChar c = value[i];
            if (!isBlank(c) && accepts(p, c))
                out[i] = applyCase(p, c);
        }
        return out;
    }

    // Otherwise the value's characters fill the input positions in order;
    // the mask's literals found in it are passed over.
    QString kept;
    for (QChar c : value) {
        bool isLiteral = false;
        for (const Position &p : pos)
            if (p.literal && p.ch == c && c != QLatin1Char(' ')) {
                isLiteral = true;
                break;
            }
        if (!isLiteral)
            kept += c;
    }
    QVector<int> inputs;
    for (int i = 0; i < pos.size(); ++i)
        if (!pos[i].literal)
            inputs << i;
    int slot = 0;
    // Example: mask "!999;0;_" and value "7": not positional, one kept character for three slots,
    // so slot starts at 2 and the display is "__7".
    if (mask.leadingBlanks && !mask.saveLiterals && kept.size() < inputs.size())
        slot = int(inputs.size() - kept.size());
    // A blank in the value uses up a slot and leaves it unfilled. A character the slot refuses is
    // dropped without using the slot, so the next accepted character takes it.
    for (QChar c : kept) {
        if (slot >= inputs.size())
            break;
        const Position &p = pos[inputs[slot]];
        if (isBlank(c)) {
            ++slot;
        } else if (accepts(p, c)) {
            out[inputs[slot]] = applyCase(p, c);
            ++slot;
        }
    }
    return out;
}

void MaskEdit::setEditMask(const QString &editMask)
{
    // An empty masked value stays empty (not its literals) without a mask.
    const QString current = isMasked() && isEmptyMasked() ? QString() : text();
    // current was read through text() under the old mask, so it is in the old stored form before
    // the fields are replaced.
    const ParsedMask m = parseMask(editMask);
    m_editMask = editMask;
    m_positions = m.positions;
    m_leadingBlanks = m.leadingBlanks;
    m_saveLiterals = m.saveLiterals;
    m_blank = m.blank;
    QLineEdit::setInputMask(m.qtMask);
    if (!m.qtMask.isEmpty())
        setMaxLength(int(m_positions.size()));
    // Called by its qualified name, so an override of the virtual setText is not run while the
    // mask is being changed.
    MaskEdit::setText(current);
}

QString MaskEdit::text() const
{
    if (!isMasked())
        return QLineEdit::text();
    // QLineEdit::displayText keeps the blank character at unfilled positions, which
    // QLineEdit::text would strip.
    const QString shown = QLineEdit::displayText();
    QString out;
    out.reserve(m_positions.size());
    for (int i = 0; i < m_positions.size(); ++i) {
        const Position &p = m_positions[i];
        if (p.literal) {
            if (m_saveLiterals)
                out += p.ch;
            continue;
        }
        // A display shorter than the mask counts its missing positions as unfilled.
        const QChar c = i < shown.size() ? shown[i] : m_blank;
        out += c == m_blank ? QChar(QLatin1Char(' ')) : c;
    }
    if (!m_saveLiterals) {
        // Without the literals the unfilled positions at the open end are
        // dropped, so an empty edit reads as an empty text.
        if (m_leadingBlanks) {
            int i = 0;
            // Example: "!999;0;_" showing "__7" gives "  7" and then "7", the value layOut took
            // in.
            while (i < out.size() && out[i] == QLatin1Char(' '))
                ++i;
            out.remove(0, i);
        } else {
            int n = int(out.size());
            while (n > 0 && out[n - 1] == QLatin1Char(' '))
                --n;
            out.truncate(n);
        }
    }
    return out;
}

void MaskEdit::setText(const QString &text)
{
    if (!isMasked()) {
        QLineEdit::setText(text);
        return;
    }
    ParsedMask m;
    m.positions = m_positions;
    m.leadingBlanks = m_leadingBlanks;
    m.saveLiterals = m_saveLiterals;
    m.blank = m_blank;
    QLineEdit::setText(layOut(m, text));
    // QLineEdit::setText leaves the cursor at the end, so it is moved back to the first position.
    setCursorPosition(0);
}

// Goes through setText, so a masked edit shows its literals and blanks rather than an empty line.
void MaskEdit::clear() { setText(QString()); }

// Literal positions are ignored, and a space counts as unfilled, the same rule text() uses.
bool MaskEdit::isEmptyMasked() const
{
    if (!isMasked())
        return QLineEdit::text().isEmpty();
    const QString shown = QLineEdit::displayText();
    for (int i = 0; i < m_positions.size(); ++i)
        if (!m_positions[i].literal && i < shown.size() && shown[i] != m_blank && shown[i] != QLatin1Char(' '))
            return false;
    return true;
}

// With literals left out the empty text is empty, since text() trims every unfilled position; with
// literals kept each input position reads as a space.
QString MaskEdit::emptyText() const
{
    if (!isMasked())
        return QString();
    QString out;
    for (const Position &p : m_positions) {
        if (p.literal) {
            if (m_saveLiterals)
                out += p.ch;
        } else if (m_saveLiterals) {
            out += QLatin1Char(' ');
        }
    }
    return out;
}

QString MaskEdit::formatMaskText(const QString &editMask, const QString &value)
{
    // Unlike setText, a mask that yields no positions returns the value unchanged.
    const ParsedMask m = parseMask(editMask);
    if (m.positions.isEmpty())
        return value;
    return layOut(m, value);
}

} // namespace ui
