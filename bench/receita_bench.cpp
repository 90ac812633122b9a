// The prescription dialog's medicine search over 20,000 medicines by a typed
// name prefix, through the medicine module, against the same query written
// directly on Firebird's interface in the same run; prints the ratio.
#include "bench/support/bench_support.h"
#include "clinical/dmremedios.h"
#include "core/shell/dmdb.h"
#include "platform/db/cp1252.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRemedios = 20000;
const char *kPrefixo = "AB";
// What the search sends for a typed name: every medicine of a group whose
// name holds the text.
const char *kBruta = "select cod_remedio, nome from REMEDIOS where cod_grupo >0"
                     " and nome like '%AB%' escape '\\' order by nome";

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("receita.fdb"), [](db::Database &d) {
        d.executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('GERAL')"));
        // Names start with two letters that run through the alphabet, so a
        // two-letter prefix picks about one medicine in 676.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare g integer; begin"
            " select max(cod_grupo) from grupo_remedios into :g;"
            " while (i < %1) do begin"
            " insert into REMEDIOS (nome, cod_grupo, via_uso) values ("
            " ascii_char(65 + mod(:i, 26)) || ascii_char(65 + mod(:i / 26, 26)) || ' REMEDIO ' || :i, :g, 'ORAL');"
            " i = i + 1; end end").arg(kRemedios));
    });
    return path;
}

void PrescriptionSearch(benchmark::State &state)
{
    TDmDB dm;
    DmDB = &dm;
    dm.Caminho_Base = databasePath();
    dm.Db.open();
    {
        TDmRemedios remedios;
        TDmRemedios::Pesquisa p;
        p.Nome = QString::fromLatin1(kPrefixo);
        int linhas = 0;
        for (auto _ : state) {
            remedios.Abre_Pesquisa(p);
            remedios.Qy_Lista_Pesquisa.fetchAll();
            linhas = remedios.Qy_Lista_Pesquisa.fetchedCount();
            qint64 soma = 0;
            for (int r = 0; r < linhas; ++r)
                soma += remedios.Qy_Lista_Pesquisa.valueAt(r, 1).toString().size();
            benchmark::DoNotOptimize(soma);
        }
        state.counters["rows"] = linhas;
    }
    DmDB = nullptr;
}

void RawQuery(benchmark::State &state)
{
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    int linhas = 0;
    {
        bench::Instrucao q(d, tra, kBruta);
        for (auto _ : state) {
            qint64 soma = 0;
            linhas = q.percorre([&](const bench::Instrucao &r) {
                if (!r.nulo(1)) {
                    const QByteArray nome = r.texto(1);
                    soma += db::decodeCp1252(nome.constData(), nome.size()).size();
                }
            });
            benchmark::DoNotOptimize(soma);
        }
    }
    state.counters["rows"] = linhas;
    tra->commit(&d.st);
}

} // namespace

BENCHMARK(RawQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PrescriptionSearch)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Beyond the same query, the module binds the typed name as a parameter
    // and decodes every row into the program's values for its list.
    reporter.check("PrescriptionSearch", "RawQuery", 1.5);
    return bench::limits().exitCode();
}
