#pragma once
#include <QString>
#include <QVector>
#include <stdexcept>

namespace db {

// The one error type of the database layer: Firebird's status codes plus the
// text the server composed for them.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, QVector<long> codes = {}, int sqlCode = 0);

    QString message() const { return m_message; }
    const QVector<long> &codes() const { return m_codes; }
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(long code) const { return m_codes.contains(code); }

    // The server went away: network failure or shutdown. When no error code
    // says so, a message containing "unable to complete network request "
    // (any letter case) still counts.
    bool isConnectionLost() const;
    bool isForeignKeyViolation() const;
    bool isUniqueViolation() const;
    bool isLockConflict() const;
    bool isLoginFailure() const;
    // An embedded engine in another process holds the database file (a
    // second program on the same file without a server).
    bool isOpenedElsewhere() const;

private:
    QString m_message;
    QVector<long> m_codes;
    int m_sqlCode;
};

} // namespace db
