/*
 * Keeps print models and their objects in the database: the rows of `modelos`, the rows of
 * `obejetos_modelos` under them, the clipboard copy in row 0 of `opcoes`, and each user's list of
 * copies in `paginas`. Writes go through DmDB->Trans_Up and reads through DmDB->Trans, while the
 * copy list has its own transaction, Trans_paginas, which Prepara_Paginas commits and Abre_Paginas
 * reads through. Salva_Modelo is the designer's save: in one unit of work it writes the model's
 * row, then either replaces every object row or writes only changed rows, each guarded by what was
 * loaded, and turns a conflict into a fresh read and ObjectsChangedElsewhere. States above
 * Limite_Estado are never fetched: their size is reported instead, and Bytes_Buscados totals what
 * was fetched.
 */
#include "printing/dmimpressao.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include "printing/models/objeto_modelo.h"
#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

// The one instance other code reaches; the destructor clears it only while it still points at the
// instance being destroyed.
TdmImpressao *dmImpressao = nullptr;

namespace {

// Rolls a transaction back when a unit of work fails half-way; the error
// itself goes on to the caller.
void desfaz(db::Transaction &t) { db::rollbackQuietly(t, "print model write failed"); }

// The rows of model `origem` not among `carregados`, copied into model
// `destino` as the database holds them (never fetched, so a state too large
// or unreadable for the designer comes along whole), in key order.
void copiaNaoCarregados(db::Query &q, int origem, int destino, const std::vector<db::LoadedRow> *carregados)
{
    // The same query `q` is reused for every insert, so all keys are read out and the cursor is
    // closed before the first insert changes its SQL.
    std::vector<int> chaves;
    q.setSql(QStringLiteral("select cod_objeto from obejetos_modelos where cod_modelo = :m order by cod_objeto"));
    q.setParam(QStringLiteral("m"), origem);
    q.open();
    for (q.first(); !q.eof(); q.next())
        chaves.push_back(q.field(0).asInteger());
    q.close();
    for (int k : chaves) {
        // With no loaded copies every row of `origem` is copied. Otherwise each key is looked up
        // in the whole list: origin rows 3, 5 and 8 with a loaded copy of 5 copy 3 and 8.
        if (carregados && std::any_of(carregados->begin(), carregados->end(), [k](const db::LoadedRow &row) {
                return TdmImpressao::loadedObjectKey(row) == k;
            }))
            continue;
        // The type and state go from row to row inside the database, so the state never passes
        // through this process whatever its size.
        q.setSql(QStringLiteral("insert into obejetos_modelos (cod_modelo, tipo, ini)"
                                " select :destino, tipo, ini from obejetos_modelos where cod_objeto = :k"));
        q.setParam(QStringLiteral("destino"), destino);
        q.setParam(QStringLiteral("k"), k);
        q.execSql();
    }
}

// A model's row as a save has just inserted it, read back in the save's own
// unit of work: what the designer has loaded from then on. Each column the
// save named shows as the designer gave it.
db::LoadedRow modeloInserido(db::Transaction &tr, int chave, const db::RowValues &valores)
{
    // The row starts with only its key; when the select finds nothing, that key is all it holds.
    db::LoadedRow row(QStringLiteral("MODELOS"), {{QStringLiteral("COD_MODELO"), chave}});
    db::Query q(&tr);
    q.setSql(QStringLiteral("select * from modelos where cod_modelo = :k"));
    q.setParam(QStringLiteral("k"), chave);
    q.open();
    if (!q.isEmpty())
        row.loadFrom(q);
    q.close();
    // For each column the save named and the row has, the value as read stays the stored one and
    // the designer's value becomes the shown one. Names the table lacks are skipped.
    for (const auto &v : valores)
        if (row.has(v.first))
            row.load(v.first, row.loaded(v.first), v.second);
    return row;
}

// The model's row is there, and held by this unit of work until it ends: a
// save that writes none of the row's columns still must not put objects
// under a model another workstation is deleting, or has deleted.
bool seguraModelo(db::Transaction &tr, int cod_modelo)
{
    // `with lock` takes the row's lock in this transaction. An empty result (no model with that
    // code) gives an invalid value, hence false.
    return db::firstValue(tr, QStringLiteral("select cod_modelo from modelos where cod_modelo = :k with lock"),
                          {{QStringLiteral("k"), cod_modelo}})
        .isValid();
}

} // namespace

