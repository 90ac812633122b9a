/*
 * Builds practice databases in one temporary folder that lasts the whole run, and gives benchmarks
 * a bare path into Firebird to compare the program's layers against. Direto attaches with the same
 * login and character set the program uses. Every Instrucao made over a Direto uses that Direto's
 * status wrapper, attachment and utility interface, so each Instrucao must be destroyed before its
 * Direto. An Instrucao prepares one statement, sizes its input and output buffers from the
 * statement's metadata, and reads columns straight from the output buffer after each fetch.
 * Reporter records each run's time by name so that check can later divide a program's time by its
 * floor's.
 */
#include "bench/support/bench_support.h"

#include "platform/db/database.h"
#include "schema/schema.h"
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

namespace {
// The login that novaBase creates every practice database with and that Direto attaches with; the
// two must agree.
const char *const kUsuario = "SYSDBA";
const char *const kSenha = "quolvinbe";
}

QString novaBase(const QString &arquivo, const std::function<void(db::Database &)> &preenche)
{
    // A function-local static: the folder is made on the first call and removed at program exit,
    // so every database of the run sits in it until then, and two calls with the same arquivo name
    // the same path.
    static QTemporaryDir pasta;
    const QString caminho = pasta.path() + QLatin1Char('/') + arquivo;
    schema::createPracticeDatabase(caminho, QString::fromLatin1(kUsuario), QString::fromLatin1(kSenha));
    // With no preenche the database stays as the schema made it; otherwise preenche gets a
    // connection opened with the same login, which is closed after it returns.
    if (preenche) {
        db::Database d;
        d.setDatabaseName(caminho);
        d.setUserName(QString::fromLatin1(kUsuario));
        d.setPassword(QString::fromLatin1(kSenha));
        d.open();
        preenche(d);
        d.close();
    }
    return caminho;
}

Direto::Direto(const QString &caminho)
    : master(Firebird::fb_get_master_interface()), st(master->getStatus()), util(master->getUtilInterface())
{
    // The attachment's parameter block carries user, password and ISO8859_1, so text is exchanged
    // in that character set, as the program's own connection does.
    Firebird::IXpbBuilder *dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, kUsuario);
    dpb->insertString(&st, isc_dpb_password, kSenha);
    dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
    // The dispatcher is a reference-counted provider; the destructor releases it after detaching.
    prov = master->getDispatcher();
    const QByteArray nome = caminho.toLocal8Bit();
    att = prov->attachDatabase(&st, nome.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    // The builder is disposed only after attachDatabase has used its buffer.
    dpb->dispose();
}

Direto::~Direto()
{
    // detach still reports through st, so the status is disposed last.
    att->detach(&st);
    prov->release();
    st.dispose();
}

