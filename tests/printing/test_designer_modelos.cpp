/*
 * Tests the print-model designer end to end against a database: opening, saving, "save as",
 * deleting, previewing and printing models, and how it behaves when a save fails or meets another
 * workstation's changes. Each test drives the designer window (designer) and its sheet (folha)
 * through the fixture's helpers. Answers to message boxes and name dialogs are queued in responder
 * before the action that shows them, and afterwards both the widgets and the stored rows of
 * modelos and obejetos_modelos are checked. Table-driven tests loop over a Caso array under
 * SCOPED_TRACE and clear responder on each pass, so message checks see only that case. Concurrent
 * changes come from a second connection to the same database at path.
 */
#include "tests/printing/designer_fixture.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/fieldstate.h"
#include <algorithm>

using Modelos = DesignerTest;

namespace {
// Question shown before New, Open or Close discards unsaved edits; the table in
// UnsavedChangesAreAskedForBeforeNewOpenCloseAndPreview compares the first message against it.
const QString kSalvar = QStringLiteral("Você deseja salvar as alterações?");
}

TEST_F(Modelos, TheStandardModelOpensFirstAndIsNeverWrittenOver)
{
    // Clearing the user's last model makes FormShow fall back to model 0, the standard one.
    exec(QStringLiteral("update usuarios set cod_ultimo_modelo = null where cod_usuario = %1").arg(admin));
    // Snapshot of the standard model's stored object states, compared after every step that could
    // write to it.
    const QList<QByteArray> padrao = estados(0);
    ASSERT_FALSE(padrao.isEmpty());
    // FormShow opens the model recorded for the user, here none, so the standard model loads
    // read-only with the margins panel in front.
    designer->FormShow();
    EXPECT_EQ(designer->Cod_Modelo_Aberto, 0);
    EXPECT_EQ(designer->Nome_Modelo_Aberto, QStringLiteral("MODELO"));
    EXPECT_EQ(designer->Status->text(), QStringLiteral("MODELO"));
    EXPECT_TRUE(designer->Modelo_Somente_Leitura);
    EXPECT_EQ(folha->Objetos_Em_Ordem().size(), size_t(padrao.size()));
    EXPECT_FALSE(folha->Alterado);
    EXPECT_EQ(folha->Objeto_Selecionado, nullptr);
    EXPECT_EQ(designer->Paineis->currentWidget(), designer->PnMargens);

    // Edited and saved: a name is asked, the copy is a model of its own.
    folha->Seleciona(folha->Textos[0]);
    // Moving a text marks the read-only model as changed, so the save below must go through a name
    // dialog instead of writing model 0.
    designer->EdX_Texto->setValue(300);
    // Queues the name the save dialog will receive; it has to be queued before BtSalvarClick opens
    // the dialog.
    nomeia(QStringLiteral("MINHA RECEITA"));
    ASSERT_TRUE(designer->BtSalvarClick());
    // The new model is looked up by name, because its code is assigned by the database.
    const int nova = codigo(QStringLiteral("MINHA RECEITA"));
    EXPECT_EQ(designer->Cod_Modelo_Aberto, nova);
    EXPECT_FALSE(designer->Modelo_Somente_Leitura);
    EXPECT_EQ(scalar(QStringLiteral("select somente_leitura from modelos where cod_modelo = %1").arg(nova)).toString(),
              QStringLiteral("N"));
    // Model 0's rows are unchanged byte for byte: the edit went only to the copy.
    EXPECT_EQ(estados(0), padrao);
    // Concatenating name and flag checks both at once: "MODELO" followed by "S" gives "MODELOS",
    // so the standard model is still named MODELO and still read-only.
    EXPECT_EQ(scalar(QStringLiteral("select nome || somente_leitura from modelos where cod_modelo = 0")).toString(),
              QStringLiteral("MODELOS"));
    // The copy stores the text at the position set through EdX_Texto, 300.
    EXPECT_EQ(salvos(nova, TipoObjeto::Texto)[0].left, 300);
    // The user's designer opens it next time.
    EXPECT_EQ(scalar(QStringLiteral("select cod_ultimo_modelo from usuarios where cod_usuario = %1").arg(admin)).toInt(), nova);

    // And the standard model cannot be deleted, by any path.
    EXPECT_FALSE(dmImpressao->Exclui_Modelo(0));
    // A refused delete leaves every stored object of model 0 in place.
    EXPECT_EQ(estados(0), padrao);
}

TEST_F(Modelos, SaveAsRefusesABlankOrTakenNameAndAsksAgain)
{
    // BtNovoClick starts an unsaved model, so the first save always asks for a name.
    designer->BtNovoClick();
    // Places a text on the sheet at 5, 5 so there is something to save.
    coloca(designer->BtTexto, 5, 5);
    // A blank name keeps the dialog open; the user then types one.
    acoes.append([](QDialog *d) {
        auto *s = static_cast<TFSalvar_Como *>(d);
        s->EdNome->setText(QStringLiteral("   "));
        s->BtSalvarClick();
        EXPECT_TRUE(s->isVisible());
        s->EdNome->setText(QStringLiteral("MODELO"));
        s->BtSalvarClick();
        return d->result();
    });
    nomeia(QStringLiteral("ATESTADO"));
    ASSERT_TRUE(designer->BtSalvarClick());
    // Each refusal is shown once, in the order it was tried.
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você deve informar um nome para o modelo."),
                                              QStringLiteral("O nome informado já pertence a outro modelo.")}));
    // Exactly one ATESTADO row exists, so the refused attempts wrote nothing.
    EXPECT_EQ(count(QStringLiteral("modelos where nome = 'ATESTADO'")), 1);

    // Its own name counts as taken; a cancel writes nothing.
    responder.clear();
    // Asking for the open model's own name again is refused as taken, and the dialog is then
    // cancelled.
    nomeia(QStringLiteral("ATESTADO"));
    cancelaNome();
    // A cancelled "save as" returns false and writes nothing.
    EXPECT_FALSE(designer->salva_como());
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("O nome informado já pertence a outro modelo.")});
    // Two models: the standard one and ATESTADO.
    EXPECT_EQ(count(QStringLiteral("modelos")), 2);
}

