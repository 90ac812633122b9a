#include "platform/db/unitofwork.h"
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QtGlobal>

namespace db {

void rollbackQuietly(Transaction &tr, const char *why)
{
    try {
        tr.rollback();
    } catch (const DbError &e) {
        qWarning("%s: the rollback failed too: %s", why, qPrintable(e.logText()));
    } catch (const std::exception &e) {
        qWarning("%s: the rollback failed too: %s", why, e.what());
    }
}

Savepoint::Savepoint(Transaction &tr, const QString &name) : m_tr(tr), m_name(name), m_handle(nullptr)
{
    tr.start();
    m_handle = tr.handle();
    execute(QStringLiteral("savepoint ") + m_name, "savepoint");
}

Savepoint::~Savepoint()
{
    if (m_done || !sameTransaction())
        return;
    try {
        execute(QStringLiteral("rollback to savepoint ") + m_name, "rollback");
    } catch (const std::exception &e) {
        // Half a unit of work must not stay behind to be committed later.
        const QByteArray why = QStringLiteral("savepoint %1 not restored (%2)")
                                   .arg(m_name, QString::fromLocal8Bit(e.what()))
                                   .toLocal8Bit();
        rollbackQuietly(m_tr, why.constData());
    }
}

bool Savepoint::sameTransaction() const { return m_tr.active() && m_tr.handle() == m_handle; }

void Savepoint::execute(const QString &sql, const char *operation)
{
    try {
        Database *db = m_tr.defaultDatabase();
        if (!db)
            throw DbError(QStringLiteral("Transação sem banco de dados."));
        db->executeImmediate(sql, &m_tr);
    } catch (DbError &e) {
        e.setWhere(QStringLiteral("Savepoint %1.%2").arg(m_name, QString::fromLatin1(operation)));
        throw;
    }
}

void Savepoint::release()
{
    if (m_done)
        return;
    m_done = true;
    if (sameTransaction())
        execute(QStringLiteral("release savepoint ") + m_name + QStringLiteral(" only"), "release");
}

void Savepoint::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (sameTransaction())
        execute(QStringLiteral("rollback to savepoint ") + m_name, "rollback");
}

void commitOrRollback(Transaction &tr, bool commit, const char *why, const std::function<void()> &work)
{
    try {
        work();
        if (commit)
            tr.commit();
    } catch (...) {
        // Whatever failed, the unit is not to be committed later by accident.
        if (commit)
            rollbackQuietly(tr, why);
        throw;
    }
}

int writeRow(Query &q, const RowValues &values, const QString &keyField, bool commit)
{
    Transaction *tr = q.transaction();
    const QByteArray why = (q.name() + QStringLiteral(": the row was not written")).toLocal8Bit();
    int key = 0;
    auto write = [&] {
        q.close();
        for (const auto &v : values)
            q.setParam(v.first, v.second);
        q.execSql();
        if (!keyField.isEmpty())
            key = q.field(keyField).asInteger();
        q.close();
    };
    if (tr)
        commitOrRollback(*tr, commit, why.constData(), write);
    else
        write();
    return key;
}

namespace {

void prepareWith(Query &q, const QString &sql, const RowValues &params)
{
    q.setSql(sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
}

} // namespace

int executeStatement(Transaction &tr, const QString &sql, const RowValues &params)
{
    Query q(&tr);
    prepareWith(q, sql, params);
    q.execSql();
    return q.rowsAffected();
}

QVariant firstValue(Transaction &tr, const QString &sql, const RowValues &params)
{
    Query q(&tr);
    prepareWith(q, sql, params);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

namespace {

void requireIdentifier(const QString &name, const char *what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument(std::string("updateChangedColumns: bad ") + what + " name '"
                                    + name.toStdString() + "'");
}

bool isEmptyValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    const int type = v.typeId();
    if (type == QMetaType::QString)
        return v.toString().isEmpty();
    if (type == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

bool sameColumnValue(const QVariant &a, const QVariant &b)
{
    const bool emptyA = isEmptyValue(a), emptyB = isEmptyValue(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

RowWrite updateChangedColumns(Transaction &tr, const QString &table, const RowValues &key,
                              const QList<LoadedColumn> &columns)
{
    requireIdentifier(table, "table");
    if (key.isEmpty())
        throw std::invalid_argument("updateChangedColumns: a row needs its key");
    QStringList sets, conditions;
    RowValues params;
    int n = 0;
    for (const auto &c : columns) {
        requireIdentifier(c.column, "column");
        if (sameColumnValue(c.loaded, c.current))
            continue;
        const QString now = QStringLiteral("n%1").arg(n), was = QStringLiteral("o%1").arg(n);
        ++n;
        sets << QStringLiteral("%1 = :%2").arg(c.column, now);
        params << qMakePair(now, c.current);
        // A text the form showed as empty may be stored as null or as an
        // empty text; either still holds what was loaded.
        if (c.loaded.typeId() == QMetaType::QString && c.loaded.toString().isEmpty()) {
            conditions << QStringLiteral("(%1 is null or %1 = '')").arg(c.column);
        } else if (isEmptyValue(c.loaded)) {
            conditions << QStringLiteral("%1 is null").arg(c.column);
        } else {
            conditions << QStringLiteral("%1 = :%2").arg(c.column, was);
            params << qMakePair(was, c.loaded);
        }
    }
    if (sets.isEmpty())
        return RowWrite::NothingChanged;
    int k = 0;
    for (const auto &part : key) {
        requireIdentifier(part.first, "key");
        const QString name = QStringLiteral("k%1").arg(k++);
        conditions.prepend(QStringLiteral("%1 = :%2").arg(part.first, name));
        params << qMakePair(name, part.second);
    }
    const QString sql = QStringLiteral("update %1 set %2 where %3")
                            .arg(table, sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" and ")));
    return executeStatement(tr, sql, params) == 1 ? RowWrite::Written : RowWrite::ChangedElsewhere;
}

} // namespace db
