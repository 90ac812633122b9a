#include "core/recados/dmrecados_usuarios.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include <QElapsedTimer>

TDmRecados_Usuarios *DmRecados_Usuarios = nullptr;

const QString TDmRecados_Usuarios::Marcador_Vazio = QStringLiteral("°¬¢£");

TDmRecados_Usuarios::TDmRecados_Usuarios(QObject *parent)
    : QObject(parent), Trans_Recados(&DmDB->Db), Qy_Get_Recado(&Trans_Recados), Qy_Ins(&Trans_Recados),
      Qy_Up(&Trans_Recados)
{
    setObjectName(QStringLiteral("DmRecados_Usuarios"));
    // Another workstation saving the same user's note of the same day holds
    // its row only for the moment of its save: ours waits for that moment
    // instead of failing, a few seconds at most (each save sets its wait).
    Trans_Recados.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait"),
                             QStringLiteral("lock_timeout=%1").arg(Espera_Outro_Posto)});

    Qy_Get_Recado.setName(QStringLiteral("Qy_Get_Recado"));
    Qy_Get_Recado.setSqlLines({QStringLiteral("select recado from recados_usuarios"),
                               QStringLiteral("where cod_usuario=:cod_usuario"), QStringLiteral("and data=:data")});

    // The row of a user and day is matched by the pair itself, so a row that
    // another workstation wrote since the look-up is updated, not doubled;
    // a new row gets its key from the table's trigger.
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("update or insert into recados_usuarios (cod_usuario, data, recado)"),
                        QStringLiteral("values (:cod_usuario, :data, :recado)"),
                        QStringLiteral("matching (cod_usuario, data)")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update recados_usuarios"), QStringLiteral("set recado = :recado"),
                       QStringLiteral("where (cod = :cod)")});
}

TDmRecados_Usuarios::~TDmRecados_Usuarios()
{
    db::rollbackQuietly(Trans_Recados, "messages module closing");
    if (DmRecados_Usuarios == this)
        DmRecados_Usuarios = nullptr;
}

void TDmRecados_Usuarios::Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDateTime &Data)
{
    Insere_Altera_Recado_Usuario(Cod_Usuario, Texto, Data.date());
}

void TDmRecados_Usuarios::Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDate &Data)
{
    if (Texto.trimmed() == Marcador_Vazio)
        return;
    // One statement updates the row of the user and day, or creates it.
    // Another workstation writing the same note holds its row (or, for the
    // day's first note, the day's unique key) until its save ends: ours waits
    // for it, and tries again each time a save ends (the row is there now,
    // and ours updates it), so both land and the later text is kept. All the
    // tries share one wait of Espera_Outro_Posto seconds; once it is spent,
    // one last try that does not wait tells whether the other save is still
    // on, and then nothing was written, in the words of a row being written
    // elsewhere (a note that stays unsaved never "already exists").
    if (Trans_Recados.active())
        Trans_Recados.commit();  // it only read: each try starts a transaction of its own
    QElapsedTimer desde;
    desde.start();
    for (;;) {
        // Whole seconds left of the one wait, the part of a second begun counted as spent.
        const int espera = qMax(0, Espera_Outro_Posto - int((desde.elapsed() + 999) / 1000));
        if (espera > 0)
            Trans_Recados.setParams({QStringLiteral("wait"), QStringLiteral("lock_timeout=%1").arg(espera)});
        else
            Trans_Recados.setParams({QStringLiteral("nowait")});
        if (Antes_De_Gravar)
            Antes_De_Gravar(espera);
        try {
            db::writeRow(Qy_Ins,
                         {{QStringLiteral("cod_usuario"), Cod_Usuario},
                          {QStringLiteral("data"), Data},
                          {QStringLiteral("recado"), Texto}},
                         QString(), true);
            return;
        } catch (const db::DbError &e) {
            if (e.isForeignKeyTargetMissing() || e.isForeignKeyViolation())
                throw e.withMessage(Texto_Usuario_Excluido());
            if (!(e.isUniqueViolation() || e.isLockConflict()))
                throw;
            if (espera == 0)
                throw e.withMessage(db::DbError::lockConflictMessage());
        }
    }
}

QString TDmRecados_Usuarios::Texto_Usuario_Excluido()
{
    return QString::fromUtf8("O usuário deste lembrete foi excluído em outro computador; o lembrete não foi gravado.");
}

QString TDmRecados_Usuarios::Get_Recado(int Cod_Usuario, const QDateTime &Data)
{
    return Get_Recado(Cod_Usuario, Data.date());
}

QString TDmRecados_Usuarios::Get_Recado(int Cod_Usuario, const QDate &Data)
{
    Qy_Get_Recado.close();
    Qy_Get_Recado.setParam(QStringLiteral("cod_usuario"), Cod_Usuario);
    Qy_Get_Recado.setParam(QStringLiteral("data"), Data);
    TFUtil::Abre(&Qy_Get_Recado);
    const QString texto = Qy_Get_Recado.isEmpty() ? QString() : Qy_Get_Recado.field(QStringLiteral("RECADO")).asString();
    Qy_Get_Recado.close();
    return texto;
}
