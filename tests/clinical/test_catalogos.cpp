/*
 * Exercises the clinical catalogue dialogs, list frames and data modules against the fixture's
 * database. Covered cases: the message and focus for a blank or duplicate name, storing medicines
 * and groups, list searches with quotes, percent and underscore, the group filter, refused and
 * accepted deletes, frame buttons and read-only mode, and concurrent edits through a second
 * connection. Message boxes are checked through responder, which records each text and can answer
 * yes. Dialogs opened modally from a frame or dialog are driven by roteiro. Stored rows are
 * verified afterwards with count and scalar.
 */
#include "clinica_fixture.h"
#include "core/family/insere_altera.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/spinedit.h"
#include "platform/ui/switches.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// ---------------------------------------------------------------- dialogs

TEST_F(ClinicaTest, EachCatalogueDialogRefusesABlankNameThenADuplicateAndFocusesTheField)
{
    // Gives each catalogue one row, so every dialog has a name that already exists. abreCombos
    // reloads the lookups after these inserts.
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    remedio(QStringLiteral("DIPIRONA"), g);
    exec(QStringLiteral("insert into atestados (nome) values ('ATESTADO')"));
    exec(QStringLiteral("insert into modelos_evolucoes (nome) values ('RETORNO')"));
    exec(QStringLiteral("insert into selecao_exames (exame) values ('ROTINA')"));
    exec(QStringLiteral("insert into tratamentos (nome) values ('GRIPE')"));
    abreCombos();

    // Each case pairs a dialog factory and its name field with the existing name and two expected
    // messages. The first message is for a blank name, the second for typing the existing name.
    struct Caso
    {
        const char *nome;
        std::function<TFCad_Base *()> cria;
        std::function<QLineEdit *(TFCad_Base *)> campo;
        const char *existente;
        const char *vazio;
        const char *duplicado;
    };
    // nomeDe is generic, so one lambda reads EdNome from whichever dialog type each case casts to.
    auto nomeDe = [](auto *d) { return d->EdNome; };
    const Caso casos[] = {
        {"grupos", [] { return Cria_FCad_Grupos(); }, [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Grupos *>(d)); },
         "ANALGESICOS", "Você deve informar o nome do grupo.", "Nome já existente."},
        // Medicines may share a name; the group is what a medicine needs next.
        {"remedios", [] { return Cria_FCad_Remedio(); }, [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Remedio *>(d)); },
         "DIPIRONA", "Você deve informar o nome do remédio.", "Você deve informar o grupo do remédio."},
        {"textos", [] { return Cria_FCad_Textos(); }, [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Textos *>(d)); },
         "ATESTADO", "Você deve informar o nome do texto.", "Nome já existente."},
        {"modelos", [] { return Cria_FCad_Modelos_Evolucoes(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Modelos_Evolucoes *>(d)); }, "RETORNO",
         "Você deve informar o nome do modelo.", "Nome já existente."},
        {"selecoes", [] { return Cria_FCad_Selecao_Exames(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Selecao_Exames *>(d)); }, "ROTINA",
         "Você deve informar o nome da seleção.", "Nome já existente."},
        {"tratamentos", [] { return Cria_FCad_Tratamentos(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Tratamentos *>(d)); }, "GRIPE",
         "Você deve informar o nome do tratamento.", "Nome já existente."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // One dialog instance serves both attempts, so Carrega_Campos has to reset it before each
        // one.
        TFCad_Base *d = c.cria();
        QLineEdit *nome = c.campo(d);
        const QString tabela = QString::fromLatin1(c.nome);
        // Three spaces check that the name is trimmed before the blank test. The second pass types
        // the existing name.
        for (const QString &texto : {QStringLiteral("   "), QString::fromUtf8(c.existente)}) {
            SCOPED_TRACE(texto.trimmed().isEmpty() ? "a blank name" : "an existing name");
            responder.clear();
            // A key of -1 with the Inserir caption starts a new record.
            d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
            d->show();
            // The dialog is made active and focus is parked on btvoltar. The focus check after a
            // blank name then proves the dialog itself moved focus to the name field.
            QApplication::setActiveWindow(d);
            nome->setText(texto);
            d->btvoltar->setFocus();
            d->btconfirmar->click();
            const bool branco = texto.trimmed().isEmpty();
            // Exactly one message is expected. For "   " it is the blank-name text; for the
            // existing name it is the case's second text.
            EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(branco ? c.vazio : c.duplicado)});
            EXPECT_FALSE(d->Salvou);
            EXPECT_TRUE(d->isVisible());
            // Focus is checked only after a blank name.
            if (branco) {
                EXPECT_EQ(d->focusWidget(), nome);
            }
            d->hide();
        }
    }
    // Nothing refused was written.
    EXPECT_EQ(count(QStringLiteral("grupo_remedios")), 1);
    EXPECT_EQ(count(QStringLiteral("remedios")), 1);
    EXPECT_EQ(count(QStringLiteral("tratamentos")), 1);
    // The filter cod_selecao > 0 keeps the set already present in the table out of the count.
    // ExamSetListHidesTheSeedSet shows that set exists.
    EXPECT_EQ(count(QStringLiteral("selecao_exames where cod_selecao > 0")), 1);
}