TEST_F(Modelos, ASaveThatFailsMidwayLeavesTheModelAsItWas)
{
    designer->BtNovoClick();
    coloca(designer->BtTexto, 5, 5);
    coloca(designer->BtLinha, 5, 50);
    nomeia(QStringLiteral("LAUDO"));
    ASSERT_TRUE(designer->BtSalvarClick());
    // Code of the model just saved; the failed save below must leave its rows and columns as they
    // are now.
    const int m = designer->Cod_Modelo_Aberto;
    const QList<QByteArray> antes = estados(m);

    // The database refuses new lines from now on: the save breaks after the
    // model row and the texts, at the line added below.
    exec(QStringLiteral("create exception sem_linhas 'linhas recusadas'"));
    exec(QStringLiteral("create trigger recusa_linhas for obejetos_modelos before insert as begin "
                        "if (new.tipo = 'LINHA') then exception sem_linhas; end"));
    // These edits touch the model row (margin), an existing text, a new text and a new line, so a
    // partial write would show in more than one place.
    folha->Seleciona(folha->Textos[0]);
    designer->EdTexto->setText(QStringLiteral("Outro texto"));
    coloca(designer->BtTexto, 5, 90);
    coloca(designer->BtLinha, 5, 120);
    designer->EdMargem_Folha_Esq->setValue(25);
    // The failed save returns false and shows one message carrying the database's error text.
    EXPECT_FALSE(designer->BtSalvarClick());
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("linhas recusadas"))) << responder.last().toStdString();
    // Every object row is as before, so the texts written before the failure were undone too.
    EXPECT_EQ(estados(m), antes);
    // The margin change to 25 was not kept: the stored value is still the 10 it was saved with.
    EXPECT_EQ(scalar(QStringLiteral("select margem_esquerda from modelos where cod_modelo = %1").arg(m)).toInt(), 10);
    EXPECT_TRUE(folha->Alterado);  // still unsaved: closing asks
}

TEST_F(Modelos, SavingAModelDeletedMeanwhileOffersANewNameInsteadOfOrphanObjects)
{
    designer->BtNovoClick();
    coloca(designer->BtTexto, 5, 5);
    nomeia(QStringLiteral("EXAMES"));
    ASSERT_TRUE(designer->BtSalvarClick());
    const int m = designer->Cod_Modelo_Aberto;
    // Second connection to the same database, standing in for another workstation that deletes the
    // model and its objects.
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("delete from obejetos_modelos where cod_modelo = %1").arg(m));
    outra->executeImmediate(QStringLiteral("delete from modelos where cod_modelo = %1").arg(m));

    // nome labels the pass, aceita is the answer to the "save under a new name?" question, and
    // modelos is how many EXAMES 2 rows should exist afterwards.
    struct Caso { const char *nome; bool aceita; int modelos; };
    const Caso casos[] = {{"declined", false, 0}, {"accepted", true, 1}};
    // Both passes meet the deleted model; the declined one must leave the sheet unsaved so the
    // accepted one meets the same question.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Each pass adds a text, so the sheet has changes to save.
        coloca(designer->BtTexto, 5, 40);
        if (c.aceita) {
            responder.answerYes();
            nomeia(QStringLiteral("EXAMES 2"));
        } else {
            responder.answerNo();
        }
        // BtSalvarClick returns true only when the user accepts and the model is saved under the
        // new name.
        EXPECT_EQ(designer->BtSalvarClick(), c.aceita);
        EXPECT_EQ(responder.texts().value(0),
                  QString::fromUtf8("Este modelo foi excluído em outro computador; nada foi gravado. "
                                    "Deseja salvá-lo com um novo nome?"));
        // Nothing is ever written under the deleted model's code: no orphan object rows.
        EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(m)), 0);
        EXPECT_EQ(count(QStringLiteral("modelos where nome = 'EXAMES 2'")), c.modelos);
    }
    // After the accepted pass the designer holds the new model.
    const int novo = codigo(QStringLiteral("EXAMES 2"));
    EXPECT_EQ(designer->Cod_Modelo_Aberto, novo);
    // Three objects are stored: the text at 5, 5, plus one text at 5, 40 from each of the two
    // passes. The declined pass left its text on the unsaved sheet.
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(novo)), 3);
}

TEST_F(Modelos, ASavedModelReopensAsItWasDrawnWithoutItsPictureFiles)
{
    designer->BtNovoClick();
    // coloca returns the placed object, kept to compare its geometry after reopening.
    TObjetoFolha *logo = coloca(designer->BtFigura, 0, 0);
    // The picture file the open-picture action will load; it is deleted again after the save.
    arquivoFigura = arquivo(QStringLiteral("logo.png"), QSize(60, 40), "PNG", Qt::darkGreen);
    designer->BtAbrir_Figura->click();
    // The field selected in CbCampo becomes the caption of the next database placeholder placed.
    designer->CbCampo->setCurrentIndex(designer->CbCampo->findText(QStringLiteral("<Paciente>")));
    coloca(designer->BtBanco, 100, 60);
    designer->CbCampo->setCurrentIndex(designer->CbCampo->findText(QStringLiteral("<Hoje>")));
    coloca(designer->BtBanco, 500, 60);
    coloca(designer->BtEspaco, 20, 120);
    coloca(designer->BtLinha, 20, 700);
    designer->EdTamanho_Linha->setValue(600);
    // These choices (sheet size, two copies) belong to the model row and must come back on
    // reopening.
    designer->rbmeia->click();
    designer->EdVias->setValue(2);
    nomeia(QStringLiteral("RECEITA"));
    ASSERT_TRUE(designer->BtSalvarClick());
    const int m = designer->Cod_Modelo_Aberto;
    const QRect figura = logo->geometry();
    // The picture reopens from its stored state, without this file.
    QFile::remove(arquivoFigura);  // this workstation's file is not needed to open it

    // A designer opened afresh shows the model the user saved last.
    delete designer;
    designer = new TFConfig_Modelos_Impressao;
    folha = designer->Frimpressao1;
    // FormShow opens the user's last saved model, RECEITA.
    designer->FormShow();
    EXPECT_EQ(designer->Cod_Modelo_Aberto, m);
    EXPECT_EQ(designer->Nome_Modelo_Aberto, QStringLiteral("RECEITA"));
    EXPECT_TRUE(designer->rbmeia->isChecked());
    EXPECT_EQ(designer->EdVias->asInteger(), 2);
    ASSERT_EQ(folha->Qtd_Figuras, 1);
    EXPECT_EQ(folha->Figuras[0]->geometry(), figura);
    // The image was restored from the database, since its file was removed above.
    EXPECT_FALSE(folha->Figuras[0]->dados.imagem().isNull());
    ASSERT_EQ(folha->Qtd_Bancos, 2);
    EXPECT_EQ(folha->Bancos[1]->dados.caption, QStringLiteral("<Hoje>"));
    // The placed space counts as Qtd_Laudo.
    EXPECT_EQ(folha->Qtd_Laudo, 1);
    ASSERT_EQ(folha->Qtd_Linhas, 1);
    EXPECT_EQ(folha->Linhas[0]->dados.width, 600);
    EXPECT_FALSE(folha->Alterado);

    // Saved again unchanged: one set of objects, byte for byte the same.
    const QList<QByteArray> antes = estados(m);
    // Saving an unchanged model leaves each stored row identical, with no duplicated objects.
    ASSERT_TRUE(designer->Salvar(false));
    EXPECT_EQ(estados(m), antes);
}

