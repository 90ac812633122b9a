// Confirming a booking (the name held, patient lookup, the patient locked,
// the doctor's lock, the taken-time check, the free row, conditional claim,
// exam move, audit row, commit) in a register of 300,000 patients, against the
// same statements run bare through the database layer in one transaction;
// and a booking that registers a new name (the name held and looked up, the
// next registration number taken, the patient written) against a known
// patient's, so registering costs the same at any size of register. Each
// iteration's time is that of the confirmation alone (the free slot and the
// pending exams it needs are made outside it); the ratios are checked
// against their limits.
#include "agenda/booking/agendamento.h"
#include "bench/support/bench_support.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kPacientes = 300000;

struct Ambiente
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDmDB> dm;
    std::unique_ptr<TFUtil> util;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    int medico = 0, exame = 0, slot = 0;
    QDateTime quando = QDateTime(QDate(2027, 1, 4), QTime(7, 0));

    Ambiente()
    {
        path = dir.path() + QStringLiteral("/bench.fdb");
        schema::createPracticeDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe"));
        dm = std::make_unique<TDmDB>();
        DmDB = dm.get();
        util = std::make_unique<TFUtil>();
        FUtil = util.get();
        pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = pacientes.get();
        convenios = std::make_unique<TDmConvenios>();
        DmConvenios = convenios.get();
        dm->Caminho_Base = path;
        dm->Db.open();
        dm->Db.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin"
            " insert into PACIENTES (NOME, COD_MEDICO, CONVENIO, NUM_REGISTRO) values ('PACIENTE NUMERO ' || :i, -1, 'UNIMED', :i);"
            " i = i + 1; end end")
                                    .arg(kPacientes));
        dm->Db.executeImmediate(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
        medico = valor(QStringLiteral("insert into usuarios (nome, descricao) values ('DR', 'M') returning cod_usuario"));
        exame = valor(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('ECG', 1, 'N', 'N') returning cod_exame"));
    }

    int valor(const QString &sql)
    {
        db::Transaction tr(&dm->Db);
        db::Query q(&tr);
        q.setSql(sql);
        q.execSql();
        const int v = q.field(0).asInteger();
        q.close();
        tr.commit();
        return v;
    }

    // The next free slot, as a generator writes it.
    int novoHorario()
    {
        quando = quando.addSecs(15 * 60);
        return valor(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (%1, '%2', 0) returning cod_agenda")
                         .arg(medico)
                         .arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
    }

    // A known patient's booking (i any number) or a new name's (each i once).
    TDados_Consulta dados(int i, bool novo = false) const
    {
        TDados_Consulta d;
        d.doctorCode = medico;
        d.dateTime = quando;
        d.arrival = QDateTime(quando.date(), QTime(0, 0));
        d.dateTimeText = quando.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        d.quick = false;
        d.patientName = novo ? QStringLiteral("PACIENTE NOVO %1").arg(i) : QStringLiteral("PACIENTE NUMERO %1").arg(i % kPacientes);
        d.planName = QStringLiteral("UNIMED");
        d.userCode = medico;
        return d;
    }
};

Ambiente &ambiente()
{
    static Ambiente a;
    return a;
}

using Relogio = std::chrono::steady_clock;

void Confirma(benchmark::State &state, bool novo)
{
    Ambiente &a = ambiente();
    TAgendamento ag(&a.dm->Db);
    static int novos = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.novoHorario();
        ag.Inicia(-1, a.medico, QDateTime(), 0, 0);
        ag.Inclui_Exame(a.exame);
        ag.Inclui_Exame(a.exame);
        const TDados_Consulta d = novo ? a.dados(novos++, true) : a.dados(i++ * 7919);
        state.ResumeTiming();
        const auto t0 = Relogio::now();
        if (ag.Confirma(Modo_Consulta::Inserir, false, d, {}) != TAgendamento::Resultado::Gravado)
            state.SkipWithError("not booked");
        if (ag.Paciente_Novo != novo)
            state.SkipWithError(novo ? "no patient registered" : "a known patient registered again");
        state.SetIterationTime(std::chrono::duration<double>(Relogio::now() - t0).count());
    }
}

void ConfirmaAgendamento(benchmark::State &state) { Confirma(state, false); }
void ConfirmaNomeNovo(benchmark::State &state) { Confirma(state, true); }

