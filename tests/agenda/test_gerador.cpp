// Free slots from the weekly template, by hand, and the renewal of a day.
#include "agenda/slots/gerador_horarios.h"
#include "agenda_fixture.h"
#include "platform/db/dberror.h"
#include <QThread>
#include <atomic>
#include <thread>

using agenda::Faixa;
using agenda::Gerador_Horarios;

namespace {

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
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(texto(agenda::Horarios_Da_Faixa(c.f)), c.esperado);
    }
    EXPECT_TRUE(agenda::Faixa_Degenerada({8, 0, 8, 0, 30}));
    EXPECT_TRUE(agenda::Faixa_Degenerada({8, 30, 8, 10, 30}));
    EXPECT_FALSE(agenda::Faixa_Degenerada({8, 0, 8, 30, 30}));
}

class GeradorTest : public AgendaDbTest
{
protected:
    int gera(const QDate &dia) { return Gerador_Horarios(&DmDB->Db).Gera_Dia_Se_Vazio(medico, dia); }

    // The doctor's rows of the day as a list shows them now: what the user
    // sees before he renews the day.
    QList<agenda::SeenRow> vistas(const QDate &dia)
    {
        db::Transaction tr(&DmDB->Db);
        tr.setReadOnly(true);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select cod_agenda, cod_paciente, cod_medico, data, coalesce(paciente, '') from agenda"
                                " where cod_medico = :m and data >= :a and data < :b"));
        q.setParam(QStringLiteral("m"), medico);
        q.setParam(QStringLiteral("a"), QDateTime(dia, QTime(0, 0)));
        q.setParam(QStringLiteral("b"), QDateTime(dia.addDays(1), QTime(0, 0)));
        QList<agenda::SeenRow> out;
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
    QDate dia = segunda();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from opcoes_agenda"));
        for (const Modelo &m : c.modelos)
            modelo(medico, QString::fromUtf8(m.dia), m.h1, m.m1, m.h2, m.m2, m.i);
        EXPECT_EQ(gera(dia), c.esperado.size());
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
        dia = dia.addDays(7);
    }
}

TEST_F(GeradorTest, AGeneratedOrTouchedDayIsLeftAlone)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    EXPECT_EQ(gera(segunda()), 3);
    EXPECT_EQ(gera(segunda()), 0);
    EXPECT_EQ(horarios(segunda()).size(), 3);

    // A day holding a single reserved slot is never generated.
    const QDate outra = segunda().addDays(7);
    consulta(QDateTime(outra, QTime(15, 0)), -2);
    EXPECT_EQ(gera(outra), 0);
    EXPECT_EQ(horarios(outra), QStringList{QStringLiteral("15:00")});
}

TEST_F(GeradorTest, ATemplateChangeReachesOnlyEmptyDays)
{
    const int row = modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    gera(segunda());
    exec(QStringLiteral("update opcoes_agenda set hora_inicial = 14, hora_final = 15, intervalo = 60 where cod = %1").arg(row));
    gera(segunda());
    gera(segunda().addDays(7));
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(horarios(segunda().addDays(7)), (QStringList{"14:00", "15:00"}));
}

TEST_F(GeradorTest, ByHandAddsARangeWhateverTheDayHolds)
{
    Gerador_Horarios g(&DmDB->Db);
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 11, 0, 30}), 3);
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 11, 0, 30}), 3);
    EXPECT_EQ(horarios(segunda()).size(), 6);
    EXPECT_EQ(g.Gera_Faixa(medico, segunda(), {10, 0, 10, 0, 30}), 0);
}

