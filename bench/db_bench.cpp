// Fetching 100,000 patient rows through our database layer against the same
// fetch written directly on Firebird's interface, and the list driver's count.
#include "bench/support/bench_support.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/cp1252.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
const char *kSelect = "select COD, NOME from PACIENTES where COD > 0";

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("bench.fdb"), [](db::Database &d) {
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin"
            " insert into PACIENTES (NOME) values ('PACIENTE NUMERO ' || :i); i = i + 1; end end").arg(kRows));
    });
    return path;
}

void ThroughOurLayer(benchmark::State &state)
{
    db::Database d;
    d.setDatabaseName(databasePath());
    d.open();
    db::Transaction tr(&d);
    tr.setReadOnly(true);
    db::Query q(&tr);
    q.setSql(QString::fromLatin1(kSelect));
    for (auto _ : state) {
        qint64 sum = 0;
        q.open();
        const db::Field cod = q.field(QStringLiteral("COD"));
        const db::Field nome = q.field(QStringLiteral("NOME"));
        while (!q.eof()) {
            sum += cod.asInteger() + nome.asString().size();
            q.next();
        }
        q.close();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void DirectOnFirebird(benchmark::State &state)
{
    bench::Direto d(databasePath());
    // The same transaction the program reads on.
    Firebird::ITransaction *tra = d.transacao(true);
    {
        bench::Instrucao q(d, tra, kSelect);
        for (auto _ : state) {
            qint64 sum = 0;
            q.percorre([&](const bench::Instrucao &r) {
                if (!r.nulo(0))
                    sum += r.inteiro(0);
                if (!r.nulo(1)) {
                    const QByteArray nome = r.texto(1);
                    sum += db::decodeCp1252(nome.constData(), nome.size()).size();
                }
            });
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    tra->commit(&d.st);
}

// The list driver counts on the server instead of fetching every row.
void ListDriverCount(benchmark::State &state)
{
    TDmDB dm;
    TFUtil util;
    dm.Caminho_Base = databasePath();
    db::Query q(&dm.Trans);
    q.setSqlLines({QStringLiteral("select COD, NOME from PACIENTES"), QStringLiteral(" where COD > 0"),
                   QStringLiteral(" order by NOME")});
    int count = 0;
    for (auto _ : state) {
        count = util.SQL_Open_Qy_Lista(QStringLiteral("COD"), {QStringLiteral(" where COD > 0")},
                                       QStringLiteral(" order by COD"), &q, {1}, 2);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
    state.counters["fetched"] = q.fetchedCount();
}

} // namespace

BENCHMARK(DirectOnFirebird)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ThroughOurLayer)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ListDriverCount)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both fetch the same rows and decode every name from Windows-1252; the
    // layer also keeps each row in its buffer and hands out typed fields, a
    // little per row: 1.5 (it measured under 1 here).
    reporter.check("ThroughOurLayer", "DirectOnFirebird", 1.5);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