// Column names in upper case, as LoadedRow::setCurrent and modeloInserido match them.
// SOMENTE_LEITURA is not among them; Qy_Ins and Qy_Up set it to 'N' themselves.
db::RowValues TdmImpressao::Valores_Modelo(int Margem_Esquerda, int Margem_Inferior, int Margem_Superior,
                                           int Margem_Direita, int Vias, const QString &Nome, const QString &Tam_Folha)
{
    return {{QStringLiteral("NOME"), Nome},
            {QStringLiteral("MARGEM_ESQUERDA"), Margem_Esquerda},
            {QStringLiteral("MARGEM_SUPERIOR"), Margem_Superior},
            {QStringLiteral("MARGEM_DIREITA"), Margem_Direita},
            {QStringLiteral("MARGEM_INFERIOR"), Margem_Inferior},
            {QStringLiteral("VIAS"), Vias},
            {QStringLiteral("TAM_FOLHA"), Tam_Folha}};
}

// Write queries are bound to Trans_Up, list and lookup queries to Trans, and the three copy-list
// queries to Trans_paginas, a transaction of this module's own on the same database.
TdmImpressao::TdmImpressao(QObject *parent)
    : QObject(parent), Trans_paginas(&DmDB->Db), Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up), qy_lista(&DmDB->Trans),
      Qy_Ins_objeto(&DmDB->Trans_Up), qy_lista_objeto(&DmDB->Trans), qy_modelos(&DmDB->Trans),
      Qy_Up_Copiar(&DmDB->Trans_Up), Qy_get_dados(&DmDB->Trans), Qy_paginas(&Trans_paginas),
      Qy_ins_pagina(&Trans_paginas), Qy_del_paginas(&Trans_paginas)
{
    setObjectName(QStringLiteral("dmImpressao"));
    // Read committed with record versions sees what other transactions have committed. `nowait`
    // makes a lock conflict fail at once instead of blocking the print.
    Trans_paginas.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into modelos (margem_direita, margem_esquerda, margem_inferior, margem_superior, nome, somente_leitura, tam_folha, vias)"),
                        QStringLiteral("values (:margem_direita, :margem_esquerda, :margem_inferior, :margem_superior, :nome, 'N', :tam_folha, :vias)"),
                        QStringLiteral("returning cod_modelo")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update modelos set"),
                       QStringLiteral("margem_direita=:margem_direita, margem_esquerda=:margem_esquerda, margem_inferior=:margem_inferior,"),
                       QStringLiteral("margem_superior=:margem_superior, nome=:nome, somente_leitura='N', tam_folha=:tam_folha, vias=:vias"),
                       QStringLiteral("where cod_modelo=:cod_modelo")});
    qy_lista.setName(QStringLiteral("qy_lista"));
    qy_lista.setSqlLines({QStringLiteral("select nome, cod_modelo, somente_leitura"), QStringLiteral("from modelos"),
                          QString(), QStringLiteral("order by nome")});
    Qy_Ins_objeto.setName(QStringLiteral("Qy_Ins_objeto"));
    Qy_Ins_objeto.setSqlLines({QStringLiteral("insert into OBEJETOS_MODELOS (cod_modelo, tipo, ini)"),
                               QStringLiteral("values (:cod_modelo, :tipo, :ini)"), QStringLiteral("returning cod_objeto")});
    qy_lista_objeto.setName(QStringLiteral("qy_lista_objeto"));
    // A state's size is asked of the database before the state itself: one
    // beyond what a state may be is never fetched (it would be refused after
    // costing its whole size in memory and time).
    const QString limite = QString::number(Limite_Estado);
    // Oversized states come back as null, while TAMANHO_INI still carries the real size. A state
    // of Limite_Estado + 1 bytes arrives with INI null and TAMANHO_INI Limite_Estado + 1, so it
    // can be told apart from an empty one.
    qy_lista_objeto.setSqlLines({QStringLiteral("select cod_objeto, cod_modelo, tipo, octet_length(ini) as tamanho_ini,"),
                                 QStringLiteral("case when octet_length(ini) <= %1 then ini end as ini").arg(limite),
                                 QStringLiteral("from obejetos_modelos"),
                                 QStringLiteral("where cod_modelo=:cod_modelo"), QStringLiteral("and tipo=:tipo"),
                                 QStringLiteral("order by cod_objeto")});
    qy_modelos.setName(QStringLiteral("qy_modelos"));
    qy_modelos.setSqlLines({QStringLiteral("select * from modelos"), QStringLiteral("order by nome")});
    // In any grid bound to qy_modelos only NOME shows, with the caption "Nome".
    for (const char *campo : {"COD_MODELO", "MARGEM_ESQUERDA", "MARGEM_SUPERIOR", "MARGEM_DIREITA", "MARGEM_INFERIOR",
                              "SOMENTE_LEITURA", "TAM_FOLHA", "VIAS"})
        qy_modelos.fieldMeta(QString::fromLatin1(campo)).visible = false;
    qy_modelos.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome");
    qy_modelos.fieldMeta(QStringLiteral("NOME")).displayWidth = 41;
    Qy_Up_Copiar.setName(QStringLiteral("Qy_Up_Copiar"));
    // Always updates the options row with COD_OPCAO 0; when that row is absent, nothing is
    // written.
    Qy_Up_Copiar.setSqlLines({QStringLiteral("update OPCOES set"), QStringLiteral("COPIAR=:COPIAR, "),
                              QStringLiteral("OBEJETO_COPIA=:OBEJETO_COPIA"), QStringLiteral("where COD_OPCAO=0")});
    Qy_get_dados.setName(QStringLiteral("Qy_get_dados"));
    Qy_get_dados.setSqlLines({QStringLiteral("select *"), QStringLiteral("from modelos"),
                              QStringLiteral("where cod_modelo=:cod_modelo")});
    Qy_paginas.setName(QStringLiteral("Qy_paginas"));
    Qy_paginas.setSqlLines({QStringLiteral("select *"), QStringLiteral("from paginas"),
                            QStringLiteral("where cod_usuario=:cod_usuario"), QStringLiteral("order by numero")});
    // `num_via` is not a table column: Qy_paginasCalcFields fills it for each row from NUMERO.
    Qy_paginas.addCalculatedField(QStringLiteral("num_via"));
    Qy_paginas.fieldMeta(QStringLiteral("num_via")).displayLabel = QStringLiteral("Número da Via");
    Qy_paginas.fieldMeta(QStringLiteral("num_via")).displayWidth = 50;
    // Only the copy's caption is offered to the designer's placeholder list.
    Qy_paginas.fieldMeta(QStringLiteral("NUMERO")).visible = false;
    Qy_paginas.fieldMeta(QStringLiteral("COD_USUARIO")).visible = false;
    Qy_paginas.onCalcFields = [this](db::Query &q) { Qy_paginasCalcFields(q); };
    Qy_ins_pagina.setName(QStringLiteral("Qy_ins_pagina"));
    Qy_ins_pagina.setSqlLines({QStringLiteral("insert into paginas(numero, cod_usuario)"),
                               QStringLiteral("values (:numero, :cod_usuario)")});
    Qy_del_paginas.setName(QStringLiteral("Qy_del_paginas"));
    Qy_del_paginas.setSqlLines({QStringLiteral("delete from paginas"), QStringLiteral("where cod_usuario=:cod_usuario")});
}