// The statements the confirmation runs, prepared once, bare.
void InstrucoesBrutas(benchmark::State &state)
{
    Ambiente &a = ambiente();
    db::Transaction tr(&a.dm->Db);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query paciente(&tr), segura(&tr), solta(&tr), fones(&tr), convenio(&tr), trava(&tr), horario(&tr), claim(&tr),
        exames(&tr), log(&tr), pend(&tr);
    trava.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
    // The name held while it is looked up, and the patient found locked and
    // read (his plan is the one typed: nothing of his is written).
    segura.setSql(QStringLiteral("insert into chaves_em_cadastro (tipo, chave) values ('PACIENTES.NOME', :nome)"));
    solta.setSql(QStringLiteral("delete from chaves_em_cadastro where tipo = 'PACIENTES.NOME' and chave = :nome"));
    paciente.setSql(QStringLiteral("select first 1 cod from pacientes where nome = :nome"));
    fones.setSql(QStringLiteral("select fones_antigo, fone, celular, convenio from pacientes where cod = :p with lock"));
    convenio.setSql(QStringLiteral("select first 1 cod_convenio from convenios where convenio = :c"));
    // The taken-time check and the free row, one statement as the confirm runs it.
    horario.setSql(QStringLiteral("select first 1 cod_agenda, cod_paciente from agenda where cod_medico = :m and data >= :d"
                                  " and data < :d1 and cod_agenda <> -1 order by iif(cod_paciente <> 0, 0, 1), cod_agenda"));
    claim.setSql(QStringLiteral("update agenda set cod_paciente = :p, cod_convenio = :c, cod_usuario = :m, valor_consulta = 0,"
                                " compareceu = 'N', primeira_vez = 'N', pago = 'N', descricao = '', paciente = '',"
                                " fones_antigo = '', fone = '', celular = '', cod_situacao = 0, cod_forma_pagamento = -1,"
                                " data = :d, data_chegada = :d, cod_medico = :m where cod_agenda = :k and cod_paciente = 0"));
    exames.setSql(QStringLiteral("update agenda_exames set cod_agenda = :k where cod_agenda = -999"));
    log.setSql(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela) values (current_timestamp, :u, 'INSERÇÃO', :r, 'AGENDA')"));
    pend.setSql(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (-999, :e)"));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.novoHorario();
        pend.setParam(QStringLiteral("e"), a.exame);
        pend.execSql();
        pend.execSql();
        const TDados_Consulta d = a.dados(i++ * 7919);
        state.ResumeTiming();
        const auto t0 = Relogio::now();
        segura.setParam(QStringLiteral("nome"), d.patientName);
        segura.execSql();
        solta.setParam(QStringLiteral("nome"), d.patientName);
        solta.execSql();
        paciente.setParam(QStringLiteral("nome"), d.patientName);
        paciente.open();
        const int p = paciente.field(0).asInteger();
        paciente.close();
        fones.setParam(QStringLiteral("p"), p);
        fones.open();
        fones.close();
        convenio.setParam(QStringLiteral("c"), d.planName);
        convenio.open();
        const int c = convenio.field(0).asInteger();
        convenio.close();
        trava.setParam(QStringLiteral("m"), a.medico);
        trava.open();
        trava.close();
        horario.setParam(QStringLiteral("m"), a.medico);
        horario.setParam(QStringLiteral("d"), d.dateTime);
        horario.setParam(QStringLiteral("d1"), d.dateTime.addSecs(60));
        horario.open();
        if (horario.field(1).asInteger() != 0)
            state.SkipWithError("taken");
        const int k = horario.field(0).asInteger();
        horario.close();
        claim.setParam(QStringLiteral("p"), p);
        claim.setParam(QStringLiteral("c"), c);
        claim.setParam(QStringLiteral("m"), a.medico);
        claim.setParam(QStringLiteral("d"), d.dateTime);
        claim.setParam(QStringLiteral("k"), k);
        claim.execSql();
        if (claim.rowsAffected() != 1)
            state.SkipWithError("not claimed");
        exames.setParam(QStringLiteral("k"), k);
        exames.execSql();
        log.setParam(QStringLiteral("u"), a.medico);
        log.setParam(QStringLiteral("r"), d.dateTimeText);
        log.execSql();
        tr.commit();
        state.SetIterationTime(std::chrono::duration<double>(Relogio::now() - t0).count());
    }
}

} // namespace

// Interleaved repetitions, so neither side has the disk to itself.
BENCHMARK(InstrucoesBrutas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60)->Repetitions(5);
BENCHMARK(ConfirmaAgendamento)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60)->Repetitions(5);
BENCHMARK(ConfirmaNomeNovo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60)->Repetitions(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Beyond the same statements, the confirm prepares each of them anew (the
    // floor prepares them once) and checks the row count of every
    // conditional write: about twice the floor on a quiet disk, nearer 1
    // where the commit's wait for a busy disk, the same for both, is most of
    // the time. 3 leaves room for a busy processor.
    reporter.check("ConfirmaAgendamento", "InstrucoesBrutas", 3.0);
    // A new name adds its hold, a look-up that finds nobody, the number (the
    // top of its index, held and looked up) and the patient's row with its
    // indexes, where a known patient's booking locks and reads his row: not
    // twice as much, whatever the size of the register.
    reporter.check("ConfirmaNomeNovo", "ConfirmaAgendamento", 2.0);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
