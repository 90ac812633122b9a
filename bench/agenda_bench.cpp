// The appointment book's hot paths against their floors, in one run, on a
// practice database of 100,000 patients and 500,000 appointments:
// - the day view's reload of a 60-slot day against the same statements (the
//   day's notes and the day's list) opened and fetched directly on
//   Firebird's interface;
// - generating an empty day from a 60-slot template against the same 60
//   inserts written directly in one transaction;
// - "Dias Atend." (a doctor's working days) listing one week, on practices of
//   100,000 and of 1,000,000 appointments, each against the same statement
//   run bare on the (doctor, moment) index: what it reads is the week shown,
//   whatever the length of the doctor's history.
// The ratios are checked at the end against their limits.
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "agenda/semana/agenda_medico.h"
#include "agenda/slots/gerador_horarios.h"
#include "bench/support/bench_support.h"
#include "clinical/dmexames.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/dateedit.h"
#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kPacientes = 100000;
constexpr int kConsultas = 500000;
const QDate kDia(2029, 1, 1);         // a Monday: the day the view reloads
const QDate kDiaVazio(2031, 6, 2);    // a Monday with no rows: the day generated
int medico = 0;

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("agenda.fdb"), [](db::Database &d) {
        d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('DR BENCH', 'M')"));
        for (int i = 0; i < 9; ++i)
            d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('DR %1', 'M')").arg(i));
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin"
            " insert into pacientes (nome, fone, num_registro) values ('PACIENTE NUMERO ' || :i, '(11)' || :i, :i);"
            " i = i + 1; end end").arg(kPacientes));
        // Ten doctors, 60 slots a day each, over enough days for 500,000 rows;
        // about half the slots booked.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare m integer; declare dia timestamp;"
            " begin select min(cod_usuario) from usuarios where nome = 'DR BENCH' into :m;"
            " while (i < %1) do begin"
            "  dia = dateadd(day, i / 600, timestamp '2028-01-01 08:00:00');"
            "  insert into agenda (cod_medico, data, cod_paciente, data_chegada) values"
            "  (:m + mod(:i / 60, 10), dateadd(minute, 10 * mod(:i, 60), :dia),"
            "   case when mod(:i, 2) = 0 then 1 + mod(:i * 7, %2) else 0 end, cast(:dia as date));"
            "  i = i + 1; end end").arg(kConsultas).arg(kPacientes));
        d.executeImmediate(QStringLiteral("insert into opcoes_agenda (cod_medico, dia, tipo, hora_inicial, min_inicial, "
                                          "hora_final, min_final, intervalo) select cod_usuario, 'SEGUNDA-FEIRA', 1, 8, 0, "
                                          "17, 50, 10 from usuarios where nome = 'DR BENCH'"));
    });
    return path;
}

// The program's singletons on the bench database, created once.
struct Programa
{
    Programa()
    {
        dm = new TDmDB;
        DmDB = dm;
        dm->Caminho_Base = databasePath();
        dm->Db.setDatabaseName(dm->Caminho_Base);
        dm->Db.open();
        FUtil = new TFUtil;
        DmUsuarios = new TDmUsuarios;
        DmExames = new TDmExames;
        DmConvenios = new TDmConvenios;
        DmAgenda = new TDmAgenda;
        DmOpcoes_Agenda = new TDmOpcoes_Agenda;
        db::Query m(&dm->Trans);
        m.setSql(QStringLiteral("select cod_usuario from usuarios where nome = 'DR BENCH'"));
        m.open();
        medico = m.field(0).asInteger();
        m.close();
        for (db::Query *q : {&DmUsuarios->Qy_Medicos, &DmConvenios->Qy_Convenios, &DmExames->Qy_Exames})
            FUtil->Reabre_Query(q);
        frame = new TFrAgenda;
        session().Usuario_Logado.Cod = medico;
        session().Usuario_Logado.Descricao = QStringLiteral("M");
        Agenda_Estado()->Marca_Login();
        frame->resize(1000, 700);
        frame->show();
        frame->Inicializa();
        Agenda_Estado()->Define_Data(kDia);
        frame->Atualiza_Agenda();
    }
    TDmDB *dm;
    TFrAgenda *frame;
};

