/*
 * Keeps the catalogue of laboratory tests and the list of physical-examination items.
 * TDmLaboratoriais runs every statement on its own transaction, Trans_Laboratoriais, so the
 * additions, deletions and reorders it makes stay pending on that one transaction, and its
 * destructor rolls back whatever is still pending. TDmFisicos only lists its items, on the shell's
 * shared transaction. Each destructor clears its global pointer only while it still points at that
 * object.
 */
#include "patients/valores/dmlaboratoriais.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"

// Null until an instance is assigned from outside this file; each destructor resets its own
// pointer.
TDmLaboratoriais *DmLaboratoriais = nullptr;
TDmFisicos *DmFisicos = nullptr;

TDmLaboratoriais::TDmLaboratoriais(QObject *parent)
    : QObject(parent), Trans_Laboratoriais(DmDB ? &DmDB->Db : nullptr), Ds_Lista(&Qy_Lista)
{
    setObjectName(QStringLiteral("DmLaboratoriais"));
    // Read committed with record versions lets Existe and the list see rows other workstations
    // have committed; nowait makes a lock conflict fail at once instead of waiting.
    Trans_Laboratoriais.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    // Ties each query to the module's own transaction, so every statement here joins the same
    // pending unit of work.
    auto nomeia = [this](db::Query &q, const char *nome) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(&Trans_Laboratoriais);
    };
    nomeia(Qy_Lista, "Qy_Lista");
    Qy_Lista.setSqlLines({QStringLiteral("select cod_laboratorial, nome, ordem"), QStringLiteral("from laboratoriais"), QString(),
                          QStringLiteral("order by ordem")});
    // Only the name column stays visible, captioned "Exame"; the code and the order are still read
    // by the list's users.
    Qy_Lista.fieldMeta(QStringLiteral("COD_LABORATORIAL")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("ORDEM")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Exame");
    nomeia(Qy_Ins, "Qy_Ins");
    Qy_Ins.setSql(QStringLiteral("insert into laboratoriais (ordem, nome) values (:ordem, :nome)"));
    nomeia(Qy_get_ordem, "Qy_get_ordem");
    // Yields NULL on an empty catalogue, which Insere turns into 0.
    Qy_get_ordem.setSql(QStringLiteral("select max(ordem) + 1 as ordem from laboratoriais"));
    nomeia(Qy_up_ordem, "Qy_up_ordem");
    Qy_up_ordem.setSql(QStringLiteral("update laboratoriais set ordem=:ordem where cod_laboratorial=:cod_laboratorial"));
}

TDmLaboratoriais::~TDmLaboratoriais()
{
    db::rollbackQuietly(Trans_Laboratoriais, "laboratory values module closing");
    if (DmLaboratoriais == this)
        DmLaboratoriais = nullptr;
}

// The new test's order is one past the highest, e.g. orders 0, 1 and 4 give 5 and an empty
// catalogue gives 0; afterwards the shared combos listing LABORATORIAIS are reloaded.
void TDmLaboratoriais::Insere(const QString &Nome)
{
    Qy_get_ordem.close();
    Qy_get_ordem.open();
    const db::Field f = Qy_get_ordem.field(QStringLiteral("ordem"));
    const int ordem = f.isNull() ? 0 : f.asInteger();
    Qy_get_ordem.close();
    Qy_Ins.close();
    Qy_Ins.setParam(QStringLiteral("ordem"), ordem);
    Qy_Ins.setParam(QStringLiteral("nome"), Nome);
    Qy_Ins.execSql();
    Qy_Ins.close();
    if (FUtil)
        FUtil->SQL_Open_Combos(QStringLiteral("LABORATORIAIS"));
}

// Runs on the module's transaction, so a test inserted but not yet committed counts; the name must
// match exactly.
bool TDmLaboratoriais::Existe(const QString &Nome)
{
    db::Query q(&Trans_Laboratoriais);
    q.setSql(QStringLiteral("select count(*) from laboratoriais where nome = :nome"));
    q.setParam(QStringLiteral("nome"), Nome);
    q.open();
    return q.field(0).asInteger() > 0;
}

void TDmLaboratoriais::Exclui(int Codigo)
{
    auto apaga = [Codigo, this](const char *sql) {
        db::Query q(&Trans_Laboratoriais);
        q.setSql(QString::fromLatin1(sql));
        q.setParam(QStringLiteral("c"), Codigo);
        q.execSql();
        return q.rowsAffected();
    };
    // The patient values go first so none is left referring to a test that no longer exists; if
    // the next step throws, this deletion stays pending on the transaction.
    apaga("delete from laboratoriais_pacientes where cod_laboratorial = :c");
    // The test itself gone already (deleted at another workstation) is said.
    if (apaga("delete from laboratoriais where cod_laboratorial = :c") == 0)
        throw db::DbError(Texto_Registro_Excluido());
}

// Only this test's ordem is set; no other row is renumbered.
void TDmLaboratoriais::Altera_Ordem(int Codigo, int Ordem)
{
    Qy_up_ordem.close();
    Qy_up_ordem.setParam(QStringLiteral("ordem"), Ordem);
    Qy_up_ordem.setParam(QStringLiteral("cod_laboratorial"), Codigo);
    Qy_up_ordem.execSql();
    Qy_up_ordem.close();
    // A test deleted at another workstation keeps no place in the order.
    Confirma_Alteracao(Qy_up_ordem);
}

// Owns no transaction and offers no writes: its list reads on the shell's shared transaction.
TDmFisicos::TDmFisicos(QObject *parent) : QObject(parent), Ds_Lista(&Qy_Lista)
{
    setObjectName(QStringLiteral("DmFisicos"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setTransaction(DmDB ? &DmDB->Trans : nullptr);
    Qy_Lista.setSqlLines({QStringLiteral("select cod_fisico, nome, ordem"), QStringLiteral("from fisicos"), QString(),
                          QStringLiteral("order by ordem")});
}

TDmFisicos::~TDmFisicos()
{
    if (DmFisicos == this)
        DmFisicos = nullptr;
}
