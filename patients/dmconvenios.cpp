/*
 * Holds the health-plan queries and the writes made through them. The list and lookup queries read
 * through DmDB->Trans and skip codes below 0, while inserts, renames and merges go through
 * DmDB->Trans_Up or a transaction the caller passes in. Insere_Altera adds or renames a plan; on a
 * rename it carries the new name to the patients, who store the plan by name while appointments
 * store it by code. Corrige folds one plan into another in the same two ways, in a single
 * committed unit. After a committed write, the plan combos are told that the list changed.
 */
#include "patients/dmconvenios.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"
#include "platform/ui/typeahead.h"
#include <QComboBox>
#include "platform/db/unitofwork.h"

TDmConvenios *DmConvenios = nullptr;

// The program's no-match marker.
const QString TDmConvenios::Sem_Nome_Antigo = QString::fromUtf8("¢¬§");

TDmConvenios::TDmConvenios(QObject *parent)
    : QObject(parent), Ds_Lista(&Qy_Lista), Ds_convenios(&Qy_Convenios)
{
    setObjectName(QStringLiteral("DmConvenios"));
    // With no DmDB, the queries are built without a transaction; Insere_Altera assigns one to
    // Qy_Ins or Qy_Up before each write.
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    db::Transaction *up = DmDB ? &DmDB->Trans_Up : nullptr;
    auto nomeia = [](db::Query &q, const char *nome, db::Transaction *tr) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(tr);
    };
    nomeia(Qy_Lista, "Qy_Lista", trans);
    Qy_Lista.setSqlLines({QStringLiteral("select * from CONVENIOS"), QStringLiteral("where cod_convenio >= 0"),
                          QString(), QStringLiteral("order by convenio")});
    Qy_Lista.fieldMeta(QStringLiteral("COD_CONVENIO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("CONVENIO")).displayLabel = QStringLiteral("Nome do Convênio");

    nomeia(Qy_Convenios, "Qy_Convenios", trans);
    Qy_Convenios.setSqlLines({QStringLiteral("select cod_convenio, convenio"), QStringLiteral("from convenios"),
                              QStringLiteral("where cod_convenio >= 0"), QStringLiteral("order by convenio")});
    nomeia(Qy_convenios2, "Qy_convenios2", trans);
    // Same text as Qy_Convenios, but a separate query, so carregar_combo can open and close it
    // without disturbing the lookups bound to Qy_Convenios.
    Qy_convenios2.setSqlLines(Qy_Convenios.sqlLines());

    nomeia(Qy_Ins, "Qy_Ins", up);
    Qy_Ins.setSqlLines({QStringLiteral("insert into  convenios  ( CONVENIO)"), QStringLiteral("values (:CONVENIO)"),
                        QStringLiteral("returning COD_CONVENIO")});
    nomeia(Qy_Up, "Qy_Up", up);
    Qy_Up.setSql(QStringLiteral("update convenios set CONVENIO = :CONVENIO where COD_CONVENIO = :COD_CONVENIO"));
    nomeia(Qy_trocar1, "Qy_trocar1", up);
    Qy_trocar1.setSql(QStringLiteral(
        "update agenda set cod_convenio = :cod_convenio_novo where cod_convenio = :cod_convenio_ex"));
    nomeia(Qy_trocar2, "Qy_trocar2", up);
    // Patients hold the plan's name, not its code, so this update matches by text.
    Qy_trocar2.setSql(QStringLiteral("update pacientes set convenio = :convenio_novo where convenio = :convenio_ex"));
}

TDmConvenios::~TDmConvenios()
{
    if (DmConvenios == this)
        DmConvenios = nullptr;
}

int TDmConvenios::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Convenio,
                                const QString &Convenio_Antigo, db::Transaction *Transacao, db::LoadedRow *Carregado)
{
    // A rename needs a real code: a code of 0 or below returns -2 without touching the database.
    if (Alterar && Codigo <= 0)
        return -2;
    db::Transaction *tr = Transacao ? Transacao : &DmDB->Trans_Up;
    db::Query &q = Alterar ? Qy_Up : Qy_Ins;
    // The query is moved only when its transaction differs, so repeated writes on one transaction
    // leave it as it is.
    if (q.transaction() != tr)
        q.setTransaction(tr);
    const QString coluna = QStringLiteral("CONVENIO");
    const db::RowValues valores{{coluna, Convenio}};
    try {
        // Commit decides whether this call commits tr; with false, the writes stay pending in the
        // caller's unit of work.
        db::commitOrRollback(*tr, Commit, "health plan write failed", [&] {
            if (!Alterar) {
                // An insert takes the new COD_CONVENIO from the returning clause, and that code
                // becomes the result.
                Codigo = db::writeRow(q, valores, QStringLiteral("COD_CONVENIO"), false);
                return;
            }
            // The name the row held where the write found it: through the
            // loaded copy, the one its condition requires (once written,
            // that is the name the patients bear); else the dialog's.
            const QString armazenado =
                !Carregado ? Convenio_Antigo
                           : (Carregado->isConflict(coluna) ? Carregado->storedElsewhere(coluna) : Carregado->loaded(coluna))
                                 .toString();
            // When Grava_Alteracao reports that nothing was written, gravou is false and the
            // patients are left untouched.
            const bool gravou = Grava_Alteracao(Carregado, tr, QStringLiteral("COD_CONVENIO"), Codigo, valores, [&] {
                db::RowValues linha = valores;
                linha.append({QStringLiteral("COD_CONVENIO"), Codigo});
                db::writeRow(q, linha, QString(), false);
                // A plan deleted at another workstation: its patients keep their plan name.
                Confirma_Alteracao(q);
            });
            // The rename reaches the patients in the same unit of work.
            if (gravou)
                FUtil->SQL_Up_Foreign_Key(false, QStringLiteral("pacientes"), QStringLiteral("convenio"), armazenado,
                                          Convenio, tr);
        });
    } catch (...) {
        // A caller's larger unit goes on without this query left open.
        q.close();
        throw;
    }
    // Reached only when no exception left the unit of work; inserts skip this step.
    if (Alterar)
        Gravado(Carregado);
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    if (Commit)
        FUtil->Combo_Alterado(QStringLiteral("convenios"));
    // The result is the new code on an insert, the code given on a rename, and -2 for a rename
    // without a code.
    return Codigo;
}

