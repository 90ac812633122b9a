// Health plans: the list, the dialog's rename carried to the patients, the
// merge tool, and both as one unit of work.
#include "pacientes_fixture.h"
#include "patients/cad_convenios.h"
#include "patients/corrigir_convenios.h"
#include "patients/frconvenios.h"
#include "app/liga_pacientes.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

// Adds to the patient fixture the plan screens linked to the main window, a helper that books an
// appointment on a plan, and one that makes a statement on a chosen table fail, so a test can
// break a unit of work at a known table.
class ConveniosTest : public PacientesTest
{
protected:
    void SetUp() override
    {
        PacientesTest::SetUp();
        // Runs after the base SetUp; the tests that open FrConvenios through Mostra_Frame depend
        // on this link.
        Liga_Pacientes(principal);
    }
    void TearDown() override
    {
        // The two dialogs are deleted, but FrConvenios is only set to null, all before the base
        // TearDown runs.
        delete FCad_Convenios;
        delete FCorrigir_Convenios;
        FrConvenios = nullptr;
        PacientesTest::TearDown();
    }
    // Books an appointment for doctor -1 on a fixed date with the given plan and returns its
    // cod_agenda; a plan with such a row is in use, which the delete and merge tests need.
    int agenda(int convenio)
    {
        return insertReturningKey(QStringLiteral("insert into agenda (cod_medico, data, cod_convenio)"
                                                 " values (-1, '2024-01-01 08:00', %1) returning cod_agenda")
                                      .arg(convenio));
    }
    // A statement of the test's own that fails on the chosen table, so a
    // unit of work breaks half-way.
    void falhaEm(const QString &tabela, const QString &evento)
    {
        // The exception and trigger names are fixed, so this runs at most once per test; the merge
        // test drops T_FALHA to let its second try through.
        DmDB->Db.executeImmediate(QStringLiteral("create exception E_TESTE 'falha forcada'"));
        // Position 0 and before mean the trigger raises E_TESTE ahead of the row change, so the
        // statement fails with a database error and the test can check that nothing earlier in the
        // same unit of work stayed written.
        DmDB->Db.executeImmediate(QStringLiteral("create trigger T_FALHA for %1 active before %2 position 0 as begin exception E_TESTE; end").arg(tabela, evento));
    }
};

