/*
 * Tests that drive the exam-request, free-text and prescription dialogs through their widgets
 * against the fixture's database, and check three things: the text each hands on for printing
 * (gathered in `entregues`), the messages raised through `responder`, and what closing leaves
 * behind in fields and on the clipboard. Further tests cover the free functions and classes behind
 * them: `documento::Devolve_Para_Aba` writing into a patient tab, `documento::Marcas` keeping
 * ticks in a per-computer ini file, the saved window placement, and the patient pickers. Each test
 * inserts its rows first and calls `abreCombos()` before it creates a dialog through a `Cria_*`
 * function. The fixture's `usuario`, `session()` and the `DmRemedios` search query are shared by
 * the dialogs and the test.
 */
#include "documentos_fixture.h"
#include "core/shell/principal.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/rowdetail.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTabWidget>

// ---------------------------------------------------------------- exam request

TEST_F(DocumentosTest, ExamRequestCollectsEachExamOnceAndPrintsOneLinePerExam)
{
    const int ana = paciente(QStringLiteral("ANA SOUZA"));
    const int mod = modelo(QStringLiteral("PEDIDO"));
    const int glicemia = exame(QStringLiteral("GLICEMIA"));
    const int hemograma = exame(QStringLiteral("HEMOGRAMA"));
    const int ureia = exame(QStringLiteral("UREIA"));
    // The selection links its exams in the order UREIA, GLICEMIA, yet the body below lists
    // GLICEMIA before UREIA. So the body's order does not come from the order the link rows were
    // inserted.
    const int set = insertReturningKey(QStringLiteral("insert into selecao_exames (exame) values ('ROTINA') returning cod_selecao"));
    for (int e : {ureia, glicemia})
        exec(QStringLiteral("insert into exames_da_selecao_de_exames (cod_exame, cod_selecao_exame) values (%1, %2)").arg(e).arg(set));
    abreCombos();

    TFGerar_Exames *d = Cria_FGerar_Exames();
    d->show();
    // The same exam is added twice and the selection is added twice, yet the list ends with three
    // lines. Adding skips an exam already present, whether it comes alone or from a selection.
    d->CbExames->setKeyValue(hemograma);
    d->BtAdiciona_Exame->click();
    d->BtAdiciona_Exame->click();
    d->CbSelecao->setKeyValue(set);
    d->BtAdiciona_Selecao->click();
    d->BtAdiciona_Selecao->click();
    ASSERT_EQ(d->LbExames->count(), 3);
    // Each exam becomes one line of six spaces, the name and a lone '\r'.
    EXPECT_EQ(d->Corpo(), QStringLiteral("      HEMOGRAMA\r      GLICEMIA\r      UREIA\r"));

    // Checks in their order, before anything reaches the renderer. A new
    // user's default is the seed model 0.
    EXPECT_EQ(d->CbModelo->keyValue().toInt(), 0);
    // With no model, the first check fires. With a model but no patient, the second one does.
    // `responder` keeps both messages in the order they were raised.
    d->CbModelo->clear();
    d->BtImprimir->click();
    d->CbModelo->setKeyValue(mod);
    d->BtImprimir->click();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você deve informar um modelo de impressão."),
                                              QStringLiteral("Você deve informar o nome do paciente.")}));
    EXPECT_TRUE(entregues.isEmpty());
    d->CbPaciente->setKeyValue(ana);
    d->BtImprimir->click();
    ASSERT_EQ(entregues.size(), 1);
    EXPECT_EQ(entregues.at(0).Cod_Modelo_Laudo, mod);
    EXPECT_EQ(entregues.at(0).Cod_Paciente_Laudo, ana);
    // The text delivered is the body as it stands at the click, with the chosen model and patient
    // keys.
    EXPECT_EQ(entregues.at(0).Texto_Laudo, d->Corpo());
    EXPECT_TRUE(d->isVisible());  // stays open after printing

    // "-" removes the selected line and selects the one before it.
    d->LbExames->setCurrentRow(1);
    // Row 1 (GLICEMIA) is removed, so the names left are HEMOGRAMA and UREIA.
    d->BtExclui_Exame->click();
    EXPECT_EQ(d->LbExames->currentRow(), 0);
    d->CkClipboard->setChecked(true);
    // Closing with CkClipboard ticked joins the remaining exam names with ", ", both into
    // `Exames_Texto` and onto the system clipboard.
    d->BtVoltar->click();
    EXPECT_EQ(d->Exames_Texto, QStringLiteral("HEMOGRAMA, UREIA"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("HEMOGRAMA, UREIA"));
    // The next show starts empty.
    EXPECT_EQ(d->LbExames->count(), 0);
    EXPECT_FALSE(d->CbPaciente->hasValue());
}

// The default model is stored per user in `usuarios.cod_modelo_padrao_remedio`, and the dialog
// reads it when it shows.
TEST_F(DocumentosTest, EachUserGetsTheirOwnDefaultModelFromTheNextShow)
{
    const int mod = modelo(QStringLiteral("RECEITA A5"));
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    EXPECT_EQ(d->CbModelo->keyValue().toInt(), 0);  // the seed model of a new user
    d->CbModelo->clear();
    // BtPadrao with no model only raises a message and stores nothing.
    d->BtPadrao->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar o modelo.")});
    responder.clear();
    d->CbModelo->setKeyValue(mod);
    // The confirmation question must be answered before the click, because `responder` supplies
    // the reply when the dialog asks.
    responder.answerYes();
    d->BtPadrao->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral(
        "Esta operação irá alterar seu modelo padrão para a impressão de receita. Deseja alterá-lo?")});
    EXPECT_EQ(scalar(QStringLiteral("select cod_modelo_padrao_remedio from usuarios where cod_usuario = %1").arg(usuario.Cod)).toInt(), mod);
    // The new default takes effect at the next show, so the dialog is hidden and shown again
    // before checking.
    d->hide();
    d->show();
    EXPECT_EQ(d->CbModelo->keyValue().toInt(), mod);
    d->hide();
    // Another user on the same computer keeps their own (none).
    usuario.Cod = insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao) values ('JOAO', 'R') returning cod_usuario"));
    d->show();
    EXPECT_EQ(d->CbModelo->keyValue().toInt(), 0);
}

