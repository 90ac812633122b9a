// Data-access routines over table and column names. Names come from the
// program's own code and are checked to be plain identifiers; values always
// travel as bound parameters.
#include "core/futil/futil.h"
#include "platform/db/loadedrow.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include "platform/db/unitofwork.h"
#include "platform/os/quietly.h"

namespace {

bool isIdentifier(const QString &name, bool allowQualified)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    static const QRegularExpression qualified(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*\\.)?[A-Za-z_][A-Za-z0-9_$]*$"));
    return (allowQualified ? qualified : plain).match(name).hasMatch();
}

bool isNullWord(const QString &v) { return v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0; }

} // namespace

QString TFUtil::Normaliza_Sql(const QString &Texto, bool Curinga) const
{
    QString s = Texto;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    if (Curinga)
        s.replace(QLatin1Char('*'), QLatin1Char('%'));
    return s;
}

QString TFUtil::BoolToStr(bool Valor) { return Valor ? QStringLiteral("S") : QStringLiteral("N"); }

QString TFUtil::tableName(const QString &Tabela) const
{
    const QString t = Normaliza_Sql(Tabela, false).trimmed().toUpper();
    if (!isIdentifier(t, false))
        throw db::DbError(QStringLiteral("Nome de tabela inválido: %1").arg(Tabela));
    return t;
}

QString TFUtil::columnName(const QString &Campo) const
{
    const QString c = Normaliza_Sql(Campo, false).trimmed();
    if (!isIdentifier(c, true))
        throw db::DbError(QStringLiteral("Nome de campo inválido: %1").arg(Campo));
    return c;
}

void TFUtil::Prepara(db::Query *Query)
{
    // Preparing ahead only saves time at the open, which prepares again and
    // reports the same error where it is handled.
    quietly("preparing a statement ahead of its open", [Query] { Query->prepare(); });
}

void TFUtil::Abre(db::Query *Query)
{
    try {
        Query->open();
    } catch (const db::DbError &) {
        Query->close();
        Query->open();
    }
}

QString TFUtil::SQL_Get_PK(const QString &Tabela, db::Transaction *Transacao)
{
    db::Query own(Transacao);
    own.setSql(QStringLiteral(
        " select RDB$FIELD_NAME as pk from RDB$RELATION_CONSTRAINTS C, RDB$INDEX_SEGMENTS S"
        " where C.RDB$RELATION_NAME = :tabela  and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
        "  and S.RDB$INDEX_NAME = C.RDB$INDEX_NAME"));
    own.setParam(QStringLiteral("tabela"), Normaliza_Sql(Tabela, false).toUpper());
    Prepara(&own);
    Abre(&own);
    return own.isEmpty() ? QString() : own.field(QStringLiteral("pk")).asString().trimmed();
}

// The routines that address rows by key refuse a table whose key is not one
// column: without it, their condition would reach every row.
QString TFUtil::requireSingleColumnPk(const QString &Tabela, db::Transaction *Transacao)
{
    return singleColumnPk(tableName(Tabela), Transacao);
}

QString TFUtil::singleColumnPk(const QString &Table, db::Transaction *Transacao)
{
    db::Query own(Transacao);
    own.setSql(QStringLiteral(
        " select S.RDB$FIELD_NAME as pk from RDB$RELATION_CONSTRAINTS C, RDB$INDEX_SEGMENTS S"
        " where C.RDB$RELATION_NAME = :tabela and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
        "  and S.RDB$INDEX_NAME = C.RDB$INDEX_NAME"));
    own.setParam(QStringLiteral("tabela"), Table);
    Abre(&own);
    own.fetchAll();
    if (own.fetchedCount() != 1)
        throw db::DbError(QStringLiteral("A tabela %1 não possui chave primária de uma só coluna.").arg(Table));
    return own.field(QStringLiteral("pk")).asString().trimmed();
}

