/*
 * Drives the receipts list frame FrRecibos, opened with abreFrame and shown in the main window
 * principal. A doctor sees only his receipts with no doctor column or filter, while a receptionist
 * sees all of them and can filter by doctor. The period filter takes whole days, ignores
 * half-typed dates and binds its values. Only the owning doctor may open or delete a receipt, an
 * insert from the list reloads it, and both the toolbar button and the menu item show the frame.
 * The helpers send key presses straight to a widget and read the header titles of visible columns
 * in on-screen order.
 */
#include "recibos_fixture.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "platform/ui/calcedit.h"

namespace {

// The event goes through QApplication::sendEvent, so the widget handles it at once, just as a
// typed key.
void tecla(QWidget *w, int key)
{
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Walks the header in visual order and maps each position to its logical section, so a moved
// column is listed where it is shown and hidden ones are skipped.
QStringList colunasVisiveis(ui::DataGrid *grid)
{
    QStringList out;
    QHeaderView *h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logica = h->logicalIndex(v);
        if (!h->isSectionHidden(logica))
            out << grid->model()->headerData(logica, Qt::Horizontal).toString();
    }
    return out;
}

} // namespace

TEST_F(RecibosTest, ADoctorListsOnlyHisReceiptsWithoutDoctorColumnOrFilter)
{
    recibo(drJoao, QDate(2019, 3, 2), 100, QStringLiteral("DO JOAO 1"));
    recibo(drAna, QDate(2019, 3, 3), 200, QStringLiteral("DA ANA"));
    recibo(drJoao, QDate(2019, 3, 1), 50, QStringLiteral("DO JOAO 2"));
    logIn(drJoao);
    abreFrame();
    // The list is ordered by date, so 1 March comes before 2 March whatever order the rows were
    // inserted in.
    EXPECT_EQ(pagadores(), (QStringList{QStringLiteral("DO JOAO 2"), QStringLiteral("DO JOAO 1")}));
    // The total label shows the count followed by three spaces.
    EXPECT_EQ(FrRecibos->lbtotal->text(), QStringLiteral("2   "));
    EXPECT_EQ(colunasVisiveis(FrRecibos->grid), (QStringList{QStringLiteral("Data"), QStringLiteral("Para"), QStringLiteral("Valor")}));
    EXPECT_FALSE(FrRecibos->EdMedico->isVisibleTo(FrRecibos));
    EXPECT_FALSE(FrRecibos->EdMedico->isEnabled());
    // "Limpar Pesquisa" clears the hidden filter too; he still sees only his.
    FrRecibos->BtLimpar->click();
    EXPECT_EQ(pagadores().size(), 2);

    // A receptionist sees everybody's, with the doctor column and filter.
    logIn(recepcao);
    abreFrame();
    EXPECT_EQ(pagadores(), (QStringList{QStringLiteral("DO JOAO 2"), QStringLiteral("DO JOAO 1"), QStringLiteral("DA ANA")}));
    EXPECT_EQ(colunasVisiveis(FrRecibos->grid),
              (QStringList{QStringLiteral("Data"), QStringLiteral("Médico"), QStringLiteral("Para"), QStringLiteral("Valor")}));
    EXPECT_TRUE(FrRecibos->EdMedico->isVisibleTo(FrRecibos));
    FrRecibos->EdMedico->setKeyValue(drAna);  // choosing a doctor reloads at once
    EXPECT_EQ(pagadores(), QStringList{QStringLiteral("DA ANA")});
    EXPECT_EQ(FrRecibos->lbtotal->text(), QStringLiteral("1   "));
}

