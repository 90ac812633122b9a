// Nothing the user typed in the patient form is lost: the automatic save
// leaves an edit in progress alone, a patient deleted at another workstation
// is never "saved", and the read-only copy says that it saves nothing.
#include "clinicas_fixture.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil_frames.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include "patients/fotos/dmfotos.h"
#include "patients/valores/dmlaboratoriais.h"
#include "platform/ui/bitbtn.h"
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {

// Opens the grid's own editor on a cell, as a double click does.
QWidget *editaCelula(QTableWidget *g, int linha, int coluna)
{
    g->setCurrentCell(linha, coluna);
    g->edit(g->model()->index(linha, coluna));
    return g->viewport()->findChild<QLineEdit *>();
}

QString celula(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *i = g->item(r, c);
    return i ? i->text() : QString();
}

} // namespace

class NadaSePerdeTest : public ClinicasTest
{
protected:
    void SetUp() override
    {
        ClinicasTest::SetUp();
        // A doctor with the clinical pages, as in the practice.
        usuario(false, true, true);
    }
    int laboratorial(const QString &nome)
    {
        return insertReturningKey(
            QStringLiteral("insert into laboratoriais (nome, ordem) values ('%1', 1) returning cod_laboratorial").arg(nome));
    }
    int fisico(const QString &nome)
    {
        return scalar(QStringLiteral("select cod_fisico from fisicos where nome = '%1'").arg(nome)).toInt();
    }
};

// A value typed at a typist's pace while the timer fires: the save writes
// what the form holds, the open editor goes on, and its Enter puts the whole
// value in the database at the next save. Every box the save reads, alike.
TEST_F(NadaSePerdeTest, TheAutomaticSaveLeavesAnEditInProgressAloneInEveryGridAndBox)
{
    tempo(6);
    const int gl = laboratorial(QStringLiteral("GLICEMIA"));
    const int peso = fisico(QStringLiteral("PESO (KG)"));
    ASSERT_GT(peso, 0);
    const int evolucao = opcao(QStringLiteral("EVOLUÇÃO"));
    opcao(QString::fromUtf8("EXAMES FÍSICOS"));
    const int p = paciente(QStringLiteral("DIGITADO"));
    exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) "
                        "values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
    exec(QStringLiteral("insert into fisicos_pacientes (cod_paciente, cod_fisico, valor, data) "
                        "values (%1, %2, '70', '2024-03-10')").arg(p).arg(peso));
    TFCad_Pacientes *f = abre(p);
    ASSERT_TRUE(f->Timer_Salvar->isActive());

    auto linhaDe = [](QTableWidget *g, const QString &nome) {
        for (int r = 1; r < g->rowCount(); ++r)
            if (celula(g, r, 0) == nome)
                return r;
        return -1;
    };
    auto paginaDe = [f](const QString &descricao) -> QWidget * {
        for (const TPaginas_Info::Pagina &pg : f->Info->Paginas())
            if (pg.Descricao == descricao)
                return pg.Aba;
        return nullptr;
    };
    struct Caso
    {
        const char *nome;
        // Shows the box's page and gives the widget the keys go to.
        std::function<QWidget *()> abre;
        bool celula;  // a cell: stored only once its edit ends with Enter
        QString guardado;  // the stored value, as another workstation reads it
    };
    const Caso casos[] = {
        {"valor laboratorial",
         [&]() -> QWidget * {
             f->Pcontrol->setCurrentWidget(f->TbExames);
             QTableWidget *g = f->Laboratoriais->Grade;
             return editaCelula(g, linhaDe(g, QStringLiteral("GLICEMIA")), 1);
         },
         true,
         QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1 and cod_laboratorial = %2")
             .arg(p)
             .arg(gl)},
        {"valor físico",
         [&]() -> QWidget * {
             f->Pcontrol->setCurrentWidget(paginaDe(QString::fromUtf8("EXAMES FÍSICOS")));
             QTableWidget *g = f->Fisicos->Grade;
             return editaCelula(g, linhaDe(g, QStringLiteral("PESO (KG)")), 1);
         },
         true,
         QStringLiteral("select valor from fisicos_pacientes where cod_paciente = %1 and cod_fisico = %2").arg(p).arg(peso)},
        {"entrada de uma página clínica",
         [&]() -> QWidget * {
             f->Pcontrol->setCurrentWidget(paginaDe(QString::fromUtf8("EVOLUÇÃO")));
             QPlainTextEdit *e = pagina(f, evolucao)->Entrada;
             e->setFocus();
             return e;
         },
         false,
         QStringLiteral("select texto from rascunhos_info_adicionais where cod_paciente = %1 and cod_opcao = %2")
             .arg(p)
             .arg(evolucao)},
        {"nome do paciente",
         [&]() -> QWidget * {
             f->Pcontrol->setCurrentWidget(f->TbDados);
             f->ednome->selectAll();
             return f->ednome;
         },
         false, QStringLiteral("select nome from pacientes where cod = %1").arg(p)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString antes = scalar(c.guardado).toString();
        QPointer<QWidget> editor = c.abre();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("12"));
        f->Timer_SalvarTimer();
        // An editor taken away by the save would go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What the form holds is saved: a box's text as it stands, a cell's
        // value as it was before its edit began (so, nothing changed, nothing
        // written and nothing said).
        EXPECT_EQ(f->LbErro->text(), c.celula ? QString() : QStringLiteral("Dados salvos automaticamente com sucesso."));
        EXPECT_EQ(scalar(c.guardado).toString(), c.celula ? antes : QStringLiteral("12"));
        if (!editor) {
            ADD_FAILURE() << "the automatic save closed the editor being typed in";
            continue;
        }
        QTest::keyClicks(editor, QStringLiteral("0"));
        if (c.celula) {
            QTest::keyClick(editor, Qt::Key_Return);
            // The grid takes the value from its editor in a queued call.
            QCoreApplication::processEvents();
        }
        f->Timer_SalvarTimer();
        EXPECT_EQ(scalar(c.guardado).toString(), QStringLiteral("120"));
    }
    responder.answerNo();
    f->reject();
}

