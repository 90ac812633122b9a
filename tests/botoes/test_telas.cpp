// The screens at the main window's first size: every button of every frame
// in sight without scrolling, and list columns wide enough for what they
// show while the panel has room.
#include "programa_fixture.h"
#include "platform/ui/datagrid.h"
#include "core/users/login.h"
#include "patients/procedimentos/aniversariantes.h"
#include <QAbstractButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QFile>
#include <QScrollBar>
#include <QToolButton>
#include "patients/cad_pacientes.h"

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

// A practice's names are as long as their columns allow: a lookup holding
// one (a health plan, a procedure) neither widens its frame past
// the window nor makes the main window grow past its screen.
TEST_F(Telas, LongNamesInTheLookupsNeitherWidenAFrameNorGrowTheWindow)
{
    const QString longo = QStringLiteral("W").repeated(50);
    executa(QStringLiteral("insert into convenios (convenio) values ('%1')").arg(longo));
    executa(QStringLiteral("insert into exames (nome) values ('%1')").arg(longo));
    FUtil->SQL_Open_Combos(QStringLiteral("todas"));
    primeiroTamanho();
    for (const char *nome : kFrames) {
        SCOPED_TRACE(nome);
        if (!FPrincipal->Frame(QString::fromLatin1(nome)) && !FPrincipal->Mostra_Frame(QString::fromLatin1(nome)))
            continue;
        mostra(nome);
        QWidget *frame = FPrincipal->Frame_Visivel();
        ASSERT_TRUE(frame);
        EXPECT_LE(frame->minimumSizeHint().width(), FPrincipal->PnCliente->width());
        // Within the screen (a window frame's margins may take a few pixels).
        EXPECT_LE(FPrincipal->width(), 1000);
        EXPECT_LE(FPrincipal->height(), 680);
        const QStringList fora = cortados(frame);
        EXPECT_TRUE(fora.isEmpty()) << qPrintable(fora.join(QStringLiteral(", ")));
    }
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

namespace {

// Every window the program opens, on the practice's screen of 1000 x 680:
// the frames' dialogs for a new and for the current row, the menu's, and
// those their buttons open in turn.
class Janelas : public Botoes
{
protected:
    void SetUp() override
    {
        Botoes::SetUp();
        medir = true;
        // The main window fills the screen, its frame included.
        const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
        FPrincipal->show();
        QApplication::processEvents();
        const QSize borda = FPrincipal->frameGeometry().size() - FPrincipal->size();
        FPrincipal->resize(tela.size() - borda);
        FPrincipal->move(tela.topLeft());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Windows the walk left open that are not dialogs (report previews)
        // go with it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != FPrincipal && w->isVisible() && !qobject_cast<QDialog *>(w))
                w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Botoes::TearDown();
    }
};

TEST_F(Janelas, EveryDialogAndFormFitsTheScreenWithEveryButtonOnIt)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1000, 680));
    // Rows, so that the dialogs of a list's current row open, and a
    // patient with a row in each of his lists.
    executa(QStringLiteral("insert into pacientes (nome, convenio) values ('MARIA DAS GRACAS DO NASCIMENTO SILVA', 'UNIMED')"));
    executa(QStringLiteral("insert into exames (nome) values ('HEMOGRAMA COMPLETO')"));
    executa(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) "
                           "select max(p.cod), max(e.cod_exame), '2024-01-01', 1 from pacientes p, exames e"));
    executa(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) "
                           "select max(cod), 1, '2024-06-01', 'RETORNO COM EXAMES' from pacientes"));
    executa(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) "
                           "select max(cod), 'LAUDO', '.pdf', current_date from pacientes"));
    executa(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
    executa(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICOSE', 1)"));
    // The patient form first on a saved patient, so its document buttons
    // are on and open their dialogs; then every button of every frame.
    ASSERT_TRUE(FPrincipal->Mostra_Frame(QStringLiteral("FrPacientes")));
    FPrincipal->Clica_Botao_Frame(QStringLiteral("btalterar"));
    for (const char *nome : kFrames) {
        SCOPED_TRACE(nome);
        if (!FPrincipal->Mostra_Frame(QString::fromLatin1(nome)))
            continue;
        pressiona(FPrincipal->Frame_Visivel());
    }
    for (QAction *a : FPrincipal->findChildren<QAction *>()) {
        if (a->objectName().isEmpty() || kForaDoMenu.contains(a->objectName()) || !a->isEnabled() || a->menu())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        try {
            a->trigger();
        } catch (const std::exception &e) {
            textos << QString::fromUtf8(e.what());
        }
        // Measuring lets events run: a window may go meanwhile.
        QList<QPointer<QWidget>> abertas;
        for (QWidget *w : QApplication::topLevelWidgets())
            abertas << w;
        for (const QPointer<QWidget> &w : abertas)
            if (w && w != FPrincipal && w->isVisible())
                verifica(w);
    }
    // Those shown before any screen: the log-in and the birthdays.
    for (QDialog *d : std::initializer_list<QDialog *>{Cria_FLogin(), Cria_FAniversariantes()}) {
        Mostra_Modal(d);
    }
    // The patient form and the dialogs of its rows were among them.
    for (const char *nome : {"FCad_Pacientes", "FProcedimentos", "FCad_Lembretes_Pacientes", "FLogin", "FAniversariantes"})
        EXPECT_TRUE(medidas.contains(QString::fromLatin1(nome))) << nome;
    EXPECT_GE(medidas.size(), 25);
    EXPECT_TRUE(grandes.isEmpty()) << "bigger than the screen:\n" << qPrintable(grandes.join(QLatin1Char('\n')));
    EXPECT_TRUE(fora_da_tela.isEmpty()) << "off the screen:\n" << qPrintable(fora_da_tela.join(QLatin1Char('\n')));
}

} // namespace