// Whatever the copy-list transaction still holds uncommitted is rolled back quietly before the
// module goes.
TdmImpressao::~TdmImpressao()
{
    desfaz(Trans_paginas);
    if (dmImpressao == this)
        dmImpressao = nullptr;
}

// 1 gives "1ª Via - Farmácia", 2 gives "2ª Via - Paciente", and any other number just "Nª Via", so
// 3 gives "3ª Via" and 0 gives "0ª Via".
QString TdmImpressao::Texto_Via(int Numero)
{
    if (Numero == 1)
        return QString::number(Numero) + QStringLiteral("ª Via - Farmácia");
    if (Numero == 2)
        return QString::number(Numero) + QStringLiteral("ª Via - Paciente");
    return QString::number(Numero) + QStringLiteral("ª Via");
}

void TdmImpressao::Qy_paginasCalcFields(db::Query &q)
{
    q.setCalcValue(QStringLiteral("num_via"), Texto_Via(q.field(QStringLiteral("NUMERO")).asInteger()));
}

// Sets the seven parameters that Qy_Ins and Qy_Up share. They are bound by name, so their order
// here need not follow the SQL's column order.
static void defineMedidas(db::Query &q, int esq, int inf, int sup, int dir, int vias, const QString &nome, const QString &folha)
{
    q.setParam(QStringLiteral("margem_esquerda"), esq);
    q.setParam(QStringLiteral("margem_inferior"), inf);
    q.setParam(QStringLiteral("margem_superior"), sup);
    q.setParam(QStringLiteral("margem_direita"), dir);
    q.setParam(QStringLiteral("vias"), vias);
    q.setParam(QStringLiteral("nome"), nome);
    q.setParam(QStringLiteral("tam_folha"), folha);
}