TEST_F(ClinicaTest, TwoMedicinesOfTheSameNameInTwoGroupsAreBothStored)
{
    const int a = grupo(QStringLiteral("ANALGESICOS"));
    const int b = grupo(QStringLiteral("ANTITERMICOS"));
    abreCombos();
    TFCad_Remedio *d = Cria_FCad_Remedio();
    // The same dialog inserts twice, once per group. Each round reloads it for insertion with the
    // first flag set to true.
    for (int g : {a, b}) {
        SCOPED_TRACE(g);
        d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
        d->show();
        d->EdNome->setText(QStringLiteral("PARACETAMOL"));
        // setKeyValue picks the group by its key, not by its caption.
        d->CbGrupo->setKeyValue(g);
        d->EdVia->setText(g == a ? QStringLiteral("ORAL") : QStringLiteral("RETAL"));
        d->MeDescricao->setPlainText(QStringLiteral("1 comprimido de 8/8h"));
        d->MeDescricao_Medica->setPlainText(QStringLiteral("uso adulto"));
        d->btconfirmar->click();
        EXPECT_TRUE(d->Salvou);
        EXPECT_FALSE(d->isVisible());  // opened from outside: closes after the insert
        // One scalar reads four columns joined together. If a is 1, the first round expects 1ORAL1
        // comprimido de 8/8h|uso adulto: key, via and description run together, then a bar before
        // descricao_medica.
        EXPECT_EQ(scalar(QStringLiteral("select cod_grupo || via_uso || descricao || '|' || descricao_medica from remedios"
                                        " where cod_remedio = %1").arg(d->Codigo_Registro)).toString(),
                  QString::number(g) + (g == a ? QStringLiteral("ORAL") : QStringLiteral("RETAL")) +
                      QStringLiteral("1 comprimido de 8/8h|uso adulto"));
    }
    // Both rows share the name PARACETAMOL, so the medicine insert applies no name-uniqueness
    // check.
    EXPECT_EQ(count(QStringLiteral("remedios where nome = 'PARACETAMOL'")), 2);
}

TEST_F(ClinicaTest, ANewGroupFromTheMedicineDialogBecomesItsGroupAtOnce)
{
    TFCad_Remedio *d = Cria_FCad_Remedio();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    d->show();
    // roteiro runs the nested group dialog. It checks the confirm caption, types a name, confirms
    // inside the script and returns Accepted as exec() would.
    roteiro = [](QDialog *dlg) {
        auto *g = static_cast<TFCad_Grupos *>(dlg);
        EXPECT_EQ(g->btconfirmar->text(), QStringLiteral("Inserir"));
        g->EdNome->setText(QStringLiteral("ANTIBIOTICOS"));
        g->btconfirmar->click();
        return int(QDialog::Accepted);
    };
    // No abreCombos is called after the group is stored, so the combo's new entry and key come
    // from the dialog's own flow.
    d->BtNovo_Grupo->click();
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(d->CbGrupo->displayText(), QStringLiteral("ANTIBIOTICOS"));
    // The new group is the only row in grupo_remedios, so its cod_grupo is the key the combo must
    // hold.
    EXPECT_EQ(d->CbGrupo->keyValue().toInt(), scalar(QStringLiteral("select cod_grupo from grupo_remedios")).toInt());
}

TEST_F(ClinicaTest, AlteringATemplateKeepsItsOwnNameAndWritesTheBody)
{
    // The template is the only row in the table when carrega runs, so it is the frame's current
    // row when BtAlterar opens it.
    const int key = insertReturningKey(QStringLiteral("insert into atestados (nome, atestado) values ('REPOUSO', 'antigo') returning cod_atestado"));
    carrega(FrTextos);
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Textos *>(dlg);
        EXPECT_EQ(d->EdNome->text(), QStringLiteral("REPOUSO"));
        EXPECT_EQ(d->MeTexto->toPlainText(), QStringLiteral("antigo"));
        // The angle-bracket markers in the body are stored as typed, as the final check shows.
        d->MeTexto->setPlainText(QStringLiteral("<Fulano> deve repousar em <Data>."));
        d->btconfirmar->click();
        EXPECT_FALSE(d->isVisible());
        return int(QDialog::Accepted);
    };
    // BtAlterar opens the edit dialog modally through roteiro. The unchanged name must raise no
    // message box.
    FrTextos->BtAlterar->click();
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select atestado from atestados where cod_atestado = %1").arg(key)).toString(),
              QStringLiteral("<Fulano> deve repousar em <Data>."));
}

// ---------------------------------------------------------------- lists

