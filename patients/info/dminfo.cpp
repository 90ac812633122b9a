/*
 * Two data modules over the additional-information tables, each with its own Firebird transaction
 * bound to DmDB's database. The options module keeps the options dialog's pending work on
 * Trans_Opcoes and answers whether a description is taken and whether an option is used. The texts
 * module writes a patient's texts on Trans_Info, or on a transaction the caller passes. The drafts
 * are rows of RASCUNHOS_INFO_ADICIONAIS keyed by patient, option, doctor, logged user and station;
 * Garante_Rascunhos makes that table when it is missing, and Rascunho and Grava_Rascunho query it,
 * so they need it to exist. Each destructor rolls back its transaction and clears its global only
 * while the global still points at it.
 */
#include "patients/info/dminfo.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/softlocks.h"
#include "core/session/sessao.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"

// Set elsewhere; each destructor nulls its own pointer only when it still names that object, so a
// newer instance is left alone.
TDmOpcoes_Info_Adicional *DmOpcoes_Info_Adicional = nullptr;
TDmInformacoes_Adicionais *DmInformacoes_Adicionais = nullptr;

namespace {
// Shared by both modules: read-committed with record versions sees other transactions' commits,
// and nowait makes a lock conflict fail at once instead of waiting.
const QStringList kParametros = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

TDmOpcoes_Info_Adicional::TDmOpcoes_Info_Adicional(QObject *parent)
    : QObject(parent), Trans_Opcoes(DmDB ? &DmDB->Db : nullptr), Ds_Lista(&Qy_Lista)
{
    setObjectName(QStringLiteral("DmOpcoes_Info_Adicional"));
    Trans_Opcoes.setParams(kParametros);
    // Every query of this module runs on Trans_Opcoes, so the list, the writes and the description
    // check all see the dialog's uncommitted changes.
    auto nomeia = [this](db::Query &q, const char *nome) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(&Trans_Opcoes);
    };
    nomeia(Qy_Lista, "Qy_Lista");
    // The empty string is the free line at index 2 between "from" and "order by", where a filter
    // can be put without rebuilding the statement.
    Qy_Lista.setSqlLines({QStringLiteral("select cod, descricao"), QStringLiteral("from OPCOES_INFO_ADICIONAIS"), QString(),
                          QStringLiteral("order by descricao")});
    Qy_Lista.fieldMeta(QStringLiteral("COD")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("DESCRICAO")).displayLabel = QStringLiteral("Descrição");
    nomeia(Qy_Ins, "Qy_Ins");
    Qy_Ins.setSqlLines({QStringLiteral("insert into OPCOES_INFO_ADICIONAIS (DESCRICAO)"), QStringLiteral("values (:DESCRICAO)"),
                        QStringLiteral("returning COD")});
    nomeia(Qy_Up, "Qy_Up");
    Qy_Up.setSql(QStringLiteral("update OPCOES_INFO_ADICIONAIS set DESCRICAO = :DESCRICAO where COD = :COD"));
    nomeia(Qy_remedios, "Qy_remedios");
    // A substring match, so every option whose description contains the word is returned; none or
    // several rows may come back.
    Qy_remedios.setSql(QString::fromUtf8("select cod from OPCOES_INFO_ADICIONAIS where descricao like '%MEDICAÇÕES%'"));
    nomeia(Qy_exames, "Qy_exames");
    Qy_exames.setSql(QStringLiteral("select cod from OPCOES_INFO_ADICIONAIS where descricao like '%EXAMES SOLICITADOS%'"));
}

TDmOpcoes_Info_Adicional::~TDmOpcoes_Info_Adicional()
{
    // Whatever the options dialog left uncommitted is discarded when the module goes away.
    db::rollbackQuietly(Trans_Opcoes, "additional information options module closing");
    if (DmOpcoes_Info_Adicional == this)
        DmOpcoes_Info_Adicional = nullptr;
}

int TDmOpcoes_Info_Adicional::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Descricao)
{
    // DESCRICAO is the only column written; the key comes back from the insert's "returning COD".
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("OPCOES_INFO_ADICIONAIS"), QStringLiteral("COD"), Atualizar,
                                  Commit, Alterar, Codigo, {{QStringLiteral("DESCRICAO"), Descricao}});
}