int TDmConvenios::Codigo_Convenio(const QString &Convenio, db::Transaction *Transacao)
{
    db::Query q(Transacao ? Transacao : &DmDB->Trans);
    // Code -1 is excluded from the match; an unknown name also returns -1.
    q.setSql(QStringLiteral("select cod_convenio from convenios where convenio = :convenio and cod_convenio <> -1"));
    q.setParam(QStringLiteral("convenio"), Convenio);
    TFUtil::Abre(&q);
    return q.isEmpty() ? -1 : q.field(0).asInteger();
}

std::optional<QString> TDmConvenios::Nome_Convenio(int Codigo, db::Transaction *Transacao)
{
    // A negative code gives no name, without running a query.
    if (Codigo < 0)
        return std::nullopt;
    db::Query q(Transacao ? Transacao : &DmDB->Trans);
    q.setSql(QStringLiteral("select convenio from convenios where cod_convenio = :c"));
    q.setParam(QStringLiteral("c"), Codigo);
    TFUtil::Abre(&q);
    if (q.isEmpty())
        return std::nullopt;
    return q.field(0).asString();
}

void TDmConvenios::carregar_combo(QComboBox *Combo)
{
    // Closed first so each call reads the table afresh, and closed again once the rows are copied,
    // so the combo keeps its own list.
    Qy_convenios2.close();
    TFUtil::Abre(&Qy_convenios2);
    // Every row is fetched before counting, so fetchedCount covers the whole table.
    Qy_convenios2.fetchAll();
    QList<ui::TypeAheadRow> planos;
    const int chave = Qy_convenios2.fieldIndex(QStringLiteral("COD_CONVENIO"));
    const int campo = Qy_convenios2.fieldIndex(QStringLiteral("CONVENIO"));
    for (int r = 0; r < Qy_convenios2.fetchedCount(); ++r)
        planos.append({Qy_convenios2.valueAt(r, chave), Qy_convenios2.valueAt(r, campo).toString()});
    Qy_convenios2.close();
    // A null combo still reloads the rows but sets nothing.
    if (Combo)
        ui::setTypeAheadRows(Combo, planos);
}

void TDmConvenios::Corrige(int Errado, int Certo, bool Excluir)
{
    db::Transaction *tr = &DmDB->Trans_Up;
    // The rollback closes Qy_trocar1 and Qy_trocar2 with the other queries of tr.
    db::commitOrRollback(*tr, true, "health plan write failed", [&] {
        // The names as this unit of work sees them.
        auto nome = [tr](int codigo) {
            db::Query q(tr);
            q.setSql(QStringLiteral("select convenio from convenios where cod_convenio = :c"));
            q.setParam(QStringLiteral("c"), codigo);
            q.open();
            if (q.isEmpty())
                throw db::DbError(QStringLiteral("Convênio %1 não encontrado.").arg(codigo));
            return q.field(0).asString();
        };
        // Both names are read before any update because patients are matched by the old name. For
        // example, merging 12 "PART" into 3 "PARTICULAR" moves the agenda rows from 12 to 3 and
        // the patients from "PART" to "PARTICULAR".
        const QString nomeErrado = nome(Errado);
        const QString nomeCerto = nome(Certo);
        Qy_trocar1.close();
        Qy_trocar1.setParam(QStringLiteral("cod_convenio_novo"), Certo);
        Qy_trocar1.setParam(QStringLiteral("cod_convenio_ex"), Errado);
        Qy_trocar1.execSql();
        Qy_trocar1.close();
        Qy_trocar2.close();
        Qy_trocar2.setParam(QStringLiteral("convenio_novo"), nomeCerto);
        Qy_trocar2.setParam(QStringLiteral("convenio_ex"), nomeErrado);
        Qy_trocar2.execSql();
        Qy_trocar2.close();
        if (Excluir) {
            db::Query del(tr);
            // The cod_convenio >= 0 guard means a negative code is never deleted, even with the
            // tick; its rows are still moved.
            del.setSql(QStringLiteral("delete from convenios where cod_convenio = :c and cod_convenio >= 0"));
            del.setParam(QStringLiteral("c"), Errado);
            del.execSql();
        }
    });
    // Runs only after the unit of work returned; an error raised there skips both refreshes.
    TFUtil_Frames::Clica_Atualizar();
    FUtil->Combo_Alterado(QStringLiteral("convenios"));
}