// Two workstations showing the same empty day at once.
TEST_F(GeradorTest, TwoConnectionsGeneratingTogetherWriteOneSet)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 17, 0, 10);  // 55 slots
    const int dias = 6;
    std::atomic<int> prontos{0};
    std::atomic<int> escritos{0};
    std::atomic<int> falhas{0};
    auto estacao = [&] {
        try {
            auto banco = testenv::secondConnection(path);
            Gerador_Horarios g(banco.get());
            ++prontos;
            while (prontos < 2)
                std::this_thread::yield();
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
    outra.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
    outra.start();
    db::Query trava(&outra);
    trava.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
    trava.setParam(QStringLiteral("m"), medico);
    trava.open();
    trava.close();

    std::atomic<bool> terminou{false};
    int escritos = -1;
    std::thread segunda_estacao([&] {
        auto b2 = testenv::secondConnection(path);
        escritos = Gerador_Horarios(b2.get()).Gera_Dia_Se_Vazio(medico, segunda());
        terminou = true;
    });
    QThread::msleep(300);
    EXPECT_FALSE(terminou) << "the generation did not wait for the lock";
    db::Query ins(&outra);
    ins.setSql(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (:m, :d, -2)"));
    ins.setParam(QStringLiteral("m"), medico);
    ins.setParam(QStringLiteral("d"), QDateTime(segunda(), QTime(13, 0)));
    ins.execSql();
    outra.commit();
    segunda_estacao.join();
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

    EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, vistas(segunda())),
              Gerador_Horarios::Renovacao::Renovado);
    // The same unit of work makes the day again from its template.
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and cod_paciente <> 0 and data < '2031-03-04'").arg(medico)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(outra_dia)), 1);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(outra_dia)), 1);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA' and tabela = 'AGENDA' and registro = "
                                   "'RENOVOU OS HOR' || _ISO8859_1 x'C1' || 'RIOS DO DIA 03/03/2031' and cod_usuario = %1")
                        .arg(medico)),
              1);
}

TEST_F(GeradorTest, AFailedRenewLeavesTheDayIntactAndWritesNoAuditRow)
{
    modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 9, 0, 30);
    gera(segunda());
    const int c = consulta(QDateTime(segunda(), QTime(10, 0)), paciente(QStringLiteral("JOSE")));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, 1)").arg(c));
    // The audit row is the last write of the renewal: make it fail.
    exec(QStringLiteral("create exception e_teste 'falha forcada'"));
    exec(QStringLiteral("create trigger t_logs_falha for logs before insert as begin exception e_teste; end"));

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
    const int vista = consulta(QDateTime(segunda(), QTime(8, 0)), paciente(QStringLiteral("MARIA")));
    const QList<agenda::SeenRow> lista = vistas(segunda());
    const int maria = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(vista)).toInt();

    struct Caso
    {
        const char *nome;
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
    auto outro = testenv::secondConnection(path);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int logs = count(QStringLiteral("logs"));
        {
            db::Transaction t(outro.get());
            db::Query q(&t);
            q.setSql(c.outra.arg(medico));
            q.execSql();
            t.commit();
        }
        const QStringList antes = horarios(segunda());
        EXPECT_EQ(Gerador_Horarios(&DmDB->Db).Renova_Dia(medico, segunda(), medico, lista),
                  Gerador_Horarios::Renovacao::Dia_Alterado);
        EXPECT_EQ(horarios(segunda()), antes);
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
    g.Entre_Exclusao_E_Geracao = [&] {
        db::Transaction t(outro.get());
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        db::Query q(&t);
        q.setSql(QStringLiteral("select count(*) from agenda where cod_medico = %1 and data >= '2031-03-03' and data < '2031-03-04'")
                     .arg(medico));
        q.open();
        vistoPelaOutra << q.field(0).asString();
        q.close();
        // Its booking takes the doctor's lock first, as every booking does.
        try {
            agenda::lockDoctor(t, medico);
        } catch (const agenda::BookBusy &) {
            recusada = true;
        }
        t.rollback();
    };
    EXPECT_EQ(g.Renova_Dia(medico, segunda(), medico, vistas(segunda())), Gerador_Horarios::Renovacao::Renovado);
    EXPECT_EQ(vistoPelaOutra, QStringList{QStringLiteral("3")});
    EXPECT_TRUE(recusada);
    EXPECT_EQ(horarios(segunda()), (QStringList{"08:00", "08:30", "09:00"}));
}