bool TDmOpcoes_Info_Adicional::Existe_Descricao(const QString &Descricao, int Codigo)
{
    db::Query q(&Trans_Opcoes);
    // Compares the exact text, so descriptions differing only in case or spaces are not counted as
    // duplicates.
    q.setSql(QStringLiteral("select count(*) from OPCOES_INFO_ADICIONAIS where descricao = :d and cod <> :c"));
    q.setParam(QStringLiteral("d"), Descricao);
    q.setParam(QStringLiteral("c"), Codigo);
    q.open();
    return q.field(0).asInteger() > 0;
}

bool TDmOpcoes_Info_Adicional::Em_Uso(int Codigo)
{
    // Committed rows only: another reader's view, not the dialog's.
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select count(*) from INFO_ADICIONAIS where cod_opcao = :c"));
    q.setParam(QStringLiteral("c"), Codigo);
    TFUtil::Abre(&q);
    return q.field(0).asInteger() > 0;
}

TDmInformacoes_Adicionais::TDmInformacoes_Adicionais(QObject *parent)
    : QObject(parent), Trans_Info(DmDB ? &DmDB->Db : nullptr)
{
    setObjectName(QStringLiteral("DmInformacoes_Adicionais"));
    Trans_Info.setParams(kParametros);
    // Unlike the options module, the transaction is a parameter because Qy_get_dados reads on
    // DmDB->Trans.
    auto nomeia = [](db::Query &q, const char *nome, db::Transaction *tr) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(tr);
    };
    nomeia(Qy_Lista, "Qy_Lista", &Trans_Info);
    // The doctor is matched exactly, so a shared text (doctor -1) and a text kept per doctor are
    // separate rows of the same page.
    Qy_Lista.setSqlLines({QStringLiteral("select i.cod, i.texto, i.texto_auto_salvar from INFO_ADICIONAIS i"),
                          QStringLiteral("where i.cod_paciente=:cod_paciente and (i.cod_medico=:cod_medico) and i.cod_opcao=:cod")});
    nomeia(Qy_Ins, "Qy_Ins", &Trans_Info);
    Qy_Ins.setSqlLines({QStringLiteral("insert into INFO_ADICIONAIS (COD_OPCAO, COD_PACIENTE, TEXTO, TEXTO_AUTO_SALVAR, COD_MEDICO)"),
                        QStringLiteral("values (:COD_OPCAO, :COD_PACIENTE, :TEXTO, :TEXTO_AUTO_SALVAR, :COD_MEDICO)"),
                        QStringLiteral("returning COD")});
    nomeia(Qy_Up, "Qy_Up", &Trans_Info);
    Qy_Up.setSqlLines({QStringLiteral("update INFO_ADICIONAIS set TEXTO = :TEXTO, TEXTO_AUTO_SALVAR = :TEXTO_AUTO_SALVAR,"),
                       QStringLiteral("  COD_MEDICO = :COD_MEDICO where COD = :COD")});
    // No doctor filter and the main transaction: every committed text of the option, whoever wrote
    // it.
    nomeia(Qy_get_dados, "Qy_get_dados", DmDB ? &DmDB->Trans : nullptr);
    Qy_get_dados.setSql(QStringLiteral("select * from INFO_ADICIONAIS i where i.cod_paciente=:cod_paciente and i.cod_opcao=:cod_opcao"));
}

TDmInformacoes_Adicionais::~TDmInformacoes_Adicionais()
{
    db::rollbackQuietly(Trans_Info, "additional information module closing");
    if (DmInformacoes_Adicionais == this)
        DmInformacoes_Adicionais = nullptr;
}

int TDmInformacoes_Adicionais::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Opcao,
                                             int Cod_Paciente, const QString &Texto, const QString &Texto_Auto_Salvar,
                                             int Cod_Medico, db::Transaction *Transacao)
{
    // Both write queries are rebound on every call, so a call without Transacao returns them to
    // Trans_Info after a save on the form's transaction.
    db::Transaction *tr = Transacao ? Transacao : &Trans_Info;
    Qy_Ins.setTransaction(tr);
    Qy_Up.setTransaction(tr);
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("INFO_ADICIONAIS"), QStringLiteral("COD"), Atualizar, Commit,
                                  Alterar, Codigo,
                                  {{QStringLiteral("COD_OPCAO"), Cod_Opcao},
                                   {QStringLiteral("COD_PACIENTE"), Cod_Paciente},
                                   {QStringLiteral("TEXTO"), Texto},
                                   {QStringLiteral("TEXTO_AUTO_SALVAR"), Texto_Auto_Salvar},
                                   {QStringLiteral("COD_MEDICO"), Cod_Medico}});
}

