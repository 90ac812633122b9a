// How the paths that handle a practice's data in bulk grow with it: each is
// run on an input of n and of 4n, and the ratio of the two times is printed.
// A path whose cost follows its input gives about 4; one that searches a list
// inside a loop over the same rows gives about 16.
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
#include "printing/dmimpressao.h"
#include "reports/relatorios/relatorios.h"
#include <QApplication>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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
                " 'AMOXICILINA ' || (100 + :i) || ' MG', :g, 'ORAL', 'AMOXICILINA TRI-HIDRATADA',"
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

// ---- the .xls writer alone, every cell a different text

void PlanilhaXls(benchmark::State &state, int linhas)
{
    for (auto _ : state) {
        sheet::XlsWriter w;
        for (int r = 0; r < linhas; ++r)
            for (int c = 0; c < 10; ++c)
                w.setText(r, c, QStringLiteral("CELULA %1 %2").arg(r).arg(c));
        benchmark::DoNotOptimize(w.toBytes());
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
        paineis::patientList = [] { return &DmPacientes->Qy_Pacientes; };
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

} // namespace

BENCHMARK_CAPTURE(GradeValores, n, 50)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(GradeValores, n4, 200)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(ExportaGrade, csv_n, 5000, 3)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(ExportaGrade, csv_n4, 20000, 3)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(ExportaGrade, xls_n, 1250, 1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(ExportaGrade, xls_n4, 5000, 1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(PlanilhaXls, n, 1250)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(PlanilhaXls, n4, 5000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(QuebraTexto, n, 500)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(QuebraTexto, n4, 2000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(FichaEvolucao, n, 500)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(FichaEvolucao, n4, 2000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(RelatorioConsultas, n, 2000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(RelatorioConsultas, n4, 8000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_CAPTURE(ReceitaRemedios, n, kRemedios / 4)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(ReceitaRemedios, n4, kRemedios)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pasta = &dir;
    benchmark::Initialize(&argc, argv);
    bench::Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    // Each ratio is the time at 4n over the time at n: about 4 is linear, 16
    // quadratic. The .xls paths run at a quarter of the CSV export's rows:
    // each of their steps is one pass, but from about 100,000 cells on their
    // cells and distinct texts outgrow the processor's caches and the ratio
    // shows the memory, not the work (6 to 8 at 5,000 and 20,000 rows).
    // Each time is the median of its repetitions, so one slow run on a busy
    // machine does not make a ratio; a ratio past its limit fails the run.
    bool dentro = true;
    for (const char *nome : {"GradeValores", "ExportaGrade/csv", "ExportaGrade/xls", "PlanilhaXls", "QuebraTexto",
                             "FichaEvolucao", "RelatorioConsultas", "ReceitaRemedios"}) {
        const std::string raiz(nome);
        const bool captura = raiz.find('/') != std::string::npos;
        const std::string n = raiz + (captura ? "_n" : "/n"), n4 = raiz + (captura ? "_n4" : "/n4");
        dentro = relator.razao(n4.c_str(), n.c_str(), 6.0) && dentro;
    }
    benchmark::Shutdown();
    return dentro ? 0 : 1;
}
