// What a print model's pictures cost: printing models of 4, 8 and 16
// photographs (1600 x 1200 JPEGs of about 2 MB each, drawn small) from the
// hand-over's generation, against the floor of decoding the same files at the
// same size straight from memory with QImageReader, in the same run. The
// cost must grow in a straight line with the bytes the model stores. Then
// the heavy model: 51 pictures of 13.5 MB each at 1 % (690 MB stored), which
// is refused in words before anything of it is fetched. Prints the ratios,
// the time per stored megabyte and the peak memory of the prints (the
// set-up's apart). In a sanitizer build run it with
// ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16: the set-up is kept for
// the whole run on purpose, and freed memory held in quarantine would count.
#include "bench/support/bench_support.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "printing/dmimpressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/models/qrimpressao.h"
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Noise compresses as badly as a photograph does.
QByteArray foto(quint32 semente)
{
    QImage img(1600, 1200, QImage::Format_RGB32);
    quint32 x = semente;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *linha = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int i = 0; i < img.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            linha[i] = 0xFF000000u | (x >> 8);
        }
    }
    QByteArray jpg;
    QBuffer b(&jpg);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 90);
    return jpg;
}

ObjetoModelo figura(int tag, int escala, const QByteArray &arquivo)
{
    ObjetoModelo f = ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("Figura%1").arg(tag));
    f.tag = tag;
    f.left = 20 * (tag % 30);
    f.top = 20 * (tag / 30);
    f.helpContext = escala;
    f.defineFigura(arquivo);
    const QSize d = f.tamanhoDesenho();
    f.width = d.width();
    f.height = d.height();
    return f;
}

struct Ambiente
{
    TDmDB dm;
    TFUtil util;
    std::unique_ptr<TdmImpressao> impressao;
    std::vector<QByteArray> fotos;
    std::map<int, int> modelos;       // pictures -> model
    std::map<int, qint64> guardado;   // pictures -> bytes stored
    int pesado = 0;
    qint64 guardadoPesado = 0;
};

Ambiente &ambiente()
{
    static Ambiente *a = [] {
        auto *e = new Ambiente;
        const QString path = bench::novaBase(QStringLiteral("figuras.fdb"));
        DmDB = &e->dm;
        FUtil = &e->util;
        e->dm.Caminho_Base = path;
        e->dm.Db.open();
        e->impressao = std::make_unique<TdmImpressao>();
        dmImpressao = e->impressao.get();
        LoggedUser &logado = session().Usuario_Logado;
        logado.Cod = 1;
        logado.Nome = QStringLiteral("DR. PAULO MENDES");
        logado.Descricao = QStringLiteral("M");

        for (int i = 0; i < 16; ++i)
            e->fotos.push_back(foto(quint32(1000 + i)));
        auto bytes = [](int modelo) {
            db::Query q(&DmDB->Trans);
            q.setSql(QStringLiteral("select sum(octet_length(ini)) from obejetos_modelos where cod_modelo = %1").arg(modelo));
            q.open();
            return q.field(0).asLargeInt();
        };
        for (int n : {4, 8, 16}) {
            std::vector<TdmImpressao::Objeto> objetos;
            for (int i = 0; i < n; ++i)
                objetos.push_back({Palavra_Tipo(TipoObjeto::Figura), Estado_Objeto(figura(i, 4, e->fotos[size_t(i)]))});
            e->modelos[n] = dmImpressao->Salva_Modelo(0, 10, 10, 10, 10, 1, QStringLiteral("FOTOS %1").arg(n),
                                                      QStringLiteral("I"), objetos);
            e->guardado[n] = bytes(e->modelos[n]);
        }

        // The heavy model as an older program stored it: 51 JPEGs of 13.5 MB
        // (padded with comments, so that making them costs nothing) at 1 %,
        // written one at a time.
        e->pesado = dmImpressao->Salva_Modelo(0, 10, 10, 10, 10, 1, QStringLiteral("PESADO"), QStringLiteral("I"), {});
        {
            const QByteArray &base = e->fotos[0];
            QByteArray cheio = base.left(2);
            const QByteArray bloco(65000, 'x');
            while (cheio.size() + base.size() < 13500000) {
                cheio += char(0xFF);
                cheio += char(0xFE);
                cheio += char((bloco.size() + 2) >> 8);
                cheio += char((bloco.size() + 2) & 0xFF);
                cheio += bloco;
            }
            cheio += base.mid(2);
            for (int i = 0; i < 51; ++i)
                dmImpressao->Insere_Objeto(true, e->pesado, Palavra_Tipo(TipoObjeto::Figura),
                                           Estado_Objeto(figura(i, 1, cheio)));
        }
        e->guardadoPesado = bytes(e->pesado);
        return e;
    }();
    return *a;
}

std::map<std::string, double> medias;

