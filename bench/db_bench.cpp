// Fetching 100,000 patient rows through our database layer against the same
// fetch written directly on Firebird's interface, and the list driver's count.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/cp1252.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

namespace {

constexpr int kRows = 100000;
const char *kSelect = "select COD, NOME from PACIENTES where COD > 0";

QString databasePath()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.path() + QStringLiteral("/bench.fdb");
    schema::createPracticeDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe"));
    db::Database d;
    d.setDatabaseName(path);
    d.open();
    d.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin"
        " insert into PACIENTES (NOME) values ('PACIENTE NUMERO ' || :i); i = i + 1; end end").arg(kRows));
    d.close();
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
    // The same transaction the program reads on.
    IXpbBuilder *tpb = util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    for (unsigned char tag : {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
        tpb->insertTag(&st, tag);
    ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    IStatement *stmt = att->prepare(&st, tra, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<char> buf(meta->getMessageLength(&st));
    const unsigned codOff = meta->getOffset(&st, 0), codNull = meta->getNullOffset(&st, 0);
    const unsigned nomeOff = meta->getOffset(&st, 1), nomeNull = meta->getNullOffset(&st, 1);
    for (auto _ : state) {
        qint64 sum = 0;
        IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            if (!*reinterpret_cast<short *>(&buf[codNull]))
                sum += *reinterpret_cast<ISC_LONG *>(&buf[codOff]);
            if (!*reinterpret_cast<short *>(&buf[nomeNull])) {
                const ISC_USHORT len = *reinterpret_cast<ISC_USHORT *>(&buf[nomeOff]);
                sum += db::decodeCp1252(&buf[nomeOff + 2], len).size();
            }
        }
        rs->close(&st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    att->detach(&st);
    prov->release();
    dpb->dispose();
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

BENCHMARK(DirectOnFirebird)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughOurLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(ListDriverCount)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
