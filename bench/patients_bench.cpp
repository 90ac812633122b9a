// The patient register with 100,000 patients: the list's search by name
// (the first screen of rows, then the total the list counts once that
// screen is shown) and opening a patient in the form, each against the very
// statements the program ran for it, run bare on the database layer in the
// same run (the form's reads also shown in a bare form of plain widgets).
// The ratios are checked at the end against their limits.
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
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractTableModel>
#include <QTableView>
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

// The least a table view needs of a list read: its rows as the query holds them.
class ModeloCru : public QAbstractTableModel
{
public:
    void mostra(const db::Query *q)
    {
        beginResetModel();
        lista = q;
        endResetModel();
    }
    int rowCount(const QModelIndex & = {}) const override { return lista ? lista->fetchedCount() : 0; }
    int columnCount(const QModelIndex & = {}) const override { return lista ? lista->fieldCount() : 0; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? lista->valueAt(i.row(), i.column()) : QVariant();
    }

private:
    const db::Query *lista = nullptr;
};

// A bare form of plain Qt widgets the floor fills as the form fills its
// own: a line edit for each column of the patient's row and a table view
// for each list the form shows, over what was read, then shown.
struct FormularioCru
{
    explicit FormularioCru(int listas)
    {
        auto *grade = new QGridLayout(&janela);
        grade->addLayout(campos, 0, 0, 1, 2);
        for (int t = 0; t < listas; ++t) {
            modelos.push_back(std::make_unique<ModeloCru>());
            auto *v = new QTableView(&janela);
            v->setModel(modelos.back().get());
            grade->addWidget(v, 1 + t / 2, t % 2);
        }
        janela.resize(1000, 650);
    }
    // The row's values into the line edits, made on the first call.
    void preencheLinha(const db::Query &q)
    {
        while (int(linhas.size()) < q.fieldCount()) {
            linhas.push_back(new QLineEdit(&janela));
            campos->addRow(QStringLiteral("Campo %1").arg(linhas.size()), linhas.back());
        }
        for (int c = 0; c < q.fieldCount(); ++c)
            linhas[size_t(c)]->setText(q.valueAt(0, c).toString());
    }
    QDialog janela;
    QFormLayout *campos = new QFormLayout;
    std::vector<QLineEdit *> linhas;
    std::vector<std::unique_ptr<ModeloCru>> modelos;
};

// The reads the form does, bare, each the statement the form ran: the soft
// lock (a session variable set in a short transaction of its own), the
// plans, the row, the procedures, the reminders, the photographs, the
// attachments, the laboratory and the physical values (tests, dates,
// values), and the automatic save's interval; what was read is put into a
// bare form of plain widgets, which is shown and hidden as the form is.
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
    std::vector<db::Query *> listas{&planos, &ex, &le, &fotos, &arquivos};
    for (auto &g : grades) {
        listas.push_back(&g->datas);
        listas.push_back(&g->valores);
    }
    FormularioCru cru(int(listas.size()));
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
        cru.preencheLinha(row);
        for (size_t t = 0; t < listas.size(); ++t)
            cru.modelos[t]->mostra(listas[t]);
        cru.janela.show();
        cru.janela.hide();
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
    // The floor reads the same rows and shows them in a bare form of plain
    // widgets (a line edit per column, a table view per list); beyond it the
    // form restores its ticks and placement, fills the plans box, builds its
    // value grids cell by cell, and sizes its lists as it is shown.
    reporter.check("AbrePaciente", "LeiturasCruas", 3.0);
    benchmark::Shutdown();
    return bench::limits().exitCode();
}