TEST_F(Modelos, AModelWithADamagedObjectOpensWithoutItAndSaysSoOnce)
{
    // Two readable texts, then two rows whose stored state cannot be read back into an object.
    const int m = modelo(QStringLiteral("DANIFICADO"), {texto(0, 5, 5, QStringLiteral("A")), texto(1, 5, 30, QStringLiteral("B"))});
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("BANCO"), QByteArray("TPF0\x06TLabel"));
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("LINHA"), QByteArray("lixo"));
    // Opening skips the unreadable rows and reports them in a single message that starts with
    // their count.
    designer->abrir(m);
    EXPECT_EQ(folha->Qtd_Textos, 2);
    EXPECT_EQ(folha->Qtd_Bancos, 0);
    EXPECT_EQ(folha->Qtd_Linhas, 0);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("2 objeto(s)")));
}

TEST_F(Modelos, DeletingFromTheOpenDialogChecksItsRulesInOrder)
{
    // modelo creates a stored model; this one is then marked read-only directly in the database.
    const int protegido = modelo(QStringLiteral("PROTEGIDO"), {});
    exec(QStringLiteral("update modelos set somente_leitura = 'S' where cod_modelo = %1").arg(protegido));
    const int aberto = modelo(QStringLiteral("ABERTO"), {});
    const int livre = modelo(QStringLiteral("LIVRE"), {texto(0, 1, 1, QStringLiteral("x"))});
    // A second user, so that the reset of everyone's last model after a delete can be checked.
    const int outro = usuario(QStringLiteral("BETO"), QStringLiteral("M"));
    // Every user's last model is set to LIVRE, the one deleted at the end.
    exec(QStringLiteral("update usuarios set cod_ultimo_modelo = %1").arg(livre));
    // ABERTO is the model open in the designer, which the list must refuse to delete.
    designer->abrir(aberto);

    struct Caso { const char *nome; QString modelo; QString mensagem; };
    // One case per refusal rule: the standard model, a read-only model and the open model, each
    // with its own message.
    const Caso casos[] = {
        {"standard", QStringLiteral("MODELO"),
         QStringLiteral("Não é permitida a exclusão deste modelo. Este é o modelo padrão do sistema.")},
        {"protected", QStringLiteral("PROTEGIDO"), QStringLiteral("Não é permitida a exclusão deste modelo.")},
        {"open", QStringLiteral("ABERTO"),
         QStringLiteral("Não é permitida a exclusão deste modelo. Feche-o para poder excluí-lo.")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // naLista scripts the open-model list shown by BtAbrirClick: select a row, try to delete
        // it, then close the list without opening anything.
        naLista([&c](TFAbrir_Modelo *d) {
            escolhe(c.modelo);
            d->BtExcluirClick();
            d->BtVoltarClick();
        });
        designer->BtAbrirClick();
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
    }
    // The standard model plus the three created above: none was deleted.
    EXPECT_EQ(count(QStringLiteral("modelos")), 4);

    // Declined, then confirmed.
    responder.clear();
    // The first confirmation is answered no and the second yes, so LIVRE survives the first delete
    // attempt and goes on the second.
    responder.answerNo();
    responder.answerYes();
    naLista([](TFAbrir_Modelo *d) {
        escolhe(QStringLiteral("LIVRE"));
        d->BtExcluirClick();
        escolhe(QStringLiteral("LIVRE"));
        d->BtExcluirClick();
        // The list's total drops from 4 to 3 after the delete.
        EXPECT_EQ(d->LbTotal->text().trimmed(), QStringLiteral("3"));
        d->BtVoltarClick();
    });
    designer->BtAbrirClick();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja excluir este modelo?"),
                                              QStringLiteral("Você realmente deseja excluir este modelo?"),
                                              QStringLiteral("Registro excluído com sucesso.")}));
    // The model row and its object rows are both gone.
    EXPECT_EQ(count(QStringLiteral("modelos where cod_modelo = %1").arg(livre)), 0);
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(livre)), 0);
    // Every user's designer opens the standard model next time.
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario > 0 and cod_ultimo_modelo <> 0")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select cod_ultimo_modelo from usuarios where cod_usuario = %1").arg(outro)).toInt(), 0);
    EXPECT_EQ(designer->Cod_Modelo_Aberto, aberto);  // the open model stays
}

TEST_F(Modelos, OpeningAModelFromTheListLoadsIt)
{
    // modelo's trailing arguments set copies 3, sheet size 'M' and margin 5, which the assertions
    // below read back from the panels.
    const int m = modelo(QStringLiteral("PEDIDO"), {texto(0, 11, 22, QStringLiteral("Pedido de exames"))}, 3, QStringLiteral("M"), 5);
    // Opens the standard model first, so loading PEDIDO is a real change of model.
    designer->abrir(0);
    naLista([](TFAbrir_Modelo *d) {
        escolhe(QStringLiteral("PEDIDO"));
        d->BtAbrirClick();
    });
    // BtAbrirClick runs the scripted list, which opens PEDIDO.
    designer->BtAbrirClick();
    EXPECT_EQ(designer->Cod_Modelo_Aberto, m);
    EXPECT_EQ(designer->Status->text(), QStringLiteral("PEDIDO"));
    EXPECT_EQ(designer->EdMargem_Folha_Esq->asInteger(), 5);
    EXPECT_EQ(designer->EdVias->asInteger(), 3);
    EXPECT_TRUE(designer->rbmeia->isChecked());
    ASSERT_EQ(folha->Qtd_Textos, 1);
    EXPECT_EQ(folha->Textos[0]->pos(), QPoint(11, 22));
    // A freshly loaded model counts as unchanged.
    EXPECT_FALSE(folha->Alterado);
}