// ---------------------------------------------------------------- text

TEST_F(DocumentosTest, PlaceholdersAreReplacedOnACopySoTheNextPatientGetsTheirOwnName)
{
    const int ana = paciente(QStringLiteral("ANA SOUZA"));
    const int bia = paciente(QStringLiteral("BIA LIMA"));
    const int mod = modelo(QStringLiteral("TEXTO"));
    // The template uses the marks in mixed case (`<Fulano>`, `<FULANO>`, `<DATA>`, `<data-1>`).
    // The expected texts show every spelling is replaced, and `<data-1>` is the day before the
    // chosen date.
    const int t = insertReturningKey(QStringLiteral("insert into atestados (nome, atestado) values ('ATESTADO',"
                                                    " 'Atesto que <Fulano> esteve aqui em <DATA>; afastado desde <data-1>. <FULANO>.')"
                                                    " returning cod_atestado"));
    abreCombos();
    TFGerar_Texto *d = Cria_FGerar_Texto();
    // `Define_Texto` loads the template into MeTexto before the show. The text is captured
    // afterwards to prove printing never alters it.
    d->Define_Texto(t);
    d->show();
    const QString modelo_ = d->MeTexto->toPlainText();
    d->CbModelo->setKeyValue(mod);
    // The chosen date is the first day of a month that follows a leap February. So `<data-1>` has
    // to step back across the month end to the 29th.
    d->EdData->setDate(QDate(2024, 3, 1));
    for (int p : {ana, bia}) {
        d->CbPaciente->setKeyValue(p);
        // If replacement wrote into the memo, the second patient would inherit the first one's
        // name. Both deliveries carrying their own name shows each print works on a copy.
        d->BtImprimir->click();
    }
    ASSERT_EQ(entregues.size(), 2);
    EXPECT_EQ(entregues.at(0).Texto_Laudo,
              QStringLiteral("Atesto que ANA SOUZA esteve aqui em 01/03/2024; afastado desde 29/02/2024. ANA SOUZA."));
    EXPECT_EQ(entregues.at(1).Texto_Laudo,
              QStringLiteral("Atesto que BIA LIMA esteve aqui em 01/03/2024; afastado desde 29/02/2024. BIA LIMA."));
    EXPECT_EQ(entregues.at(1).Cod_Paciente_Laudo, bia);
    EXPECT_EQ(d->MeTexto->toPlainText(), modelo_);
    // `Substitui` is static. Text without any mark comes back unchanged.
    EXPECT_EQ(TFGerar_Texto::Substitui(QStringLiteral("sem marcas"), QStringLiteral("X"), QDate(2024, 1, 1)),
              QStringLiteral("sem marcas"));
}

TEST_F(DocumentosTest, AnEmptyOrImpossibleDateIsRefusedNeverPrinted)
{
    const int ana = paciente(QStringLiteral("ANA SOUZA"));
    const int mod = modelo(QStringLiteral("TEXTO"));
    abreCombos();
    TFGerar_Texto *d = Cria_FGerar_Texto();
    d->show();
    d->CbPaciente->setKeyValue(ana);
    d->CbModelo->setKeyValue(mod);
    d->MeTexto->setPlainText(QStringLiteral("Em <Data>."));
    struct Caso { const char *digitado; bool aceita; };
    // The cases are an empty field, a day the month lacks, a partial date, and one valid date.
    // Only the last may reach printing.
    const Caso casos[] = {{"", false}, {"31/02/2024", false}, {"12/1", false}, {"28/02/2024", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado);
        responder.clear();
        entregues.clear();
        // The editor is cleared before typing, so each case starts from nothing rather than from
        // the previous case's text.
        d->EdData->clear();
        d->EdData->setText(QString::fromLatin1(c.digitado));
        d->BtImprimir->click();
        if (c.aceita) {
            // A valid date raises no message at all, not even a confirmation, and delivers exactly
            // once.
            EXPECT_TRUE(responder.shown().isEmpty());
            ASSERT_EQ(entregues.size(), 1);
            EXPECT_EQ(entregues.at(0).Texto_Laudo, QStringLiteral("Em 28/02/2024."));
        } else {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar uma data válida.")});
            EXPECT_TRUE(entregues.isEmpty());
        }
    }
}

// ---------------------------------------------------------------- prescription

