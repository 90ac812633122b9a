// The patient register with 100,000 patients: the list's search by name
// (count plus the first screen of rows) and opening a patient in the form,
// each against the same statements run bare on the database layer, in the
// same run. The ratios are printed at the end.
#include "bench/support/bench_support.h"
#include "bench/support/pratica.h"
#include "core/shell/dmdb.h"
#include "patients/cad_pacientes.h"
#include "patients/dmpacientes.h"
#include "patients/frconvenios.h"
#include "patients/frpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPacientes = 100000;
constexpr int kTela = 40;           // rows of the first screen
const QString kBusca = QStringLiteral("PACIENTE 0004");  // what the receptionist types

const int pacienteAberto = kPacientes / 2;  // a code half-way through the practice

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("pacientes.fdb"), [](db::Database &d) {
        bench::preenchePacientes(d, kPacientes, QStringLiteral("'PACIENTE ' || lpad(:i, 6, '0')"));
        // The patient opened in the form, with a page of procedures and reminders.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 30) do begin"
            " insert into EXAMES_PACIENTES (COD_PACIENTE, COD_EXAME, DATA, COD_MEDICO) values (%1, 1, dateadd(-:i day to current_date), -1);"
            " insert into LEMBRETES_PACIENTES (COD_PACIENTE, COD_MEDICO, DATA, MOTIVO) values (%1, -1, current_date, 'RETORNO');"
            " i = i + 1; end end").arg(pacienteAberto));
    });
    return path;
}

bench::Programa &programa()
{
    static bench::Programa p(databasePath());
    return p;
}

// ---- the list search

void BuscaNaLista(benchmark::State &state)
{
    bench::Programa &p = programa();
    p.frame->Inicializa();
    p.frame->EdNome->setText(kBusca);
    int total = 0;
    for (auto _ : state) {
        p.frame->Atualiza_Lista();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        total = p.frame->lbtotal->text().trimmed().toInt();
    }
    state.counters["rows"] = total;
}

void BuscaCrua(benchmark::State &state)
{
    bench::Programa &p = programa();
    const QString filtro = QStringLiteral(" and p.NOME like :F_NOME escape '!'");
    db::Query conta(&p.dm->Trans), lista(&p.dm->Trans);
    // The count reads the patients alone; a search inside the names sorts
    // what it finds.
    conta.setSqlLines({QStringLiteral("select count(*) from PACIENTES p where p.cod>0"), filtro});
    lista.setSqlLines(DmPacientes->Qy_Lista.sqlLines());
    lista.setSqlLine(TDmPacientes::Lista_Filtro, filtro);
    lista.setSqlLine(TDmPacientes::Lista_Ordem, QStringLiteral("order by p.nome || ''"));
    TDmPacientes::Forma_Lista(lista);
    const QString padrao = Padrao_Pesquisa_Paciente(kBusca);
    int total = 0;
    for (auto _ : state) {
        conta.close();
        conta.setParam(QStringLiteral("F_NOME"), padrao);
        conta.open();
        total = conta.field(0).asInteger();
        lista.close();
        lista.setParam(QStringLiteral("F_NOME"), padrao);
        lista.open();
        lista.fetchTo(kTela);
    }
    state.counters["rows"] = total;
}

// ---- opening a patient

void AbrePaciente(benchmark::State &state)
{
    programa();
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    for (auto _ : state) {
        f->Carrega_Campos(false, false, false, pacienteAberto, QStringLiteral("Alterar"));
        f->show();
        // Every row of both lists, as the bare reads take them.
        DmPacientes->Qy_Lista_Exames.fetchAll();
        DmPacientes->Qy_lista_lembretes.fetchAll();
        f->hide();
    }
    state.counters["procedimentos"] = DmPacientes->Qy_Lista_Exames.fetchedCount();
}

// The reads the form does, bare: the soft lock, the plans, the row, the
// settings, the procedures and the reminders.
void LeiturasCruas(benchmark::State &state)
{
    bench::Programa &p = programa();
    db::Transaction pend(&p.dm->Db);
    db::Query lock(&p.dm->Trans_Up), planos(&p.dm->Trans), row(&p.dm->Trans), op(&p.dm->Trans), ex(&pend), le(&pend);
    lock.setSql(QStringLiteral("update pacientes set ocupado = 'S' where cod = :c"));
    planos.setSql(QStringLiteral("select cod_convenio, convenio from convenios where cod_convenio >= 0 order by convenio"));
    row.setSql(QStringLiteral("select * from pacientes where cod = :c"));
    op.setSql(QStringLiteral("select tempo_salvar_paciente from opcoes where cod_opcao = 0"));
    ex.setSqlLines(DmPacientes->Qy_lista_exames_aux.sqlLines());
    le.setSqlLines(DmPacientes->Qy_lista_lembretes.sqlLines());
    for (auto _ : state) {
        lock.setParam(QStringLiteral("c"), pacienteAberto);
        lock.execSql();
        p.dm->Trans_Up.commit();
        planos.close();
        planos.open();
        planos.fetchAll();
        row.close();
        row.setParam(QStringLiteral("c"), pacienteAberto);
        row.open();
        op.close();
        op.open();
        ex.close();
        ex.setParam(QStringLiteral("cod_paciente"), pacienteAberto);
        ex.open();
        ex.fetchAll();
        le.close();
        le.setParam(QStringLiteral("cod_paciente"), pacienteAberto);
        le.open();
        le.fetchAll();
    }
}

} // namespace

// Interleaved repetitions, so a cold cache does not favour either side.
BENCHMARK(BuscaCrua)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BuscaNaLista)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LeiturasCruas)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(AbrePaciente)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    // The median of the repetitions.
    relator.razao("BuscaNaLista", "BuscaCrua");
    relator.razao("AbrePaciente", "LeiturasCruas");
    benchmark::Shutdown();
    return 0;
}