namespace {

// Where a draft is kept: the computer's name, then this running copy's
// identity. The name lets a copy started later at that computer offer it
// back once this one has ended; the identity keeps it from a copy running
// beside this one there meanwhile.
QString estacaoDaCopia()
{
    const QString copia = softlocks::copyIdentity();
    // Keeps the station within VARCHAR(128): with a 10-character identity the name is cut to 117
    // characters, plus '#' and the 10, making 128.
    return Session::Nome_Computador().left(128 - 1 - copia.size()) + QLatin1Char('#') + copia;
}

db::RowValues chaveRascunho(int Cod_Paciente, int Cod_Opcao, int Cod_Medico, const QString &Estacao)
{
    // The logged user is part of every key, so one user never reads or overwrites another's draft.
    return {{QStringLiteral("p"), Cod_Paciente},
            {QStringLiteral("o"), Cod_Opcao},
            {QStringLiteral("m"), Cod_Medico},
            {QStringLiteral("u"), session().Usuario_Logado.Cod},
            {QStringLiteral("e"), Estacao}};
}

// The station is left out so each caller adds its own condition on it: equality, or a prefix
// search.
const QString kOndeRascunho = QStringLiteral("cod_paciente = :p and cod_opcao = :o and cod_medico = :m and "
                                             "cod_usuario = :u");

} // namespace