TEST_F(DocumentosTest, MedicinesOfTheSameNameEachBringTheirOwnRouteAndInstructions)
{
    const int a = grupo(QStringLiteral("ANALGESICOS"));
    const int b = grupo(QStringLiteral("PEDIATRIA"));
    // Two medicines share a name but differ in group, route and instructions. The padded
    // instructions check that the block carries them trimmed.
    const int oral = remedio(QStringLiteral("PARACETAMOL"), a, QStringLiteral("ORAL"), QStringLiteral("  1 comprimido de 6/6h  "),
                             QStringLiteral("ACETAMINOFENO"));
    const int gotas = remedio(QStringLiteral("PARACETAMOL"), b, QStringLiteral("GOTAS"), QString(), QStringLiteral("ACETAMINOFENO"));
    // Group 0 is inserted explicitly so a medicine can belong to it. The search must leave that
    // medicine out.
    exec(QStringLiteral("insert into grupo_remedios (cod_grupo, grupo) values (0, 'NENHUM')"));
    remedio(QStringLiteral("SEM GRUPO"), 0);
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    db::Query &q = DmRemedios->Qy_Lista_Pesquisa;
    // Medicines of group 0 never appear in the search.
    EXPECT_EQ(coluna(q, QStringLiteral("NOME")), (QStringList{QStringLiteral("PARACETAMOL"), QStringLiteral("PARACETAMOL")}));
    // With CkFarmacologico ticked, the expected name line carries the fifth `remedio()` argument
    // in parentheses after the name.
    d->CkFarmacologico->setChecked(true);
    // Both rows, each by its own key (a double click on the row).
    for (int row = 1; row <= 2; ++row) {
        // Rows are chosen through the query's 1-based record number. The signal is emitted with
        // whatever index the grid reports as current.
        q.setRecNo(row);
        emit d->GridRemedios->doubleClicked(d->GridRemedios->currentIndex());
    }
    // The two same-name rows have no fixed order. The key found at row 0 decides which of the two
    // expected texts applies.
    const bool oralPrimeiro = q.valueAt(0, q.fieldIndex(QStringLiteral("COD_REMEDIO"))).toInt() == oral;
    // A block has a "Uso:  " route line, the name line, and the instructions line only when
    // instructions exist (the drops have none). Blocks are separated by one blank line.
    const QString blocoOral = QStringLiteral("Uso:  ORAL\nPARACETAMOL  ( ACETAMINOFENO )\n1 comprimido de 6/6h\n");
    const QString blocoGotas = QStringLiteral("Uso:  GOTAS\nPARACETAMOL  ( ACETAMINOFENO )\n");
    EXPECT_EQ(d->MeReceita->toPlainText(), oralPrimeiro ? blocoOral + QLatin1Char('\n') + blocoGotas
                                                        : blocoGotas + QLatin1Char('\n') + blocoOral);
    // The names box gets one entry per add, duplicates included, joined by ", ".
    EXPECT_EQ(d->MeNomes->toPlainText(), QStringLiteral("PARACETAMOL, PARACETAMOL"));
    EXPECT_NE(oral, gotas);
    EXPECT_TRUE(responder.shown().isEmpty());

    // The condensed text for the patient's tab: one paragraph per block.
    d->CbPaciente->clear();
    d->hide();
    // Condensing turns each block into one line: every source line ends with ";   ", and each
    // block ends with "\r\n".
    EXPECT_EQ(d->Receita_Texto,
              oralPrimeiro ? QStringLiteral("Uso:  ORAL;   PARACETAMOL  ( ACETAMINOFENO );   1 comprimido de 6/6h;   \r\n"
                                            "Uso:  GOTAS;   PARACETAMOL  ( ACETAMINOFENO );   \r\n")
                           : QStringLiteral("Uso:  GOTAS;   PARACETAMOL  ( ACETAMINOFENO );   \r\n"
                                            "Uso:  ORAL;   PARACETAMOL  ( ACETAMINOFENO );   1 comprimido de 6/6h;   \r\n"));
}

TEST_F(DocumentosTest, ATreatmentAddsItsMedicinesByKeyAndAVanishedOneIsSkippedWithAMessage)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    const int dipirona = remedio(QStringLiteral("DIPIRONA"), g, QStringLiteral("ORAL"));
    // Same name, another route: the treatment lists the second one only.
    const int injetavel = remedio(QStringLiteral("DIPIRONA"), g, QStringLiteral("VENOSA"));
    const int tr = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('DOR') returning cod_tratamento"));
    // The treatment links the intravenous medicine twice and never the oral one.
    for (int r : {injetavel, injetavel})
        exec(QStringLiteral("insert into tratamentos_remedios (cod_tratamento, cod_remedio) values (%1, %2)").arg(tr).arg(r));
    const int vazio = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('NADA') returning cod_tratamento"));
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    // A treatment with no medicines adds nothing to the prescription.
    d->CbTratamento->setKeyValue(vazio);
    d->BtAdiciona_Tratamento->click();
    EXPECT_TRUE(d->MeReceita->toPlainText().isEmpty());
    d->CbTratamento->setKeyValue(tr);
    d->BtAdiciona_Tratamento->click();
    // Two VENOSA blocks appear and no ORAL one. The treatment adds each link row by key, repeats
    // included, and never looks medicines up by name.
    EXPECT_EQ(d->MeReceita->toPlainText(), QStringLiteral("Uso:  VENOSA\nDIPIRONA\n\nUso:  VENOSA\nDIPIRONA\n"));

    // A medicine deleted meanwhile by another workstation.
    exec(QStringLiteral("delete from remedios where cod_remedio = %1").arg(dipirona));
    // The medicine is gone from the table, so `Adiciona_Remedio` returns false, raises one message
    // and leaves the names box as it was.
    EXPECT_FALSE(d->Adiciona_Remedio(dipirona));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Um remédio escolhido não existe mais e não foi incluído na receita.")});
    EXPECT_EQ(d->MeNomes->toPlainText(), QStringLiteral("DIPIRONA, DIPIRONA"));
}

