// The boxes that list patients, in a practice of 300,000 patients (made by
// one execute block), against their floor measured in the same run: a
// screen of 40 names, each with what tells namesakes apart (the same
// expression the boxes read), read bare on Firebird's interface along the
// name index from a prefix (the first 40 for the empty one).
// - opening the booking dialog for a new appointment (its name box reads its
//   first screen), shown and closed again;
// - a prefix typed into the booking dialog's name box (the screen from it);
// - a prefix typed into a document dialog's patient picker, which then
//   chooses the first patient of it.
// Besides the ratios, the processor time of one opening and of one prefix,
// and the memory the process keeps once the dialog has opened and closed,
// are printed with their limits (0.15 s, 0.1 s, 20 MB).
#include "agenda/booking/cad_consultas.h"
#include "agenda/dmagenda.h"
#include "bench/support/bench_support.h"
#include "bench/support/pratica.h"
#include "clinical/dmexames.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/typeahead.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kPacientes = 300000;
constexpr int kTela = TDmPacientes::Linhas_Tela;
// Prefixes as a receptionist types them, spread over the register.
const char *const kPrefixos[] = {"ANA S", "JOSE", "MARIA OLIVEIRA 1", "LUCAS GOMES", "PAULO", "JULIANA SOUZA 0", "CARLOS R",
                                 "FRANCISCA L", "JOAO SANTOS 2", "LUIZ"};
constexpr int kNPrefixos = sizeof(kPrefixos) / sizeof(kPrefixos[0]);

QString databasePath()
{
    static const QString path =
        bench::novaBase(QStringLiteral("nomes_pacientes.fdb"), [](db::Database &d) { bench::preenchePacientes(d, kPacientes); });
    return path;
}

// The booking dialog's modules over the practice, created once.
struct Ambiente
{
    Ambiente() : programa(databasePath())
    {
        medico = programa.primeiroMedico();
        usuarios = DmUsuarios;
        agenda = std::make_unique<TDmAgenda>();
        DmAgenda = agenda.get();
        for (db::Query *q : {&DmUsuarios->Qy_Medicos, &DmAgenda->Qy_Situacoes, &DmAgenda->Qy_formas_pag, &DmExames->Qy_Exames})
            q->open();
        Agenda_Estado()->Reinicia();
        Agenda_Estado()->Define_Medico(medico);
        Agenda_Estado()->Define_Data(QDate(2031, 3, 3));
        session().Usuario_Logado.Cod = medico;
        session().Usuario_Logado.Acesso_Agendar = true;
    }
    bench::Programa programa;
    TDmUsuarios *usuarios = nullptr;
    std::unique_ptr<TDmAgenda> agenda;
    int medico = 0;
};

Ambiente &ambiente()
{
    static Ambiente a;
    return a;
}

// The process's resident memory, in bytes.
double residente()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.value(1).toDouble() * 4096.0;
}

double cpuSegundos()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double g_abre_cpu = 0, g_cria_cpu = 0, g_prefixo_cpu = 0, g_retido = 0;

// ---- the floor

void piso(benchmark::State &state, bool comPrefixo)
{
    ambiente();
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    {
        // Each name with what tells namesakes apart, as the boxes read them.
        const QByteArray sql = (QStringLiteral("select first 40 p.cod, p.nome, ") + TDmPacientes::Detalhe_Sql(QStringLiteral("p")) +
                                QStringLiteral(" from pacientes p where p.nome >= ? order by p.nome"))
                                   .toLatin1();
        bench::Instrucao q(d, tra, sql.constData());
        int linhas = 0;
        int i = 0;
        for (auto _ : state) {
            const QByteArray prefixo = comPrefixo ? QByteArray(kPrefixos[i++ % kNPrefixos]) : QByteArray();
            // A VARCHAR parameter: its length, then its bytes.
            auto &v = q.param<ISC_USHORT>(0);
            v = ISC_USHORT(prefixo.size());
            std::memcpy(reinterpret_cast<char *>(&v) + sizeof(ISC_USHORT), prefixo.constData(), size_t(prefixo.size()));
            linhas = q.percorre([](const bench::Instrucao &r) {
                benchmark::DoNotOptimize(r.texto(1));
                benchmark::DoNotOptimize(r.texto(2));
            });
        }
        state.counters["rows"] = linhas;
    }
    tra->commit(&d.st);
}