db::Query *TFUtil::SQL_Open_Registro(const QString &Tabela, int Codigo, db::Transaction *Transacao)
{
    const QString table = tableName(Tabela);
    if (!m_registro)
        m_registro = std::make_unique<db::Query>();
    db::Query *q = m_registro.get();
    q->close();
    q->setTransaction(Transacao);
    QStringList lines{QStringLiteral("select * from ") + table};
    if (Codigo != TodosRegistros) {
        const QString pk = requireSingleColumnPk(table, Transacao);
        lines << QStringLiteral(" where ") + pk + QStringLiteral(" = :pk");
    }
    q->setSqlLines(lines);
    if (Codigo != TodosRegistros)
        q->setParam(QStringLiteral("pk"), Codigo);
    Prepara(q);
    Abre(q);
    return q;
}

int TFUtil::SQL_Get_Max(const QString &Tabela, const QString &Campo, db::Transaction *Transacao)
{
    const QString table = tableName(Tabela);
    const QString column = columnName(Campo);
    db::Query own(Transacao);
    own.setSql(QStringLiteral("select max(") + column + QStringLiteral(") from ") + table);
    Abre(&own);
    return own.isEmpty() ? 0 : own.field(QStringLiteral("Max")).asInteger();
}

bool TFUtil::SQL_Del(bool Commit, const QString &Tabela, int Codigo, QAction *Menu, db::Transaction *Transacao,
                     bool Atualiza_Combos, bool Mensagem)
{
    if (Codigo <= 0)
        return false;
    const QString pk = requireSingleColumnPk(Tabela, Transacao);
    const QString table = tableName(Tabela);
    // A committed delete that found no row: the row went at another
    // workstation, and what the caller does after a delete (an audit row,
    // removing files, "success") must not follow.
    struct Sem_Registro {};
    try {
        db::commitOrRollback(*Transacao, Commit, "SQL_Del failed", [&] {
            const int apagados = db::executeStatement(*Transacao,
                                                      QStringLiteral("delete from ") + table + QStringLiteral(" where ") +
                                                          pk + QStringLiteral(" = :codigo"),
                                                      {{QStringLiteral("codigo"), Codigo}});
            if (Commit && apagados == 0)
                throw Sem_Registro{};
        });
    } catch (const Sem_Registro &) {
        if (Mensagem)
            ui::Messages::information(db::changedElsewhereText(db::RowWrite::Deleted));
        if (Menu && Menu->isEnabled())
            Menu->trigger();
        if (Atualiza_Combos)
            SQL_Open_Combos(Tabela);
        return false;
    } catch (const db::DbError &e) {
        if (!e.isForeignKeyViolation())
            throw;
        if (Mensagem)
            ui::Messages::information(QStringLiteral(
                "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
        return false;
    }
    if (Menu && Menu->isEnabled())
        Menu->trigger();
    if (Atualiza_Combos && Commit)
        Combo_Alterado(Tabela);
    else if (Atualiza_Combos)
        SQL_Open_Combos(Tabela);
    if (Mensagem)
        ui::Messages::information(QStringLiteral("Registro excluído com sucesso."));
    return true;
}

bool TFUtil::SQL_Del_Lixo(bool Commit, const QString &Tabela, const QStringList &Campos, const QStringList &Valores,
                          db::Transaction *Transacao)
{
    try {
        const QString table = tableName(Tabela);
        QStringList lines{QStringLiteral("delete from ") + table};
        QList<QPair<QString, QString>> params;
        if (!Campos.isEmpty()) {
            lines << QStringLiteral(" where ") + columnName(Campos.at(0)) + QStringLiteral(" = :v0");
            params.append({QStringLiteral("v0"), Valores.value(0)});
        }
        for (int i = 1; i < Campos.size(); ++i) {
            const QString campo = Campos.at(i).trimmed();
            const QString valor = Valores.value(i);
            if (campo.isEmpty() || valor.trimmed().isEmpty())
                continue;
            if (campo == QLatin1String("**")) {
                // A condition the program composed itself (a day range).
                lines << valor;
                continue;
            }
            const QString name = QStringLiteral("v%1").arg(i);
            lines << QStringLiteral(" and ") + columnName(campo) + QStringLiteral(" = :") + name;
            params.append({name, valor});
        }
        db::Query own(Transacao);
        own.setSqlLines(lines);
        for (const auto &p : params)
            own.setParam(p.first, p.second);
        own.execSql();
        if (Commit)
            Transacao->commit();
        return true;
    } catch (const db::DbError &) {
        db::rollbackQuietly(*Transacao, "SQL_Del_Lixo failed");
        return false;
    }
}

bool TFUtil::SQL_Check_Campo_Duplicado(const QString &Tabela, const QStringList &Campos, const QStringList &Valores,
                                       int Codigo, db::Transaction *Transacao)
{
    const QString table = tableName(Tabela);
    const QString pk = requireSingleColumnPk(table, Transacao);
    QStringList lines{QStringLiteral(" select ") + pk + QStringLiteral(" from ") + table};
    QList<QPair<QString, QString>> params;
    if (!Campos.isEmpty()) {
        lines << QStringLiteral(" where ") + columnName(Campos.at(0)) + QStringLiteral(" = :v0");
        params.append({QStringLiteral("v0"), Valores.value(0)});
    }
    for (int i = 1; i < Campos.size(); ++i) {
        if (Campos.at(i).trimmed().isEmpty() || Valores.value(i).trimmed().isEmpty())
            continue;
        const QString name = QStringLiteral("v%1").arg(i);
        lines << QStringLiteral(" and ") + columnName(Campos.at(i)) + QStringLiteral(" = :") + name;
        params.append({name, Valores.value(i)});
    }
    lines << (Campos.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + pk + QStringLiteral(" <> :codigo");
    db::Query own(Transacao);
    own.setSqlLines(lines);
    for (const auto &p : params)
        own.setParam(p.first, p.second);
    own.setParam(QStringLiteral("codigo"), Codigo);
    Abre(&own);
    Codigo_Encontrado = own.isEmpty() ? -1 : own.field(0).asInteger();
    return !own.isEmpty();
}

QString TFUtil::SQL_Get_Tipo_Campo(const QString &Tabela, const QString &Campo, db::Transaction *Transacao)
{
    db::Query own(Transacao);
    own.setSql(QStringLiteral(
        "select distinct"
        " case when coalesce(F.RDB$FIELD_PRECISION, 0) > 0 then 'FLOAT'"
        "      when T.RDB$TYPE_NAME in ('LONG', 'SHORT', 'INT64') then 'INTEGER'"
        "      when T.RDB$TYPE_NAME in ('VARYING', 'TEXT', 'BLOB') then 'VARCHAR'"
        "      else T.RDB$TYPE_NAME end as tipo,"
        " case when F.RDB$FIELD_TYPE in (16, 8) then F.RDB$FIELD_PRECISION else F.RDB$FIELD_LENGTH end as tamanho_campo"
        " from RDB$RELATIONS R, RDB$RELATION_FIELDS RF, RDB$FIELDS F, RDB$TYPES T"
        " where RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME"
        "  and F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        "  and T.RDB$TYPE = F.RDB$FIELD_TYPE and T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'"
        "  and R.RDB$RELATION_NAME = :tabela and RF.RDB$FIELD_NAME = :campo"));
    own.setParam(QStringLiteral("tabela"), Normaliza_Sql(Tabela, false).toUpper());
    own.setParam(QStringLiteral("campo"), Normaliza_Sql(Campo, false).toUpper());
    Abre(&own);
    return own.isEmpty() ? QString() : own.field(QStringLiteral("tipo")).asString().trimmed();
}

void TFUtil::SQL_Up_Campo_Especifico(bool Commit, const QString &Tabela, const QString &Campo, const QString &Valor,
                                     int Codigo, db::Transaction *Transacao)
{
    const QString table = tableName(Tabela);
    const QString column = columnName(Campo).toUpper();
    if (column.contains(QLatin1Char('.')))
        throw db::DbError(QStringLiteral("Nome de campo inválido: %1").arg(Campo));
    const QString pk = requireSingleColumnPk(table, Transacao);
    QString sql = QStringLiteral(" update ") + table + QStringLiteral(" set ") + column + QStringLiteral("=:") + column +
                  QStringLiteral(" where ") + pk + QStringLiteral(">-10");
    if (Codigo != TodosRegistros)
        sql += QStringLiteral(" and ") + pk + QStringLiteral(">0");
    if (Codigo != TodosRegistrosPositivos && Codigo != TodosRegistros)
        sql += QStringLiteral(" and ") + pk + QStringLiteral("=") + QString::number(Codigo);

    QVariant value;
    if (!isNullWord(Valor)) {
        const QString type = SQL_Get_Tipo_Campo(table, column, Transacao);
        if (type == QLatin1String("INTEGER")) {
            bool ok = false;
            const qint64 n = Valor.trimmed().toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Valor));
            value = n;
        } else if (type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT")) {
            value = StrToReal(Valor);
        } else if (type == QLatin1String("TIMESTAMP") || type == QLatin1String("DATE")) {
            const QString v = Valor.trimmed();
            QDateTime dt = QDateTime::fromString(v, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(v, QStringLiteral("d/M/yyyy H:m:s"));
            if (!dt.isValid())
                dt = QDateTime::fromString(v, QStringLiteral("d/M/yyyy H:m"));
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(v, QStringLiteral("d/M/yyyy"));
                if (d.isValid())
                    dt = d.startOfDay();
            }
            // Invalid dates, the empty date and anything before 1900 are NULL.
            if (dt.isValid() && dt.date() >= QDate(1900, 1, 1))
                value = (type == QLatin1String("DATE")) ? QVariant(dt.date()) : QVariant(dt);
        } else {
            value = Valor;
        }
    }
    db::Query own(Transacao);
    own.setSql(sql);
    own.setParam(column, value);
    own.execSql();
    if (Commit)
        Transacao->commit();
}

void TFUtil::SQL_Up_Foreign_Key(bool Commit, const QString &Tabela, const QString &Campo, const QString &Valor_Antigo,
                                const QString &Valor_Novo, db::Transaction *Transacao, const QString &Complemento)
{
    const QString table = tableName(Tabela);
    const QString column = columnName(Campo).toUpper();
    const QString pk = requireSingleColumnPk(table, Transacao);
    db::Query own(Transacao);
    // Complemento is a condition composed by the program itself.
    own.setSql(QStringLiteral(" update ") + table + QStringLiteral(" set ") + column + QStringLiteral("=:novo where ") +
                 column + QStringLiteral("=:antigo and ") + pk + QStringLiteral(" > 0 ") + Complemento);
    own.setParam(QStringLiteral("novo"), Valor_Novo.toUpper());
    own.setParam(QStringLiteral("antigo"), Valor_Antigo.toUpper());
    own.execSql();
    if (Commit)
        Transacao->commit();
}

void TFUtil::Reabre_Query(db::Query *Query)
{
    Query->close();
    Prepara(Query);
    Abre(Query);
}

namespace {

// A list statement's rows counted, without its order line; the select list
// read as the key only when it has a line of its own (LinhaColunas). Lines
// before that one and after the order line are left out: they read more
// columns of each row the statement between them chose.
QStringList linhasDaContagem(const QString &PK, const QStringList &own, int LinhaOrderBy, int LinhaColunas)
{
    QStringList lines{QStringLiteral("select count(1) from"), QStringLiteral("(")};
    const int fim = LinhaColunas >= 0 && LinhaOrderBy > LinhaColunas ? LinhaOrderBy : int(own.size());
    for (int i = std::max(LinhaColunas, 0); i < fim; ++i)
        if (i == LinhaColunas)
            lines << QStringLiteral("select ") + PK;
        else if (i != LinhaOrderBy)
            lines << own.at(i).trimmed();
    lines << QStringLiteral(")");
    return lines;
}

// Whether the list's statement as it now stands still has the record of key
// Chave: the statement asked for that key alone, unordered, with the list's
// values. A failure other than a lost connection (which is the
// reconnection's) counts as the record gone. Coluna names a field of the
// list whose value in that record goes to *Valor.
bool aindaNaLista(db::Query *Query, const QString &PK, int Chave, const QList<int> &Linhas, int LinhaOrderBy,
                  const QString &Coluna, QVariant *Valor)
{
    QStringList lines = Query->sqlLines();
    for (int l : Linhas)
        lines[l] += QStringLiteral(" and ") + PK + QStringLiteral("=") + QString::number(Chave);
    if (LinhaOrderBy >= 0 && LinhaOrderBy < lines.size())
        lines[LinhaOrderBy].clear();
    try {
        db::Query q(Query->transaction());
        q.setSqlLines(lines);
        for (const QString &name : q.paramNames())
            q.setParam(name, Query->param(name));
        q.open();
        if (q.isEmpty())
            return false;
        if (!Coluna.isEmpty() && q.fieldIndex(Coluna) >= 0)
            *Valor = q.field(Coluna).value();
        return true;
    } catch (const db::DbError &e) {
        if (e.isConnectionLost())
            throw;
        return false;
    }
}

// What a list is ordered by when it is one column, ascending, or that
// column joined to '' (which has the engine sort the rows a search matched
// rather than walk an index): "order by p.nome || ''" gives "p.nome || ''"
// and the field NOME. Empty for any other order.
struct Ordem
{
    QString expressao;
    QString campo;
};
Ordem ordemDaLista(const QString &orderBy)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*order\s+by\s+((?:[A-Za-z_][A-Za-z0-9_$]*\.)?([A-Za-z_][A-Za-z0-9_$]*)(?:\s*\|\|\s*'')?))"
                       R"((?:\s+asc(?:ending)?)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(orderBy);
    if (!m.hasMatch())
        return {};
    return {m.captured(1), m.captured(2)};
}

