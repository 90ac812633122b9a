// The prescription dialog's medicine search over 20,000 medicines by a typed
// name prefix, through the medicine module, against the same query written
// directly on Firebird's interface in the same run; prints the ratio.
#include "clinical/dmremedios.h"
#include "core/shell/dmdb.h"
#include "platform/db/cp1252.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "schema/schema.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kRemedios = 20000;
const char *kPrefixo = "AB";
// What the search sends for a typed name: every medicine of a group whose
// name holds the text.
const char *kBruta = "select cod_remedio, nome from REMEDIOS where cod_grupo >0"
                     " and nome like '%AB%' escape '\\' order by nome";

QString databasePath()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.path() + QStringLiteral("/receita.fdb");
    schema::createPracticeDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe"));
    db::Database d;
    d.setDatabaseName(path);
    d.open();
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
    d.close();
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
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IUtil *util = master->getUtilInterface();
    IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
    IProvider *prov = master->getDispatcher();
    const QByteArray name = databasePath().toLocal8Bit();
    IAttachment *att = prov->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    IXpbBuilder *tpb = util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    for (unsigned char tag : {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
        tpb->insertTag(&st, tag);
    ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    IStatement *stmt = att->prepare(&st, tra, 0, kBruta, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<char> buf(meta->getMessageLength(&st));
    const unsigned nomeOff = meta->getOffset(&st, 1), nomeNull = meta->getNullOffset(&st, 1);
    int linhas = 0;
    for (auto _ : state) {
        qint64 soma = 0;
        linhas = 0;
        IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            ++linhas;
            if (!*reinterpret_cast<short *>(&buf[nomeNull])) {
                const ISC_USHORT len = *reinterpret_cast<ISC_USHORT *>(&buf[nomeOff]);
                soma += db::decodeCp1252(&buf[nomeOff + 2], len).size();
            }
        }
        rs->close(&st);
        benchmark::DoNotOptimize(soma);
    }
    state.counters["rows"] = linhas;
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    att->detach(&st);
    prov->release();
    dpb->dispose();
}

// Keeps each benchmark's time per iteration for the ratio.
class Relator : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> tempos;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.iterations > 0)
                tempos[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(RawQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(PrescriptionSearch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    const double bruta = relator.tempos["RawQuery"];
    const double busca = relator.tempos["PrescriptionSearch"];
    if (bruta > 0 && busca > 0)
        std::printf("prescription search / raw query: %.2fx (limit 2x)\n", busca / bruta);
    return 0;
}
