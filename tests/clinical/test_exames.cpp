/*
 * Exercises the exams list frame, the exam dialog and the DmExames writer against a test database
 * prepared by ExamesTest. Each test seeds rows with exame(), opens the frame with carregaFrame(),
 * drives it with clicks and synthetic key presses, and then checks three things: the visible list
 * (nomesDaLista, lbtotal), the stored rows (scalar) and the messages recorded by responder. Modal
 * dialogs are handed to the roteiro callback, which scripts the dialog and returns its result.
 * Tests that expect nothing to open check that modais stays at 0.
 */
#include "core/session/sessao.h"
#include "exames_fixture.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/spinedit.h"
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Delivers a key press synchronously, so the widget's handler has already run when this returns.
// The text argument carries the character that the grid's type-ahead reads. Return and Delete need
// only the key code.
void tecla(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &ev);
}

} // namespace

// ---------------------------------------------------------------- list

TEST_F(ExamesTest, ListHidesTheDefaultExamAndNamelessRowsAndCountsOnTheServer)
{
    exame(QStringLiteral("CONSULTA RETORNO"));
    exame(QStringLiteral("ULTRASSOM"));
    exame(QString());  // a NULL name never appears
    // Four rows now exist besides the fixture's default exam CONSULTA, yet only two are expected
    // in the list.
    carregaFrame();

    EXPECT_EQ(nomesDaLista(), (QStringList{QStringLiteral("CONSULTA RETORNO"), QStringLiteral("ULTRASSOM")}));
    // The total carries a fixed three-space suffix. It reads 2, not 3 or 4, so the count excludes
    // the default exam and the NULL-named row just as the list does.
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("2   "));
    EXPECT_EQ(titulo->text(), QStringLiteral("Exames"));
    // The inline notice stays hidden whenever the search returns rows.
    EXPECT_FALSE(frame->EdTexto->isVisibleTo(frame));

    // Exam 1 is named CONSULTA and still stays out of a matching search.
    frame->EdNome->setText(QStringLiteral("CONSULTA"));
    // Both CONSULTA and CONSULTA RETORNO contain the typed text, so any exclusion of the default
    // exam must come from the query itself.
    frame->BtPesquisar->click();
    EXPECT_EQ(nomesDaLista(), QStringList{QStringLiteral("CONSULTA RETORNO")});
}

TEST_F(ExamesTest, SearchWithoutMatchesShowsTheNoticeAndZero)
{
    exame(QStringLiteral("ULTRASSOM"));
    carregaFrame();
    frame->EdNome->setText(QStringLiteral("RAIO X"));
    // No button is clicked here; the reload must come from Enter in the search field.
    tecla(frame->EdNome, Qt::Key_Return);  // Enter in a search field reloads

    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("0   "));
    EXPECT_TRUE(frame->EdTexto->isVisibleTo(frame));
    EXPECT_EQ(frame->EdTexto->toPlainText(), QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."));
    EXPECT_FALSE(frame->grid->isVisibleTo(frame));
    // A search with no matches is reported by the inline text only, never by a message box.
    EXPECT_TRUE(responder.shown().isEmpty());

    // "Limpar Pesquisa" empties the search field (Tag 0) and lists again.
    frame->BtLimpar->click();
    EXPECT_TRUE(frame->EdNome->text().isEmpty());
    // Clearing reloads at once: the single ULTRASSOM row is counted without pressing Pesquisar.
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("1   "));
    EXPECT_TRUE(frame->grid->isVisibleTo(frame));
    EXPECT_FALSE(frame->EdTexto->isVisibleTo(frame));
}

TEST_F(ExamesTest, SearchTextWithAnApostropheIsSearchedForAsItIs)
{
    exame(QStringLiteral("D'AVILA"));
    exame(QStringLiteral("DAVILA"));
    carregaFrame();
    frame->EdNome->setText(QStringLiteral("D'AV"));
    frame->BtPesquisar->click();
    // DAVILA is left out, which shows the apostrophe is matched literally rather than dropped or
    // escaped into something else.
    EXPECT_EQ(nomesDaLista(), QStringList{QStringLiteral("D'AVILA")});
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("1   "));
    // The typed text never becomes SQL text.
    EXPECT_FALSE(frame->Qy_Lista_Frame->sqlText().contains(QStringLiteral("AV")));
}

