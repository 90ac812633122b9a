// The patient list of a practice of 100,000 patients, as the receptionist
// uses it many times a day: opening the list, an empty search and the
// searches by each field, each against a floor that does the same work in
// the same run, and clearing a search that left a patient far down the list
// current.
// - The first screen alone (opening the list, the empty search): the list's
//   statement, as the program ran it, read bare on Firebird's interface up
//   to the rows the program reads. The total of a long list is counted right
//   after the first screen is shown; that count goes through every patient
//   and leaves the engine's pages and the processor's caches holding the
//   practice's last rows, so the floor reads its first screen after the same
//   count, outside the time, as the program does.
// - The first screen with its total (opening the list, each search): the
//   list's statement and the count the list makes of it, run bare, the first
//   screen then the count.
// The ratios are checked at the end against their limits.
#include "bench/support/bench_support.h"
#include "bench/support/pratica.h"
#include "core/shell/dmdb.h"
#include "patients/dmpacientes.h"
#include "patients/frpacientes.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr int kPacientes = 100000;
constexpr int kTela = 40;  // rows of the first screen
// The rows the list reads for its first screen: one more tells it whether
// the list ends there.
constexpr int kLidas = kTela + 1;
int medico = 0;            // the first of three doctors, a third of the patients each

QString databasePath()
{
    static const QString path =
        bench::novaBase(QStringLiteral("lista_pacientes.fdb"), [](db::Database &d) { bench::preenchePacientes(d, kPacientes); });
    return path;
}

bench::Programa &programa()
{
    static bench::Programa p(databasePath());
    if (!medico)
        medico = p.primeiroMedico();
    return p;
}

// ---- the floors

// The statements the list ran for its last search: its list, and the count
// of its total as the list makes it.
struct Instrucoes
{
    QByteArray lista, conta;
};
Instrucoes instrucoesDaLista()
{
    const QStringList linhas = DmPacientes->Qy_Lista.sqlLines();
    return {linhas.join(QLatin1Char('\n')).toLatin1(), bench::listCountLines(linhas).join(QLatin1Char('\n')).toLatin1()};
}

void limpa();

// The list with nothing searched, read bare: the first screen alone after
// the count (the count outside the time), or the first screen and then the
// count, both timed.
void piso(benchmark::State &state, bool comTotal)
{
    limpa();
    const Instrucoes sql = instrucoesDaLista();
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    {
        bench::Instrucao lista(d, tra, sql.lista.constData());
        bench::Instrucao conta(d, tra, sql.conta.constData());
        int linhas = 0, total = 0;
        for (auto _ : state) {
            Firebird::IResultSet *rs = lista.abre();
            for (linhas = 0; linhas < kLidas && rs->fetchNext(&d.st, lista.saida.data()) == Firebird::IStatus::RESULT_OK;)
                ++linhas;
            rs->close(&d.st);
            if (!comTotal)
                state.PauseTiming();
            conta.percorre([&](const bench::Instrucao &r) { total = r.inteiro(0); });
            if (!comTotal)
                state.ResumeTiming();
        }
        state.counters["rows"] = linhas;
        state.counters["total"] = total;
    }
    tra->commit(&d.st);
}
void PisoAposContagem(benchmark::State &state) { piso(state, false); }
void PisoComTotal(benchmark::State &state) { piso(state, true); }

// A search's floor: the statements the list ran for it (searched once,
// outside the time), run again on the database layer with the same values:
// the first screen, then the count unless the list ended within it.
void PisoPesquisa(benchmark::State &state, const std::function<void()> &preenche)
{
    limpa();
    preenche();
    FrPacientes->BtPesquisar->click();
    QCoreApplication::processEvents();
    bench::Programa &p = programa();
    db::Query lista(&p.dm->Trans), conta(&p.dm->Trans);
    lista.setSqlLines(DmPacientes->Qy_Lista.sqlLines());
    conta.setSqlLines(bench::listCountLines(DmPacientes->Qy_Lista.sqlLines()));
    for (const QString &nome : lista.paramNames())
        lista.setParam(nome, DmPacientes->Qy_Lista.param(nome));
    for (const QString &nome : conta.paramNames())
        conta.setParam(nome, DmPacientes->Qy_Lista.param(nome));
    int total = 0;
    for (auto _ : state) {
        lista.close();
        lista.open();
        lista.fetchTo(kLidas);
        // A list that ends within its first screen is its own total.
        if (lista.allFetched()) {
            total = lista.fetchedCount();
            continue;
        }
        conta.close();
        conta.open();
        total = conta.field(0).asInteger();
    }
    state.counters["rows"] = total;
}

// ---- the program: the list up to its first screen and its total

// Each starts from the list with every search field empty, on its first
// row (a reload keeps the patient the last search left current, wherever he
// is: that reload is measured on its own below).
void limpa()
{
    bench::Programa &p = programa();
    // The fields are emptied first: opened with the last search's fields
    // still filled, the list would land on that search's first patient and
    // "Limpar Pesquisa" would keep him, wherever he is in the whole list.
    p.frame->BtLimpar->click();
    DmPacientes->Qy_Lista.close();
    p.frame->Inicializa();
    QCoreApplication::processEvents();
}

