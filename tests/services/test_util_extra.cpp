// Language switch, password box, grid export, grid layouts, dynamic forms and
// dragging a control with Ctrl.
#include "tests/support/testenv.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/principal.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/sheet/xlsreader.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Exercises utility routines against a seeded database: the interface language switch, the
// password prompt, grid export in seven formats, saving and loading grid column layouts, renaming
// of dynamically created forms, and dragging a control while Ctrl is held. The fixture adds three
// log rows whose texts need escaping, quoting or non-ASCII output. It opens them through a
// read-only transaction and a query sorted by cod_log, relabels REGISTRO and hides TABELA. The
// export tests can then check which columns appear and under which headings. Two helpers put
// OPERACAO first in a grid and stub the export file dialog with a fixed answer.
class UtilExtraTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first so that dm exists before the inserts below.
        testenv::DbTest::SetUp();
        // Row 1 mixes markup characters with double quotes, row 2 holds both CSV separators, and
        // row 3 has accented letters, so HTML escaping, quote doubling, separator quoting and
        // UTF-8 output each have a row that shows them.
        dm->Db.executeImmediate(QStringLiteral(
            "insert into logs (cod_log, operacao, registro, tabela) values (1, 'INSERIR', 'a<b> & \"c\"', 'PACIENTES')"));
        dm->Db.executeImmediate(QStringLiteral(
            "insert into logs (cod_log, operacao, registro, tabela) values (2, 'ALTERAR', 'x,y;z', 'EXAMES')"));
        dm->Db.executeImmediate(QStringLiteral(
            "insert into logs (cod_log, operacao, registro, tabela) values (3, 'EXCLUIR', 'São João', 'USUARIOS')"));
        // The query depends on this transaction, which is why TearDown resets q before tr.
        tr = std::make_unique<db::Transaction>(&dm->Db);
        tr->setReadOnly(true);
        tr->start();
        q = std::make_unique<db::Query>(tr.get());
        q->setSql(QStringLiteral("select cod_log, operacao, registro, tabela from logs order by cod_log"));
        q->open();
        // The label "Registro" must replace the field name in every export header, while the
        // hidden TABELA column must not appear at all (its value PACIENTES is looked for in the
        // HTML check).
        q->fieldMeta(QStringLiteral("REGISTRO")).displayLabel = QStringLiteral("Registro");
        q->fieldMeta(QStringLiteral("TABELA")).visible = false;
    }
    void TearDown() override
    {
        // Released in reverse order of creation, and before the base teardown, so nothing outlives
        // the database objects it uses.
        q.reset();
        tr.reset();
        testenv::DbTest::TearDown();
    }

    // The logs in `grid`, the operation moved to the front by the user; the
    // table column is hidden.
    void showLogsWithTheOperationFirst(ui::DataGrid &grid)
    {
        grid.setQuery(q.get());
        // moveSection changes only the visual order, so exports that follow what the user sees
        // must write OPERACAO, COD_LOG, Registro in that order.
        grid.horizontalHeader()->moveSection(grid.columnOfField(QStringLiteral("OPERACAO")), 0);
    }
    // The export's file dialog answered with `name` in the test's folder and
    // the `filter`-th format.
    void exportTo(const QString &name, int filter)
    {
        // name and filter are captured by value because the stub is called after this helper
        // returns; this is captured for dir.
        util->Escolhe_Exportacao = [this, name, filter](const Pedido_Arquivo &, QString &arquivo, int &filtro) {
            arquivo = dir.filePath(name);
            filtro = filter;
            return true;
        };
    }

    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<db::Query> q;
};

// Returns an empty string when the file cannot be opened, and strips a leading UTF-8 byte order
// mark so the first header line compares equal.
QString lerTexto(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray dados = f.readAll();
    if (dados.startsWith("\xEF\xBB\xBF"))
        dados.remove(0, 3);
    return QString::fromUtf8(dados);
}

TEST_F(UtilExtraTest, SetLanguageSwitchesTheDialogTexts)
{
    // Language 2 gives the English captions and 1 the Portuguese ones; switching back to 1 checks
    // that the change works both ways.
    util->Set_Language(2);
    EXPECT_EQ(util->Idioma, 2);
    EXPECT_EQ(ui::Messages::caption(ui::MsgType::Warning), QStringLiteral("Warning"));
    EXPECT_EQ(ui::Messages::buttonText(ui::BtnYes), QStringLiteral("&Yes"));
    util->Set_Language(1);
    EXPECT_EQ(util->Idioma, 1);
    EXPECT_EQ(ui::Messages::caption(ui::MsgType::Warning), QStringLiteral("Atenção"));
    EXPECT_EQ(ui::Messages::buttonText(ui::BtnYes), QStringLiteral("&Sim"));
}

