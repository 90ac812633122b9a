// Password hashing.
#include "platform/crypto/password.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(Password, HashVerifiesOnlyTheSamePassword)
{
    struct Case { QString password; QStringList wrong; };
    const QList<Case> cases{
        {QStringLiteral("Segredo1"), {QStringLiteral("segredo1"), QStringLiteral("Segredo1 "), QString()}},
        {QString(), {QStringLiteral(" "), QStringLiteral("null")}},
        {QStringLiteral("null"), {QString(), QStringLiteral("NULL")}},
        {QStringLiteral("ção€"), {QStringLiteral("cao€")}},
        {QString(crypto::MaxPasswordLength, QLatin1Char('x')), {QString(crypto::MaxPasswordLength - 1, QLatin1Char('x'))}},
    };
    for (const Case &c : cases) {
        const QString h = crypto::hashPassword(c.password);
        EXPECT_TRUE(crypto::isPasswordHash(h)) << h.toStdString();
        EXPECT_LT(h.size(), crypto::MaxStoredLength);
        EXPECT_NE(h, c.password);
        bool rehash = true;
        EXPECT_TRUE(crypto::verifyPassword(h, c.password, &rehash)) << c.password.toStdString();
        EXPECT_FALSE(rehash);
        for (const QString &w : c.wrong)
            EXPECT_FALSE(crypto::verifyPassword(h, w)) << c.password.toStdString() << " vs " << w.toStdString();
    }
    // A fresh salt every time.
    EXPECT_NE(crypto::hashPassword(QStringLiteral("a")), crypto::hashPassword(QStringLiteral("a")));
    EXPECT_THROW(crypto::hashPassword(QString(crypto::MaxPasswordLength + 1, QLatin1Char('x'))), std::length_error);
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
        bool rehash = false;
        EXPECT_EQ(crypto::verifyPassword(c.stored, c.typed, &rehash), c.ok) << c.stored.toStdString();
        EXPECT_EQ(rehash, c.ok);
    }
}

} // namespace