Programa &programa()
{
    static Programa p;
    return p;
}

// ---------------------------------------------------------------- day view reload

void DayViewReload(benchmark::State &state)
{
    TFrAgenda *f = programa().frame;
    for (auto _ : state)
        f->Atualiza_Agenda();
    state.counters["rows"] = f->lbtotal->text().toInt();
}

// What the day view reads for its reload, bare: the day's note and the
// weekday's notes of the template, then the day list's very statement with
// the filter the day view binds, every row.
void RawDayQuery(benchmark::State &state)
{
    programa();
    db::Query &lista = DmAgenda->Qy_Lista;
    const QByteArray sql = [&] {
        QStringList l = lista.sqlLines();
        l[TDmAgenda::Linha_Filtro] = QStringLiteral(" and a.cod_medico = ? and a.data >= ? and a.data < ?");
        l[TDmAgenda::Linha_Ordem] = QStringLiteral("order by A.DATA , a.data ");
        return l.join(QLatin1Char('\n')).toLatin1();
    }();
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    int linhas = 0;
    {
        bench::Instrucao notaDoDia(d, tra, "select cod_obs, obs from obs where cod_medico = ? and data = ?");
        notaDoDia.param<ISC_LONG>(0) = medico;
        notaDoDia.param<ISC_DATE>(1) = d.momento(kDia, 0, 0).timestamp_date;
        const QByteArray dia = TDmOpcoes_Agenda::Nome_Dia(kDia).toLatin1();
        const QByteArray sqlNotas = "select obs from opcoes_agenda where cod_medico = ? and dia = '" + dia + "'";
        bench::Instrucao notasDaSemana(d, tra, sqlNotas.constData());
        notasDaSemana.param<ISC_LONG>(0) = medico;
        bench::Instrucao q(d, tra, sql.constData());
        q.param<ISC_LONG>(0) = medico;
        q.param<ISC_TIMESTAMP>(1) = d.momento(kDia, 0, 0);
        q.param<ISC_TIMESTAMP>(2) = d.momento(kDia.addDays(1), 0, 0);
        for (auto _ : state) {
            notaDoDia.percorre();
            notasDaSemana.percorre();
            linhas = q.percorre();
            benchmark::DoNotOptimize(linhas);
        }
    }
    state.counters["rows"] = linhas;
    tra->commit(&d.st);
}

// ---------------------------------------------------------------- a doctor's working days

// The week "Dias Atend." lists: Monday to Sunday, inside both practices'
// histories (the smaller one's runs from January to mid-June 2028).
const QDate kSemana(2028, 3, 6);

// A practice of `consultas` appointments laid out as the one above (ten
// doctors, 60 slots a day each from 01/01/2028, half of them booked), over a
// thousand patients: the working days read no patient.
QString basePorConsultas(int consultas)
{
    static std::map<int, QString> bases;
    auto it = bases.find(consultas);
    if (it != bases.end())
        return it->second;
    const QString caminho = bench::novaBase(QStringLiteral("dias_%1.fdb").arg(consultas), [consultas](db::Database &d) {
        constexpr int kPoucos = 1000;
        d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('DR BENCH', 'M')"));
        for (int i = 0; i < 9; ++i)
            d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('DR %1', 'M')").arg(i));
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin"
            " insert into pacientes (nome) values ('PACIENTE NUMERO ' || :i); i = i + 1; end end").arg(kPoucos));
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare m integer; declare p integer; declare dia timestamp;"
            " begin select min(cod_usuario) from usuarios where nome = 'DR BENCH' into :m;"
            " select min(cod) from pacientes where cod > 0 into :p;"
            " while (i < %1) do begin"
            "  dia = dateadd(day, i / 600, timestamp '2028-01-01 08:00:00');"
            "  insert into agenda (cod_medico, data, cod_paciente, data_chegada) values"
            "  (:m + mod(:i / 60, 10), dateadd(minute, 10 * mod(:i, 60), :dia),"
            "   case when mod(:i, 2) = 0 then :p + mod(:i * 7, %2) else 0 end, cast(:dia as date));"
            "  i = i + 1; end end").arg(consultas).arg(kPoucos));
    });
    bases.emplace(consultas, caminho);
    return caminho;
}