// What adding medicines changes in the prescription's two boxes, in
// characters the text documents report removed and inserted: each add
// touches only what it adds. (What laying the boxes out costs as they grow is
// measured by growth_bench: the names box is one paragraph, laid out whole.)
TEST_F(DocumentosTest, AddingMedicinesTouchesOnlyTheTextEachAddsSoTheCostGrowsInAStraightLine)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    const int r = remedio(QStringLiteral("DIPIRONA"), g, QStringLiteral("ORAL"), QStringLiteral("1 comprimido de 6/6h"));
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    const QString bloco = QStringLiteral("Uso:  ORAL\nDIPIRONA\n1 comprimido de 6/6h\n");
    // The lambda clears both boxes before connecting the counters, so the clears are not counted.
    // It then sums the characters each `contentsChange` reports as removed plus inserted while n
    // medicines are added.
    auto custo = [&](int n) {
        d->MeReceita->clear();
        d->MeNomes->clear();
        qint64 caracteres = 0;
        auto conta = [&caracteres](int, int removidos, int inseridos) { caracteres += removidos + inseridos; };
        const auto c1 = QObject::connect(d->MeReceita->document(), &QTextDocument::contentsChange, conta);
        const auto c2 = QObject::connect(d->MeNomes->document(), &QTextDocument::contentsChange, conta);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(d->Adiciona_Remedio(r));
        // The counters are disconnected before the next run's clears, which would otherwise be
        // added to this run's total.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        QStringList blocos;
        for (int i = 0; i < n; ++i)
            blocos << bloco;
        EXPECT_EQ(d->MeReceita->toPlainText(), blocos.join(QLatin1Char('\n')));
        EXPECT_EQ(d->MeNomes->toPlainText(), QStringList(n, QStringLiteral("DIPIRONA")).join(QStringLiteral(", ")));
        return caracteres;
    };
    // Worked numbers: the block is 11 + 9 + 21 = 41 characters. Each add then costs at most 41,
    // plus 1 for the blank line, plus 10 for ", DIPIRONA", which is 52. For 100 adds that gives a
    // bound of 5200 + 100.
    const qint64 cem = custo(100);
    const qint64 quatrocentos = custo(400);
    SCOPED_TRACE(QStringLiteral("100: %1, 400: %2").arg(cem).arg(quatrocentos).toStdString());
    // Four times the medicines, four times the text: never the square.
    EXPECT_LE(quatrocentos, 4 * cem + 100);
    EXPECT_LE(cem, 100 * (bloco.size() + 1 + QStringLiteral(", DIPIRONA").size()) + 100);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// Medicines added one at a time, each by a double click on its search row
// and the event loop's turn after it (the dialog drawn), as a user adds
// them: the prescription, the names and what closing hands on are what they
// always were, the names whole after every add though the box cannot show
// them all.
class ReceitaUmAUmTest : public DocumentosTest
{
protected:
    // The number is padded to two digits, so alphabetical order matches numeric order: "02" sorts
    // before "10".
    static QString nome(int i) { return QStringLiteral("REMEDIO NUMERO %1 DE TESTE").arg(i, 2, 10, QLatin1Char('0')); }

    TFGerar_Receita_Remedio *abre(int remedios)
    {
        const int g = grupo(QStringLiteral("ANTIBIOTICOS"));
        for (int i = 1; i <= remedios; ++i)
            remedio(nome(i), g, QStringLiteral("ORAL"), QStringLiteral("  1 comprimido ao dia  "));
        abreCombos();
        TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
        d->show();
        // The event loop runs once so the dialog is drawn before the first add, as it would be for
        // a user.
        QApplication::processEvents();
        return d;
    }

    // The search's row (in name order: the medicine of that number) double clicked.
    static void adiciona(TFGerar_Receita_Remedio *d, int linha)
    {
        // The search is in name order and the names are padded, so record i is medicine i.
        DmRemedios->Qy_Lista_Pesquisa.setRecNo(linha);
        emit d->GridRemedios->doubleClicked(d->GridRemedios->currentIndex());
        QApplication::processEvents();
    }
};

TEST_F(ReceitaUmAUmTest, MedicinesAddedOneAtATimeGiveTheTextTheyAlwaysGave)
{
    constexpr int n = 40;
    TFGerar_Receita_Remedio *d = abre(n);
    ASSERT_EQ(coluna(DmRemedios->Qy_Lista_Pesquisa, QStringLiteral("NOME")).size(), n);
    QStringList nomes, blocos;
    QString condensado;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        adiciona(d, i);
        nomes << nome(i);
        blocos << QStringLiteral("Uso:  ORAL\n") + nome(i) + QStringLiteral("\n1 comprimido ao dia\n");
        condensado += QStringLiteral("Uso:  ORAL;   ") + nome(i) + QStringLiteral(";   1 comprimido ao dia;   \r\n");
        // The names are checked after every add, and ASSERT stops at the first add whose names are
        // not whole.
        ASSERT_EQ(d->MeNomes->toPlainText(), nomes.join(QStringLiteral(", ")));
    }
    EXPECT_EQ(d->MeReceita->toPlainText(), blocos.join(QLatin1Char('\n')));
    EXPECT_EQ(nomes.first(), QStringLiteral("REMEDIO NUMERO 01 DE TESTE"));
    // With CkClipboard ticked, closing copies the joined names to the clipboard and fills
    // `Receita_Texto` with the condensed blocks.
    d->CkClipboard->setChecked(true);
    d->hide();
    EXPECT_EQ(QApplication::clipboard()->text(), nomes.join(QStringLiteral(", ")));
    EXPECT_EQ(d->Receita_Texto, condensado);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// The names box is one paragraph, which Qt lays out whole at each change:
// names added while the box cannot show them (its text already runs past its
// foot, the box at its top) are laid out together at the box's next look,
// not each at its add; while it shows the end of its text each name shows at
// once.
TEST_F(ReceitaUmAUmTest, NamesTheBoxCannotShowAreLaidOutAtItsNextLookNotAtEachAdd)
{
    // Sixty medicines cover the 25 initial adds plus 10 for each of the three looks (up to number
    // 55).
    TFGerar_Receita_Remedio *d = abre(60);
    QAbstractTextDocumentLayout *layout = d->MeNomes->document()->documentLayout();
    int vezes = 0;
    // Every layout `update` or `updateBlock` signal counts as one layout of the names box.
    QObject::connect(layout, &QAbstractTextDocumentLayout::update, [&vezes] { ++vezes; });
    QObject::connect(layout, &QAbstractTextDocumentLayout::updateBlock, [&vezes] { ++vezes; });
    adiciona(d, 1);
    EXPECT_GE(vezes, 1);
    // While the box still shows the end of its text, the first name is laid out at once on a
    // single line.
    EXPECT_EQ(d->MeNomes->document()->lineCount(), 1);
    // Far past the box's three lines.
    int proximo = 2;
    for (; proximo <= 25; ++proximo)
        adiciona(d, proximo);
    // The text now runs past the box's foot while the box stays scrolled to its top. This is the
    // state where layout should be put off.
    ASSERT_GT(d->MeNomes->verticalScrollBar()->maximum(), 0);
    ASSERT_EQ(d->MeNomes->verticalScrollBar()->value(), 0);

    struct Olhar
    {
        const char *nome;
        std::function<void()> olha;
    };
    const Olhar olhares[] = {
        {"the mouse over the box",
         [d] {
             // An Enter event on the viewport stands for the mouse moving over the box.
             QEvent e(QEvent::Enter);
             QApplication::sendEvent(d->MeNomes->viewport(), &e);
         }},
        {"the box's focus",
         [d] {
             QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
             QApplication::sendEvent(d->MeNomes, &e);
         }},
        {"the mouse over its scroll bar",
         [d] {
             QEvent e(QEvent::Enter);
             QApplication::sendEvent(d->MeNomes->verticalScrollBar(), &e);
         }},
    };
    for (const Olhar &o : olhares) {
        SCOPED_TRACE(o.nome);
        // The line count and the signal tally are taken just before ten more adds, so any layout
        // those adds cause would show in either number.
        const int linhas = d->MeNomes->document()->lineCount();
        vezes = 0;
        for (int i = 0; i < 10; ++i, ++proximo)
            adiciona(d, proximo);
        EXPECT_EQ(vezes, 0);
        EXPECT_EQ(d->MeNomes->document()->lineCount(), linhas);
        // The text already ends with the last name added, so only the layout is put off, never the
        // text.
        EXPECT_TRUE(d->MeNomes->toPlainText().endsWith(QStringLiteral(", ") + nome(proximo - 1)));
        o.olha();
        // The look event alone does not count. The deferred layout may run in the event loop turn
        // after it, so that turn is given before checking.
        QApplication::processEvents();
        EXPECT_GE(vezes, 1);
        EXPECT_GT(d->MeNomes->document()->lineCount(), linhas);
    }
}

