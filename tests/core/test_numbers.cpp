// Amounts in words, ages, the week's Sunday, typed amounts.
#include "core/futil/futil.h"
#include <QLocale>
#include <gtest/gtest.h>

TEST(Numbers, NumberInWords)
{
    struct Case { quint32 n; const char *words; };
    // The cases fix the joining words exactly as the function builds them: 1050 and 1099 take "e"
    // after "mil", while 1100 and 3001 follow "mil" with a plain space. Zero gives an empty
    // string, and 4294967295 is the largest quint32.
    const Case cases[] = {
        {0, ""}, {1, "um"}, {19, "dezenove"}, {20, "vinte"}, {21, "vinte e um"}, {99, "noventa e nove"},
        {100, "cem"}, {101, "cento e um"}, {110, "cento e dez"}, {111, "cento e onze"}, {200, "duzentos"},
        {999, "novecentos e noventa e nove"}, {1000, "um mil"}, {1050, "um mil e cinqüenta"},
        {1099, "um mil e noventa e nove"}, {1100, "um mil cem"}, {2000, "dois mil"},
        {2099, "dois mil e noventa e nove"}, {2100, "dois mil cem"}, {3001, "três mil um"},
        {21345, "vinte e um mil trezentos e quarenta e cinco"}, {1000000, "um milhão"},
        {1000099, "um milhão e noventa e nove"}, {1000100, "um milhão cem"},
        {2500000, "dois milhões quinhentos mil"}, {1000000000, "um bilhão"},
        {4294967295u, "quatro bilhões duzentos e noventa e quatro milhões novecentos e sessenta e sete mil"
                      " duzentos e noventa e cinco"},
    };
    // The number is streamed after a failure so the report names the case that broke.
    for (const Case &c : cases)
        EXPECT_EQ(TFUtil::Numero_Por_Extenso(c.n), QString::fromUtf8(c.words)) << c.n;
}

// Printed on documents and receipts: always Portuguese, even on a machine
// set to another language.
TEST(Numbers, DateInWords)
{
    // The current default locale is saved here and restored at the end. The English default shows
    // that the month names do not follow the machine's default locale.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case { QDate d; const char *words; };
    // The day is zero-padded (5 becomes "05") and the year takes four digits (999 becomes "0999").
    // A null QDate gives an empty string.
    const Case cases[] = {
        {QDate(2026, 12, 12), "12 de dezembro de 2026"}, {QDate(2027, 3, 5), "05 de março de 2027"},
        {QDate(2024, 2, 29), "29 de fevereiro de 2024"}, {QDate(999, 1, 1), "01 de janeiro de 0999"},
        {QDate(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFUtil::Data_Por_Extenso(c.d), QString::fromUtf8(c.words)) << c.words;
    // Restoring the default matters: without it, later tests in the same process would run under
    // the English locale.
    QLocale::setDefault(antes);
}

TEST(Numbers, AmountInWords)
{
    // With moeda true the words gain "real"/"reais" and "centavo"/"centavos"; with false the two
    // parts are only joined by "e" (10.25 gives "dez e vinte e cinco").
    struct Case { double v; bool moeda; const char *words; };
    // Singular and plural follow the count (1.01 gives "um real e um centavo"). A value under one
    // real gives only the cents, and 1000000 gives "um milhão reais" with nothing between the
    // words.
    const Case cases[] = {
        {0, true, ""}, {1, true, "um real"}, {2, true, "dois reais"}, {20, true, "vinte reais"},
        {150, true, "cento e cinqüenta reais"}, {1000, true, "um mil reais"}, {1050, true, "um mil e cinqüenta reais"},
        {2000, true, "dois mil reais"}, {3001, true, "três mil um reais"},
        {21345, true, "vinte e um mil trezentos e quarenta e cinco reais"}, {1000000, true, "um milhão reais"},
        {10.25, true, "dez reais e vinte e cinco centavos"}, {10.25, false, "dez e vinte e cinco"},
        {0.5, true, "cinqüenta centavos"}, {1.01, true, "um real e um centavo"}, {0.29, true, "vinte e nove centavos"},
        {4294967295.99, true, "quatro bilhões duzentos e noventa e quatro milhões novecentos e sessenta e sete mil"
                              " duzentos e noventa e cinco reais e noventa e nove centavos"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFUtil::Get_Valor_Por_Extenso(c.v, c.moeda), QString::fromUtf8(c.words)) << c.v;
}

TEST(Numbers, AmountOutOfRange)
{
    // One past the largest whole amount and one centavo below zero are both outside the range and
    // must throw.
    for (double v : {4294967296.0, -0.01}) {
        try {
            TFUtil::Get_Valor_Por_Extenso(v, true);
            // This line is reached only when no exception was thrown.
            FAIL() << v;
        } catch (const ERangeError &e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral(" Valor fora da faixa 0..4294967295,99"))) << e.message().toStdString();
        }
    }
    // The full message for -0.01 is pinned: the value is written with a comma and two decimals,
    // ahead of the range text.
    try {
        TFUtil::Get_Valor_Por_Extenso(-0.01, true);
        FAIL() << "-0.01 was accepted";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("-0,01 Valor fora da faixa 0..4294967295,99"));
    }
}

