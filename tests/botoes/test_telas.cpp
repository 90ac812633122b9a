// The screens at the main window's first size: every button of every frame
// in sight without scrolling, and list columns wide enough for what they
// show while the panel has room.
#include "programa_fixture.h"
#include "platform/ui/datagrid.h"
#include <QAbstractButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QRegion>

namespace {

class Telas : public Botoes
{
protected:
    void primeiroTamanho()
    {
        FPrincipal->resize(1000, 680);
        FPrincipal->show();
        QApplication::processEvents();
    }

    void mostra(const char *nome)
    {
        ASSERT_TRUE(FPrincipal->Mostra_Frame(QString::fromLatin1(nome)));
        // Twice: a reload after the first layout pass may lay out again.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The buttons of a shown frame that are not wholly in sight.
    static QStringList cortados(QWidget *frame)
    {
        QStringList out;
        const QRect janela = frame->window()->rect();
        for (QAbstractButton *b : frame->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            const QRect naJanela(b->mapTo(frame->window(), QPoint(0, 0)), b->size());
            if (b->visibleRegion() != QRegion(b->rect()) || !janela.contains(naJanela))
                out << QStringLiteral("%1 \"%2\"").arg(b->objectName(), b->text());
        }
        return out;
    }
};

TEST_F(Telas, EveryButtonOfEveryFrameIsInSightAtTheFirstSize)
{
    primeiroTamanho();
    int vistos = 0;
    for (const char *nome : kFrames) {
        SCOPED_TRACE(nome);
        if (!FPrincipal->Frame(QString::fromLatin1(nome)) && !FPrincipal->Mostra_Frame(QString::fromLatin1(nome)))
            continue;
        FPrincipal->resize(1000, 680);
        mostra(nome);
        QWidget *frame = FPrincipal->Frame_Visivel();
        ASSERT_TRUE(frame);
        ++vistos;
        // The frame fits: the window does not grow past its first size.
        EXPECT_EQ(FPrincipal->size(), QSize(1000, 680));
        const QStringList fora = cortados(frame);
        EXPECT_TRUE(fora.isEmpty()) << qPrintable(fora.join(QStringLiteral(", ")));
    }
    // The day view's search mode too: its commands stay in sight under the
    // scrolling column, and so do the search group's buttons.
    mostra("FrAgenda");
    QWidget *agenda = FPrincipal->Frame_Visivel();
    auto *pesquisa = agenda->findChild<QRadioButton *>(QStringLiteral("CkPesquisa"));
    ASSERT_TRUE(pesquisa);
    pesquisa->click();
    QApplication::processEvents();
    const QStringList fora = cortados(agenda);
    EXPECT_TRUE(fora.isEmpty()) << qPrintable(fora.join(QStringLiteral(", ")));
    EXPECT_GE(vistos, 10);
}

TEST_F(Telas, ListColumnsShowTheirTitlesAndContentsWhileThePanelHasRoom)
{
    executa(QStringLiteral("insert into grupo_remedios (grupo) values ('ANTIBIOTICOS E ANTIINFLAMATORIOS')"));
    executa(QStringLiteral("insert into remedios (nome, cod_grupo) select 'AMOXICILINA + CLAVULANATO DE POTASSIO 875MG', max(cod_grupo)"
                           " from grupo_remedios"));
    executa(QStringLiteral("insert into pacientes (nome, convenio) values ('MARIA DAS GRACAS DO NASCIMENTO SILVA', 'UNIMED')"));
    executa(QStringLiteral("insert into convenios (convenio) values ('ASSOCIACAO DOS SERVIDORES PUBLICOS')"));
    executa(QStringLiteral("insert into atestados (nome) values ('ATESTADO DE COMPARECIMENTO EM CONSULTA')"));
    executa(QStringLiteral("insert into exames (nome) values ('HEMOGRAMA COMPLETO COM CONTAGEM DE PLAQUETAS')"));
    primeiroTamanho();
    int grades = 0;
    for (const char *nome : {"FrRemedios", "FrExames", "FrUsuarios", "FrPacientes", "FrConvenios", "FrTextos"}) {
        SCOPED_TRACE(nome);
        mostra(nome);
        QWidget *frame = FPrincipal->Frame_Visivel();
        ASSERT_TRUE(frame);
        for (ui::DataGrid *g : frame->findChildren<ui::DataGrid *>()) {
            if (!g->isVisible() || !g->model())
                continue;
            ++grades;
            QAbstractItemModel *m = g->model();
            QHeaderView *h = g->horizontalHeader();
            // What each column needs: its title and its longest text.
            QList<int> precisa;
            int soma = 0;
            for (int c = 0; c < m->columnCount(); ++c) {
                int w = QFontMetrics(h->font()).horizontalAdvance(m->headerData(c, Qt::Horizontal).toString());
                for (int r = 0; r < m->rowCount(); ++r)
                    w = std::max(w, g->fontMetrics().horizontalAdvance(m->index(r, c).data().toString()));
                precisa << w + 6;
                soma += w + 6;
            }
            if (soma > g->viewport()->width())
                continue;  // no room for all: nothing to ask
            for (int c = 0; c < m->columnCount(); ++c) {
                SCOPED_TRACE(m->headerData(c, Qt::Horizontal).toString().toStdString());
                EXPECT_GE(h->sectionSize(c), precisa[c]);
            }
        }
    }
    EXPECT_GE(grades, 5);
}

} // namespace
