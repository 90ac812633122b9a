#pragma once
#include <QString>
#include <QVector>
#include <stdexcept>

namespace db {

// The one error type of the database layer: Firebird's status codes plus the
// text the server composed for them.
//
// message() (and what()) is what a user may read: the engine's text as it
// composed it, or our own words; screens and tests match it. Where the error
// came from ("Qy_Lista.open") travels beside it in where(), for the logs:
// putting it into the text would change what the user reads.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, QVector<long> codes = {}, int sqlCode = 0);
    // An engine error: its codes and the text the server composed for them.
    // A write refused because the transaction or the database is read-only
    // (the program's local copy), a file error and a lock conflict carry the
    // program's own words as their message instead: no user ever reads the
    // engine's text for them.
    static DbError fromEngine(const QString &engineText, QVector<long> codes, int sqlCode);
    // What a user reads when the read-only copy refuses a write.
    static QString readOnlyMessage();
    // What a user reads when the engine could not write (a full disk) or
    // read (a file removed) the database file; its own text, in English and
    // naming paths of the server, goes to the log only.
    static QString fileErrorMessage(bool writing);
    // What a user reads when another workstation holds the row a write
    // needs (a lock conflict, an update conflict): the engine's text, in
    // English, goes to the log only. Screens that know better say more.
    static QString lockConflictMessage();

    QString message() const { return m_message; }
    // "query name.operation" of the operation the caller asked for (an open
    // that prepares first says open); empty when the error did not come
    // through a named operation.
    const QString &where() const { return m_where; }
    void setWhere(const QString &where) { m_where = where; }
    // "where: message [codes]", for a log line.
    QString logText() const;
    // The server's text (the same as message() but for a read-only write,
    // a file error and a lock conflict).
    QString engineText() const { return m_engineText.isEmpty() ? m_message : m_engineText; }
    // A write refused by a read-only transaction or database.
    bool isReadOnlyWrite() const;
    // The engine could not read, write, open or create the database file.
    bool isFileError() const;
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
    QString m_where;
    QString m_engineText;
    QVector<long> m_codes;
    int m_sqlCode;
};

} // namespace db
