// Frame switching, clicking the visible frame's buttons, sortable titles and
// grid columns from a file.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/db/dberror.h"
#include "platform/ui/props.h"
#include "tests/support/testenv.h"
#include <QFile>
#include <QGroupBox>
#include <QProgressBar>
#include <QHeaderView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>
#include <memory>

namespace {

// A hidden widget that the tests load as a frame. Its tag is 1, and its hint holds the title that
// the tests expect Carrega_Frame to copy into the label. It carries a "BtPesquisar" bitmap button,
// and the button's clicks are counted in cliques.
struct Frame : QWidget
{
    // The frame is the button's parent, so the button is deleted with the frame. A test disables
    // it to check that Clica_Botao_Frame skips a disabled button.
    ui::BitBtn *pesquisar;
    // Counts the button's clicked signals, so a test can tell which frame's button
    // Clica_Botao_Frame reached: 1 for the visible frame, 0 for the other.
    int cliques = 0;
    Frame(QWidget *parent, const QString &nome, const QString &titulo) : QWidget(parent)
    {
        setObjectName(nome);
        ui::setTag(this, 1);
        ui::setHint(this, titulo);
        // The frame starts hidden, so only Carrega_Frame makes it visible. After b is loaded, a
        // must be invisible again.
        hide();
        pesquisar = new ui::BitBtn(QStringLiteral("Pesquisar"), this);
        pesquisar->setObjectName(QStringLiteral("BtPesquisar"));
        // The lambda captures the frame. The connection belongs to a child of the frame, so it
        // goes away with the frame and the counter.
        QObject::connect(pesquisar, &QPushButton::clicked, [this] { ++cliques; });
    }
};

} // namespace

// Every widget here is parented, directly or through area, under principal. Resetting principal
// deletes them all, so the raw pointers below own nothing.
class FramesTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first: it provides the database (DmDB) and the temporary dir that
        // the grid tests use.
        testenv::DbTest::SetUp();
        principal = std::make_unique<QWidget>();
        area = new QWidget(principal.get());
        titulo = new QLabel(principal.get());
        a = new Frame(area, QStringLiteral("FrA"), QStringLiteral("Pacientes"));
        b = new Frame(area, QStringLiteral("FrB"), QStringLiteral("Exames"));
        // A child reports isVisible() only when all its ancestors are shown, so principal is shown
        // before any frame is loaded.
        principal->show();
    }
    void TearDown() override
    {
        // The widgets are deleted before the base teardown, in the reverse of the SetUp order.
        principal.reset();
        testenv::DbTest::TearDown();
    }
    std::unique_ptr<QWidget> principal;
    QWidget *area = nullptr;
    QLabel *titulo = nullptr;
    Frame *a = nullptr;
    Frame *b = nullptr;
};

