// The masked edit: what the forms read back for empty, typed and stored
// values under the masks they use.
#include "input.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/maskedit.h"
#include <gtest/gtest.h>

namespace {

struct MaskCase
{
    const char *mask;
    const char *typed;  // keys typed into the empty edit (nullptr: none)
    const char *set;    // or a value set by the program (nullptr: none)
    const char *text;   // what text() gives
};

TEST(MaskEdit, TextKeepsLiteralsAndBlanksAsSpaces)
{
    const MaskCase cases[] = {
        // Empty fields as the forms compare them.
        {"!(99)9999-9999;1;_", nullptr, nullptr, "(  )    -    "},
        {"999.999.999-99;1;_", nullptr, nullptr, "   .   .   -  "},
        {"999\\.999\\.999\\-99;1; ", nullptr, nullptr, "   .   .   -  "},
        {"!99/99/9999;1;_", nullptr, nullptr, "  /  /    "},
        {"(99)999999999;9; ", nullptr, nullptr, "(  )         "},
        {"!99:99;1; ", nullptr, nullptr, "  :  "},
        {"!99/99;1; ", nullptr, nullptr, "  /  "},
        {"99999-999;1;_", nullptr, nullptr, "     -   "},
        // Typed, literals skipped by the cursor.
        {"!(99)9999-9999;1;_", "1187654321", nullptr, "(11)8765-4321"},
        {"999.999.999-99;1;_", "12345678909", nullptr, "123.456.789-09"},
        {"(99)999999999;9; ", "11987654321", nullptr, "(11)987654321"},
        {"(99)999999999;9; ", "1", nullptr, "(1 )         "},
        {"!99:99;1; ", "0930", nullptr, "09:30"},
        {"!99/99/9999;1;_", "2902", nullptr, "29/02/    "},
        // A letter where a digit goes is refused.
        {"99/99;1;_", "1a2", nullptr, "12/  "},
        // Case conversion.
        {">LL-99;1;_", "ab12", nullptr, "AB-12"},
        // Literals left out of the text.
        {"999.999.999-99;0;_", "12345678909", nullptr, "12345678909"},
        {"999.999.999-99;0;_", "123", nullptr, "123"},
        {"999.999.999-99;0;_", nullptr, nullptr, ""},
        // Values set by the program: with the literals at their places they
        // are taken position by position (gaps kept), otherwise they fill the
        // input positions in order.
        {"999\\.999\\.999\\-99;1; ", nullptr, "123.456.789-09", "123.456.789-09"},
        {"999\\.999\\.999\\-99;1; ", nullptr, "12345678909", "123.456.789-09"},
        {"999\\.999\\.999\\-99;1; ", nullptr, "   .   .   -  ", "   .   .   -  "},
        {"999\\.999\\.999\\-99;1; ", nullptr, "123.4", "123.4  .   -  "},
        {"(99)999999999;9; ", nullptr, "(  )12345678", "(  )12345678 "},
        {"(99)999999999;9; ", nullptr, "(11)98765432", "(11)98765432 "},
        {"(99)999999999;9; ", nullptr, "11987654321", "(11)987654321"},
        {"!99/99/9999;1; ", nullptr, "05/03/2021", "05/03/2021"},
        {"!99/99/9999;1; ", nullptr, "", "  /  /    "},
        {"999.999.999-99;0;_", nullptr, "123.456.789-09", "12345678909"},
        {"!99999;0;_", nullptr, "12", "12"},
    };
    for (const MaskCase &c : cases) {
        ui::MaskEdit e(QString::fromUtf8(c.mask));
        if (c.set)
            e.setText(QString::fromUtf8(c.set));
        if (c.typed)
            input::type(&e, QString::fromUtf8(c.typed));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << c.mask << " typed " << (c.typed ? c.typed : "-") << " set "
                                                       << (c.set ? c.set : "-");
    }
}

TEST(MaskEdit, EmptinessAndEmptyText)
{
    ui::MaskEdit phone(QStringLiteral("(99)999999999;9; "));
    EXPECT_TRUE(phone.isEmptyMasked());
    EXPECT_EQ(phone.emptyText(), phone.text());
    // An empty masked phone is four characters once trimmed.
    EXPECT_EQ(phone.text().trimmed(), QStringLiteral("(  )"));
    input::type(&phone, QStringLiteral("1"));
    EXPECT_FALSE(phone.isEmptyMasked());
    phone.clear();
    EXPECT_TRUE(phone.isEmptyMasked());
    EXPECT_EQ(phone.text(), QStringLiteral("(  )         "));

    ui::MaskEdit plain;
    EXPECT_FALSE(plain.isMasked());
    EXPECT_TRUE(plain.isEmptyMasked());
    plain.setText(QStringLiteral("abc"));
    EXPECT_EQ(plain.text(), QStringLiteral("abc"));
    EXPECT_FALSE(plain.isEmptyMasked());
}

// What a form reads of a masked box, the one reading every form compares
// what was shown with what it holds by: a box showing only its mask holds
// nothing, so a box the user never touched reads as the empty column it
// shows; a filled one holds its text, and put back shows it again.
TEST(MaskEdit, AFormReadsABoxShowingOnlyItsMaskAsEmpty)
{
    const struct
    {
        const char *mask, *typed, *held;
    } cases[] = {
        {"(99)999999999;9; ", "41999998888", "(41)999998888"},
        {"!99/99/9999;1;_", "02011900", "02/01/1900"},
        {"99999-999;1;_", "80000000", "80000-000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        ui::MaskEdit e(QString::fromUtf8(c.mask));
        EXPECT_EQ(ui::fieldValue(&e), QVariant(QString()));
        input::type(&e, QString::fromUtf8(c.typed));
        EXPECT_EQ(ui::fieldValue(&e), QVariant(QString::fromUtf8(c.held)));
        ui::setFieldValue(&e, QString());
        EXPECT_TRUE(e.isEmptyMasked());
        EXPECT_EQ(ui::fieldValue(&e), QVariant(QString()));
        ui::setFieldValue(&e, QString::fromUtf8(c.held));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.held));
    }
}

