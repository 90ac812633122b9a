/*
 * Tests the two dialogs that keep child rows, exam sets (exams) and treatments (medicines), on a
 * fixture that seeds three exams and three medicines before the pickers open. Rows added in a
 * dialog stay pending until its confirm. The tests check that confirming writes them under the
 * parent's own key, and that closing without confirming drops them. They also check that a set
 * refuses a repeated exam while a treatment takes the same medicine twice, that deleting a parent
 * deletes its children, and that a second connection's lookups see new and renamed records. A
 * parameterised fixture then runs each failure and concurrency case on both dialogs. It takes the
 * table and column names from a table indexed by the test parameter: 0 for the set, 1 for the
 * treatment.
 */
#include "clinica_fixture.h"
#include "core/family/insere_altera.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QLineEdit>
#include <functional>

namespace {

// Adds the picker's choice to the dialog's child list.
void adiciona(TFCad_Com_Filhos *d, int chave)
{
    // The key goes into the picker first because the add button reads the picker's current choice;
    // clicking first would add whatever the picker held before.
    d->CbFilho->setKeyValue(chave);
    d->BtAdicionar->click();
}

} // namespace

// Each test starts with the same catalogue. The seeded keys are kept in lists so tests can pick a
// child by position instead of by name.
class FilhosTest : public ClinicaTest
{
protected:
    void SetUp() override
    {
        ClinicaTest::SetUp();
        // The names are inserted in alphabetical order, so exames.at(0) is GLICEMIA, at(1)
        // HEMOGRAMA and at(2) UREIA; tests below rely on these positions.
        for (const char *n : {"GLICEMIA", "HEMOGRAMA", "UREIA"})
            exames << exame(QString::fromLatin1(n));
        const int g = grupo(QStringLiteral("ANALGESICOS"));
        // All three medicines share one group: remedios.at(0) is DIPIRONA, at(1) IBUPROFENO, at(2)
        // PARACETAMOL.
        for (const char *n : {"DIPIRONA", "IBUPROFENO", "PARACETAMOL"})
            remedios << remedio(QString::fromLatin1(n), g);
        abreCombos();
    }

    // A dialog opened to insert, as its frame's "Novo" opens it.
    template <typename D>
    D *novo(D *d)
    {
        // These arguments put the dialog in insert mode with key -1, as the frame does; edit mode
        // below passes an existing key and "Alterar".
        d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
        d->show();
        return d;
    }
    // The names listed in a dialog's child grid.
    static QStringList listados(TFCad_Com_Filhos *d) { return coluna(*d->GridFilhos->query(), QStringLiteral("NOME")); }

    QList<int> exames;
    QList<int> remedios;
};

// ---------------------------------------------------------------- exam sets