namespace {

// The patient form as a receptionist sees it on that screen: its whole first
// page without scrolling, every button of it, and the reminders' columns.
TEST_F(Janelas, ThePatientFormShowsItsFirstPageWholeWithTheReminderColumns)
{
    executa(QStringLiteral("insert into pacientes (nome) values ('ANA PAULA')"));
    executa(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) "
                           "select max(cod), 1, '2024-06-01', 'RETORNO COM EXAMES DE SANGUE E URINA EM JEJUM' from pacientes"));
    const int cod = conta(QStringLiteral("select max(cod) from pacientes"));
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    const struct { const char *nome; QByteArray posicao; } casos[] = {
        {"no placement file", QByteArray()},
        {"a placement kept on a bigger screen", "[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=1\r\nNormPos=40,30,1080,850\r\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = session().Arquivo_Por_Computador(QStringLiteral("_form_cad_paciente.ini"));
        QFile::remove(arquivo);
        if (!c.posicao.isEmpty()) {
            QFile ini(arquivo);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.posicao);
        }
        f->Carrega_Campos(false, false, false, cod, QStringLiteral("Alterar"));
        bool visto = false;
        Define_Executor_Modal([&](QDialog *d) {
            if (d != f)
                return int(QDialog::Rejected);
            visto = true;
            QApplication::processEvents();
            const QRect tela = d->screen()->availableGeometry();
            EXPECT_TRUE(tela.contains(d->frameGeometry())) << d->frameGeometry().width() << "x" << d->frameGeometry().height();
            auto *rolagem = d->findChild<QScrollArea *>(QStringLiteral("RolagemDados"));
            EXPECT_TRUE(rolagem);
            if (rolagem) {
                EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0) << "the first page scrolls";
            }
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
                if (!b->isVisible() || (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)))
                    continue;
                EXPECT_EQ(b->visibleRegion(), QRegion(b->rect())) << qPrintable(b->objectName());
            }
            ui::DataGrid *g = f->GridLembretes;
            QAbstractItemModel *m = g->model();
            EXPECT_EQ(m->rowCount(), 1);
            // The date and the doctor whole, the reason in sight (cut short
            // when long), and no column beyond the list's right edge.
            int soma = 0;
            for (int col = 0; col < m->columnCount(); ++col) {
                const QString texto = m->index(0, col).data().toString();
                SCOPED_TRACE(texto.toStdString());
                if (g->fieldNameOfColumn(col) == QLatin1String("MOTIVO"))
                    EXPECT_GE(g->horizontalHeader()->sectionSize(col), 80);
                else
                    EXPECT_GE(g->horizontalHeader()->sectionSize(col), g->fontMetrics().horizontalAdvance(texto));
                soma += g->horizontalHeader()->sectionSize(col);
            }
            EXPECT_EQ(m->columnCount(), 3);
            EXPECT_LE(soma, g->viewport()->width());
            return int(QDialog::Rejected);
        });
        Mostra_Modal(f);
        EXPECT_TRUE(visto);
        f->reject();
    }
}

} // namespace