// The list up to its first screen; the total of a long list is counted
// right after, from the event loop: with comTotal that count is measured too.
void primeiraTela(benchmark::State &state, const std::function<void()> &acao, bool comTotal)
{
    bench::Programa &p = programa();
    int total = 0;
    bool contado = false;
    for (auto _ : state) {
        acao();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        if (!comTotal)
            state.PauseTiming();
        QCoreApplication::processEvents();
        if (!comTotal)
            state.ResumeTiming();
        contado = !p.frame->lbtotal->text().contains(QStringLiteral("..."));
        total = p.frame->lbtotal->text().trimmed().toInt();
    }
    // The floor counts; so must the program.
    if (!contado)
        state.SkipWithError("the list's total was not counted");
    state.counters["rows"] = total;
}

// The main window shows the frame again: the list reloads as it was left.
void AbreLista(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->Inicializa(); }, false);
}
void AbreListaComTotal(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->Inicializa(); }, true);
}

// "Pesquisar" with nothing typed: every patient.
void PesquisaVazia(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->BtPesquisar->click(); }, false);
}

// "Pesquisar" with one field filled, the total included.
void Pesquisa(benchmark::State &state, const std::function<void()> &preenche)
{
    limpa();
    preenche();
    primeiraTela(state, [] { FrPacientes->BtPesquisar->click(); }, true);
}

// "Limpar Pesquisa" after a search that found one patient far down the
// list (row 90,000 or so of 100,000): the list comes back with him current,
// the rows above him counted and left unread.
void LimpaComPacienteNoFim(benchmark::State &state)
{
    limpa();
    bench::Programa &p = programa();
    for (auto _ : state) {
        state.PauseTiming();
        FrPacientes->EdNome->setText(QStringLiteral("PAULO SOUZA 000012"));
        FrPacientes->BtPesquisar->click();
        QCoreApplication::processEvents();
        FrPacientes->EdNome->clear();
        state.ResumeTiming();
        p.frame->BtLimpar->click();
        DmPacientes->Qy_Lista.fetchTo(int(DmPacientes->Qy_Lista.unreadCount()) + kTela);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["linha"] = DmPacientes->Qy_Lista.recNo();
    state.counters["lidas"] = double(DmPacientes->Qy_Lista.fetchedCount() - DmPacientes->Qy_Lista.unreadCount());
}

// What is typed for each search.
void nome() { FrPacientes->EdNome->setText(QStringLiteral("MARIA SOUZA")); }
void nomeRaro() { FrPacientes->EdNome->setText(QStringLiteral("SILVA 00013")); }
void registro() { FrPacientes->EdNum_Registro->setText(QStringLiteral("777")); }
void cidade() { FrPacientes->EdCidade->setText(QStringLiteral("CAMPI")); }
void doMedico() { FrPacientes->EdMedico->setKeyValue(medico); }
void listaNegra() { FrPacientes->ckLista_negra->setChecked(true); }
void convenio() { FrPacientes->EdConvenio->setCurrentIndex(FrPacientes->EdConvenio->findText(QStringLiteral("PLANO 7"))); }

#define PESQUISA(Nome, preenche)                                                                       \
    void Pesquisa##Nome(benchmark::State &state) { Pesquisa(state, preenche); }                       \
    void PisoPesquisa##Nome(benchmark::State &state) { PisoPesquisa(state, preenche); }
PESQUISA(Nome, nome)
PESQUISA(NomeRaro, nomeRaro)
PESQUISA(Registro, registro)
PESQUISA(Cidade, cidade)
PESQUISA(Medico, doMedico)
PESQUISA(ListaNegra, listaNegra)
PESQUISA(Convenio, convenio)

} // namespace

// Interleaved repetitions, so a cold cache does not favour either side. The
// first screens measured without their total still count it between two
// iterations, outside the time: a fixed number of iterations keeps the run
// as short as the first screen gets faster.
BENCHMARK(PisoAposContagem)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(AbreLista)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(PesquisaVazia)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(PisoComTotal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(AbreListaComTotal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LimpaComPacienteNoFim)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3);
#define PESQUISA_BENCH(Nome)                                                                          \
    BENCHMARK(PisoPesquisa##Nome)->Unit(benchmark::kMillisecond)->Repetitions(5);                     \
    BENCHMARK(Pesquisa##Nome)->Unit(benchmark::kMillisecond)->Repetitions(5);
PESQUISA_BENCH(Nome)
PESQUISA_BENCH(NomeRaro)
PESQUISA_BENCH(Registro)
PESQUISA_BENCH(Cidade)
PESQUISA_BENCH(Medico)
PESQUISA_BENCH(ListaNegra)
PESQUISA_BENCH(Convenio)

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians of the repetitions.
    // Beyond reading the rows, the list decodes its 41 rows of 15 columns
    // into the program's values, resets its grid, writes its labels and
    // passes through the event loop: about as much again as the reading
    // (1.3 to 2.1 times the floor here, the more the busier the machine).
    reporter.check("AbreLista", "PisoAposContagem", 2.5);
    reporter.check("PesquisaVazia", "PisoAposContagem", 2.5);
    // Beyond the floor the list prepares its count anew each time (the count
    // is made from the list's statement as it stands) and shows its first
    // screen: small next to the count, which looks at every patient (0.6 to
    // 1.4 times the floor here, as much as two runs of one search differ on
    // a busy machine).
    reporter.check("AbreListaComTotal", "PisoComTotal", 2.0);
    for (const char *b : {"Nome", "NomeRaro", "Registro", "Cidade", "Medico", "ListaNegra", "Convenio"})
        reporter.check((std::string("Pesquisa") + b).c_str(), (std::string("PisoPesquisa") + b).c_str(), 2.0);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