TEST(Numbers, Age)
{
    // Every date and time is given the same 10:00 time, so only the dates decide the age.
    const auto dt = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); };
    struct Case { QDateTime nasc, ref; int age; };
    // The age goes up only on or after the birthday. Someone born on 29 February turns 1 on 1
    // March of a non-leap year, not on 28 February. A birth a year after the reference date gives
    // 65535 rather than a negative number.
    const Case cases[] = {
        {dt(1980, 3, 15), dt(2020, 3, 15), 40},
        {dt(1980, 3, 15), dt(2020, 3, 14), 39},
        {dt(1980, 3, 15), dt(2020, 2, 28), 39},
        {dt(2000, 2, 29), dt(2001, 2, 28), 0},
        {dt(2000, 2, 29), dt(2001, 3, 1), 1},
        {QDateTime(QDate(1899, 12, 30), QTime(13, 0)), dt(2020, 1, 1), 0},  // the empty date
        {QDateTime(), dt(2020, 1, 1), 0},
        {dt(2021, 1, 1), dt(2020, 1, 1), 65535},  // wraps, as the printed ages always did
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFUtil::Calcula_Idade(c.nasc, c.ref), c.age) << c.nasc.toString().toStdString();
}

TEST(Numbers, LastSunday)
{
    // 13/12/2026 is a Sunday.
    for (int back = 0; back < 7; ++back) {
        // The loop walks forward from the Sunday through the following Saturday. Each of those
        // days must map back to 13/12/2026.
        const QDateTime day(QDate(2026, 12, 13).addDays(back), QTime(15, 45, 10));
        const QDateTime sunday = TFUtil::Get_Ultimo_Domingo(day);
        EXPECT_EQ(sunday.date(), QDate(2026, 12, 13)) << back;
        // Only the date moves; the time of day is kept as given.
        EXPECT_EQ(sunday.time(), QTime(15, 45, 10));
    }
}

TEST(Numbers, TypedAmount)
{
    struct Case { const char *text; double value; };
    // A comma is the decimal mark and a dot groups thousands, so "1.000" reads as 1000, not 1.0.
    const Case cases[] = {{"12,5", 12.5}, {"1.000", 1000}, {"1.234,56", 1234.56}, {"-3", -3}, {"0,01", 0.01}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TFUtil::StrToReal(QString::fromLatin1(c.text)), c.value) << c.text;
    // Empty text, letters, two decimal commas and an inner space each throw EConvertError; none of
    // them read as zero.
    for (const char *bad : {"", "abc", "1,2,3", "12 5"})
        EXPECT_THROW(TFUtil::StrToReal(QString::fromLatin1(bad)), EConvertError) << bad;
}