// Returns -2 for an update without a valid key; otherwise the model's key. An update returns `Key`
// even when no row matched, so callers check Qy_Up.rowsAffected(). With `Commit` false the write
// stays open in Trans_Up for the caller's unit of work.
int TdmImpressao::Insere_Altera_Modelo(bool Commit, bool Update, int Key, int Margem_Esquerda, int Margem_Inferior,
                                       int Margem_Superior, int Margem_Direita, int Vias, const QString &Nome,
                                       const QString &Tam_Folha)
{
    if (Update && Key < 1)
        return -2;
    int chave = Key;
    if (Update) {
        defineMedidas(Qy_Up, Margem_Esquerda, Margem_Inferior, Margem_Superior, Margem_Direita, Vias, Nome, Tam_Folha);
        Qy_Up.setParam(QStringLiteral("cod_modelo"), Key);
        Qy_Up.execSql();
    } else {
        // The key comes back from the insert itself: another workstation's
        // insert can never be taken for ours.
        defineMedidas(Qy_Ins, Margem_Esquerda, Margem_Inferior, Margem_Superior, Margem_Direita, Vias, Nome, Tam_Folha);
        Qy_Ins.execSql();
        // Field 0 is the `returning cod_modelo` value of this insert.
        chave = Qy_Ins.field(0).asInteger();
        Qy_Ins.close();
    }
    if (Commit)
        DmDB->Trans_Up.commit();
    // A model row not committed yet is not seen by the lookups' reads: the
    // unit of work that commits it tells them.
    if (FUtil && Commit)
        FUtil->Combo_Alterado(QStringLiteral("MODELOS"));
    return chave;
}

// Inserts one object row and returns its new cod_objeto from `returning`. With `Commit` false it
// joins the caller's unit of work on Trans_Up.
int TdmImpressao::Insere_Objeto(bool Commit, int Cod_Modelo, const QString &Tipo, const QByteArray &Ini)
{
    Qy_Ins_objeto.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
    Qy_Ins_objeto.setParam(QStringLiteral("tipo"), Tipo);
    Qy_Ins_objeto.setParam(QStringLiteral("ini"), Ini);
    Qy_Ins_objeto.execSql();
    const int chave = Qy_Ins_objeto.field(0).asInteger();
    Qy_Ins_objeto.close();
    if (Commit)
        DmDB->Trans_Up.commit();
    return chave;
}

// Stored is what the database holds and Shown what the designer shows. Salva_Modelo passes the
// same bytes as both for a row it has just written.
db::LoadedRow TdmImpressao::loadedObject(int Cod_Modelo, int Cod_Objeto, const QByteArray &Stored,
                                         const QByteArray &Shown)
{
    // The row's owner is part of the condition: a save never touches a row
    // of another model.
    db::LoadedRow row(QStringLiteral("OBEJETOS_MODELOS"),
                      {{QStringLiteral("COD_OBJETO"), Cod_Objeto}, {QStringLiteral("COD_MODELO"), Cod_Modelo}});
    row.load(stateColumn(), Stored, Shown);
    return row;
}

// The key's first entry, COD_OBJETO for rows built by loadedObject. An empty key yields 0.
int TdmImpressao::loadedObjectKey(const db::LoadedRow &Row)
{
    return Row.key().value(0).second.toInt();
}

namespace {

// The refusal of a designer's save, on its way out of the unit of work.
struct Recusa {};

// Deletes the row a loaded copy stands for while it still holds what was
// loaded (after a refusal, what was read then). False when it holds
// something else; a row already gone is what the delete wanted.
bool apagaCarregado(db::Transaction &tr, const db::LoadedRow &row)
{
    const QString estado = TdmImpressao::stateColumn();
    const QByteArray era = (row.isConflict(estado) ? row.storedElsewhere(estado) : row.loaded(estado)).toByteArray();
    const db::RowValues chave{{QStringLiteral("k"), TdmImpressao::loadedObjectKey(row)},
                              {QStringLiteral("m"), row.key().value(1).second}};
    const QString onde = QStringLiteral(" from obejetos_modelos where cod_objeto = :k and cod_modelo = :m");
    db::RowValues params = chave;
    // An empty loaded state matches only a null column. Otherwise the delete requires the stored
    // bytes to equal what was loaded, so a row changed meanwhile is left in place and the count is
    // 0.
    QString condicao = QStringLiteral(" and ini is null");
    if (!era.isEmpty()) {
        condicao = QStringLiteral(" and ini = :o");
        params << qMakePair(QStringLiteral("o"), QVariant(era));
    }
    // Exactly one row deleted: it held what was loaded.
    if (db::executeStatement(tr, QStringLiteral("delete") + onde + condicao, params) == 1)
        return true;
    // Nothing deleted: checked again by key and owner alone. No row means it was already gone
    // (true); a row still there holds something else (false).
    return !db::firstValue(tr, QStringLiteral("select 1") + onde, chave).isValid();
}

} // namespace