Firebird::ITransaction *Direto::transacao(bool leitura)
{
    Firebird::IXpbBuilder *tpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
    // leitura picks isc_tpb_read or isc_tpb_write. Every transaction also gets read committed with
    // record versions and no wait, so a read sees the last committed version of a row, and a lock
    // conflict fails at once instead of waiting.
    tpb->insertTag(&st, leitura ? isc_tpb_read : isc_tpb_write);
    for (unsigned char tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
        tpb->insertTag(&st, tag);
    // The caller owns the returned transaction and must commit or roll it back.
    Firebird::ITransaction *t = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    return t;
}

ISC_TIMESTAMP Direto::momento(const QDate &d, int h, int m)
{
    ISC_TIMESTAMP ts;
    // Seconds and fractions are zero: h = 14 and m = 30 give 14:30:00.0000 on the given date.
    ts.timestamp_date = util->encodeDate(d.year(), d.month(), d.day());
    ts.timestamp_time = util->encodeTime(h, m, 0, 0);
    return ts;
}

Instrucao::Instrucao(Direto &direto, Firebird::ITransaction *t, const char *sql) : d(direto), tra(t)
{
    // Dialect 3, and PREFETCH_METADATA so that the input and output metadata read below come with
    // the prepare.
    stmt = d.att->prepare(&d.st, tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    in = stmt->getInputMetadata(&d.st);
    out = stmt->getOutputMetadata(&d.st);
    // Each buffer holds one message of the length the metadata gives. param, nulo, inteiro and
    // texto address fields inside it by the offsets that the same metadata reports.
    entrada.resize(in->getMessageLength(&d.st));
    saida.resize(out->getMessageLength(&d.st));
}

Instrucao::~Instrucao()
{
    // Releasing the metadata and freeing the statement both go through the Direto's status, so the
    // Direto must still be alive.
    in->release();
    out->release();
    stmt->free(&d.st);
}

Firebird::IResultSet *Instrucao::abre()
{
    // The cursor takes its parameters from entrada as param left them. percorre fetches the rows
    // into saida and closes the cursor.
    return stmt->openCursor(&d.st, tra, in, entrada.data(), out, 0);
}

void Instrucao::executa()
{
    // For statements without a result set: no output metadata or buffer is given.
    stmt->execute(&d.st, tra, in, entrada.data(), nullptr, nullptr);
}

bool Instrucao::nulo(unsigned i) const
{
    // The null indicator is a short at the column's null offset, and any nonzero value means null.
    // The column's value is only meaningful when the indicator is zero.
    return *reinterpret_cast<const short *>(&saida[out->getNullOffset(&d.st, i)]) != 0;
}

ISC_LONG Instrucao::inteiro(unsigned i) const
{
    // Reads the field in place as a 32-bit integer with no conversion, so the column must be of
    // that type.
    return *reinterpret_cast<const ISC_LONG *>(&saida[out->getOffset(&d.st, i)]);
}

QByteArray Instrucao::texto(unsigned i) const
{
    // A VARCHAR field is a two-byte length followed by that many bytes. The QByteArray shares
    // saida's memory without copying, so it is valid only until the next fetch overwrites the
    // buffer or the Instrucao is destroyed.
    const char *p = &saida[out->getOffset(&d.st, i)];
    const ISC_USHORT n = *reinterpret_cast<const ISC_USHORT *>(p);
    return QByteArray::fromRawData(p + 2, n);
}

void Reporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &r : runs) {
        // A run that ended in error becomes a failure in limits() and keeps no time, so a later
        // check on it prints "not run".
        if (r.error_occurred) {
            limits().fail(r.benchmark_name() + ": " + r.error_message);
            continue;
        }
        // The per-iteration time in the benchmark's unit, from the wall clock or from the
        // processor, as clock chooses.
        const double t = clock == Clock::Wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
        // A benchmark of several arguments is named by each ("PrintPictures/4").
        const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
        // Each repetition's iteration run overwrites times[name], so the last one stays there.
        // Only the aggregate whose aggregate_name equals statistic is kept, under name +
        // "_aggregate".
        if (r.run_type == Run::RT_Iteration)
            times[name] = t;
        else if (r.aggregate_name == statistic)
            times[name + "_aggregate"] = t;
    }
    // The base reporter still prints the console output once the times are taken.
    ConsoleReporter::ReportRuns(runs);
}

double Reporter::time(const std::string &name) const
{
    // The aggregate is preferred over the plain time; when neither is present the result is 0,
    // which check treats as not run.
    auto m = times.find(name + "_aggregate");
    if (m == times.end())
        m = times.find(name);
    return m == times.end() ? 0 : m->second;
}

void Reporter::check(const char *program, const char *floor, double limit) const
{
    const double x = time(program), y = time(floor);
    // A zero time means the benchmark was filtered out or failed. It is only printed here, so a
    // filtered run does not fail the program; a failed run was already counted in ReportRuns.
    if (x <= 0 || y <= 0) {
        std::printf("%s / %s: not run\n", program, floor);
        return;
    }
    // The check is named "program / floor", for example "PrintPictures/4 / floor name".
    limits().check(std::string(program) + " / " + floor, x, y, limit);
}

} // namespace bench
