// Free slots from the weekly template, by hand, and the renewal of a day.
#include "agenda/slots/gerador_horarios.h"
#include "agenda/acoes/escritas_agenda.h"
#include "agenda_fixture.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include <QThread>
#include <atomic>
#include <thread>

using agenda::Faixa;
using agenda::Gerador_Horarios;

namespace {

// Renders each time as "HH:mm" in list order, so a generated list compares directly with the
// expected string lists below; an empty input gives an empty list.
QStringList texto(const QList<QTime> &l)
{
    QStringList out;
    for (const QTime &t : l)
        out << t.toString(QStringLiteral("HH:mm"));
    return out;
}

} // namespace

TEST(FaixaDeHorarios, TheClockRulesOfOneRange)
{
    struct Caso
    {
        const char *nome;
        Faixa f;
        QStringList esperado;
    };
    // Going by the expected results, each Faixa is start hour, start minute, end hour, end minute
    // and interval in minutes. For example {8, 0, 12, 10, 45} steps 08:00, 08:45, 09:30, 10:15,
    // 11:00, 11:45; the next step, 12:30, passes 12:10 and ends the list. In the midnight case,
    // 23:30 plus 30 would wrap to 00:00, and the expectation requires the list to stop there
    // instead.
    const QList<Caso> casos = {
        {"end inclusive", {8, 0, 12, 0, 30},
         {"08:00", "08:30", "09:00", "09:30", "10:00", "10:30", "11:00", "11:30", "12:00"}},
        {"end between two slots", {8, 30, 9, 15, 30}, {"08:30", "09:00"}},
        {"minutes carry into hours", {8, 0, 12, 10, 45}, {"08:00", "08:45", "09:30", "10:15", "11:00", "11:45"}},
        {"interval above an hour", {8, 0, 12, 0, 90}, {"08:00", "09:30", "11:00"}},
        {"ends quietly at midnight", {23, 0, 23, 59, 30}, {"23:00", "23:30"}},
        {"end before start in another hour", {10, 0, 9, 30, 15}, {}},
        {"no interval", {8, 0, 9, 0, 0}, {}},
    };
    for (const Caso &c : casos) {
        // Names the failing case in the gtest output, since every case shares one EXPECT.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(texto(agenda::Horarios_Da_Faixa(c.f)), c.esperado);
    }
    // A range is degenerate when its end equals or precedes its start within the same hour; 08:00
    // to 08:30 still yields slots, so it is not.
    EXPECT_TRUE(agenda::Faixa_Degenerada({8, 0, 8, 0, 30}));
    EXPECT_TRUE(agenda::Faixa_Degenerada({8, 30, 8, 10, 30}));
    EXPECT_FALSE(agenda::Faixa_Degenerada({8, 0, 8, 30, 30}));
}

// Runs on the database that AgendaDbTest prepares; medico, DmDB, path and the helper calls used
// below come from that fixture.
class GeradorTest : public AgendaDbTest
{
protected:
    // Template-driven generation for the fixture's doctor on the main connection; returns the
    // number of slots written, which the tests compare with slot counts.
    int gera(const QDate &dia) { return Gerador_Horarios(&DmDB->Db).Gera_Dia_Se_Vazio(medico, dia); }

    // The doctor's rows of the day as a list shows them now: what the user
    // sees before he renews the day.
    QList<agenda::SeenRow> vistas(const QDate &dia)
    {
        // A read-only transaction committed once the rows are read, so the snapshot holds no write
        // locks while the renewal runs.
        db::Transaction tr(&DmDB->Db);
        tr.setReadOnly(true);
        db::Query q(&tr);
        // The half-open range [day 00:00, next day 00:00) takes every time of the day exactly
        // once. coalesce turns a null name into '' so it compares with the generators' empty name.
        q.setSql(QStringLiteral("select cod_agenda, cod_paciente, cod_medico, data, coalesce(paciente, '') from agenda"
                                " where cod_medico = :m and data >= :a and data < :b"));
        q.setParam(QStringLiteral("m"), medico);
        q.setParam(QStringLiteral("a"), QDateTime(dia, QTime(0, 0)));
        q.setParam(QStringLiteral("b"), QDateTime(dia.addDays(1), QTime(0, 0)));
        QList<agenda::SeenRow> out;
        // Each row becomes its cod_agenda paired with patient, doctor, date-time and name. This is
        // the snapshot Renova_Dia later checks against the day as it stands.
        for (q.open(); !q.eof(); q.next())
            out.append({q.field(0).asInteger(),
                        {q.field(1).asInteger(), q.field(2).asInteger(), q.field(3).asDateTime(), q.field(4).asString()}});
        q.close();
        tr.commit();
        return out;
    }
};