TEST_F(ClinicaTest, ListSearchesTakeTheTypedTextAsItIs)
{
    // Each pair of names differs only by an apostrophe, a percent sign or an underscore. A search
    // that treated these as SQL or LIKE syntax would match both names or fail.
    const int g = grupo(QStringLiteral("D'AVILA"));
    grupo(QStringLiteral("DAVILA"));
    grupo(QStringLiteral("GRUPO 50%"));
    grupo(QStringLiteral("GRUPO 500"));
    remedio(QStringLiteral("D'AVILA XAROPE"), g);
    remedio(QStringLiteral("DAVILA XAROPE"), g);
    remedio(QStringLiteral("SORO 5%"), g);
    remedio(QStringLiteral("SORO 50"), g);
    // A doubled apostrophe is the SQL literal escape, so the stored name holds a single one.
    exec(QStringLiteral("insert into atestados (nome) values ('D''AVILA')"));
    exec(QStringLiteral("insert into atestados (nome) values ('DAVILA')"));
    exec(QStringLiteral("insert into modelos_evolucoes (nome) values ('100%')"));
    exec(QStringLiteral("insert into modelos_evolucoes (nome) values ('1000')"));
    exec(QStringLiteral("insert into selecao_exames (exame) values ('A_B')"));
    exec(QStringLiteral("insert into selecao_exames (exame) values ('AXB')"));
    exec(QStringLiteral("insert into tratamentos (nome) values ('O''NEIL')"));
    exec(QStringLiteral("insert into tratamentos (nome) values ('ONEIL')"));

    // Each case gives a frame, its search field, the typed text, the column to read back and the
    // names expected.
    struct Caso { const char *nome; TFrLista *frame; QLineEdit *campo; const char *texto; const char *coluna; QStringList esperado; };
    // Every case expects exactly one row. Searching 50% must not also match GRUPO 500, searching
    // A_B must not match AXB, and searching D'A must not end a literal.
    const Caso casos[] = {
        {"grupos, apostrophe", FrGrupos, FrGrupos->EdNome, "D'A", "GRUPO", {QStringLiteral("D'AVILA")}},
        {"grupos, percent", FrGrupos, FrGrupos->EdNome, "50%", "GRUPO", {QStringLiteral("GRUPO 50%")}},
        {"remedios, apostrophe", FrRemedios, FrRemedios->EdNome, "D'A", "NOME", {QStringLiteral("D'AVILA XAROPE")}},
        {"remedios, percent", FrRemedios, FrRemedios->EdNome, "5%", "NOME", {QStringLiteral("SORO 5%")}},
        {"textos, apostrophe", FrTextos, FrTextos->EdNome, "D'", "NOME", {QStringLiteral("D'AVILA")}},
        {"modelos, percent", FrModelos_Evolucoes, FrModelos_Evolucoes->EdNome, "0%", "NOME", {QStringLiteral("100%")}},
        {"selecoes, underscore", FrSelecaoExames, FrSelecaoExames->EdNome, "A_B", "EXAME", {QStringLiteral("A_B")}},
        {"tratamentos, apostrophe", FrTratamentos, FrTratamentos->EdNome, "O'", "NOME", {QStringLiteral("O'NEIL")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // carrega shows and initialises the case's frame before the search.
        carrega(c.frame);
        c.campo->setText(QString::fromUtf8(c.texto));
        c.frame->BtPesquisar->click();
        EXPECT_EQ(coluna(c.frame, QString::fromLatin1(c.coluna)), c.esperado);
        // lbtotal shows the row count followed by three spaces.
        EXPECT_EQ(c.frame->lbtotal->text(), QStringLiteral("1   "));
        // The typed text never becomes SQL text.
        EXPECT_FALSE(c.frame->Qy_Lista_Frame->sqlText().contains(QString::fromUtf8(c.texto)));
        // BtLimpar empties the search field, ready for the next case.
        c.frame->BtLimpar->click();
        EXPECT_TRUE(c.campo->text().isEmpty());
    }
    // No message box appeared in any case.
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(ClinicaTest, MedicineListFiltersTheGroupByItsKeyAndReloadsWhenItChanges)
{
    const int a = grupo(QStringLiteral("ANALGESICOS"));
    const int b = grupo(QStringLiteral("ANALGESICOS FORTES"));
    remedio(QStringLiteral("DIPIRONA"), a);
    remedio(QStringLiteral("TRAMADOL"), b);
    // abreCombos runs after the inserts so that CbGrupo offers both new groups.
    abreCombos();
    carrega(FrRemedios);
    // With no group chosen, the list holds both medicines in name order, each paired with its
    // group's name.
    EXPECT_EQ(coluna(FrRemedios, QStringLiteral("NOME")), (QStringList{QStringLiteral("DIPIRONA"), QStringLiteral("TRAMADOL")}));
    EXPECT_EQ(coluna(FrRemedios, QStringLiteral("GRUPO")),
              (QStringList{QStringLiteral("ANALGESICOS"), QStringLiteral("ANALGESICOS FORTES")}));
    // Choosing the group reloads at once; the other group, whose name holds
    // this one's, is not mixed in.
    FrRemedios->CbGrupo->setKeyValue(a);
    EXPECT_EQ(coluna(FrRemedios, QStringLiteral("NOME")), QStringList{QStringLiteral("DIPIRONA")});
    // Switching to b replaces the list at once, with no BtPesquisar click.
    FrRemedios->CbGrupo->setKeyValue(b);
    EXPECT_EQ(coluna(FrRemedios, QStringLiteral("NOME")), QStringList{QStringLiteral("TRAMADOL")});
    // DIP together with group b matches nothing, so both filters apply at once and the total is 0.
    FrRemedios->EdNome->setText(QStringLiteral("DIP"));
    FrRemedios->BtPesquisar->click();
    EXPECT_EQ(FrRemedios->lbtotal->text(), QStringLiteral("0   "));
    // BtLimpar clears the group as well as the name and reloads the list, bringing back both rows.
    FrRemedios->BtLimpar->click();
    EXPECT_FALSE(FrRemedios->CbGrupo->hasValue());
    EXPECT_EQ(FrRemedios->lbtotal->text(), QStringLiteral("2   "));
}

TEST_F(ClinicaTest, ExamSetListHidesTheSeedSet)
{
    // Only one set is inserted. The list shows just that one, while the lookup counts two.
    exec(QStringLiteral("insert into selecao_exames (exame) values ('PRE OPERATORIO')"));
    abreCombos();
    carrega(FrSelecaoExames);
    EXPECT_EQ(coluna(FrSelecaoExames, QStringLiteral("EXAME")), QStringList{QStringLiteral("PRE OPERATORIO")});
    // carrega set the title label to the frame's caption.
    EXPECT_EQ(titulo->text(), QStringLiteral("Seleção de Exames"));
    // The exam request's lookup lists every set, the seed included.
    EXPECT_EQ(coluna(DmSelecao_Exames->Qy_Selecoes, QStringLiteral("EXAME")).size(), 2);
}

// ---------------------------------------------------------------- delete

TEST_F(ClinicaTest, AGroupInUseIsRefusedBeforeTheQuestionAndAFreeOneIsDeleted)
{
    const int usado = grupo(QStringLiteral("ANALGESICOS"));
    const int livre = grupo(QStringLiteral("VITAMINAS"));
    remedio(QStringLiteral("DIPIRONA"), usado);
    carrega(FrGrupos);  // ANALGESICOS first
    // The in-use refusal is the only message; no confirmation question comes before it.
    FrGrupos->BtExcluir->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você não pode excluir este grupo, pois ele está associado a um remédio.")});
    EXPECT_EQ(count(QStringLiteral("grupo_remedios where cod_grupo = %1").arg(usado)), 1);

    responder.clear();
    // Record number 2 is the second row, VITAMINAS, which no medicine uses.
    FrGrupos->Qy_Lista_Frame->setRecNo(2);
    // answerYes makes the next question box return yes.
    responder.answerYes();
    FrGrupos->BtExcluir->click();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja excluir este registro?"),
                                              QStringLiteral("Registro excluído com sucesso.")}));
    EXPECT_EQ(count(QStringLiteral("grupo_remedios where cod_grupo = %1").arg(livre)), 0);
    // After the delete the list is reloaded and holds only the group still in use.
    EXPECT_EQ(coluna(FrGrupos, QStringLiteral("GRUPO")), QStringList{QStringLiteral("ANALGESICOS")});
}

