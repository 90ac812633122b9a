// The patient list of a practice of 100,000 patients, as the receptionist
// uses it many times a day: opening the list, an empty search and the
// searches by each field, against one floor measured in the same run: the
// first screen of rows read bare on Firebird's interface in the order of the
// patients' name index. Opening the list and the empty search are measured
// up to their first screen and held to 3 times the floor; the total of a
// long list is counted right after that screen is shown, and is measured as
// well (AbreListaComTotal, and every search with its total). The ratios are
// printed at the end.
#include "bench/support/bench_support.h"
#include "clinical/dmexames.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/frconvenios.h"
#include "patients/frpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

constexpr int kPacientes = 100000;
constexpr int kTela = 40;  // rows of the first screen
int medico = 0;            // the first of three doctors, a third of the patients each

QString databasePath()
{
    static const QString path = bench::novaBase(QStringLiteral("lista_pacientes.fdb"), [](db::Database &d) {
        for (const char *nome : {"DR ANTONIO", "DRA BEATRIZ", "DR CARLOS"})
            d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('%1', 'M')").arg(QLatin1String(nome)));
        // Names as a practice has them: a few hundred first and last names
        // repeated, so a search by a name finds many patients; a tenth in
        // the black list; a tenth with an appointment-free city of their own.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare m integer; begin"
            " select min(cod_usuario) from usuarios where descricao = 'M' into :m;"
            " while (i < %1) do begin"
            "  insert into PACIENTES (NOME, CONVENIO, FONE, CELULAR, NUM_REGISTRO, CIDADE, BAIRRO, ENDERECO, EMAIL,"
            "   COD_MEDICO, DATA_NASC, LISTA_NEGRA)"
            "  values (trim(decode(mod(:i * 7, 11), 0, 'ANA', 1, 'JOSE', 2, 'MARIA', 3, 'JOAO', 4, 'ANTONIO', 5, 'FRANCISCA',"
            "    6, 'CARLOS', 7, 'PAULO', 8, 'LUCAS', 9, 'LUIZ', 10, 'JULIANA')) || ' ' ||"
            "   trim(decode(mod(:i * 13, 17), 0, 'SILVA', 1, 'SANTOS', 2, 'OLIVEIRA', 3, 'SOUZA', 4, 'RODRIGUES', 5, 'FERREIRA',"
            "    6, 'ALVES', 7, 'PEREIRA', 8, 'LIMA', 9, 'GOMES', 10, 'COSTA', 11, 'RIBEIRO', 12, 'MARTINS', 13, 'CARVALHO',"
            "    14, 'ALMEIDA', 15, 'LOPES', 16, 'SOARES')) || ' ' || lpad(:i, 6, '0'),"
            "   'PLANO ' || mod(:i, 20), '(11)12345678', '(11)99998888', :i,"
            "   case when mod(:i, 10) = 0 then 'CAMPINAS' else 'SAO PAULO' end, 'CENTRO', 'RUA DAS FLORES ' || :i,"
            "   'paciente' || :i || '@exemplo.com', :m + mod(:i, 3), dateadd(mod(:i, 30000) day to date '1930-01-01'),"
            "   case when mod(:i, 10) = 3 then 'S' else 'N' end);"
            "  i = i + 1; end end").arg(kPacientes));
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 20) do begin"
            " insert into CONVENIOS (CONVENIO) values ('PLANO ' || :i); i = i + 1; end end"));
        // A practice's indexes know how their keys spread (a restored or
        // long-used database does), so the engine chooses its plans as it
        // would there.
        d.executeImmediate(QStringLiteral(
            "execute block as declare n varchar(63); begin"
            " for select trim(rdb$index_name) from rdb$indices where rdb$relation_name in ('PACIENTES', 'USUARIOS')"
            "  into :n do execute statement 'set statistics index ' || :n; end"));
    });
    return path;
}

// The program's modules over the benchmark database, made once.
struct Programa
{
    Programa()
    {
        dm = std::make_unique<TDmDB>();
        DmDB = dm.get();
        dm->Caminho_Base = databasePath();
        util = std::make_unique<TFUtil>();
        FUtil = util.get();
        usuarios = std::make_unique<TDmUsuarios>();
        DmUsuarios = usuarios.get();
        opcoes = std::make_unique<TDmOpcoes>();
        DmOpcoes = opcoes.get();
        logs = std::make_unique<TDmLogs>();
        DmLogs = logs.get();
        exames = std::make_unique<TDmExames>();
        DmExames = exames.get();
        pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = pacientes.get();
        convenios = std::make_unique<TDmConvenios>();
        DmConvenios = convenios.get();
        principal = std::make_unique<TFPrincipal>();
        principal->LsConfig = QStringList{databasePath(), QString(), QString()};
        principal->Usuario_Administrador = true;
        ui::Messages::setResponder([](const ui::ShownMessage &) { return ui::ModalResult::No; });
        DmConvenios->Qy_Convenios.open();
        frame = new TFrPacientes(principal.get());
        FrPacientes = frame;
        db::Query m(&dm->Trans);
        m.setSql(QStringLiteral("select min(cod_usuario) from usuarios where descricao = 'M'"));
        m.open();
        medico = m.field(0).asInteger();
    }
    std::unique_ptr<TDmDB> dm;
    std::unique_ptr<TFUtil> util;
    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmOpcoes> opcoes;
    std::unique_ptr<TDmLogs> logs;
    std::unique_ptr<TDmExames> exames;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    std::unique_ptr<TFPrincipal> principal;
    TFrPacientes *frame = nullptr;
};