TEST_F(GeradorTest, TemplateRowsOfTheWeekdayMakeTheDay)
{
    // One template row: the weekday name as stored, the range, and the interval in minutes.
    struct Modelo { const char *dia; int h1, m1, h2, m2, i; };
    struct Caso
    {
        const char *nome;
        QList<Modelo> modelos;
        QStringList esperado;
    };
    const QList<Caso> casos = {
        {"one morning", {{"SEGUNDA-FEIRA", 8, 0, 10, 0, 30}}, {"08:00", "08:30", "09:00", "09:30", "10:00"}},
        {"morning and afternoon",
         {{"SEGUNDA-FEIRA", 14, 0, 15, 0, 30}, {"SEGUNDA-FEIRA", 8, 0, 9, 0, 30}},
         {"08:00", "08:30", "09:00", "14:00", "14:30", "15:00"}},
        {"a degenerate row is skipped alone",
         {{"SEGUNDA-FEIRA", 8, 0, 8, 0, 30}, {"SEGUNDA-FEIRA", 9, 0, 10, 0, 60}, {"SEGUNDA-FEIRA", 7, 0, 7, 30, 15}},
         {"07:00", "07:15", "07:30", "09:00", "10:00"}},
        {"other weekdays do not count", {{"TERÇA-FEIRA", 8, 0, 12, 0, 30}, {"SEGUNDA-FEIRA", 10, 0, 11, 0, 60}},
         {"10:00", "11:00"}},
        {"a non-working day stays empty", {{"TERÇA-FEIRA", 8, 0, 12, 0, 30}}, {}},
    };
    // segunda() is the day the SEGUNDA-FEIRA template rows apply to.
    QDate dia = segunda();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears every template row, so only this case's rows shape the day.
        exec(QStringLiteral("delete from opcoes_agenda"));
        for (const Modelo &m : c.modelos)
            modelo(medico, QString::fromUtf8(m.dia), m.h1, m.m1, m.h2, m.m2, m.i);
        // The returned count must equal the number of slots. In the degenerate case the
        // 08:00–08:00 row adds nothing, while 09:00–10:00 by 60 and 07:00–07:30 by 15 add 2 + 3 =
        // 5.
        EXPECT_EQ(gera(dia), c.esperado.size());
        // Rows come back in time order even when the template rows were inserted out of order.
        EXPECT_EQ(horarios(dia), c.esperado);
        // Every slot is a free slot as the generators write it.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and not (cod_paciente = 0 and cod_convenio = -1 "
                                       "and cod_forma_pagamento = -1 and cod_situacao = 0 and cod_usuario = -1 and "
                                       "valor_consulta = 0 and compareceu = 'N' and primeira_vez = 'N' and pago = 'N' "
                                       "and ocupado = 'N' and paciente = '' and fone = '' and celular = '' and "
                                       "cast(data_chegada as date) = cast(data as date) and cast(data_chegada as time) "
                                       "= '00:00:00')")
                            .arg(medico)),
                  0);
        // Each case moves a week ahead, so it gets an empty day; a day that already holds rows
        // would be left alone.
        dia = dia.addDays(7);
    }
}

TEST_F(GeradorTest, AGeneratedOrTouchedDayIsLeftAlone)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    // 08:00–09:00 every 30 minutes gives 3 slots; the second call finds the day holding rows and
    // writes 0.
    EXPECT_EQ(gera(segunda()), 3);
    EXPECT_EQ(gera(segunda()), 0);
    EXPECT_EQ(horarios(segunda()).size(), 3);

    // A day holding a single reserved slot is never generated.
    const QDate outra = segunda().addDays(7);
    // A single reserved row (patient code -2) is enough for the day to count as not empty.
    consulta(QDateTime(outra, QTime(15, 0)), -2);
    EXPECT_EQ(gera(outra), 0);
    EXPECT_EQ(horarios(outra), QStringList{QStringLiteral("15:00")});
}