// Writes the model and its objects in one unit of work and returns the model's key. `Carregados`
// (loaded object copies) and `Modelo` (the loaded model row) are updated to match what was
// written. `Chaves` receives each object's key in the order of `Objetos`. `Cod_Origem` names the
// model whose unloaded rows a new model copies. A conflict throws ObjectsChangedElsewhere, and a
// missing model throws Modelo_Inexistente.
int TdmImpressao::Salva_Modelo(int Cod_Modelo, int Margem_Esquerda, int Margem_Inferior, int Margem_Superior,
                               int Margem_Direita, int Vias, const QString &Nome, const QString &Tam_Folha,
                               const std::vector<Objeto> &Objetos, std::vector<db::LoadedRow> *Carregados,
                               std::vector<int> *Chaves, int Cod_Origem, db::LoadedRow *Modelo)
{
    int chave = -1;
    std::vector<int> chaves, escritos;
    const db::RowValues valores = Valores_Modelo(Margem_Esquerda, Margem_Inferior, Margem_Superior, Margem_Direita,
                                                 Vias, Nome, Tam_Folha);
    // The model's row through what the designer loaded of it.
    const bool linhaCarregada = Modelo && Cod_Modelo > 0;
    bool linhaGravada = false;
    std::optional<db::LoadedRow> inserido;
    // In place: object rows are written one by one against their loaded copies. Otherwise every
    // object row of the model is deleted and all objects are inserted again.
    const bool noLugar = Carregados && Cod_Modelo > 0;
    // The object of the sheet each loaded row stands for; none: deleted on
    // the sheet.
    auto naFolha = [&](const db::LoadedRow &row) -> const Objeto * {
        const int k = loadedObjectKey(row);
        for (const Objeto &o : Objetos)
            if (o.cod_objeto == k)
                return &o;
        return nullptr;
    };
    try {
        db::commitOrRollback(DmDB->Trans_Up, true, "print model write failed", [&] {
            // Each run of the body starts from empty outputs, so nothing from an earlier run
            // carries into this one.
            chaves.clear();
            escritos.clear();
            linhaGravada = false;
            inserido.reset();
            if (linhaCarregada) {
                chave = Cod_Modelo;
                Modelo->setKey({{QStringLiteral("COD_MODELO"), Cod_Modelo}});
                Modelo->setCurrent(valores);
                // Deleted means the row is gone. NothingChanged means nothing was written, so the
                // row's existence is checked under a lock. ChangedElsewhere means another
                // workstation changed what was loaded, and the save is refused.
                const db::RowWrite w = Modelo->write(DmDB->Trans_Up, db::LoadedRow::Intent::Deliberate);
                // Objects under a code without a row would be orphans nobody sees.
                if (w == db::RowWrite::Deleted ||
                    (w == db::RowWrite::NothingChanged && !seguraModelo(DmDB->Trans_Up, Cod_Modelo)))
                    throw Modelo_Inexistente(Cod_Modelo);
                if (w == db::RowWrite::ChangedElsewhere)
                    throw Recusa();
                linhaGravada = w == db::RowWrite::Written;
            } else {
                chave = Insere_Altera_Modelo(false, Cod_Modelo > 0, Cod_Modelo, Margem_Esquerda, Margem_Inferior,
                                             Margem_Superior, Margem_Direita, Vias, Nome, Tam_Folha);
                // An update that matched no row means the model is gone.
                if (Cod_Modelo > 0 && Qy_Up.rowsAffected() == 0)
                    throw Modelo_Inexistente(Cod_Modelo);
                // Only a new model read back here gives the caller a loaded row that stands for
                // the inserted one.
                if (Modelo && Cod_Modelo < 1)
                    inserido = modeloInserido(DmDB->Trans_Up, chave, valores);
            }
            // For a new model this deletes nothing; for an existing one it clears the rows that
            // the loop below writes again.
            if (!noLugar) {
                db::Query q(&DmDB->Trans_Up);
                q.setSql(QStringLiteral("delete from obejetos_modelos where cod_modelo = :cod_modelo"));
                q.setParam(QStringLiteral("cod_modelo"), chave);
                q.execSql();
            } else {
                // Only rows the sheet was read from, each while it holds
                // what was loaded: a deleted object's row goes, a changed
                // one's state is written over it.
                for (db::LoadedRow &row : *Carregados) {
                    const Objeto *o = naFolha(row);
                    // A deleted object's copy gets null as its current state, while a kept one
                    // gets the sheet's state.
                    row.setCurrent(stateColumn(), o ? QVariant(o->ini) : QVariant());
                    if (!o) {
                        if (!apagaCarregado(DmDB->Trans_Up, row))
                            throw Recusa();
                        continue;
                    }
                    // An unchanged object's row is left as stored; no write and no conflict check.
                    if (!o->alterado)
                        continue;
                    const db::RowWrite w = row.write(DmDB->Trans_Up, db::LoadedRow::Intent::Deliberate);
                    if (w == db::RowWrite::ChangedElsewhere || w == db::RowWrite::Deleted)
                        throw Recusa();
                    if (w == db::RowWrite::Written)
                        escritos.push_back(loadedObjectKey(row));
                }
            }
            // In place, an object already stored keeps its row and key, and must have a loaded
            // copy. Any other object gets a new row, so `chaves[i]` is always the key of
            // `Objetos[i]`.
            for (const Objeto &o : Objetos) {
                if (noLugar && o.cod_objeto > 0) {
                    bool carregado = false;
                    for (const db::LoadedRow &row : *Carregados)
                        carregado = carregado || loadedObjectKey(row) == o.cod_objeto;
                    // An invalid_argument thrown inside the unit of work ends the save with an
                    // exception before anything is committed.
                    if (!carregado)
                        throw std::invalid_argument("Salva_Modelo: an object row without its loaded copy");
                    chaves.push_back(o.cod_objeto);
                    continue;
                }
                chaves.push_back(Insere_Objeto(false, chave, o.tipo, o.ini));
            }
            // A new model made from another (`Cod_Origem` 0 or more) also receives the origin's
            // rows the designer never loaded. With no copies given, every origin row is copied.
            if (Cod_Modelo < 1 && Cod_Origem >= 0) {
                db::Query q(&DmDB->Trans_Up);
                copiaNaoCarregados(q, Cod_Origem, chave, Carregados);
            }
        });
    } catch (const Recusa &) {
        // Nothing was written. What is stored now, read on a transaction of
        // its own (the writer's may hold an older view): the copies take
        // what changed only there and know what conflicts; a row gone has no
        // copy any more.
        std::vector<ObjectsChangedElsewhere::Row> lidos;
        // Default-constructed: without a loaded model row it reports the model as not deleted.
        db::LoadedRow::Refresh modelo;
        // A read-only transaction of its own, rolled back on every path, because the writer's
        // transaction may still hold an older view.
        db::Transaction leitura(&DmDB->Db);
        leitura.setReadOnly(true);
        try {
            if (linhaCarregada)
                modelo = Modelo->refresh(leitura);
            if (Carregados)
                for (db::LoadedRow &row : *Carregados)
                    lidos.push_back({loadedObjectKey(row), row.refresh(leitura)});
        } catch (...) {
            db::rollbackQuietly(leitura, "the refresh of a refused print model");
            throw;
        }
        db::rollbackQuietly(leitura, "the refresh of a refused print model");
        // A model deleted elsewhere is reported as missing rather than as a conflict.
        if (modelo.deleted)
            throw Modelo_Inexistente(Cod_Modelo);
        // Copies of rows deleted elsewhere are dropped, but `lidos` still lists them with
        // `deleted` set for the caller.
        for (const auto &l : lidos)
            if (l.refresh.deleted)
                Carregados->erase(std::remove_if(Carregados->begin(), Carregados->end(),
                                                 [&](const db::LoadedRow &row) { return loadedObjectKey(row) == l.cod_objeto; }),
                                  Carregados->end());
        throw ObjectsChangedElsewhere(std::move(lidos), std::move(modelo));
    }
    // After success. Not in place: every copy is rebuilt from the written objects. In place:
    // copies of deleted objects are dropped, and those whose state was written are marked as
    // written.
    if (Carregados) {
        // The copies now stand for the rows as written.
        if (!noLugar) {
            Carregados->clear();
        } else {
            Carregados->erase(std::remove_if(Carregados->begin(), Carregados->end(),
                                             [&](const db::LoadedRow &row) { return !naFolha(row); }),
                              Carregados->end());
            for (db::LoadedRow &row : *Carregados)
                if (std::find(escritos.begin(), escritos.end(), loadedObjectKey(row)) != escritos.end())
                    row.written(db::LoadedRow::Intent::Deliberate);
        }
        // In place, only new objects get a copy here; stored ones keep theirs. With Objetos
        // [stored 7, new] and chaves [7, 12], only a copy for 12 is added.
        for (size_t i = 0; i < Objetos.size() && i < chaves.size(); ++i)
            if (!noLugar || Objetos[i].cod_objeto <= 0)
                Carregados->push_back(loadedObject(chave, chaves[i], Objetos[i].ini, Objetos[i].ini));
    }
    if (linhaGravada)
        Modelo->written(db::LoadedRow::Intent::Deliberate);
    // The freshly read row of a new model replaces the caller's copy.
    if (inserido)
        *Modelo = std::move(*inserido);
    if (Chaves)
        *Chaves = chaves;
    // Told after the commit, on every successful save, whether or not a model row was written.
    if (FUtil)
        FUtil->Combo_Alterado(QStringLiteral("MODELOS"));
    return chave;
}