TEST_F(ExamesTest, ReloadKeepsTheCurrentRowByKeyOrElseByRowNumber)
{
    for (const char *n : {"ALFA", "BETA", "GAMA", "DELTA", "EPSILON"})
        exame(QString::fromLatin1(n));
    // The list is ordered by name, as the trailing comment shows.
    carregaFrame();  // ALFA BETA DELTA EPSILON GAMA
    db::Query *q = frame->Qy_Lista_Frame;
    // recNo is one-based: 3 lands on DELTA in ALFA BETA DELTA EPSILON GAMA.
    q->setRecNo(3);
    ASSERT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("DELTA"));

    // A new exam sorts before DELTA: the same record stays current.
    exame(QStringLiteral("BRAVO"));
    frame->BtPesquisar->click();
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("DELTA"));
    // BRAVO pushes DELTA from record 3 to record 4. The grid row is zero-based, so record 4 shows
    // as row 3.
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_EQ(frame->grid->currentIndex().row(), 3);

    // A search that drops DELTA keeps the row number.
    frame->EdNome->setText(QStringLiteral("A"));  // ALFA BETA BRAVO DELTA GAMA ... all but EPSILON contain A
    // The first setText is overwritten without a click, so only the "B" search ever runs.
    frame->EdNome->setText(QStringLiteral("B"));  // BETA BRAVO
    frame->BtPesquisar->click();
    EXPECT_EQ(nomesDaLista(), (QStringList{QStringLiteral("BETA"), QStringLiteral("BRAVO")}));
    // Before the search the current record was 4. Only BETA and BRAVO remain, so the position is
    // clamped to the last record, 2.
    EXPECT_EQ(q->recNo(), 2);  // row 4 clamped to the rows there are
}

TEST_F(ExamesTest, TypeAheadFindsTheNextNameFromTheCurrentRowWithItsOwnTimer)
{
    for (const char *n : {"ANA", "ANAMNESE", "BIOPSIA", "ANALISE", "CARDIO"})
        exame(QString::fromLatin1(n));
    carregaFrame();  // ANA ANALISE ANAMNESE BIOPSIA CARDIO
    db::Query *q = frame->Qy_Lista_Frame;
    // The search starts after record 1 (ANA), so the first "a" skips ANA and lands on ANALISE.
    q->setRecNo(1);
    tecla(frame->grid, Qt::Key_A, QStringLiteral("a"));
    // The first key arms the timer that later ends the prefix.
    EXPECT_TRUE(frame->Timer_Grid->isActive());
    tecla(frame->grid, Qt::Key_N, QStringLiteral("n"));
    tecla(frame->grid, Qt::Key_A, QStringLiteral("a"));
    // Typed letters are lowercase while names are stored uppercase, so the match ignores case.
    EXPECT_EQ(frame->Busca_Incremental, QStringLiteral("ana"));
    // The search starts after the current row: ANA itself is passed over,
    // and the row found stays while it matches the longer prefix.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("ANALISE"));
    // Row 1 is ANALISE, the second row in zero-based terms. Typing "an" and then "ana" did not
    // move away from it.
    EXPECT_EQ(frame->grid->currentIndex().row(), 1);
    tecla(frame->grid, Qt::Key_M, QStringLiteral("m"));
    // "anam" no longer matches ANALISE, so the search moves on to ANAMNESE.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("ANAMNESE"));

    // 1000 ms after the first key the prefix ends; a later key starts anew.
    frame->Timer_GridTimer();
    EXPECT_FALSE(frame->Timer_Grid->isActive());
    EXPECT_TRUE(frame->Busca_Incremental.isEmpty());
    tecla(frame->grid, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(frame->Busca_Incremental, QStringLiteral("c"));
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("CARDIO"));
    // Wrapping: from CARDIO, "b" is found from the top.
    frame->Timer_GridTimer();
    tecla(frame->grid, Qt::Key_B, QStringLiteral("b"));
    // CARDIO is the last row, so the search for "b" wraps to the top and reaches BIOPSIA.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asString(), QStringLiteral("BIOPSIA"));
}

