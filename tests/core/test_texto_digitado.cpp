// What a typed time and a typed phone read as: the one reading each field
// form uses (reminders, slot generation and the booking dialog).
#include "core/futil/hora_texto.h"
#include "core/futil/telefone.h"
#include <gtest/gtest.h>

TEST(TypedText, TimeInEachForm)
{
    using futil::TimeForm;
    struct Case { const char *texto; TimeForm forma; QTime hora; };
    const QTime nenhuma;
    // Free takes one-digit parts, surrounding spaces and seconds. TwoDigitMinutes takes spaces but
    // needs two minute digits and no seconds. Mask needs exactly HH:MM with ASCII digits and no
    // spaces. No form accepts 24:00.
    const Case cases[] = {
        {"8:5", TimeForm::Free, QTime(8, 5)},
        {" 08:30 ", TimeForm::Free, QTime(8, 30)},
        {"8:30:15", TimeForm::Free, QTime(8, 30, 15)},
        {"24:00", TimeForm::Free, nenhuma},
        {"8h30", TimeForm::Free, nenhuma},
        {"", TimeForm::Free, nenhuma},
        {" 8:30 ", TimeForm::TwoDigitMinutes, QTime(8, 30)},
        {"08:30", TimeForm::TwoDigitMinutes, QTime(8, 30)},
        {"8:5", TimeForm::TwoDigitMinutes, nenhuma},
        {"8:30:00", TimeForm::TwoDigitMinutes, nenhuma},
        {"23:59", TimeForm::Mask, QTime(23, 59)},
        {"00:00", TimeForm::Mask, QTime(0, 0)},
        {"08:3 ", TimeForm::Mask, nenhuma},
        {" 8:30", TimeForm::Mask, nenhuma},
        {"24:00", TimeForm::Mask, nenhuma},
        {"08:60", TimeForm::Mask, nenhuma},
        {"08:30 ", TimeForm::Mask, nenhuma},
        {"\u0660\u0668:30", TimeForm::Mask, nenhuma},  // digits, but not ASCII ones
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.texto << "\" form " << int(c.forma));
        const QTime h = futil::parseTime(QString::fromUtf8(c.texto), c.forma);
        // Validity is compared first; the values are compared only when a time is expected.
        EXPECT_EQ(h.isValid(), c.hora.isValid());
        if (c.hora.isValid()) {
            EXPECT_EQ(h, c.hora);
        }
    }
}

TEST(TypedText, PhoneWithoutAreaCode)
{
    struct Case { const char *fone; bool semDdd; };
    // The result is true only when the parentheses are blank and a digit follows them. A fully
    // blank mask, a bare "(  )" and an empty string count as nothing typed, and a partly typed
    // area code such as "(1 )" counts as present.
    const Case cases[] = {
        {"(  )         ", false},  // nothing typed
        {"(  )", false},
        {"", false},
        {"(  )99887766 ", true},
        {"(  )9", true},
        {"(11)99887766 ", false},
        {"(1 )99887766 ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fone);
        EXPECT_EQ(futil::lacksAreaCode(QString::fromUtf8(c.fone)), c.semDdd);
    }
}
