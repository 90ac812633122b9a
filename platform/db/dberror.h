#pragma once
#include <QString>
#include <QVector>
#include <stdexcept>

namespace db {

// The one error type of the database layer: Firebird's status codes plus the
// text the server composed for them.
//
// message() (and what()) is what a user may read: for an error of the
// engine, always the program's own words (the engine's English, naming
// constraints and tables, is no text for a user); screens and tests match
// it. The engine's own text stays in engineText() and in logText(), for the
// logs. Where the error came from ("Qy_Lista.open") travels beside it in
// where(), for the logs: putting it into the text would change what the
// user reads.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, QVector<long> codes = {}, int sqlCode = 0);
    // An engine error: its codes and the text the server composed for them,
    // with the program's words for it as its message (userMessage()).
    static DbError fromEngine(const QString &engineText, QVector<long> codes, int sqlCode);
    // The program's words for an engine error of these codes: a read-only
    // write, a file error, a lock conflict, a lost connection, a refused
    // log-in, a foreign key (the record pointed at is gone, or the record is
    // still in use), a unique key, a check, a value too long or of the wrong
    // kind; anything else says that nothing was written. The engine's text
    // only serves to recognise a lost connection that carries no code.
    static QString userMessage(const QVector<long> &codes, const QString &engineText = QString());
    // The same error told in a screen's own words, which know better than
    // the database layer what the record was (a message to a user deleted
    // meanwhile): codes, engine text and where are kept for the callers and
    // the log.
    DbError withMessage(const QString &message) const;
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
    // What a user reads for a few engine errors the screens may also meet.
    static QString connectionLostMessage();
    static QString foreignKeyTargetMessage();      // the record pointed at is gone
    static QString foreignKeyReferencedMessage();  // the record is still in use
    static QString uniqueMessage();
    static QString otherEngineErrorMessage();

    QString message() const { return m_message; }
    // "query name.operation" of the operation the caller asked for (an open
    // that prepares first says open); empty when the error did not come
    // through a named operation.
    const QString &where() const { return m_where; }
    void setWhere(const QString &where) { m_where = where; }
    // "where: message [codes]", for a log line.
    QString logText() const;
    // The server's text, for the log (the same as message() for an error
    // the program made itself).
    QString engineText() const { return m_engineText.isEmpty() ? m_message : m_engineText; }
    // A write refused by a read-only transaction or database.
    bool isReadOnlyWrite() const;
    // The engine could not read, write, open or create the database file.
    bool isFileError() const;
    const QVector<long> &codes() const { return m_codes; }
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(long code) const { return m_codes.contains(code); }

    // The server went away: network failure or shutdown. When no error code
    // says so, an engine text containing "unable to complete network
    // request " (any letter case) still counts.
    bool isConnectionLost() const;
    bool isForeignKeyViolation() const;
    // Which side of a foreign key refused: a row written that points at a
    // record no longer there, or a record deleted (or its key changed) that
    // rows still point at.
    bool isForeignKeyTargetMissing() const;
    bool isForeignKeyStillReferenced() const;
    bool isUniqueViolation() const;
    bool isLockConflict() const;
    // The engine met a row erased under a write it had started on it (another
    // workstation deleted it and committed in between): the row is no longer
    // what the writer loaded.
    bool isErasedUnderWrite() const;
    // A "wait" transaction waited its lock timeout out (also a lock conflict).
    bool isLockTimeout() const;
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
