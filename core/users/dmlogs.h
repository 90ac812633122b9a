#pragma once
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>
#include <QString>

// The audit log LOGS: the writer every subsystem calls after its own write
// committed, and the queries of the log frame.
class TDmLogs : public QObject
{
    Q_OBJECT
public:
    explicit TDmLogs(QObject *parent = nullptr);
    ~TDmLogs() override;

    db::Query Qy_lista;     // the log list; SQL line 3 is the filter (extends the join), 4 the order
    db::Query Qy_Ins;
    db::Query Qy_tabelas;   // the register names for the filter
    db::QueryModel Ds_lista;
    db::QueryModel Ds_tabelas;

    // Writes one row stamped with the workstation's clock and the logged
    // user, and commits it. A database error (a description longer than the
    // column) reaches the caller.
    void Insere_Altera(const QString &Operacao, const QString &Registro, const QString &Tabela);
};

extern TDmLogs *DmLogs;
