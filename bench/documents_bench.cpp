// A one-page prescription from the hand-over to a written PDF (model of 20
// objects, a body of 30 lines, one patient), against a bare QPdfWriter that
// draws the same texts, bars and picture at the same places.
#include "bench/support/bench_support.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "printing/dmimpressao.h"
#include "printing/models/campos_impressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/models/qrimpressao.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "schema/schema.h"
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// One temporary directory for the whole run: the database and both PDFs are written into it, made
// on the first call and kept as long as the program runs.
QTemporaryDir &pasta()
{
    static QTemporaryDir d;
    return d;
}

// The connection, the data modules and the codes of the rows both benchmarks print from, built
// once by ambiente().
struct Ambiente
{
    TDmDB dm;
    TFUtil util;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TdmImpressao> impressao;
    int modelo = 0, paciente = 0, medico = 0;
    QString corpo;
};

// Runs an insert with a returning clause and gives back its first field, such as the new
// cod_usuario, then closes the query so the same query can take the next statement.
int insere(db::Query &q)
{
    q.execSql();
    const int cod = q.field(0).asInteger();
    q.close();
    return cod;
}

Ambiente &ambiente()
{
    // Built on the first call only; every later call returns the same practice, so the database
    // and its model are made once for both benchmarks.
    static Ambiente *a = [] {
        auto *e = new Ambiente;
        const QString path = pasta().path() + QStringLiteral("/bench.fdb");
        schema::createPracticeDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe"));
        // The globals point at this practice and the database is open before the patient and
        // printing modules are made.
        DmDB = &e->dm;
        FUtil = &e->util;
        e->dm.Caminho_Base = path;
        e->dm.Db.open();
        e->pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = e->pacientes.get();
        e->impressao = std::make_unique<TdmImpressao>();
        dmImpressao = e->impressao.get();

        // The doctor and the patient are written in Trans_Up and committed before the model is
        // saved and printed from.
        db::Query q(&DmDB->Trans_Up);
        q.setSql(QStringLiteral("insert into usuarios (nome, descricao, crm, especialidade) values "
                                "('DR. PAULO MENDES', 'M', 'CRM 5555', 'CLÍNICA GERAL') returning cod_usuario"));
        e->medico = insere(q);
        q.setSql(QStringLiteral("insert into pacientes (nome, sexo, endereco, cidade, fone) values "
                                "('MARIA DA SILVA', 'F', 'RUA DAS FLORES, 10', 'CAMPINAS', '(19) 3232-1111') returning cod"));
        e->paciente = insere(q);
        DmDB->Trans_Up.commit();

        // 20 objects: the body block, 11 fixed texts, 5 placeholders, 2 bars
        // and a logo.
        std::vector<TdmImpressao::Objeto> objetos;
        // Each object is stored as the word for its type with its encoded state, the form
        // Salva_Modelo takes.
        auto poe = [&objetos](const ObjetoModelo &o) { objetos.push_back({Palavra_Tipo(o.tipo), Estado_Objeto(o)}); };
        ObjetoModelo espaco = ObjetoModelo::Novo(TipoObjeto::Espaco);
        espaco.left = 40; espaco.top = 150; espaco.width = 640; espaco.height = 700;
        espaco.fonteEscolhida = true; espaco.fonte.family = QStringLiteral("Arial"); espaco.fonte.pointSize = 12;
        poe(espaco);
        for (int i = 0; i < 11; ++i) {
            ObjetoModelo t = ObjetoModelo::Novo(TipoObjeto::Texto, QStringLiteral("Texto%1").arg(i));
            // Two columns of fixed texts: i = 3 gives left 40 + 350 = 390 and top 20 + 1 * 18 =
            // 38.
            t.tag = i; t.left = 40 + (i % 2) * 350; t.top = 20 + (i / 2) * 18;
            t.caption = QStringLiteral("Clínica São José - linha fixa %1").arg(i);
            poe(t);
        }
        const char *campos[] = {"<Paciente>", "<Endereço>", "<Telefone>", "<Médico>", "<Número da Via>"};
        for (int i = 0; i < 5; ++i) {
            ObjetoModelo b = ObjetoModelo::Novo(TipoObjeto::Banco, QStringLiteral("Banco%1").arg(i));
            // The placeholders sit in one row at top 880: i = 4 gives left 40 + 4 * 130 = 560.
            b.tag = i; b.left = 40 + i * 130; b.top = 880; b.caption = QString::fromUtf8(campos[i]);
            poe(b);
        }
        for (int i = 0; i < 2; ++i) {
            ObjetoModelo l = ObjetoModelo::Novo(TipoObjeto::Linha, QStringLiteral("Linha%1").arg(i));
            // Bars at top 130 and 870, 640 wide, just above and below the body block, which runs
            // from 150 to 850.
            l.tag = i; l.left = 40; l.top = 130 + i * 740; l.width = 640;
            poe(l);
        }
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        // The logo is encoded as JPG into memory, since the figure takes its picture as bytes.
        QByteArray jpg;
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        logo.save(&b, "JPG");
        ObjetoModelo f = ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("Figura0"));
        f.left = 560; f.top = 10; f.width = 120; f.height = 60; f.defineFigura(jpg);
        poe(f);
        // The model's code is what every Gera call below reads its objects back by.
        e->modelo = dmImpressao->Salva_Modelo(0, 10, 10, 10, 10, 1, QStringLiteral("RECEITA"), QStringLiteral("I"), objetos);

        QStringList linhas;
        for (int i = 1; i <= 30; ++i)
            linhas << QStringLiteral("%1. Medicamento número %1 - tomar um comprimido de 8 em 8 horas").arg(i);
        // Thirty lines joined by newlines, the body the hand-over lays out in the body block.
        e->corpo = linhas.join(QLatin1Char('\n'));

        // The placeholders are filled through these two functions, which ask DmPacientes for the
        // patient's and the doctor's fields.
        placeholderSource() = {[](std::optional<int> c) { return DmPacientes->patientPlaceholders(c); },
                               [](std::optional<int> c) { return DmPacientes->doctorPlaceholders(c); }};
        const int medico = e->medico;
        // The session's user is the doctor written above.
        LoggedUser &logado = session().Usuario_Logado;
        logado.Cod = medico;
        logado.Nome = QStringLiteral("DR. PAULO MENDES");
        logado.Descricao = QStringLiteral("M");
        return e;
    }();
    return *a;
}

