/*
 * Holds the doctors' weekly schedule templates, the exams allowed in each, and the notes of a
 * doctor's day, for the users form and the slot generators. The constructor builds every
 * statement: template reads and writes run on the module's own Trans_Opcoes, the day-note reads on
 * DmDB->Trans and the note insert on Trans_Up. Template writes wait on Trans_Opcoes until Commit,
 * Rollback or Confirma_Pendentes ends it. Rows inserted for a doctor still coded -1 are remembered
 * so Confirma_Pendentes can move exactly those to the saved user. Day notes are written through a
 * loaded copy (db::LoadedRow), so a text changed elsewhere meanwhile is refused rather than
 * overwritten.
 */
#include "agenda/dmopcoes_agenda.h"
#include "core/shell/dmdb.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"

TDmOpcoes_Agenda *DmOpcoes_Agenda = nullptr;

namespace {
// Indexed by QDate::dayOfWeek() minus one, Monday first, so a name's position plus one is also the
// TIPO stored with each template row (Tipo_Dia).
const char *const Dias[] = {"SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                            "SEXTA-FEIRA",   "SÁBADO",      "DOMINGO"};
}

TDmOpcoes_Agenda::TDmOpcoes_Agenda(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmOpcoes_Agenda"));
    // Registers this module as the THorarios_Medico the users form reaches; the destructor clears
    // it only while it still points here.
    Horarios_Medico = this;
    if (DmDB)
        Trans_Opcoes.setDefaultDatabase(&DmDB->Db);
    // Read committed with record versions and no waiting: a row locked by another workstation
    // makes the statement fail at once instead of blocking the form.
    Trans_Opcoes.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});

    // Every statement first gets Trans_Opcoes; the note statements below replace it with Trans or
    // Trans_Up afterwards.
    auto init = [this](db::Query &q, const char *name, const QStringList &lines) {
        q.setName(QString::fromLatin1(name));
        q.setTransaction(&Trans_Opcoes);
        q.setSqlLines(lines);
    };
    init(Qy_Lista, "Qy_Lista",
         {QStringLiteral("select COD, COD_MEDICO, DIA, HORA_FINAL, HORA_INICIAL, INTERVALO, MIN_FINAL, MIN_INICIAL, TIPO, "
                         "FILTRAR_EXAMES, obs"),
          QStringLiteral("from opcoes_agenda"), QString(), QStringLiteral("order by tipo, hora_inicial, min_inicial")});
    Qy_Lista.addCalculatedField(QStringLiteral("HORARIO_INICIAL"));
    Qy_Lista.addCalculatedField(QStringLiteral("HORARIO_FINAL"));
    Qy_Lista.addCalculatedField(QStringLiteral("INTERVALO_STR"));
    // Runs for each row: hour 8 and minute 5 show as "08:05", an interval of 15 as "15 Min".
    Qy_Lista.onCalcFields = [](db::Query &q) {
        auto hhmm = [&q](const char *h, const char *m) {
            return QStringLiteral("%1:%2")
                .arg(q.field(QString::fromLatin1(h)).asInteger(), 2, 10, QLatin1Char('0'))
                .arg(q.field(QString::fromLatin1(m)).asInteger(), 2, 10, QLatin1Char('0'));
        };
        q.setCalcValue(QStringLiteral("HORARIO_INICIAL"), hhmm("HORA_INICIAL", "MIN_INICIAL"));
        q.setCalcValue(QStringLiteral("HORARIO_FINAL"), hhmm("HORA_FINAL", "MIN_FINAL"));
        q.setCalcValue(QStringLiteral("INTERVALO_STR"), q.field(QStringLiteral("INTERVALO")).asString() + QStringLiteral(" Min"));
    };
    // Only DIA and the three calculated texts stay visible in the grid.
    for (const char *hidden : {"COD", "COD_MEDICO", "HORA_FINAL", "HORA_INICIAL", "INTERVALO", "MIN_FINAL", "MIN_INICIAL",
                               "TIPO", "FILTRAR_EXAMES", "OBS"})
        Qy_Lista.fieldMeta(QString::fromLatin1(hidden)).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("DIA")).displayLabel = QStringLiteral("Dia");
    Qy_Lista.fieldMeta(QStringLiteral("HORARIO_INICIAL")).displayLabel = QStringLiteral("Horário Inicial");
    Qy_Lista.fieldMeta(QStringLiteral("HORARIO_FINAL")).displayLabel = QStringLiteral("Horário Final");
    Qy_Lista.fieldMeta(QStringLiteral("INTERVALO_STR")).displayLabel = QStringLiteral("Intervalo");

    // The key comes back from the insert itself, so a row inserted at the same moment by another
    // workstation cannot be taken for this one.
    init(Qy_Ins, "Qy_Ins",
         {QStringLiteral("insert into opcoes_agenda (cod_medico, dia, hora_final, hora_inicial, intervalo, min_final, "
                         "min_inicial, tipo)"),
          QStringLiteral("values (:cod_medico, :dia, :hora_final, :hora_inicial, :intervalo, :min_final, :min_inicial, "
                         ":tipo)"),
          QStringLiteral("returning cod")});
    init(Qy_Up, "Qy_Up",
         {QStringLiteral("update opcoes_agenda set cod_medico = :cod_medico, dia = :dia, hora_final = :hora_final,"),
          QStringLiteral("  hora_inicial = :hora_inicial, intervalo = :intervalo, min_final = :min_final,"),
          QStringLiteral("  min_inicial = :min_inicial, tipo = :tipo"), QStringLiteral("where (cod = :cod)")});
    init(Qy_exames, "Qy_exames",
         {QStringLiteral("select e.nome, o.cod"), QStringLiteral("from opcoes_agenda_exames o, exames e"),
          QStringLiteral("where o.cod_exame = e.cod_exame"), QStringLiteral("and     o.cod_opcao_agenda=:cod_opcao_agenda"),
          QStringLiteral("order by e.nome")});
    Qy_exames.fieldMeta(QStringLiteral("COD")).visible = false;
    Qy_exames.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Exame");
    init(Qy_ins_exame, "Qy_ins_exame",
         {QStringLiteral("insert into opcoes_agenda_exames (cod_opcao_agenda, cod_exame)"),
          QStringLiteral("values (:cod_opcao_agenda, :cod_exame)")});
    init(Qy_up_exame, "Qy_up_exame",
         {QStringLiteral("update opcoes_agenda_exames set cod_opcao_agenda = :cod_opcao_agenda, cod_exame = :cod_exame"),
          QStringLiteral("where (cod = :cod)")});
    init(Qy_del_exame, "Qy_del_exame",
         {QStringLiteral("delete from opcoes_agenda_exames"), QStringLiteral("where (cod = :cod)")});
    init(Qy_up_filtrar_exames, "Qy_up_filtrar_exames",
         {QStringLiteral("update opcoes_agenda"), QStringLiteral("set filtrar_exames=:filtrar_exames"),
          QStringLiteral("where (cod = :cod)")});
    init(Qy_up_obs, "Qy_up_obs",
         {QStringLiteral("update opcoes_agenda"), QStringLiteral("set obs=:obs"), QStringLiteral("where (cod = :cod)")});

    init(Qy_Opcoes, "Qy_Opcoes",
         {QStringLiteral("select COD, COD_MEDICO, DIA, HORA_FINAL, HORA_INICIAL, INTERVALO, MIN_FINAL, MIN_INICIAL, TIPO"),
          QStringLiteral("from opcoes_agenda"), QStringLiteral("where cod_medico=:cod_medico"), QStringLiteral("and dia=:dia")});
    // Compares minutes of the day, and a row matches only when it contains the whole given range:
    // an existing 08:00–12:00 (480–720) matches 09:00–10:00 (540–600) but not 11:00–13:00. The row
    // being edited is left out by its key.
    init(Qy_Verifica, "Qy_Verifica",
         {QStringLiteral("select COD"), QStringLiteral("from opcoes_agenda o"), QStringLiteral("where o.cod_medico = :cod_medico"),
          QStringLiteral("and   o.dia = :dia"),
          QStringLiteral("and   (o.hora_inicial * 60) + o.min_inicial <= (cast(:hora_inicial as integer) * 60) + cast(:min_inicial as integer)"),
          QStringLiteral("and   (o.hora_final * 60) + o.min_final >= (cast(:hora_final as integer) * 60) + cast(:min_final as integer)"),
          QStringLiteral("and   o.cod <> :cod")});
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    db::Transaction *up = DmDB ? &DmDB->Trans_Up : nullptr;
    init(Qy_get_obs, "Qy_get_obs",
         {QStringLiteral("select obs"), QStringLiteral("from opcoes_agenda"), QStringLiteral("where cod_medico=:cod_medico"),
          QStringLiteral("and dia=:dia")});
    Qy_get_obs.setTransaction(trans);
    init(Qy_get_obs2, "Qy_get_obs2",
         {QStringLiteral("select cod_obs, obs"), QStringLiteral("from obs"), QStringLiteral("where cod_medico=:cod_medico"),
          QStringLiteral("and data=:data")});
    Qy_get_obs2.setTransaction(trans);
    // The day's first note; a note that exists is written through the
    // dialog's loaded copy of it (Insere_Altera_obs).
    init(Qy_ins_obs2, "Qy_ins_obs2",
         {QStringLiteral("insert into obs (cod_medico, data, obs)"), QStringLiteral("values (:cod_medico, :data, :obs)"),
          QStringLiteral("returning cod_obs")});
    Qy_ins_obs2.setTransaction(up);

    Ds_Lista.setObjectName(QStringLiteral("Ds_Lista"));
    Ds_Lista.setQuery(&Qy_Lista);
    Ds_exames.setObjectName(QStringLiteral("Ds_exames"));
    Ds_exames.setQuery(&Qy_exames);
}