TEST_F(FilhosTest, NewSetKeepsWhatIsLeftAfterARemovalAndClearsForTheNext)
{
    // A record being inserted has no key yet: the dialog reports 0 until a confirm writes the
    // parent.
    auto *d = novo(Cria_FCad_Selecao_Exames());
    EXPECT_EQ(d->Codigo_Registro, 0);
    for (int e : exames)
        adiciona(d, e);
    EXPECT_EQ(listados(d), (QStringList{QStringLiteral("GLICEMIA"), QStringLiteral("HEMOGRAMA"), QStringLiteral("UREIA")}));
    // Pending: another workstation sees none of them.
    EXPECT_EQ(count(QStringLiteral("exames_da_selecao_de_exames")), 0);
    // Removing GLICEMIA leaves HEMOGRAMA and UREIA. Adding HEMOGRAMA (exames.at(1)) again is then
    // refused, so the duplicate check is made against the pending rows, not the stored ones.
    d->BtExcluir->click();  // the first row: GLICEMIA
    adiciona(d, exames.at(1));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Este exame já consta nesta seleção.")});
    responder.clear();

    d->EdNome->setText(QStringLiteral("ROTINA"));
    d->btconfirmar->click();
    // After a successful insert the dialog stays open and clears itself for the next record: empty
    // name, key back to 0 and an empty grid.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_TRUE(d->Salvou);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->EdNome->text().isEmpty());
    EXPECT_EQ(d->Codigo_Registro, 0);
    EXPECT_TRUE(listados(d).isEmpty());
    const int set = scalar(QStringLiteral("select cod_selecao from selecao_exames where exame = 'ROTINA'")).toInt();
    EXPECT_GT(set, 0);
    // The set's exam names are aggregated in name order. "HEMOGRAMA,UREIA" proves both that the
    // removed row was dropped and that the refused duplicate was never added.
    EXPECT_EQ(scalar(QStringLiteral("select list(e.nome, ',') from (select e.nome from exames_da_selecao_de_exames s"
                                    " join exames e on e.cod_exame = s.cod_exame where s.cod_selecao_exame = %1"
                                    " order by e.nome) e").arg(set)).toString(),
              QStringLiteral("HEMOGRAMA,UREIA"));
    // Pending children of another workstation sit under key 0 (see the concurrency test below), so
    // a row still under 0 here would be a child that was never moved onto its parent.
    EXPECT_EQ(count(QStringLiteral("exames_da_selecao_de_exames where cod_selecao_exame = 0")), 0);
    // The set lookup of the exam request holds the new set.
    EXPECT_TRUE(coluna(DmSelecao_Exames->Qy_Selecoes, QStringLiteral("EXAME")).contains(QStringLiteral("ROTINA")));
}

