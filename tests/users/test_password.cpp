// Password hashing.
#include "platform/crypto/password.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// `n` characters outside the Basic Multilingual Plane: one character each,
// two UTF-16 units and four UTF-8 bytes.
QString emojis(int n)
{
    // Each pass appends one character that fromUcs4 turns into two UTF-16 units, so `size()` is
    // twice `n`: emojis(30) has size 60.
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUcs4(U"\U0001F600");
    return s;
}

TEST(Password, HashVerifiesOnlyTheSamePassword)
{
    struct Case { QString password; QStringList wrong; };
    // Pairs each password with near misses: case, a trailing space, empty against blank or "null",
    // and accents against plain letters. At the limit, one character fewer must fail; "a" plus
    // MaxPasswordLength-1 emoji is accepted though its UTF-16 size is nearly twice the limit.
    const QList<Case> cases{
        {QStringLiteral("Segredo1"), {QStringLiteral("segredo1"), QStringLiteral("Segredo1 "), QString()}},
        {QString(), {QStringLiteral(" "), QStringLiteral("null")}},
        {QStringLiteral("null"), {QString(), QStringLiteral("NULL")}},
        {QStringLiteral("ção€"), {QStringLiteral("cao€")}},
        {QString(crypto::MaxPasswordLength, QLatin1Char('x')), {QString(crypto::MaxPasswordLength - 1, QLatin1Char('x'))}},
        // The limit counts characters, not the units or bytes they take.
        {emojis(crypto::MaxPasswordLength), {emojis(crypto::MaxPasswordLength - 1)}},
        {QStringLiteral("a") + emojis(crypto::MaxPasswordLength - 1), {emojis(crypto::MaxPasswordLength)}},
    };
    for (const Case &c : cases) {
        const QString h = crypto::hashPassword(c.password);
        EXPECT_TRUE(crypto::isPasswordHash(h)) << h.toStdString();
        // The hash must fit the stored column: its size stays below MaxStoredLength even for the
        // longest password.
        EXPECT_LT(h.size(), crypto::MaxStoredLength);
        EXPECT_NE(h, c.password);
        // Starts true so that the check below proves verifyPassword cleared it: a fresh hash never
        // asks to be rehashed.
        bool rehash = true;
        EXPECT_TRUE(crypto::verifyPassword(h, c.password, &rehash)) << c.password.toStdString();
        EXPECT_FALSE(rehash);
        for (const QString &w : c.wrong)
            EXPECT_FALSE(crypto::verifyPassword(h, w)) << c.password.toStdString() << " vs " << w.toStdString();
    }
    // A fresh salt every time.
    EXPECT_NE(crypto::hashPassword(QStringLiteral("a")), crypto::hashPassword(QStringLiteral("a")));
    // One character over the limit throws std::length_error, whether each character takes one
    // UTF-16 unit or two.
    EXPECT_THROW(crypto::hashPassword(QString(crypto::MaxPasswordLength + 1, QLatin1Char('x'))), std::length_error);
    EXPECT_THROW(crypto::hashPassword(emojis(crypto::MaxPasswordLength + 1)), std::length_error);
}

// Hashes stored by earlier versions of the program (the same salted hash of
// the UTF-8 bytes) still let their users in.
TEST(Password, HashesStoredEarlierStillVerify)
{
    struct Case { QString stored; QString password; };
    const Case cases[] = {
        {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$qmhn3ENiDCCT+Eh8jlTYFQ$"
                        "6jmFz+SP+9TL+Wkg+CwgA23KlmVPYOD6d9O/uSuWgX8"),
         QStringLiteral("Segredo1")},
        {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$Al610lQc4wMnlqAGtlD0DA$"
                        "4WNvZPP03e2qe25YaHpCU5+lSEBkG2gmsGwKTJE1oIE"),
         QStringLiteral("ção€")},
    };
    for (const Case &c : cases) {
        // Set true first, as above, so these stored hashes are shown to need no rehash.
        bool rehash = true;
        EXPECT_TRUE(crypto::verifyPassword(c.stored, c.password, &rehash)) << c.password.toStdString();
        EXPECT_FALSE(rehash);
        EXPECT_FALSE(crypto::verifyPassword(c.stored, c.password + QLatin1Char('x')));
    }
}

TEST(Password, LegacyPlainTextIsComparedExactlyAndAskedToBeRehashed)
{
    struct Case { QString stored; QString typed; bool ok; };
    const QList<Case> cases{
        {QStringLiteral("abc"), QStringLiteral("abc"), true},
        {QStringLiteral("abc"), QStringLiteral("ABC"), false},
        {QStringLiteral("abc"), QStringLiteral("abc "), false},
        {QString(), QString(), true},
        {QString(), QStringLiteral("x"), false},
        // Short values that look like a hash are still plain text.
        {QStringLiteral("$argon2id$"), QStringLiteral("$argon2id$"), true},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(crypto::isPasswordHash(c.stored));
        // Starts false: rehash must end true exactly when the plain text matched, so a wrong
        // password never asks for a rehash.
        bool rehash = false;
        EXPECT_EQ(crypto::verifyPassword(c.stored, c.typed, &rehash), c.ok) << c.stored.toStdString();
        EXPECT_EQ(rehash, c.ok);
    }
}

} // namespace
