// The lookup registry: which lookup queries show which table, so a writer can
// reopen exactly the lists that show what it wrote.
#include "core/futil/futil.h"
#include <QtDebug>
#include <algorithm>
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

void TFUtil::SQL_Add_Combo(const QString &Tabela, db::Query *Query)
{
    SQL_Add_Combos({qMakePair(Tabela, Query)});
    Grava_Combos_Pendentes();
}

void TFUtil::SQL_Add_Combos(const QList<QPair<QString, db::Query *>> &Lista)
{
    for (const auto &[Tabela, Query] : Lista) {
        const QString name = Tabela.toLower();
        auto entry = std::find_if(m_combos.begin(), m_combos.end(),
                                  [&](const Lista_Combos &e) { return e.Tabela == name; });
        if (entry != m_combos.end()) {
            entry->Querys.append(Query);
            continue;
        }
        m_combos.append(Lista_Combos{name, {Query}});
        if (db::Database *banco = Query ? Query->database() : nullptr)
            m_combosPendentes.append({banco, name});
    }
}

void TFUtil::Grava_Combos_Pendentes()
{
    // By database, in the order first seen.
    while (!m_combosPendentes.isEmpty()) {
        db::Database *banco = m_combosPendentes.first().first;
        QStringList nomes;
        for (auto it = m_combosPendentes.begin(); it != m_combosPendentes.end();) {
            if (it->first == banco) {
                nomes << it->second;
                it = m_combosPendentes.erase(it);
            } else {
                ++it;
            }
        }
        Cria_Tabela_Atualizacoes_Combos(banco);
        Registra_Atualizacao_Combo(banco, nomes);
    }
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

namespace {

db::Database *bancoDe(const QList<Lista_Combos> &Combos, const QString &Nome)
{
    for (const Lista_Combos &entry : Combos)
        if (entry.Tabela == Nome)
            for (db::Query *q : entry.Querys)
                if (q && q->database())
                    return q->database();
    return nullptr;
}

} // namespace

void TFUtil::Combo_Alterado(const QString &Tabela)
{
    const QString name = Tabela.trimmed().toLower();
    db::Database *banco = bancoDe(m_combos, name);
    if (banco && !banco->readOnly()) {
        try {
            db::Transaction tr(banco);
            db::Query q(&tr);
            q.setSql(QStringLiteral("update atualizacoes_combos set data = maxvalue(current_timestamp, dateadd(millisecond, 1, data))"
                                    " where tabela = :tabela"
                                    " returning data"));
            q.setParam(QStringLiteral("tabela"), name.toUpper());
            q.execSql();
            // Our own change is no news to us at the next look.
            if (q.active() && !q.isEmpty())
                m_datasCombos.insert(name, q.field(0).asDateTime());
            q.close();
            tr.commit();
        } catch (const db::DbError &e) {
            // Another workstation stamping the same name at this moment (a
            // lock conflict) tells the others just as well.
            qWarning().noquote() << QStringLiteral("Lookup \"%1\": alteração não registrada: %2").arg(name, e.message());
        }
    }
    SQL_Open_Combos(name);
}

void TFUtil::Reabre_Combos_Alterados()
{
    QList<db::Database *> bancos;
    for (const Lista_Combos &entry : m_combos)
        for (db::Query *q : entry.Querys)
            if (q && q->database() && q->database()->connected() && !bancos.contains(q->database()))
                bancos.append(q->database());
    for (db::Database *banco : bancos) {
        QStringList alterados;
        try {
            db::Transaction tr(banco);
            tr.setReadOnly(true);
            db::Query q(&tr);
            q.setSql(QStringLiteral("select tabela, data from atualizacoes_combos"));
            for (q.open(); !q.eof(); q.next()) {
                const QString name = q.field(0).asString().trimmed().toLower();
                if (bancoDe(m_combos, name) != banco)
                    continue;
                const QDateTime data = q.field(1).asDateTime();
                const auto seen = m_datasCombos.constFind(name);
                if (seen != m_datasCombos.constEnd() && *seen != data)
                    alterados << name;
                m_datasCombos.insert(name, data);
            }
            q.close();
            tr.commit();
        } catch (const db::DbError &e) {
            qWarning().noquote() << QStringLiteral("Lookups: alterações não lidas: %1").arg(e.message());
            continue;
        }
        for (const QString &name : alterados)
            SQL_Open_Combos(name);
    }
}

void TFUtil::Cria_Tabela_Atualizacoes_Combos(db::Database *Banco)
{
    // Bookkeeping only: any error is ignored. The table is looked up first:
    // a failed statement costs the engine far more than a question, and this
    // runs at every start.
    try {
        {
            db::Transaction tr(Banco);
            db::Query q(&tr);
            q.setSql(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'ATUALIZACOES_COMBOS'"));
            q.open();
            if (!q.eof())
                return;
        }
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
    } catch (const db::DbError &e) {
        // The lookups open without the registry (the read-only copy refuses
        // the table); only their reopening after another workstation's
        // change is lost.
        qWarning("lookup registry not created: %s", qPrintable(e.logText()));
    }
}

void TFUtil::Registra_Atualizacao_Combo(db::Database *Banco, const QStringList &Tabelas)
{
    // A name already recorded keeps its row and its date; asked in the
    // statement itself, so a known name costs no failed insert.
    try {
        db::Transaction tr(Banco);
        db::Query q(&tr);
        q.setSql(QStringLiteral(" insert into atualizacoes_combos  (tabela, data)  select :tabela, current_timestamp"
                                " from rdb$database where not exists"
                                " (select 1 from atualizacoes_combos where tabela = :tabela)"));
        for (const QString &Tabela : Tabelas) {
            q.setParam(QStringLiteral("tabela"), Tabela.toUpper());
            q.execSql();
        }
        tr.commit();
    } catch (const db::DbError &e) {
        // As above: the lookups work without their rows in the registry.
        qWarning("lookups not recorded in the registry: %s", qPrintable(e.logText()));
    }
}
