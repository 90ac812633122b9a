// The additional-information pages of the patient form: who sees and writes
// them, their save (all or nothing, an entry added once), many options, the
// entry stamp, the evolution models and the documents' hand-back.
#include "clinicas_fixture.h"
#include "clinical/document_dialogs/documento.h"
#include "core/shell/startup.h"
#include "platform/ui/bitbtn.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>

namespace {
// A rule of 62 '=' characters, which ends every entry stamp; the tests build their expected blocks
// with it.
const QString kRegua = QString(62, QLatin1Char('='));
// Used for captions with accents such as "MEDICAÇÕES", which fromLatin1 would read byte by byte
// and mangle.
QString U(const char *s) { return QString::fromUtf8(s); }
} // namespace

TEST_F(ClinicasTest, AccessRulesDecideWhoSeesAndWritesThePagesAndWhoseTextsTheyAre)
{
    const int d = addUser(QStringLiteral("DR D"), QStringLiteral("M"), QStringLiteral("N"));
    const int p = paciente(QStringLiteral("PACIENTE"));
    const int a = opcao(QStringLiteral("HISTORIA"));
    // The first five flags set the logged-in user through usuario(). The next three are the
    // expected tab visibility and the editability of each box, mostrado is the history text the
    // page should show, and grava says whether confirming may write.
    struct Caso {
        const char *nome;
        bool admin, medico, acesso, separar, leitura;
        bool paginas, entrada, historico;
        const char *mostrado;
        bool grava;
    };
    // In "médico com textos separados" the page shows "DO MEDICO", the doctor's own row (user d),
    // rather than the general row -1 that the other cases show.
    const Caso casos[] = {
        {"administrador", true, false, false, false, false, true, true, true, "GERAL", true},
        {"médico com acesso", false, true, true, false, false, true, true, false, "GERAL", true},
        {"médico sem acesso", false, true, false, false, false, false, false, false, nullptr, false},
        {"recepção com acesso", false, false, true, false, false, true, false, false, "GERAL", true},
        {"médico com textos separados", false, true, true, true, false, true, true, false, "DO MEDICO", true},
        {"administrador na cópia somente leitura", true, false, false, false, true, true, false, false, "GERAL", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from exactly two rows for option a: the general one (-1) and doctor d's
        // one.
        exec(QStringLiteral("delete from info_adicionais"));
        texto(a, p, -1, QStringLiteral("GERAL"));
        texto(a, p, d, QStringLiteral("DO MEDICO"));
        // Doctor cases log in as d so that row d is theirs; the others log in as user 1.
        usuario(c.admin, c.medico, c.acesso, c.separar, c.leitura, c.medico ? d : 1);
        TFCad_Pacientes *f = abre(p);
        EXPECT_EQ(f->Pcontrol->isTabVisible(2), c.paginas);  // "Exames Laboratoriais"
        const TPaginas_Info::Pagina *pg = pagina(f, a);
        // ASSERT rather than EXPECT, because a page must exist exactly when the pages tab is
        // visible, and the page is dereferenced below.
        ASSERT_EQ(pg != nullptr, c.paginas);
        if (pg) {
            EXPECT_EQ(pg->Historico->toPlainText(), QString::fromLatin1(c.mostrado));
            EXPECT_EQ(!pg->Entrada->isReadOnly(), c.entrada);
            EXPECT_EQ(!pg->Historico->isReadOnly(), c.historico);
            // Typed where the user may; forced where nothing may be written,
            // so that a write would show.
            if (c.entrada || !c.grava)
                pg->Entrada->setPlainText(QStringLiteral("NOVA"));
        }
        f->BtConfirmar->click();
        // seu is the row a new entry belongs to, d with separate texts and -1 otherwise; outro is
        // the other row, which must stay untouched.
        const int seu = c.separar ? d : -1, outro = c.separar ? -1 : d;
        const QString antes = QString::fromLatin1(c.separar ? "DO MEDICO" : "GERAL");
        // Example for "médico com acesso": NOVA goes on top of GERAL with a CRLF, giving
        // "NOVA\r\nGERAL". In the read-only copy the forced NOVA must not reach the row, so the
        // row stays "GERAL".
        EXPECT_EQ(textoDe(a, p, seu), c.grava && c.entrada ? QStringLiteral("NOVA\r\n") + antes : antes);
        EXPECT_EQ(textoDe(a, p, outro), QString::fromLatin1(c.separar ? "GERAL" : "DO MEDICO"));
        // When confirming did not close the form, it is closed with No queued for any question the
        // close asks.
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
    }
}

TEST_F(ClinicasTest, AFailedPageSaveLeavesTheHistoryAndItsRetryAddsTheEntryOnce)
{
    const int a = opcao(QStringLiteral("ALFA"));
    const int b = opcao(QStringLiteral("BETA"));
    // Created once, before the loop, because both cases' triggers raise it.
    DmDB->Db.executeImmediate(QStringLiteral("create exception E_TESTE 'falha forcada'"));
    struct Caso { const char *nome, *gatilho; };
    // %1 becomes b. The first trigger therefore refuses every row but b's, so page a fails; the
    // second refuses b's row, so page b fails.
    const Caso casos[] = {
        {"a primeira página falha", "before update as begin if (new.cod_opcao <> %1) then exception E_TESTE; end"},
        {"a segunda página falha", "before update as begin if (new.cod_opcao = %1) then exception E_TESTE; end"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Upper-casing the case name gives each case its own patient.
        const int p = paciente(QString::fromUtf8(c.nome).toUpper());
        texto(a, p, -1, QStringLiteral("HIST A"));
        texto(b, p, -1, QStringLiteral("HIST B"));
        TFCad_Pacientes *f = abre(p);
        pagina(f, a)->Entrada->setPlainText(QStringLiteral("ENTRADA A"));
        pagina(f, b)->Entrada->setPlainText(QStringLiteral("ENTRADA B"));
        // The trigger is created only after the form is open and the entries are typed, so only
        // the save meets it. It is a before update trigger, and texto() already wrote both rows.
        DmDB->Db.executeImmediate(QStringLiteral("create trigger T_FALHA for info_adicionais active ") +
                                  QString::fromLatin1(c.gatilho).arg(b));
        responder.clear();
        f->BtConfirmar->click();
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
        EXPECT_TRUE(f->isVisible());
        // Both rows keep their old text even in the case where page a was updated before b failed,
        // so the whole save was undone.
        EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("HIST A"));
        EXPECT_EQ(textoDe(b, p, -1), QStringLiteral("HIST B"));
        // The boxes are not merged on failure: the history is unchanged and the entry is kept for
        // the retry.
        EXPECT_EQ(pagina(f, a)->Historico->toPlainText(), QStringLiteral("HIST A"));
        EXPECT_EQ(pagina(f, a)->Entrada->toPlainText(), QStringLiteral("ENTRADA A"));

        DmDB->Db.executeImmediate(QStringLiteral("drop trigger T_FALHA"));
        f->BtConfirmar->click();
        EXPECT_FALSE(f->isVisible());
        // The retry puts the entry above the history once; a doubled entry would fail here.
        EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("ENTRADA A\r\nHIST A"));
        EXPECT_EQ(textoDe(b, p, -1), QStringLiteral("ENTRADA B\r\nHIST B"));
        // Still two rows, so the retry updated the existing rows and inserted none.
        EXPECT_EQ(count(QStringLiteral("info_adicionais where cod_paciente = %1").arg(p)), 2);
    }
}