// The process's peak memory is set back to what it holds now, so that what
// one print costs is measured apart from the set-up (Linux).
void reiniciaPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The process's peak memory since the last reset, in MB.
double picoMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void PrintPictures(benchmark::State &state)
{
    Ambiente &e = ambiente();
    const int n = int(state.range(0));
    bool recusado = false;
    reiniciaPico();
    for (auto _ : state) {
        const PrintResult g = TQrImpressao::Gera({e.modelos[n], QString(), 0, QString(), false});
        recusado = !g.Recusa.isEmpty();
        benchmark::DoNotOptimize(g.Documento.pageCount());
    }
    state.counters["peak_MB"] = picoMb();
    medias["peak"] = std::max(medias["peak"], picoMb());
    state.counters["stored_MB"] = double(e.guardado[n]) / 1e6;
    state.counters["refused"] = recusado;
    if (recusado)
        state.SkipWithError("a model within the budget was refused");
}

// The floor: the same files decoded at the same size, from memory.
void DecodeFloor(benchmark::State &state)
{
    Ambiente &e = ambiente();
    const int n = int(state.range(0));
    std::vector<ObjetoModelo> figuras;
    for (int i = 0; i < n; ++i)
        figuras.push_back(figura(i, 4, e.fotos[size_t(i)]));
    for (auto _ : state) {
        for (const ObjetoModelo &f : figuras) {
            QByteArray arquivo = f.arquivoFigura();
            QBuffer b(&arquivo);
            b.open(QIODevice::ReadOnly);
            QImageReader r(&b);
            r.setScaledSize(f.tamanhoImpressao());
            benchmark::DoNotOptimize(r.read().width());
        }
    }
}

void PrintHeavyModel(benchmark::State &state)
{
    Ambiente &e = ambiente();
    double total = 0;
    QString recusa;
    reiniciaPico();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        recusa = TQrImpressao::Gera({e.pesado, QString(), 0, QString(), false}).Recusa;
        total += t.nsecsElapsed() / 1e6;
    }
    state.counters["peak_MB"] = picoMb();
    medias["peak"] = std::max(medias["peak"], picoMb());
    state.counters["stored_MB"] = double(e.guardadoPesado) / 1e6;
    state.counters["refused"] = !recusa.isEmpty();
    medias["heavy"] = total / double(state.iterations());
    medias["heavy_refused"] = recusa.isEmpty() ? 0 : 1;
}

} // namespace

// Interleaved repetitions, so a burst of load does not favour either side.
BENCHMARK(DecodeFloor)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PrintPictures)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PrintHeavyModel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Ambiente &e = ambiente();
    // The medians of the repetitions.
    bench::Limits &limits = bench::limits();
    // Beyond decoding the files at the size they are drawn, the print
    // fetches each picture's stored state from the database and decodes the
    // stream it is kept in.
    std::map<int, double> print, floor;
    for (int n : {4, 8, 16}) {
        print[n] = reporter.time("PrintPictures/" + std::to_string(n));
        floor[n] = reporter.time("DecodeFloor/" + std::to_string(n));
        if (print[n] <= 0 || floor[n] <= 0)
            continue;
        std::printf("%2d pictures, %.1f MB stored: print %.1f ms (%.2f ms/MB); decode floor %.1f ms\n", n,
                    double(e.guardado[n]) / 1e6, print[n], print[n] / (double(e.guardado[n]) / 1e6), floor[n]);
        limits.check(std::to_string(n) + " pictures: print / decode floor (ms)", print[n], floor[n], 2.0);
    }
    // The print grows as decoding the same files does (one that decoded a
    // picture twice, or at its full size, grows faster); the floor's own
    // growth is that of the bytes and of the memory they take.
    if (print[4] > 0 && print[16] > 0 && floor[4] > 0 && floor[16] > 0) {
        std::printf("growth from 4 to 16 pictures (4x the bytes): print %.2fx, decode floor %.2fx\n",
                    print[16] / print[4], floor[16] / floor[4]);
        limits.check("growth from 4 to 16 pictures: print / decode floor", print[16] / print[4], floor[16] / floor[4],
                     1.5);
    }
    if (medias.count("heavy")) {
        std::printf("51 pictures of 13.5 MB at 1 %% (%.0f MB stored): %s in %.2f ms\n", double(e.guardadoPesado) / 1e6,
                    medias["heavy_refused"] ? "refused in words" : "printed", medias["heavy"]);
        if (!medias["heavy_refused"])
            limits.fail("the model of 51 pictures was printed instead of refused");
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    if (medias.count("peak"))
        limits.checkValue("peak memory while printing", medias["peak"], 300, " MB");
    std::printf("peak memory of the whole run, set-up included: %.0f MB\n", double(uso.ru_maxrss) / 1024);
    std::fflush(stdout);
    return limits.exitCode();
}