TEST(UtilExtraPassword, ReturnsTheTextOnOkAndNothingOnCancel)
{
    struct Caso { const char *botao; QString esperado; };
    // Each case names the button to click; OK must return the typed text and Cancel an empty
    // string.
    const Caso casos[] = {{"OK", QStringLiteral("s3nh@ secreta")}, {"Cancel", QString()}};
    for (const Caso &c : casos) {
        bool visto = false;
        // The hook drives the dialog: it checks the title, prompt and controls, types the
        // password, clicks the case's button, and returns the result that the click set.
        Define_Executor_Modal([&](QDialog *d) {
            visto = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Senha"));
            auto *label = d->findChild<QLabel *>(QStringLiteral("Prompt"));
            EXPECT_TRUE(label && label->text() == QStringLiteral("Digite a senha:"));
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit"));
            auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK"));
            auto *botao = d->findChild<QPushButton *>(QString::fromLatin1(c.botao));
            // On a missing control the hook records a failure and rejects, instead of
            // dereferencing a null pointer.
            if (!edit || !ok || !botao) {
                ADD_FAILURE() << "missing controls";
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(edit->maxLength(), 255);
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(botao->text(), QString::fromLatin1(c.botao));
            edit->setText(QStringLiteral("s3nh@ secreta"));
            botao->click();
            return d->result();
        });
        EXPECT_EQ(TFUtil_Formularios::PasswordInputBox(QStringLiteral("Senha"), QStringLiteral("Digite a senha:")), c.esperado)
            << c.botao;
        EXPECT_TRUE(visto);
        // Cleared so the hook does not carry over into the next case or a later test.
        Define_Executor_Modal(nullptr);
    }
}

TEST_F(UtilExtraTest, ExportsTheVisibleColumnsInEachFormat)
{
    ui::DataGrid grid;
    showLogsWithTheOperationFirst(grid);

    // filtro is the 1-based position of a format in the dialog filter, nome is what the dialog
    // answers, and arquivo is the file that must appear. Names without an extension get the
    // format's one, and names that already carry it are not doubled. sep is 0 for formats that are
    // not separated text.
    struct Caso { int filtro; const char *nome; const char *arquivo; char sep; };
    const Caso casos[] = {
        {1, "planilha", "planilha.xls", 0},   {2, "virgula.csv", "virgula.csv", ','},
        {3, "ponto", "ponto.csv", ';'},       {4, "documento", "documento.doc", 0},
        {5, "pagina", "pagina.html", 0},      {6, "texto_v", "texto_v.txt", ','},
        {7, "texto_pv.txt", "texto_pv.txt", ';'},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.arquivo);
        // Cleared per case so the single expected success message belongs to this export.
        responder.clear();
        util->Escolhe_Exportacao = [&](const Pedido_Arquivo &p, QString &arquivo, int &filtro) {
            EXPECT_EQ(p.Titulo, QStringLiteral("Exportar Registros"));
            // The filter lists description|pattern pairs, and filtro counts those pairs from 1,
            // for example 3 selects the semicolon CSV and 7 the semicolon text file.
            EXPECT_EQ(p.Filtro,
                      QStringLiteral("Excel (.xls)|*.xls|CSV - separado por vírgulas (.csv)|*.csv|CSV - separado por "
                                     "ponto-e-vírgula (.csv)|*.csv|Word (.doc)|*.doc|Página da Web (.html)|*.html;|"
                                     "Arquivo de texto - separado por vírgula (.txt)|*.txt|Arquivo de texto - separado "
                                     "por ponto-e-vírgula (.txt)|*.txt"));
            arquivo = dir.filePath(QString::fromLatin1(c.nome));
            filtro = c.filtro;
            return true;
        };
        ASSERT_TRUE(util->Exportar_DBGrid(&grid, true));
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Exportação realizada com sucesso.")});
        const QString arquivo = dir.filePath(QString::fromLatin1(c.arquivo));
        ASSERT_TRUE(QFile::exists(arquivo));

        // Four rows are the header plus three records, and three columns because TABELA is hidden.
        // COD_LOG comes back as the number 2.0, not as text.
        if (c.filtro == 1) {
            sheet::SheetData s;
            QString erro;
            ASSERT_TRUE(sheet::readXls(arquivo, &s, 0, &erro)) << erro.toStdString();
            ASSERT_EQ(s.rowCount(), 4);
            EXPECT_EQ(s.columnCount, 3);
            EXPECT_EQ(s.text(0, 0), QStringLiteral("OPERACAO"));
            EXPECT_EQ(s.text(0, 1), QStringLiteral("COD_LOG"));
            EXPECT_EQ(s.text(0, 2), QStringLiteral("Registro"));
            EXPECT_EQ(s.cell(2, 1).toDouble(), 2.0);
            EXPECT_EQ(s.text(2, 0), QStringLiteral("ALTERAR"));
            EXPECT_EQ(s.text(1, 2), QStringLiteral("a<b> & \"c\""));
            EXPECT_EQ(s.text(3, 2), QStringLiteral("São João"));
        } else if (c.sep) {
            const QChar sep = QLatin1Char(c.sep);
            // Lines end in CRLF; empty parts are skipped so a trailing line break does not count
            // as a fifth line.
            const QStringList linhas = lerTexto(arquivo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            ASSERT_EQ(linhas.size(), 4);
            EXPECT_EQ(linhas.at(0), QStringList({"OPERACAO", "COD_LOG", "Registro"}).join(sep));
            // The value holds double quotes, so it is wrapped in quotes and each inner quote
            // doubled: a<b> & "c" becomes "a<b> & ""c""".
            EXPECT_EQ(linhas.at(1), QStringList({"INSERIR", "1", "\"a<b> & \"\"c\"\"\""}).join(sep));
            // The value holding the separator is quoted; the other one is not.
            EXPECT_EQ(linhas.at(2), QStringList({"ALTERAR", "2", "\"x,y;z\""}).join(sep));
            // Accented text needs no quoting and must survive in UTF-8.
            EXPECT_EQ(linhas.at(3), QStringList({"EXCLUIR", "3", "São João"}).join(sep));
        } else {
            // Both the Word and the HTML formats are checked as an HTML table, with markup
            // characters escaped as entities.
            const QString html = lerTexto(arquivo);
            EXPECT_TRUE(html.contains(QStringLiteral("<th>OPERACAO</th><th>COD_LOG</th><th>Registro</th>")));
            EXPECT_TRUE(html.contains(QStringLiteral("<td>INSERIR</td><td>1</td><td>a&lt;b&gt; &amp; &quot;c&quot;</td>")));
            EXPECT_TRUE(html.contains(QStringLiteral("<td>São João</td>")));
            EXPECT_FALSE(html.contains(QStringLiteral("a<b>")));
            EXPECT_FALSE(html.contains(QStringLiteral("PACIENTES")));  // the hidden column
        }
    }
}

TEST_F(UtilExtraTest, ACancelledExportWritesNothingAndSaysNothing)
{
    ui::DataGrid grid;
    showLogsWithTheOperationFirst(grid);
    // Listing the files before the call lets the test show that nothing was created, without
    // depending on what the folder already holds.
    const QStringList antes = QDir(dir.path()).entryList(QDir::Files);
    responder.clear();
    // The dialog declining must make the export return false, write no file and show no message.
    util->Escolhe_Exportacao = [](const Pedido_Arquivo &, QString &, int &) { return false; };
    EXPECT_FALSE(util->Exportar_DBGrid(&grid, true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), antes);
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(UtilExtraTest, AnExportNotAskedToReportIsWrittenWithoutAMessage)
{
    ui::DataGrid grid;
    showLogsWithTheOperationFirst(grid);
    responder.clear();
    // Format 2 is comma CSV; passing false to Exportar_DBGrid writes the file but must skip the
    // success message.
    exportTo(QStringLiteral("quieto.csv"), 2);
    EXPECT_TRUE(util->Exportar_DBGrid(&grid, false));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("quieto.csv"))));
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(UtilExtraTest, AnExportFileThatCannotBeWrittenIsReportedAsAnErrorNotASuccess)
{
    ui::DataGrid grid;
    showLogsWithTheOperationFirst(grid);
    responder.clear();
    // The subfolders do not exist, so the write fails; the call must return false and show exactly
    // one message, an error.
    exportTo(QStringLiteral("nao/existe/x.html"), 5);
    EXPECT_FALSE(util->Exportar_DBGrid(&grid, true));
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
}

