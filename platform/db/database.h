#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Firebird { class IAttachment; }

namespace db {

class Transaction;

// One attachment to a Firebird database. A name that is a plain path opens the
// embedded engine in this process; "host:/path" (or "host/port:/path") reaches
// a server.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setDatabaseName(const QString &name) { m_name = name; }
    QString databaseName() const { return m_name; }
    void setUserName(const QString &user) { m_user = user; }
    QString userName() const { return m_user; }
    void setPassword(const QString &password) { m_password = password; }
    QString password() const { return m_password; }
    void setCharset(const QString &lcCtype) { m_charset = lcCtype; }
    QString charset() const { return m_charset; }
    void setSqlDialect(int dialect) { m_dialect = dialect; }
    int sqlDialect() const { return m_dialect; }
    // A database nothing may change (a local copy): every transaction started
    // on it from now on is read-only, whatever it asks for.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

    // Called just before every connection, so the owner can point the
    // database at the current configuration.
    std::function<void(Database &)> beforeConnect;
    // Called just after every connection that opened (the first one and each
    // reconnection), so the owner can give the new connection what the old
    // one held (its session's marks). An error it throws reaches the caller
    // of open(), the connection left open.
    std::function<void(Database &)> afterConnect;

    void open();
    // Ends the transactions (rolling back what is pending), closes their
    // queries and detaches.
    void close();
    // Drops the attachment without asking the server anything: for a
    // connection that is already lost.
    void forceClose();
    void reconnect();
    bool connected() const { return m_att != nullptr; }
    // Asks the server whether the attachment is still alive.
    bool ping();
    // For a database this process's own engine has open (a plain path): true
    // once the file at that name is no longer the one opened (deleted, or
    // replaced by another file). The engine would go on writing into the old
    // file, which nobody else sees. Always false for a server's database.
    bool fileChanged() const;

    // Runs a statement without a result (DDL, SET GENERATOR ...) on `tr`, or
    // in a transaction of its own committed at once when `tr` is null.
    void executeImmediate(const QString &sql, Transaction *tr = nullptr);

    // Statement text in the connection's character set.
    QByteArray encodeText(const QString &text) const;

    // Every reconnection bumps this, so prepared statements know they died.
    unsigned generation() const { return m_generation; }
    Firebird::IAttachment *attachment() const { return m_att; }

    static void createDatabase(const QString &name, const QString &user, const QString &password,
                               const QString &charset = QStringLiteral("ISO8859_1"), int dialect = 3);
    static void dropDatabase(const QString &name, const QString &user, const QString &password);

private:
    friend class Transaction;
    void attachTransaction(Transaction *t);
    void detachTransaction(Transaction *t);
    void dropHandles();

    QString m_name;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    QString m_charset = QStringLiteral("ISO8859_1");
    int m_dialect = 3;
    bool m_readOnly = false;
    Firebird::IAttachment *m_att = nullptr;
    unsigned m_generation = 0;
    bool m_fileKnown = false;
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    std::vector<Transaction *> m_transactions;
};

} // namespace db