TEST_F(GeradorTest, ATemplateChangeReachesOnlyEmptyDays)
{
    const int row = modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    gera(segunda());
    // The template changes after the first Monday was generated. That day keeps its 30-minute
    // slots, and only the next, empty Monday gets 14:00 and 15:00 at 60 minutes.
    exec(QStringLiteral("update opcoes_agenda set hora_inicial = 14, hora_final = 15, intervalo = 60 where cod = %1").arg(row));
    gera(segunda());
    gera(segunda().addDays(7));
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(horarios(segunda().addDays(7)), (QStringList{"14:00", "15:00"}));
}

TEST_F(GeradorTest, ByHandAddsARangeWhateverTheDayHolds)
{
    Gerador_Horarios g(&DmDB->Db);
    // Gera_Faixa does not check what the day holds. The same 10:00–11:00 range twice writes 3 + 3
    // rows with repeated times, and a degenerate range writes 0.
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 11, 0, 30}), 3);
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 11, 0, 30}), 3);
    EXPECT_EQ(horarios(segunda()).size(), 6);
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 10, 0, 30}), 0);
}

// Two workstations showing the same empty day at once.
TEST_F(GeradorTest, TwoConnectionsGeneratingTogetherWriteOneSet)
{
    // 08:00 to 17:00 every 10 minutes is 9 × 6 + 1 = 55 slots.
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 17, 0, 10);  // 55 slots
    const int dias = 6;
    std::atomic<int> prontos{0};
    std::atomic<int> escritos{0};
    std::atomic<int> falhas{0};
    auto estacao = [&] {
        try {
            // Each thread opens its own connection, as two workstations would.
            auto banco = testenv::secondConnection(path);
            Gerador_Horarios g(banco.get());
            // A spin barrier: neither thread generates until both have their connection ready, so
            // their generations of each day overlap.
            ++prontos;
            while (prontos < 2)
                std::this_thread::yield();
            // Both threads walk the same six Mondays in the same order.
            for (int d = 0; d < dias; ++d)
                escritos += g.Gera_Dia_Se_Vazio(medico, segunda().addDays(7 * d));
        } catch (const std::exception &) {
            ++falhas;
        }
    };
    std::thread a(estacao), b(estacao);
    a.join();
    b.join();
    EXPECT_EQ(falhas, 0);
    // The total across both threads must be exactly one set per day, so for every day one thread
    // wrote 55 and the other wrote 0.
    EXPECT_EQ(escritos, 55 * dias);
    for (int d = 0; d < dias; ++d)
        EXPECT_EQ(horarios(segunda().addDays(7 * d)).size(), 55) << "day " << d;
}

// The second workstation waits on the doctor's lock and then sees the day
// the first one wrote.
TEST_F(GeradorTest, AGenerationWaitingOnTheLockSeesTheDayFilled)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    auto banco = testenv::secondConnection(path);
    db::Transaction outra(banco.get());
    // read_committed with wait: a statement in this transaction waits on a held lock rather than
    // failing at once.
    outra.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
    outra.start();
    db::Query trava(&outra);
    // A select "with lock" on the doctor's usuarios row holds that row until this transaction
    // ends; the test uses it as the doctor's lock.
    trava.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
    trava.setParam(QStringLiteral("m"), medico);
    trava.open();
    trava.close();

    std::atomic<bool> terminou{false};
    int escritos = -1;
    std::thread segunda_estacao([&] {
        auto b2 = testenv::secondConnection(path);
        // This call must block on the doctor's row until the other transaction commits.
        escritos = Gerador_Horarios(b2.get()).Gera_Dia_Se_Vazio(medico, segunda());
        terminou = true;
    });
    // After 300 ms the generation must still be blocked; had it finished, it would not have waited
    // for the lock.
    QThread::msleep(300);
    EXPECT_FALSE(terminou) << "the generation did not wait for the lock";
    db::Query ins(&outra);
    // Inside the lock-holding transaction, a reserved row is added. When committed, it makes the
    // day non-empty for the waiting generator.
    ins.setSql(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (:m, :d, -2)"));
    ins.setParam(QStringLiteral("m"), medico);
    ins.setParam(QStringLiteral("d"), QDateTime(segunda(), QTime(13, 0)));
    ins.execSql();
    outra.commit();
    segunda_estacao.join();
    // Once released, the generator re-reads the day, finds the 13:00 row and writes nothing.
    EXPECT_EQ(escritos, 0);
    EXPECT_EQ(horarios(segunda()), QStringList{QStringLiteral("13:00")});
}