TEST_F(Modelos, UnsavedChangesAreAskedForBeforeNewOpenCloseAndPreview)
{
    // Model count at the start; each case adds its modelosNovos to it.
    const int antes = count(QStringLiteral("modelos"));
    struct Caso
    {
        // Label for SCOPED_TRACE.
        const char *nome;
        std::function<void(DesignerTest &)> roteiro;  // answers and dialogs
        // Runs the action under test and returns whether its visible outcome is the expected one.
        std::function<bool(TFConfig_Modelos_Impressao *)> acao;
        // The first message the action must show.
        QString pergunta;
        // How many model rows the case's save adds, 0 or 1.
        int modelosNovos;
    };
    const Caso casos[] = {
        {"new, answered no: the changes are dropped", [](DesignerTest &t) { t.respostas().answerNo(); },
         [](TFConfig_Modelos_Impressao *d) { d->BtNovoClick(); return d->Cod_Modelo_Aberto == -1; }, kSalvar, 0},
        {"new, answered yes: saved first",
         [](DesignerTest &t) { t.respostas().answerYes(); t.nomeia(QStringLiteral("SALVO NO NOVO")); },
         [](TFConfig_Modelos_Impressao *d) { d->BtNovoClick(); return d->Nome_Modelo_Aberto == QLatin1String("NOVO"); },
         kSalvar, 1},
        {"close, answered no: closes writing nothing", [](DesignerTest &t) { t.respostas().answerNo(); },
         [](TFConfig_Modelos_Impressao *d) { return d->FormClose(); }, kSalvar, 0},
        {"close, name dialog cancelled: closes all the same",
         [](DesignerTest &t) { t.respostas().answerYes(); t.cancelaNome(); },
         [](TFConfig_Modelos_Impressao *d) { return d->FormClose(); }, kSalvar, 0},
        {"open, answered yes: saved, then the list",
         [](DesignerTest &t) {
             // Yes to the save question, a name for the dialog, then closing the list the open
             // action shows afterwards.
             t.respostas().answerYes();
             t.nomeia(QStringLiteral("SALVO NO ABRIR"));
             t.naLista([](TFAbrir_Modelo *d) { d->BtVoltarClick(); });
         },
         [](TFConfig_Modelos_Impressao *d) { d->BtAbrirClick(); return !d->Frimpressao1->Alterado; }, kSalvar, 1},
        {"preview, answered no: no preview", [](DesignerTest &t) { t.respostas().answerNo(); },
         [](TFConfig_Modelos_Impressao *d) { return d->BtVisualizarClick() == nullptr; },
         QStringLiteral("Você precisa salvar as alterações para poder visualizar o modelo, deseja salva-las?"), 0},
    };
    // Running total of models expected, e.g. 0 + 0 + 1 + 0 + 0 + 1 added across the six cases.
    int esperados = antes;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a new sheet holding one placed text, so it has unsaved changes.
        designer->BtNovoClick();
        coloca(designer->BtTexto, 5, 5);
        responder.clear();
        // The roteiro's answers are queued before the action, which consumes them.
        c.roteiro(*this);
        EXPECT_TRUE(c.acao(designer));
        EXPECT_EQ(responder.texts().value(0), c.pergunta);
        esperados += c.modelosNovos;
        EXPECT_EQ(count(QStringLiteral("modelos")), esperados);
        // Each queued answer was used: no question is skipped or asked twice.
        EXPECT_EQ(responder.pendingAnswers(), 0);
        // Leave the sheet unchanged so the next case's "Novo" asks nothing.
        folha->Alterado = false;
    }
}