TEST_F(ConveniosTest, ListHidesTheSeedPlanAndSearchesTypedCharactersLiterally)
{
    // The names hold the wildcards % and _ and a quote; SAUDE 1000 and AXB are what 100% and A_B
    // would also match if they were read as wildcards.
    for (const char *n : {"PARTICULAR", "SAUDE 100%", "SAUDE 1000", "D'OR", "A_B", "AXB"})
        convenio(QString::fromLatin1(n));
    ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrConvenios")));
    EXPECT_EQ(valores(DmConvenios->Qy_Lista, QStringLiteral("CONVENIO")).size(), 6);  // not the seed row -1
    struct Caso { const char *busca; QStringList nomes; };
    // Each search expects exactly one name, so 100% must not match SAUDE 1000, A_B must not match
    // AXB, and the quote in D'O must not end the string.
    const Caso casos[] = {
        {"100%", {QStringLiteral("SAUDE 100%")}},
        {"D'O", {QStringLiteral("D'OR")}},
        {"A_B", {QStringLiteral("A_B")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.busca);
        FrConvenios->EdConvenio->setText(QString::fromLatin1(c.busca));
        FrConvenios->BtPesquisar->click();
        EXPECT_EQ(valores(DmConvenios->Qy_Lista, QStringLiteral("CONVENIO")), c.nomes);
    }
    // The typed text never appears in the query's SQL, so the search reaches the database as a
    // parameter.
    EXPECT_FALSE(DmConvenios->Qy_Lista.sqlText().contains(QStringLiteral("D'O")));
}

TEST_F(ConveniosTest, DialogChecksInsertsAndRenamesThePlanOfEveryPatient)
{
    const int unimed = convenio(QStringLiteral("UNIMED"));
    convenio(QStringLiteral("SUS"));
    const int p1 = paciente(QStringLiteral("UM"), QStringLiteral("convenio"), QStringLiteral("'UNIMED'"));
    const int p2 = paciente(QStringLiteral("DOIS"), QStringLiteral("convenio"), QStringLiteral("'SUS'"));
    // The seed row -2 gets the old name too, so the rename can be seen to move the real patients
    // while leaving seed rows alone.
    exec(QStringLiteral("update pacientes set convenio = 'UNIMED' where cod = -2"));  // a seed row keeps its text

    TFCad_Convenios *d = Cria_FCad_Convenios();
    struct Caso { const char *nome; const char *mensagem; };
    // Two spaces count as no name, and SUS belongs to another plan; each case shows exactly one
    // message and leaves the dialog open.
    for (const Caso &c : {Caso{"  ", "Você deve informar o nome do convênio."}, Caso{"SUS", "Nome já existente."}}) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Reloaded each round so the dialog reads UNIMED again; three false flags with "Alterar"
        // edit an existing plan, unlike the insert further down.
        d->Carrega_Campos(false, false, false, unimed, QStringLiteral("Alterar"));
        d->show();
        d->EdNome->setText(QString::fromUtf8(c.nome));
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_TRUE(d->isVisible());
        d->hide();
    }
    // Its own name is no duplicate; the rename reaches the patients.
    responder.clear();
    d->Carrega_Campos(false, false, false, unimed, QStringLiteral("Alterar"));
    d->show();
    EXPECT_EQ(d->EdNome->text(), QStringLiteral("UNIMED"));
    d->EdNome->setText(QStringLiteral("UNIMED NACIONAL"));
    d->btconfirmar->click();
    // Nothing is shown, not even a success message, and the dialog closes; p1 follows the new
    // name, while p2 on SUS and the seed row -2 do not.
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p1)).toString(), QStringLiteral("UNIMED NACIONAL"));
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p2)).toString(), QStringLiteral("SUS"));
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = -2")).toString(), QStringLiteral("UNIMED"));

    // Inserting from the list leaves the dialog open and empty.
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    // The call just above, with key -1 and the second and third flags true, makes this confirm
    // insert a new plan rather than rename UNIMED NACIONAL.
    d->show();
    d->EdNome->setText(QStringLiteral("AMIL"));
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->EdNome->text().isEmpty());
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'AMIL'")), 1);
}

TEST_F(ConveniosTest, RenameThatFailsHalfWayChangesNeitherPlanNorPatients)
{
    const int k = convenio(QStringLiteral("BRADESCO"));
    const int p = paciente(QStringLiteral("UM"), QStringLiteral("convenio"), QStringLiteral("'BRADESCO'"));
    // Only the patients' part of the rename can fail now; the checks below show the plan's row was
    // not left renamed either.
    falhaEm(QStringLiteral("PACIENTES"), QStringLiteral("update"));
    // The failure reaches the caller as db::DbError, and Trans_Up is left inactive, so no
    // half-done transaction stays open.
    EXPECT_THROW(DmConvenios->Insere_Altera(false, true, true, k, QStringLiteral("BRADESCO SAUDE"), QStringLiteral("BRADESCO")),
                 db::DbError);
    EXPECT_FALSE(DmDB->Trans_Up.active());
    EXPECT_EQ(scalar(QStringLiteral("select convenio from convenios where cod_convenio = %1").arg(k)).toString(), QStringLiteral("BRADESCO"));
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("BRADESCO"));
}