TEST_F(GeradorTest, RenewingADayRemovesItsRowsAndExamsAndLogsOnce)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    const int pac = paciente(QStringLiteral("MARIA"));
    const int c = consulta(QDateTime(segunda(), QTime(8, 0)), pac);
    const int outra_dia = consulta(QDateTime(segunda().addDays(1), QTime(8, 0)), pac);
    const int ex = exame(QStringLiteral("ECG"));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(c).arg(ex));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(outra_dia).arg(ex));

    // Arguments are doctor, day, user and the snapshot taken just before; here the fixture's
    // doctor code also serves as the user code.
    EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, vistas(segunda())),
              Gerador_Horarios::Renovacao::Renovado);
    // The same unit of work makes the day again from its template.
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
    // The literals assume segunda() is 2031-03-03, as the audit text below also shows. No booked
    // row of the day remains, and the next day's booking (checked below) is untouched.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and cod_paciente <> 0 and data < '2031-03-04'").arg(medico)), 0);
    // The renewed day's exams go with its rows; the next day's exam row stays.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(outra_dia)), 1);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(outra_dia)), 1);
    // One audit row, whose text is concatenated in the database from plain parts and a
    // charset-tagged byte literal, attributed to the user code passed in.
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA' and tabela = 'AGENDA' and registro = "
                                   "'RENOVOU OS HOR' || _ISO8859_1 x'C1' || 'RIOS DO DIA 03/03/2031' and cod_usuario = %1")
                        .arg(medico)),
              1);
}

TEST_F(GeradorTest, AFailedRenewLeavesTheDayIntactAndWritesNoAuditRow)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    // Three generated slots plus the 10:00 booking make the four rows checked after the failure.
    gera(segunda());
    const int c = consulta(QDateTime(segunda(), QTime(10, 0)), paciente(QStringLiteral("JOSE")));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, 1)").arg(c));
    // The audit row is the last write of the renewal: make it fail.
    exec(QStringLiteral("create exception e_teste 'falha forcada'"));
    exec(QStringLiteral("create trigger t_logs_falha for logs before insert as begin exception e_teste; end"));

    // The DbError reaches the caller. The checks below show the deletes done before it were rolled
    // back: four rows, the exam row, and no audit row.
    EXPECT_THROW(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, vistas(segunda())), db::DbError);
    EXPECT_EQ(horarios(segunda()).size(), 4);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 1);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), 0);
}