// The first 40 names, and the 40 from a prefix.
void PisoPrimeiraTela(benchmark::State &state) { piso(state, false); }
void PisoDoPrefixo(benchmark::State &state) { piso(state, true); }

// ---- the booking dialog

void AbreAgendamento(benchmark::State &state)
{
    Ambiente &a = ambiente();
    for (auto _ : state) {
        TFCad_Consultas *f = Cria_FCad_Consultas();
        f->Carrega_Campos(false, true, true, -1, a.medico, QStringLiteral("Inserir"));
        f->show();
        f->ckCompletoClick();
        benchmark::DoNotOptimize(f->EdPaciente->count());
        f->close();
    }
    state.counters["names"] = FCad_Consultas ? FCad_Consultas->EdPaciente->count() : 0;
}

void DigitaNoAgendamento(benchmark::State &state)
{
    Ambiente &a = ambiente();
    TFCad_Consultas *f = Cria_FCad_Consultas();
    f->Carrega_Campos(false, true, true, -1, a.medico, QStringLiteral("Inserir"));
    f->show();
    f->ckCompletoClick();
    int i = 0;
    for (auto _ : state) {
        f->EdPaciente->setEditText(QString::fromLatin1(kPrefixos[i++ % kNPrefixos]));
        ui::reloadTypeAhead(f->EdPaciente);
        benchmark::DoNotOptimize(f->EdPaciente->count());
    }
    state.counters["names"] = f->EdPaciente->count();
    f->close();
}

// ---- a document dialog's patient picker

void DigitaNoSeletor(benchmark::State &state)
{
    ambiente();
    ui::LookupCombo c;
    c.setLookupSearch(TDmPacientes::Busca_Pacientes());
    int i = 0;
    for (auto _ : state) {
        // What a typed prefix reads: the screen from it, its first patient chosen.
        const QByteArray prefixo(kPrefixos[i++ % kNPrefixos]);
        c.clear();
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(prefixo));
        QApplication::sendEvent(&c, &tecla);
        benchmark::DoNotOptimize(c.keyValue());
    }
    state.counters["names"] = c.count();
}

// Processor time and memory kept, once, outside the timed loops.
void Medidas()
{
    Ambiente &a = ambiente();
    malloc_trim(0);
    const double antes = residente();
    const double t0 = cpuSegundos();
    TFCad_Consultas *f = Cria_FCad_Consultas();
    const double criado = cpuSegundos();
    f->Carrega_Campos(false, true, true, -1, a.medico, QStringLiteral("Inserir"));
    f->show();
    f->ckCompletoClick();
    QApplication::processEvents();
    g_abre_cpu = cpuSegundos() - t0;
    g_cria_cpu = criado - t0;
    const double t1 = cpuSegundos();
    f->EdPaciente->setEditText(QStringLiteral("MARIA S"));
    ui::reloadTypeAhead(f->EdPaciente);
    g_prefixo_cpu = cpuSegundos() - t1;
    f->close();
    QApplication::processEvents();
    malloc_trim(0);
    g_retido = (residente() - antes) / (1024.0 * 1024.0);
}

} // namespace

// Processor time: the engine works in this process's threads, the goals are
// processor time, and the machine the benchmarks run on is seldom idle.
BENCHMARK(PisoPrimeiraTela)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(PisoDoPrefixo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(AbreAgendamento)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(DigitaNoAgendamento)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(DigitaNoSeletor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first opening, on a fresh process: the memory it keeps is what a
    // workstation keeps.
    Medidas();
    bench::Reporter reporter("median", bench::Reporter::Clock::Processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The opening does far more than its name box (the doctor's price, the
    // exam list, the last appointments, the layout): held to 60 screens.
    reporter.check("AbreAgendamento", "PisoPrimeiraTela", 60);
    reporter.check("DigitaNoAgendamento", "PisoDoPrefixo", 2);
    reporter.check("DigitaNoSeletor", "PisoDoPrefixo", 2);
    std::printf("the booking dialog's first opening: %.3f s of processor, %.3f s of it making the dialog\n", g_abre_cpu,
                g_cria_cpu);
    bench::limits().checkValue("the booking dialog's first opening, processor", g_abre_cpu, 0.15, " s");
    bench::limits().checkValue("a prefix typed in the booking dialog, processor", g_prefixo_cpu, 0.1, " s");
    bench::limits().checkValue("kept once the dialog closed", g_retido, 20, " MB");
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
