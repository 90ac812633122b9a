/*
 * Keeps the number in m_value, with m_empty for a field that holds none, and shows formatFloat's
 * text out of focus and editText's bare number while editing. Focus-in or any key starts editing;
 * focus-out rounds the typed value and shows it formatted. Text typed or set from outside is
 * parsed back by textWasChanged, and the widget's own writes raise m_updating to skip that.
 */
#include "platform/ui/calcedit.h"
#include "platform/ui/errorsink.h"
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <cmath>

namespace ui {

namespace {
const QString kPattern = QStringLiteral("#0,.");
}

CalcEdit::CalcEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, ui::guarded(this, &CalcEdit::textWasChanged));
}

// The first run of pattern characters is the number, and the text before and after it is kept:
// "R$#,##0.00" with 1234.56 gives prefix "R$", one minimum integer digit, two fixed decimals and
// grouping, so "R$1.234,56".
QString CalcEdit::formatFloat(const QString &format, double value)
{
    QString fmt = format.isEmpty() ? QStringLiteral(",0.##") : format;
    int start = 0;
    while (start < fmt.size() && !kPattern.contains(fmt[start]))
        ++start;
    int end = start;
    while (end < fmt.size() && kPattern.contains(fmt[end]))
        ++end;
    const QString prefix = fmt.left(start);
    const QString suffix = fmt.mid(end);
    const QString pattern = fmt.mid(start, end - start);
    if (pattern.isEmpty())
        return prefix + suffix;

    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString decPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));

    const bool negative = value < 0;
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString ip = digits, dp;
    const int p = digits.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        ip = digits.left(p);
        dp = digits.mid(p + 1);
    }
    // Optional '#' decimals drop trailing zeros: ",0.##" shows 2.5 as "2,5" and 2 as "2".
    while (dp.size() > minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands) {
        // Points are inserted from the right in steps of three: "1234567" becomes "1.234.567".
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char('.'));
    }
    QString number = ip;
    if (!dp.isEmpty())
        number += QLatin1Char(',') + dp;
    if (number.isEmpty())
        number = QStringLiteral("0");
    // A value that rounds to zero at maxDec decimals gets no minus sign (-0.001 with ",0.00" shows
    // "0,00"); otherwise the minus goes before the prefix.
    const bool isZero = std::fabs(value) < 0.5 * std::pow(10.0, -maxDec);
    return (negative && !isZero ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

// Digits are kept, the first comma becomes the decimal point, a minus anywhere makes the number
// negative, and all else is skipped: "R$1.234,56" reads 1234.56 and "1,2,3" reads 1.23.
double CalcEdit::parseNumber(const QString &text, bool *ok)
{
    QString t;
    bool digits = false;
    bool negative = false;
    for (QChar c : text) {
        if (c.isDigit()) {
            t += c;
            digits = true;
        } else if (c == QLatin1Char(',')) {
            if (!t.contains(QLatin1Char('.')))
                t += QLatin1Char('.');
        } else if (c == QLatin1Char('-')) {
            negative = true;
        }
    }
    if (ok)
        *ok = digits;
    if (!digits)
        return 0;
    const double v = t.toDouble();
    return negative ? -v : v;
}

void CalcEdit::setValue(double value)
{
    // Rounds to m_decimals first: 1.236 with two decimals becomes round(123.6)/100 = 1.24; a field
    // that was empty always reports a change.
    const double factor = std::pow(10.0, m_decimals);
    value = std::round(value * factor) / factor;
    const bool changed = m_empty || value != m_value;
    m_value = value;
    m_empty = false;
    m_editing ? void(QLineEdit::setText(editText())) : showValue();
    if (changed)
        emit valueChanged(m_value);
}

void CalcEdit::clear()
{
    const bool changed = !m_empty || m_value != 0;
    m_updating = true;
    QLineEdit::clear();
    m_updating = false;
    m_value = 0;
    m_empty = true;
    if (changed)
        emit valueChanged(0);
}

void CalcEdit::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    if (!m_editing)
        showValue();
}

void CalcEdit::setDecimals(int decimals) { m_decimals = qBound(0, decimals, 10); }

QString CalcEdit::editText() const
{
    if (m_empty)
        return QString();
    // Fixed decimals with trailing zeros and a bare point trimmed, then the decimal comma without
    // grouping: 1234.5 gives "1234,5" and 3 gives "3".
    QString s = QString::number(m_value, 'f', m_decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

void CalcEdit::showValue()
{
    m_updating = true;
    QLineEdit::setText(m_empty ? QString() : formatFloat(m_displayFormat, m_value));
    m_updating = false;
}

void CalcEdit::textWasChanged(const QString &text)
{
    if (m_updating)
        return;
    // Typed, or set from outside through QLineEdit: read the value back.
    bool ok = false;
    const double v = parseNumber(text, &ok);
    // A text without digits, such as "-" or ",", leaves the field empty with value 0.
    const bool changed = ok != !m_empty || v != m_value;
    m_empty = !ok;
    m_value = ok ? v : 0;
    if (changed)
        emit valueChanged(m_value);
}

void CalcEdit::enterEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    m_updating = true;
    QLineEdit::setText(editText());
    m_updating = false;
    // Accepts an optional leading minus, digits and at most one comma; focus-out deletes the
    // validator again.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9]*(,[0-9]*)?$")), this));
    selectAll();
}

void CalcEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    enterEditing();
}

void CalcEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_editing)
        return;
    m_editing = false;
    delete validator();
    setValidator(nullptr);
    // setValue rounds what was typed to m_decimals and reports any change; showValue also covers
    // an empty field, clearing leftover text such as "-".
    if (!m_empty)
        setValue(m_value);
    showValue();
}

void CalcEdit::keyPressEvent(QKeyEvent *event)
{
    enterEditing();
    // A typed point is resent as a comma with the same modifiers, so "1.5" is typed as "1,5".
    if (event->text() == QLatin1String(".")) {
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","));
        QLineEdit::keyPressEvent(&comma);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
