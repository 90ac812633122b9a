// What the benchmark programs share: a practice database made once per run,
// the same database opened bare on Firebird's own interface (the floor our
// layers are measured against), and a reporter that keeps each benchmark's
// time so a program can check its ratios (bench/support/limits.h).
#pragma once

#include "bench/support/limits.h"
#include <QDate>
#include <QString>
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace db { class Database; }

namespace bench {

// A new practice database named `arquivo` in a folder that lasts the whole
// run; `preenche` adds the rows the benchmark reads (on an open connection).
QString novaBase(const QString &arquivo, const std::function<void(db::Database &)> &preenche = {});

// The database attached directly on Firebird's interface, as the program's
// own connection attaches it (login and character set).
struct Direto
{
    explicit Direto(const QString &caminho);
    ~Direto();
    Direto(const Direto &) = delete;
    Direto &operator=(const Direto &) = delete;

    // A read committed, record-version, no-wait transaction: the kind the
    // program reads and writes on.
    Firebird::ITransaction *transacao(bool leitura);
    ISC_TIMESTAMP momento(const QDate &d, int h, int m);

    Firebird::IMaster *master;
    Firebird::ThrowStatusWrapper st;
    Firebird::IUtil *util;
    Firebird::IProvider *prov = nullptr;
    Firebird::IAttachment *att = nullptr;
};

// A statement prepared bare, with its input and output buffers.
struct Instrucao
{
    Instrucao(Direto &d, Firebird::ITransaction *tra, const char *sql);
    ~Instrucao();
    Instrucao(const Instrucao &) = delete;
    Instrucao &operator=(const Instrucao &) = delete;

    // Input parameter i as a value of type T (marked not null).
    template <class T> T &param(unsigned i)
    {
        *reinterpret_cast<short *>(&entrada[in->getNullOffset(&d.st, i)]) = 0;
        return *reinterpret_cast<T *>(&entrada[in->getOffset(&d.st, i)]);
    }
    // Opens the cursor and calls `linha` for every row fetched (inline: the
    // floor pays no call through a wrapper); returns the number of rows.
    template <class F> int percorre(F &&linha)
    {
        int linhas = 0;
        Firebird::IResultSet *rs = abre();
        while (rs->fetchNext(&d.st, saida.data()) == Firebird::IStatus::RESULT_OK) {
            ++linhas;
            linha(*this);
        }
        rs->close(&d.st);
        return linhas;
    }
    int percorre() { return percorre([](const Instrucao &) {}); }
    Firebird::IResultSet *abre();
    void executa();

    // Output column i: null, an integer, or a VARCHAR's bytes.
    bool nulo(unsigned i) const;
    ISC_LONG inteiro(unsigned i) const;
    QByteArray texto(unsigned i) const;

    Direto &d;
    Firebird::ITransaction *tra;
    Firebird::IStatement *stmt = nullptr;
    Firebird::IMessageMetadata *in = nullptr, *out = nullptr;
    std::vector<char> entrada, saida;
};

// Keeps each benchmark's time per iteration (an aggregate of its repetitions
// where there are several), checks the ratios of a path to its floor against their
// limits (limits()), and counts a benchmark that stopped with an error as a
// failure of the program.
class Reporter : public benchmark::ConsoleReporter
{
public:
    // Which time a ratio takes: the wall clock's, or the processor time of
    // the whole process (for a path whose cost is its work, on a machine
    // others share).
    enum class Clock { Wall, Processor };
    // `statistic` names the aggregate of the repetitions a ratio takes
    // (a statistic the program computes, as "min"); the median by default.
    explicit Reporter(std::string statistic = "median", Clock clock = Clock::Wall)
        : statistic(std::move(statistic)), clock(clock)
    {
    }
    void ReportRuns(const std::vector<Run> &runs) override;
    // The time of a benchmark; 0 when it did not run.
    double time(const std::string &name) const;
    // program / floor against its limit; only said, not checked, when a
    // filter left either out of the run.
    void check(const char *program, const char *floor, double limit) const;

private:
    std::string statistic;
    Clock clock;
    std::map<std::string, double> times;
};

} // namespace bench