// Another workstation books the day after the user's list was read: the
// renewal he confirmed would delete a booking he never saw. It is refused,
// nothing written; once he has seen it, it goes.
TEST_F(GeradorTest, ARenewalRefusesABookingMadeSinceTheListWasShown)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    gera(segunda());
    // MARIA's booking is made before the snapshot, so the user has seen it.
    const int vista = consulta(QDateTime(segunda(), QTime(8, 0)), paciente(QStringLiteral("MARIA")));
    const QList<agenda::SeenRow> lista = vistas(segunda());
    // Her patient code, read back to restore her row after cases that overwrite it.
    const int maria = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(vista)).toInt();

    struct Caso
    {
        const char *nome;
        // Formatted with the doctor's code before it runs.
        QString outra;  // what the other workstation commits after the list was read
    };
    const Caso casos[] = {
        {"a free slot booked",
         QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_medico = %1 and data = '2031-03-03 08:30'")},
        {"a new row booked at a time without a slot",
         QStringLiteral("insert into agenda (cod_medico, data, data_chegada, cod_paciente, paciente) values (%1, '2031-03-03 10:15',"
                        " '2031-03-03', -3, 'JOAO')")},
        {"the booking seen given to another name",
         QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_medico = %1 and cod_paciente > 0")},
        {"a free slot reserved", QStringLiteral("update agenda set cod_paciente = -2 where cod_medico = %1 and data = '2031-03-03 09:00'")},
    };
    // One extra connection serves for all cases. Each change is committed in its own transaction
    // before the renewal, so the renewal sees it.
    auto outro = testenv::secondConnection(path);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The log count before the case; a refused renewal must add no row.
        const int logs = count(QStringLiteral("logs"));
        {
            db::Transaction t(outro.get());
            db::Query q(&t);
            q.setSql(c.outra.arg(medico));
            q.execSql();
            t.commit();
        }
        const QStringList antes = horarios(segunda());
        // Same stale snapshot each time: any booked or reserved row it did not see makes the
        // renewal refuse with Dia_Alterado.
        EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, lista),
                  Gerador_Horarios::Renovacao::Dia_Alterado);
        EXPECT_EQ(horarios(segunda()), antes);
        // Exactly the one foreign booking or reservation of this case exists, so nothing was
        // deleted or added.
        EXPECT_EQ(count(QStringLiteral("agenda where paciente = 'JOAO' or cod_paciente = -2")), 1);
        EXPECT_EQ(count(QStringLiteral("logs")), logs);
        // Back as the user saw it.
        exec(QStringLiteral("delete from agenda where cod_medico = %1 and data = '2031-03-03 10:15'").arg(medico));
        exec(QStringLiteral("update agenda set cod_paciente = 0, paciente = '' where cod_paciente in (-2, -3)"));
        exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(vista));
    }
    // What the user saw goes; free rows changed meanwhile count for nothing.
    exec(QStringLiteral("delete from agenda where cod_medico = %1 and data = '2031-03-03 09:00'").arg(medico));
    EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, lista),
              Gerador_Horarios::Renovacao::Renovado);
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
    // All booked rows are gone, MARIA's included, and only the three template slots remain.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente <> 0")), 0);
}

// The delete and the new slots are one unit of work under the doctor's lock:
// another workstation in between never sees the day empty, and its booking
// waits for the renewal and is refused, never left in a day without slots.
TEST_F(GeradorTest, NoBookingComesBetweenARenewalsDeleteAndItsSlots)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    gera(segunda());
    Gerador_Horarios g(&DmDB->Db);
    auto outro = testenv::secondConnection(path);
    QStringList vistoPelaOutra;
    bool recusada = false;
    // Run by Renova_Dia between its delete and its generation. It plays a workstation that reads
    // the day and tries to book it at that moment.
    g.Entre_Exclusao_E_Geracao = [&] {
        db::Transaction t(outro.get());
        // nowait: a blocked lock fails at once instead of waiting for the renewal to finish.
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        db::Query q(&t);
        q.setSql(QStringLiteral("select count(*) from agenda where cod_medico = %1 and data >= '2031-03-03' and data < '2031-03-04'")
                     .arg(medico));
        q.open();
        // read_committed sees only committed rows, so the renewal's uncommitted delete leaves the
        // three slots in view.
        vistoPelaOutra << q.field(0).asString();
        q.close();
        // Its booking takes the doctor's lock first, as every booking does.
        try {
            // The renewal still holds the doctor's lock, so this must throw BookBusy.
            agenda::lockDoctor(t, medico);
        } catch (const agenda::BookBusy &) {
            recusada = true;
        }
        // Rolled back, so the probe writes nothing.
        t.rollback();
    };
    EXPECT_EQ(g.Renova_Dia(medico, segunda(), medico, vistas(segunda())), Gerador_Horarios::Renovacao::Renovado);
    // The other workstation saw the original three rows, never an empty day.
    EXPECT_EQ(vistoPelaOutra, QStringList{QStringLiteral("3")});
    EXPECT_TRUE(recusada);
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
}

