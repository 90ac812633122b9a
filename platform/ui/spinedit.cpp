/*
 * A double spin box that reads and writes numbers with a decimal comma, whole numbers shown with
 * no decimals; range, parsing and validation all go through the overrides below.
 */
#include "platform/ui/spinedit.h"
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <limits>

namespace ui {

SpinEdit::SpinEdit(QWidget *parent) : QDoubleSpinBox(parent)
{
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    setKeyboardTracking(true);
    setValueType(Integer);
    applyRange();
    setValue(0);
}

void SpinEdit::setValueType(ValueType type)
{
    m_type = type;
    setDecimals(type == Integer ? 0 : 2);
}

void SpinEdit::setMinValue(double v)
{
    m_min = v;
    applyRange();
}

void SpinEdit::setMaxValue(double v)
{
    m_max = v;
    applyRange();
}

void SpinEdit::applyRange()
{
    if (m_min == 0 && m_max == 0)
        setRange(-1e15, 1e15);
    else
        setRange(m_min, qMax(m_min, m_max));
}

void SpinEdit::clear()
{
    setValue(0);
    lineEdit()->clear();
}

QString SpinEdit::textFromValue(double value) const
{
    if (m_type == Integer)
        return QString::number(qRound64(value));
    // 1234.5 with two decimals gives "1234,50".
    return QString::number(value, 'f', decimals()).replace(QLatin1Char('.'), QLatin1Char(','));
}

double SpinEdit::valueFromText(const QString &text) const
{
    QString t = text.trimmed();
    // Dots are dropped as group marks: "1.234,5" becomes "1234.5".
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

QValidator::State SpinEdit::validate(QString &input, int &pos) const
{
    const QString t = input.trimmed();
    // An empty or lone minus text stays editable so a number can still be typed.
    if (t.isEmpty() || t == QLatin1String("-"))
        return QValidator::Intermediate;
    static const QRegularExpression intRe(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression floatRe(QStringLiteral("^-?[0-9]*(,[0-9]*)?$"));
    if (!(m_type == Integer ? intRe : floatRe).match(t).hasMatch())
        return QValidator::Invalid;
    const double v = valueFromText(t);
    // Out of range is Intermediate, not Invalid: with minimum 10, typing "1" is kept on the way to
    // "15".
    if (v < minimum() || v > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

} // namespace ui
