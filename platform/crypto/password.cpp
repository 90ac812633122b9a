#include "platform/crypto/password.h"
#include <sodium.h>
#include <stdexcept>

namespace crypto {

namespace {

void ensureInitialised()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}

// A stored value older versions wrote fits their 10-character column; a hash
// is far longer, so a short value that merely starts like a hash is still a
// plain-text password.
constexpr int LegacyColumnLength = 10;

// Every password the limit lets through can be hashed.
static_assert(MaxPasswordBytes <= crypto_pwhash_PASSWD_MAX, "the hash takes every password the limit allows");

int passwordLength(const QString &password)
{
    int characters = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        // A character beyond the Basic Multilingual Plane is two UTF-16 units.
        if (password.at(i).isHighSurrogate() && i + 1 < password.size() && password.at(i + 1).isLowSurrogate())
            ++i;
        ++characters;
    }
    return characters;
}

} // namespace

bool passwordTooLong(const QString &password)
{
    // A character is one or two UTF-16 units: a pasted megabyte is not counted.
    if (password.size() <= MaxPasswordLength)
        return false;
    if (password.size() > 2 * MaxPasswordLength)
        return true;
    return passwordLength(password) > MaxPasswordLength;
}

QString hashPassword(const QString &password)
{
    if (passwordTooLong(password))
        throw std::length_error("password too long");
    ensureInitialised();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    return stored.size() > LegacyColumnLength && stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString &stored, const QString &typed, bool *needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    if (!isPasswordHash(stored)) {
        // Legacy plain text: exact comparison, as the older program did.
        const bool ok = stored == typed;
        if (ok && needsRehash)
            *needsRehash = true;
        return ok;
    }
    if (passwordTooLong(typed))
        return false;
    ensureInitialised();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    if (crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) != 0)
        return false;
    if (needsRehash)
        *needsRehash = crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                      crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
    return true;
}

} // namespace crypto