TEST_F(Modelos, ThePreviewShowsTheSavedModel)
{
    designer->BtNovoClick();
    coloca(designer->BtTexto, 40, 30);
    designer->EdTexto->setText(QStringLiteral("Atestado"));
    designer->CbCampo->setCurrentIndex(designer->CbCampo->findText(QStringLiteral("<Paciente>")));
    coloca(designer->BtBanco, 40, 60);
    // The preview first asks to save the new model; yes, then the queued name.
    responder.answerYes();
    nomeia(QStringLiteral("ATESTADO"));
    // BtVisualizarClick saves, then returns the preview window, owned by the test and deleted at
    // the end.
    TFVisualizacao *v = designer->BtVisualizarClick();
    ASSERT_NE(v, nullptr);
    // The model just saved, as a design: its name on the job, the
    // placeholder as it stands.
    EXPECT_EQ(v->Documento().title, QStringLiteral("Modelo ATESTADO"));
    // The texts drawn on the document's first page.
    const QStringList t = textos(v->Documento(), 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Atestado"))) << t.join(QLatin1Char('|')).toStdString();
    // The database placeholder is printed as its caption, not filled with patient data.
    EXPECT_TRUE(t.contains(QStringLiteral("<Paciente>"))) << t.join(QLatin1Char('|')).toStdString();
    delete v;
}

TEST_F(Modelos, OverlappingPicturesPrintStackedAsTheDesignerShowsThem)
{
    // Logs in as another user before creating the model; entra's arguments are a user code, a name
    // and a flag.
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // Each picture is put behind everything placed before it, so of two
    // that overlap the one placed first lies on top.
    const int m = modelo(QStringLiteral("SOBREPOSTAS"), {figura(0, 40, 20, 100), figura(1, 60, 30, 100)});

    designer->abrir(m);
    ASSERT_EQ(folha->Qtd_Figuras, 2);
    // A parent's children list is ordered from bottom to top, so a higher index is drawn later, on
    // top.
    const QObjectList pilha = folha->Figuras[0]->parentWidget()->children();  // bottom to top
    // The first picture placed ends up above the second.
    EXPECT_GT(pilha.indexOf(folha->Figuras[0]), pilha.indexOf(folha->Figuras[1]));

    // The printed page draws them in the same order: the first one last.
    const report::Document d = gera(m, QString(), 0);
    std::vector<QPointF> figuras;
    // Collects the picture items in the order the page draws them.
    for (const report::Item &i : d.pages.at(0).items)
        if (i.kind == report::ItemKind::Picture)
            figuras.push_back(i.rect.topLeft());
    // Expected positions are the drawn ones shifted by 10 mm, converted to pixels, on both axes.
    const QPointF o(report::mmToPx(10), report::mmToPx(10));
    // The second picture (60, 30) is drawn first and the first (40, 20) last, so the first lies on
    // top, as on the sheet.
    EXPECT_EQ(figuras, (std::vector<QPointF>{QPointF(60, 30) + o, QPointF(40, 20) + o}));
}

// The rows of a model, key and state, in key order.
static QList<QPair<int, QByteArray>> linhas(int cod_modelo)
{
    // Rows of every object kind of the model, merged and then sorted by key, so two calls can be
    // compared even when kinds interleave.
    QList<QPair<int, QByteArray>> out;
    for (const char *t : {"ESPAÇO", "TEXTO", "BANCO", "LINHA", "FIGURA"})
        for (const auto &l : dmImpressao->Objetos_Do_Modelo(cod_modelo, QString::fromUtf8(t)))
            out.append({l.cod_objeto, l.ini});
    // Sorts by key only; keys are unique, so the order is total.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return out;
}

TEST_F(Modelos, ASaveKeepsEveryRowTheSheetDidNotShowAndWritesOnlyWhatChanged)
{
    // 60 fixed texts (the sheet holds 51 of a kind), an unreadable
    // placeholder and a second body block (only the first is shown).
    std::vector<ObjetoModelo> objetos;
    // Sixty texts, more than the sheet's Max_Objetos (51), so nine are stored but never shown.
    for (int i = 0; i < 60; ++i)
        objetos.push_back(texto(i, 5, 10 * i, QStringLiteral("T%1").arg(i)));
    const int m = modelo(QStringLiteral("GRANDE"), objetos);
    // An unreadable placeholder row and a second space row, neither of which the sheet shows.
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("BANCO"), QByteArray("lixo"));
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("ESPAÇO"), Estado_Objeto(espaco(10, 10, 100, 50)));
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("ESPAÇO"), Estado_Objeto(espaco(20, 20, 100, 50)));
    const QList<QPair<int, QByteArray>> antes = linhas(m);
    // 63 rows: 60 texts, one placeholder and two spaces.
    ASSERT_EQ(antes.size(), 63);

    designer->abrir(m);
    // The sheet is full of texts, and one message warns that saving neither changes nor deletes
    // the rows not shown.
    ASSERT_EQ(folha->Qtd_Textos, TFrImpressao::Max_Objetos);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("salvar não os altera nem os exclui"))) << responder.last().toStdString();

    struct Caso { const char *nome; std::function<void()> edita; int linhas; };
    // Run in order on the same sheet; linhas is the row count expected after each save, e.g. 63 -
    // 1 = 62 after the delete, then back to 63 after the add.
    const Caso casos[] = {
        {"one text moved", [&] { folha->Ajusta_Texto(0, 77, 0, QStringLiteral("T0")); }, 63},
        {"nothing changed", [] {}, 63},
        {"one text deleted", [&] {
             folha->Seleciona(folha->Textos[5]);
             designer->BtExcluirClick();
         }, 62},
        {"one text added", [&] { coloca(designer->BtTexto, 300, 5); }, 63},
    };
    // Rows after the previous save, for counting what the current save rewrote.
    QList<QPair<int, QByteArray>> anterior = antes;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.edita();
        ASSERT_TRUE(designer->Salvar(false));
        const QList<QPair<int, QByteArray>> depois = linhas(m);
        EXPECT_EQ(depois.size(), c.linhas);
        // Every row the sheet did not show is there, byte for byte.
        for (const auto &l : antes) {
            bool mostrado = false;
            // A row counts as shown when some object on the sheet carries its key.
            for (TObjetoFolha *o : folha->Objetos_Em_Ordem())
                mostrado = mostrado || o->cod_objeto == l.first;
            // antes[5] is the row of the text deleted in the third case, so its absence is
            // expected.
            if (mostrado || l.first == antes[5].first)
                continue;
            EXPECT_TRUE(depois.contains(l)) << "row " << l.first << " lost or changed";
        }
        // Rows of objects that did not change are not written again.
        int mudaram = 0;
        for (const auto &l : depois)
            mudaram += !anterior.contains(l);
        // Each case changes at most one row: the moved text, the added text, or none; a delete
        // only removes a row.
        EXPECT_LE(mudaram, 1);
        anterior = depois;
    }
    // The moved text is stored where it was moved to, under its own row.
    EXPECT_EQ(salvos(m, TipoObjeto::Texto).front().left, 77);
    // The deleted text's row is gone for good.
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_objeto = %1").arg(antes[5].first)), 0);
}

// "Salvar Como" of a model the sheet shows only in part (60 texts, 51
// shown) makes a whole copy: every stored object, the ones not shown as they
// are stored; the model it came from is left as it was.
TEST_F(Modelos, SaveAsCopiesEveryStoredObjectOfTheModelTheOnesNotShownIncluded)
{
    std::vector<ObjetoModelo> objetos;
    for (int i = 0; i < 60; ++i)
        objetos.push_back(texto(i, 5, 10 * i, QStringLiteral("T%1").arg(i)));
    const int m = modelo(QStringLiteral("GRANDE"), objetos);
    const QList<QPair<int, QByteArray>> antes = linhas(m);
    designer->abrir(m);
    ASSERT_EQ(folha->Qtd_Textos, TFrImpressao::Max_Objetos);
    ASSERT_EQ(responder.shown().size(), 1);
    // For a partly shown model, the warning at open says that "Salvar Como" copies the objects not
    // shown.
    EXPECT_TRUE(responder.last().contains(QStringLiteral("\"Salvar Como\" os copia"))) << responder.last().toStdString();
    responder.clear();

    folha->Ajusta_Texto(0, 77, 0, QStringLiteral("T0"));
    nomeia(QStringLiteral("COPIA"));
    // salva_como copies the model and switches the designer to the copy.
    ASSERT_TRUE(designer->salva_como());
    // The copy is made without any message.
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
    const int copia = codigo(QStringLiteral("COPIA"));
    // The copy's code is greater than the source's.
    ASSERT_GT(copia, m);
    EXPECT_EQ(designer->Cod_Modelo_Aberto, copia);

    // The 51 as the sheet holds them, then the 9 it did not show as stored.
    const QList<QPair<int, QByteArray>> copiadas = linhas(copia);
    ASSERT_EQ(copiadas.size(), 60);
    // Rows 51 to 59 of the copy, the texts the sheet did not show, hold the source's stored state
    // byte for byte.
    for (int i = TFrImpressao::Max_Objetos; i < 60; ++i)
        EXPECT_EQ(copiadas[i].second, antes[i].second) << "text " << i;
    const std::vector<ObjetoModelo> textos = salvos(copia, TipoObjeto::Texto);
    ASSERT_EQ(textos.size(), 60u);
    // Every caption T0 to T59 is present in order, so none was lost or duplicated.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(textos[i].caption, QStringLiteral("T%1").arg(i));
    // The copy stores the move made on the sheet before "save as".
    EXPECT_EQ(textos[0].left, 77);
    // The source model's rows are as they were before the copy.
    EXPECT_EQ(linhas(m), antes);

    // The copy opens as the model did, and a save of it keeps what it did not show.
    designer->abrir(copia);
    EXPECT_EQ(folha->Qtd_Textos, TFrImpressao::Max_Objetos);
    ASSERT_TRUE(designer->Salvar(false));
    // Saving the partly shown copy keeps all 60 rows.
    EXPECT_EQ(linhas(copia).size(), 60);
}