// The user is shown the day and renews it while another workstation deletes
// ("Excluir") or cancels ("Cancelar") one of its bookings: committed before
// the renewal began, or still in flight while the renewal runs. The renewal
// confirmed on a day that is not the one shown is refused as the day changed,
// nothing of it written; the other workstation's command stands.
TEST_F(GeradorTest, ARenewalRacingADeleteOrACancelElsewhereIsTheDayChanged)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    const int ecg = exame(QStringLiteral("ECG"));
    auto outro = testenv::secondConnection(path);
    auto observador = testenv::secondConnection(path);
    const int renovador = [&] {
        db::Transaction t(&DmDB->Db);
        // The renewal's connection id, used to spot its statements in the monitoring tables.
        const int id = db::firstValue(t, QStringLiteral("select current_connection from rdb$database"), {}).toInt();
        t.commit();
        return id;
    }();
    // Whether the renewal's connection runs a statement that waits on
    // another workstation: the doctor's lock or a row of the day.
    auto renovacaoEsperando = [&] {
        db::Transaction t(observador.get());
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        // Counts the renewal connection's active statements (mon$state = 1) that lock or delete.
        // This is how the test tells the renewal is stuck behind the other workstation.
        const bool sim = db::firstValue(t,
                                        QStringLiteral("select count(*) from mon$statements where mon$state = 1"
                                                       " and mon$attachment_id = :a and (mon$sql_text containing 'with lock'"
                                                       " or mon$sql_text starting with 'delete')"),
                                        {{QStringLiteral("a"), renovador}})
                             .toInt() > 0;
        t.commit();
        return sim;
    };

    struct Caso
    {
        const char *nome;
        bool exclui;    // "Excluir"; otherwise "Cancelar"
        bool emCurso;   // in flight while the renewal runs; otherwise committed before it
    };
    const Caso casos[] = {
        {"Excluir antes da renovação", true, false},
        {"Cancelar antes da renovação", false, false},
        {"Excluir durante a renovação", true, true},
        {"Cancelar durante a renovação", false, true},
    };
    int semana = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case uses a new Monday, so rows left by one case do not reach the next.
        const QDate dia = segunda().addDays(7 * semana++);
        Gerador_Horarios(&DmDB->Db).Gera_Dia_Se_Vazio(medico, dia);
        const int maria = paciente(QStringLiteral("MARIA"));
        const int k = consulta(QDateTime(dia, QTime(10, 0)), maria);
        // JOAO is a booking with no patient record (code -3) and only a name. He must survive
        // every case.
        const int joao = consulta(QDateTime(dia, QTime(11, 0)), -3, {{QStringLiteral("paciente"), QStringLiteral("JOAO")}});
        exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(k).arg(ecg));
        // Snapshot with both bookings, taken before the other workstation's command.
        const QList<agenda::SeenRow> lista = vistas(dia);
        const int logs = count(QStringLiteral("logs where operacao = 'RENOV DIA'"));

        // MARIA's row as the list shows it, handed to Exclui or Cancela on the other connection.
        agenda::Linha_Agenda l;
        l.Cod_Agenda = k;
        l.Cod_Paciente = maria;
        l.Cod_Medico = medico;
        l.Data = QDateTime(dia, QTime(10, 0));
        l.Nome = QStringLiteral("MARIA");
        agenda::Escritas_Agenda escritas(outro.get());
        auto comando = [&] { return c.exclui ? escritas.Exclui(l, medico) : escritas.Cancela(l, medico); };

        Gerador_Horarios::Renovacao r = Gerador_Horarios::Renovacao::Renovado;
        std::string erro;
        // Committed before: the snapshot is already stale when the renewal starts.
        if (!c.emCurso) {
            ASSERT_EQ(comando(), agenda::Escritas_Agenda::Resultado::Feito);
            r = Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, dia, medico, lista);
        } else {
            std::thread renovacao;
            std::atomic<bool> acabou{false};
            // Run inside the command before it commits. It starts the renewal in a thread, then
            // yields until the renewal has finished or is seen waiting on a lock or a delete.
            escritas.Antes_De_Confirmar = [&] {
                renovacao = std::thread([&] {
                    try {
                        r = Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, dia, medico, lista);
                    } catch (const std::exception &e) {
                        erro = e.what();
                    }
                    acabou = true;
                });
                while (!acabou && !renovacaoEsperando())
                    std::this_thread::yield();
            };
            // The command commits after the hook returns, while the renewal is waiting, and it
            // must still succeed.
            const auto feito = comando();
            // Join only if the hook started the thread.
            if (renovacao.joinable())
                renovacao.join();
            ASSERT_EQ(feito, agenda::Escritas_Agenda::Resultado::Feito);
        }
        // Any exception in the renewal thread is stored here and must be empty.
        EXPECT_EQ(erro, std::string());
        EXPECT_EQ(r, Gerador_Horarios::Renovacao::Dia_Alterado);
        // The day as the other workstation left it: its free slots, JOAO,
        // and at 10:00 nothing (deleted) or a free slot (cancelled).
        EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), logs);
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(joao)), 1);
        // Excluir removes the row; Cancelar keeps it as a free slot with patient code 0.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(k)), c.exclui ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = 0").arg(k)), c.exclui ? 0 : 1);
        // In both cases the booking's exam row is gone.
        EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k)), 0);
        EXPECT_EQ(horarios(dia), c.exclui ? (QStringList{"08:00", "08:30", "09:00", "11:00"})
                                          : (QStringList{"08:00", "08:30", "09:00", "10:00", "11:00"}));
        // Shown the day as it is now, the user renews it.
        EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, dia, medico, vistas(dia)),
                  Gerador_Horarios::Renovacao::Renovado);
        EXPECT_EQ(horarios(dia), (QStringList{"08:00", "08:30", "09:00"}));
    }
}

