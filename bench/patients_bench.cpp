// The patient register with 100,000 patients: the list's search by name
// (the first screen of rows, then the total the list counts once that
// screen is shown) and opening a patient in the form, each against the very
// statements the program ran for it, run bare on the database layer in the
// same run. The ratios are checked at the end against their limits.
#include "bench/support/bench_support.h"
#include "bench/support/pratica.h"
#include "core/shell/dmdb.h"
#include "patients/cad_pacientes.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/frconvenios.h"
#include "patients/fotos/dmfotos.h"
#include "patients/frpacientes.h"
#include "patients/valores/grade_valores.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kPacientes = 100000;
constexpr int kTela = 40;           // rows of the first screen
const QString kBusca = QStringLiteral("PACIENTE 0004");  // what the receptionist types

const int pacienteAberto = kPacientes / 2;  // a code half-way through the practice

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("pacientes.fdb"), [](db::Database &d) {
        bench::preenchePacientes(d, kPacientes, QStringLiteral("'PACIENTE ' || lpad(:i, 6, '0')"));
        // The patient opened in the form, with a page of procedures and reminders.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 30) do begin"
            " insert into EXAMES_PACIENTES (COD_PACIENTE, COD_EXAME, DATA, COD_MEDICO) values (%1, 1, dateadd(-:i day to current_date), -1);"
            " insert into LEMBRETES_PACIENTES (COD_PACIENTE, COD_MEDICO, DATA, MOTIVO) values (%1, -1, current_date, 'RETORNO');"
            " i = i + 1; end end").arg(pacienteAberto));
    });
    return path;
}

bench::Programa &programa()
{
    static bench::Programa p(databasePath());
    return p;
}

// ---- the list search

void BuscaNaLista(benchmark::State &state)
{
    bench::Programa &p = programa();
    p.frame->Inicializa();
    p.frame->EdNome->setText(kBusca);
    int total = 0;
    bool contado = false;
    for (auto _ : state) {
        p.frame->Atualiza_Lista();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        // The total is counted once the first screen is shown, from the
        // event loop.
        QCoreApplication::processEvents();
        contado = !p.frame->lbtotal->text().contains(QStringLiteral("..."));
        total = p.frame->lbtotal->text().trimmed().toInt();
    }
    // The floor counts; so must the program.
    if (!contado)
        state.SkipWithError("the list's total was not counted");
    state.counters["rows"] = total;
}

// The list's statement for the search, as the list ran it, up to the rows
// the list reads for its first screen (one more than a screen tells it
// whether the list ends there), then the count the list makes of it unless
// the list ended within that screen.
void BuscaCrua(benchmark::State &state)
{
    bench::Programa &p = programa();
    p.frame->Inicializa();
    p.frame->EdNome->setText(kBusca);
    p.frame->Atualiza_Lista();
    QCoreApplication::processEvents();
    const db::Query &programa = DmPacientes->Qy_Lista;
    db::Query lista(&p.dm->Trans), conta(&p.dm->Trans);
    lista.setSqlLines(programa.sqlLines());
    conta.setSqlLines(bench::listCountLines(programa.sqlLines()));
    int total = 0;
    for (auto _ : state) {
        lista.close();
        for (const QString &nome : lista.paramNames())
            lista.setParam(nome, programa.param(nome));
        lista.open();
        lista.fetchTo(kTela + 1);
        // A list that ends within its first screen is its own total.
        if (lista.allFetched()) {
            total = lista.fetchedCount();
            continue;
        }
        conta.close();
        for (const QString &nome : conta.paramNames())
            conta.setParam(nome, programa.param(nome));
        conta.open();
        total = conta.field(0).asInteger();
    }
    state.counters["rows"] = total;
}

// ---- opening a patient

// The form, made and once opened on the patient, so its statements are as
// it runs them.
TFCad_Pacientes *formulario()
{
    static TFCad_Pacientes *f = [] {
        programa();
        TFCad_Pacientes *n = Cria_FCad_Pacientes();
        n->Carrega_Campos(false, false, false, pacienteAberto, QStringLiteral("Alterar"));
        n->show();
        n->hide();
        return n;
    }();
    return f;
}

void AbrePaciente(benchmark::State &state)
{
    TFCad_Pacientes *f = formulario();
    for (auto _ : state) {
        f->Carrega_Campos(false, false, false, pacienteAberto, QStringLiteral("Alterar"));
        f->show();
        // Every row of both lists, as the bare reads take them.
        DmPacientes->Qy_Lista_Exames.fetchAll();
        DmPacientes->Qy_lista_lembretes.fetchAll();
        f->hide();
    }
    state.counters["procedimentos"] = DmPacientes->Qy_Lista_Exames.fetchedCount();
}