TEST_F(ConveniosTest, DeleteOfAPlanUsedByAnAppointmentIsRefused)
{
    const int usado = convenio(QStringLiteral("USADO"));
    agenda(usado);
    ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrConvenios")));
    // The list holds only USADO, because the seed plan is hidden, so the delete acts on it; it is
    // refused with one message and the row stays.
    FrConvenios->BtExcluir->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Você não pode excluir este convênio, pois ele está associado a uma consulta.")});
    EXPECT_EQ(count(QStringLiteral("convenios where cod_convenio = %1").arg(usado)), 1);
}

TEST_F(ConveniosTest, MergeChecksItsChoicesInOrder)
{
    const int a = convenio(QStringLiteral("PART"));
    FUtil->SQL_Open_Combos(QStringLiteral("Convenios"));
    TFCorrigir_Convenios *m = Cria_FCorrigir_Convenios();
    m->show();
    EXPECT_EQ(m->PageControl->currentIndex(), 0);
    struct Caso { int errado, certo; const char *mensagem; };
    // Key -1 leaves a picker empty; filling one more choice per case shows the checks run in
    // order: wrong plan, right plan, then that the two differ.
    const Caso casos[] = {{-1, -1, "Você deve preencher o campo INCORRETO."},
                          {a, -1, "Você deve preencher o campo CORRETO."},
                          {a, a, "O campo INCORRETO deve ser diferente do campo CORRETO."}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem);
        responder.clear();
        m->EdConvenio1->setKeyValue(c.errado);
        m->EdConvenio2->setKeyValue(c.certo);
        m->BtConfirmar->click();
        // Exactly one message, an error, per click: a failed check stops the later ones.
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.last(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
    }
}

TEST_F(ConveniosTest, MergeMovesAppointmentsAndPatientsAsOneUnitOfWork)
{
    // PART' holds a quote; the patient below stores that same name, written 'PART''' in SQL, and
    // the merge must still find and move it.
    const int errado = convenio(QStringLiteral("PART'"));
    const int certo = convenio(QStringLiteral("PARTICULAR"));
    const int consulta = agenda(errado);
    const int p = paciente(QStringLiteral("UM"), QStringLiteral("convenio"), QStringLiteral("'PART'''"));
    FUtil->SQL_Open_Combos(QStringLiteral("Convenios"));
    TFCorrigir_Convenios *m = Cria_FCorrigir_Convenios();
    m->show();

    // A failure half-way leaves everything as it was.
    falhaEm(QStringLiteral("CONVENIOS"), QStringLiteral("delete"));
    m->EdConvenio1->setKeyValue(errado);
    m->EdConvenio2->setKeyValue(certo);
    // Answers Yes to the question that the operation cannot be undone, so the click goes on to
    // write.
    responder.answerYes();
    EXPECT_THROW(m->BtConfirmarClick(), db::DbError);
    EXPECT_EQ(scalar(QStringLiteral("select cod_convenio from agenda where cod_agenda = %1").arg(consulta)).toInt(), errado);
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("PART'"));
    EXPECT_EQ(count(QStringLiteral("convenios where cod_convenio = %1").arg(errado)), 1);

    // The pickers still hold both plans after the failed try, so the second click merges them
    // without setting them again.
    DmDB->Db.executeImmediate(QStringLiteral("drop trigger T_FALHA"));
    responder.clear();
    responder.answerYes();
    m->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), (QStringList{QString::fromUtf8("Após realizar esta operação não terá como revertê-la. Você realmente deseja continuar?"),
                                              QString::fromUtf8("Correção efetuada com sucesso.")}));
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Confirmation);
    EXPECT_EQ(scalar(QStringLiteral("select cod_convenio from agenda where cod_agenda = %1").arg(consulta)).toInt(), certo);
    EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("PARTICULAR"));
    EXPECT_EQ(count(QStringLiteral("convenios where cod_convenio = %1").arg(errado)), 0);
    // After a success the wrong-plan picker is emptied, while the delete box stays checked.
    EXPECT_FALSE(m->EdConvenio1->hasValue());
    EXPECT_TRUE(m->CkExcluir->isChecked());
}

