#pragma once
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include <QObject>
#include <QString>

// The practice database: one connection and the three shared transactions.
// `Trans` carries every read and is never committed, so it is started
// read-only; `Trans_Up` carries single writes committed at once; `Trans_up2`
// is the pending unit of work of the booking and treatment dialogs.
class TDmDB : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *DefaultUser = "sysdba";
    static constexpr const char *DefaultPassword = "quolvinbe";

    explicit TDmDB(QObject *parent = nullptr);
    ~TDmDB() override;

    db::Database Db;
    db::Transaction Trans;
    db::Transaction Trans_Up;
    db::Transaction Trans_up2;

    // The database name the next connection uses (the first configuration line).
    QString Caminho_Base;

    // Login of the database, a setting whose default is the program's own.
    void Configura_Login(const QString &user, const QString &password);

private:
    void DbBeforeConnect(db::Database &database);
};

extern TDmDB *DmDB;