// The lab grid, reloaded after an automatic save, keeps the cell the doctor
// is on: the next value typed goes where he is.
TEST_F(NadaSePerdeTest, TheLabGridKeepsTheCurrentCellThroughAnAutomaticSave)
{
    tempo(6);
    laboratorial(QStringLiteral("HEMOGLOBINA"));
    const int gl = insertReturningKey(
        QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICEMIA', 2) returning cod_laboratorial"));
    const int p = paciente(QStringLiteral("NO LUGAR"));
    exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) "
                        "values (%1, %2, '', '2024-03-10')").arg(p).arg(gl));
    TFCad_Pacientes *f = abre(p);
    f->Pcontrol->setCurrentWidget(f->TbExames);
    QTableWidget *g = f->Laboratoriais->Grade;
    ASSERT_EQ(celula(g, 2, 0), QStringLiteral("GLICEMIA"));
    g->setCurrentCell(2, 1);
    f->Timer_SalvarTimer();
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(g->currentColumn(), 1);
    responder.answerNo();
    f->reject();
}

// A manual save takes the value still in an open cell editor with it.
TEST_F(NadaSePerdeTest, AManualSaveTakesTheValueOfAnOpenCellEditor)
{
    const int gl = laboratorial(QStringLiteral("GLICEMIA"));
    const int p = paciente(QStringLiteral("MANUAL"));
    exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) "
                        "values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
    TFCad_Pacientes *f = abre(p);
    f->Pcontrol->setCurrentWidget(f->TbExames);
    QWidget *editor = editaCelula(f->Laboratoriais->Grade, 1, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("120"));
    f->BtConfirmarClick();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1").arg(p)).toString(),
              QStringLiteral("120"));
}

