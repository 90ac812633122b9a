// The further SQL routines of the utility service on table and column names
// (declared in futil_sql_rotinas.h; the routines the screens use are in
// futil_sql.cpp).
// Names come from the program's code and are checked to be plain
// identifiers; values travel as bound parameters.
#include "core/futil/futil_sql_rotinas.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include <QRegularExpression>
#include <QTableView>

namespace {

// Returns the name trimmed and upper-cased, so " cliente " becomes "CLIENTE". A name must start
// with a letter or underscore and go on with letters, digits, underscore or $. Anything else
// throws db::DbError carrying the name as given, so only such names reach the SQL text.
QString identificador(const QString &nome)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    QString n = nome.trimmed().toUpper();
    n.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!plain.match(n).hasMatch())
        throw db::DbError(QStringLiteral("Nome inválido: %1").arg(nome));
    return n;
}

// Starts the transaction only when it is not already running, so each routine can join a caller's
// open transaction without restarting it.
void inicia(db::Transaction *tr)
{
    if (!tr->active())
        tr->start();
}

} // namespace

// Selects the table's key column, as named by TFUtil::singleColumnPk, from the row whose column
// equals the bound value.
int TFUtil_Sql_Rotinas::SQL_Get_Codigo_PK(const QString &Tabela, const QString &Campo, const QString &Valor,
                                       db::Transaction *Transacao)
{
    const QString tabela = identificador(Tabela);
    const QString campo = identificador(Campo);
    inicia(Transacao);
    db::Query q(Transacao);
    q.setSql(QStringLiteral("select ") + TFUtil::singleColumnPk(tabela, Transacao) + QStringLiteral(" as pk from ") + tabela +
             QStringLiteral(" where ") + campo + QStringLiteral(" = :valor"));
    q.setParam(QStringLiteral("valor"), Valor);
    TFUtil::Abre(&q);
    // The alias pk is read back as "PK", the upper-case name the field list carries. A result of 0
    // means no row matched, so a real key of 0 cannot be told apart from no match.
    return q.isEmpty() ? 0 : q.field(QStringLiteral("PK")).asInteger();
}

int TFUtil_Sql_Rotinas::SQL_Get_Generator_Number(const QString &Generator, db::Transaction *Transacao)
{
    inicia(Transacao);
    db::Query q(Transacao);
    // gen_id(name,1) advances the generator by one and returns the new value, read through the
    // one-row rdb$database table.
    q.setSql(QStringLiteral("select gen_id(") + identificador(Generator) + QStringLiteral(",1) as gen_id from rdb$database"));
    TFUtil::Abre(&q);
    return static_cast<int>(q.field(QStringLiteral("GEN_ID")).asLargeInt());
}

// Adds Quantidade to the column, or subtracts it when Somar is false, on the row whose key is
// Codigo. For example, a stock of 10 with Quantidade 2 and Somar false becomes 8. If no row has
// that key, the update changes nothing.
void TFUtil_Sql_Rotinas::SQL_Up_Estoque(bool Commit, bool Somar, const QString &Tabela, const QString &Campo,
                                     double Quantidade, int Codigo, db::Transaction *Transacao)
{
    const QString tabela = identificador(Tabela);
    const QString campo = identificador(Campo);
    inicia(Transacao);
    db::Query q(Transacao);
    q.setSql(QStringLiteral("update ") + tabela + QStringLiteral(" set ") + campo + QStringLiteral(" = ") + campo +
             (Somar ? QStringLiteral(" + :quantidade") : QStringLiteral(" - :quantidade")) + QStringLiteral(" where ") +
             TFUtil::singleColumnPk(tabela, Transacao) + QStringLiteral(" = :codigo"));
    q.setParam(QStringLiteral("quantidade"), Quantidade);
    q.setParam(QStringLiteral("codigo"), Codigo);
    q.execSql();
    // Without Commit the change stays pending in the caller's transaction until the caller commits
    // or rolls back.
    if (Commit)
        Transacao->commit();
}