// Refuses codes below 1. In one unit of work it sets cod_ultimo_modelo to 0 for users with
// cod_usuario above 0, then deletes the objects before the model row.
bool TdmImpressao::Exclui_Modelo(int Cod_Modelo)
{
    if (Cod_Modelo < 1)
        return false;
    db::commitOrRollback(DmDB->Trans_Up, true, "print model write failed", [&] {
        db::Query q(&DmDB->Trans_Up);
        q.setSql(QStringLiteral("update usuarios set cod_ultimo_modelo = 0 where cod_usuario > 0"));
        q.execSql();
        q.setSql(QStringLiteral("delete from obejetos_modelos where cod_modelo = :cod_modelo"));
        q.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
        q.execSql();
        q.setSql(QStringLiteral("delete from modelos where cod_modelo = :cod_modelo"));
        q.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
        q.execSql();
    });
    if (FUtil)
        FUtil->Combo_Alterado(QStringLiteral("MODELOS"));
    return true;
}

// Commits the user's last model at once in a unit of work of its own.
void TdmImpressao::Grava_Ultimo_Modelo(int Cod_Usuario, int Cod_Modelo)
{
    db::commitOrRollback(DmDB->Trans_Up, true, "print model write failed", [&] {
        db::Query q(&DmDB->Trans_Up);
        q.setSql(QStringLiteral("update usuarios set cod_ultimo_modelo = :m where cod_usuario = :u"));
        q.setParam(QStringLiteral("m"), Cod_Modelo);
        q.setParam(QStringLiteral("u"), Cod_Usuario);
        q.execSql();
    });
}