// Opens a list ordered by one column (Coluna, as the order line has it)
// with the rows that come before Valor (theirs smaller, or none) left
// unread, so the record the user was on, far down a long list, is shown
// without reading all above it: those rows are counted, the list is opened
// from Valor on, and the rows above are read only if the user goes up to
// them. False, with the list open as before, when the statement does not
// lend itself to it.
bool abreAPartirDe(db::Query *Query, const QString &PK, const QList<int> &Linhas, int LinhaOrderBy, int LinhaColunas,
                   const QString &Coluna, const QVariant &Valor)
{
    static const QString inicio = QStringLiteral("LISTA_INICIO");
    if (Valor.isNull() || Linhas.isEmpty() || Query->hasParam(inicio))
        return false;
    const QStringList own = Query->sqlLines();
    QStringList antes = own;
    QStringList resto = own;
    for (int l : Linhas) {
        antes[l] += QStringLiteral(" and (%1 < :%2 or %1 is null)").arg(Coluna, inicio);
        resto[l] += QStringLiteral(" and %1 >= :%2").arg(Coluna, inicio);
    }
    try {
        db::Query conta(Query->transaction());
        conta.setSqlLines(linhasDaContagem(PK, antes, LinhaOrderBy, LinhaColunas));
        for (const QString &name : conta.paramNames())
            conta.setParam(name, name == inicio ? Valor : Query->param(name));
        conta.open();
        Query->openSkipping(conta.field(0).asLargeInt(), resto, {{inicio, Valor}});
        return true;
    } catch (const db::DbError &e) {
        if (e.isConnectionLost())
            throw;
        qWarning("the list was read from its start: %s", qPrintable(e.logText()));
        if (!Query->active())
            Query->open();
        return false;
    }
}

} // namespace

