// The patient list of a practice of 100,000 patients, as the receptionist
// uses it many times a day: opening the list, an empty search and the
// searches by each field, against a floor measured in the same run: the
// first screen of rows read bare on Firebird's interface in the order of the
// patients' name index, read again and again, and read after the same count
// of the practice that follows each of the program's first screens. Opening
// the list and the empty search are measured up to their first screen and
// held to 3 times the floor; the total of a long list is counted right
// after that screen is shown, and is measured as well (AbreListaComTotal,
// and every search with its total), as is clearing a search that left a
// patient far down the list current. The ratios are printed at the end.
#include "bench/support/bench_support.h"
#include "bench/support/pratica.h"
#include "patients/dmpacientes.h"
#include "patients/frpacientes.h"
#include "platform/db/query.h"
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

// ---- the floor: the first screen read bare in the order of the name index

// Each of the program's first screens is followed, untimed, by the count of
// the practice its total needs, which goes through every patient and leaves
// the engine's pages and the processor's caches holding the practice's last
// rows rather than those of the first screen. The floor is measured both
// ways: read again and again (everything it needs in cache), and with the
// same count between its repetitions, as the program's first screens are.
void piso(benchmark::State &state, bool aposContagem)
{
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    {
        bench::Instrucao lista(d, tra,
                               "select p.COD, p.NOME, p.DATA_NASC, p.SEXO, p.FONE, p.CELULAR, p.CONVENIO,"
                               " (select u.nome from usuarios u where u.cod_usuario = p.cod_medico) as medico,"
                               " p.endereco, p.cep, p.bairro, p.cidade, p.estado, p.EMAIL, p.FONES_ANTIGO"
                               " from PACIENTES p where p.cod + 0 > 0 order by p.nome");
        bench::Instrucao conta(d, tra, "select count(1) from PACIENTES p where p.cod + 0 > 0");
        int linhas = 0;
        for (auto _ : state) {
            Firebird::IResultSet *rs = lista.abre();
            for (linhas = 0; linhas < kTela && rs->fetchNext(&d.st, lista.saida.data()) == Firebird::IStatus::RESULT_OK;)
                ++linhas;
            rs->close(&d.st);
            if (aposContagem) {
                state.PauseTiming();
                conta.percorre([](bench::Instrucao &) {});
                state.ResumeTiming();
            }
        }
        state.counters["rows"] = linhas;
    }
    tra->commit(&d.st);
}
void PisoIndiceNome(benchmark::State &state) { piso(state, false); }
void PisoAposContagem(benchmark::State &state) { piso(state, true); }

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
    for (auto _ : state) {
        acao();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        if (!comTotal)
            state.PauseTiming();
        QCoreApplication::processEvents();
        if (!comTotal)
            state.ResumeTiming();
        total = p.frame->lbtotal->text().trimmed().toInt();
    }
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

void PesquisaNome(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNome->setText(QStringLiteral("MARIA SOUZA")); }); }
void PesquisaNomeRaro(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNome->setText(QStringLiteral("SILVA 00012")); }); }
void PesquisaRegistro(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNum_Registro->setText(QStringLiteral("777")); }); }
void PesquisaCidade(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdCidade->setText(QStringLiteral("CAMPI")); }); }
void PesquisaMedico(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdMedico->setKeyValue(medico); }); }
void PesquisaListaNegra(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->ckLista_negra->setChecked(true); }); }
void PesquisaConvenio(benchmark::State &state)
{
    Pesquisa(state, [] {
        FrPacientes->EdConvenio->setCurrentIndex(FrPacientes->EdConvenio->findText(QStringLiteral("PLANO 7")));
    });
}

} // namespace

// Interleaved repetitions, so a cold cache does not favour either side. The
// first screens measured without their total still count it between two
// iterations, outside the time: a fixed number of iterations keeps the run
// as short as the first screen gets faster.
BENCHMARK(PisoIndiceNome)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PisoAposContagem)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(AbreLista)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(AbreListaComTotal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaVazia)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(50);
BENCHMARK(LimpaComPacienteNoFim)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3);
BENCHMARK(PesquisaNome)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaNomeRaro)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaRegistro)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaCidade)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaMedico)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaListaNegra)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaConvenio)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    // The median of the repetitions.
    relator.razao("AbreLista", "PisoIndiceNome", 3.0);
    relator.razao("PesquisaVazia", "PisoIndiceNome", 3.0);
    relator.razao("AbreLista", "PisoAposContagem", 3.0);
    relator.razao("PesquisaVazia", "PisoAposContagem", 3.0);
    for (const char *b : {"AbreListaComTotal", "LimpaComPacienteNoFim", "PesquisaNome", "PesquisaNomeRaro", "PesquisaRegistro", "PesquisaCidade", "PesquisaMedico",
                          "PesquisaListaNegra", "PesquisaConvenio"})
        relator.razao(b, "PisoIndiceNome");
    benchmark::Shutdown();
    return 0;
}