// ---------------------------------------------------------------- lookup and writer

TEST_F(ExamesTest, LookupListsTheDefaultExamFirstAndIsReopenedByTheWriter)
{
    exame(QStringLiteral("ABDOME"));
    // Registers Qy_Exames under the "exames" combo group and opens it. The writer later reopens it
    // through that registration.
    FUtil->SQL_Add_Combo(QStringLiteral("exames"), &DmExames->Qy_Exames);
    FUtil->SQL_Open_Combos(QStringLiteral("exames"));
    // Reads every fetched row's NOME, in the order the lookup query delivers them.
    auto nomes = [&] {
        QStringList out;
        db::Query &q = DmExames->Qy_Exames;
        q.fetchAll();
        for (int r = 0; r < q.fetchedCount(); ++r)
            out << q.valueAt(r, q.fieldIndex(QStringLiteral("NOME"))).toString();
        return out;
    };
    // CONSULTA comes first even though ABDOME sorts before it by name.
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("CONSULTA"), QStringLiteral("ABDOME")}));
    // The returned value is used as the new row's key. The call passes SMS 3, and its two trailing
    // booleans are stored as S and N.
    const int key = DmExames->Insere_Altera(false, true, false, -1, QStringLiteral("AAA"), 3, true, false);
    // AAA appears without the test reopening the query, so the insert itself reopened the lookup.
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("CONSULTA"), QStringLiteral("AAA"), QStringLiteral("ABDOME")}));
    EXPECT_EQ(scalar(QStringLiteral("select sms || agendar_vorn || lembrete_email from exames where cod_exame = %1").arg(key)).toString(),
              QStringLiteral("3SN"));
    // An update without a key writes nothing.
    EXPECT_EQ(DmExames->Insere_Altera(false, true, true, 0, QStringLiteral("X"), 1, false, false), -2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from exames where nome = 'X'")).toInt(), 0);
}

TEST_F(ExamesTest, ExternalInsertReturnsItsOwnKeyWhileAnotherWorkstationInserts)
{
    // Another workstation has committed an exam with a higher key and holds
    // one more insert open while this one saves.
    auto outra = testenv::secondConnection(path);
    // The committed row with key 5000 is above any key this session would otherwise see. The
    // pending insert keeps a second transaction open while the dialog saves.
    db::Transaction trOutra(outra.get());
    db::Query ins(&trOutra);
    ins.setSql(QStringLiteral("insert into exames (cod_exame, nome, sms, agendar_vorn, lembrete_email) values (5000, 'OUTRA', 1, 'N', 'N')"));
    ins.execSql();
    trOutra.commit();
    ins.setSql(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('PENDENTE', 1, 'N', 'N')"));
    ins.execSql();

    TFCad_Exames *d = Cria_FCad_Exames();
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    d->show();
    d->EdNome->setText(QStringLiteral("ELETRO"));
    d->btconfirmar->click();
    // Commits the other workstation's pending insert only after this dialog has saved.
    trOutra.commit();

    EXPECT_TRUE(d->Salvou);
    EXPECT_FALSE(d->isVisible());  // Externo: closes after the insert
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    // The key reported must belong to this insert, not be the largest key in the table.
    EXPECT_NE(d->Codigo_Registro, 5000);
    EXPECT_EQ(scalar(QStringLiteral("select nome from exames where cod_exame = %1").arg(d->Codigo_Registro)).toString(),
              QStringLiteral("ELETRO"));
}

// ---------------------------------------------------------------- dialog

TEST_F(ExamesTest, InsertFromTheFrameStaysOpenEmptyAndTheListReloads)
{
    carregaFrame();
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("0   "));
    TFCad_Exames *visto = nullptr;
    // Runs when the frame shows the dialog modally. Returning Rejected shows that the list reload
    // below does not depend on the dialog's result.
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Exames *>(dlg);
        visto = d;
        EXPECT_EQ(d->btconfirmar->text(), QStringLiteral("Inserir"));
        // SMS starts at 1 for a new exam.
        EXPECT_EQ(d->EdSms->asInteger(), 1);
        EXPECT_FALSE(d->CbVorn->isVisible());  // no Vorn link configured
        d->EdNome->setText(QStringLiteral("HOLTER"));
        d->CbEmail->setChecked(true);
        d->btconfirmar->click();
        EXPECT_TRUE(d->isVisible());  // stays open for the next exam
        EXPECT_TRUE(d->EdNome->text().isEmpty());
        EXPECT_FALSE(d->CbEmail->isChecked());
        EXPECT_EQ(d->EdSms->asInteger(), 1);
        // After a save in insert mode, the dialog clears its fields and key so it is ready for
        // another exam.
        EXPECT_EQ(d->Codigo_Registro, -1);
        return int(QDialog::Rejected);
    };
    frame->btinserir->click();
    ASSERT_NE(visto, nullptr);
    EXPECT_TRUE(visto->Salvou);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    // The result reads SMS 1, Vorn N (the box was hidden and unchecked) and e-mail S.
    EXPECT_EQ(scalar(QStringLiteral("select sms || agendar_vorn || lembrete_email from exames where nome = 'HOLTER'")).toString(),
              QStringLiteral("1NS"));
    // The writer pressed the refresh command: the visible frame reloaded.
    EXPECT_EQ(nomesDaLista(), QStringList{QStringLiteral("HOLTER")});
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("1   "));
}