TEST_F(FilhosTest, ClosingWithoutConfirmingStoresNoChildOfEitherDialog)
{
    auto *s = novo(Cria_FCad_Selecao_Exames());
    adiciona(s, exames.at(0));
    s->EdNome->setText(QStringLiteral("ESQUECIDA"));
    s->btvoltar->click();
    auto *t = novo(Cria_FCad_Tratamentos());
    adiciona(t, remedios.at(0));
    // Unlike an exam set, a treatment accepts the same medicine twice; two rows are listed.
    adiciona(t, remedios.at(0));  // the same medicine twice is allowed
    EXPECT_EQ(listados(t).size(), 2);
    t->EdNome->setText(QStringLiteral("ESQUECIDO"));
    t->close();
    // Neither dialog leaves its transaction open after leaving without a confirm, so nothing
    // pending can be committed later by another operation.
    EXPECT_FALSE(DmExames_Selecao->Trans_Exames.active());
    EXPECT_FALSE(DmDB->Trans_up2.active());
    EXPECT_EQ(count(QStringLiteral("exames_da_selecao_de_exames")), 0);
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios")), 0);
    EXPECT_EQ(count(QStringLiteral("tratamentos")), 0);
    // Only keys above 0 are counted, the same filter the set lookup uses further down.
    EXPECT_EQ(count(QStringLiteral("selecao_exames where cod_selecao > 0")), 0);
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(FilhosTest, AnExamMayBeInTwoSetsButOnlyOnceInEach)
{
    const int rotina = insertReturningKey(QStringLiteral("insert into selecao_exames (exame) values ('ROTINA') returning cod_selecao"));
    exec(QStringLiteral("insert into exames_da_selecao_de_exames (cod_exame, cod_selecao_exame) values (%1, %2)")
             .arg(exames.at(0)).arg(rotina));
    auto *d = Cria_FCad_Selecao_Exames();
    // Edit mode: the stored child rows of the existing set are loaded into the grid.
    d->Carrega_Campos(false, true, false, rotina, QStringLiteral("Alterar"));
    d->show();
    EXPECT_EQ(listados(d), QStringList{QStringLiteral("GLICEMIA")});
    // The repeat check also covers rows already stored before the dialog opened, not only those
    // added in this session.
    adiciona(d, exames.at(0));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Este exame já consta nesta seleção.")});
    d->hide();
    responder.clear();
    // A different, new set accepts the same exam without any message: the rule is once per set,
    // not once overall.
    auto *n = novo(Cria_FCad_Selecao_Exames());
    adiciona(n, exames.at(0));
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(listados(n), QStringList{QStringLiteral("GLICEMIA")});
}

TEST_F(FilhosTest, DeletingASetRemovesItsExamsInTheSameCommit)
{
    const int set = insertReturningKey(QStringLiteral("insert into selecao_exames (exame) values ('ROTINA') returning cod_selecao"));
    for (int e : exames)
        exec(QStringLiteral("insert into exames_da_selecao_de_exames (cod_exame, cod_selecao_exame) values (%1, %2)").arg(e).arg(set));
    carrega(FrSelecaoExames);
    responder.answerYes();
    // The frame's delete asks first. The answer queued just before it is yes, so the record is
    // deleted and the success message is the last one shown.
    FrSelecaoExames->BtExcluir->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Registro excluído com sucesso."));
    EXPECT_EQ(count(QStringLiteral("selecao_exames where cod_selecao = %1").arg(set)), 0);
    EXPECT_EQ(count(QStringLiteral("exames_da_selecao_de_exames")), 0);
}

// ---------------------------------------------------------------- treatments

TEST_F(FilhosTest, NewTreatmentIsWrittenWithItsMedicinesUnderTheKeyOfItsOwnInsert)
{
    // Another workstation's treatment with a higher key is already there.
    exec(QStringLiteral("insert into tratamentos (cod_tratamento, nome) values (9000, 'OUTRO')"));
    auto *d = novo(Cria_FCad_Tratamentos());
    // PARACETAMOL is added before DIPIRONA, yet DIPIRONA is listed first, so the grid lists its
    // rows by name, not in insertion order.
    adiciona(d, remedios.at(2));
    adiciona(d, remedios.at(0));
    EXPECT_EQ(listados(d), (QStringList{QStringLiteral("DIPIRONA"), QStringLiteral("PARACETAMOL")}));
    d->EdNome->setText(QStringLiteral("DOR"));
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    const int key = scalar(QStringLiteral("select cod_tratamento from tratamentos where nome = 'DOR'")).toInt();
    // The treatment keyed 9000 already exists. The new rows must go under the key returned by this
    // dialog's own insert, which is not that other highest key, and no row may land under any
    // other key.
    EXPECT_NE(key, 9000);
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios where cod_tratamento = %1").arg(key)), 2);
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios where cod_tratamento <> %1").arg(key)), 0);
    EXPECT_TRUE(d->EdNome->text().isEmpty());
    EXPECT_TRUE(listados(d).isEmpty());
}

TEST_F(FilhosTest, RemovingAMedicineCountsOnlyWithTheConfirmation)
{
    const int tr = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('GRIPE') returning cod_tratamento"));
    for (int r : remedios.mid(0, 2))
        exec(QStringLiteral("insert into tratamentos_remedios (cod_tratamento, cod_remedio) values (%1, %2)").arg(tr).arg(r));
    auto *d = Cria_FCad_Tratamentos();
    // The same dialog is reloaded in edit mode on each pass: the first pass leaves with back, the
    // second renames and confirms.
    for (bool confirma : {false, true}) {
        SCOPED_TRACE(confirma);
        d->Carrega_Campos(false, true, false, tr, QStringLiteral("Alterar"));
        d->show();
        EXPECT_EQ(listados(d), (QStringList{QStringLiteral("DIPIRONA"), QStringLiteral("IBUPROFENO")}));
        // The first listed row, DIPIRONA, is removed in the dialog only; the stored count below
        // shows whether that removal was written.
        d->BtExcluir->click();
        EXPECT_EQ(listados(d), QStringList{QStringLiteral("IBUPROFENO")});
        if (confirma) {
            d->EdNome->setText(QStringLiteral("GRIPE FORTE"));
            d->btconfirmar->click();
        } else {
            d->btvoltar->click();
        }
        // In edit mode both leaving and confirming close the dialog, unlike insert mode, where a
        // confirm keeps it open.
        EXPECT_FALSE(d->isVisible());
        // After back, both stored medicines remain (2). After the confirm only IBUPROFENO remains
        // (1).
        EXPECT_EQ(count(QStringLiteral("tratamentos_remedios where cod_tratamento = %1").arg(tr)), confirma ? 1 : 2);
    }
    EXPECT_EQ(scalar(QStringLiteral("select nome from tratamentos where cod_tratamento = %1").arg(tr)).toString(),
              QStringLiteral("GRIPE FORTE"));
    EXPECT_TRUE(responder.shown().isEmpty());
}

// A set or treatment confirmed here reaches the other workstations' pickers
// (the exam request's sets, the prescription's treatments) at their next
// look, new or renamed, without a new log-in there.
TEST_F(FilhosTest, AConfirmedSetOrTreatmentReachesTheOtherWorkstationsLookups)
{
    // This stands for another workstation: a separate connection whose read-committed, read-only
    // transaction stays open for the whole test. Its lookups can therefore only see the changes
    // through reopening, never through a new transaction.
    auto outraBase = testenv::secondConnection(path);
    db::Transaction outraTrans(outraBase.get());
    outraTrans.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    outraTrans.setReadOnly(true);
    db::Query conjuntos(&outraTrans);
    conjuntos.setSql(QStringLiteral("select cod_selecao, exame from SELECAO_EXAMES where cod_selecao > 0 order by exame"));
    db::Query tratamentos(&outraTrans);
    tratamentos.setSql(QStringLiteral("select cod_tratamento, nome from tratamentos order by nome"));
    TFUtil outroUtil;
    outroUtil.SQL_Add_Combo(QStringLiteral("Selecao_exames"), &conjuntos);
    outroUtil.SQL_Add_Combo(QStringLiteral("tratamentos"), &tratamentos);
    outroUtil.SQL_Open_Combos(QString());
    // Every later reopen is compared with this starting state.
    outroUtil.Reabre_Combos_Alterados();  // the baseline

    struct Caso
    {
        const char *nome;
        std::function<TFCad_Com_Filhos *()> dialogo;
        int filho;
        const char *tabela, *chave, *campo;
        db::Query *lookup;
    };
    const Caso casos[] = {
        {"exam set", [] { return static_cast<TFCad_Com_Filhos *>(Cria_FCad_Selecao_Exames()); }, exames.at(0),
         "selecao_exames", "cod_selecao", "exame", &conjuntos},
        {"treatment", [] { return static_cast<TFCad_Com_Filhos *>(Cria_FCad_Tratamentos()); }, remedios.at(0),
         "tratamentos", "cod_tratamento", "nome", &tratamentos},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The lookup column is read under its upper-case name, as the queries return it.
        const QString campo = QString::fromLatin1(c.campo).toUpper();
        TFCad_Com_Filhos *d = novo(c.dialogo());
        adiciona(d, c.filho);
        d->EdNome->setText(QStringLiteral("ROTINA"));
        responder.clear();
        d->btconfirmar->click();
        ASSERT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
        // A confirmed insert leaves the dialog open, so it is closed here before the lookup is
        // checked.
        d->reject();
        // The new record must show up on the next reopen, with no new login or transaction on the
        // other connection.
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(coluna(*c.lookup, campo), QStringList{QStringLiteral("ROTINA")});

        // The key of the record just created is read back so the same dialog can reopen it in edit
        // mode for the rename.
        const int chave = scalar(QStringLiteral("select %1 from %2 where %3 = 'ROTINA'")
                                     .arg(QString::fromLatin1(c.chave), QString::fromLatin1(c.tabela),
                                          QString::fromLatin1(c.campo)))
                              .toInt();
        d->Carrega_Campos(false, true, false, chave, QStringLiteral("Alterar"));
        d->show();
        d->EdNome->setText(QStringLiteral("ROTINA ANUAL"));
        d->btconfirmar->click();
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(coluna(*c.lookup, campo), QStringList{QStringLiteral("ROTINA ANUAL")});
    }
    // Ends the read-only transaction held since the start of the test.
    outraTrans.commit();
}

TEST_F(FilhosTest, DeletingATreatmentRemovesItsMedicineRowsInTheSameCommit)
{
    const int tr = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('GRIPE') returning cod_tratamento"));
    const int outro = insertReturningKey(QStringLiteral("insert into tratamentos (nome) values ('RINITE') returning cod_tratamento"));
    for (int t : {tr, outro})
        exec(QStringLiteral("insert into tratamentos_remedios (cod_tratamento, cod_remedio) values (%1, %2)").arg(t).arg(remedios.at(0)));
    carrega(FrTratamentos);  // GRIPE first
    responder.answerYes();
    FrTratamentos->BtExcluir->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Registro excluído com sucesso."));
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios where cod_tratamento = %1").arg(tr)), 0);
    // Only the deleted treatment's rows go; RINITE keeps its own row with the same medicine.
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios where cod_tratamento = %1").arg(outro)), 1);
    // The medicine is free again.
    carrega(FrRemedios);
    EXPECT_EQ(coluna(FrRemedios, QStringLiteral("NOME")).first(), QStringLiteral("DIPIRONA"));
}

// ---------------------------------------------------------------- failures and a second workstation

// Both dialogs, each with its tables: the parent and the child rows.
struct CasoFilhos
{
    // Names the case in traces: "selecao" or "tratamento".
    const char *nome;
    std::function<TFCad_Com_Filhos *()> cria;
    // These are the parent table, its key and name columns, then the child table and the child
    // column that holds the parent's key.
    const char *pai, *chave_pai, *nome_pai, *filhos, *chave_filho;
};

class FilhosFalhaTest : public FilhosTest, public ::testing::WithParamInterface<int>
{
protected:
    static const CasoFilhos &caso(int i)
    {
        static const CasoFilhos casos[] = {
            {"selecao", [] { return static_cast<TFCad_Com_Filhos *>(Cria_FCad_Selecao_Exames()); }, "selecao_exames",
             "cod_selecao", "exame", "exames_da_selecao_de_exames", "cod_selecao_exame"},
            {"tratamento", [] { return static_cast<TFCad_Com_Filhos *>(Cria_FCad_Tratamentos()); }, "tratamentos",
             "cod_tratamento", "nome", "tratamentos_remedios", "cod_tratamento"},
        };
        // Index 0 is the exam set and index 1 the treatment, matching the test parameter.
        return casos[i];
    }
    // For the set the children are the exam keys; for the treatment they are the medicine keys.
    QList<int> filhos() const { return GetParam() == 0 ? exames : remedios; }
};

TEST_P(FilhosFalhaTest, AFailedWriteIsShownKeepsTheDialogAndItsPendingRowsAndLeavesNothing)
{
    const CasoFilhos &c = caso(GetParam());
    // The moving of the children fails for a parent named FALHA, after the
    // parent row itself was written.
    exec(QStringLiteral("create exception E_FALHA 'falha forcada'"));
    // The trigger fires after any update of the child table. It raises the exception when the
    // parent row the child now points to is named FALHA, so it fails the step that moves the
    // children onto the parent's key.
    exec(QStringLiteral("create trigger T_FALHA for %1 after update as begin"
                        " if (exists(select 1 from %2 where %3 = new.%4 and %5 = 'FALHA')) then exception E_FALHA; end")
             .arg(QLatin1String(c.filhos), QLatin1String(c.pai), QLatin1String(c.chave_pai), QLatin1String(c.chave_filho),
                  QLatin1String(c.nome_pai)));
    TFCad_Com_Filhos *d = novo(c.cria());
    for (int f : filhos().mid(0, 2))
        adiciona(d, f);
    d->EdNome->setText(QStringLiteral("FALHA"));
    d->btconfirmar->click();
    // Exactly one message is shown, as an error, and it carries the exception's text.
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("falha forcada")));
    EXPECT_FALSE(d->Salvou);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(listados(d).size(), 2);  // still pending in the dialog
    // The parent row was written before the failure, yet it is gone too: the parent and its
    // children are rolled back together.
    EXPECT_EQ(count(QString::fromLatin1(c.pai) + QStringLiteral(" where %1 = 'FALHA'").arg(QLatin1String(c.nome_pai))), 0);
    EXPECT_EQ(count(QString::fromLatin1(c.filhos)), 0);

    // Confirmed again under another name: the same pending rows go with it.
    responder.clear();
    d->EdNome->setText(QStringLiteral("BOA"));
    // Nothing was lost from the dialog, so the second confirm writes the same two pending rows
    // under the new parent.
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    const int key = scalar(QString::fromLatin1("select %1 from %2 where %3 = 'BOA'")
                               .arg(QLatin1String(c.chave_pai), QLatin1String(c.pai), QLatin1String(c.nome_pai))).toInt();
    EXPECT_GT(key, 0);
    EXPECT_EQ(count(QString::fromLatin1("%1 where %2 = %3").arg(QLatin1String(c.filhos), QLatin1String(c.chave_filho)).arg(key)), 2);
    EXPECT_EQ(count(QString::fromLatin1(c.pai) + QStringLiteral(" where %1 = 'FALHA'").arg(QLatin1String(c.nome_pai))), 0);
}

