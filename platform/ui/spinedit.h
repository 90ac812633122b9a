#pragma once
#include <QDoubleSpinBox>

namespace ui {

// A spin edit for whole or decimal numbers, with the decimal comma. Minimum
// and maximum both 0 mean "no limit". Clearing empties the text and leaves
// the value at 0.
class SpinEdit : public QDoubleSpinBox
{
    Q_OBJECT
public:
    enum ValueType { Integer, Float };
    Q_ENUM(ValueType)

    explicit SpinEdit(QWidget *parent = nullptr);

    ValueType valueType() const { return m_type; }
    void setValueType(ValueType type);

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    void setMinValue(double v);
    void setMaxValue(double v);
    double increment() const { return singleStep(); }
    void setIncrement(double v) { setSingleStep(v); }
    int asInteger() const { return qRound(value()); }

    void clear() override;

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void applyRange();
    ValueType m_type = Integer;
    double m_min = 0;
    double m_max = 0;
};

} // namespace ui