TEST_F(ExamesTest, ConfirmationChecksRunInOrderAndFocusTheName)
{
    // A blank name must be refused as missing, so this row proves the emptiness check runs before
    // the duplicate check.
    exame(QStringLiteral("   "));  // a blank-named row: only the duplicate check would find it
    exame(QStringLiteral("ECG"));
    const int mapa = exame(QStringLiteral("MAPA"));
    TFCad_Exames *d = Cria_FCad_Exames();

    struct Caso { const char *nome; int codigo; const char *mensagem; };
    const Caso casos[] = {
        {"   ", -1, "Você deve informar o nome do exame."},
        {"", -1, "Você deve informar o nome do exame."},
        {"ECG", -1, "Nome já existente."},
        {"ECG", 0, "Nome já existente."},  // altering MAPA into ECG
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        const bool alterar = c.codigo == 0;
        // Insert cases pass key -1. The alteration case passes MAPA's key with both flags cleared.
        d->Carrega_Campos(false, !alterar, !alterar, alterar ? mapa : -1, alterar ? QStringLiteral("Alterar") : QStringLiteral("Inserir"));
        d->show();
        // Making the dialog the active window lets focusWidget report where the failed check moved
        // focus.
        QApplication::setActiveWindow(d);
        d->EdNome->setText(QString::fromUtf8(c.nome));
        // Focus is moved away on purpose, so the later check proves that confirmation returns
        // focus to EdNome.
        d->CbEmail->setFocus();
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.shown().first().caption, QStringLiteral("Informação"));
        EXPECT_FALSE(d->Salvou);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->EdNome);
        d->hide();
    }
    // None of the refused confirmations changed MAPA.
    EXPECT_EQ(scalar(QStringLiteral("select nome from exames where cod_exame = %1").arg(mapa)).toString(), QStringLiteral("MAPA"));
}

TEST_F(ExamesTest, AlterationKeepsItsOwnNameClosesSilentlyAndWritesHiddenFlagsBack)
{
    // The row is seeded with Vorn S, e-mail N and SMS 4.
    const int key = exame(QStringLiteral("DOPPLER"), QStringLiteral("S"), QStringLiteral("N"), 4);
    carregaFrame();
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Exames *>(dlg);
        EXPECT_EQ(d->btconfirmar->text(), QStringLiteral("Alterar"));
        EXPECT_EQ(d->EdNome->text(), QStringLiteral("DOPPLER"));
        EXPECT_EQ(d->EdSms->asInteger(), 4);
        EXPECT_FALSE(d->CbVorn->isVisible());
        // The Vorn box stays hidden but keeps the stored S, and the save below writes that value
        // back.
        EXPECT_TRUE(d->CbVorn->isChecked());
        d->EdSms->setValue(7);
        d->btconfirmar->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(d->Salvou);
        EXPECT_EQ(d->Codigo_Registro, key);
        return int(QDialog::Accepted);
    };
    tecla(frame->grid, Qt::Key_Return);  // Enter in the grid opens
    EXPECT_EQ(modais, 1);
    // An alteration closes without the success message that an insert shows.
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select sms || agendar_vorn || lembrete_email from exames where cod_exame = %1").arg(key)).toString(),
              QStringLiteral("7SN"));
}