TEST_F(RecibosTest, PeriodFilterTakesWholeDaysIgnoresHalfTypedDatesAndIsBound)
{
    recibo(drJoao, QDate(2019, 2, 28), 1, QStringLiteral("FEVEREIRO"));
    recibo(drJoao, QDate(2019, 3, 1), 2, QStringLiteral("PRIMEIRO DE MARCO"));
    // A receipt at 18:30 on the last day of March, which an end date compared at midnight would
    // leave out.
    DmRecibos->Insere_Altera(false, true, false, -1, -1, drJoao, 3, QDateTime(QDate(2019, 3, 31), QTime(18, 30)),
                             QStringLiteral("C"), QStringLiteral("FIM DE MARCO A NOITE"), QStringLiteral("R"),
                             QStringLiteral("A"), QString());
    recibo(drJoao, QDate(2019, 4, 1), 4, QStringLiteral("ABRIL"));
    logIn(recepcao);
    abreFrame();
    struct Caso { const char *nome; QString de, ate; QStringList esperado; };
    const Caso casos[] = {
        {"March inclusive", QStringLiteral("01/03/2019"), QStringLiteral("31/03/2019"),
         {QStringLiteral("PRIMEIRO DE MARCO"), QStringLiteral("FIM DE MARCO A NOITE")}},
        {"half-typed start is no limit", QStringLiteral("01/03/20"), QStringLiteral("31/03/2019"),
         {QStringLiteral("FEVEREIRO"), QStringLiteral("PRIMEIRO DE MARCO"), QStringLiteral("FIM DE MARCO A NOITE")}},
        {"start only", QStringLiteral("31/03/2019"), QString(),
         {QStringLiteral("FIM DE MARCO A NOITE"), QStringLiteral("ABRIL")}},
        {"no dates", QString(), QString(),
         {QStringLiteral("FEVEREIRO"), QStringLiteral("PRIMEIRO DE MARCO"), QStringLiteral("FIM DE MARCO A NOITE"), QStringLiteral("ABRIL")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FrRecibos->EdData1->setText(c.de);
        FrRecibos->EdData2->setText(c.ate);
        // Enter is sent only to the end-date field, which reloads with both dates.
        tecla(FrRecibos->EdData2, Qt::Key_Return);  // Enter in a date field reloads
        EXPECT_EQ(pagadores(), c.esperado);
        // No date value appears in the query text, so the dates are passed as bound values.
        EXPECT_FALSE(FrRecibos->Qy_Lista_Frame->sqlText().contains(QStringLiteral("2019")));
        EXPECT_TRUE(responder.texts().isEmpty());
    }
    // Nothing found: zero and the notice.
    FrRecibos->EdData1->setText(QStringLiteral("01/01/2030"));
    FrRecibos->BtPesquisar->click();
    EXPECT_EQ(FrRecibos->lbtotal->text(), QStringLiteral("0   "));
    EXPECT_TRUE(FrRecibos->EdTexto->isVisibleTo(FrRecibos));
}

TEST_F(RecibosTest, OnlyTheOwningDoctorOpensOrDeletesAReceipt)
{
    const int doJoao = recibo(drJoao, QDate(2019, 3, 2), 100, QStringLiteral("DO JOAO"));
    recibo(drAna, QDate(2019, 3, 3), 100, QStringLiteral("DA ANA"));
    const QString alterar = QStringLiteral("Apenas o médico a quem pertence o recibo pode alterá-lo.");
    const QString excluir = QStringLiteral("Apenas o médico a quem pertence o recibo pode excluí-lo.");

    // A receptionist lists every doctor's receipts but opens and deletes
    // none (a doctor never even lists another doctor's receipts).
    logIn(recepcao);
    abreFrame();
    for (const QString &para : {QStringLiteral("DO JOAO"), QStringLiteral("DA ANA")}) {
        SCOPED_TRACE(para.toStdString());
        // Moves the list's current row to this payer, so that the buttons and keys act on it.
        ASSERT_TRUE(FrRecibos->Qy_Lista_Frame->locate(QStringLiteral("PARA"), para));
        responder.clear();
        FrRecibos->BtAlterar->click();
        tecla(FrRecibos->grid, Qt::Key_Return);
        FrRecibos->BtExcluir->click();
        tecla(FrRecibos->grid, Qt::Key_Delete);
        // The button and the Enter key are both refused with the alter message, and the button and
        // the Delete key with the delete message.
        EXPECT_EQ(responder.texts(), (QStringList{alterar, alterar, excluir, excluir}));
        EXPECT_EQ(modais, 0);
        EXPECT_EQ(recibos_gravados(), 2);
    }

    // The owner opens his own, and deletes it after the question.
    logIn(drJoao);
    abreFrame();
    ASSERT_TRUE(FrRecibos->Qy_Lista_Frame->locate(QStringLiteral("PARA"), QStringLiteral("DO JOAO")));
    responder.clear();
    int aberto = -1;
    roteiro = [&](QDialog *d) {
        // Records which receipt the opened dialog was loaded with, then closes it.
        aberto = static_cast<TFCad_Recibos *>(d)->Codigo_Registro;
        return int(QDialog::Rejected);
    };
    FrRecibos->BtAlterar->click();
    EXPECT_EQ(aberto, doJoao);
    // Answers yes to the deletion question, which is the first text collected.
    responder.answerYes();
    FrRecibos->BtExcluir->click();
    EXPECT_EQ(responder.texts().first(), QStringLiteral("Você realmente deseja excluir este registro?"));
    EXPECT_EQ(count(QStringLiteral("recibos where cod_recibo = %1").arg(doJoao)), 0);
    EXPECT_EQ(recibos_gravados(), 1);
}

TEST_F(RecibosTest, NewFromTheListInsertsAReceiptThatTheListShows)
{
    logIn(drJoao);
    abreFrame();
    EXPECT_EQ(FrRecibos->lbtotal->text(), QStringLiteral("0   "));
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        // Insert from the list opens the dialog captioned "Inserir", without the print button and
        // without an appointment.
        EXPECT_EQ(d->btconfirmar->text(), QStringLiteral("Inserir"));
        EXPECT_FALSE(d->BtImprimir->isVisible());
        EXPECT_EQ(d->Cod_Agenda, -1);
        d->EdData->setDate(QDate(2019, 3, 15));
        d->EdValor->setValue(80);
        d->EdPara->setText(QStringLiteral("NOVO PAGADOR"));
        d->EdReferencia->setText(QStringLiteral("CONSULTA"));
        d->EdCidade->setText(QStringLiteral("Curitiba"));
        d->btconfirmar->click();
        return int(QDialog::Rejected);
    };
    FrRecibos->btinserir->click();
    // The writer's refresh reloads the visible frame.
    EXPECT_EQ(pagadores(), QStringList{QStringLiteral("NOVO PAGADOR")});
    // The signature was never typed, so the doctor's name prefilled on the first receipt is what
    // was stored.
    EXPECT_EQ(scalar(QStringLiteral("select assinatura from recibos")).toString(), QStringLiteral("JOAO SILVA"));
}

TEST_F(RecibosTest, ToolbarButtonAndMenuItemShowTheReceiptsFrame)
{
    recibo(drAna, QDate(2019, 3, 3), 100, QStringLiteral("DA ANA"));
    logIn(recepcao);
    // A receptionist has both the toolbar button and the menu action enabled.
    ASSERT_TRUE(principal->BtRecibos->isEnabled());
    ASSERT_TRUE(principal->Acao(QStringLiteral("Recibos1"))->isEnabled());
    principal->BtRecibos->click();
    EXPECT_EQ(principal->Frame_Visivel(), FrRecibos);
    EXPECT_EQ(principal->LbTitulo->text(), QStringLiteral("Recibos"));
    EXPECT_EQ(pagadores(), QStringList{QStringLiteral("DA ANA")});

    principal->Mostra_Frame(QStringLiteral("FrExames"));  // not hosted here: nothing changes
    // The menu action shows the receipts frame again and checks the toolbar button.
    principal->Acao(QStringLiteral("Recibos1"))->trigger();
    EXPECT_EQ(principal->Frame_Visivel(), FrRecibos);
    EXPECT_TRUE(principal->BtRecibos->isChecked());
}
