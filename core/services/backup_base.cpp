#include "core/services/backup_base.h"
#include "core/session/pratica.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include "platform/os/quietly.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/os/folders.h"
#include "platform/os/newfile.h"
#include <cerrno>
#include <sys/stat.h>

namespace {

// Header page of the on-disk structure 12 (Firebird 3).
constexpr int kOffsetPageType = 0;
constexpr int kOffsetOds = 18;
constexpr int kOffsetFlags = 42;
constexpr quint16 kOdsMask = 0x7FFF;
constexpr quint16 kOds12 = 12;
constexpr quint16 kBackupStateMask = 0x0C00;

} // namespace

QString Nome_Arquivo_Base(const QString &databaseName)
{
    QString path = databaseName;
    // "host:/path" or "host/port:/path"; a Windows drive "C:\..." has one letter.
    const int colon = path.indexOf(QLatin1Char(':'));
    if (colon > 1)
        path = path.mid(colon + 1);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(path).fileName();
}

bool Normaliza_Cabecalho_Copia(const QString &arquivo, QString *error)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    char header[64];
    if (f.read(header, sizeof header) != qint64(sizeof header) || static_cast<quint8>(header[kOffsetPageType]) != 1) {
        if (error)
            *error = QStringLiteral("not a database file");
        return false;
    }
    const quint16 ods = qFromLittleEndian<quint16>(header + kOffsetOds) & kOdsMask;
    if (ods != kOds12) {
        if (error)
            *error = QStringLiteral("unknown on-disk structure %1").arg(ods);
        return false;
    }
    quint16 flags = qFromLittleEndian<quint16>(header + kOffsetFlags);
    if ((flags & kBackupStateMask) == 0)
        return true;
    flags &= static_cast<quint16>(~kBackupStateMask);
    uchar bytes[2];
    qToLittleEndian<quint16>(flags, bytes);
    if (!f.seek(kOffsetFlags) || f.write(reinterpret_cast<const char *>(bytes), 2) != 2 || !f.flush()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

namespace {

int &copiasEmAndamento()
{
    static int n = 0;
    return n;
}

// The engine's backup state of the database: 0 normal, 1 held (stalled),
// 2 merging.
int estadoBackup(db::Database *banco)
{
    db::Transaction tr(banco);
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    q.setSql(QStringLiteral("select mon$backup_state from mon$database"));
    q.open();
    const int estado = q.field(0).asInteger();
    q.close();
    tr.rollback();
    return estado;
}

} // namespace

bool Backup_Em_Andamento() { return copiasEmAndamento() > 0; }

bool Base_Retida_Para_Copia(db::Database *banco) { return estadoBackup(banco) != 0; }

bool Encerra_Backup_Pendente(db::Database *banco)
{
    if (!banco || Backup_Em_Andamento())
        return false;
    if (!banco->connected())
        banco->open();
    if (estadoBackup(banco) == 0)
        return false;
    qWarning("the database was left held for a backup with no backup of this workstation running: ending it");
    // Upkeep of the engine, not a write of anything a screen loaded.
    pratica::Manutencao manutencao;
    try {
        banco->executeImmediate(QStringLiteral("alter database end backup"));
    } catch (const db::DbError &e) {
        // Ended meanwhile by another workstation: nothing is left to do.
        if (estadoBackup(banco) != 0)
            throw;
        qWarning("the backup state was ended elsewhere meanwhile: %s", qPrintable(e.logText()));
    }
    return true;
}

namespace {

// A name that a server resolves on its own machine ("host:/path").
bool eServidor(const QString &databaseName)
{
    return databaseName.indexOf(QLatin1Char(':')) > 1;
}

QString motivoLateral(const QString &lateral)
{
    return QStringLiteral("Na pasta de dados, \"%1\" é um atalho (link) ou não é um arquivo comum. A cópia de "
                          "segurança não foi feita, para que nenhum arquivo fora da pasta seja alterado: remova "
                          "\"%1\" da pasta de dados e faça a cópia novamente.")
        .arg(QFileInfo(lateral).fileName());
}

// The side file the engine writes beside the database is opened by it without
// regard to links: one planted at that name would have database pages
// written into whatever file it points at. Only a plain file of one name, or
// nothing, is left for the engine there.
bool lateralSegura(const QString &lateral)
{
    struct stat st;
    if (::lstat(QFile::encodeName(lateral).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A folder itself, not a link to one.
bool pastaSemLink(const QString &caminho)
{
    struct stat st;
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool temArquivoDiferencial(db::Database *banco)
{
    db::Transaction tr(banco);
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    q.setSql(QStringLiteral("select count(*) as n from rdb$files where bin_and(rdb$file_flags, 32) <> 0"));
    q.open();
    const bool tem = q.field(QStringLiteral("N")).asInteger() > 0;
    q.close();
    tr.commit();
    return tem;
}

// The copy carries the side file's name of the database it was taken from;
// it must not send a restored practice's engine to a folder of this user.
bool esqueceArquivoDiferencial(db::Database *banco, const QString &copia, QString *error)
{
    db::Database d;
    d.setDatabaseName(copia);
    d.setUserName(banco->userName());
    d.setPassword(banco->password());
    d.setCharset(banco->charset());
    d.setSqlDialect(banco->sqlDialect());
    try {
        d.open();
        if (temArquivoDiferencial(&d))
            d.executeImmediate(QStringLiteral("alter database drop difference file"));
        d.close();
        return true;
    } catch (const db::DbError &e) {
        d.forceClose();
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace

bool Copia_Base_Consistente(db::Database *banco, const QString &origem, const QString &destino, QString *error,
                            const std::function<void()> &meanwhile, QString *motivo)
{
    if (!banco) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    const QString lateral = origem + QStringLiteral(".delta");
    const bool servidor = eServidor(banco->databaseName());
    // This process's own engine writes the side file into this user's private
    // folder, where nobody else can plant anything; a server writes it
    // beside the database, so the name there is checked first. A folder
    // there is never the engine's (it writes a file): a leftover of an
    // archive restored before, which would stop this and every later backup.
    // It goes, with what it holds (links in it removed, never followed).
    if (servidor && pastaSemLink(lateral)) {
        qWarning("backup: removing the folder \"%s\" found at the name of the database's side file",
                 qPrintable(lateral));
        if (!QDir(lateral).removeRecursively())
            qWarning("backup: the folder \"%s\" could not be removed", qPrintable(lateral));
    }
    if (servidor && !lateralSegura(lateral)) {
        if (error)
            *error = QStringLiteral("%1 is not a plain file").arg(lateral);
        if (motivo)
            *motivo = motivoLateral(lateral);
        return false;
    }
    QString diferencial;
    try {
        if (!banco->connected())
            banco->open();
        // A backup cut off earlier (here or on another workstation) left the
        // database held: ended first, or no backup could start.
        Encerra_Backup_Pendente(banco);
        if (!servidor) {
            QFile reserva;
            diferencial = os::createUniqueFile(os::tempFolder(), QStringLiteral("copia-base-"), &reserva, error);
            if (diferencial.isEmpty())
                return false;
            reserva.close();
            QFile::remove(diferencial);  // the engine makes it
            if (temArquivoDiferencial(banco))
                banco->executeImmediate(QStringLiteral("alter database drop difference file"));
            QString literal = diferencial;
            literal.replace(QLatin1Char('\''), QStringLiteral("''"));
            banco->executeImmediate(QStringLiteral("alter database add difference file '%1'").arg(literal));
        }
        banco->executeImmediate(QStringLiteral("alter database begin backup"));
        ++copiasEmAndamento();
    } catch (const db::DbError &e) {
        qWarning("backup: the database cannot be held for its copy: %s", qPrintable(e.logText()));
        if (error)
            *error = e.message();
        if (motivo)
            *motivo = servidor && QFileInfo::exists(lateral)
                          ? QStringLiteral("Na pasta de dados existe o arquivo \"%1\", que o servidor do banco "
                                           "de dados não consegue usar para a cópia, ou uma cópia de segurança está "
                                           "em andamento em outro computador. Aguarde o fim da outra cópia e tente "
                                           "novamente; se persistir, peça ao responsável pelo servidor que verifique "
                                           "as permissões da pasta de dados. Não apague nenhum arquivo da pasta de "
                                           "dados: ele pode guardar alterações da base de dados.")
                                .arg(QFileInfo(lateral).fileName())
                          : QStringLiteral("O banco de dados não permitiu fazer a cópia da base de dados neste "
                                           "momento; o motivo foi registrado no log do sistema.");
        if (!diferencial.isEmpty())
            quietly("dropping the backup side file", [banco] {
                banco->executeImmediate(QStringLiteral("alter database drop difference file"));
            });
        return false;
    }
    QFile::remove(destino);
    bool copied = QFile::copy(origem, destino);
    if (!copied && error)
        *error = QStringLiteral("cannot copy %1").arg(origem);
    if (copied && meanwhile) {
        // Whatever happens meanwhile, the engine is released below.
        try {
            meanwhile();
        } catch (const db::DbError &e) {
            copied = false;
            if (error)
                *error = e.message();
        }
    }
    bool released = true;
    struct Fim { ~Fim() { --copiasEmAndamento(); } } fim;
    auto libera = [&] {
        pratica::Manutencao manutencao;
        if (estadoBackup(banco) != 0)
            banco->executeImmediate(QStringLiteral("alter database end backup"));
        if (!diferencial.isEmpty())
            banco->executeImmediate(QStringLiteral("alter database drop difference file"));
    };
    try {
        try {
            libera();
        } catch (const db::DbError &e) {
            if (!e.isConnectionLost())
                throw;
            // The engine holds the file still whatever became of this
            // connection: a new one ends the hold at once, so nothing is left
            // waiting for the next backup or reconnection.
            qWarning("backup: the connection was lost while the database was held; ending the hold on a new one: %s",
                     qPrintable(e.logText()));
            banco->forceClose();
            banco->open();
            libera();
        }
    } catch (const db::DbError &e) {
        // Left held: the reconnection, the next start or the next backup of
        // any workstation ends it (Encerra_Backup_Pendente).
        qWarning("backup: the database could not be released: %s", qPrintable(e.logText()));
        released = false;
        if (error)
            *error = e.message();
    }
    if (!copied || !released) {
        QFile::remove(destino);
        return false;
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    if (!Normaliza_Cabecalho_Copia(destino, error) ||
        (!diferencial.isEmpty() && !esqueceArquivoDiferencial(banco, destino, error))) {
        QFile::remove(destino);
        return false;
    }
    return true;
}
