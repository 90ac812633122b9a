// The patient register with 100,000 patients: the list's search by name
// (count plus the first screen of rows) and opening a patient in the form,
// each against the same statements run bare on the database layer, in the
// same run. The ratios are printed at the end.
#include "bench/support/bench_support.h"
#include "clinical/dmexames.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "patients/cad_pacientes.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/frconvenios.h"
#include "patients/frpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"
#include "schema/schema.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPacientes = 100000;
constexpr int kTela = 40;           // rows of the first screen
const QString kBusca = QStringLiteral("PACIENTE 0004");  // what the receptionist types

QTemporaryDir *pasta = nullptr;
int pacienteAberto = 0;

QString databasePath()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = pasta->path() + QStringLiteral("/pacientes.fdb");
    schema::createPracticeDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe"));
    db::Database d;
    d.setDatabaseName(path);
    d.open();
    d.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin"
        " insert into PACIENTES (NOME, CONVENIO, FONE, CELULAR, NUM_REGISTRO, CIDADE)"
        " values ('PACIENTE ' || lpad(:i, 6, '0'), 'PLANO ' || mod(:i, 20), '(11)12345678', '(11)99998888', :i, 'SAO PAULO');"
        " i = i + 1; end end").arg(kPacientes));
    d.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 20) do begin"
        " insert into CONVENIOS (CONVENIO) values ('PLANO ' || :i); i = i + 1; end end"));
    pacienteAberto = kPacientes / 2;
    d.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 30) do begin"
        " insert into EXAMES_PACIENTES (COD_PACIENTE, COD_EXAME, DATA, COD_MEDICO) values (%1, 1, dateadd(-:i day to current_date), -1);"
        " insert into LEMBRETES_PACIENTES (COD_PACIENTE, COD_MEDICO, DATA, MOTIVO) values (%1, -1, current_date, 'RETORNO');"
        " i = i + 1; end end").arg(pacienteAberto));
    d.close();
    return path;
}

// The program's modules over the benchmark database, made once.
struct Programa
{
    Programa()
    {
        dm = std::make_unique<TDmDB>();
        DmDB = dm.get();
        dm->Caminho_Base = databasePath();
        util = std::make_unique<TFUtil>();
        FUtil = util.get();
        usuarios = std::make_unique<TDmUsuarios>();
        DmUsuarios = usuarios.get();
        opcoes = std::make_unique<TDmOpcoes>();
        DmOpcoes = opcoes.get();
        logs = std::make_unique<TDmLogs>();
        DmLogs = logs.get();
        exames = std::make_unique<TDmExames>();
        DmExames = exames.get();
        pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = pacientes.get();
        convenios = std::make_unique<TDmConvenios>();
        DmConvenios = convenios.get();
        principal = std::make_unique<TFPrincipal>();
        principal->LsConfig = QStringList{databasePath(), QString(), pasta->path() + QLatin1Char('/')};
        principal->Usuario_Administrador = true;
        ui::Messages::setResponder([](const ui::ShownMessage &) { return ui::ModalResult::No; });
        frame = new TFrPacientes(principal.get());
        FrPacientes = frame;
    }
    std::unique_ptr<TDmDB> dm;
    std::unique_ptr<TFUtil> util;
    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmOpcoes> opcoes;
    std::unique_ptr<TDmLogs> logs;
    std::unique_ptr<TDmExames> exames;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    std::unique_ptr<TFPrincipal> principal;
    TFrPacientes *frame = nullptr;
};

Programa &programa()
{
    static Programa p;
    return p;
}

// ---- the list search

void BuscaNaLista(benchmark::State &state)
{
    Programa &p = programa();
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
    Programa &p = programa();
    const QString filtro = QStringLiteral(" and p.NOME like :F_NOME escape '!'");
    db::Query conta(&p.dm->Trans), lista(&p.dm->Trans);
    // The count reads the patients alone; a search inside the names sorts
    // what it finds.
    conta.setSqlLines({QStringLiteral("select count(*) from PACIENTES p where p.cod>0"), filtro});
    lista.setSqlLines(DmPacientes->Qy_Lista.sqlLines());
    lista.setSqlLine(4, filtro);
    lista.setSqlLine(5, QStringLiteral("order by p.nome || ''"));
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
    Programa &p = programa();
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
    QTemporaryDir dir;
    pasta = &dir;
    benchmark::Initialize(&argc, argv);
    bench::Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    // The median of the repetitions.
    relator.razao("BuscaNaLista", "BuscaCrua");
    relator.razao("AbrePaciente", "LeiturasCruas");
    benchmark::Shutdown();
    return 0;
}