TEST(MaskEdit, BackspaceBlanksThePositionBeforeTheCursor)
{
    ui::MaskEdit e(QStringLiteral("!99/99/9999;1;_"));
    input::type(&e, QStringLiteral("1203"));
    EXPECT_EQ(e.text(), QStringLiteral("12/03/    "));
    input::key(&e, Qt::Key_Backspace);
    input::key(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), QStringLiteral("12/  /    "));
    input::type(&e, QStringLiteral("11"));
    EXPECT_EQ(e.text(), QStringLiteral("12/11/    "));
    // The blank character shows on screen; the text reads it as a space.
    EXPECT_EQ(e.displayText(), QStringLiteral("12/11/____"));
}

TEST(MaskEdit, ChangingTheMaskKeepsTheValue)
{
    ui::MaskEdit e(QStringLiteral("999\\.999\\.999\\-99;1; "));
    e.setText(QStringLiteral("123.456.789-09"));
    e.setEditMask(QStringLiteral("999\\.999\\.999\\-99;0;_"));
    EXPECT_EQ(e.text(), QStringLiteral("12345678909"));
    e.setEditMask(QString());
    EXPECT_FALSE(e.isMasked());
    EXPECT_EQ(e.text(), QStringLiteral("12345678909"));
    e.setEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;1;_"));
    EXPECT_EQ(e.text(), QStringLiteral("12.345.678/909 -  "));
}

TEST(MaskEdit, FormatMaskText)
{
    const struct
    {
        const char *mask, *value, *out;
    } cases[] = {
        {"999\\.999\\.999\\-99;0", "12345678909", "123.456.789-09"},
        {"99\\.999\\.999\\/9999\\-99;0", "11222333000181", "11.222.333/0001-81"},
        {"999\\.999\\.999\\-99;0", "123", "123.___.___-__"},
        {"!99/99/9999;1; ", "05/03/2021", "05/03/2021"},
        {"", "as is", "as is"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::MaskEdit::formatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.out))
            << c.mask << " " << c.value;
}

} // namespace