namespace {
// The running total, in bytes, of states fetched by Objetos_Do_Modelo and Estado_Do_Objeto. Atomic
// so it can be read from any thread; never reset here.
std::atomic<quint64> g_bytesBuscados{0};
} // namespace

// Closed first so that an earlier open cursor does not keep the old parameters. A state over the
// limit arrives as empty bytes with its real size in `tamanho`, and recusa() words the refusal.
std::vector<TdmImpressao::Linha_Objeto> TdmImpressao::Objetos_Do_Modelo(int Cod_Modelo, const QString &Tipo)
{
    std::vector<Linha_Objeto> out;
    qy_lista_objeto.close();
    qy_lista_objeto.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
    qy_lista_objeto.setParam(QStringLiteral("tipo"), Tipo);
    qy_lista_objeto.open();
    for (qy_lista_objeto.first(); !qy_lista_objeto.eof(); qy_lista_objeto.next()) {
        out.push_back({qy_lista_objeto.field(QStringLiteral("COD_OBJETO")).asInteger(),
                       qy_lista_objeto.field(QStringLiteral("INI")).asBytes(),
                       qy_lista_objeto.field(QStringLiteral("TAMANHO_INI")).asLargeInt()});
        g_bytesBuscados += quint64(out.back().ini.size());
    }
    qy_lista_objeto.close();
    return out;
}

quint64 TdmImpressao::Bytes_Buscados() { return g_bytesBuscados.load(); }

// Keys and sizes only, with no state fetched and no bytes counted; Estado_Do_Objeto fetches each
// state when it is needed.
std::vector<TdmImpressao::Linha_Objeto> TdmImpressao::Chaves_Do_Modelo(int Cod_Modelo, const QString &Tipo)
{
    std::vector<Linha_Objeto> out;
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select cod_objeto, octet_length(ini) from obejetos_modelos"
                            " where cod_modelo = :m and tipo = :t order by cod_objeto"));
    q.setParam(QStringLiteral("m"), Cod_Modelo);
    q.setParam(QStringLiteral("t"), Tipo);
    q.open();
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.field(0).asInteger(), QByteArray(), q.field(1).asLargeInt()});
    q.close();
    return out;
}

// Empty both when no row has that key and when the state is over the limit; the two cannot be told
// apart here.
QByteArray TdmImpressao::Estado_Do_Objeto(int Cod_Objeto)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select case when octet_length(ini) <= %1 then ini end from obejetos_modelos"
                            " where cod_objeto = :k").arg(Limite_Estado));
    q.setParam(QStringLiteral("k"), Cod_Objeto);
    q.open();
    QByteArray ini = q.isEmpty() ? QByteArray() : q.field(0).asBytes();
    q.close();
    g_bytesBuscados += quint64(ini.size());
    return ini;
}

