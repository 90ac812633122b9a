#include "core/recados/dmrecados_usuarios.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"

TDmRecados_Usuarios *DmRecados_Usuarios = nullptr;

const QString TDmRecados_Usuarios::Marcador_Vazio = QStringLiteral("°¬¢£");

TDmRecados_Usuarios::TDmRecados_Usuarios(QObject *parent)
    : QObject(parent), Trans_Recados(&DmDB->Db), Qy_Get_Recado(&Trans_Recados), Qy_Ins(&Trans_Recados),
      Qy_Up(&Trans_Recados)
{
    setObjectName(QStringLiteral("DmRecados_Usuarios"));
    // Another workstation saving the same user's note of the same day holds
    // its row only for the moment of its save: ours waits for that moment
    // instead of failing, a few seconds at most.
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
    // One statement updates the row of the user and day, or creates it. Two
    // workstations creating it at once: the later one waits for the earlier
    // save, is refused by the day's unique key once that save is through,
    // and at its next try finds the row and updates it. So both saves land
    // and the later text is the one kept.
    for (int vez = 1;; ++vez) {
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
            // The other save came through while ours waited: the row is
            // there now. A wait run out is no such case.
            if (vez >= 3 || e.isLockTimeout() || !(e.isUniqueViolation() || e.isLockConflict()))
                throw;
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
