// The laboratory and physical values of the patient form and the dialog of
// laboratory tests.
#include "clinicas_fixture.h"
#include "patients/valores/dmlaboratoriais.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/switches.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTableWidget>

namespace {

// Returns the text of cell (r, c), or an empty string when the grid has no item there, so unfilled
// cells compare equal to QString() in the expectations.
QString celula(QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *i = g->item(r, c);
    return i ? i->text() : QString();
}

// Collects every column of row r into one list. Row 0 holds the date headers; each later row holds
// a test's name followed by its values.
QStringList linha(QTableWidget *g, int r)
{
    QStringList l;
    for (int c = 0; c < g->columnCount(); ++c)
        l << celula(g, r, c);
    return l;
}

// Types into a cell through the grid's own editor.
void digita(QTableWidget *g, int r, int c, const QString &texto)
{
    // The editor comes from the grid's own item delegate, and its text goes back through
    // setModelData. Any limit the delegate puts on its QLineEdit therefore cuts the typed text as
    // it would for a user: 40 typed nines come back as 30. ASSERT_NE returns early from this void
    // helper when the editor is not a line edit.
    const QModelIndex i = g->model()->index(r, c);
    QStyleOptionViewItem opcao;
    QWidget *editor = g->itemDelegate()->createEditor(g->viewport(), opcao, i);
    auto *e = qobject_cast<QLineEdit *>(editor);
    ASSERT_NE(e, nullptr);
    e->insert(texto);
    g->itemDelegate()->setModelData(e, g->model(), i);
    // The editor is parented to the viewport, so deleting it here keeps it from lingering there
    // until the grid goes.
    delete editor;
}

} // namespace

// Adds helpers that write laboratory tests and a patient's values straight into the database
// before the form is opened.
class ValoresTest : public ClinicasTest
{
protected:
    // Inserts a laboratory test with its display position ordem and returns the key the insert
    // generates.
    int laboratorial(const QString &nome, int ordem)
    {
        return insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('%1', %2) returning cod_laboratorial")
                                      .arg(nome)
                                      .arg(ordem));
    }
    // Stores one value of a test for a patient. The date is given in ISO form, and the value is
    // kept as text, so "13,5" is stored as written.
    void valor(int paciente, int teste, const char *data, const char *valor)
    {
        exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '%3', '%4')")
                 .arg(paciente)
                 .arg(teste)
                 .arg(QString::fromLatin1(valor), QString::fromLatin1(data)));
    }
};