TEST_F(ClinicasTest, AutomaticSaveKeepsTheEntryApartAndABlankManualEntryAddsNothing)
{
    const int a = opcao(QStringLiteral("EVOLUCAO"));
    const int p = paciente(QStringLiteral("AUTO"));
    texto(a, p, -1, QStringLiteral("LINHA 1\r\nLINHA 2"));
    TFCad_Pacientes *f = abre(p);
    EXPECT_EQ(pagina(f, a)->Historico->toPlainText(), QStringLiteral("LINHA 1\nLINHA 2"));
    pagina(f, a)->Entrada->setPlainText(QStringLiteral("A MEIO\nCAMINHO"));
    // The timer's slot is called directly to run the automatic save without waiting.
    f->Timer_SalvarTimer();
    EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("LINHA 1\r\nLINHA 2"));
    // Kept as this workstation's and user's draft, the page's row untouched.
    const QString rascunho = QStringLiteral("select texto from rascunhos_info_adicionais where cod_paciente = %1 and cod_opcao = %2").arg(p).arg(a);
    EXPECT_EQ(scalar(rascunho).toString(), QStringLiteral("A MEIO\r\nCAMINHO"));
    // The page row's texto_auto_salvar column is left empty; the draft lives only in
    // rascunhos_info_adicionais.
    EXPECT_EQ(textoDe(a, p, -1, "texto_auto_salvar"), QString());
    responder.answerNo();
    f->reject();

    // The next opening shows it in the entry box again.
    f = abre(p);
    EXPECT_EQ(pagina(f, a)->Entrada->toPlainText(), QStringLiteral("A MEIO\nCAMINHO"));
    pagina(f, a)->Entrada->setPlainText(QStringLiteral("   "));
    f->BtConfirmar->click();
    EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("LINHA 1\r\nLINHA 2"));
    EXPECT_FALSE(scalar(rascunho).isValid());
}

