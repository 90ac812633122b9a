// How the paths that handle a practice's data in bulk grow with it: each is
// run on an input of n and of 4n, and the ratio of the two processor times
// is checked against its limit, or, for the paths whose cells outgrow the
// processor's caches, against the same ratio of its floor. A path whose
// cost follows its input gives about 4; one that searches a list inside a
// loop over the same rows gives about 16.
#include "bench/support/bench_support.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmremedios.h"
#include "clinical/dmtratamentos.h"
#include "clinical/document_dialogs/gerar_receita.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/futil/futil.h"
#include "core/futil/futil_grades.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "patients/dmpacientes.h"
#include "patients/evolucao/qrevolucao.h"
#include "patients/valores/grade_valores.h"
#include "platform/db/database.h"
#include "platform/report/bandreport.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/datagrid.h"
#include "printing/dmimpressao.h"
#include "reports/relatorios/relatorios.h"
#include <QApplication>
#include <QHash>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <benchmark/benchmark.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kTestes = 20;  // laboratory tests in the catalogue

QTemporaryDir *pasta = nullptr;

// ---- one practice for the paths here that read the database (the data
// modules are the program's singletons, so they share one connection)

constexpr int kRemedios = 400;  // medicines a prescription adds at the most

struct Base
{
    TDmDB dm;
    TFUtil util;
    std::map<int, int> pacientePorDatas;
};

Base &base()
{
    static Base *b = [] {
        auto *e = new Base;
        const QString caminho = bench::novaBase(QStringLiteral("growth.fdb"), [e](db::Database &d) {
            // Two patients followed for years: one with n dates of 20
            // laboratory tests each, the other with 4n.
            d.executeImmediate(QStringLiteral(
                "execute block as declare i integer = 0; begin while (i < %1) do begin"
                " insert into LABORATORIAIS (NOME, ORDEM) values ('TESTE ' || :i, :i); i = i + 1; end end").arg(kTestes));
            int cod = 1;
            for (int datas : {50, 200}) {
                d.executeImmediate(QStringLiteral("insert into PACIENTES (COD, NOME) values (%1, 'PACIENTE %1')").arg(cod));
                d.executeImmediate(QStringLiteral(
                    "execute block as declare i integer = 0; begin while (i < %1) do begin"
                    " insert into LABORATORIAIS_PACIENTES (COD_PACIENTE, COD_LABORATORIAL, VALOR, DATA)"
                    " select %2, COD_LABORATORIAL, '1' || COD_LABORATORIAL, dateadd(-:i * 30 day to date '2024-06-01')"
                    " from LABORATORIAIS; i = i + 1; end end").arg(datas).arg(cod));
                e->pacientePorDatas[datas] = cod++;
            }
            // Medicines with a route, a pharmacological name and instructions.
            d.executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('GERAL')"));
            d.executeImmediate(QStringLiteral(
                "execute block as declare i integer = 0; declare g integer; begin"
                " select max(cod_grupo) from grupo_remedios into :g;"
                " while (i < %1) do begin"
                " insert into REMEDIOS (nome, cod_grupo, via_uso, farmacologico, descricao) values ("
                " 'AMOXICILINA + CLAVULANATO DE POTASSIO ' || (100 + :i) || ' MG', :g, 'ORAL', 'AMOXICILINA TRI-HIDRATADA',"
                " 'Tomar 1 capsula de 8 em 8 horas por 7 dias'); i = i + 1; end end").arg(kRemedios));
        });
        DmDB = &e->dm;
        FUtil = &e->util;
        e->dm.Caminho_Base = caminho;
        e->dm.Db.open();
        session().Usuario_Logado.Administrador = true;
        return e;
    }();
    return *b;
}

// ---- the laboratory values grid of the patient form

struct Valores
{
    std::unique_ptr<QWidget> pai;
    TGrade_Valores *grade = nullptr;
};

Valores &valores()
{
    static Valores *v = [] {
        base();
        auto *e = new Valores;
        e->pai = std::make_unique<QWidget>();
        e->grade = new TGrade_Valores(TGrade_Valores::Laboratoriais, e->pai.get());
        return e;
    }();
    return *v;
}

void GradeValores(benchmark::State &state, int datas)
{
    Valores &v = valores();
    const int paciente = base().pacientePorDatas.at(datas);
    for (auto _ : state)
        v.grade->Carrega(paciente);
    state.counters["cells"] = double(v.grade->Grade->rowCount() - 1) * (v.grade->Grade->columnCount() - 1);
}

// ---- a grid exported to a file (CSV and .xls)