TEST_F(FramesTest, SwitchingShowsOneFrameAndOnlyItAnswersItsButtons)
{
    // Loading frame a shows it inside principal and writes its hint, "Pacientes", into titulo.
    // Loading b next must hide a.
    FUtil->Carrega_Frame(principal.get(), QString(), a, titulo, nullptr);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(titulo->text(), QStringLiteral("Pacientes"));
    FUtil->Carrega_Frame(principal.get(), QString(), b, titulo, nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(titulo->text(), QStringLiteral("Exames"));
    // Frame_Visivel searches principal's descendants and must return the frame that was loaded
    // last, b.
    EXPECT_EQ(TFUtil_Frames::Frame_Visivel(principal.get()), b);
    // The loaded frame fills the whole area: its geometry equals the area's rect.
    EXPECT_EQ(b->geometry(), area->rect());

    FUtil->Clica_Botao_Frame(QStringLiteral("btpesquisar"), principal.get());  // any letter case
    EXPECT_EQ(b->cliques, 1);
    EXPECT_EQ(a->cliques, 0);
    // A disabled button is not clicked, so b's count stays at 1 after the second call.
    b->pesquisar->setEnabled(false);
    FUtil->Clica_Botao_Frame(QStringLiteral("BTPESQUISAR"), principal.get());
    EXPECT_EQ(b->cliques, 1);
}

TEST_F(FramesTest, ReadOnlyRuleDisablesOnlyBitmapButtonsWithTag2)
{
    auto *novo = new ui::BitBtn(QStringLiteral("Novo"), a);
    ui::setTag(novo, 2);
    auto *abrir = new ui::BitBtn(QStringLiteral("Abrir"), a);
    auto *outro = new QPushButton(QStringLiteral("Outro"), a);
    ui::setTag(outro, 2);
    // The rule walks the widgets under principal. Only BitBtn buttons with tag 2 are disabled: the
    // untagged BitBtn and the tagged QPushButton stay enabled.
    TFUtil_Frames::Desabilita_Botoes_Alteracao(principal.get());
    EXPECT_FALSE(novo->isEnabled());
    EXPECT_TRUE(abrir->isEnabled());
    EXPECT_TRUE(outro->isEnabled());
}

TEST_F(FramesTest, TitleClickSortsDescendingFirstThenReverses)
{
    db::Query q(&DmDB->Trans);
    q.setSqlLines({QStringLiteral("select cod_exame, nome from exames"), QStringLiteral("where cod_exame > 0"),
                   QStringLiteral("order by nome")});
    for (const char *n : {"B", "C", "A"}) {
        // The rows are inserted through Trans_Up and committed before q opens on Trans, so q sees
        // them.
        db::Query ins(&DmDB->Trans_Up);
        ins.setSql(QStringLiteral("insert into exames (nome) values ('%1')").arg(QLatin1String(n)));
        ins.execSql();
    }
    DmDB->Trans_Up.commit();
    q.open();
    auto *grid = new ui::DataGrid(a);
    grid->setQuery(&q);
    ui::setTag(grid, 100);
    FUtil->Grid_Upgrade(grid);
    FUtil->Grid_Upgrade(grid);  // idempotent: one sort per click
    auto primeiro = [&] {
        q.first();
        return q.field(QStringLiteral("NOME")).asString();
    };
    // The first click sorts in descending order. Together with the existing CONSULTA row, the
    // names run CONSULTA, C, B, A, so CONSULTA comes first. The second click flips to ascending,
    // and A leads.
    emit grid->titleClicked(QStringLiteral("NOME"));
    EXPECT_EQ(q.sqlLine(2), QStringLiteral("order by NOME desc"));
    EXPECT_EQ(primeiro(), QStringLiteral("CONSULTA"));
    emit grid->titleClicked(QStringLiteral("NOME"));
    EXPECT_EQ(q.sqlLine(2), QStringLiteral("order by NOME asc"));
    EXPECT_EQ(primeiro(), QStringLiteral("A"));
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// The type-ahead of a list fetches rows as it searches: a fetch that fails
// (a lost connection, a row the engine cannot compute) reaches the program's
// handler instead of vanishing, and the key is taken.
TEST_F(FramesTest, ATypeAheadWhoseFetchFailsHandsTheErrorToTheHandler)
{
    // Ends up holding the key of the last row inserted, i == 1000, which is ZULU.
    int ruim = 0;
    for (int i = 0; i < 1001; ++i) {
        db::Query ins(&DmDB->Trans_Up);
        ins.setSql(QStringLiteral("insert into exames (nome) values ('%1') returning cod_exame")
                       .arg(i < 1000 ? QStringLiteral("ALFA %1").arg(i) : QStringLiteral("ZULU")));
        ins.execSql();
        ruim = ins.field(QStringLiteral("COD_EXAME")).asInteger();
    }
    DmDB->Trans_Up.commit();
    // The last row, far beyond what the list shows, divides by zero when
    // the engine produces it.
    db::Query q(&DmDB->Trans);
    // x is 1/(cod_exame - ruim), which divides by zero only on the ZULU row. The thousand ALFA
    // rows before it compute normally. CONSULTA is left out.
    q.setSql(QStringLiteral("select nome, 1 / (cod_exame - %1) as x from exames where cod_exame > 0 and nome <> 'CONSULTA'")
                 .arg(ruim));
    q.open();
    auto *grid = new ui::DataGrid(a);
    grid->setQuery(&q);
    ui::setHint(grid, QStringLiteral("keypress"));
    FUtil->Grid_Upgrade(grid);
    // Collects the texts that the program's error handler shows while this object lives.
    testenv::CaughtErrors erros;
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    // Typing "z" makes the type-ahead fetch past the ALFA rows to reach ZULU, and that fetch
    // fails. The true return means the grid took the key.
    EXPECT_TRUE(QCoreApplication::sendEvent(grid, &tecla));
    ASSERT_EQ(erros.texts.size(), 1);
    // In the program's words; the engine's ("divide by zero") goes to the log.
    EXPECT_EQ(erros.texts.first(), QString::fromUtf8("O banco de dados não conseguiu calcular um valor (um número fora da faixa ou uma divisão por "
                         "zero); nada foi gravado.")) << erros.texts.first().toStdString();
}

TEST_F(FramesTest, ColumnsComeFromTheFileOrElseFromTheFieldTags)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select cod_exame, nome, sms from exames"));
    // Display labels are how the file names columns. Tag 1 on SMS marks the only column used when
    // there is no file.
    q.fieldMeta(QStringLiteral("COD_EXAME")).displayLabel = QStringLiteral("Código");
    q.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Exame");
    q.fieldMeta(QStringLiteral("SMS")).displayLabel = QStringLiteral("SMS");
    q.fieldMeta(QStringLiteral("SMS")).tag = 1;
    q.open();
    auto *grid = new ui::DataGrid(a);
    grid->setQuery(&q);
    const QString arquivo = dir.path() + QStringLiteral("/colunas.ini");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file lists "Exame", then an unknown name, then "Código". The unknown line is
        // skipped, so the grid gets two columns in file order: NOME, then COD_EXAME.
        f.write(QStringLiteral("Exame\nDesconhecida\nCódigo\n").toUtf8());
    }
    FUtil->Carrega_Colunas_Grid_Conforme_Arquivo(arquivo, grid, &q);
    QHeaderView *h = grid->horizontalHeader();
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->fieldNameOfColumn(h->logicalIndex(0)), QStringLiteral("NOME"));
    EXPECT_EQ(grid->fieldNameOfColumn(h->logicalIndex(1)), QStringLiteral("COD_EXAME"));

    QFile::remove(arquivo);
    // With the file gone, the columns come from the field tags, and only SMS carries tag 1.
    FUtil->Carrega_Colunas_Grid_Conforme_Arquivo(arquivo, grid, &q);
    ASSERT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(grid->fieldNameOfColumn(0), QStringLiteral("SMS"));
}