// An entry a timed save kept in the page's row, before drafts were each
// workstation's own, is shown once and becomes this user's draft; the row's
// slot is emptied while it still holds it.
TEST_F(ClinicasTest, AnEntryKeptInThePagesRowBecomesThisUsersDraft)
{
    const int a = opcao(QStringLiteral("EVOLUCAO"));
    const int p = paciente(QStringLiteral("LEGADO"));
    // The fifth argument fills the row's old auto-save slot, here "DE ANTES".
    texto(a, p, -1, QStringLiteral("LINHA 1"), QStringLiteral("DE ANTES"));
    TFCad_Pacientes *f = abre(p);
    EXPECT_EQ(pagina(f, a)->Entrada->toPlainText(), QStringLiteral("DE ANTES"));
    pagina(f, a)->Entrada->setPlainText(QStringLiteral("DE ANTES E DE AGORA"));
    f->Timer_SalvarTimer();
    EXPECT_EQ(scalar(QStringLiteral("select texto from rascunhos_info_adicionais where cod_paciente = %1").arg(p)).toString(),
              QStringLiteral("DE ANTES E DE AGORA"));
    // After the timed save the slot is empty, and the text lives on only as the draft.
    EXPECT_EQ(textoDe(a, p, -1, "texto_auto_salvar"), QString());
    EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("LINHA 1"));
    responder.answerNo();
    f->reject();
}

TEST_F(ClinicasTest, MoreThanFiftyOneOptionsEachGetTheirPageAndTheirRow)
{
    // Created in reverse order and zero-padded ("09" before "10"), so the checks below show that
    // pages are ordered by description and not by creation.
    for (int i = 60; i >= 1; --i)
        opcao(QStringLiteral("OPCAO %1").arg(i, 2, 10, QLatin1Char('0')));
    const int p = paciente(QStringLiteral("MUITAS"));
    TFCad_Pacientes *f = abre(p);
    const auto &paginas = f->Info->Paginas();
    // 60u because the container's size() is unsigned.
    ASSERT_EQ(paginas.size(), 60u);
    EXPECT_EQ(paginas.front().Descricao, QStringLiteral("OPCAO 01"));
    EXPECT_EQ(paginas.back().Descricao, QStringLiteral("OPCAO 60"));
    EXPECT_EQ(f->Pcontrol->tabText(f->Pcontrol->count() - 1), QStringLiteral("OPCAO 60"));
    paginas.back().Entrada->setPlainText(QStringLiteral("NA ULTIMA"));
    const int ultima = paginas.back().Cod;
    f->BtConfirmar->click();
    // One row per option although only the last page was typed in, so the save writes a row for
    // every page.
    EXPECT_EQ(count(QStringLiteral("info_adicionais where cod_paciente = %1").arg(p)), 60);
    EXPECT_EQ(textoDe(ultima, p, -1), QStringLiteral("NA ULTIMA"));
}