std::unique_ptr<QTableView> gradeDe(int linhas)
{
    auto *m = new QStandardItemModel(linhas, 8);
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < 8; ++c)
            m->setItem(r, c, new QStandardItem(c == 0 ? QString::number(r) : QStringLiteral("PACIENTE %1;%2").arg(r).arg(c)));
    auto v = std::make_unique<QTableView>();
    v->setModel(m);
    m->setParent(v.get());
    return v;
}

void ExportaGrade(benchmark::State &state, int linhas, int formato)
{
    const std::unique_ptr<QTableView> grade = gradeDe(linhas);
    const QString arquivo = pasta->path() + QStringLiteral("/grade_%1_%2").arg(linhas).arg(formato);
    for (auto _ : state)
        if (!TFUtil_Grades::Exporta_Grid_Arquivo(grade.get(), arquivo, formato))
            state.SkipWithError("export failed");
}

// The floor of an export: every cell's text read from the grid's model into
// one text with its separators, encoded and written to a file; for the .xls
// export each distinct text is also kept once by its number, as the file's
// string table needs.
void PisoExportaGrade(benchmark::State &state, int linhas, bool tabela)
{
    const std::unique_ptr<QTableView> grade = gradeDe(linhas);
    const QAbstractItemModel *m = grade->model();
    const QString arquivo = pasta->path() + QStringLiteral("/piso_%1_%2").arg(linhas).arg(tabela);
    for (auto _ : state) {
        QString texto;
        QHash<QString, quint32> indice;
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString t = m->data(m->index(r, c)).toString();
                if (tabela && indice.constFind(t) == indice.constEnd())
                    indice.insert(t, quint32(indice.size()));
                texto += t;
                texto += QLatin1Char(';');
            }
            texto += QStringLiteral("\r\n");
        }
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
            state.SkipWithError("the floor's file was not written");
    }
}

// ---- the .xls writer alone, every cell a different text

std::vector<QString> textosDaPlanilha(int linhas)
{
    std::vector<QString> textos;
    textos.reserve(size_t(linhas) * 10);
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < 10; ++c)
            textos.push_back(QStringLiteral("CELULA %1 %2").arg(r).arg(c));
    return textos;
}

// The texts are made before the time starts: what is measured is the
// writer's work on them (each text kept once, every cell written).
void PlanilhaXls(benchmark::State &state, int linhas)
{
    const std::vector<QString> textos = textosDaPlanilha(linhas);
    for (auto _ : state) {
        sheet::XlsWriter w;
        for (int r = 0; r < linhas; ++r)
            for (int c = 0; c < 10; ++c)
                w.setText(r, c, textos[size_t(r) * 10 + size_t(c)]);
        benchmark::DoNotOptimize(w.toBytes());
    }
}