TEST_F(UtilExtraTest, GridLayoutsOfTheVisibleFrameRoundTrip)
{
    QTemporaryDir pasta;
    const QString base = pasta.path() + QLatin1Char('/');
    // monta builds a hidden frame and a visible one, both tagged 1, so only the visible one may be
    // chosen. The visible frame's hint becomes the file title and holds a grid named DBGrid1.
    auto monta = [&](QWidget &principal, ui::DataGrid *&grid) {
        auto *oculto = new QWidget(&principal);
        ui::setTag(oculto, 1);
        oculto->setObjectName(QStringLiteral("FrOutro"));
        oculto->hide();
        auto *frame = new QWidget(&principal);
        frame->setObjectName(QStringLiteral("FrLogs"));
        ui::setTag(frame, 1);
        ui::setHint(frame, QStringLiteral("Logs: Sistema"));
        grid = new ui::DataGrid(frame);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setQuery(q.get());
        return frame;
    };
    QWidget principal;
    ui::DataGrid *grid = nullptr;
    monta(principal, grid);
    QHeaderView *h = grid->horizontalHeader();
    // One change of each kind, size, order and visibility, so the round trip covers all three:
    // logical 0 becomes 155 wide, logical 2 moves to the front and logical 1 is hidden.
    h->resizeSection(0, 155);
    h->moveSection(2, 0);
    h->hideSection(1);

    // The third argument true saves and false loads, as the calls below show.
    util->Save_Colunas_Grid(&principal, QString(), true);  // blank folder: nothing
    EXPECT_TRUE(QDir(base).entryList(QDir::Files).isEmpty());
    util->Save_Colunas_Grid(&principal, base, true);
    // The title's colon cannot be part of a file name.
    EXPECT_EQ(QDir(base).entryList(QDir::Files), QStringList{QStringLiteral("Logs_ Sistema_DBGrid1.ini")});

    QWidget outro;
    ui::DataGrid *novo = nullptr;
    monta(outro, novo);
    QHeaderView *n = novo->horizontalHeader();
    // The new grid must differ from the saved layout first; otherwise a successful load would
    // prove nothing.
    ASSERT_NE(n->sectionSize(0), 155);
    ASSERT_FALSE(n->isSectionHidden(1));
    util->Save_Colunas_Grid(&outro, base, false);
    EXPECT_EQ(n->sectionSize(0), 155);
    EXPECT_TRUE(n->isSectionHidden(1));
    // Visual position 0 holding logical 2 shows that the moved column was restored.
    EXPECT_EQ(n->logicalIndex(0), 2);

    // A missing file leaves the layout alone.
    QTemporaryDir vazia;
    QWidget terceiro;
    ui::DataGrid *g3 = nullptr;
    monta(terceiro, g3);
    // The whole header state is compared byte for byte, so any change at all would fail.
    const QByteArray antes = g3->horizontalHeader()->saveState();
    util->Save_Colunas_Grid(&terceiro, vazia.path() + QLatin1Char('/'), false);
    EXPECT_EQ(g3->horizontalHeader()->saveState(), antes);
    EXPECT_TRUE(QDir(vazia.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(UtilExtraTest, GridLayoutsFollowTheMainWindowsVisibleFrame)
{
    QTemporaryDir pasta;
    const QString base = pasta.path() + QLatin1Char('/');
    auto *principal = new TFPrincipal;
    // dono owns the main window so that it is destroyed at the end of the test.
    std::unique_ptr<TFPrincipal> dono(principal);
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("FrConvenios"));
    auto *grid = new ui::DataGrid(frame);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setQuery(q.get());
    principal->Adiciona_Frame(frame, {});
    session().Usuario_Logado.Cod = 1;  // somebody is logged in: frames show only then
    util->Save_Colunas_Grid(principal, base, true);  // no frame shown yet
    EXPECT_TRUE(QDir(base).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrConvenios")));
    grid->horizontalHeader()->resizeSection(1, 177);
    util->Save_Colunas_Grid(principal, base, true);
    // The file title is "Convênios", not the object name FrConvenios, so the saved name follows a
    // title the main window gives the frame.
    EXPECT_EQ(QDir(base).entryList(QDir::Files), QStringList{QStringLiteral("Convênios_DBGrid1.ini")});
    // Shrinking before the load shows that the saved width of 177 is read back.
    grid->horizontalHeader()->resizeSection(1, 40);
    util->Save_Colunas_Grid(principal, base, false);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 177);
}

TEST(UtilExtraForms, DynamicFormsKeepTheirNamesUnique)
{
    // An unrelated widget with another name must keep its name while the FNotas forms are
    // renumbered.
    QWidget alheio;
    alheio.setObjectName(QStringLiteral("FOutro"));
    std::vector<std::unique_ptr<QWidget>> forms;
    // The factory returns an unowned widget; the forms vector takes ownership of each result.
    auto fabrica = [] { return new QWidget; };
    QWidget *f = nullptr;
    // Each new form takes the bare name and sets f to itself. Older forms with that name are
    // pushed to numbered names: after the third call the first form stays FNotas_2 and the second
    // becomes FNotas_3.
    forms.emplace_back(TFUtil_Controles::Cria_Form_Dinamico(fabrica, f, QStringLiteral("FNotas")));
    EXPECT_EQ(f, forms.back().get());
    EXPECT_EQ(forms[0]->objectName(), QStringLiteral("FNotas"));
    forms.emplace_back(TFUtil_Controles::Cria_Form_Dinamico(fabrica, f, QStringLiteral("FNotas")));
    EXPECT_EQ(forms[0]->objectName(), QStringLiteral("FNotas_2"));
    EXPECT_EQ(forms[1]->objectName(), QStringLiteral("FNotas"));
    forms.emplace_back(TFUtil_Controles::Cria_Form_Dinamico(fabrica, f, QStringLiteral("FNotas")));
    EXPECT_EQ(forms[0]->objectName(), QStringLiteral("FNotas_2"));
    EXPECT_EQ(forms[1]->objectName(), QStringLiteral("FNotas_3"));
    EXPECT_EQ(forms[2]->objectName(), QStringLiteral("FNotas"));
    EXPECT_EQ(alheio.objectName(), QStringLiteral("FOutro"));
}

TEST(UtilExtraForms, ControlsFollowTheMouseOnlyWithCtrl)
{
    QWidget pai;
    pai.resize(400, 300);
    auto *botao = new QPushButton(QStringLiteral("Mover"), &pai);
    botao->setGeometry(10, 10, 50, 20);
    pai.show();
    // The drag starts at point (5, 5) inside the button, in global coordinates, as MoveObject
    // expects.
    const QPoint inicio = botao->mapToGlobal(QPoint(5, 5));
    auto mover = [&](QEvent::Type tipo, const QPoint &global) {
        const QPoint local = botao->mapFromGlobal(global);
        // Move events carry no triggering button but report the left button held, while the
        // release reports the left button. Every event has Ctrl, so only the modifiers passed to
        // MoveObject decide whether the control follows.
        QMouseEvent ev(tipo, local, local, global, tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       tipo == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(botao, &ev);
    };

    // Started without Ctrl, the drag must leave the button at (10, 10); the release ends it.
    TFUtil_Controles::MoveObject(botao, Qt::NoModifier, &inicio);
    mover(QEvent::MouseMove, inicio + QPoint(30, 20));
    EXPECT_EQ(botao->pos(), QPoint(10, 10));
    mover(QEvent::MouseButtonRelease, inicio + QPoint(30, 20));

    // Ctrl with Shift still counts as Ctrl: an offset of (30, 20) moves the button from (10, 10)
    // to (40, 30).
    TFUtil_Controles::MoveObject(botao, Qt::ControlModifier | Qt::ShiftModifier, &inicio);
    mover(QEvent::MouseMove, inicio + QPoint(30, 20));
    EXPECT_EQ(botao->pos(), QPoint(40, 30));
    // Clamped to the parent's size minus the button's: 400 − 50 = 350 and 300 − 20 = 280.
    mover(QEvent::MouseMove, inicio + QPoint(1000, 1000));  // kept inside the parent
    EXPECT_EQ(botao->pos(), QPoint(350, 280));
    // x would be negative and is clamped to 0, while y is 10 + 5 = 15.
    mover(QEvent::MouseMove, inicio + QPoint(-1000, 5));
    EXPECT_EQ(botao->pos(), QPoint(0, 15));
    mover(QEvent::MouseButtonRelease, inicio + QPoint(-1000, 5));
    // After the release, further moves must not shift the button.
    mover(QEvent::MouseMove, inicio + QPoint(100, 100));  // released: the drag is over
    EXPECT_EQ(botao->pos(), QPoint(0, 15));
}

} // namespace
