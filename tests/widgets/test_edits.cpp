// Date, number and spin edits, typed into as a user does.
#include "input.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/spinedit.h"
#include <QCalendarWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(DateEdit, EmptyTypedAndSetDates)
{
    ui::DateEdit e;
    // A fresh DateEdit shows its mask with spaces in every digit place (two for the day, two for
    // the month, four for the year), and that blank mask reads as an invalid date and as isEmpty.
    EXPECT_EQ(e.text(), QStringLiteral("  /  /    "));
    EXPECT_FALSE(e.date().isValid());
    EXPECT_TRUE(e.isEmpty());

    // Only digits are typed and the mask supplies the slashes, so "29022020" fills 29/02/2020. A
    // day its month does not have (31 February) or a field left partly filled gives an invalid
    // QDate, not a clamped or guessed one.
    const struct
    {
        const char *typed;
        QDate date;  // invalid: not a date
    } cases[] = {
        {"29022020", QDate(2020, 2, 29)},
        {"31022020", QDate()},
        {"01011900", QDate(1900, 1, 1)},
        {"0503", QDate()},  // partly typed
        {"31122099", QDate(2099, 12, 31)},
    };
    for (const auto &c : cases) {
        // Clearing before each case puts every case on a blank mask, so the partly typed case
        // holds only its own four digits.
        e.clear();
        input::type(&e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.date(), c.date) << c.typed << " -> " << e.text().toStdString();
    }

    // setDate writes day first, so 5 March 2021 shows as "05/03/2021". Setting an invalid QDate
    // brings back the blank mask rather than leaving the old text.
    e.setDate(QDate(2021, 3, 5));
    EXPECT_EQ(e.text(), QStringLiteral("05/03/2021"));
    EXPECT_EQ(e.date(), QDate(2021, 3, 5));
    e.setDate(QDate());
    EXPECT_EQ(e.text(), QStringLiteral("  /  /    "));
    // Text set from outside is read in the same day/month/year order, so "07/08/2022" is 7 August,
    // not 8 July.
    e.setText(QStringLiteral("07/08/2022"));
    EXPECT_EQ(e.date(), QDate(2022, 8, 7));
    e.clear();
    EXPECT_FALSE(e.date().isValid());
    EXPECT_EQ(e.text(), QStringLiteral("  /  /    "));
}

TEST(DateEdit, CalendarPopupFillsTheField)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *e = new ui::DateEdit(&form);
    layout->addWidget(e);
    input::activate(&form);

    e->setDate(QDate(2020, 1, 10));
    // The popup takes the field's date as the calendar's selection. A click on a day closes it and
    // writes that day into the field in the same dd/MM/yyyy text.
    EXPECT_FALSE(e->isPopupVisible());
    e->popupButton()->click();
    ASSERT_TRUE(e->isPopupVisible());
    EXPECT_EQ(e->calendar()->selectedDate(), QDate(2020, 1, 10));
    emit e->calendar()->clicked(QDate(2020, 1, 25));
    EXPECT_FALSE(e->isPopupVisible());
    EXPECT_EQ(e->date(), QDate(2020, 1, 25));
    EXPECT_EQ(e->text(), QStringLiteral("25/01/2020"));

    // Alt+Down opens it too; an empty field starts at today.
    e->clear();
    input::key(e, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(e->isPopupVisible());
    EXPECT_EQ(e->calendar()->selectedDate(), QDate::currentDate());
    e->hidePopup();
}

