#include "core/shell/dmdb.h"
#include "core/session/direitos.h"
#include "core/session/pratica.h"
#include "core/shell/softlocks.h"
#include "platform/os/quietly.h"

TDmDB *DmDB = nullptr;

TDmDB::TDmDB(QObject *parent) : QObject(parent), Trans(&Db), Trans_Up(&Db), Trans_up2(&Db)
{
    setObjectName(QStringLiteral("DmDB"));
    Db.setUserName(QString::fromLatin1(DefaultUser));
    Db.setPassword(QString::fromLatin1(DefaultPassword));
    Db.setCharset(QStringLiteral("ISO8859_1"));
    Db.setSqlDialect(3);
    Db.beforeConnect = [this](db::Database &d) { DbBeforeConnect(d); };
    // Whatever opened the connection again (the reconnection, or the next
    // read after one that failed), the patients still open on this
    // workstation are marked in use on it, and it is this copy's. Not marked,
    // the connection still serves: a mark is a warning to the others.
    Db.afterConnect = [](db::Database &d) {
        quietly("marking the new connection as this copy's, with its patients in use",
                [&d] { softlocks::remarkAll(d); });
    };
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