TEST_F(DocumentosTest, PrescriptionSearchFiltersByTypedTextAndTheGroupKey)
{
    const int a = grupo(QStringLiteral("ANALGESICOS"));
    const int b = grupo(QStringLiteral("ANALGESICOS FORTES"));
    // The apostrophe and percent sign check that typed text is matched literally. "5%" must not
    // also find "DARCY 50", as a wildcard would.
    remedio(QStringLiteral("D'ARCY"), a, QStringLiteral("ORAL"));
    remedio(QStringLiteral("DARCY 5%"), a, QStringLiteral("ORAL"));
    remedio(QStringLiteral("DARCY 50"), b, QStringLiteral("RETAL"));
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    struct Caso { const char *nome, *via; int grupo; QStringList esperado; };
    // Group -1 applies no group filter. The second group's name begins with the first group's
    // name, so finding only "DARCY 50" under b shows the filter goes by key.
    const Caso casos[] = {
        {"D'", "", -1, {QStringLiteral("D'ARCY")}},
        {"5%", "", -1, {QStringLiteral("DARCY 5%")}},
        {"", "", a, {QStringLiteral("D'ARCY"), QStringLiteral("DARCY 5%")}},
        {"", "", b, {QStringLiteral("DARCY 50")}},
        {"DARCY", "RET", -1, {QStringLiteral("DARCY 50")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        d->EdNome->setText(QString::fromUtf8(c.nome));
        d->EdVia->setText(QString::fromLatin1(c.via));
        d->CbGrupo->setKeyValue(c.grupo);  // a change of group reloads at once
        // Typed name and route filters apply only when the search is refreshed, so it is called
        // for every case.
        d->Atualiza_Pesquisa();
        EXPECT_EQ(coluna(DmRemedios->Qy_Lista_Pesquisa, QStringLiteral("NOME")), c.esperado);
    }
}

TEST_F(DocumentosTest, ANewMedicineFromThePrescriptionBecomesTheCurrentSearchRow)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    remedio(QStringLiteral("AAS"), g);
    remedio(QStringLiteral("ZINCO"), g);
    abreCombos();
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->show();
    // The fixture runs this in place of the modal new-medicine dialog. It fills a name and group,
    // confirms, and reports the dialog as accepted.
    roteiro = [g](QDialog *dlg) {
        auto *r = static_cast<TFCad_Remedio *>(dlg);
        r->EdNome->setText(QStringLiteral("MELOXICAM"));
        r->CbGrupo->setKeyValue(g);
        r->btconfirmar->click();
        return int(QDialog::Accepted);
    };
    d->BtNovo_Remedio->click();
    // The new name sorts between AAS and ZINCO, yet the search's current record is the new
    // medicine rather than the first or last row.
    EXPECT_EQ(DmRemedios->Qy_Lista_Pesquisa.field(QStringLiteral("NOME")).asString(), QStringLiteral("MELOXICAM"));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
}

// ---------------------------------------------------------------- hand-back

TEST_F(DocumentosTest, HandBackWritesOnlyForUsersWhoMayAndNeverIntoAReadOnlyBox)
{
    struct Caso { const char *nome; bool admin; const char *descricao; bool acesso; bool somente_leitura; bool caixa_so_leitura; bool escreve; };
    // From the cases: an administrator writes, and so does a doctor ("M") with additional-info
    // access. A doctor without access does not, nor does a receptionist even with it. The
    // program-wide read-only flag or a read-only box stops everyone.
    const Caso casos[] = {
        {"administrator", true, "R", false, false, false, true},
        {"doctor with access", false, "M", true, false, false, true},
        {"doctor without access", false, "M", false, false, false, false},
        {"receptionist with access", false, "R", true, false, false, false},
        {"administrator, program read-only", true, "M", true, true, false, false},
        {"administrator, box read-only", true, "M", true, false, true, false},
        {"doctor, box read-only", false, "M", true, false, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QTabWidget abas;
        QList<QPlainTextEdit *> entradas;
        // The first tab differs only in case and the third has a suffix, yet both match the name
        // looked for.
        for (const char *titulo : {"Exames Solicitados", "Evolução", "EXAMES SOLICITADOS 2"}) {
            auto *pagina = new QWidget;
            entradas << new QPlainTextEdit(QStringLiteral("antes"), pagina);
            abas.addTab(pagina, QString::fromUtf8(titulo));
        }
        entradas.last()->setReadOnly(c.caixa_so_leitura);
        LoggedUser u;
        u.Administrador = c.admin;
        u.Descricao = QString::fromLatin1(c.descricao);
        u.Acesso_Info_Adicional = c.acesso;
        // `Somente_Leitura` is session-wide, not part of the user, so each case sets it before the
        // call.
        session().Somente_Leitura = c.somente_leitura;
        int carimbos = 0;
        const bool escreveu = documento::Devolve_Para_Aba(&abas, QStringLiteral("EXAMES SOLICITADOS"), QStringLiteral("\r\nX"),
                                                          true, u, [&](QPlainTextEdit *e) {
                                                              // The form's entry stamp leaves the caret at the end.
                                                              ++carimbos;
                                                              // The stamp runs before the text is appended.
                                                              // Leaving the caret at the end is what puts "X"
                                                              // after "antes".
                                                              e->moveCursor(QTextCursor::End);
                                                          });
        EXPECT_EQ(escreveu, c.escreve);
        EXPECT_EQ(carimbos, c.escreve ? 1 : 0);
        // The last matching tab is the one written.
        EXPECT_EQ(entradas.last()->toPlainText(), c.escreve ? QStringLiteral("antes\nX") : QStringLiteral("antes"));
        EXPECT_EQ(entradas.first()->toPlainText(), QStringLiteral("antes"));
        // After writing, the written tab becomes current. Otherwise the first tab stays current.
        EXPECT_EQ(abas.currentIndex(), c.escreve ? 2 : 0);
        // Never when the box was not ticked.
        EXPECT_FALSE(documento::Devolve_Para_Aba(&abas, QStringLiteral("EXAMES SOLICITADOS"), QStringLiteral("Y"), false, u, {}));
    }
}

TEST_F(DocumentosTest, TheCopyToTabTickIsKeptPerComputerOnlyForUsersWhoMayUseIt)
{
    const QString arquivo = dir.path() + QStringLiteral("/estacao_form_receita.ini");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section already holds a window placement, which saving the ticks must keep.
    f.write("[FGerar_Receita_Remedio]\r\nFlags=0\r\nNormPos=1,2,3,4\r\n");
    f.close();
    documento::Marcas marcas{arquivo, QStringLiteral("FGerar_Receita_Remedio")};
    QCheckBox clipboard, aba;
    clipboard.setObjectName(QStringLiteral("CkClipboard"));
    aba.setObjectName(QStringLiteral("CkCopiar_Aba"));
    clipboard.setChecked(true);
    aba.setChecked(true);
    // With a user who may, the tab tick is stored as True, which the first case must leave
    // untouched.
    marcas.Salva(&clipboard, &aba, true);

    struct Caso { const char *nome; bool pode; bool marca_aba_salva; bool aba_restaurada; };
    const Caso casos[] = {
        {"a user who may not: stored tick left alone, box unticked", false, false, false},
        {"a user who may: restored as stored", true, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        clipboard.setChecked(false);
        // The first case unticks the tab box before saving for a user who may not. The stored True
        // must survive that save.
        aba.setChecked(c.marca_aba_salva);
        marcas.Salva(&clipboard, &aba, c.pode);
        // The tab box is ticked before restoring, so the result shows what `Restaura` sets rather
        // than what was left over. For a user who may not, it ends unticked.
        aba.setChecked(true);
        marcas.Restaura(&clipboard, &aba, c.pode);
        // The clipboard tick is saved unticked in every case, so it is restored unticked for both
        // kinds of user.
        EXPECT_FALSE(clipboard.isChecked());
        EXPECT_EQ(aba.isChecked(), c.aba_restaurada);
    }
    // The window placement in the same file stays.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_TRUE(conteudo.contains("NormPos=1,2,3,4\r\n"));
    EXPECT_TRUE(conteudo.contains("CkCopiar_Aba.Checked=True\r\n"));
}

TEST_F(DocumentosTest, TheCopyToTabBoxShowsWithItsTabOptionAndOnlyAnAdministratorTicksIt)
{
    abreCombos();
    TFGerar_Exames *d = Cria_FGerar_Exames();
    d->show();
    EXPECT_FALSE(d->CkCopiar_Aba->isVisible());
    d->hide();
    // The copy-to-tab box shows only once a tab option of that name exists. Visibility is decided
    // at each show, which is why the dialog was hidden first.
    exec(QStringLiteral("insert into opcoes_info_adicionais (descricao) values ('EXAMES SOLICITADOS')"));
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin);
        usuario.Administrador = admin;
        d->show();
        EXPECT_TRUE(d->CkCopiar_Aba->isVisible());
        // The box is disabled for a non-administrator. Ticking it in code still works, but
        // `Copiar_Para_Aba` then stays false on close.
        EXPECT_EQ(d->CkCopiar_Aba->isEnabled(), admin);
        d->CkCopiar_Aba->setChecked(true);
        d->hide();
        EXPECT_EQ(d->Copiar_Para_Aba, admin);
        EXPECT_TRUE(d->CkCopiar_Aba->isChecked());  // clearing the form leaves it alone
    }
}

TEST_F(DocumentosTest, TheDocumentDialogsKeepTheirPlacementAndTicksPerComputer)
{
    // The main window gives the data folder the per-computer files live in.
    TFPrincipal *janela = new TFPrincipal;
    const QString pasta = dir.path() + QStringLiteral("/dados/");
    QDir().mkpath(pasta);
    // The third entry of `Configuracao` is the data folder. `Arquivo_Por_Computador` must build
    // its files inside that folder.
    session().Configuracao = QStringList{path, QString(), pasta};
    struct Caso
    {
        const char *nome;
        QString arquivo;
        std::function<QDialog *()> cria;
        std::function<QCheckBox *()> clipboard;
    };
    const Caso casos[] = {
        {"exam request", QStringLiteral("_form_gerar_exames.ini"), [] { return Cria_FGerar_Exames(); },
         [] { return FGerar_Exames->CkClipboard; }},
        {"prescription", QStringLiteral("_form_receita.ini"), [] { return Cria_FGerar_Receita_Remedio(); },
         [] { return FGerar_Receita_Remedio->CkClipboard; }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = session().Arquivo_Por_Computador(c.arquivo);
        ASSERT_TRUE(arquivo.startsWith(pasta));
        QDialog *d = c.cria();
        d->show();
        EXPECT_FALSE(c.clipboard()->isChecked());
        // Somewhere else than where it opens, no smaller than its layout allows.
        d->setGeometry(40, 50, d->minimumSizeHint().width() + 37, d->minimumSizeHint().height() + 63);
        const QRect alvo = d->geometry();
        ASSERT_EQ(alvo.topLeft(), QPoint(40, 50));
        c.clipboard()->setChecked(true);
        d->hide();
        EXPECT_FALSE(c.clipboard()->isChecked());  // the close clears the dialog

        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray texto = f.readAll();
        f.close();
        // Each dialog writes a section named after its object name, with Flags and ShowCmd lines
        // first.
        const QByteArray secao = "[" + d->objectName().toLatin1() + "]\r\nFlags=0\r\nShowCmd=1\r\n";
        EXPECT_TRUE(texto.contains(secao)) << texto.toStdString();
        // NormPos stores left, top, right + 1, bottom + 1. A rectangle at x 40 with width w is
        // saved with a third value of 40 + w.
        EXPECT_TRUE(texto.contains(QStringLiteral("NormPos=40,50,%1,%2\r\n").arg(alvo.right() + 1).arg(alvo.bottom() + 1).toLatin1()))
            << texto.toStdString();
        // The close unticks the box in the dialog, yet the file keeps the tick it had at close.
        // The next show restores it.
        EXPECT_TRUE(texto.contains("CkClipboard.Checked=True\r\n")) << texto.toStdString();

        // The dialog of a later run comes back where it was, with the tick.
        delete d;
        d = c.cria();
        d->show();
        EXPECT_EQ(d->geometry(), alvo);
        EXPECT_TRUE(c.clipboard()->isChecked());
        d->hide();
    }
    delete janela;
}

TEST_F(DocumentosTest, ThePatientPickersListWhatThePatientListShowsTheLoggedUser)
{
    // A new main window starts with nobody logged in: each case logs the
    // fixture's doctor in again.
    const int eu = usuario.Cod;
    auto principal = std::make_unique<TFPrincipal>();
    const int outro = insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao) values ('DR BRUNO', 'M') returning cod_usuario"));
    const int seu = paciente(QStringLiteral("ANA DA DRA"));
    const int alheio = paciente(QStringLiteral("BIA DO DR"));
    paciente(QStringLiteral("CAIO DE NINGUEM"));
    // One patient belongs to the logged doctor, one to the other doctor, and one to nobody.
    exec(QStringLiteral("update pacientes set cod_medico = %1 where cod = %2").arg(eu).arg(seu));
    exec(QStringLiteral("update pacientes set cod_medico = %1 where cod = %2").arg(outro).arg(alheio));
    const QStringList todos{QStringLiteral("ANA DA DRA"), QStringLiteral("BIA DO DR"), QStringLiteral("CAIO DE NINGUEM")};
    struct Caso { const char *nome; bool separa; const char *funcao; QStringList nomes; };
    // Only a doctor with patient separation on is limited to their own patients. The "S" role and
    // separation off both list everyone.
    const Caso casos[] = {
        {"médico, pacientes separados", true, "M", {QStringLiteral("ANA DA DRA")}},
        {"recepção, pacientes separados", true, "S", todos},
        {"médico, pacientes juntos", false, "M", todos},
    };
    auto nomes = [](ui::LookupCombo *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        session().Usuario_Logado.Cod = eu;
        session().Usuario_Logado.Descricao = QString::fromLatin1(c.funcao);
        session().Opcao_Separar_Pacientes = c.separa;
        // The combos are reopened in each case, after the session's user and separation option
        // have been changed.
        abreCombos();
        QDialog *dialogos[] = {Cria_FGerar_Exames(), Cria_FGerar_Texto(), Cria_FGerar_Receita_Remedio()};
        ui::LookupCombo *pickers[] = {FGerar_Exames->CbPaciente, FGerar_Texto->CbPaciente, FGerar_Receita_Remedio->CbPaciente};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(dialogos[i]->objectName().toStdString());
            // Handed another doctor's patient, as the list of another user would.
            pickers[i]->setKeyValue(alheio);
            dialogos[i]->show();
            EXPECT_EQ(nomes(pickers[i]), c.nomes);
            EXPECT_EQ(pickers[i]->hasValue(), c.nomes.contains(QStringLiteral("BIA DO DR")));
            dialogos[i]->hide();
        }
    }
}

