#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <optional>

namespace {

// The row an insert has just written, read back on the insert's own
// transaction: what a dialog that goes on editing it has loaded. Each column
// the writer named shows as the dialog gave it, so a field the user leaves
// alone afterwards counts as unchanged.
db::LoadedRow Le_Inserido(db::Transaction &Transacao, const QString &Tabela, const QString &Chave, int Codigo,
                          const Valores_Registro &Valores)
{
    db::LoadedRow inserido(Tabela, {{Chave, Codigo}});
    db::Query q(&Transacao);
    q.setSql(QStringLiteral("select * from %1 where %2 = :k").arg(Tabela, Chave));
    q.setParam(QStringLiteral("k"), Codigo);
    q.open();
    if (!q.isEmpty())
        inserido.loadFrom(q);
    q.close();
    for (const auto &v : Valores)
        if (inserido.has(v.first))
            inserido.load(v.first, inserido.loaded(v.first), v.second);
    return inserido;
}

} // namespace

bool Grava_Carregado(db::LoadedRow &Carregado, db::Transaction &Transacao, bool Deliberado)
{
    const auto intent = Deliberado ? db::LoadedRow::Intent::Deliberate : db::LoadedRow::Intent::Automatic;
    db::LoadedRow::Refresh achado;
    const db::RowWrite w = Carregado.writeRefreshing(Transacao, intent, &achado);
    if (w == db::RowWrite::Written || w == db::RowWrite::NothingChanged)
        return w == db::RowWrite::Written;
    throw db::ChangedElsewhere(w, achado.conflicts);
}

bool Grava_Alteracao(db::LoadedRow *Carregado, db::Transaction *Transacao, const QString &Chave, int Codigo,
                     const Valores_Registro &Valores, const std::function<void()> &Linha_Inteira)
{
    if (!Carregado) {
        Linha_Inteira();
        return true;
    }
    // A copy loaded empty (a row missing when the form opened, or one this
    // form has just inserted) still writes conditionally: what another
    // workstation stored meanwhile is found by the refresh, never overwritten.
    Carregado->setKey({{Chave, Codigo}});
    Carregado->setCurrent(Valores);
    return Grava_Carregado(*Carregado, *Transacao, true);
}

void Gravado(db::LoadedRow *Carregado)
{
    if (Carregado)
        Carregado->written(db::LoadedRow::Intent::Deliberate);
}

int Insere_Altera_Registro(db::Query &Qy_Ins, db::Query &Qy_Up, const QString &Tabela, const QString &Chave,
                           bool Atualizar, bool Commit, bool Alterar, int Codigo, const Valores_Registro &Valores,
                           db::LoadedRow *Carregado)
{
    if (Alterar && Codigo <= 0)
        return -2;
    db::Query &q = Alterar ? Qy_Up : Qy_Ins;
    int chave = 0;
    std::optional<db::LoadedRow> inserido;
    auto grava = [&] {
        if (Alterar) {
            Grava_Alteracao(Carregado, q.transaction(), Chave, Codigo, Valores, [&] {
                db::RowValues valores = Valores;
                valores.append({Chave, Codigo});
                db::writeRow(q, valores, QString(), false);
                // Closing as if saved would drop the user's changes without a word.
                Confirma_Alteracao(q);
            });
            return;
        }
        chave = db::writeRow(q, Valores, Chave, false);
        if (Carregado && q.transaction())
            inserido = Le_Inserido(*q.transaction(), Tabela, Chave, chave, Valores);
    };
    if (db::Transaction *tr = q.transaction()) {
        const QByteArray why = (q.name() + QStringLiteral(": the row was not written")).toLocal8Bit();
        db::commitOrRollback(*tr, Commit, why.constData(), grava);
    } else {
        grava();
    }
    if (!Alterar) {
        Codigo = chave;
        // After an insert the dialog holds the row as inserted: a later save
        // of it (a receipt printed again) writes only what its user changes
        // since, while the row still holds it, never the whole row over
        // another workstation's correction.
        if (inserido)
            *Carregado = std::move(*inserido);
    } else {
        Gravado(Carregado);
    }
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    if (FUtil && Commit)
        FUtil->Combo_Alterado(Tabela);
    else if (FUtil)
        FUtil->SQL_Open_Combos(Tabela);
    return Codigo;
}

QString Texto_Registro_Excluido()
{
    return db::changedElsewhereText(db::RowWrite::Deleted);
}

void Confirma_Alteracao(const db::Query &Qy_Up)
{
    if (Qy_Up.rowsAffected() == 0)
        throw db::ChangedElsewhere(db::RowWrite::Deleted);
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
