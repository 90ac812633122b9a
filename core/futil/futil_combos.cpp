// The lookup registry: which lookup queries show which table, so a writer can
// reopen exactly the lists that show what it wrote.
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

void TFUtil::SQL_Add_Combo(const QString &Tabela, db::Query *Query)
{
    db::Database *banco = Query ? Query->database() : nullptr;
    if (m_combos.isEmpty() && banco)
        Cria_Tabela_Atualizacoes_Combos(banco);
    const QString name = Tabela.toLower();
    for (Lista_Combos &entry : m_combos) {
        if (entry.Tabela == name) {
            entry.Querys.append(Query);
            return;
        }
    }
    if (banco)
        Registra_Atualizacao_Combo(banco, name);
    m_combos.append(Lista_Combos{name, {Query}});
}

void TFUtil::SQL_Open_Combos(const QString &Tabela)
{
    const QString name = Tabela.trimmed().toLower();
    const bool all = name.isEmpty() || name == QLatin1String("todas");
    for (const Lista_Combos &entry : m_combos)
        if (all || entry.Tabela == name)
            for (db::Query *q : entry.Querys)
                Reabre_Query(q);
}

void TFUtil::Cria_Tabela_Atualizacoes_Combos(db::Database *Banco)
{
    // Bookkeeping only: any error (the table is already there) is ignored.
    try {
        db::Transaction tr(Banco);
        try {
            Banco->executeImmediate(QStringLiteral(
                " CREATE TABLE ATUALIZACOES_COMBOS (  TABELA VARCHAR(40) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_BR,"
                "  DATA TIMESTAMP NOT NULL)"), &tr);
        } catch (const db::DbError &) {
            tr.rollback();
            Banco->executeImmediate(QStringLiteral(
                " CREATE TABLE ATUALIZACOES_COMBOS (  TABELA VARCHAR(40) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_PT,"
                "  DATA TIMESTAMP NOT NULL)"), &tr);
        }
        tr.commit();
        Banco->executeImmediate(QStringLiteral(
            " alter table ATUALIZACOES_COMBOS  add constraint PK_ATUALIZACOES_COMBOS  primary key (TABELA)"));
    } catch (const db::DbError &) {
    }
}

void TFUtil::Registra_Atualizacao_Combo(db::Database *Banco, const QString &Tabela)
{
    try {
        db::Transaction tr(Banco);
        db::Query q(&tr);
        q.setSql(QStringLiteral(" insert into atualizacoes_combos  (tabela, data)  values  (:tabela,current_timestamp)"));
        q.setParam(QStringLiteral("tabela"), Tabela.toUpper());
        q.execSql();
        tr.commit();
    } catch (const db::DbError &) {
    }
}