// "Excluir" and "Cancelar" take the doctor's lock, as a renewal or a booking
// of his day does: while another workstation keeps it past the wait, the
// command is refused in words with nothing written; once it is let go, the
// command goes through.
TEST_F(GeradorTest, ADeleteOrACancelWaitsForTheDoctorsLockAndIsRefusedWhileItIsKept)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    // Builds the list's view of a MARIA booking at the given time.
    auto linha = [&](int k, const QTime &h) {
        agenda::Linha_Agenda l;
        l.Cod_Agenda = k;
        l.Cod_Paciente = maria;
        l.Cod_Medico = medico;
        l.Data = QDateTime(segunda(), h);
        l.Nome = QStringLiteral("MARIA");
        return l;
    };
    const agenda::Linha_Agenda excluir = linha(consulta(QDateTime(segunda(), QTime(8, 0)), maria), QTime(8, 0));
    const agenda::Linha_Agenda cancelar = linha(consulta(QDateTime(segunda(), QTime(9, 0)), maria), QTime(9, 0));
    agenda::Escritas_Agenda escritas(&DmDB->Db);
    struct Caso
    {
        const char *nome;
        agenda::Linha_Agenda linha;
        bool exclui;
    };
    for (const Caso &c : {Caso{"Excluir", excluir, true}, Caso{"Cancelar", cancelar, false}}) {
        SCOPED_TRACE(c.nome);
        const agenda::Linha_Agenda &l = c.linha;
        auto comando = [&] { return c.exclui ? escritas.Exclui(l, medico) : escritas.Cancela(l, medico); };
        const int logs = count(QStringLiteral("logs"));
        // The other workstation takes the doctor's row with a lock and keeps it until its
        // transaction commits.
        testenv::OtherWorkstation outra(path);
        outra.execute(QStringLiteral("select cod_usuario from usuarios where cod_usuario = %1 with lock").arg(medico));
        try {
            // The command must wait on the lock and then fail with BookBusy; returning normally
            // counts as a failure.
            comando();
            ADD_FAILURE() << "the command did not wait for the doctor's lock";
        } catch (const agenda::BookBusy &e) {
            // The exact wording the user is shown.
            EXPECT_EQ(e.message(), QStringLiteral("A agenda deste médico está sendo gravada em outro computador; nada foi "
                                                  "gravado. Tente novamente."));
        }
        // The booking and the log count are untouched, so the refused command wrote nothing.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = %2").arg(l.Cod_Agenda).arg(maria)), 1);
        EXPECT_EQ(count(QStringLiteral("logs")), logs);
        // Let go while the command waits: it goes through.
        std::thread solta([&] {
            // Commits after 50 ms, while the command below is already waiting, and so releases the
            // lock.
            QThread::msleep(50);
            outra.transaction.commit();
        });
        // Waiting on the released lock, the command completes.
        EXPECT_EQ(comando(), agenda::Escritas_Agenda::Resultado::Feito);
        solta.join();
    }
    // The deleted booking is gone, the cancelled one is a free slot, and one log row exists per
    // command.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(excluir.Cod_Agenda)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = 0").arg(cancelar.Cod_Agenda)), 1);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'EXCLUSÃO' or operacao = 'CANCELAR'")), 2);
}