TEST_F(Modelos, ASaveMeetingObjectRowsChangedOnAnotherWorkstationWritesNothingAndSaysWhy)
{
    const int m = modelo(QStringLiteral("DOIS"), {texto(0, 5, 5, QStringLiteral("A")), texto(1, 5, 30, QStringLiteral("B"))});
    designer->abrir(m);
    const QList<QPair<int, QByteArray>> antes = linhas(m);
    // Another workstation's connection rewrites the rows behind the open designer.
    auto outra = testenv::secondConnection(path);
    // Another workstation saved the model its old way: every row replaced.
    outra->executeImmediate(QStringLiteral("delete from obejetos_modelos where cod_objeto = %1").arg(antes[0].first));
    outra->executeImmediate(QStringLiteral("insert into obejetos_modelos (cod_modelo, tipo, ini) select cod_modelo, tipo, ini"
                                           " from obejetos_modelos where cod_objeto = %1").arg(antes[1].first));
    const QList<QPair<int, QByteArray>> deles = linhas(m);
    // Moving A here now meets the deletion of A's row there.
    folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A"));
    // The save is refused, nothing is written, and the message names the text deleted elsewhere.
    EXPECT_FALSE(designer->Salvar(false));
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("O objeto texto \"A\" deste modelo foi excluído em outro computador; nada foi gravado.")});
    // The rows are exactly as the other workstation left them.
    EXPECT_EQ(linhas(m), deles);
    EXPECT_TRUE(folha->Alterado);
    // The moved text stays as the user left it; his next save stores it
    // anew, beside every row the other workstation wrote.
    EXPECT_EQ(folha->Textos[0]->pos(), QPoint(99, 5));
    // The moved text is marked as being in conflict.
    EXPECT_TRUE(ui::isConflictMarked(folha->Textos[0]));
    responder.clear();
    // The next save succeeds silently and writes A as a new row.
    EXPECT_TRUE(designer->Salvar(false));
    EXPECT_EQ(responder.texts(), QStringList());
    const QList<QPair<int, QByteArray>> depois = linhas(m);
    // One row more than the other workstation left: the re-created A.
    EXPECT_EQ(depois.size(), deles.size() + 1);
    for (const auto &l : deles)
        EXPECT_TRUE(depois.contains(l)) << "row " << l.first << " lost or changed";
    // Counts stored texts at 99 with caption A; exactly one means A was written once.
    int em99 = 0;
    for (const ObjetoModelo &o : salvos(m, TipoObjeto::Texto))
        em99 += o.left == 99 && o.caption == QLatin1String("A");
    EXPECT_EQ(em99, 1);
}

TEST_F(Modelos, ADeleteRefusedBecauseAnotherWorkstationHoldsTheModelSaysSoNotThatItIsInUse)
{
    const int livre = modelo(QStringLiteral("LIVRE"), {texto(0, 1, 1, QStringLiteral("x"))});
    const int aberto = modelo(QStringLiteral("ABERTO"), {});
    designer->abrir(aberto);
    // Another workstation is writing the model's row.
    auto outra = testenv::secondConnection(path);
    // An open transaction on another connection updates LIVRE's row and holds it until rollback.
    db::Transaction t(outra.get());
    t.start();
    db::Query q(&t);
    q.setSql(QStringLiteral("update modelos set vias = 2 where cod_modelo = %1").arg(livre));
    q.execSql();
    // Confirms the delete, which then meets the other connection's pending update.
    responder.answerYes();
    naLista([](TFAbrir_Modelo *d) {
        escolhe(QStringLiteral("LIVRE"));
        d->BtExcluirClick();
        d->BtVoltarClick();
    });
    designer->BtAbrirClick();
    ASSERT_EQ(responder.texts().size(), 2);
    // The second message reports the lock conflict, not that the model is tied to another record.
    EXPECT_FALSE(responder.texts()[1].contains(QStringLiteral("associado a outro cadastro"))) << responder.texts()[1].toStdString();
    EXPECT_TRUE(responder.texts()[1].contains(db::DbError::lockConflictMessage())) << responder.texts()[1].toStdString();
    // Once the other transaction rolls back, the model and its one object are still stored: the
    // refused delete removed nothing.
    t.rollback();
    EXPECT_EQ(count(QStringLiteral("modelos where cod_modelo = %1").arg(livre)), 1);
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(livre)), 1);
}

namespace {

// The other designer: a second connection that saves the model as a
// designer does, writing one object row, committed.
void outroDesigner(const QString &path, const QString &sql, const QVariantMap &params = {})
{
    // Each call uses its own workstation connection and commits, so the change is visible to the
    // designer's next save.
    testenv::OtherWorkstation b(path);
    b.execute(sql, params);
    b.transaction.commit();
}

void outroMove(const QString &path, int cod_objeto, const ObjetoModelo &movido)
{
    // Overwrites one object row's state with that of the given object, as a move saved elsewhere.
    outroDesigner(path, QStringLiteral("update obejetos_modelos set ini = :ini where cod_objeto = :k"),
                  {{QStringLiteral("ini"), Estado_Objeto(movido)}, {QStringLiteral("k"), cod_objeto}});
}

} // namespace