TEST_P(FilhosFalhaTest, AnotherWorkstationCreatingAtTheSameTimeKeepsItsOwnRows)
{
    const CasoFilhos &c = caso(GetParam());
    const QString filhos_ = QString::fromLatin1(c.filhos);
    // The column holding the chosen exam or medicine differs between the two child tables.
    const QString coluna_item = GetParam() == 0 ? QStringLiteral("cod_exame") : QStringLiteral("cod_remedio");
    // The other workstation has begun its own record: one child pending
    // under 0 in its open transaction.
    testenv::OtherWorkstation outra(path);
    // The other workstation's child waits under key 0 in its still uncommitted transaction, as
    // this one's would before its confirm.
    outra.execute(QStringLiteral("insert into %1 (%2, %3) values (:item, 0)").arg(filhos_, coluna_item, QLatin1String(c.chave_filho)),
                  {{QStringLiteral("item"), filhos().at(2)}});

    TFCad_Com_Filhos *d = novo(c.cria());
    adiciona(d, filhos().at(0));
    // Only this dialog's own child is listed; the other workstation's uncommitted row is not
    // shown.
    EXPECT_EQ(listados(d).size(), 1);  // the other's pending child is not listed here
    d->EdNome->setText(QStringLiteral("MEU"));
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});

    // The other one confirms its own.
    db::Query q(&outra.transaction);
    q.setSql(QStringLiteral("insert into %1 (%2) values ('DELE') returning %3")
                 .arg(QLatin1String(c.pai), QLatin1String(c.nome_pai), QLatin1String(c.chave_pai)));
    q.execSql();
    const int dele = q.field(0).asInteger();
    q.close();
    // The other workstation moves its row from 0 to its new key. Exactly one row is affected, so
    // this workstation's confirm neither took that row nor left any of its own under 0.
    q.setSql(QStringLiteral("update %1 set %2 = :k where %2 = 0").arg(filhos_, QLatin1String(c.chave_filho)));
    q.setParam(QStringLiteral("k"), dele);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 1);
    outra.transaction.commit();

    // Lists the item keys of the children of the parent with the given name; with a single child
    // the result is just that key as text.
    auto itens = [&](const char *nome) {
        return scalar(QStringLiteral("select list(f.%1) from %2 f join %3 p on p.%4 = f.%5 where p.%6 = '%7'")
                          .arg(coluna_item, filhos_, QLatin1String(c.pai), QLatin1String(c.chave_pai),
                               QLatin1String(c.chave_filho), QLatin1String(c.nome_pai), QLatin1String(nome)))
            .toString();
    };
    EXPECT_EQ(itens("MEU"), QString::number(filhos().at(0)));
    EXPECT_EQ(itens("DELE"), QString::number(filhos().at(2)));
    // No row is left under key 0 by either workstation once both have confirmed.
    EXPECT_EQ(count(filhos_ + QStringLiteral(" where %1 = 0").arg(QLatin1String(c.chave_filho))), 0);
}