TDmOpcoes_Agenda::~TDmOpcoes_Agenda()
{
    if (Horarios_Medico == this)
        Horarios_Medico = nullptr;
    // Closing the module discards whatever the users form left uncommitted on Trans_Opcoes.
    db::rollbackQuietly(Trans_Opcoes, "agenda options closing");
}

QString TDmOpcoes_Agenda::Nome_Dia(const QDate &Data)
{
    // Qt numbers Monday 1 to Sunday 7, so a Wednesday picks "QUARTA-FEIRA"; an invalid date gives
    // an empty name.
    return Data.isValid() ? QString::fromUtf8(Dias[Data.dayOfWeek() - 1]) : QString();
}

void TDmOpcoes_Agenda::Abre_Qy_Opcoes(const QString &Dia, int Cod_Medico)
{
    Qy_Opcoes.close();
    Qy_Opcoes.setParam(QStringLiteral("dia"), Dia);
    Qy_Opcoes.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    // Opened through TFUtil::Abre rather than open(), which is what gives the one retry.
    TFUtil::Abre(&Qy_Opcoes);
    Qy_Opcoes.first();
}

db::LoadedRow TDmOpcoes_Agenda::Carrega_obs(int Cod_Obs, const QVariant &Obs)
{
    db::RowValues chave;
    // Cod_Obs -1 leaves the key empty, which Insere_Altera_obs reads as a day with no row yet.
    if (Cod_Obs != -1)
        chave.append({QStringLiteral("COD_OBS"), Cod_Obs});
    db::LoadedRow carregado(QStringLiteral("OBS"), chave);
    // A day without a note shows an empty one.
    carregado.load(QStringLiteral("OBS"), Obs, Obs.toString());
    return carregado;
}