// The stored size of all figure states of a model, without fetching them; `coalesce` makes a model
// with no figures give 0.
qint64 TdmImpressao::Bytes_Figuras(int Cod_Modelo)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select coalesce(sum(octet_length(ini)), 0) from obejetos_modelos"
                            " where cod_modelo = :m and tipo = :t"));
    q.setParam(QStringLiteral("m"), Cod_Modelo);
    q.setParam(QStringLiteral("t"), Palavra_Tipo(TipoObjeto::Figura));
    q.open();
    const qint64 total = q.field(0).asLargeInt();
    q.close();
    return total;
}

// Commits the copied state and its type into options row 0 at once.
void TdmImpressao::Copiar_Objeto(const QByteArray &Ini, const QString &Tipo)
{
    db::commitOrRollback(DmDB->Trans_Up, true, "print model write failed", [&] {
        Qy_Up_Copiar.setParam(QStringLiteral("COPIAR"), Ini);
        Qy_Up_Copiar.setParam(QStringLiteral("OBEJETO_COPIA"), Tipo);
        Qy_Up_Copiar.execSql();
    });
}

// False when options row 0 is absent. A copy over the limit comes back as empty bytes, with its
// real size in `Tamanho` when that pointer is given.
bool TdmImpressao::Le_Copia(QByteArray *Ini, QString *Tipo, qint64 *Tamanho)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select case when octet_length(copiar) <= %1 then copiar end, obejeto_copia, "
                            "octet_length(copiar) from opcoes where cod_opcao = 0").arg(Limite_Estado));
    q.open();
    if (q.isEmpty())
        return false;
    *Ini = q.field(0).asBytes();
    *Tipo = q.field(1).asString();
    if (Tamanho)
        *Tamanho = q.field(2).asLargeInt();
    q.close();
    return true;
}

// At least one copy: a `Vias` of 0 or less gives one row. Returns false on a database error after
// rolling back; other exceptions go on to the caller.
bool TdmImpressao::Prepara_Paginas(int Cod_Usuario, int Vias)
{
    const int n = Vias > 0 ? Vias : 1;
    try {
        if (!Trans_paginas.active())
            Trans_paginas.start();
        Qy_paginas.close();
        // Rows already 1..n for the user are what a rebuild would write:
        // they are kept, which spares a commit (a disk flush) per print.
        {
            db::Query atuais(&Trans_paginas);
            atuais.setSql(QStringLiteral("select numero from paginas where cod_usuario = :u order by numero"));
            atuais.setParam(QStringLiteral("u"), Cod_Usuario);
            atuais.open();
            // Rows 1,2 with `n` 2 leave `esperado` at 3 at the end, so they are kept. Rows 1,2,3
            // end at 4 and rows 1,3 stop early at 3, so both are rebuilt.
            int esperado = 1;
            for (; !atuais.eof() && atuais.field(0).asInteger() == esperado; atuais.next())
                ++esperado;
            const bool iguais = atuais.eof() && esperado == n + 1;
            atuais.close();
            // The transaction stays active without a commit, and Abre_Paginas reads through it.
            if (iguais)
                return true;
        }
        Qy_del_paginas.setParam(QStringLiteral("cod_usuario"), Cod_Usuario);
        Qy_del_paginas.execSql();
        for (int i = 1; i <= n; ++i) {
            Qy_ins_pagina.setParam(QStringLiteral("numero"), i);
            Qy_ins_pagina.setParam(QStringLiteral("cod_usuario"), Cod_Usuario);
            Qy_ins_pagina.execSql();
        }
        Trans_paginas.commit();
        return true;
    } catch (const db::DbError &) {
        desfaz(Trans_paginas);
        return false;
    }
}

// Reads the user's copy rows through Trans_paginas, starting it when needed. fetchAll() loads
// every row at once.
void TdmImpressao::Abre_Paginas(int Cod_Usuario)
{
    if (!Trans_paginas.active())
        Trans_paginas.start();
    Qy_paginas.close();
    Qy_paginas.setParam(QStringLiteral("cod_usuario"), Cod_Usuario);
    Qy_paginas.open();
    Qy_paginas.fetchAll();
}

// The words of a refusal, with the state's size and the limit, both in bytes.
QString TdmImpressao::Recusa_Tamanho(qint64 Tamanho)
{
    return QStringLiteral("estado de %1 bytes, acima do limite de %2 bytes").arg(Tamanho).arg(Limite_Estado);
}

QString TdmImpressao::Linha_Objeto::recusa() const { return Recusa_Tamanho(tamanho); }
