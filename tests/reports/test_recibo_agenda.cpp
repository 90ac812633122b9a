// The day view's "Recibo" on a booked appointment: the receipt dialog in
// print mode, saved and printed for that appointment.
#include "agenda/dayview_fixture.h"
#include "reports/receipts/cad_recibos.h"
#include "reports/receipts/dmrecibos.h"
#include "app/liga_recibo_agenda.h"
#include "reports/receipts/relatorios_recibos.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/lookupcombo.h"
#include <QLineEdit>
#include <vector>

// Fixture that adds the receipts data module to the day view and records every document the
// receipt viewer would show instead of displaying it.
class ReciboAgendaTest : public DayViewTest
{
protected:
    void SetUp() override
    {
        DayViewTest::SetUp();
        dmRecibos = std::make_unique<TDmRecibos>();
        // The module is owned by the unique_ptr and also published through the global DmRecibos;
        // TearDown clears the global before resetting the owner.
        DmRecibos = dmRecibos.get();
        // The receipt viewer is replaced by a lambda that stores each document, and the empty
        // callback in TearDown removes it again.
        recibos::Define_Visualizador([this](const report::Document &d) { visualizados.push_back(d); });
    }
    void TearDown() override
    {
        recibos::Define_Visualizador({});
        // The receipt form is deleted before the data module is released.
        delete FCad_Recibos;
        DmRecibos = nullptr;
        dmRecibos.reset();
        DayViewTest::TearDown();
    }
    std::unique_ptr<TDmRecibos> dmRecibos;
    std::vector<report::Document> visualizados;
};

TEST_F(ReciboAgendaTest, ReceiptButtonIssuesTheSelectedAppointmentsReceipt)
{
    const QDate hoje = QDate::currentDate();
    // The CPF is stored as plain digits, and the saved receipt is expected to carry it masked as
    // 529.982.247-25.
    const int pac = paciente(QStringLiteral("PACIENTE DA AGENDA"), {{QStringLiteral("cpf"), QStringLiteral("52998224725")}});
    // Patient code 0 makes this a free slot with nobody booked.
    const int livre = consulta(QDateTime(hoje, QTime(8, 0)), 0);
    const int marcada = consulta(QDateTime(hoje, QTime(8, 30)), pac, {{QStringLiteral("valor_consulta"), 180.0}});
    Liga_Recibo_Agenda(frame);
    entra();
    ASSERT_TRUE(DmAgenda->Qy_Lista.locate(QStringLiteral("COD_AGENDA"), livre));
    // The grid is synced after each locate so that the button's enabled state follows the current
    // row.
    frame->grid->syncFromQuery();
    EXPECT_FALSE(frame->BtGerar_Recibo->isEnabled());  // a free slot has nobody who pays

    ASSERT_TRUE(DmAgenda->Qy_Lista.locate(QStringLiteral("COD_AGENDA"), marcada));
    frame->grid->syncFromQuery();
    ASSERT_TRUE(frame->BtGerar_Recibo->isEnabled());
    QString para, referencia, caption;
    double valor = 0;
    // The prefilled fields are read before anything is typed, then the missing fields are filled
    // and Imprimir is pressed; the dialog's result is returned.
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        para = d->EdPara->text();
        referencia = d->EdReferencia->text();
        valor = d->EdValor->value();
        caption = d->btconfirmar->text();
        // Nobody is logged in as a doctor here: the doctor is picked.
        d->EdMedico->setKeyValue(medico);
        d->EdCidade->setText(QStringLiteral("Curitiba"));
        d->EdAssinatura->setText(QStringLiteral("DR HOUSE"));
        d->BtImprimir->click();
        return d->result();
    };
    frame->BtGerar_Recibo->click();
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(para, QStringLiteral("PACIENTE DA AGENDA"));
    EXPECT_EQ(referencia, QStringLiteral("CONSULTA"));
    EXPECT_DOUBLE_EQ(valor, 180);
    EXPECT_EQ(caption, QStringLiteral("Imprimir"));
    // The three columns are joined into one string, so a single scalar query checks the payer, the
    // masked CPF and the chosen doctor together.
    EXPECT_EQ(scalar(QStringLiteral("select para || '|' || cpf || '|' || cod_medico from recibos where cod_agenda = %1").arg(marcada))
                  .toString(),
              QStringLiteral("PACIENTE DA AGENDA|529.982.247-25|%1").arg(medico));
    ASSERT_EQ(visualizados.size(), 1u);
    // The value appears on page 0 in Brazilian currency format.
    EXPECT_TRUE(visualizados[0].findText(0, QStringLiteral("R$180,00")));
}