int TFUtil::SQL_Open_Qy_Lista(const QString &PK, const QStringList &Filtros, const QString &OrderBy, db::Query *Query,
                              const QList<int> &Linhas, int LinhaOrderBy, QTableView *Grid, QLabel *Label, QWidget *Memo,
                              bool Contar, const QHash<QString, QVariant> &Parametros, int LinhaColunas)
{
    if (!isIdentifier(PK, true))
        throw db::DbError(QStringLiteral("Nome de campo inválido: %1").arg(PK));

    // 1. Reset the visible state.
    if (Label)
        Label->setText(QStringLiteral("..."));
    QWidget *groupBox = nullptr;
    if (Grid && Grid->parentWidget() && Grid->parentWidget()->inherits("QGroupBox")) {
        groupBox = Grid->parentWidget();
        Mostra_Busca_GroupBox(groupBox, true);
    }
    Abre_Fecha_Grid(Grid, false);

    // 2. The key field as the query names it ("l.cod_lembrete" reads "cod_lembrete").
    const QString keyField = PK.contains(QLatin1Char('.')) ? PK.section(QLatin1Char('.'), 1) : PK;

    // 3. Remember where the user was.
    int chave = -1;
    int posicao = 0;
    try {
        if (Query->active() && !Query->isEmpty())
            chave = Query->field(keyField).asInteger();
        posicao = Query->recNo();
    } catch (const std::exception &) {
        chave = -1;
        posicao = 0;
    }

    // An unchanged line keeps the statement prepared: the same search again
    // only runs it again.
    auto setLine = [&](int linha, const QString &texto) {
        if (Query->sqlLine(linha) != texto)
            Query->setSqlLine(linha, texto);
    };

    // 4. The load.
    Query->close();
    // A filter line the query does not have (the calling screen's mistake)
    // would list rows the user did not ask for: nothing is loaded, the user
    // is told, and the log names the query and the line.
    const auto semFiltro = [&](const QString &detalhe) {
        if (groupBox)
            Mostra_Busca_GroupBox(groupBox, false);
        const db::DbError erro(QString::fromUtf8("A pesquisa não foi feita: o filtro da lista não pôde ser montado."));
        qWarning("the list query's filter was not set, nothing loaded: %s", qPrintable(detalhe));
        throw erro;
    };
    if (Filtros.size() > Linhas.size())
        semFiltro(QStringLiteral("%1: %2 filters for %3 lines").arg(Query->name()).arg(Filtros.size()).arg(Linhas.size()));
    try {
        for (int i = 0; i < Filtros.size(); ++i)
            setLine(Linhas.at(i), Filtros.at(i));
    } catch (const db::DbError &e) {
        semFiltro(e.logText());
    }
    try {
        setLine(LinhaOrderBy, OrderBy);
    } catch (const db::DbError &e) {
        // The order line only orders: the rows are those asked for, and the
        // log names the query and the line.
        qWarning("the list query's order line was not set: %s", qPrintable(e.logText()));
    }
    for (auto it = Parametros.cbegin(); it != Parametros.cend(); ++it)
        Query->setParam(it.key(), it.value());
    Prepara(Query);
    Abre(Query);

    // 5. Back to the same record, or the same row number. The first screen
    // is read anyway (for the total below); a record beyond it is looked for
    // only when the new filter still has it, asked by its key, so a long list
    // is not read to its end in vain.
    constexpr int kPrimeiraTela = 40;
    // Within these rows he is read up to; beyond them, a list ordered by one
    // column is opened from his place (counting the rows above him costs
    // what reading a thousand costs, where a search has to look at every
    // patient).
    constexpr int kPerto = 1000;
    const int coluna = Query->fieldIndex(keyField);
    // Goes to his row among the rows from de up to ate (-1: the end),
    // reading them as it goes.
    auto procura = [&](int de, int ate) {
        for (int r = de; coluna >= 0 && (ate < 0 || r < ate); ++r) {
            Query->fetchTo(r + 1);
            if (r >= Query->fetchedCount())
                return false;
            if (const QVariant v = Query->valueAt(r, coluna); !v.isNull() && v.toLongLong() == chave)
                return Query->setRecNo(r + 1);
        }
        return false;
    };
    bool located = false;
    if (!Query->isEmpty())
        Query->fetchTo(kPrimeiraTela + 1);
    if (chave != -1 && !Query->isEmpty()) {
        located = procura(0, Query->fetchedCount());
        if (!located && !Query->allFetched()) {
            const Ordem ordem = ordemDaLista(Query->sqlLine(LinhaOrderBy));
            QVariant valor;
            try {
                // A record the search dropped leaves the same row number
                // (below); one it still has is looked for.
                if (aindaNaLista(Query, PK, chave, Linhas, LinhaOrderBy, ordem.campo, &valor)) {
                    located = procura(Query->fetchedCount(), kPerto);
                    const bool adiante = !located && !Query->allFetched();
                    if (adiante && !ordem.expressao.isEmpty() &&
                        abreAPartirDe(Query, PK, Linhas, LinhaOrderBy, LinhaColunas, ordem.expressao, valor)) {
                        // He is among the first rows that come, those of
                        // his value; a screen below him lets the grid show
                        // him at its top without the rows above.
                        located = procura(int(Query->unreadCount()), -1);
                        Query->fetchTo(Query->recNo() + kPrimeiraTela);
                    } else if (adiante) {
                        located = procura(kPerto, -1);
                    }
                }
            } catch (...) {
                if (groupBox)
                    Mostra_Busca_GroupBox(groupBox, false);
                throw;
            }
        }
    }
    if (!located && !Query->isEmpty())
        Query->setRecNo(std::max(1, posicao));

    // 6.
    Query->notifyScrolled();

    // 7. The total: a list that ends within its first screen counts itself.
    int count = -1;
    if (Query->isEmpty())
        count = 0;
    else if (Query->allFetched())
        count = Query->fetchedCount();
    else if (Contar)
        count = SQL_Conta_Qy_Lista(PK, Query, LinhaOrderBy, LinhaColunas);

    // 8. Show the outcome.
    if (Label && count >= 0)
        Label->setText(QString::number(count) + QStringLiteral("   "));
    if (count != 0)
        Abre_Fecha_Grid(Grid, true);
    if (groupBox)
        Mostra_Busca_GroupBox(groupBox, false);
    if (Memo)
        Abre_Fecha_Texto(Memo, count == 0,
                         QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."));
    return count;
}

int TFUtil::SQL_Conta_Qy_Lista(const QString &PK, db::Query *Query, int LinhaOrderBy, int LinhaColunas)
{
    if (!isIdentifier(PK, true))
        throw db::DbError(QStringLiteral("Nome de campo inválido: %1").arg(PK));
    if (!Query->active() || Query->isEmpty())
        return 0;
    try {
        db::Query counter(Query->transaction());
        counter.setSqlLines(linhasDaContagem(PK, Query->sqlLines(), LinhaOrderBy, LinhaColunas));
        for (const QString &name : counter.paramNames())
            counter.setParam(name, Query->param(name));
        counter.open();
        return counter.field(QStringLiteral("count")).asInteger();
    } catch (const db::DbError &e) {
        // A lost connection is the reconnection's; any other failure of the
        // count leaves the rows themselves to be counted.
        if (e.isConnectionLost())
            throw;
        const int back = Query->recNo();
        Query->last();
        const int count = Query->recNo();
        Query->setRecNo(back);
        return count;
    }
}