// Another workstation deleted the patient between the load and the save:
// the save is refused in words, the form keeps what was typed, nothing is
// logged; the automatic save says it in its panel.
TEST_F(NadaSePerdeTest, SavingAPatientDeletedAtAnotherWorkstationIsRefusedAndLogsNothing)
{
    tempo(60);
    usuario(false, false, false);  // the front desk: no clinical pages
    struct Caso
    {
        const char *nome;
        bool automatico;
    };
    const QString excluido = QString::fromUtf8("Este paciente foi excluído em outro computador; nada foi gravado.");
    for (const Caso &c : {Caso{"Alterar", false}, Caso{"salvar automático", true}}) {
        SCOPED_TRACE(c.nome);
        const int p = paciente(QStringLiteral("EXCLUIDO"));
        TFCad_Pacientes *f = abre(p);
        {
            testenv::OtherWorkstation outra(path);
            outra.execute(QStringLiteral("delete from pacientes where cod = :c"), {{QStringLiteral("c"), p}});
            outra.transaction.commit();
        }
        f->ednome->setText(QStringLiteral("EXCLUIDO ALTERADO"));
        responder.clear();
        if (c.automatico) {
            f->Timer_SalvarTimer();
            EXPECT_EQ(f->LbErro->text(), QString::fromUtf8("Erro no salvar automático: ") + excluido);
            EXPECT_EQ(responder.texts(), QStringList());
        } else {
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts(), QStringList{excluido});
        }
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);
        EXPECT_EQ(f->ednome->text(), QStringLiteral("EXCLUIDO ALTERADO"));
        EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(p)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where tabela = 'PACIENTES'")), 0);
        responder.answerNo();
        f->reject();
        EXPECT_FALSE(f->isVisible());
    }
}

// On the read-only copy "Sim" at the close prompt cannot save: the doctor is
// told so once, in the program's words, and the form stays open with what he
// typed.
TEST_F(NadaSePerdeTest, SimAtTheClosePromptOfTheReadOnlyCopySaysOnceThatNothingIsSaved)
{
    tempo(6);
    const int gl = laboratorial(QStringLiteral("GLICEMIA"));
    const int evolucao = opcao(QString::fromUtf8("EVOLUÇÃO"));
    const int p = paciente(QStringLiteral("COPIA"));
    exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) "
                        "values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
    usuario(false, true, true, false, true);
    FUtil->Tratamento_Somente_Leitura = [](QWidget *w) { TFUtil_Frames::Desabilita_Botoes_Alteracao(w); };
    DmDB->Db.setReadOnly(true);
    struct Caso
    {
        const char *nome;
        std::function<void(TFCad_Pacientes *)> digita;
        bool digitou;  // the copy lets the keys in: the page and the grid are read-only there
    };
    const Caso casos[] = {
        {"evolução", [&](TFCad_Pacientes *f) {
             QPlainTextEdit *e = pagina(f, evolucao)->Entrada;
             f->Pcontrol->setCurrentWidget(pagina(f, evolucao)->Aba);
             QTest::keyClicks(e, QStringLiteral("Evolucao boa"));
         }, false},
        {"valor laboratorial", [&](TFCad_Pacientes *f) {
             f->Pcontrol->setCurrentWidget(f->TbExames);
             QTableWidget *g = f->Laboratoriais->Grade;
             g->setCurrentCell(1, 1);
             QTest::keyClicks(g, QStringLiteral("120"));
         }, false},
        {"nome", [&](TFCad_Pacientes *f) { QTest::keyClicks(f->ednome, QStringLiteral(" II")); }, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TFCad_Pacientes *f = abre(p);
        c.digita(f);
        responder.clear();
        if (!c.digitou) {
            // Nothing went in: nothing to save, nothing asked.
            f->reject();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_FALSE(f->isVisible());
            continue;
        }
        responder.answerYes();
        f->reject();
        // Whatever runs next (the prompt's timer, the automatic save) adds nothing.
        f->Timer_Salvar2Timer();
        f->Timer_SalvarTimer();
        EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Salvar paciente aberto?"), db::DbError::readOnlyMessage()}));
        EXPECT_TRUE(f->isVisible());
        responder.clear();
        responder.answerNo();
        f->reject();
        EXPECT_FALSE(f->isVisible());
    }
    DmDB->Db.setReadOnly(false);
    FUtil->Tratamento_Somente_Leitura = {};
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("COPIA"));
    EXPECT_EQ(count(QStringLiteral("laboratoriais_pacientes where valor = '99'")), 1);
    EXPECT_EQ(count(QStringLiteral("info_adicionais")), 0);
}

