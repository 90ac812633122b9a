#pragma once
#include <QString>

namespace crypto {

// The longest password a user may choose, in characters as he counts them
// (code points: an accented letter or an emoji is one, whatever units or
// bytes it takes). Every place that accepts a password (the users form, the
// password change, the log-in, the writer) uses this one limit; the stored
// hash never grows with it.
constexpr int MaxPasswordLength = 30;
// The hash is taken over the password's UTF-8 bytes, at most four per
// character: the most a password of MaxPasswordLength characters can take.
constexpr int MaxPasswordBytes = MaxPasswordLength * 4;

// Longer than MaxPasswordLength characters (code points).
bool passwordTooLong(const QString &password);

// The longest text a stored password column may have to hold: a hash string
// of crypto_pwhash_str (under 128 characters).
constexpr int MaxStoredLength = 128;

// A salted, slow hash of `password` in the self-describing form
// "$argon2id$v=19$m=...,t=...,p=...$salt$hash". Every call uses a new salt,
// so the same password never gives the same text twice. Throws
// std::length_error for a password longer than MaxPasswordLength and
// std::runtime_error when the library cannot work (out of memory).
QString hashPassword(const QString &password);

// True when `stored` is a hash made by hashPassword (not a plain password
// kept by an older version of the program).
bool isPasswordHash(const QString &stored);

// Checks a typed password against the stored value. A hash is verified with
// the library; any other stored value is a legacy plain-text password and is
// compared exactly (letter case counts, nothing trimmed; NULL/empty matches
// an empty entry). `needsRehash` (optional) is set when the check passed on a
// value that should be replaced by a fresh hash.
bool verifyPassword(const QString &stored, const QString &typed, bool *needsRehash = nullptr);

} // namespace crypto