int TDmOpcoes_Agenda::Insere_Altera_obs(int Cod_Obs, int Cod_Medico, const QDate &Data, const QString &Obs,
                                        db::LoadedRow *Carregado)
{
    // Without the dialog's copy this one is used: it loaded a null note, so the text counts as
    // changed from nothing.
    db::LoadedRow proprio = Carrega_obs(Cod_Obs, QVariant());
    db::LoadedRow &carregado = Carregado ? *Carregado : proprio;
    // The note's transaction is the one Qy_ins_obs2 runs on (Trans_Up from the constructor), so
    // the lookup, the update and the insert share it and end together.
    db::Transaction *tr = Qy_ins_obs2.transaction();
    bool inseriu = false;
    db::commitOrRollback(*tr, true, "day note write failed", [&] {
        carregado.setCurrent(QStringLiteral("OBS"), Obs);
        if (carregado.key().isEmpty()) {
            // Another workstation may have written the day's note since this
            // one was read: that row is the one this text would change.
            db::Query existe(tr);
            // With several rows for the day, the lowest cod_obs is the one taken.
            existe.setSql(QStringLiteral("select first 1 cod_obs from obs where cod_medico = :cod_medico and data = :data "
                                         "order by cod_obs"));
            existe.setParam(QStringLiteral("cod_medico"), Cod_Medico);
            existe.setParam(QStringLiteral("data"), Data);
            existe.open();
            if (!existe.isEmpty())
                carregado.setKey({{QStringLiteral("COD_OBS"), existe.field(QStringLiteral("COD_OBS")).asInteger()}});
            existe.close();
        }
        // A keyed copy, passed in or just found, goes through Grava_Carregado, which writes the
        // text against what was loaded.
        if (!carregado.key().isEmpty()) {
            Grava_Carregado(carregado, *tr, true);
            return;
        }
        // Reached only when the day still has no note; the returned COD_OBS keys the copy for its
        // next write.
        const int cod = db::writeRow(Qy_ins_obs2,
                                     {{QStringLiteral("cod_medico"), Cod_Medico},
                                      {QStringLiteral("data"), Data},
                                      {QStringLiteral("obs"), Obs}},
                                     QStringLiteral("COD_OBS"), false);
        carregado.setKey({{QStringLiteral("COD_OBS"), cod}});
        inseriu = true;
    });
    // After an insert the copy is reloaded with the written text, so its next write compares
    // against it; after an update it is marked as written.
    if (inseriu)
        carregado.load(QStringLiteral("OBS"), Obs);
    else
        carregado.written(db::LoadedRow::Intent::Deliberate);
    // The copy's first key value, which is COD_OBS.
    return carregado.key().value(0).second.toInt();
}