// Every writer of a row the form or a dialog loaded: when another workstation
// deleted the row meanwhile, the write changed nothing, and that is a
// failure in words, never a success or an audit entry.
TEST_F(NadaSePerdeTest, EveryWriterOfALoadedRowRefusesARowDeletedAtAnotherWorkstation)
{
    const int p = paciente(QStringLiteral("DONO"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    TDmFotos *fotos = Cria_DmFotos();
    struct Caso
    {
        const char *nome;
        const char *tabela, *chave;
        QString insere;  // "insert ... returning <chave>"
        std::function<void(int)> escreve;
        const char *texto = "Este registro foi excluído em outro computador; nada foi gravado.";
    };
    const QString data = QStringLiteral("'2024-01-01'");
    const Caso casos[] = {
        {"paciente alterado", "pacientes", "cod", QStringLiteral("insert into pacientes (nome) values ('OUTRO') returning cod"),
         [](int k) {
             // As the form writes him: through what it loaded.
             db::LoadedRow carregado(QStringLiteral("PACIENTES"), {{QStringLiteral("COD"), k}});
             carregado.load(QStringLiteral("NOME"), QStringLiteral("OUTRO"));
             carregado.setCurrent(QStringLiteral("NOME"), QStringLiteral("OUTRO II"));
             DmPacientes->Altera_Alterados(carregado, db::LoadedRow::Intent::Deliberate,
                                           &DmPacientes->Trans_Exames_Pacientes);
         },
         "Este paciente foi excluído em outro computador; nada foi gravado."},
        {"procedimento alterado", "exames_pacientes", "cod",
         QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, %2, %3, -1) returning cod")
             .arg(p).arg(ecg).arg(data),
         [&](int k) {
             DmPacientes->Insere_Altera_Exame(false, false, true, k, p, ecg, -1, QDate(2024, 2, 1).startOfDay(),
                                              QStringLiteral("S"), QString());
         }},
        {"lembrete alterado", "lembretes_pacientes", "cod",
         QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) values (%1, -1, %2, 'X') returning cod")
             .arg(p).arg(data),
         [&](int k) { DmPacientes->Insere_Altera_Lembrete(false, false, true, k, p, -1, QDate(2024, 2, 1), QStringLiteral("Y")); }},
        {"anexo alterado", "arquivos", "cod_arquivo",
         QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) values (%1, 'RX', '.pdf', %2) returning cod_arquivo")
             .arg(p).arg(data),
         [&](int k) { DmPacientes->Insere_Altera_Arquivo(true, k, p, QDate(2024, 2, 1), QStringLiteral("RX II"), QString()); }},
        {"anexo excluído", "arquivos", "cod_arquivo",
         QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) values (%1, 'RX', '.pdf', %2) returning cod_arquivo")
             .arg(p).arg(data),
         [](int k) { DmPacientes->deleta_arquivo(k, QStringLiteral(".pdf")); }},
        {"anexo excluído e gravado à parte", "arquivos", "cod_arquivo",
         QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) values (%1, 'RX', '.pdf', %2) returning cod_arquivo")
             .arg(p).arg(data),
         [](int k) { DmPacientes->deleta_arquivo(k, QStringLiteral(".pdf"), true); }},
        {"foto excluída", "fotos", "cod", QStringLiteral("insert into fotos (cod_paciente) values (%1) returning cod").arg(p),
         [fotos](int k) { fotos->Exclui(k); }},
        {"foto excluída e gravada à parte", "fotos", "cod",
         QStringLiteral("insert into fotos (cod_paciente) values (%1) returning cod").arg(p), [fotos](int k) { fotos->Exclui(k, true); }},
        {"exame laboratorial reordenado", "laboratoriais", "cod_laboratorial",
         QStringLiteral("insert into laboratoriais (nome, ordem) values ('SODIO', 1) returning cod_laboratorial"),
         [](int k) { DmLaboratoriais->Altera_Ordem(k, 2); }},
        {"exame laboratorial excluído", "laboratoriais", "cod_laboratorial",
         QStringLiteral("insert into laboratoriais (nome, ordem) values ('SODIO', 1) returning cod_laboratorial"),
         [](int k) { DmLaboratoriais->Exclui(k); }},
        {"convênio alterado", "convenios", "cod_convenio",
         QStringLiteral("insert into convenios (convenio) values ('VELHO') returning cod_convenio"),
         [](int k) { DmConvenios->Insere_Altera(false, true, true, k, QStringLiteral("NOVO"), QStringLiteral("VELHO")); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int k = insertReturningKey(c.insere);
        {
            testenv::OtherWorkstation outra(path);
            outra.execute(QStringLiteral("delete from %1 where %2 = :k").arg(QString::fromLatin1(c.tabela), QString::fromLatin1(c.chave)),
                          {{QStringLiteral("k"), k}});
            outra.transaction.commit();
        }
        const int logs = count(QStringLiteral("logs"));
        QString erro;
        try {
            c.escreve(k);
        } catch (const db::DbError &e) {
            erro = e.message();
        }
        EXPECT_EQ(erro, QString::fromUtf8(c.texto));
        DmPacientes->Confirma_Pendentes();
        if (DmLaboratoriais->Trans_Laboratoriais.active())
            DmLaboratoriais->Trans_Laboratoriais.commit();
        EXPECT_EQ(count(QStringLiteral("%1 where %2 = %3").arg(QString::fromLatin1(c.tabela), QString::fromLatin1(c.chave)).arg(k)), 0);
        EXPECT_EQ(count(QStringLiteral("logs")), logs);
    }
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'DONO'")), 1);
}

