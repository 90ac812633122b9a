/*
 * Builds DbError values and turns Firebird status codes into the Portuguese messages users read.
 * `fromEngine` keeps the server's text aside and takes its message from `userMessage`.
 * `userMessage` wraps the codes in a throwaway DbError so it can reuse the `is...` predicates,
 * testing them in a fixed order where the first match decides. `logText` joins where, message,
 * engine text and codes into one log line. `withMessage` swaps only the message, keeping codes,
 * where and engine text.
 */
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
    // The engine text is added in parentheses only when it differs from the message. Example:
    // where "Qy_Lista.open", message M, engine text E, codes 1 and 2 give "Qy_Lista.open: M (E) [1
    // 2]".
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
    // The message is computed before `codes` is moved into the new error, which would leave it
    // empty.
    const QString message = userMessage(codes, engineText);
    DbError r(message, std::move(codes), sqlCode);
    r.m_engineText = engineText;
    return r;
}

DbError DbError::withMessage(const QString &message) const
{
    DbError r(message, m_codes, m_sqlCode);
    r.m_where = m_where;
    // Uses engineText(), not the field: for an error the program made itself, the replaced message
    // becomes the engine text, so the log still shows it.
    r.m_engineText = engineText();
    return r;
}

QString DbError::userMessage(const QVector<long> &codes, const QString &engineText)
{
    // The first question that the codes answer decides: a read-only or a
    // file error says more than the statement's own failure that comes
    // with it.
    DbError e(QString(), codes, 0);
    // An empty message is enough here; only the codes and text feed the predicates below.
    e.m_engineText = engineText;
    if (e.isReadOnlyWrite())
        return readOnlyMessage();
    if (e.isFileError())
        return fileErrorMessage(e.hasCode(isc_io_write_err) || e.hasCode(isc_io_32bit_exceeded_err));
    if (e.isLockConflict())
        return lockConflictMessage();
    if (e.isConnectionLost())
        return connectionLostMessage();
    if (e.isLoginFailure())
        return QString::fromUtf8("O banco de dados recusou o usuário ou a senha de acesso.");
    if (e.isOpenedElsewhere())
        return QString::fromUtf8("O banco de dados está aberto em outro programa neste computador.");
    // An exception a trigger or procedure of the database raises carries
    // words its author wrote for the user: those are shown, without the
    // engine's frame around them ("exception N", its name, "At trigger...").
    if (e.hasCode(isc_except) || e.hasCode(isc_except2)) {
        QStringList linhas = engineText.split(QLatin1Char('\n'));
        for (QString &l : linhas)
            l = l.trimmed().remove(0, l.trimmed().startsWith(QLatin1Char('-')) ? 1 : 0).trimmed();
        // "exception N", then the exception's name, then its message.
        if (linhas.size() >= 3 && linhas.at(0).startsWith(QLatin1String("exception")) &&
            !linhas.at(2).startsWith(QLatin1String("At ")) && !linhas.at(2).isEmpty())
            return linhas.at(2);
        // When the third line is missing, empty or already "At ..." (no message of its own), the
        // generic text is shown instead.
        return otherEngineErrorMessage();
    }
    // This case is known only by its text, so it is tried before the code-based constraint checks.
    if (e.isErasedUnderWrite())
        return QString::fromUtf8("Este registro foi excluído em outro computador enquanto era gravado; nada foi "
                                 "gravado.");
    if (e.isForeignKeyTargetMissing())
        return foreignKeyTargetMessage();
    if (e.isForeignKeyStillReferenced())
        return foreignKeyReferencedMessage();
    // The generic foreign-key code is tested after the two specific sides, so a list that names a
    // side gets the more precise message.
    if (e.isForeignKeyViolation())
        return QString::fromUtf8("O registro a que este se refere foi excluído, ou este registro ainda está em uso em "
                                 "outro cadastro; nada foi gravado.");
    if (e.isUniqueViolation())
        return uniqueMessage();
    if (e.hasCode(isc_string_truncation))
        return QString::fromUtf8("Um texto é longo demais para o seu campo; nada foi gravado.");
    if (e.hasCode(isc_numeric_out_of_range))
        return QString::fromUtf8("Um número está fora da faixa que o seu campo aceita; nada foi gravado.");
    if (e.hasCode(isc_arith_except))
        return QString::fromUtf8("O banco de dados não conseguiu calcular um valor (um número fora da faixa ou uma "
                                 "divisão por zero); nada foi gravado.");
    if (e.hasCode(isc_convert_error))
        return QString::fromUtf8("Um valor não é do tipo que o seu campo aceita; nada foi gravado.");
    if (e.hasCode(isc_check_constraint))
        return QString::fromUtf8("Um valor informado não é aceito neste cadastro; nada foi gravado.");
    if (e.hasCode(isc_not_valid))
        return QString::fromUtf8("Um campo obrigatório ficou sem valor ou com um valor não aceito; nada foi gravado.");
    // Codes matching none of the tests, including an empty list, end here.
    return otherEngineErrorMessage();
}

QString DbError::connectionLostMessage()
{
    return QString::fromUtf8("A conexão com o banco de dados foi perdida; a operação não foi concluída.");
}

QString DbError::foreignKeyTargetMessage()
{
    return QString::fromUtf8("O registro a que este se refere foi excluído em outro computador; nada foi gravado.");
}

QString DbError::foreignKeyReferencedMessage()
{
    return QString::fromUtf8("Este registro ainda está em uso em outro cadastro; nada foi gravado.");
}

QString DbError::uniqueMessage() { return QString::fromUtf8("Este registro já existe; nada foi gravado."); }

QString DbError::otherEngineErrorMessage()
{
    return QString::fromUtf8("O banco de dados recusou a operação; nada foi gravado.");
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
    // Any one of these nine I/O codes makes the error a file error.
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
    // The fallback for a lost connection reported without any of these codes. The match is on
    // lower-cased text and includes the trailing space.
    return engineText().toLower().contains(QStringLiteral("unable to complete network request "));
}

bool DbError::isErasedUnderWrite() const
{
    // The engine gives it under its generic code ("@1"), whose text is the
    // message itself: only the text tells it apart.
    return engineText().contains(QLatin1String("cannot update erased record"), Qt::CaseInsensitive);
}

bool DbError::isForeignKeyViolation() const { return hasCode(isc_foreign_key); }
bool DbError::isForeignKeyTargetMissing() const { return hasCode(isc_foreign_key_target_doesnt_exist); }
bool DbError::isForeignKeyStillReferenced() const { return hasCode(isc_foreign_key_references_present); }
// isc_no_dup counts as a unique violation too, alongside the unique-key code.
bool DbError::isUniqueViolation() const { return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup); }
bool DbError::isLockConflict() const
{
    // A lock timeout also counts as a conflict, so isLockTimeout is the narrower test.
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock) ||
           hasCode(isc_lock_timeout);
}
bool DbError::isLockTimeout() const { return hasCode(isc_lock_timeout); }
bool DbError::isLoginFailure() const { return hasCode(isc_login); }
bool DbError::isOpenedElsewhere() const { return hasCode(isc_already_opened); }

} // namespace db