TEST_F(ClinicaTest, AMedicineUsedByATreatmentCannotBeDeleted)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    const int usado = remedio(QStringLiteral("DIPIRONA"), g);
    const int tr = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('DOR') returning cod_tratamento"));
    // A treatment row pointing at the medicine puts it in use. Unlike the group case, the question
    // is asked first and the refusal comes after it.
    exec(QStringLiteral("insert into tratamentos_remedios (cod_tratamento, cod_remedio) values (%1, %2)").arg(tr).arg(usado));
    carrega(FrRemedios);
    responder.answerYes();
    FrRemedios->BtExcluir->click();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja excluir este registro?"),
                                              QStringLiteral("Não foi possível excluir este registro, pois o mesmo está"
                                                             " associado a outro cadastro no sistema.")}));
    EXPECT_EQ(count(QStringLiteral("remedios where cod_remedio = %1").arg(usado)), 1);
    // After the refused delete, no update transaction is left open.
    EXPECT_FALSE(DmDB->Trans_Up.active());
}

// ---------------------------------------------------------------- frames

TEST_F(ClinicaTest, FrameButtonsReachTheirScreensAndReadOnlyModeLeavesOnlyAbrir)
{
    int grupos = 0;
    // Abre_Grupos is a static hook: the test sets it, clicks once, and clears it so later tests do
    // not call into this stack frame.
    TFrRemedios::Abre_Grupos = [&] { ++grupos; };
    FrRemedios->BtGrupos->click();
    EXPECT_EQ(grupos, 1);
    TFrRemedios::Abre_Grupos = {};
    // modelo starts at -5, so a hook that never ran can be told apart from one that received the
    // template's key.
    int receitas = 0, textos = 0, modelo = -5;
    TFrRemedios::Abre_Receita = [&] { ++receitas; };
    TFrTextos::Abre_Texto = [&](int cod) { ++textos; modelo = cod; };
    const int t = insertReturningKey(QStringLiteral("insert into atestados (nome) values ('LAUDO') returning cod_atestado"));
    // Only FrTextos is loaded, which gives BtGerar_Texto a current row whose key reaches
    // Abre_Texto. BtGerar_Receita fires its hook without a loaded list.
    carrega(FrTextos);
    FrRemedios->BtGerar_Receita->click();
    FrTextos->BtGerar_Texto->click();
    EXPECT_EQ(receitas, 1);
    EXPECT_EQ(textos, 1);
    EXPECT_EQ(modelo, t);
    TFrRemedios::Abre_Receita = {};
    TFrTextos::Abre_Texto = {};

    // Carrega_Local_Config applies this read-only handler. The loop below shows it disables
    // btinserir and BtExcluir in all six frames.
    FUtil->Tratamento_Somente_Leitura = [](QWidget *f) { TFUtil_Frames::Desabilita_Botoes_Alteracao(f); };
    FUtil->Carrega_Local_Config(principal.get());
    for (TFrLista *f : std::initializer_list<TFrLista *>{FrGrupos, FrRemedios, FrTextos, FrModelos_Evolucoes,
                                                         FrSelecaoExames, FrTratamentos}) {
        SCOPED_TRACE(f->objectName().toStdString());
        EXPECT_FALSE(f->btinserir->isEnabled());
        EXPECT_FALSE(f->BtExcluir->isEnabled());
        // "Abrir" is not switched off by the read-only copy; only an empty list does that.
        EXPECT_FALSE(ui::isOffFor(f->BtAlterar, ui::kOffReadOnly));
        // BtAlterar stays enabled exactly when the frame has rows. Only FrTextos was loaded and
        // holds one.
        EXPECT_EQ(f->BtAlterar->isEnabled(), f->Tem_Registros());
    }
    ASSERT_TRUE(FrTextos->Tem_Registros());
    // The template opens for viewing; its confirm button is disabled.
    roteiro = [](QDialog *dlg) {
        auto *d = static_cast<TFCad_Textos *>(dlg);
        EXPECT_EQ(d->EdNome->text(), QStringLiteral("LAUDO"));
        EXPECT_FALSE(d->btconfirmar->isEnabled());
        return int(QDialog::Rejected);
    };
    // In read-only mode the template still opens as a modal, counted once.
    FrTextos->BtAlterar->click();
    EXPECT_EQ(modais, 1);
    // The handler is cleared so that later tests load without read-only mode.
    FUtil->Tratamento_Somente_Leitura = {};
}

