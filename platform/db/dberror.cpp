#include "platform/db/dberror.h"
#include <ibase.h>
#include <iberror.h>
#include <QStringList>

namespace db {

DbError::DbError(const QString &message, QVector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

QString DbError::logText() const
{
    const QString texto = m_engineText.isEmpty() || m_engineText == m_message
                              ? m_message
                              : m_message + QStringLiteral(" (") + m_engineText + QLatin1Char(')');
    QString out = m_where.isEmpty() ? texto : m_where + QStringLiteral(": ") + texto;
    if (!m_codes.isEmpty()) {
        QStringList codes;
        for (long c : m_codes)
            codes << QString::number(c);
        out += QStringLiteral(" [") + codes.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out;
}

DbError DbError::fromEngine(const QString &engineText, QVector<long> codes, int sqlCode)
{
    DbError e(engineText, std::move(codes), sqlCode);
    QString own;
    if (e.isReadOnlyWrite())
        own = readOnlyMessage();
    else if (e.isFileError())
        own = fileErrorMessage(e.hasCode(isc_io_write_err) || e.hasCode(isc_io_32bit_exceeded_err));
    else if (e.isLockConflict())
        own = lockConflictMessage();
    if (own.isEmpty())
        return e;
    DbError r(own, e.m_codes, sqlCode);
    r.m_engineText = engineText;
    return r;
}

QString DbError::lockConflictMessage()
{
    return QString::fromUtf8("Este registro está sendo gravado em outro computador; nada foi gravado. Tente novamente.");
}

QString DbError::fileErrorMessage(bool writing)
{
    if (writing)
        return QString::fromUtf8("Não foi possível gravar no arquivo do banco de dados: o disco pode estar cheio. "
                                 "A operação não foi concluída.");
    return QString::fromUtf8("Não foi possível ler ou abrir o arquivo do banco de dados: ele pode ter sido removido "
                             "ou estar inacessível. A operação não foi concluída.");
}

bool DbError::isFileError() const
{
    static const long io[] = {isc_io_error,     isc_io_create_err, isc_io_open_err,   isc_io_close_err,
                              isc_io_read_err,  isc_io_write_err,  isc_io_delete_err, isc_io_access_err,
                              isc_io_32bit_exceeded_err};
    for (long c : io)
        if (hasCode(c))
            return true;
    return false;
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
