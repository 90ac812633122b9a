#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

int Insere_Altera_Registro(db::Query &Qy_Ins, db::Query &Qy_Up, const QString &Tabela, const QString &Chave,
                           bool Atualizar, bool Commit, bool Alterar, int Codigo, const Valores_Registro &Valores)
{
    if (Alterar && Codigo <= 0)
        return -2;
    db::Query &q = Alterar ? Qy_Up : Qy_Ins;
    db::Transaction *tr = q.transaction();
    try {
        q.close();
        for (const auto &v : Valores)
            q.setParam(v.first, v.second);
        if (Alterar)
            q.setParam(Chave, Codigo);
        q.execSql();
        if (!Alterar)
            Codigo = q.field(Chave).asInteger();
        q.close();
        if (Commit && tr)
            tr->commit();
    } catch (const db::DbError &) {
        if (Commit && tr && tr->active()) {
            try {
                tr->rollback();
            } catch (const db::DbError &) {
            }
        }
        throw;
    }
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    if (FUtil && Commit)
        FUtil->Combo_Alterado(Tabela);
    else if (FUtil)
        FUtil->SQL_Open_Combos(Tabela);
    return Codigo;
}

QVariant Valor_Data(const QDateTime &Data)
{
    if (!Data.isValid() || Data.date() <= QDate(1900, 1, 1))
        return QVariant();
    return Data;
}

QVariant Valor_Data(const QDate &Data)
{
    if (!Data.isValid() || Data <= QDate(1900, 1, 1))
        return QVariant();
    return Data;
}