bool TDmOpcoes_Agenda::Verifica_Campo_Duplicado(const QString &Dia, int Hora_Inicial, int Hora_Final, int Min_Inicial,
                                                int Min_Final, int Cod_Medico, int Cod)
{
    Qy_Verifica.close();
    Qy_Verifica.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    Qy_Verifica.setParam(QStringLiteral("dia"), Dia);
    Qy_Verifica.setParam(QStringLiteral("hora_inicial"), Hora_Inicial);
    Qy_Verifica.setParam(QStringLiteral("min_inicial"), Min_Inicial);
    Qy_Verifica.setParam(QStringLiteral("hora_final"), Hora_Final);
    Qy_Verifica.setParam(QStringLiteral("min_final"), Min_Final);
    Qy_Verifica.setParam(QStringLiteral("cod"), Cod);
    Qy_Verifica.open();
    const bool achou = !Qy_Verifica.isEmpty();
    Qy_Verifica.close();
    return achou;
}

int TDmOpcoes_Agenda::Tipo_Dia(const QString &Dia)
{
    // Exact match, case and accents included: "QUARTA-FEIRA" gives 3, "quarta-feira" gives 0.
    for (int i = 0; i < 7; ++i)
        if (Dia == QString::fromUtf8(Dias[i]))
            return i + 1;
    return 0;
}

