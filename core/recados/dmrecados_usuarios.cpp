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
    Trans_Recados.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});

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
    try {
        Grava(Cod_Usuario, Texto, Data);
    } catch (const db::DbError &e) {
        // Another workstation was writing the same user's note of the same
        // day at this very moment: once its write is through, ours is an
        // update of that row.
        if (!e.isUniqueViolation() && !e.isLockConflict())
            throw;
        Grava(Cod_Usuario, Texto, Data);
    }
}

void TDmRecados_Usuarios::Grava(int Cod_Usuario, const QString &Texto, const QDate &Dia)
{
    const bool existe = FUtil->SQL_Check_Campo_Duplicado(
        QStringLiteral("RECADOS_USUARIOS"), {QStringLiteral("cod_usuario"), QStringLiteral("data")},
        {QString::number(Cod_Usuario), Dia.toString(QStringLiteral("MM/dd/yyyy"))}, -1, &DmDB->Trans);
    db::RowValues valores{{QStringLiteral("recado"), Texto}};
    if (existe) {
        valores.append({QStringLiteral("cod"), FUtil->Codigo_Encontrado});
    } else {
        valores.append({QStringLiteral("cod_usuario"), Cod_Usuario});
        valores.append({QStringLiteral("data"), Dia});
    }
    // Both queries run on Trans_Recados: the row and its commit are one move.
    db::writeRow(existe ? Qy_Up : Qy_Ins, valores, QString(), true);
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