// Returns true only when the row exists and its value is strictly greater than Quantidade. A stock
// of 5 checked against 5 gives false.
bool TFUtil_Sql_Rotinas::SQL_Check_Estoque(const QString &Tabela, const QString &Campo, double Quantidade, int Codigo,
                                        db::Transaction *Transacao)
{
    const QString tabela = identificador(Tabela);
    const QString campo = identificador(Campo);
    inicia(Transacao);
    db::Query q(Transacao);
    q.setSql(QStringLiteral(" select ") + campo + QStringLiteral(" as valor from ") + tabela + QStringLiteral(" where  ") +
             TFUtil::singleColumnPk(tabela, Transacao) + QStringLiteral(" = :codigo"));
    q.setParam(QStringLiteral("codigo"), Codigo);
    TFUtil::Abre(&q);
    return !q.isEmpty() && q.field(QStringLiteral("VALOR")).asFloat() > Quantidade;
}

double TFUtil_Sql_Rotinas::SQL_Get_Count(const QString &Tabela, const QString &Campo, const QString &Condicao,
                                      db::Transaction *Transacao)
{
    // A lone "*" is kept as count(*), which counts rows. Any other column name goes through
    // identificador.
    const QString campo = Campo.trimmed() == QLatin1String("*") ? QStringLiteral("*") : identificador(Campo);
    inicia(Transacao);
    db::Query q(Transacao);
    // Condicao is appended as raw SQL after a space. An empty condition counts the whole table.
    q.setSql(QStringLiteral("select count(") + campo + QStringLiteral(") as contagem from ") + identificador(Tabela) +
             QLatin1Char(' ') + Condicao);
    TFUtil::Abre(&q);
    return q.field(QStringLiteral("CONTAGEM")).asFloat();
}

// Reads current_timestamp from the server, so the result does not depend on the client's clock.
QDateTime TFUtil_Sql_Rotinas::SQL_Get_Hora_Servidor(db::Transaction *Transacao)
{
    inicia(Transacao);
    db::Query q(Transacao);
    q.setSql(QStringLiteral("select current_timestamp as hora from RDB$DATABASE"));
    TFUtil::Abre(&q);
    return q.field(QStringLiteral("HORA")).asDateTime();
}

void TFUtil_Sql_Rotinas::SQL_Active_Trigger(bool Commit, const QString &Trigger, bool Ativar, db::Transaction *Transacao)
{
    inicia(Transacao);
    db::Query q(Transacao);
    q.setSql(QStringLiteral("ALTER TRIGGER ") + identificador(Trigger) +
             (Ativar ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE")));
    // ALTER TRIGGER changes the database's definition, and Commit decides whether it is committed
    // here.
    q.execSql();
    if (Commit)
        Transacao->commit();
}

// Leaves Query closed, holding Modelo's transaction and SQL, so the caller sets parameters and
// opens it. A grid that already has a db::QueryModel keeps it, now pointed at Query. Otherwise a
// new model owned by the grid replaces its current one.
void TFUtil_Sql_Rotinas::Seta_Qy_Pesquisa_Dinamica(db::Query *Query, db::Query *Modelo, QTableView *Grid)
{
    Query->close();
    Query->setTransaction(Modelo->transaction());
    Query->setSqlLines(Modelo->sqlLines());
    if (Grid) {
        auto *model = qobject_cast<db::QueryModel *>(Grid->model());
        if (!model) {
            model = new db::QueryModel(Query, Grid);
            Grid->setModel(model);
        } else {
            model->setQuery(Query);
        }
    }
}

// Copies only the display formats, and only of number, date and time fields that Destino also has
// by name. No data and no other field settings move.
void TFUtil_Sql_Rotinas::Copia_Query(db::Query *Destino, const db::Query *Origem)
{
    for (int i = 0; i < Origem->fieldCount(); ++i) {
        const db::Field f = Origem->field(i);
        const db::FieldType t = f.dataType();
        if (t != db::FieldType::Float && t != db::FieldType::Integer && t != db::FieldType::LargeInt &&
            t != db::FieldType::DateTime && t != db::FieldType::Date && t != db::FieldType::Time)
            continue;
        if (Destino->fieldIndex(f.fieldName()) < 0)
            continue;
        Destino->fieldMeta(f.fieldName()).displayFormat = f.meta().displayFormat;
    }
}