namespace {

// A key pressed and released on the widget, as the user types it.
void teclaEm(QWidget *w, Qt::Key k, const QString &texto = QString())
{
    // Press and release are sent synchronously with the typed text, so the widget handles the key
    // before this function returns.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &release);
}

} // namespace

// A register larger than a screen: each dialog's "Paciente:" picker holds a
// screen of names along the name index, never the whole register; typing
// chooses the first patient whose name starts with what was typed, however
// far down the list; a patient handed over (the list's current one) is
// chosen with the screen that holds him; the list dropping down reads the
// screen again.
TEST_F(DocumentosTest, ThePatientPickerReadsAScreenOfNamesAsTheUserTypes)
{
    // 150 patients are named with a three-digit number (000 to 149), so name order matches numeric
    // order.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 150) do begin"
                        " insert into pacientes (nome) values ('PACIENTE ' || lpad(:i, 3, '0')); i = i + 1; end end"));
    // Patient 140 lies far beyond the first screen of names.
    const int longe = scalar(QStringLiteral("select cod from pacientes where nome = 'PACIENTE 140'")).toInt();
    abreCombos();
    QDialog *dialogos[] = {Cria_FGerar_Exames(), Cria_FGerar_Texto(), Cria_FGerar_Receita_Remedio()};
    ui::LookupCombo *pickers[] = {FGerar_Exames->CbPaciente, FGerar_Texto->CbPaciente, FGerar_Receita_Remedio->CbPaciente};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(dialogos[i]->objectName().toStdString());
        ui::LookupCombo *c = pickers[i];
        dialogos[i]->show();
        // On show, the picker holds exactly one screen from the start of the name index, with
        // nothing chosen.
        EXPECT_EQ(c->count(), TDmPacientes::Linhas_Tela);
        EXPECT_EQ(c->itemText(0), QStringLiteral("PACIENTE 000"));
        EXPECT_FALSE(c->hasValue());

        for (QChar ch : QStringLiteral("PACIENTE 12"))
            teclaEm(c, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(ch.toUpper().unicode()), QString(ch));
        // "PACIENTE 12" is the prefix of 120 to 129, and the first of these in name order, 120, is
        // chosen.
        EXPECT_EQ(c->displayText(), QStringLiteral("PACIENTE 120"));
        EXPECT_EQ(c->keyValue().toInt(), scalar(QStringLiteral("select cod from pacientes where nome = 'PACIENTE 120'")).toInt());
        EXPECT_LE(c->count(), TDmPacientes::Linhas_Tela);

        // Handing over a key outside the current screen loads the screen that holds it and
        // displays its name.
        c->setKeyValue(longe);
        EXPECT_EQ(c->displayText(), QStringLiteral("PACIENTE 140"));
        EXPECT_LE(c->count(), TDmPacientes::Linhas_Tela);
        // Dropping the list down reads the screen again, but the chosen key stays the same.
        c->showPopup();
        EXPECT_EQ(c->keyValue().toInt(), longe);
        EXPECT_LE(c->count(), TDmPacientes::Linhas_Tela);
        c->hidePopup();
        dialogos[i]->hide();
    }
}

