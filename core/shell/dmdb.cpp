#include "core/shell/dmdb.h"

TDmDB *DmDB = nullptr;

TDmDB::TDmDB(QObject *parent) : QObject(parent), Trans(&Db), Trans_Up(&Db), Trans_up2(&Db)
{
    setObjectName(QStringLiteral("DmDB"));
    Db.setUserName(QString::fromLatin1(DefaultUser));
    Db.setPassword(QString::fromLatin1(DefaultPassword));
    Db.setCharset(QString::fromLatin1(Charset));
    Db.setSqlDialect(Dialect);
    Db.beforeConnect = [this](db::Database &d) { DbBeforeConnect(d); };
    const QStringList params{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    Trans.setParams(params);
    Trans.setReadOnly(true);
    Trans_Up.setParams(params);
    Trans_up2.setParams(params);
}

TDmDB::~TDmDB()
{
    try {
        Db.close();
    } catch (...) {
        Db.forceClose();
    }
}

namespace {

QString usuarioEfetivo(const QString &user) { return user.isEmpty() ? QString::fromLatin1(TDmDB::DefaultUser) : user; }

QString senhaEfetiva(const QString &password)
{
    return password.isEmpty() ? QString::fromLatin1(TDmDB::DefaultPassword) : password;
}

} // namespace

void TDmDB::Configura_Login(const QString &user, const QString &password)
{
    Db.setUserName(usuarioEfetivo(user));
    Db.setPassword(senhaEfetiva(password));
}

void TDmDB::Conecta_Antes(const QString &caminho, const QString &user, const QString &password)
{
    db::Database::attachAhead(caminho, usuarioEfetivo(user), senhaEfetiva(password), QString::fromLatin1(Charset),
                              Dialect);
}

void TDmDB::DbBeforeConnect(db::Database &database) { database.setDatabaseName(Caminho_Base); }