TEST_F(ValoresTest, LabValuesLoadByDateAndTestKeyAndSaveAsAWhole)
{
    const int hb = laboratorial(QStringLiteral("HEMOGLOBINA"), 1);
    const int gl = laboratorial(QStringLiteral("GLICOSE"), 2);
    const int p = paciente(QStringLiteral("DOSADO"));
    valor(p, gl, "2024-03-10", "99");
    valor(p, hb, "2024-01-05", "13,5");
    valor(p, gl, "2024-01-05", "110");
    // A renamed test keeps its values: they belong to its key.
    exec(QStringLiteral("update laboratoriais set nome = 'GLICEMIA' where cod_laboratorial = %1").arg(gl));
    TFCad_Pacientes *f = abre(p);
    QTableWidget *g = f->Laboratoriais->Grade;
    // Dates are sorted ascending and shown day first, so 2024-01-05 becomes 05/01/2024 and comes
    // before 10/03/2024, even though it was inserted later.
    EXPECT_EQ(linha(g, 0), (QStringList{QString(), QStringLiteral("05/01/2024"), QStringLiteral("10/03/2024")}));
    EXPECT_EQ(linha(g, 1), (QStringList{QStringLiteral("HEMOGLOBINA"), QStringLiteral("13,5"), QString()}));
    // GLICEMIA shows the values stored under GLICOSE's key. Its row follows HEMOGLOBINA's because
    // its ordem is 2 against 1. HEMOGLOBINA's cell for 10/03/2024 stays empty.
    EXPECT_EQ(linha(g, 2), (QStringList{QStringLiteral("GLICEMIA"), QStringLiteral("110"), QStringLiteral("99")}));
    EXPECT_NE(g->editTriggers(), QAbstractItemView::NoEditTriggers);

    // A new date; the same date again and a bad one are refused.
    struct Caso { const char *data, *mensagem; };
    // The first 01/02/2024 is accepted and its repeat hits the existing column. 31/02/2024 is no
    // calendar date, and an empty field is refused the same way.
    const Caso casos[] = {{"01/02/2024", nullptr}, {"01/02/2024", "Data já existente."}, {"31/02/2024", "Data inválida."},
                          {"", "Data inválida."}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.data);
        // Clearing the responder before each click makes last() reflect only this click, so an
        // accepted date is expected to leave no message.
        responder.clear();
        f->Laboratoriais->EdData->setText(QString::fromLatin1(c.data));
        f->Laboratoriais->BtIncluir->click();
        EXPECT_EQ(responder.last(), c.mensagem ? QString::fromUtf8(c.mensagem) : QString());
    }
    // The three loaded columns plus the accepted 01/02/2024 make four; the refused attempts added
    // none.
    ASSERT_EQ(g->columnCount(), 4);
    EXPECT_EQ(celula(g, 0, 3), QStringLiteral("01/02/2024"));  // at the right end until the next load
    // A value longer than its column is cut while it is typed.
    digita(g, 1, 3, QString(40, QLatin1Char('9')));
    EXPECT_EQ(celula(g, 1, 3), QString(30, QLatin1Char('9')));

    f->BtConfirmar->click();
    // Two tests times three dates gives six rows: the save writes the whole grid, blanks such as
    // GLICEMIA on 01/02/2024 included.
    EXPECT_EQ(count(QStringLiteral("laboratoriais_pacientes where cod_paciente = %1").arg(p)), 6);  // empty cells too
    // The typed value is stored under HEMOGLOBINA's key, with the new date saved in ISO form.
    EXPECT_EQ(scalar(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1 and cod_laboratorial = %2 "
                                    "and data = '2024-02-01'").arg(p).arg(hb)).toString(),
              QString(30, QLatin1Char('9')));
    // GLICEMIA's 99 is still stored under its key and date after the grid is written as a whole.
    EXPECT_EQ(scalar(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1 and cod_laboratorial = %2 "
                                    "and data = '2024-03-10'").arg(p).arg(gl)).toString(),
              QStringLiteral("99"));

    // Reopened, the columns are in date order.
    f = abre(p);
    // After a reload the new date, shown last before saving, sits between the other two.
    g = f->Laboratoriais->Grade;
    EXPECT_EQ(linha(g, 0), (QStringList{QString(), QStringLiteral("05/01/2024"), QStringLiteral("01/02/2024"),
                                        QStringLiteral("10/03/2024")}));
}

TEST_F(ValoresTest, RemovingDateColumnsShiftsTheRestAndEmptiesTheLastOne)
{
    const int hb = laboratorial(QStringLiteral("HEMOGLOBINA"), 1);
    const int p = paciente(QStringLiteral("COLUNAS"));
    valor(p, hb, "2024-01-05", "13");
    valor(p, hb, "2024-02-05", "14");
    TFCad_Pacientes *f = abre(p);
    QTableWidget *g = f->Laboratoriais->Grade;

    // "Não" keeps it.
    g->setCurrentCell(1, 1);
    responder.answerNo();
    f->Laboratoriais->BtExcluir->click();
    EXPECT_EQ(g->columnCount(), 3);

    // Yes removes that column. The 14 of 05/02/2024 shifts left into column 1, and the grid drops
    // to two columns.
    responder.answerYes();
    f->Laboratoriais->BtExcluir->click();
    // The question names the date of the column the current cell is in.
    EXPECT_EQ(responder.texts().last(),
              QString::fromUtf8("Você realmente deseja excluir a coluna 05/01/2024 e todos os seus valores preenchidos?"));
    EXPECT_EQ(linha(g, 1), (QStringList{QStringLiteral("HEMOGLOBINA"), QStringLiteral("14")}));

    // The only date column is emptied, header too, and stays.
    g->setCurrentCell(1, 1);
    responder.answerYes();
    f->Laboratoriais->BtExcluir->click();
    // With one date column left, removal empties it instead of dropping it. Two columns remain,
    // the header is blank, and editing turns off since no date is left.
    EXPECT_EQ(g->columnCount(), 2);
    EXPECT_EQ(linha(g, 0), (QStringList{QString(), QString()}));
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The names' column is never removed.
    g->setCurrentCell(1, 0);
    // A date is added first so that a date column exists while the current cell is on the names'
    // column.
    f->Laboratoriais->EdData->setText(QStringLiteral("01/01/2025"));
    f->Laboratoriais->BtIncluir->click();
    f->Laboratoriais->BtExcluir->click();
    EXPECT_EQ(celula(g, 1, 0), QStringLiteral("HEMOGLOBINA"));
    f->BtConfirmar->click();
    // One row is left: the 01/01/2025 date with HEMOGLOBINA's empty cell. Both earlier dates'
    // values are gone.
    EXPECT_EQ(count(QStringLiteral("laboratoriais_pacientes where cod_paciente = %1").arg(p)), 1);
}