// A rename while another workstation renamed the same plan: the patients
// follow the name the plan's row held when the rename was written, never a
// name only this dialog had read. The first confirm is refused in words and
// moves nobody; the second renames from the name stored there and moves the
// patients that bear it, so no patient is left on a name no plan has.
TEST_F(ConveniosTest, ARenameMovesThePatientsFromTheNameAsStoredWhenItIsWritten)
{
    const int unimed = convenio(QStringLiteral("UNIMED"));
    convenio(QStringLiteral("SUS"));
    const int antigo = paciente(QStringLiteral("UM"), QStringLiteral("convenio"), QStringLiteral("'UNIMED'"));
    const int outro = paciente(QStringLiteral("TRES"), QStringLiteral("convenio"), QStringLiteral("'SUS'"));
    auto planoDe = [this](int p) {
        return scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(p)).toString();
    };
    TFCad_Convenios *d = Cria_FCad_Convenios();
    responder.clear();
    // The dialog reads UNIMED now; the other workstation renames the plan before the user
    // confirms.
    d->Carrega_Campos(false, false, false, unimed, QStringLiteral("Alterar"));
    d->show();
    // Another workstation renames the plan (its patients follow it there)
    // and registers a patient on the new name.
    {
        testenv::OtherWorkstation b(path);
        b.execute(QStringLiteral("update convenios set convenio = 'UNIMED B' where cod_convenio = %1").arg(unimed));
        b.execute(QStringLiteral("update pacientes set convenio = 'UNIMED B' where convenio = 'UNIMED'"));
        b.transaction.commit();
    }
    // Registered after the other rename, this patient never bore UNIMED, yet the second confirm
    // must move it too.
    const int novo = paciente(QStringLiteral("DOIS"), QStringLiteral("convenio"), QStringLiteral("'UNIMED B'"));

    d->EdNome->setText(QStringLiteral("UNIMED A"));
    // The plan's row no longer holds what the dialog loaded, so this confirm writes nothing: the
    // message names the field and the value stored there, and the typed name stays marked.
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("Este convênio foi alterado em outro computador; nada foi gravado. "
                                            "Alterado nos dois computadores: Nome (gravado lá: UNIMED B). O que você "
                                            "digitou continua marcado na tela, ao lado do que foi gravado lá; "
                                            "confirme de novo para gravar o seu, ou fique com o que foi gravado lá.")});
    EXPECT_FALSE(d->Salvou);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->EdNome->text(), QStringLiteral("UNIMED A"));
    EXPECT_TRUE(ui::isConflictMarked(d->EdNome));
    EXPECT_EQ(scalar(QStringLiteral("select convenio from convenios where cod_convenio = %1").arg(unimed)).toString(),
              QStringLiteral("UNIMED B"));
    EXPECT_EQ(planoDe(antigo), QStringLiteral("UNIMED B"));
    EXPECT_EQ(planoDe(novo), QStringLiteral("UNIMED B"));

    responder.clear();
    // Confirming again writes the typed name over UNIMED B, and patients move from UNIMED B, the
    // name stored when the rename is written, so antigo and novo follow while outro stays on SUS.
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_TRUE(d->Salvou);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select convenio from convenios where cod_convenio = %1").arg(unimed)).toString(),
              QStringLiteral("UNIMED A"));
    EXPECT_EQ(planoDe(antigo), QStringLiteral("UNIMED A"));
    EXPECT_EQ(planoDe(novo), QStringLiteral("UNIMED A"));
    EXPECT_EQ(planoDe(outro), QStringLiteral("SUS"));
    // Every patient's plan is a plan that exists.
    EXPECT_EQ(count(QStringLiteral("pacientes p where p.cod > 0 and p.convenio <> ''"
                                   " and not exists (select 1 from convenios c where c.convenio = p.convenio)")),
              0);
}