int TDmOpcoes_Agenda::Insere_Altera(bool Commit, bool Alterar, int Cod, int Cod_Medico, int Hora_Final,
                                    int Hora_Inicial, int Intervalo, int Min_Final, int Min_Inicial, const QString &Dia,
                                    db::LoadedRow *Carregado)
{
    // An update needs a real key; nothing is written and -2 tells the caller.
    if (Alterar && Cod <= 0)
        return -2;
    // TIPO is derived from the day name so that Qy_Lista's "order by tipo" lists Monday to Sunday
    // rather than alphabetically.
    const Valores_Registro valores{{QStringLiteral("COD_MEDICO"), Cod_Medico},
                                   {QStringLiteral("DIA"), Dia},
                                   {QStringLiteral("HORA_FINAL"), Hora_Final},
                                   {QStringLiteral("HORA_INICIAL"), Hora_Inicial},
                                   {QStringLiteral("INTERVALO"), Intervalo},
                                   {QStringLiteral("MIN_FINAL"), Min_Final},
                                   {QStringLiteral("MIN_INICIAL"), Min_Inicial},
                                   {QStringLiteral("TIPO"), Tipo_Dia(Dia)}};
    if (Alterar) {
        // Grava_Alteracao receives the loaded copy, the transaction and the key, and the lambda
        // that writes all fields through Qy_Up by COD.
        Grava_Alteracao(Carregado, &Trans_Opcoes, QStringLiteral("COD"), Cod, valores, [&] {
            db::RowValues linha = valores;
            linha.append({QStringLiteral("COD"), Cod});
            db::writeRow(Qy_Up, linha, QString(), false);
            // A row deleted at another workstation changed nothing: a failure.
            Confirma_Alteracao(Qy_Up);
        });
        // Pending or not, what was written is what this transaction holds
        // now, and the copy's next write goes through it.
        Gravado(Carregado);
    } else {
        Cod = db::writeRow(Qy_Ins, valores, QStringLiteral("COD"), false);
        // A user not saved yet has doctor -1; keeping the key lets Confirma_Pendentes move only
        // this workstation's rows.
        if (Cod_Medico == -1)
            m_pendentes.append(Cod);
    }
    // The member Commit also forgets pending rows, so a -1 row stays pending only when inserted
    // with Commit false.
    if (Commit)
        this->Commit();
    return Cod;
}

void TDmOpcoes_Agenda::Insere_Altera_Exame(bool Alterar, int Cod, int Cod_Opcao_Agenda, int Cod_Exame)
{
    // No commit here: the exam row waits on Trans_Opcoes with the template rows, and Cod is bound
    // only for an update.
    db::Query &q = Alterar ? Qy_up_exame : Qy_ins_exame;
    q.close();
    if (Alterar)
        q.setParam(QStringLiteral("cod"), Cod);
    q.setParam(QStringLiteral("cod_opcao_agenda"), Cod_Opcao_Agenda);
    q.setParam(QStringLiteral("cod_exame"), Cod_Exame);
    q.execSql();
}

void TDmOpcoes_Agenda::Confirma_Pendentes(int Cod_Medico)
{
    if (!m_pendentes.isEmpty()) {
        QStringList keys;
        for (int k : m_pendentes)
            keys << QString::number(k);
        // Pending keys 17 and 18 give the extra condition " and cod in (17,18)", so the move from
        // doctor -1 to Cod_Medico touches only those rows, on Trans_Opcoes.
        FUtil->SQL_Up_Foreign_Key(false, QStringLiteral("opcoes_agenda"), QStringLiteral("cod_medico"),
                                  QStringLiteral("-1"), QString::number(Cod_Medico), &Trans_Opcoes,
                                  QStringLiteral(" and cod in (") + keys.join(QLatin1Char(',')) + QStringLiteral(")"));
    }
    // Commits even with no pending rows, so the template edits of a saved user are confirmed as
    // well.
    Commit();
}

void TDmOpcoes_Agenda::Commit()
{
    // An inactive transaction has nothing to commit; the pending list is cleared either way.
    if (Trans_Opcoes.active())
        Trans_Opcoes.commit();
    m_pendentes.clear();
}

void TDmOpcoes_Agenda::Rollback()
{
    // Cleared before the rollback, so the list is empty even if the rollback throws.
    m_pendentes.clear();
    if (Trans_Opcoes.active())
        Trans_Opcoes.rollback();
}
