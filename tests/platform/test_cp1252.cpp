/*
 * Checks the Windows-1252 conversions: decoding then encoding every byte returns it unchanged, and
 * encoding reports through its bool out-parameter whether any character was replaced by '?'.
 */
#include "platform/db/cp1252.h"
#include <gtest/gtest.h>

TEST(Cp1252, RoundTripsEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Starting false, the check passes only if encodeCp1252 sets the flag.
    bool lossless = false;
    EXPECT_EQ(db::encodeCp1252(db::decodeCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Cp1252, MapsTheWindowsRangeAndReplacesTheRest)
{
    struct Case { QString text; QByteArray bytes; bool lossless; };
    const Case cases[] = {
        {QStringLiteral("JOSÉ ÇÃO"), QByteArray("JOS\xC9 \xC7\xC3O"), true},
        {QStringLiteral("€ “aspas” – …"), QByteArray("\x80 \x93" "aspas\x94 \x96 \x85"), true},
        {QStringLiteral("Ω"), QByteArray("?"), false},
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), QByteArray("a?b"), false},  // one emoji, one '?'
    };
    for (const Case &c : cases) {
        // Set to the opposite of the expectation, so the check fails unless encodeCp1252 writes
        // the flag.
        bool lossless = !c.lossless;
        EXPECT_EQ(db::encodeCp1252(c.text, &lossless), c.bytes) << c.text.toStdString();
        EXPECT_EQ(lossless, c.lossless) << c.text.toStdString();
        // Decoding is checked only for lossless cases, since '?' cannot map back to the replaced
        // character.
        if (c.lossless) {
            EXPECT_EQ(db::decodeCp1252(c.bytes), c.text);
        }
    }
}
