// The daily note's per-computer placement file is read as four numbers and
// nothing else, and whatever it says, the window it gives lies on the screen:
// a size of 2147483647 x 2147483647 once made a window the window system
// could not draw, and the program stopped answering. The same holds on a real
// window system, with the report preview, on the practice's 1000 x 680 screen.
#include "recados_fixture.h"
#include "printing/preview/visualizacao.h"
#include "tests/support/janela_real.h"
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

class PosicaoRecado : public RecadosTest
{
protected:
    void SetUp() override
    {
        RecadosTest::SetUp();
        entra(usuario(QStringLiteral("ANA")), QStringLiteral("ANA"));
        arquivo = session().Arquivo_Por_Computador(QStringLiteral("_recado.ini"));
    }

    // Opens the note with `conteudo` as its placement file (none when null).
    void abreCom(const QByteArray &conteudo)
    {
        Fecha_Recado();
        QFile::remove(arquivo);
        if (!conteudo.isNull()) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        Abre_Recado();
        ASSERT_TRUE(Recado_Visivel());
        QApplication::processEvents();
    }

    // Every placement file of the table gives a note on the screen; those
    // that are not four numbers give the place it has without a file.
    void cadaArquivo()
    {
        abreCom(QByteArray());
        const QRect padrao(FRecados->pos(), FRecados->size());
        const QRect sala = FRecados->screen()->availableGeometry();
        const QSize minimo(TFRecados::Largura_Minima, TFRecados::Altura_Minima);
        const struct
        {
            const char *nome;
            QByteArray conteudo;
            bool ignorado;
            QSize tamanho;  // kept as the file says; empty: only within the screen
        } casos[] = {
            {"a size of 2147483647 x 2147483647", "0\n0\n2147483647\n2147483647\n", false, {}},
            {"a size beyond any integer", "10\n10\n99999999999999\n99999999999999\n", false, {}},
            {"a place far off to the left and above", "-2147483648\n-2147483648\n300\n100\n", false, {300, 100}},
            {"a place far off to the right and below", "2147483647\n2147483647\n300\n100\n", false, {300, 100}},
            {"a negative size", "100\n100\n-2147483648\n-5\n", false, minimo},
            {"five numbers", "120\n140\n250\n90\n7\n", true, {}},
            {"a fraction", "120.5\n140\n250\n90\n", true, {}},
            {"words", "esquerda\ntopo\nlargura\naltura\n", true, {}},
            {"bytes that are no text", QByteArray("\x00\xff\x10\n\x01\n\x02\n\x03\n", 11), true, {}},
            {"four numbers in a big file", "120\n140\n250\n90" + QByteArray(4096, ' ') + "\n", true, {}},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            abreCom(c.conteudo);
            const QRect agora(FRecados->pos(), FRecados->size());
            if (c.ignorado) {
                EXPECT_EQ(agora, padrao);
                continue;
            }
            EXPECT_TRUE(sala.contains(FRecados->frameGeometry()))
                << FRecados->frameGeometry().x() << "," << FRecados->frameGeometry().y() << " "
                << FRecados->frameGeometry().width() << "x" << FRecados->frameGeometry().height();
            EXPECT_GE(FRecados->width(), minimo.width());
            EXPECT_GE(FRecados->height(), minimo.height());
            if (c.tamanho.isValid())
                EXPECT_EQ(FRecados->size(), c.tamanho);
            // What the window system made of it.
            if (QWindow *w = FRecados->windowHandle()) {
                EXPECT_LE(w->width(), sala.width());
                EXPECT_LE(w->height(), sala.height());
            }
        }
    }

    QString arquivo;
};

TEST_F(PosicaoRecado, HugeNegativeAndJunkPlacementFilesGiveANoteOnTheScreen) { cadaArquivo(); }

// Run by the test below, in a copy of this program on a real window system.
TEST_F(PosicaoRecado, DISABLED_OnARealWindowSystem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1000, 680));
    cadaArquivo();
    // The report preview opens maximized; where nothing maximizes it (no
    // window manager), its own size is the screen's.
    TFVisualizacao *v = Abre_Visualizacao(report::Document());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    EXPECT_TRUE(QRect(0, 0, 1000, 680).contains(v->frameGeometry()))
        << v->frameGeometry().width() << "x" << v->frameGeometry().height();
    EXPECT_LE(v->windowHandle()->height(), 680);
    delete v;
}

TEST(TelaReal, TheNoteAndThePreviewStayOnA1000x680ScreenOfARealWindowSystem)
{
    // Ends, unless a window too big to draw has hung it.
    const testenv::RealWindowRun run =
        testenv::runOnRealWindowSystem(QStringLiteral("PosicaoRecado.DISABLED_OnARealWindowSystem"));
    if (!run.skipped.isEmpty())
        GTEST_SKIP() << run.skipped.toStdString();
    EXPECT_TRUE(run.finished) << "the copy on the real window system stopped answering";
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
}

} // namespace