TEST_F(Modelos, AnotherDesignersSaveMeanwhileIsNeverUndoneWithoutAWord)
{
    struct Caso
    {
        // Label for SCOPED_TRACE.
        const char *nome;
        // Change made by the other designer, given the model's rows as the designer opened it.
        std::function<void(const QList<QPair<int, QByteArray>> &)> outro;  // the model's rows, in key order
        // Edits made here before saving.
        std::function<void(DesignerTest &)> aqui;
        // Whether the save here should succeed.
        bool salva;
        int leftA, leftB;  // where the texts are stored afterwards
        // Expected number of text rows, 2 in each case.
        int textos;        // text rows stored afterwards
    };
    const QString p = path;
    // Cases: different objects moved, so both moves merge; the same object moved at both places,
    // refused; an object moved there but deleted here, refused.
    const Caso casos[] = {
        {"different objects moved: both moves kept",
         [p](const auto &l) { outroMove(p, l[1].first, texto(1, 200, 30, QStringLiteral("B"))); },
         [](DesignerTest &t) { t.folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A")); }, true, 99, 200, 2},
        {"the same object moved: refused, the first's position stays and nothing of the save is written",
         [p](const auto &l) { outroMove(p, l[0].first, texto(0, 200, 5, QStringLiteral("A"))); },
         [](DesignerTest &t) {
             t.folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A"));
             t.folha->Ajusta_Texto(1, 150, 30, QStringLiteral("B"));
         },
         false, 200, 5, 2},
        {"an object moved there and deleted here: refused, the move stays",
         [p](const auto &l) { outroMove(p, l[1].first, texto(1, 200, 30, QStringLiteral("B"))); },
         [](DesignerTest &t) {
             t.folha->Seleciona(t.folha->Textos[1]);
             t.designer->BtExcluirClick();
         },
         false, 5, 200, 2},
    };
    // Numbers the model names so each case uses a fresh model.
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        const int m = modelo(QStringLiteral("DOIS %1").arg(++n),
                             {texto(0, 5, 5, QStringLiteral("A")), texto(1, 5, 30, QStringLiteral("B"))});
        designer->abrir(m);
        // The other designer commits its change after the model was opened here and before the
        // edits below.
        c.outro(linhas(m));
        c.aqui(*this);
        // A refused save writes none of this side's edits, not even B's move to 150 in the second
        // case.
        EXPECT_EQ(designer->Salvar(false), c.salva);
        if (c.salva) {
            EXPECT_EQ(responder.texts(), QStringList());
        } else {
            ASSERT_EQ(responder.texts().size(), 1);
            EXPECT_TRUE(responder.last().startsWith(
                QString::fromUtf8("Este modelo foi alterado em outro computador; nada foi gravado.")))
                << responder.last().toStdString();
            // A refused save leaves the sheet marked as changed.
            EXPECT_TRUE(folha->Alterado);  // still unsaved
        }
        const std::vector<ObjetoModelo> t = salvos(m, TipoObjeto::Texto);
        ASSERT_EQ(int(t.size()), c.textos);
        // Worked cases: the merge stores 99 and 200; the same-object conflict keeps the other's
        // 200 and B's old 5; the deleted-here case keeps A at 5 and the other's B at 200.
        EXPECT_EQ(t[0].left, c.leftA);
        EXPECT_EQ(t[1].left, c.leftB);
    }
}

TEST_F(Modelos, ARefusedSaveKeepsTheSheetShowsWhatTheOtherSavedAndASecondSaveWritesOnPurpose)
{
    const int m = modelo(QStringLiteral("RECEITA"), {texto(0, 5, 5, QStringLiteral("A")), texto(1, 5, 30, QStringLiteral("B")),
                                                     linha(0, 5, 60, 100)});
    designer->abrir(m);
    // Rows in key order: text A, text B, then the line.
    const QList<QPair<int, QByteArray>> l = linhas(m);
    // The other designer moved the text A and the line and deleted the
    // text B; this one moves A.
    outroMove(path, l[0].first, texto(0, 200, 5, QStringLiteral("A")));
    outroMove(path, l[2].first, linha(0, 300, 60, 100));
    outroDesigner(path, QStringLiteral("delete from obejetos_modelos where cod_objeto = %1").arg(l[1].first));
    // Moves A here too, so A changed at both places and the save must be refused.
    folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A"));

    EXPECT_FALSE(designer->Salvar(false));
    ASSERT_EQ(responder.texts().size(), 1);
    const QString aviso = responder.last();
    EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("Este modelo foi alterado em outro computador; nada foi gravado.")))
        << aviso.toStdString();
    // The refusal names the conflicting object and its stored position there.
    EXPECT_TRUE(aviso.contains(QStringLiteral("texto \"A\" (gravado lá: em 200, 5)"))) << aviso.toStdString();
    // What the user did stays, marked; what only the other changed shows.
    EXPECT_EQ(folha->Textos[0]->pos(), QPoint(99, 5));
    EXPECT_TRUE(ui::isConflictMarked(folha->Textos[0]));
    EXPECT_TRUE(folha->Textos[0]->toolTip().contains(QStringLiteral("em 200, 5"))) << folha->Textos[0]->toolTip().toStdString();
    // B, deleted only there, is gone from the sheet.
    EXPECT_EQ(folha->Qtd_Textos, 1);
    // The line, moved only there, shows the other's position unmarked.
    EXPECT_EQ(folha->Linhas[0]->pos(), QPoint(300, 60));
    EXPECT_FALSE(ui::isConflictMarked(folha->Linhas[0]));
    EXPECT_TRUE(folha->Alterado);
    // The store still holds the other's A at 200.
    EXPECT_EQ(salvos(m, TipoObjeto::Texto)[0].left, 200);

    // Told, the user saves again: his position is written, the other's
    // line stays where the other put it, the deleted text stays deleted.
    responder.clear();
    // The second save, made knowing about the conflict, writes the user's A.
    EXPECT_TRUE(designer->Salvar(false));
    EXPECT_EQ(responder.texts(), QStringList());
    // A successful save clears the conflict mark.
    EXPECT_FALSE(ui::isConflictMarked(folha->Textos[0]));
    const std::vector<ObjetoModelo> textos = salvos(m, TipoObjeto::Texto);
    ASSERT_EQ(textos.size(), size_t(1));
    EXPECT_EQ(textos[0].left, 99);
    EXPECT_EQ(salvos(m, TipoObjeto::Linha)[0].left, 300);
    // Two rows remain: A and the line, with B still deleted.
    EXPECT_EQ(linhas(m).size(), 2);
}