// ---------------------------------------------------------------- two workstations

TEST_F(ClinicaTest, AlteringARowAnotherWorkstationDeletedFailsAndBringsNothingBack)
{
    // The remedios case captures g so the medicine it inserts has a group.
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    struct Caso
    {
        const char *tabela;
        const char *chave;
        // grava inserts when Alterar is false and returns the new key. With Alterar true it alters
        // the row whose key is Codigo.
        std::function<int(bool Alterar, int Codigo)> grava;
    };
    // Every Insere_Altera call takes the same leading false and true, then Alterar and Codigo,
    // then the module's own columns.
    const Caso casos[] = {
        {"grupo_remedios", "cod_grupo",
         [](bool a, int c) { return Dm_Grupos->Insere_Altera(false, true, a, c, QStringLiteral("ANTIBIOTICOS")); }},
        {"remedios", "cod_remedio",
         [g](bool a, int c) {
             return DmRemedios->Insere_Altera(false, true, a, c, g, QStringLiteral("DIPIRONA"), QString(), QString(),
                                              QStringLiteral("ORAL"), QString(), QStringLiteral("1 cp"));
         }},
        {"atestados", "cod_atestado",
         [](bool a, int c) { return DmAtestados->Insere_Altera(false, true, a, c, QStringLiteral("REPOUSO"), QStringLiteral("3 dias")); }},
        {"modelos_evolucoes", "cod_modelo",
         [](bool a, int c) {
             return DmModelos_Evolucoes->Insere_Altera(false, true, a, c, QStringLiteral("RETORNO"), QStringLiteral("bem"));
         }},
        {"exames", "cod_exame",
         [](bool a, int c) { return DmExames->Insere_Altera(false, true, a, c, QStringLiteral("HEMOGRAMA"), 0, false, false); }},
        {"selecao_exames", "cod_selecao",
         [](bool a, int c) { return DmSelecao_Exames->Insere_Altera(false, true, a, c, QStringLiteral("ROTINA")); }},
    };
    // A second connection to the same database acts as the other workstation.
    auto outra = testenv::secondConnection(path);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabela);
        const int key = c.grava(false, -1);
        ASSERT_GT(key, 0);
        // Open at this workstation, deleted at the other one.
        db::Transaction tr(outra.get());
        tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        db::Query q(&tr);
        q.setSql(QStringLiteral("delete from %1 where %2 = %3").arg(QLatin1String(c.tabela), QLatin1String(c.chave)).arg(key));
        q.execSql();
        // The delete is committed before this side alters, so the alteration finds no row.
        tr.commit();
        // The alteration must throw DbError with the deleted-row message. Returning normally fails
        // the test.
        try {
            c.grava(true, key);
            ADD_FAILURE() << "the alteration of a deleted row was taken as saved";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Este registro foi excluído em outro computador; nada foi gravado."));
        }
        // After the failure no update transaction stays open, and the row was not written back
        // under its key.
        EXPECT_FALSE(DmDB->Trans_Up.active());
        EXPECT_EQ(count(QStringLiteral("%1 where %2 = %3").arg(QLatin1String(c.tabela), QLatin1String(c.chave)).arg(key)), 0);
    }
}

// ---------------------------------------------------------------- two workstations on one record

