#include "core/shell/dmdb.h"
#include "core/session/direitos.h"
#include "core/session/pratica.h"

TDmDB *DmDB = nullptr;

TDmDB::TDmDB(QObject *parent) : QObject(parent), Trans(&Db), Trans_Up(&Db), Trans_up2(&Db)
{
    setObjectName(QStringLiteral("DmDB"));
    Db.setUserName(QString::fromLatin1(DefaultUser));
    Db.setPassword(QString::fromLatin1(DefaultPassword));
    Db.setCharset(QStringLiteral("ISO8859_1"));
    Db.setSqlDialect(3);
    Db.beforeConnect = [this](db::Database &d) { DbBeforeConnect(d); };
    const QStringList params{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    Trans.setParams(params);
    Trans.setReadOnly(true);
    Trans_Up.setParams(params);
    Trans_up2.setParams(params);
    // Nothing loaded from a practice that was restored under this
    // workstation is written into the restored one.
    pratica::Instala_Cerca(Db);
    direitos::Define_Banco(&Db);
}

TDmDB::~TDmDB()
{
    direitos::Define_Banco(nullptr);
    pratica::Esquece_Identidade(Db);
    try {
        Db.close();
    } catch (...) {
        Db.forceClose();
    }
}

void TDmDB::Configura_Login(const QString &user, const QString &password)
{
    Db.setUserName(user.isEmpty() ? QString::fromLatin1(DefaultUser) : user);
    Db.setPassword(password.isEmpty() ? QString::fromLatin1(DefaultPassword) : password);
}

void TDmDB::DbBeforeConnect(db::Database &database) { database.setDatabaseName(Caminho_Base); }