// The next registration number read over a lost connection: the loss goes
// on to the program's handler, never a number "0" a new patient would take.
TEST_F(NadaSePerdeTest, ALostConnectionWhileReadingTheNextRegistrationNumberIsNoNumber)
{
    paciente(QStringLiteral("REGISTRADO"), QStringLiteral("num_registro"), QStringLiteral("'41'"));
    ASSERT_EQ(DmPacientes->get_num_registro(), QStringLiteral("42"));
    // The server ends this workstation's connection (as a shut-down or a
    // dropped network does).
    const QVariant minha = db::firstValue(DmDB->Trans, QStringLiteral("select current_connection from rdb$database"), {});
    {
        testenv::OtherWorkstation outra(path);
        outra.execute(QStringLiteral("delete from mon$attachments where mon$attachment_id = :a"), {{QStringLiteral("a"), minha}});
        outra.transaction.commit();
    }
    QString numero = QStringLiteral("nenhum");
    bool perdida = false;
    try {
        numero = DmPacientes->get_num_registro();
    } catch (const db::DbError &e) {
        perdida = e.isConnectionLost();
    }
    EXPECT_TRUE(perdida);
    EXPECT_EQ(numero, QStringLiteral("nenhum"));
    // Back on the file, the query reads again.
    DmDB->Db.forceClose();
    DmDB->Db.open();
    EXPECT_EQ(DmPacientes->get_num_registro(), QStringLiteral("42"));
}