// A dialog opened on a record, another workstation changing it before the
// confirm: a field only the other changed keeps its change; a field both
// changed refuses the save in words, the dialog shows what is stored and
// keeps what was typed, marked; the second confirm writes it on purpose; a
// record deleted meanwhile is told as deleted.
TEST_F(ClinicaTest, AnEditDialogNeverUndoesAnotherWorkstationsSavedWork)
{
    // A second group gives the other workstation a different cod_grupo to store.
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    const int outroGrupo = grupo(QStringLiteral("ANTITERMICOS"));
    abreCombos();
    // Each call opens its own connection, runs one statement and commits it, so the change is
    // stored before the dialog confirms.
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    auto campo = [this](const char *coluna, int r) {
        return scalar(QStringLiteral("select %1 from remedios where cod_remedio = %2").arg(QLatin1String(coluna)).arg(r));
    };
    TFCad_Remedio *d = Cria_FCad_Remedio();
    auto abre = [&](int r) {
        responder.clear();
        // Loading a key for alteration makes the loaded values the baseline. A column changed
        // elsewhere since then is kept unless this dialog changed it too.
        d->Carrega_Campos(false, false, false, r, QStringLiteral("Alterar"));
        d->show();
    };
    {
        SCOPED_TRACE("another field changed elsewhere: both kept");
        // ORAL is stored as via_uso, so the baseline already has a value in the field both sides
        // touch later.
        const int r = remedio(QStringLiteral("DIPIRONA"), g, QStringLiteral("ORAL"));
        abre(r);
        // Elsewhere only group and description change, and here only via_uso, so all three end up
        // stored with no message.
        outra(QStringLiteral("update remedios set cod_grupo = %1, descricao = 'DE B' where cod_remedio = %2").arg(outroGrupo).arg(r));
        d->EdVia->setText(QStringLiteral("VENOSA"));
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        EXPECT_EQ(campo("via_uso", r).toString(), QStringLiteral("VENOSA"));
        EXPECT_EQ(campo("cod_grupo", r).toInt(), outroGrupo);
        EXPECT_EQ(campo("descricao", r).toString(), QStringLiteral("DE B"));
    }
    {
        SCOPED_TRACE("the same field changed elsewhere: refused, shown, then written on purpose");
        const int r = remedio(QStringLiteral("PARACETAMOL"), g, QStringLiteral("ORAL"));
        abre(r);
        // via_uso changes on both sides, RETAL there and VENOSA here, so the save is refused and
        // the message names RETAL.
        outra(QStringLiteral("update remedios set via_uso = 'RETAL', descricao = 'DE B' where cod_remedio = %1").arg(r));
        d->EdVia->setText(QStringLiteral("VENOSA"));
        d->btconfirmar->click();
        ASSERT_EQ(responder.texts().size(), 1);
        const QString aviso = responder.texts().value(0);
        EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("Este registro foi alterado em outro computador; nada foi gravado.")))
            << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QStringLiteral("RETAL"))) << aviso.toStdString();
        EXPECT_FALSE(d->Salvou);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(campo("via_uso", r).toString(), QStringLiteral("RETAL"));
        // What is stored shows; what was typed stays, marked.
        EXPECT_EQ(d->EdVia->text(), QStringLiteral("VENOSA"));
        EXPECT_TRUE(ui::isConflictMarked(d->EdVia));
        // The description changed only elsewhere, and the dialog now shows it.
        EXPECT_EQ(d->MeDescricao->toPlainText(), QStringLiteral("DE B"));
        responder.clear();
        // The second confirm, with nothing changed elsewhere in between, writes VENOSA and keeps
        // DE B.
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        EXPECT_EQ(campo("via_uso", r).toString(), QStringLiteral("VENOSA"));
        EXPECT_EQ(campo("descricao", r).toString(), QStringLiteral("DE B"));
    }
    {
        SCOPED_TRACE("the same value at both places, another field typed: the rest written, no box");
        const int r = remedio(QStringLiteral("IBUPROFENO"), g, QStringLiteral("ORAL"));
        abre(r);
        // Both sides set RETAL, so nothing conflicts and forma_apresentacao is written alongside
        // it.
        outra(QStringLiteral("update remedios set via_uso = 'RETAL' where cod_remedio = %1").arg(r));
        d->EdVia->setText(QStringLiteral("RETAL"));
        d->EdForma->setText(QStringLiteral("SUPOSITORIO"));
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        EXPECT_EQ(campo("via_uso", r).toString(), QStringLiteral("RETAL"));
        EXPECT_EQ(campo("forma_apresentacao", r).toString(), QStringLiteral("SUPOSITORIO"));
    }
    {
        SCOPED_TRACE("deleted elsewhere: told as deleted, typed text kept");
        const int r = remedio(QStringLiteral("AAS"), g);
        abre(r);
        // The row is deleted before the confirm. The deleted-row message follows, and the typed
        // ORAL stays in the field.
        outra(QStringLiteral("delete from remedios where cod_remedio = %1").arg(r));
        d->EdVia->setText(QStringLiteral("ORAL"));
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(),
                  QStringList{QString::fromUtf8("Este registro foi excluído em outro computador; nada foi gravado.")});
        EXPECT_FALSE(d->Salvou);
        EXPECT_EQ(d->EdVia->text(), QStringLiteral("ORAL"));
        EXPECT_EQ(count(QStringLiteral("remedios where cod_remedio = %1").arg(r)), 0);
    }
    d->hide();
}