TEST_F(ExamesTest, VornBoxShowsOnlyWithTheVornLink)
{
    // Overrides the session's Vorn check for this test only.
    session().Vorn_Configurado = [] { return true; };
    TFCad_Exames *d = Cria_FCad_Exames();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    d->show();
    EXPECT_TRUE(d->CbVorn->isVisible());
    EXPECT_FALSE(d->CbVorn->isChecked());
    // The spin never leaves 1..10.
    d->EdSms->setValue(25);
    // Values out of range are clamped rather than rejected: 25 becomes 10 and -3 becomes 1.
    EXPECT_EQ(d->EdSms->asInteger(), 10);
    d->EdSms->setValue(-3);
    EXPECT_EQ(d->EdSms->asInteger(), 1);
}

TEST_F(ExamesTest, OpenAndDeleteDoNothingOnAnEmptyList)
{
    carregaFrame();
    frame->BtAlterar->click();
    tecla(frame->grid, Qt::Key_Return);
    // Emits the grid's double-click signal directly with an invalid index.
    frame->grid->doubleClicked(QModelIndex());
    frame->BtExcluir->click();
    tecla(frame->grid, Qt::Key_Delete);
    EXPECT_EQ(modais, 0);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// ---------------------------------------------------------------- delete

TEST_F(ExamesTest, DeleteOfAnExamUsedInAProcedureIsRefusedBeforeAnyQuestion)
{
    const int key = exame(QStringLiteral("BIOPSIA"));
    {
        db::Query q(&DmDB->Trans_Up);
        // One patient-procedure row that references the exam is enough to block the delete.
        q.setSql(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame) values (0, %1)").arg(key));
        q.execSql();
        DmDB->Trans_Up.commit();
    }
    carregaFrame();
    tecla(frame->grid, Qt::Key_Delete);
    // Exactly one message is recorded, so the link is checked before the confirmation question is
    // asked.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral(
        "Você não pode excluir este exame pois ele esta associado a um procedimento de um paciente.")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from exames where cod_exame = %1").arg(key)).toInt(), 1);
}

// Seeds GLICEMIA with two selection rows and then opens the frame, so each delete test starts with
// one exam and two links.
class ExamesDeleteTest : public ExamesTest
{
protected:
    int key = 0;
    void SetUp() override
    {
        ExamesTest::SetUp();
        key = exame(QStringLiteral("GLICEMIA"));
        db::Query q(&DmDB->Trans_Up);
        for (int i = 0; i < 2; ++i) {
            q.setSql(QStringLiteral("insert into exames_da_selecao_de_exames (cod_exame, cod_selecao_exame) values (%1, 0)").arg(key));
            q.execSql();
        }
        DmDB->Trans_Up.commit();
        carregaFrame();
    }
    int linhasDaSelecao()
    {
        return scalar(QStringLiteral("select count(*) from exames_da_selecao_de_exames where cod_exame = %1").arg(key)).toInt();
    }
    int exames() { return scalar(QStringLiteral("select count(*) from exames where cod_exame = %1").arg(key)).toInt(); }
};

TEST_F(ExamesDeleteTest, DeleteRemovesTheExamFromEverySetInOneCommit)
{
    // Answers are queued in advance, one for each of the two questions.
    responder.answerYes();
    responder.answerYes();
    frame->BtExcluir->click();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja excluir este registro?"),
                                              QStringLiteral("Esta operação excluirá este exame de todas as seleções. Deseja continuar?"),
                                              QStringLiteral("Registro excluído com sucesso.")}));
    EXPECT_EQ(responder.shown().at(0).caption, QStringLiteral("Confirme"));
    EXPECT_EQ(responder.shown().at(1).type, ui::MsgType::Warning);
    EXPECT_EQ(exames(), 0);
    EXPECT_EQ(linhasDaSelecao(), 0);
    // The count drops to 0 without the test reloading the frame.
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("0   "));  // refreshed through the refresh command
}