TEST(CalcEdit, FormatFloat)
{
    // Output always uses a point for thousands and a comma for decimals, whatever the format says.
    // A lone leading "," asks for grouping, "##" drops trailing zeros (12 gives "12"), "0" rounds
    // 3.7 to 4, and 0.005 rounds up to "0,01". Text around the pattern ("R$", " kg") is kept, and
    // an empty format behaves as grouped with two decimals.
    const struct
    {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {",0.00", 1234.56, "1.234,56"},
        {"R$#,##0.00", 1234.5, "R$1.234,50"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234567.891, "-1.234.567,89"},
        {"#,##0.00", 0.005, "0,01"},
        {",0.##", 12.5, "12,5"},
        {",0.##", 12, "12"},
        {"0", 3.7, "4"},
        {"0.00", 1234.5, "1234,50"},
        {"#,##0.00 kg", 2.25, "2,25 kg"},
        {"", 1500.25, "1.500,25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::CalcEdit::formatFloat(QString::fromLatin1(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST(CalcEdit, TypingShowsTheBareNumberAndLeavingFormatsIt)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *calc = new ui::CalcEdit(&form);
    auto *other = new QLineEdit(&form);
    layout->addWidget(calc);
    layout->addWidget(other);
    // The display format is set first, so the value set while another widget has focus shows
    // formatted.
    calc->setDisplayFormat(QStringLiteral("R$#,##0.00"));
    input::activate(&form);
    input::focus(other);

    // With focus elsewhere the text is formatted. Entering calc swaps in the bare number "1234,5",
    // with no prefix, no grouping and no padded zero.
    calc->setValue(1234.5);
    EXPECT_EQ(calc->text(), QStringLiteral("R$1.234,50"));

    input::focus(calc);
    ASSERT_TRUE(calc->hasFocus());
    EXPECT_EQ(calc->text(), QStringLiteral("1234,5"));
    // The whole text is selected on entry, so typing replaces it; a point is
    // the decimal comma; letters are refused.
    input::type(calc, QStringLiteral("98x7.25"));
    EXPECT_EQ(calc->text(), QStringLiteral("987,25"));
    EXPECT_DOUBLE_EQ(calc->value(), 987.25);

    // Leaving the field formats it again with the prefix and two decimals, and the value is
    // unchanged by the round trip.
    input::focus(other);
    EXPECT_EQ(calc->text(), QStringLiteral("R$987,25"));
    EXPECT_DOUBLE_EQ(calc->value(), 987.25);

    // clear leaves empty text, not "R$0,00", yet value() reads 0. isEmpty is what tells an empty
    // field from a zero.
    calc->clear();
    EXPECT_TRUE(calc->isEmpty());
    EXPECT_EQ(calc->text(), QString());
    EXPECT_DOUBLE_EQ(calc->value(), 0);

    // Text set from outside through the line edit is read back.
    static_cast<QLineEdit *>(calc)->setText(QStringLiteral("R$2.000,10"));
    EXPECT_DOUBLE_EQ(calc->value(), 2000.10);
    EXPECT_FALSE(calc->isEmpty());
}

TEST(CalcEdit, ValueChangedFiresOncePerChange)
{
    ui::CalcEdit calc;
    // Counting the calls: 10 fires, 10 again does not, 10.004 rounds to 10 and does not, 11 fires,
    // the first clear fires, and the second clear finds the field already empty. That makes three.
    int fired = 0;
    QObject::connect(&calc, &ui::CalcEdit::valueChanged, [&] { ++fired; });
    calc.setValue(10);
    calc.setValue(10);
    calc.setValue(10.004);  // rounds to the same value
    calc.setValue(11);
    calc.clear();
    calc.clear();
    EXPECT_EQ(fired, 3);
}

TEST(SpinEdit, TypedValuesLimitsAndClearing)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *spin = new ui::SpinEdit(&form);
    auto *other = new QLineEdit(&form);
    layout->addWidget(spin);
    layout->addWidget(other);
    input::activate(&form);

    // No limits while both are 0.
    spin->setValue(-5000);
    EXPECT_EQ(spin->asInteger(), -5000);

    // Setting the minimum to 1 pulls the current -5000 up to 1 straight away, before any typing.
    spin->setMinValue(1);
    spin->setMaxValue(300);
    spin->setIncrement(5);
    EXPECT_EQ(spin->asInteger(), 1);
    input::focus(spin);
    spin->selectAll();
    // Typing over the selection gives 45. Up then adds the increment of 5 to give 50, and
    // setValue(1000) is held at the maximum of 300.
    input::type(spin, QStringLiteral("45"));
    EXPECT_EQ(spin->asInteger(), 45);
    input::key(spin, Qt::Key_Up);
    EXPECT_EQ(spin->asInteger(), 50);
    spin->setValue(1000);
    EXPECT_EQ(spin->asInteger(), 300);
    // Letters are refused.
    spin->selectAll();
    // The letter is dropped and only the 7 gets in; 7 lies within 1..300, so it stands.
    input::type(spin, QStringLiteral("a7"));
    EXPECT_EQ(spin->asInteger(), 7);

    // clear empties the text even though the minimum is 1.
    spin->clear();
    EXPECT_EQ(spin->text(), QString());

    ui::SpinEdit money;
    // The Float type shows two decimals after a comma, so 12.5 gives "12,50". valueFromText reads
    // the point as thousands and the comma as decimals, and a cleared Float reads 0 with empty
    // text.
    money.setValueType(ui::SpinEdit::Float);
    money.setValue(12.5);
    EXPECT_EQ(money.text(), QStringLiteral("12,50"));
    EXPECT_DOUBLE_EQ(money.valueFromText(QStringLiteral("1.234,75")), 1234.75);
    money.clear();
    EXPECT_DOUBLE_EQ(money.value(), 0);
    EXPECT_EQ(money.text(), QString());
}

} // namespace