// The same three stories for every other catalogue dialog: a field only the
// other workstation changed is kept (for an exam set or a treatment, the
// name while this user changes only its children); a field both changed
// refuses the save in the dialog's own words, shows what is stored, keeps
// what was typed, marked, and the second confirm writes it; a record deleted
// meanwhile is told as deleted and nothing comes back.
TEST_F(ClinicaTest, EveryCatalogueDialogWritesThroughWhatItLoaded)
{
    // An exam and a medicine for the exam-set and treatment cases to add as children.
    const int exameFilho = exame(QStringLiteral("GLICEMIA"));
    const int remedioFilho = remedio(QStringLiteral("DIPIRONA"), grupo(QStringLiteral("ANALGESICOS")));
    abreCombos();
    // insere turns an insert with a :n parameter into a function that takes a name and returns the
    // new key.
    auto insere = [this](const char *sql) {
        return [this, sql](const QString &nome) {
            return insertReturningKey(QString::fromLatin1(sql), {{QStringLiteral("n"), nome}});
        };
    };
    // filho selects a child by key in CbFilho and adds it. For exam sets and treatments this is
    // the only change made here while the other workstation renames.
    auto filho = [](int chave) {
        return [chave](TFCad_Base *d) {
            auto *f = static_cast<TFCad_Com_Filhos *>(d);
            f->CbFilho->setKeyValue(chave);
            f->BtAdicionar->click();
        };
    };
    struct Caso
    {
        const char *nome;
        std::function<TFCad_Base *()> cria;
        const char *tabela, *chave, *assunto;
        std::function<int(const QString &)> registro;  // a record of that name; its key
        // Another field: what the other workstation sets, what this user
        // changes, and the record read back afterwards (%1 its key).
        const char *outraMuda;
        std::function<void(TFCad_Base *)> aquiMuda;
        const char *leitura, *esperado;
        // The field both change: its column, its caption, the widget, what
        // each writes.
        const char *coluna, *legenda;
        std::function<QWidget *(TFCad_Base *)> campo;
        const char *la, *aqui;
    };
    // In each case, aqui is what this dialog types into the contested column and la is what the
    // other workstation stores there. For exames that is NOME DE A here against NOME DE B there.
    const Caso casos[] = {
        {"exames", [] { return Cria_FCad_Exames(); }, "exames", "cod_exame", "Este exame",
         insere("insert into exames (nome, sms, agendar_vorn, lembrete_email) values (:n, 1, 'N', 'N') returning cod_exame"),
         "nome = 'NOME DE B'",
         [](TFCad_Base *d) {
             auto *e = static_cast<TFCad_Exames *>(d);
             e->EdSms->setValue(5);
             e->CbEmail->setChecked(true);
         },
         "select nome || '|' || sms || '|' || lembrete_email from exames where cod_exame = %1", "NOME DE B|5|S",
         "nome", "Nome", [](TFCad_Base *d) -> QWidget * { return static_cast<TFCad_Exames *>(d)->EdNome; }, "NOME DE B", "NOME DE A"},
        {"textos", [] { return Cria_FCad_Textos(); }, "atestados", "cod_atestado", "Este texto",
         insere("insert into atestados (nome, atestado) values (:n, 'corpo') returning cod_atestado"), "nome = 'NOME DE B'",
         [](TFCad_Base *d) { static_cast<TFCad_Textos *>(d)->MeTexto->setPlainText(QStringLiteral("corpo de A")); },
         "select nome || '|' || cast(atestado as varchar(100)) from atestados where cod_atestado = %1",
         "NOME DE B|corpo de A", "atestado", "Texto",
         [](TFCad_Base *d) -> QWidget * { return static_cast<TFCad_Textos *>(d)->MeTexto; }, "corpo de B", "corpo de A"},
        {"modelos", [] { return Cria_FCad_Modelos_Evolucoes(); }, "modelos_evolucoes", "cod_modelo",
         "Este modelo de evolução",
         insere("insert into modelos_evolucoes (nome, texto) values (:n, 'texto') returning cod_modelo"), "nome = 'NOME DE B'",
         [](TFCad_Base *d) { static_cast<TFCad_Modelos_Evolucoes *>(d)->MeTexto->setPlainText(QStringLiteral("texto de A")); },
         "select nome || '|' || cast(texto as varchar(100)) from modelos_evolucoes where cod_modelo = %1",
         "NOME DE B|texto de A", "texto", "Texto",
         [](TFCad_Base *d) -> QWidget * { return static_cast<TFCad_Modelos_Evolucoes *>(d)->MeTexto; }, "texto de B",
         "texto de A"},
        {"selecoes", [] { return Cria_FCad_Selecao_Exames(); }, "selecao_exames", "cod_selecao",
         "O cadastro desta seleção de exames",
         insere("insert into selecao_exames (exame) values (:n) returning cod_selecao"), "exame = 'NOME DE B'",
         filho(exameFilho),
         "select exame || '|' || (select count(*) from exames_da_selecao_de_exames where cod_selecao_exame = %1)"
         " from selecao_exames where cod_selecao = %1",
         "NOME DE B|1", "exame", "Nome",
         [](TFCad_Base *d) -> QWidget * { return static_cast<TFCad_Com_Filhos *>(d)->EdNome; }, "NOME DE B", "NOME DE A"},
        {"tratamentos", [] { return Cria_FCad_Tratamentos(); }, "tratamentos", "cod_tratamento", "Este tratamento",
         insere("insert into tratamentos (nome) values (:n) returning cod_tratamento"), "nome = 'NOME DE B'",
         filho(remedioFilho),
         "select nome || '|' || (select count(*) from tratamentos_remedios where cod_tratamento = %1)"
         " from tratamentos where cod_tratamento = %1",
         "NOME DE B|1", "nome", "Nome",
         [](TFCad_Base *d) -> QWidget * { return static_cast<TFCad_Com_Filhos *>(d)->EdNome; }, "NOME DE B", "NOME DE A"},
    };
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString assunto = QString::fromUtf8(c.assunto);
        const QString tabela = QString::fromLatin1(c.tabela), chave = QString::fromLatin1(c.chave);
        // One dialog per case serves all four scenarios, each on a fresh record that abre inserts
        // under its own name.
        TFCad_Base *d = c.cria();
        QWidget *campo = c.campo(d);
        auto abre = [&](const char *nome) {
            // The record names UM, DOIS, QUATRO and TRES differ, so name uniqueness never trips on
            // another scenario's record.
            const int r = c.registro(QString::fromLatin1(nome));
            responder.clear();
            d->Carrega_Campos(false, false, false, r, QStringLiteral("Alterar"));
            d->show();
            return r;
        };
        // arg fills every %1 in the read-back query with the key, including both markers in the
        // child-count queries.
        auto le = [&](const char *sql, int r) { return scalar(QString::fromLatin1(sql).arg(r)).toString(); };
        {
            SCOPED_TRACE("another field changed elsewhere: both kept");
            const int r = abre("UM");
            // The other workstation changes only the column in outraMuda, while aquiMuda touches
            // other fields or only children.
            outra(QStringLiteral("update %1 set %2 where %3 = %4").arg(tabela, QLatin1String(c.outraMuda), chave).arg(r));
            c.aquiMuda(d);
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_TRUE(d->Salvou);
            // For exames, NOME DE B from there plus sms 5 and e-mail S from here reads back as
            // NOME DE B|5|S.
            EXPECT_EQ(le(c.leitura, r), QString::fromUtf8(c.esperado));
            d->hide();
        }
        {
            SCOPED_TRACE("the same field changed elsewhere: refused in words, then written on purpose");
            const int r = abre("DOIS");
            // Now the contested column is set to la there, while setFieldValue types aqui here,
            // one call serving both line and plain-text editors.
            outra(QStringLiteral("update %1 set %2 = '%3' where %4 = %5")
                      .arg(tabela, QLatin1String(c.coluna), QString::fromUtf8(c.la), chave)
                      .arg(r));
            ui::setFieldValue(campo, QString::fromUtf8(c.aqui));
            d->btconfirmar->click();
            // The message is filled with the case's subject, the field caption and the stored
            // value. For textos it names Texto with gravado lá: corpo de B.
            EXPECT_EQ(responder.texts(),
                      QStringList{QString::fromUtf8("%1 foi alterado em outro computador; nada foi gravado. Alterado "
                                                    "nos dois computadores: %2 (gravado lá: %3). O que você digitou "
                                                    "continua marcado na tela, ao lado do que foi gravado lá; "
                                                    "confirme de novo para gravar o seu, ou fique com o que foi "
                                                    "gravado lá.")
                                      .arg(assunto, QString::fromUtf8(c.legenda), QString::fromUtf8(c.la))});
            EXPECT_FALSE(d->Salvou);
            EXPECT_TRUE(d->isVisible());
            // lido reads the contested column: la before the second confirm, aqui after it.
            const QString lido = QStringLiteral("select %1 from %2 where %3 = %4").arg(QLatin1String(c.coluna), tabela, chave).arg(r);
            EXPECT_EQ(scalar(lido).toString(), QString::fromUtf8(c.la));
            EXPECT_EQ(ui::fieldValue(campo).toString(), QString::fromUtf8(c.aqui));
            EXPECT_TRUE(ui::isConflictMarked(campo));
            responder.clear();
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_TRUE(d->Salvou);
            EXPECT_EQ(scalar(lido).toString(), QString::fromUtf8(c.aqui));
            d->hide();
        }
        {
            SCOPED_TRACE("the same value at both places: nothing to decide, saved without a word");
            const int r = abre("QUATRO");
            // Both sides write aqui plus " 4", so there is nothing to decide and no field is
            // marked.
            outra(QStringLiteral("update %1 set %2 = '%3' where %4 = %5")
                      .arg(tabela, QLatin1String(c.coluna), QString::fromUtf8(c.aqui) + QStringLiteral(" 4"), chave)
                      .arg(r));
            ui::setFieldValue(campo, QString::fromUtf8(c.aqui) + QStringLiteral(" 4"));
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_TRUE(d->Salvou);
            EXPECT_FALSE(ui::isConflictMarked(campo));
            d->hide();
        }
        {
            SCOPED_TRACE("deleted elsewhere: told as deleted, nothing comes back");
            const int r = abre("TRES");
            // The record is deleted before the confirm. The message names the subject as deleted,
            // and the typed value stays in the field.
            outra(QStringLiteral("delete from %1 where %2 = %3").arg(tabela, chave).arg(r));
            // Another value than the one written above, which a name may not repeat.
            const QString digitado = QString::fromUtf8(c.aqui) + QStringLiteral(" TRES");
            ui::setFieldValue(campo, digitado);
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(),
                      QStringList{QString::fromUtf8("%1 foi excluído em outro computador; nada foi gravado.").arg(assunto)});
            EXPECT_FALSE(d->Salvou);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(ui::fieldValue(campo).toString(), digitado);
            // Nothing was written back under the deleted key.
            EXPECT_EQ(count(QStringLiteral("%1 where %2 = %3").arg(tabela, chave).arg(r)), 0);
            d->hide();
        }
    }
}