TEST_F(ClinicasTest, TheEntryStampFollowsThePageKind)
{
    // The program folder is the temporary directory, so the marker file below is looked for there.
    Session::Define_Pasta_Programa(dir.path());
    // Only when this file exists does the EVOLUÇÃO page get its prompts, as the two EVOLUÇÃO cases
    // show.
    const QString marcador = dir.path() + QStringLiteral("/entrada_evolucao.ini");
    const QString cabecalho = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - DRA ANA");
    struct Caso {
        const char *legenda;
        bool marcador, copiando;
        const char *prompts;   // between the header's two line breaks and the rule
        const char *primeiro;  // where the caret goes; null: the empty line under the header
    };
    // MEDICAÇÕES while a prescription is being copied gets no prompts, EVOLUÇÃO gets them only
    // with the marker, and ANOTAÇÕES never does.
    const Caso casos[] = {
        {"EXAMES FÍSICOS", false, false, "Observações: \nDiagnóstico: \nExames Complementares: ", "Observações: "},
        {"MEDICAÇÕES", false, false, "Medicação em Uso: \n\nMedicação Prescrita: ", "Medicação em Uso: "},
        {"MEDICAÇÕES", false, true, nullptr, nullptr},
        {"EXAMES SOLICITADOS", false, false, "Exames solicitados: \n\nResultados apresentados: ", "Exames solicitados: "},
        {"EVOLUÇÃO", true, false, "Evolução: \n\nExames Trazidos: ", "Evolução: "},
        {"EVOLUÇÃO", false, false, nullptr, nullptr},
        {"ANOTAÇÕES", false, false, nullptr, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.legenda) + (c.marcador ? " com marcador" : "") + (c.copiando ? " copiando" : ""));
        // Options are cleared so that each case's form has only its own page.
        exec(QStringLiteral("delete from opcoes_info_adicionais"));
        const int o = opcao(U(c.legenda));
        if (c.marcador) {
            QFile m(marcador);
            // Opening for writing creates an empty file; only its existence matters.
            ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(marcador);
        }
        TFCad_Pacientes *f = novo();
        QPlainTextEdit *e = pagina(f, o)->Entrada;
        e->setPlainText(QStringLiteral("ANTES"));
        // Set only around the key press and reset right after, so later cases start without it.
        f->Info->Copiando_Receita = c.copiando;
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier);
        QApplication::sendEvent(e, &tecla);
        f->Info->Copiando_Receita = false;
        // Example for ANOTAÇÕES: the date and " - DRA ANA", "\n\n", the rule and "\n\n" are
        // inserted before the existing "ANTES".
        const QString bloco = cabecalho + (c.prompts ? QStringLiteral("\n\n") + U(c.prompts) : QString()) +
                              QStringLiteral("\n\n") + kRegua + QStringLiteral("\n\n");
        EXPECT_EQ(e->toPlainText(), bloco + QStringLiteral("ANTES"));
        // With prompts, the caret sits right after the first prompt, for example after
        // "Observações: ". Without them, cabecalho.size() + 1 is the start of the empty line under
        // the header.
        const int caret = c.primeiro ? bloco.indexOf(U(c.primeiro)) + U(c.primeiro).size() : cabecalho.size() + 1;
        EXPECT_EQ(e->textCursor().position(), caret);

        // With Shift or Alt too, nothing.
        e->setPlainText(QStringLiteral("ANTES"));
        QKeyEvent outra(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(e, &outra);
        EXPECT_EQ(e->toPlainText(), QStringLiteral("ANTES"));
        responder.answerNo();
        f->reject();
    }
}

TEST_F(ClinicasTest, NovaEntradaShowsOnInformationPagesAndStampsTheShownOne)
{
    const int o = opcao(QStringLiteral("NOTAS"));
    TFCad_Pacientes *f = novo();
    // Hidden on the first tab, before any information page is current.
    EXPECT_FALSE(f->BtNova_Evolucao->isVisible());
    const TPaginas_Info::Pagina *pg = pagina(f, o);
    f->Pcontrol->setCurrentWidget(pg->Aba);
    EXPECT_TRUE(f->BtNova_Evolucao->isVisible());
    f->Pcontrol->setCurrentIndex(2);  // the laboratory page leaves it as it was
    EXPECT_TRUE(f->BtNova_Evolucao->isVisible());
    f->Pcontrol->setCurrentIndex(0);
    EXPECT_FALSE(f->BtNova_Evolucao->isVisible());
    f->Pcontrol->setCurrentWidget(pg->Aba);
    f->BtNova_Evolucao->click();
    // The button stamps the current page's entry, which then ends with the rule and two line
    // breaks.
    EXPECT_TRUE(pg->Entrada->toPlainText().endsWith(kRegua + QStringLiteral("\n\n")));
}