// The dialog over its own connection to one practice, with the appointment
// module on it; made once per practice.
struct DiasAtendimento
{
    explicit DiasAtendimento(int consultas)
    {
        dm.Caminho_Base = basePorConsultas(consultas);
        dm.Db.setDatabaseName(dm.Caminho_Base);
        dm.Db.open();
        db::Query m(&dm.Trans);
        m.setSql(QStringLiteral("select cod_usuario from usuarios where nome = 'DR BENCH'"));
        m.open();
        medico = m.field(0).asInteger();
        m.close();
        Entra entra(*this);
        agenda = std::make_unique<TDmAgenda>();
        DmAgenda = agenda.get();
        dialogo = std::make_unique<TFAgenda_Medico>();
        dialogo->EdData1->setDate(kSemana);
        dialogo->EdData2->setDate(kSemana.addDays(6));
    }

    // The program's singletons on this practice while it lives; the day
    // view's benchmarks find theirs again after it. (The agenda's doctor is
    // the day view's: DR BENCH has the same key in every practice here.)
    struct Entra
    {
        explicit Entra(DiasAtendimento &d) : db(DmDB), agenda(DmAgenda)
        {
            DmDB = &d.dm;
            if (d.agenda)
                DmAgenda = d.agenda.get();
        }
        ~Entra()
        {
            DmDB = db;
            DmAgenda = agenda;
        }
        TDmDB *db;
        TDmAgenda *agenda;
    };

    TDmDB dm;
    std::unique_ptr<TDmAgenda> agenda;
    std::unique_ptr<TFAgenda_Medico> dialogo;
    int medico = 0;
};

// Made once per practice and kept to the end, like the program's singletons.
DiasAtendimento &diasAtendimento(int consultas)
{
    static std::map<int, DiasAtendimento *> dialogos;
    DiasAtendimento *&d = dialogos[consultas];
    if (!d) {
        programa();  // the program's singletons first, for the dialog to find
        d = new DiasAtendimento(consultas);
    }
    return *d;
}

// The dialog's list of the week, as its search button makes it.
void WorkingDays(benchmark::State &state)
{
    DiasAtendimento &d = diasAtendimento(int(state.range(0)));
    if (d.medico != Agenda_Estado()->Cod_Medico()) {
        state.SkipWithError("the agenda's doctor is not DR BENCH of this practice");
        return;
    }
    DiasAtendimento::Entra entra(d);
    int linhas = 0;
    for (auto _ : state) {
        if (!d.dialogo->Lista())
            state.SkipWithError("the period was refused");
        // Every date of the week, as its grid shows them.
        d.agenda->Qy_agenda_medico.fetchAll();
        linhas = d.agenda->Qy_agenda_medico.fetchedCount();
    }
    state.counters["days"] = linhas;
}

// The same statement bare: the doctor's rows of the week read on the
// (doctor, moment) index, grouped by date.
void RawWorkingDays(benchmark::State &state)
{
    DiasAtendimento &d = diasAtendimento(int(state.range(0)));
    bench::Direto direto(d.dm.Caminho_Base);
    Firebird::ITransaction *tra = direto.transacao(true);
    int linhas = 0;
    {
        bench::Instrucao q(direto, tra,
                           "select cast(a.data as date) as data, count(*) as horarios,"
                           " sum(case a.cod_paciente when 0 then 1 else 0 end) as disponiveis"
                           " from agenda a where a.cod_medico = ? and a.data >= ? and a.data < ?"
                           " group by 1 order by 1");
        q.param<ISC_LONG>(0) = d.medico;
        q.param<ISC_TIMESTAMP>(1) = direto.momento(kSemana, 0, 0);
        q.param<ISC_TIMESTAMP>(2) = direto.momento(kSemana.addDays(7), 0, 0);
        for (auto _ : state) {
            linhas = q.percorre();
            benchmark::DoNotOptimize(linhas);
        }
    }
    state.counters["days"] = linhas;
    tra->commit(&direto.st);
}