// Two patients of one name in each dialog's "Paciente:" picker: each row
// shows beside the name what tells her apart (registration number and
// birth date, or the phone when one of them is missing), and the one handed
// over is chosen by her key, her detail on the box.
TEST_F(DocumentosTest, ThePatientPickersTellNamesakesApartAndKeepTheOneChosenByHerKey)
{
    const int ana1 = paciente(QStringLiteral("ANA SOSIA"));
    const int ana2 = paciente(QStringLiteral("ANA SOSIA"));
    exec(QStringLiteral("update pacientes set num_registro = '101', data_nasc = '1980-03-04' where cod = %1").arg(ana1));
    // The first patient has a registration number and a birth date, and the second a registration
    // number and a phone with no birth date. This selects the two detail forms.
    exec(QStringLiteral("update pacientes set num_registro = '202', fone = '(41)33334444' where cod = %1").arg(ana2));
    abreCombos();
    QDialog *dialogos[] = {Cria_FGerar_Exames(), Cria_FGerar_Texto(), Cria_FGerar_Receita_Remedio()};
    ui::LookupCombo *pickers[] = {FGerar_Exames->CbPaciente, FGerar_Texto->CbPaciente, FGerar_Receita_Remedio->CbPaciente};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(dialogos[i]->objectName().toStdString());
        ui::LookupCombo *c = pickers[i];
        // The second namesake is handed over by key before the show. Choosing by name alone could
        // not tell her from the first.
        c->setKeyValue(ana2);
        dialogos[i]->show();
        QStringList detalhes;
        for (int r = 0; r < c->count(); ++r)
            if (c->itemText(r) == QLatin1String("ANA SOSIA"))
                detalhes << c->itemData(r, ui::RowDetailRole).toString();
        EXPECT_EQ(detalhes, QStringList({QString::fromUtf8("Reg. 101 · Nasc. 04/03/1980"),
                                         QString::fromUtf8("Reg. 202 · Tel. (41)33334444")}));
        EXPECT_EQ(c->keyValue().toInt(), ana2);
        // The tooltip shows the detail of the patient chosen by key, which tells her apart from
        // her namesake.
        EXPECT_EQ(c->toolTip(), QString::fromUtf8("Reg. 202 · Tel. (41)33334444"));
        dialogos[i]->hide();
    }
}