// The reads the form does, bare, each the statement the form ran: the soft
// lock (a session variable set in a short transaction of its own), the
// plans, the row, the procedures, the reminders, the photographs, the
// attachments, the laboratory and the physical values (tests, dates,
// values), and the automatic save's interval.
void LeiturasCruas(benchmark::State &state)
{
    bench::Programa &p = programa();
    formulario();
    // The form's own unit of work, as it reads its lists.
    db::Transaction pend(&p.dm->Db);
    pend.setParams(DmPacientes->Trans_Exames_Pacientes.params());
    db::Query planos(&p.dm->Trans), row(&p.dm->Trans), op(&p.dm->Trans), ex(&pend), le(&pend), fotos(&pend),
        arquivos(&pend);
    planos.setSqlLines(DmConvenios->Qy_convenios2.sqlLines());
    row.setSqlLines(DmPacientes->Qy_get_dados.sqlLines());
    op.setSql(QStringLiteral("select tempo_salvar_paciente from opcoes where cod_opcao = 0"));
    ex.setSqlLines(DmPacientes->Qy_Lista_Exames.sqlLines());
    le.setSqlLines(DmPacientes->Qy_lista_lembretes.sqlLines());
    fotos.setSqlLines(DmFotos->Qy_Lista.sqlLines());
    arquivos.setSqlLines(DmPacientes->Qy_arquivos.sqlLines());
    struct Grade
    {
        Grade(db::Transaction *catalogo, db::Transaction *paciente) : testes(catalogo), datas(paciente), valores(paciente) {}
        db::Query testes, datas, valores;
    };
    std::vector<std::unique_ptr<Grade>> grades;
    for (const TGrade_Valores::Definicao *d : {&TGrade_Valores::Laboratoriais, &TGrade_Valores::Fisicos}) {
        auto g = std::make_unique<Grade>(&p.dm->Trans, &pend);
        const QString chave = QString::fromLatin1(d->Chave), tabela = QString::fromLatin1(d->Tabela);
        g->testes.setSql(QStringLiteral("select %1, nome from %2 order by ordem").arg(chave, QString::fromLatin1(d->Catalogo)));
        g->datas.setSql(QStringLiteral("select data from %1 where cod_paciente = :p group by data order by data").arg(tabela));
        g->valores.setSql(QStringLiteral("select data, %1, valor, cod from %2 where cod_paciente = :p").arg(chave, tabela));
        grades.push_back(std::move(g));
    }
    auto le_tudo = [](db::Query &q, const char *param = nullptr) {
        q.close();
        if (param)
            q.setParam(QString::fromLatin1(param), pacienteAberto);
        q.open();
        q.fetchAll();
    };
    for (auto _ : state) {
        {
            db::Transaction lock(&p.dm->Db);
            lock.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
            db::firstValue(lock, QStringLiteral("select rdb$set_context('USER_SESSION', :n, :v) from rdb$database"),
                           {{QStringLiteral("n"), QStringLiteral("SALVORA_PACIENTE_%1").arg(pacienteAberto)},
                            {QStringLiteral("v"), QStringLiteral("S")}});
            lock.commit();
        }
        le_tudo(planos);
        le_tudo(row, "cod");
        le_tudo(ex, "cod_paciente");
        le_tudo(le, "cod_paciente");
        le_tudo(fotos, "cod_paciente");
        le_tudo(arquivos, "cod_paciente");
        for (auto &g : grades) {
            le_tudo(g->testes);
            le_tudo(g->datas, "p");
            le_tudo(g->valores, "p");
        }
        le_tudo(op);
    }
}

} // namespace

// Interleaved repetitions, so a cold cache does not favour either side.
BENCHMARK(BuscaCrua)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BuscaNaLista)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LeiturasCruas)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(AbrePaciente)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians of the repetitions.
    // Beyond the same statements the list prepares its count anew each time
    // and shows its first screen: small next to a search inside every name
    // (0.9 to 1.2 times the floor here; the room is for a busy machine).
    reporter.check("BuscaNaLista", "BuscaCrua", 2.0);
    // Beyond the same reads, the form restores its ticks and placement,
    // fills its fields and the plans box, and lays out and sizes its lists
    // and its value grids as it is shown: widget work the floor does not
    // have, about half the form's time in a profile (Qt's libraries 45%, the
    // engine 18%), so the form costs 3 to 5 times the bare reads.
    reporter.check("AbrePaciente", "LeiturasCruas", 6.0);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