// ---------------------------------------------------------------- generating an empty day

void esvazia()
{
    db::Transaction t(&DmDB->Db);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&t);
    q.setSql(QStringLiteral("delete from agenda where cod_medico = :m and data >= :a and data < :b"));
    q.setParam(QStringLiteral("m"), medico);
    q.setParam(QStringLiteral("a"), QDateTime(kDiaVazio, QTime(0, 0)));
    q.setParam(QStringLiteral("b"), QDateTime(kDiaVazio.addDays(1), QTime(0, 0)));
    q.execSql();
    t.commit();
    // Clean up the deleted versions now, not inside the next measurement.
    db::Transaction r(&DmDB->Db);
    r.setReadOnly(true);
    db::Query c(&r);
    c.setSql(QStringLiteral("select count(*) from agenda where cod_medico = :m and data >= :a"));
    c.setParam(QStringLiteral("m"), medico);
    c.setParam(QStringLiteral("a"), QDateTime(kDiaVazio, QTime(0, 0)));
    c.open();
    c.close();
    r.commit();
}

void GenerateEmptyDay(benchmark::State &state)
{
    programa();
    agenda::Gerador_Horarios g(&DmDB->Db);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        esvazia();
        state.ResumeTiming();
        n = g.Gera_Dia_Se_Vazio(medico, kDiaVazio);
    }
    state.counters["slots"] = n;
    esvazia();
}

void RawInserts(benchmark::State &state)
{
    programa();
    bench::Direto d(databasePath());
    const char *sql = "insert into agenda (cod_medico, data, cod_paciente, paciente, fone, celular, fones_antigo, "
                      "compareceu, primeira_vez, pago, descricao, valor_consulta, cod_convenio, cod_forma_pagamento, "
                      "cod_situacao, data_chegada, cod_usuario, ocupado) values (?, ?, 0, '', '', '', '', 'N', 'N', "
                      "'N', '', 0, -1, -1, 0, ?, -1, 'N')";
    for (auto _ : state) {
        state.PauseTiming();
        esvazia();
        state.ResumeTiming();
        Firebird::ITransaction *tra = d.transacao(false);
        {
            bench::Instrucao q(d, tra, sql);
            q.param<ISC_LONG>(0) = medico;
            q.param<ISC_TIMESTAMP>(2) = d.momento(kDiaVazio, 0, 0);
            for (int s = 0; s < 60; ++s) {
                q.param<ISC_TIMESTAMP>(1) = d.momento(kDiaVazio, 8 + s / 6, (s % 6) * 10);
                q.executa();
            }
        }
        tra->commit(&d.st);
    }
    esvazia();
}

} // namespace

BENCHMARK(RawDayQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(DayViewReload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RawInserts)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(GenerateEmptyDay)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RawWorkingDays)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WorkingDays)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Beyond the floor's statements the day view decodes every column of its
    // 60 rows into the program's values, finds the row that was current,
    // rebuilds its grid with each situation's colour and sets its buttons:
    // about twice the statements' time, 3 with room for a busy machine.
    reporter.check("DayViewReload", "RawDayQuery", 3.0);
    // Beyond the same 60 inserts and commit, the generation takes the
    // doctor's lock and checks that the day is still empty: two statements.
    reporter.check("GenerateEmptyDay", "RawInserts", 2.0);
    // The week's seven dates from the doctor's 420 slots of the week, at
    // either size: beyond the bare statement the dialog binds the period,
    // opens the statement through the program's layer and fills its grid.
    // One that read the doctor's whole history would be tens of times the
    // floor at 100,000 appointments and hundreds at 1,000,000.
    reporter.check("WorkingDays/100000", "RawWorkingDays/100000", 3.0);
    reporter.check("WorkingDays/1000000", "RawWorkingDays/1000000", 3.0);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