void HandOverToPdf(benchmark::State &state)
{
    Ambiente &e = ambiente();
    // Every iteration writes over the same file.
    const QString arquivo = pasta().path() + QStringLiteral("/documento.pdf");
    report::Document doc;
    for (auto _ : state) {
        // The document is kept outside the loop so the counters below can read the last one.
        doc = TQrImpressao::Gera({e.modelo, e.corpo, e.paciente, QString(), false}).Documento;
        report::writePdf(doc, arquivo);
    }
    state.counters["pages"] = doc.pageCount();
    // With no page there are no items to count, so 0.
    state.counters["items"] = doc.pageCount() ? double(doc.pages[0].items.size()) : 0;
}

// The floor: the same page drawn straight with QPdfWriter and QPainter.
void BareQPdfWriter(benchmark::State &state)
{
    Ambiente &e = ambiente();
    // Generated once, outside the timing: the floor draws exactly the items the hand-over
    // produced, and only the drawing and writing are measured.
    const report::Document doc = TQrImpressao::Gera({e.modelo, e.corpo, e.paciente, QString(), false}).Documento;
    const report::Page &pagina = doc.pages.at(0);
    const QString arquivo = pasta().path() + QStringLiteral("/bare.pdf");
    for (auto _ : state) {
        QPdfWriter w(arquivo);
        w.setResolution(1200);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&w);
        // Item places are in units of 1/96 inch; at 1200 dpi the painter scales them by 12.5, so a
        // rect 640 wide covers 8000 device units.
        p.scale(1200 / 96.0, 1200 / 96.0);
        for (const report::Item &i : pagina.items) {
            if (i.kind == report::ItemKind::Text) {
                QFont f(report::aliasedFamily(i.font.family));
                // The painter's scale also enlarges text, so the size is divided by 12.5 first: a
                // 12-point font is set at 0.96 and drawn at 12.
                f.setPointSizeF(i.font.pointSize * 96.0 / 1200);
                f.setBold(i.font.bold);
                p.setFont(f);
                p.drawText(i.rect, Qt::AlignLeft | Qt::AlignTop, i.text);
            } else if (i.kind == report::ItemKind::Rect) {
                p.fillRect(i.rect, Qt::black);
            } else if (i.kind == report::ItemKind::Picture) {
                p.drawImage(i.rect, i.image);
            }
        }
        // Ends the page and the file before the writer goes out of scope at the end of the
        // iteration.
        p.end();
    }
}

} // namespace

// Interleaved repetitions, so a burst of load does not favour either side.
BENCHMARK(BareQPdfWriter)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(HandOverToPdf)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    // Offscreen, so the application and its fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Beyond drawing the same page, the hand-over reads the model's objects
    // from the database, decodes their stored states, lays the texts out
    // (wrapping the body) and builds the page list the preview shows too.
    reporter.check("HandOverToPdf", "BareQPdfWriter", 2.0);
    return bench::limits().exitCode();
}