TEST_F(FramesTest, GroupBoxSearchPanelIsMadeOnFirstUseThenToggled)
{
    auto *primeiro = new QGroupBox(QStringLiteral(" Listagem "), principal.get());
    auto *segundo = new QGroupBox(QStringLiteral(" Outra "), principal.get());
    primeiro->resize(300, 200);
    FUtil->Mostra_Busca_GroupBox(nullptr, true);  // nothing to do, no failure

    FUtil->Mostra_Busca_GroupBox(primeiro, true);
    auto *painel = primeiro->findChild<QWidget *>(QStringLiteral("PnBusca"));
    ASSERT_NE(painel, nullptr);
    EXPECT_FALSE(painel->isHidden());
    EXPECT_EQ(painel->geometry(), primeiro->rect());  // fills the group box
    auto *animacao = painel->findChild<QProgressBar *>();
    ASSERT_NE(animacao, nullptr);
    EXPECT_EQ(animacao->maximum(), 0);  // running
    // The first use gives the group box a positive help context. Showing the box again keeps that
    // value, and the next box gets the following number.
    const int posicao = ui::helpContext(primeiro);
    EXPECT_GT(posicao, 0);

    FUtil->Mostra_Busca_GroupBox(primeiro, false);
    EXPECT_TRUE(painel->isHidden());
    EXPECT_NE(animacao->maximum(), 0);  // stopped
    FUtil->Mostra_Busca_GroupBox(primeiro, true);
    // The same panel again: one per group box.
    EXPECT_EQ(primeiro->findChildren<QWidget *>(QStringLiteral("PnBusca")).size(), 1);
    EXPECT_FALSE(painel->isHidden());
    EXPECT_EQ(ui::helpContext(primeiro), posicao);

    // Even a hide call makes the panel for a box that has none yet. The panel stays hidden.
    FUtil->Mostra_Busca_GroupBox(segundo, false);
    EXPECT_EQ(ui::helpContext(segundo), posicao + 1);
    ASSERT_NE(segundo->findChild<QWidget *>(QStringLiteral("PnBusca")), nullptr);
    EXPECT_TRUE(segundo->findChild<QWidget *>(QStringLiteral("PnBusca"))->isHidden());
}
