#include "core/services/backup_base.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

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
    QByteArray header = f.read(64);
    if (header.size() < 64 || static_cast<quint8>(header.at(kOffsetPageType)) != 1) {
        if (error)
            *error = QStringLiteral("not a database file");
        return false;
    }
    const quint16 ods = qFromLittleEndian<quint16>(header.constData() + kOffsetOds) & kOdsMask;
    if (ods != kOds12) {
        if (error)
            *error = QStringLiteral("unknown on-disk structure %1").arg(ods);
        return false;
    }
    quint16 flags = qFromLittleEndian<quint16>(header.constData() + kOffsetFlags);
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

bool Copia_Base_Consistente(db::Database *banco, const QString &origem, const QString &destino, QString *error,
                            const std::function<void()> &meanwhile)
{
    if (!banco) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    try {
        if (!banco->connected())
            banco->open();
        banco->executeImmediate(QStringLiteral("alter database begin backup"));
    } catch (const db::DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    QFile::remove(destino);
    bool copied = QFile::copy(origem, destino);
    if (!copied && error)
        *error = QStringLiteral("cannot copy %1").arg(origem);
    if (copied && meanwhile)
        meanwhile();
    bool released = true;
    try {
        banco->executeImmediate(QStringLiteral("alter database end backup"));
    } catch (const db::DbError &e) {
        released = false;
        if (error)
            *error = e.message();
    }
    if (!copied || !released) {
        QFile::remove(destino);
        return false;
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    if (!Normaliza_Cabecalho_Copia(destino, error)) {
        QFile::remove(destino);
        return false;
    }
    return true;
}
