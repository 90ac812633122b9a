#include "platform/db/dberror.h"
#include <ibase.h>
#include <iberror.h>

namespace db {

DbError::DbError(const QString &message, QVector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

DbError DbError::fromEngine(const QString &engineText, QVector<long> codes, int sqlCode)
{
    DbError e(engineText, std::move(codes), sqlCode);
    if (e.isReadOnlyWrite()) {
        DbError r(readOnlyMessage(), e.m_codes, sqlCode);
        r.m_engineText = engineText;
        return r;
    }
    return e;
}

QString DbError::readOnlyMessage()
{
    return QString::fromUtf8("O sistema está em modo somente leitura: nada pode ser gravado.");
}

bool DbError::isReadOnlyWrite() const { return hasCode(isc_read_only_trans) || hasCode(isc_read_only_database); }

bool DbError::isConnectionLost() const
{
    static const long lost[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                isc_shutdown, isc_att_shutdown, isc_conn_lost, isc_net_connect_err};
    for (long c : lost)
        if (hasCode(c))
            return true;
    return m_message.toLower().contains(QStringLiteral("unable to complete network request "));
}

bool DbError::isForeignKeyViolation() const { return hasCode(isc_foreign_key); }
bool DbError::isUniqueViolation() const { return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup); }
bool DbError::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}
bool DbError::isLoginFailure() const { return hasCode(isc_login); }
bool DbError::isOpenedElsewhere() const { return hasCode(isc_already_opened); }

} // namespace db