// The parameter names give the suffixes Selecao (0) and Tratamento (1) in test names.
INSTANTIATE_TEST_SUITE_P(SelecaoETratamento, FilhosFalhaTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param == 0 ? "Selecao" : "Tratamento"; });

TEST_P(FilhosFalhaTest, ARecordAnotherWorkstationDeletedIsNotSavedAsAlteredAndGetsNoChildren)
{
    const CasoFilhos &c = caso(GetParam());
    const QString pai = QString::fromLatin1(c.pai);
    const QString filhos_ = QString::fromLatin1(c.filhos);
    // The refusal message differs between the exam-set dialog and the treatment dialog.
    const QString deletado = GetParam() == 0 ? QString::fromUtf8("O cadastro desta seleção de exames foi excluído em "
                                                                 "outro computador; nada foi gravado.")
                                             : QString::fromUtf8("Este tratamento foi excluído em outro computador; "
                                                                 "nada foi gravado.");
    // Renamed, or confirmed with only its children changed (its own row then
    // not written): either way the deletion is told and nothing is kept.
    for (const bool renomeia : {true, false}) {
        SCOPED_TRACE(renomeia ? "renamed" : "name untouched");
        TFCad_Com_Filhos *d = novo(c.cria());
        adiciona(d, filhos().at(0));
        const QString nome = renomeia ? QStringLiteral("ANTIGO") : QStringLiteral("MESMO");
        d->EdNome->setText(nome);
        // This first confirm creates the record, and its key is read back by name.
        d->btconfirmar->click();
        const int key = scalar(QStringLiteral("select %1 from %2 where %3 = '%4'")
                                   .arg(QLatin1String(c.chave_pai), pai, QLatin1String(c.nome_pai), nome)).toInt();
        ASSERT_GT(key, 0);
        d->hide();
        responder.clear();

        // Opened here, then deleted with its children at another workstation.
        d->Carrega_Campos(false, false, false, key, QStringLiteral("Alterar"));
        d->show();
        testenv::OtherWorkstation outra(path);
        // The children are deleted before the parent, and both deletions are committed before this
        // workstation confirms.
        outra.execute(QStringLiteral("delete from %1 where %2 = %3").arg(filhos_, QLatin1String(c.chave_filho)).arg(key));
        outra.execute(QStringLiteral("delete from %1 where %2 = %3").arg(pai, QLatin1String(c.chave_pai)).arg(key));
        outra.transaction.commit();

        // A treatment's medicines have no tie to their treatment in the table:
        // one added now would stay behind under the deleted key.
        if (GetParam() == 1)
            adiciona(d, filhos().at(1));
        if (renomeia)
            d->EdNome->setText(QStringLiteral("NOVO"));
        // The confirm must detect the missing parent, both when it would update the renamed row
        // and when it would write only children.
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{deletado});
        EXPECT_FALSE(d->Salvou);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(count(pai + QStringLiteral(" where %1 = %2").arg(QLatin1String(c.chave_pai)).arg(key)), 0);
        d->hide();  // closing drops what was pending
        // Once the dialog is hidden no child row exists under the deleted key, including the
        // medicine added after the deletion.
        EXPECT_EQ(count(filhos_ + QStringLiteral(" where %1 = %2").arg(QLatin1String(c.chave_filho)).arg(key)), 0);
    }
}