Programa &programa()
{
    static Programa p;
    return p;
}

// ---- the floor: the first screen read bare in the order of the name index

void PisoIndiceNome(benchmark::State &state)
{
    bench::Direto d(databasePath());
    Firebird::ITransaction *tra = d.transacao(true);
    {
        bench::Instrucao lista(d, tra,
                               "select p.COD, p.NOME, p.DATA_NASC, p.SEXO, p.FONE, p.CELULAR, p.CONVENIO,"
                               " (select u.nome from usuarios u where u.cod_usuario = p.cod_medico) as medico,"
                               " p.endereco, p.cep, p.bairro, p.cidade, p.estado, p.EMAIL, p.FONES_ANTIGO"
                               " from PACIENTES p where p.cod + 0 > 0 order by p.nome");
        int linhas = 0;
        for (auto _ : state) {
            Firebird::IResultSet *rs = lista.abre();
            for (linhas = 0; linhas < kTela && rs->fetchNext(&d.st, lista.saida.data()) == Firebird::IStatus::RESULT_OK;)
                ++linhas;
            rs->close(&d.st);
        }
        state.counters["rows"] = linhas;
    }
    tra->commit(&d.st);
}

// ---- the program: the list up to its first screen and its total

// Each starts from the list with every search field empty.
void limpa()
{
    Programa &p = programa();
    p.frame->Inicializa();
    p.frame->BtLimpar->click();
}

// The list up to its first screen; the total of a long list is counted
// right after, from the event loop: with comTotal that count is measured too.
void primeiraTela(benchmark::State &state, const std::function<void()> &acao, bool comTotal)
{
    Programa &p = programa();
    int total = 0;
    for (auto _ : state) {
        acao();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        if (!comTotal)
            state.PauseTiming();
        QCoreApplication::processEvents();
        if (!comTotal)
            state.ResumeTiming();
        total = p.frame->lbtotal->text().trimmed().toInt();
    }
    state.counters["rows"] = total;
}

// The main window shows the frame again: the list reloads as it was left.
void AbreLista(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->Inicializa(); }, false);
}
void AbreListaComTotal(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->Inicializa(); }, true);
}

// "Pesquisar" with nothing typed: every patient.
void PesquisaVazia(benchmark::State &state)
{
    limpa();
    primeiraTela(state, [] { FrPacientes->BtPesquisar->click(); }, false);
}

// "Pesquisar" with one field filled, the total included.
void Pesquisa(benchmark::State &state, const std::function<void()> &preenche)
{
    limpa();
    preenche();
    primeiraTela(state, [] { FrPacientes->BtPesquisar->click(); }, true);
}

void PesquisaNome(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNome->setText(QStringLiteral("MARIA SOUZA")); }); }
void PesquisaNomeRaro(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNome->setText(QStringLiteral("SILVA 00012")); }); }
void PesquisaRegistro(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdNum_Registro->setText(QStringLiteral("777")); }); }
void PesquisaCidade(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdCidade->setText(QStringLiteral("CAMPI")); }); }
void PesquisaMedico(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->EdMedico->setKeyValue(medico); }); }
void PesquisaListaNegra(benchmark::State &state) { Pesquisa(state, [] { FrPacientes->ckLista_negra->setChecked(true); }); }
void PesquisaConvenio(benchmark::State &state)
{
    Pesquisa(state, [] {
        FrPacientes->EdConvenio->setCurrentIndex(FrPacientes->EdConvenio->findText(QStringLiteral("PLANO 7")));
    });
}

} // namespace

// Interleaved repetitions, so a cold cache does not favour either side.
BENCHMARK(PisoIndiceNome)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(AbreLista)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(AbreListaComTotal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaVazia)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaNome)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaNomeRaro)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaRegistro)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaCidade)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaMedico)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaListaNegra)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PesquisaConvenio)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    // The median of the repetitions.
    relator.razao("AbreLista", "PisoIndiceNome", 3.0);
    relator.razao("PesquisaVazia", "PisoIndiceNome", 3.0);
    for (const char *b : {"AbreListaComTotal", "PesquisaNome", "PesquisaNomeRaro", "PesquisaRegistro", "PesquisaCidade", "PesquisaMedico",
                          "PesquisaListaNegra", "PesquisaConvenio"})
        relator.razao(b, "PisoIndiceNome");
    benchmark::Shutdown();
    return 0;
}
