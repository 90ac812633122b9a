#pragma once
#include <QLineEdit>

namespace ui {

// A number field with the decimal comma. Out of focus it shows the value in
// its display format ("R$#,##0.00" gives "R$1.234,56"; ",0.00" gives
// "1.234,56"); while it has the focus it shows the bare number ("1234,56")
// for typing. A point typed is taken as the decimal comma. An empty field
// has the value 0 and shows nothing.
class CalcEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CalcEdit(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    bool isEmpty() const { return m_empty; }

    // The format of the shown value: optional text before and after a number
    // pattern of '#', '0', ',' (thousands) and '.' (decimals), as "R$#,##0.00".
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    int decimals() const { return m_decimals; }
    // Typed values are rounded to this many decimals (2 by default).
    void setDecimals(int decimals);

    // No calculator pop-up is offered; kept so keyboard rules can ask.
    bool isPopupVisible() const { return false; }

    // `value` in a number format as above.
    static QString formatFloat(const QString &format, double value);
    // The number in a text typed or shown by a CalcEdit; ok false when it
    // holds no digit.
    static double parseNumber(const QString &text, bool *ok = nullptr);

public slots:
    void clear();

signals:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void enterEditing();
    void showValue();
    void textWasChanged(const QString &text);
    QString editText() const;

    double m_value = 0;
    bool m_empty = true;
    bool m_editing = false;
    bool m_updating = false;
    int m_decimals = 2;
    QString m_displayFormat = QStringLiteral(",0.##");
};

} // namespace ui
