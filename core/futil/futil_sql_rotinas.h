#pragma once
// The utility service's SQL routines on table and column names given as text:
// a key by a column's value, generators, stock counts, counts, the server's
// time, triggers, and copies of a query. TFUtil (futil.h) inherits them.
#include <QDateTime>
#include <QString>

class QTableView;

namespace db { class Query; class Transaction; }

class TFUtil_Sql_Rotinas
{
public:
    virtual ~TFUtil_Sql_Rotinas() = default;

    int SQL_Get_Codigo_PK(const QString &Tabela, const QString &Campo, const QString &Valor, db::Transaction *Transacao);
    int SQL_Get_Generator_Number(const QString &Generator, db::Transaction *Transacao);
    void SQL_Up_Estoque(bool Commit, bool Somar, const QString &Tabela, const QString &Campo, double Quantidade,
                        int Codigo, db::Transaction *Transacao);
    bool SQL_Check_Estoque(const QString &Tabela, const QString &Campo, double Quantidade, int Codigo,
                           db::Transaction *Transacao);
    // The condition is SQL written by the caller's code ("where ..."), never typed text.
    double SQL_Get_Count(const QString &Tabela, const QString &Campo, const QString &Condicao, db::Transaction *Transacao);
    QDateTime SQL_Get_Hora_Servidor(db::Transaction *Transacao);
    void SQL_Active_Trigger(bool Commit, const QString &Trigger, bool Ativar, db::Transaction *Transacao);
    static void Seta_Qy_Pesquisa_Dinamica(db::Query *Query, db::Query *Modelo, QTableView *Grid);
    static void Copia_Query(db::Query *Destino, const db::Query *Origem);

};