TEST_F(ExamesDeleteTest, NoToEitherQuestionDeletesNothing)
{
    // On the first pass the answer to the first question is No. On the second pass it is Yes and
    // then No, so one or two questions are recorded.
    for (int no = 0; no < 2; ++no) {
        SCOPED_TRACE(no);
        responder.clear();
        if (no == 1)
            responder.answerYes();
        responder.answerNo();
        frame->BtExcluir->click();
        EXPECT_EQ(responder.shown().size(), no + 1);
        // A refused delete leaves no transaction open on Trans_Up.
        EXPECT_FALSE(DmDB->Trans_Up.active());
        EXPECT_EQ(exames(), 1);
        EXPECT_EQ(linhasDaSelecao(), 2);
    }
}

TEST_F(ExamesDeleteTest, AFailedDeleteRollsBackTheRemovalFromTheSets)
{
    // Something else of the database still points at the exam.
    DmDB->Db.executeImmediate(QStringLiteral("create table T_USO (COD_EXAME integer references EXAMES (COD_EXAME))"));
    DmDB->Db.executeImmediate(QStringLiteral("insert into T_USO values (%1)").arg(key));
    responder.answerYes();
    responder.answerYes();
    frame->BtExcluir->click();
    EXPECT_EQ(responder.last(), QStringLiteral(
        "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
    EXPECT_FALSE(DmDB->Trans_Up.active());
    EXPECT_EQ(exames(), 1);
    // Both selection rows are back, so their removal was rolled back together with the failed
    // delete.
    EXPECT_EQ(linhasDaSelecao(), 2);
}

// ---------------------------------------------------------------- read-only mode and frames

TEST_F(ExamesTest, ReadOnlyModeDisablesTheDataButtonsAndTheKeysFollow)
{
    exame(QStringLiteral("GLICEMIA"));
    // The read-only hook is installed and the local configuration is loaded before the frame is
    // created, so the frame is built with the data buttons disabled.
    FUtil->Tratamento_Somente_Leitura = [](QWidget *f) { TFUtil_Frames::Desabilita_Botoes_Alteracao(f); };
    FUtil->Carrega_Local_Config(principal.get());
    carregaFrame();
    EXPECT_FALSE(frame->btinserir->isEnabled());
    EXPECT_FALSE(frame->BtAlterar->isEnabled());
    EXPECT_FALSE(frame->BtExcluir->isEnabled());
    EXPECT_TRUE(frame->BtSelecoes->isEnabled());
    EXPECT_TRUE(frame->BtGerar_Exame->isEnabled());
    EXPECT_TRUE(frame->BtPesquisar->isEnabled());
    // "Seleções" still leads to the selections' frame.
    int selecoes = 0;
    // This static hook is cleared right after the click so that later tests do not see it.
    TFrExames::Abre_Selecoes = [&] { ++selecoes; };
    frame->BtSelecoes->click();
    TFrExames::Abre_Selecoes = {};
    EXPECT_EQ(selecoes, 1);
    tecla(frame->grid, Qt::Key_Delete);
    tecla(frame->grid, Qt::Key_Return);
    // Calls the handler directly, bypassing the disabled button, and still expects nothing to
    // open.
    frame->btinserirClick();
    EXPECT_EQ(modais, 0);
    EXPECT_TRUE(responder.shown().isEmpty());

    // A dialog opened elsewhere has its confirm button disabled.
    TFCad_Exames *d = Cria_FCad_Exames();
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    d->show();
    // A dialog created outside the frame also has confirmation disabled, while Voltar stays
    // usable.
    EXPECT_FALSE(d->btconfirmar->isEnabled());
    EXPECT_TRUE(d->btvoltar->isEnabled());
}