bool TDmInformacoes_Adicionais::Garante_Rascunhos()
{
    // Without DmDB there is no connection, and no drafts are kept.
    db::Database *banco = DmDB ? &DmDB->Db : nullptr;
    if (!banco)
        return false;
    // A connection not marked as this copy's keeps no draft: the other
    // copies would take it for one whose copy has ended.
    if (!softlocks::ensureCopyMark(*banco))
        return false;
    {
        // The table is looked up in the system catalog first, in a read-only transaction, so a
        // practice that already has it never runs the CREATE.
        db::Transaction tr(banco);
        tr.setReadOnly(true);
        if (db::firstValue(tr, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'RASCUNHOS_INFO_ADICIONAIS'"), {})
                .isValid())
            return true;
    }
    try {
        db::Transaction tr(banco);
        // The DDL runs on its own transaction and is committed before returning, so the table is
        // usable by the statements that follow.
        banco->executeImmediate(QStringLiteral(
            "CREATE TABLE RASCUNHOS_INFO_ADICIONAIS (COD_PACIENTE INTEGER NOT NULL, COD_OPCAO INTEGER NOT NULL, "
            "COD_MEDICO INTEGER NOT NULL, COD_USUARIO INTEGER NOT NULL, ESTACAO VARCHAR(128) NOT NULL, "
            "TEXTO BLOB SUB_TYPE 1, CONSTRAINT PK_RASCUNHOS_INFO_ADICIONAIS PRIMARY KEY "
            "(COD_PACIENTE, COD_OPCAO, COD_MEDICO, COD_USUARIO, ESTACAO))"),
                                &tr);
        tr.commit();
        return true;
    } catch (const db::DbError &e) {
        // Another workstation may have made it in between.
        db::Transaction tr(banco);
        tr.setReadOnly(true);
        if (db::firstValue(tr, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'RASCUNHOS_INFO_ADICIONAIS'"), {})
                .isValid())
            return true;
        // Any other failure, such as a connection that may not change the schema, is logged, and
        // drafts stay off.
        qWarning("drafts table not made: %s", qPrintable(e.logText()));
        return false;
    }
}

QVariant TDmInformacoes_Adicionais::Rascunho(db::Transaction &Transacao, int Cod_Paciente, int Cod_Opcao, int Cod_Medico)
{
    // This copy's own draft wins over any other found below.
    const QString minha = estacaoDaCopia();
    const QVariant propria = db::firstValue(
        Transacao, QStringLiteral("select texto from rascunhos_info_adicionais where ") + kOndeRascunho +
                       QStringLiteral(" and estacao = :e"),
        chaveRascunho(Cod_Paciente, Cod_Opcao, Cod_Medico, minha));
    if (propria.isValid())
        return propria;

    // A draft of this computer that no running copy holds (its copy ended,
    // or it was kept before copies were told apart, under the bare name)
    // becomes this copy's, one statement that moves it under this copy's
    // name while it is still where it was read: of two copies taking it at
    // once, only one does. One a running copy holds stays its own.
    const QString computador = Session::Nome_Computador();
    // The text up to and including the last '#': for a station "PC1#abc" the prefix is "PC1#",
    // matching every copy of the computer under the same cut name.
    const QString prefixo = minha.left(minha.lastIndexOf(QLatin1Char('#')) + 1);
    QStringList estacoes;
    {
        db::Query q(&Transacao);
        q.setSql(QStringLiteral("select estacao from rascunhos_info_adicionais where ") + kOndeRascunho +
                 QStringLiteral(" and (estacao = :e or estacao starting with :prefixo) order by estacao"));
        // Here the station parameter is the bare computer name, to find drafts kept before copies
        // were told apart.
        for (const auto &v : chaveRascunho(Cod_Paciente, Cod_Opcao, Cod_Medico, computador))
            q.setParam(v.first, v.second);
        q.setParam(QStringLiteral("prefixo"), prefixo);
        q.open();
        for (; !q.eof(); q.next())
            estacoes << q.field(0).asString();
        q.close();
    }
    if (estacoes.isEmpty())
        return QVariant();
    db::Database *banco = Transacao.defaultDatabase();
    // The identities of the copies still running; a draft kept under one of them is skipped.
    const QSet<QString> vivas = softlocks::runningCopies(*banco);
    for (const QString &estacao : estacoes) {
        // A bare-name draft gives an empty identity and is always a candidate; so is one whose
        // copy no longer runs.
        const QString copia = estacao.startsWith(prefixo) ? estacao.mid(prefixo.size()) : QString();
        if (!copia.isEmpty() && vivas.contains(copia))
            continue;
        // A transaction of its own, so the takeover is committed even if the caller's work is
        // later rolled back; nowait turns a concurrent take into an immediate lock conflict.
        db::Transaction tr(banco);
        tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        try {
            db::RowValues v = chaveRascunho(Cod_Paciente, Cod_Opcao, Cod_Medico, estacao);
            v.append({QStringLiteral("minha"), minha});
            db::Query q(&tr);
            // The update is keyed by the exact station just read: if another copy moved it first,
            // no row is affected and the loop goes on to the next candidate.
            q.setSql(QStringLiteral("update rascunhos_info_adicionais set estacao = :minha where ") + kOndeRascunho +
                     QStringLiteral(" and estacao = :e returning texto"));
            for (const auto &p : v)
                q.setParam(p.first, p.second);
            q.execSql();
            const bool tomou = q.rowsAffected() == 1;
            const QVariant texto = tomou ? q.field(QStringLiteral("TEXTO")).value() : QVariant();
            q.close();
            tr.commit();
            if (tomou)
                return texto.isValid() ? texto : QVariant(QString());
        } catch (const db::DbError &e) {
            db::rollbackQuietly(tr, "taking over a draft another copy left");
            // Another copy is taking it this very moment: it is that one's.
            if (!e.isLockConflict())
                throw;
        }
    }
    // Every candidate was held by a running copy or taken by another one.
    return QVariant();
}

void TDmInformacoes_Adicionais::Grava_Rascunho(db::Transaction &Transacao, int Cod_Paciente, int Cod_Opcao,
                                               int Cod_Medico, const QString &Texto)
{
    db::RowValues v = chaveRascunho(Cod_Paciente, Cod_Opcao, Cod_Medico, estacaoDaCopia());
    // Only this copy's row is removed; drafts of other copies or of the bare name stay.
    if (Texto.isEmpty()) {
        db::executeStatement(Transacao,
                             QStringLiteral("delete from rascunhos_info_adicionais where ") + kOndeRascunho +
                                 QStringLiteral(" and estacao = :e"),
                             v);
        return;
    }
    v.append({QStringLiteral("t"), Texto});
    // Firebird's "update or insert" matches on the five key columns, so the first save inserts and
    // later saves overwrite the same row.
    db::executeStatement(Transacao,
                         QStringLiteral("update or insert into rascunhos_info_adicionais (cod_paciente, cod_opcao, "
                                        "cod_medico, cod_usuario, estacao, texto) values (:p, :o, :m, :u, :e, :t) "
                                        "matching (cod_paciente, cod_opcao, cod_medico, cod_usuario, estacao)"),
                         v);
}