TEST_F(ClinicasTest, F1InsertsTheChosenModelAtTheCaretAndLeavesTheClipboard)
{
    exec(QStringLiteral("insert into modelos_evolucoes (nome, texto) values ('RETORNO', 'SEM QUEIXAS')"));
    const int o = opcao(QStringLiteral("EVOLUCAO"));
    TFCad_Pacientes *f = novo();
    QPlainTextEdit *e = pagina(f, o)->Entrada;
    // Set before the cases and checked after each one, so inserting a model leaves the user's
    // clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("DO USUARIO"));
    struct Caso { const char *nome; bool escolhe; const char *resultado; };
    const Caso casos[] = {{"escolhe", true, "[SEM QUEIXAS]"}, {"Esc", false, "[]"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        e->setPlainText(QStringLiteral("[]"));
        QTextCursor cur = e->textCursor();
        // The caret goes between the brackets, so the result shows where the model went in.
        cur.setPosition(1);
        e->setTextCursor(cur);
        // Runs in place of the dialog's exec. It reports Accepted only when the model dialog
        // registers a choice; in the Esc case nothing is chosen and "[]" stays.
        roteiro = [&](QDialog *d) {
            auto *m = qobject_cast<TFModelo_Evolucao *>(d);
            EXPECT_NE(m, nullptr);
            if (m && c.escolhe)
                m->Escolhe(1);
            return int(m && m->Escolheu ? QDialog::Accepted : QDialog::Rejected);
        };
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(e, &f1);
        EXPECT_EQ(e->toPlainText(), QString::fromLatin1(c.resultado));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("DO USUARIO"));
    }
}

TEST_F(ClinicasTest, APrescriptionComesBackIntoTheMedicationsEntryUnderTheStamp)
{
    const int o = opcao(U("MEDICAÇÕES"));
    // With a second option present, the hand-back must find the page by its caption and not
    // because it is the only page.
    opcao(QStringLiteral("OUTRA"));
    const int p = paciente(QStringLiteral("RECEITADO"));
    TFCad_Pacientes *f = abre(p);
    LoggedUser u;
    u.Administrador = true;
    // The text comes with CRLF line breaks, including a leading one, and the stamp is made as a
    // prescription copy. The result is the header, a blank line, the prescription's lines in LF
    // and the rule, with no prompts.
    const bool escreveu = documento::Devolve_Para_Aba(
        f->Pcontrol, U("MEDICAÇÕES"), QStringLiteral("\r\nAMOXICILINA 500MG\r\n1 CP 8/8H"), true, u,
        [f](QPlainTextEdit *e) { f->Info->Carimbo_Copia(e, TPaginas_Info::Copia::Receita); });
    ASSERT_TRUE(escreveu);
    const TPaginas_Info::Pagina *pg = pagina(f, o);
    // Handing back also makes the medications page the current tab.
    EXPECT_EQ(f->Pcontrol->currentWidget(), pg->Aba);
    const QString cabecalho = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - DRA ANA");
    EXPECT_EQ(pg->Entrada->toPlainText(),
              cabecalho + QStringLiteral("\n\nAMOXICILINA 500MG\n1 CP 8/8H\n") + kRegua + QStringLiteral("\n\n"));
    EXPECT_TRUE(pg->Historico->toPlainText().isEmpty());
    // The copying flag is back to false once the hand-back is done.
    EXPECT_FALSE(f->Info->Copiando_Receita);
    // The save puts it on top of the history.
    f->BtConfirmar->click();
    // Once saved, the stamped prescription heads the stored text with CRLF line breaks.
    EXPECT_TRUE(textoDe(o, p, -1).startsWith(cabecalho + QStringLiteral("\r\n\r\nAMOXICILINA 500MG\r\n")));
}