TEST_F(ValoresTest, PhysicalValuesFollowTheirPageAndAreSavedWithoutIt)
{
    const int p = paciente(QStringLiteral("FISICO"));
    // Seeds a PESO (KG) value by looking the physical item up by name, so the database must
    // already list that item.
    exec(QStringLiteral("insert into fisicos_pacientes (cod_paciente, cod_fisico, valor, data) "
                        "select %1, cod_fisico, '70', '2024-05-01' from fisicos where nome = 'PESO (KG)'").arg(p));
    struct Caso { const char *nome; QStringList opcoes; int pagina; };
    // Without an option page named for physical exams, the group sits on the form's auxiliary tab.
    // With two such pages, the last one, C at index 2, takes it, and B is passed over.
    const Caso casos[] = {
        {"sem página de exames físicos", {QStringLiteral("EVOLUCAO")}, -1},
        {"na última página de exames físicos",
         {QString::fromUtf8("A EXAMES FÍSICOS"), QStringLiteral("B"), QString::fromUtf8("C EXAMES FÍSICOS")}, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Both tables are emptied so that each case starts from exactly its own option pages.
        exec(QStringLiteral("delete from info_adicionais"));
        exec(QStringLiteral("delete from opcoes_info_adicionais"));
        for (const QString &o : c.opcoes)
            opcao(o);
        TFCad_Pacientes *f = abre(p);
        QWidget *grupo = f->Fisicos->Grupo;
        if (c.pagina < 0)
            EXPECT_EQ(grupo->parentWidget(), f->TbExames_Fisicos_Aux);
        else
            EXPECT_EQ(grupo->parentWidget(), f->Info->Paginas()[c.pagina].Aba);
        QTableWidget *g = f->Fisicos->Grade;
        EXPECT_EQ(celula(g, 1, 0), QStringLiteral("PESO (KG)"));
        EXPECT_EQ(celula(g, 1, 1), QStringLiteral("70"));
        // Row 2 is the item below PESO (KG). A value typed there must be saved wherever the group
        // is shown.
        digita(g, 2, 1, QStringLiteral("1,70"));
        f->BtConfirmar->click();
        EXPECT_EQ(count(QStringLiteral("fisicos_pacientes where cod_paciente = %1 and valor = '1,70'").arg(p)), 1);
        // Removed so that the next case's count starts again from zero.
        exec(QStringLiteral("delete from fisicos_pacientes where valor = '1,70'"));
    }
}

TEST_F(ValoresTest, ValuesAreShownLoadedAndSavedOnlyWithAccessAndEditedOnlyByDoctorsAndAdministrators)
{
    const int hb = laboratorial(QStringLiteral("HEMOGLOBINA"), 1);
    const int p = paciente(QStringLiteral("RESTRITO"));
    valor(p, hb, "2024-01-05", "13");
    // admin, medico, acesso and leitura go to the fixture's usuario. ve and edita are the expected
    // visibility of the tab and editability of the grid.
    struct Caso { const char *nome; bool admin, medico, acesso, leitura; bool ve, edita; };
    const Caso casos[] = {
        {"administrador", true, false, false, false, true, true},
        {"médico com acesso", false, true, true, false, true, true},
        {"recepção com acesso", false, false, true, false, true, false},
        {"médico sem acesso", false, true, false, false, false, false},
        {"médico na cópia somente leitura", false, true, true, true, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        usuario(c.admin, c.medico, c.acesso, false, c.leitura);
        TFCad_Pacientes *f = abre(p);
        QTableWidget *g = f->Laboratoriais->Grade;
        // Tab 2 is the laboratory page. Without access the grid loads nothing either, so cell (1,
        // 1) stays empty.
        EXPECT_EQ(f->Pcontrol->isTabVisible(2), c.ve);
        EXPECT_EQ(celula(g, 1, 1), c.ve ? QStringLiteral("13") : QString());
        EXPECT_EQ(f->Laboratoriais->BtIncluir->isEnabled(), c.edita);
        EXPECT_EQ(g->editTriggers() != QAbstractItemView::NoEditTriggers, c.edita);
        // The save keeps what it did not load.
        f->BtConfirmar->click();
        // Whether the value was loaded or editable, the stored 13 is still there exactly once
        // after confirming.
        EXPECT_EQ(count(QStringLiteral("laboratoriais_pacientes where cod_paciente = %1 and valor = '13'").arg(p)), 1);
        // When the form stays open after confirming, it is rejected with No queued, so the next
        // case opens a fresh form.
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
    }
}

// "Excluir" acts on a date column: off while the grid has none, whoever the
// user is, and off for a user who may not change values even when it has
// some; each reason holds on its own, so a column appearing never turns it
// on for a user without the right.
TEST_F(ValoresTest, ExcluirIsOffWhileTheGridHasNoDateColumnAndForAUserWithoutTheRight)
{
    const int hb = laboratorial(QStringLiteral("HEMOGLOBINA"), 1);
    const int vazio = paciente(QStringLiteral("SEM VALORES"));
    const int cheio = paciente(QStringLiteral("COM VALORES"));
    valor(cheio, hb, "2024-01-05", "13");
    exec(QStringLiteral("insert into fisicos_pacientes (cod_paciente, cod_fisico, valor, data) "
                        "select %1, cod_fisico, '70', '2024-05-01' from fisicos where nome = 'PESO (KG)'").arg(cheio));
    // semLinha means the grid has no date column, since the patient has no values; semDireito
    // means the user may not change values.
    struct Caso { const char *nome; bool admin, medico, acesso, leitura; int p; bool semLinha, semDireito; };
    const Caso casos[] = {
        {"médico, paciente sem valores", false, true, true, false, vazio, true, false},
        {"médico, paciente com valores", false, true, true, false, cheio, false, false},
        {"recepção, paciente com valores", false, false, true, false, cheio, false, true},
        {"cópia somente leitura, paciente sem valores", false, true, true, true, vazio, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        usuario(c.admin, c.medico, c.acesso, false, c.leitura);
        TFCad_Pacientes *f = abre(c.p);
        // The laboratory and physical grids share TGrade_Valores and are checked alike; cheio has
        // one value in each.
        for (TGrade_Valores *v : {f->Laboratoriais, f->Fisicos}) {
            SCOPED_TRACE(v->Grade->objectName().toStdString());
            // isOffFor tells the reasons for a disabled button apart, so each reason is checked on
            // its own as well as the combined enabled state.
            EXPECT_EQ(ui::isOffFor(v->BtExcluir, ui::kOffNoRow), c.semLinha);
            EXPECT_EQ(ui::isOffFor(v->BtExcluir, ui::kOffNoRight), c.semDireito);
            EXPECT_EQ(ui::isOffFor(v->BtIncluir, ui::kOffNoRight), c.semDireito);
            EXPECT_EQ(v->BtExcluir->isEnabled(), !c.semLinha && !c.semDireito);
            if (c.semDireito)
                continue;
            // A new column turns it on; removing the last one turns it off.
            v->EdData->setText(QStringLiteral("01/01/2025"));
            v->BtIncluir->click();
            EXPECT_TRUE(v->BtExcluir->isEnabled());
            // Removes date columns until Excluir turns off, bounded by the starting column count.
            // For cheio that is two clicks: one drops 05/01/2024, and the next empties 01/01/2025.
            for (int n = v->Grade->columnCount(); n > 1 && v->BtExcluir->isEnabled(); --n) {
                v->Grade->setCurrentCell(1, 1);
                responder.answerYes();
                v->BtExcluir->click();
            }
            // Once the last date column is emptied, Tem_Data reports none, matching the disabled
            // button.
            EXPECT_FALSE(v->Tem_Data());
            EXPECT_FALSE(v->BtExcluir->isEnabled());
        }
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
        // Clearing drops answers and texts left by this case before the next one starts.
        responder.clear();
    }
}

TEST_F(ValoresTest, TheTestDialogAddsMovesAndDeletesOnlyOnConfirm)
{
    const int p = paciente(QStringLiteral("COM VALOR"));
    TFLaboratoriais *d = Cria_FLaboratoriais();
    // Reads the names in ordem through a new transaction, so it sees only what the dialog has
    // written to the database.
    auto nomes = [] {
        QStringList l;
        db::Transaction tr(&DmDB->Db);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select nome from laboratoriais order by ordem"));
        q.open();
        q.fetchAll();
        for (int r = 0; r < q.fetchedCount(); ++r)
            l << q.valueAt(r, 0).toString();
        return l;
    };
    // The steps taken while Mostra_Modal shows d; the value returned stands as the dialog's
    // result.
    roteiro = [&](QDialog *) {
        for (const char *n : {"UREIA", "CREATININA", "SODIO"}) {
            d->EdNome->setText(QString::fromLatin1(n));
            d->btmais->click();
        }
        // A repeated name and an empty one are each refused with one message, checked after the
        // dialog closes.
        d->EdNome->setText(QStringLiteral("UREIA"));
        d->btmais->click();
        d->EdNome->clear();
        d->btmais->click();
        // The first one up stays; SODIO goes up one place.
        DmLaboratoriais->Qy_Lista.setRecNo(1);
        d->BtSubir->click();
        DmLaboratoriais->Qy_Lista.setRecNo(3);
        d->BtSubir->click();
        EXPECT_EQ(DmLaboratoriais->Qy_Lista.field(QStringLiteral("NOME")).asString(), QStringLiteral("SODIO"));
        EXPECT_TRUE(nomes().isEmpty());  // nobody else sees them yet
        d->btconfirmar->click();
        return int(QDialog::Accepted);
    };
    Mostra_Modal(d);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Exame já existente."),
                                              QString::fromUtf8("Você deve informar o nome do exame.")}));
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("UREIA"), QStringLiteral("SODIO"), QStringLiteral("CREATININA")}));

    // Deleting a test takes its values with it; "Voltar" discards.
    exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) "
                        "select %1, cod_laboratorial, '5', '2024-01-01' from laboratoriais where nome = 'UREIA'").arg(p));
    // Voltar runs first on the same dialog. Its discarded deletion must leave UREIA at record 1
    // for the Confirmar pass.
    for (bool confirma : {false, true}) {
        SCOPED_TRACE(confirma ? "Confirmar" : "Voltar");
        roteiro = [&](QDialog *) {
            DmLaboratoriais->Qy_Lista.setRecNo(1);
            // Yes is queued before btmenos is clicked.
            responder.answerYes();
            d->btmenos->click();
            (confirma ? d->btconfirmar : d->btvoltar)->click();
            return int(QDialog::Accepted);
        };
        Mostra_Modal(d);
        EXPECT_EQ(nomes().contains(QStringLiteral("UREIA")), !confirma);
        // UREIA's one value goes with it only on Confirmar: one row remains after Voltar, none
        // after Confirmar.
        EXPECT_EQ(count(QStringLiteral("laboratoriais_pacientes")), confirma ? 0 : 1);
    }
}