// Its floor: what any writer that stores each distinct text once does with
// the same texts, each kept once in a hash table by its number, and a
// record's bytes for every cell appended to one buffer.
void PisoPlanilhaXls(benchmark::State &state, int linhas)
{
    const std::vector<QString> textos = textosDaPlanilha(linhas);
    for (auto _ : state) {
        QHash<QString, quint32> indice;
        QByteArray bytes;
        for (const QString &t : textos) {
            auto it = indice.constFind(t);
            if (it == indice.constEnd())
                it = indice.insert(t, quint32(indice.size()));
            const quint32 i = it.value();
            char registro[14] = {};
            std::memcpy(registro + 10, &i, sizeof i);
            bytes.append(registro, sizeof registro);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

// ---- a long evolution history: wrapped, and laid out as the printed record

QString historia(int linhas)
{
    QStringList l;
    for (int i = 0; i < linhas; ++i)
        l << QStringLiteral("%1/03/2024 - Paciente refere melhora parcial dos sintomas, mantém a medicação prescrita e "
                            "retorna em trinta dias com os exames solicitados na consulta anterior.").arg(i % 28 + 1);
    return l.join(QLatin1Char('\n'));
}

void QuebraTexto(benchmark::State &state, int linhas)
{
    const QString texto = historia(linhas);
    for (auto _ : state)
        benchmark::DoNotOptimize(report::wrapText(texto, report::arial(10), 716));
}

void FichaEvolucao(benchmark::State &state, int linhas)
{
    TPaciente_Impresso p;
    p.nome = QStringLiteral("MARIA DA SILVA");
    p.secoes.append({QStringLiteral("EVOLUÇÃO"), historia(linhas)});
    TQrEvolucao qr;
    for (auto _ : state)
        benchmark::DoNotOptimize(qr.Monta({p}));
}

// ---- a management report of many appointments, grouped by doctor

void RelatorioConsultas(benchmark::State &state, int linhas)
{
    QList<relatorios::Linha> rows;
    for (int i = 0; i < linhas; ++i)
        rows.append({{QStringLiteral("COD_MEDICO"), i * 10 / linhas},
                     {QStringLiteral("MEDICO"), QStringLiteral("DR. %1").arg(i * 10 / linhas)},
                     {QStringLiteral("DATA_HORA"), QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(9, 0))},
                     {QStringLiteral("NOME"), QStringLiteral("PACIENTE %1").arg(i)},
                     {QStringLiteral("VALOR_CONSULTA"), 150.0}});
    for (auto _ : state)
        benchmark::DoNotOptimize(relatorios::Documento_Consultas(rows));
}

// ---- the prescription dialog: medicines added one by one, as a treatment
// adds its medicines (each by its key, each block and name appended), then
// the window drawn again

struct Receita
{
    std::unique_ptr<TDm_Grupos> grupos;
    std::unique_ptr<TDmRemedios> remedios;
    std::unique_ptr<TDmTratamentos> tratamentos;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TdmImpressao> impressao;
    std::unique_ptr<TFGerar_Receita_Remedio> dialogo;
    std::vector<int> cods;
};

Receita &receita()
{
    static Receita *r = [] {
        base();
        session().Configuracao = {QString(), QString(), pasta->path() + QLatin1Char('/')};
        auto *e = new Receita;
        e->grupos = std::make_unique<TDm_Grupos>();
        Dm_Grupos = e->grupos.get();
        e->remedios = std::make_unique<TDmRemedios>();
        DmRemedios = e->remedios.get();
        e->tratamentos = std::make_unique<TDmTratamentos>();
        DmTratamentos = e->tratamentos.get();
        e->pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = e->pacientes.get();
        e->impressao = std::make_unique<TdmImpressao>();
        dmImpressao = e->impressao.get();
        paineis::patientSearch = [] { return TDmPacientes::Busca_Pacientes(); };
        db::Query q(&DmDB->Trans);
        q.setSql(QStringLiteral("select cod_remedio from remedios order by cod_remedio"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            e->cods.push_back(q.field(0).asInteger());
        q.close();
        e->dialogo = std::make_unique<TFGerar_Receita_Remedio>();
        e->dialogo->show();
        QApplication::processEvents();
        return e;
    }();
    return *r;
}

void ReceitaRemedios(benchmark::State &state, int remedios)
{
    Receita &r = receita();
    TFGerar_Receita_Remedio *d = r.dialogo.get();
    for (auto _ : state) {
        d->MeReceita->clear();
        d->MeNomes->clear();
        for (int i = 0; i < remedios; ++i)
            if (!d->Adiciona_Remedio(r.cods.at(size_t(i))))
                state.SkipWithError("medicine not added");
        QApplication::processEvents();
    }
    state.counters["names"] = double(d->MeNomes->toPlainText().size());
}

// The same medicines added one at a time, as double clicks on the search's
// rows add them: each row chosen, its double click handled, and the event
// loop's turn before the next (the window drawn with what was added).
void ReceitaDuploClique(benchmark::State &state, int remedios)
{
    Receita &r = receita();
    TFGerar_Receita_Remedio *d = r.dialogo.get();
    db::Query &busca = DmRemedios->Qy_Lista_Pesquisa;
    busca.fetchAll();
    if (busca.fetchedCount() < remedios) {
        state.SkipWithError("the search lists too few medicines");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        d->MeReceita->clear();
        d->MeNomes->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 1; i <= remedios; ++i) {
            busca.setRecNo(i);
            emit d->GridRemedios->doubleClicked(d->GridRemedios->currentIndex());
            QApplication::processEvents();
        }
    }
    state.counters["names"] = double(d->MeNomes->toPlainText().size());
}

} // namespace

// The growth of a path is the growth of the work it does, so it is measured
// in the processor time of the process (the database engine runs in it):
// on a shared machine the wall clock of one repetition varied three times
// over with what the others ran. Seven repetitions of each size,
// interleaved as tools/bench.sh runs them, and the least of each: the time
// the others' work (caches emptied between two time slices) added least to.
#define GROWTH(...)                                                                                                   \
    BENCHMARK_CAPTURE(__VA_ARGS__)                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                               \
        ->MeasureProcessCPUTime()                                                                                     \
        ->Repetitions(7)                                                                                              \
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
GROWTH(GradeValores, n, 50);
GROWTH(GradeValores, n4, 200);
// The exports and the .xls writer handle many cells, each with its text,
// and past the processor's caches every step waits on memory; on a busy
// machine each time slice also starts with caches another process emptied,
// so the time per cell rises with the size though every step is one pass:
// the CSV export grew 4 to 8 times from 2,500 to 10,000 rows of 8 columns,
// 7 to 13 times from 5,000 to 20,000, and keeping each distinct text once,
// as the .xls file's string table needs, costs 2 to 3 times as much per text
// at 50,000 texts as at 12,500 (the writer with numbers alone costs the same
// per cell from 6,250 to 200,000 cells). So each of them is held to the
// growth of its floor, the least work of its kind on the same cells, rather
// than to 4: what the path does beyond its floor must grow no faster.
// The .xls paths run at half the CSV export's rows.
GROWTH(PisoExportaGrade, csv_n, 2500, false);
GROWTH(PisoExportaGrade, csv_n4, 10000, false);
GROWTH(ExportaGrade, csv_n, 2500, 3);
GROWTH(ExportaGrade, csv_n4, 10000, 3);
GROWTH(PisoExportaGrade, xls_n, 1250, true);
GROWTH(PisoExportaGrade, xls_n4, 5000, true);
GROWTH(ExportaGrade, xls_n, 1250, 1);
GROWTH(ExportaGrade, xls_n4, 5000, 1);
GROWTH(PisoPlanilhaXls, n, 1250);
GROWTH(PisoPlanilhaXls, n4, 5000);
GROWTH(PlanilhaXls, n, 1250);
GROWTH(PlanilhaXls, n4, 5000);
GROWTH(QuebraTexto, n, 500);
GROWTH(QuebraTexto, n4, 2000);
GROWTH(FichaEvolucao, n, 500);
GROWTH(FichaEvolucao, n4, 2000);
GROWTH(RelatorioConsultas, n, 2000);
GROWTH(RelatorioConsultas, n4, 8000);
GROWTH(ReceitaRemedios, n, kRemedios / 4);
GROWTH(ReceitaRemedios, n4, kRemedios);
// Adds one at a time draw the dialog after each, and Qt's raster engine
// hands large fills to its pool of threads, whose waits add processor time
// that follows the window's size, not the names: the time taken here is the
// main thread's, which does every add's work. Each add is short and its
// drawing varies with what the machine runs besides, so the least of 15
// repetitions.
#define GROWTH_MAIN_THREAD(...)                                                                                       \
    BENCHMARK_CAPTURE(__VA_ARGS__)                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                               \
        ->Repetitions(15)                                                                                             \
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
GROWTH_MAIN_THREAD(ReceitaDuploClique, n, kRemedios / 4);
GROWTH_MAIN_THREAD(ReceitaDuploClique, n4, kRemedios);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pasta = &dir;
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter("min", bench::Reporter::Clock::Processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each ratio is the least processor time at 4n over the least at n: 4 is
    // linear, 16 quadratic. The limit, 6, leaves room for what memory and a
    // busy machine add to the larger size, and still fails anything that
    // searches a list inside a loop over the rows (that grows by 16).
    auto crescimento = [&](const std::string &base) {
        const bool captura = base.find('/') != std::string::npos;
        return std::make_pair(base + (captura ? "_n4" : "/n4"), base + (captura ? "_n" : "/n"));
    };
    for (const char *nome : {"GradeValores", "QuebraTexto", "FichaEvolucao", "RelatorioConsultas", "ReceitaRemedios"}) {
        const auto [n4, n] = crescimento(nome);
        reporter.check(n4.c_str(), n.c_str(), 6.0);
    }
    // Adds one at a time each also draw the dialog, the same work at either
    // size, which hides part of a growing cost: adds that laid the names box
    // out whole each time grew 6.4 to 6.9 times here on a busy machine,
    // linear ones 3.8 to 4.9. 5.5 tells them apart.
    {
        const auto [n4, n] = crescimento("ReceitaDuploClique");
        reporter.check(n4.c_str(), n.c_str(), 5.5);
    }
    // Each against its floor: what the path does beyond the floor (the
    // export's copy of the grid and its escapes, the file's records and the
    // pieces of its string table) is one pass over what the floor holds, so
    // the path grows as its floor does; 1.5 is room for a busy machine.
    for (const auto &[caminho, piso] : {std::pair<const char *, const char *>{"ExportaGrade/csv", "PisoExportaGrade/csv"},
                                        {"ExportaGrade/xls", "PisoExportaGrade/xls"},
                                        {"PlanilhaXls", "PisoPlanilhaXls"}}) {
        const auto [c4, c] = crescimento(caminho);
        const auto [f4, f] = crescimento(piso);
        if (reporter.time(c4) > 0 && reporter.time(c) > 0 && reporter.time(f4) > 0 && reporter.time(f) > 0)
            bench::limits().check(std::string(caminho) + " growth / its floor's growth", reporter.time(c4) / reporter.time(c),
                                  reporter.time(f4) / reporter.time(f), 1.5);
    }
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