// The model's own row (margins, copies, sheet size) saved while another
// workstation changed it: a column this designer left alone keeps the other's
// value, and the panels show it after the save; a column changed at both
// places refuses the whole save in words that name it (the objects too stay
// as stored), keeps the user's value marked, and the user's next save,
// after being told, writes it.
TEST_F(Modelos, TheModelsOwnRowKeepsWhatAnotherWorkstationChangedAndRefusesAColumnChangedAtBoth)
{
    struct Caso
    {
        // Label for SCOPED_TRACE.
        const char *nome;
        // SET clause run by the other workstation on the model row.
        const char *la;  // the other workstation's change of the row
        std::function<void(DesignerTest &)> aqui;
        bool salva;
        // Expected columns after the first save; 10 and 1 are the values the model was created
        // with.
        int esquerda, superior, vias;  // stored after the first save
        // Text the refusal must contain; empty when the save succeeds.
        const char *campo;             // named by the refusal
    };
    // Cases: different columns changed at each place, merged twice, and the left margin changed at
    // both places, refused.
    const Caso casos[] = {
        {"a margin changed there, the copies here: both kept", "margem_esquerda = 25",
         [](DesignerTest &t) { t.designer->EdVias->setValue(3); }, true, 25, 10, 3, ""},
        {"the sheet size changed there, a margin here: both kept", "tam_folha = 'M'",
         [](DesignerTest &t) { t.designer->EdMargem_Folha_Sup->setValue(15); }, true, 10, 15, 1, ""},
        {"the left margin changed at both: refused, naming it", "margem_esquerda = 25",
         [](DesignerTest &t) {
             t.designer->EdMargem_Folha_Esq->setValue(30);
             t.designer->EdVias->setValue(2);
             t.folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A"));
         },
         false, 25, 10, 1, "Margem esquerda (gravado lá: 25)"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        const int m = modelo(QStringLiteral("LINHA %1").arg(++n), {texto(0, 5, 5, QStringLiteral("A"))});
        designer->abrir(m);
        // Object rows before the save, to show that a refused row change also writes no object.
        const QList<QPair<int, QByteArray>> objetos = linhas(m);
        outroDesigner(path, QStringLiteral("update modelos set %1 where cod_modelo = %2").arg(QLatin1String(c.la)).arg(m));
        c.aqui(*this);
        // BtSalvarClick saves the model row and the objects together.
        EXPECT_EQ(designer->BtSalvarClick(), c.salva);
        // Reads one integer column of the model row.
        auto coluna = [&](const char *nome) {
            return scalar(QStringLiteral("select %1 from modelos where cod_modelo = %2").arg(QLatin1String(nome)).arg(m)).toInt();
        };
        EXPECT_EQ(coluna("margem_esquerda"), c.esquerda);
        EXPECT_EQ(coluna("margem_superior"), c.superior);
        EXPECT_EQ(coluna("vias"), c.vias);
        if (c.salva) {
            EXPECT_EQ(responder.texts(), QStringList());
            // The panels show the row as stored now.
            EXPECT_EQ(designer->EdMargem_Folha_Esq->asInteger(), c.esquerda);
            // The sheet-size radio shows 'M' only in the case where the other workstation set it.
            EXPECT_EQ(designer->rbmeia->isChecked(), QLatin1String(c.la) == QLatin1String("tam_folha = 'M'"));
            EXPECT_FALSE(folha->Alterado);
            continue;
        }
        ASSERT_EQ(responder.texts().size(), 1);
        EXPECT_TRUE(responder.last().startsWith(QString::fromUtf8("Este modelo foi alterado em outro computador; nada foi gravado.")))
            << responder.last().toStdString();
        EXPECT_TRUE(responder.last().contains(QString::fromUtf8(c.campo))) << responder.last().toStdString();
        // The moved text was not written either: the refusal covers row and objects together.
        EXPECT_EQ(linhas(m), objetos);  // all or nothing
        // The user's margin, 30, stays in the panel, marked; the copies edit, not in conflict,
        // stays unmarked.
        EXPECT_EQ(designer->EdMargem_Folha_Esq->asInteger(), 30);
        EXPECT_TRUE(ui::isConflictMarked(designer->EdMargem_Folha_Esq));
        EXPECT_FALSE(ui::isConflictMarked(designer->EdVias));
        EXPECT_TRUE(folha->Alterado);

        // Told, the user saves again: his values are written, with the object.
        responder.clear();
        // The second save writes margin 30, copies 2 and the text at 99.
        EXPECT_TRUE(designer->BtSalvarClick());
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_EQ(coluna("margem_esquerda"), 30);
        EXPECT_EQ(coluna("vias"), 2);
        EXPECT_EQ(salvos(m, TipoObjeto::Texto)[0].left, 99);
        EXPECT_FALSE(ui::isConflictMarked(designer->EdMargem_Folha_Esq));
    }
}

// A model deleted on another workstation while open here, saved with a
// change of its row or only of an object: told as deleted, nothing written
// under its code.
TEST_F(Modelos, SavingTheRowOfAModelDeletedElsewhereIsToldAsDeleted)
{
    struct Caso
    {
        const char *nome;
        std::function<void(DesignerTest &)> aqui;
    };
    const Caso casos[] = {
        {"a margin changed here", [](DesignerTest &t) { t.designer->EdMargem_Folha_Dir->setValue(20); }},
        {"only an object moved here", [](DesignerTest &t) { t.folha->Ajusta_Texto(0, 99, 5, QStringLiteral("A")); }},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Each case uses a fresh model with one text, deleted with its objects on another
        // workstation after being opened here.
        const int m = modelo(QStringLiteral("SOME %1").arg(++n), {texto(0, 5, 5, QStringLiteral("A"))});
        designer->abrir(m);
        outroDesigner(path, QStringLiteral("delete from obejetos_modelos where cod_modelo = %1").arg(m));
        outroDesigner(path, QStringLiteral("delete from modelos where cod_modelo = %1").arg(m));
        c.aqui(*this);
        // No to saving under a new name, so nothing is written.
        responder.answerNo();
        EXPECT_FALSE(designer->BtSalvarClick());
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Este modelo foi excluído em outro computador; nada foi gravado. "
                                                                   "Deseja salvá-lo com um novo nome?")});
        // Nothing was re-created under the deleted code, whether a row column or only an object
        // had changed.
        EXPECT_EQ(count(QStringLiteral("modelos where cod_modelo = %1").arg(m)), 0);
        EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(m)), 0);
        // The sheet keeps its unsaved changes after the refusal.
        EXPECT_TRUE(folha->Alterado);
    }
}
