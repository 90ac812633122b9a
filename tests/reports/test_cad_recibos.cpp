/*
 * Exercises the receipt dialog TFCad_Recibos through the RecibosTest fixture: each test logs in as
 * a doctor or a receptionist, gets the dialog from Cria_FCad_Recibos and loads it with
 * Carrega_Campos. When the test uses Mostra_Modal, the fixture's roteiro callback types into the
 * shown dialog, clicks confirm and returns the result. Messages the program shows are collected in
 * responder, and the rows are checked with recibos_gravados and scalar. The tests cover the order
 * of validation, rounding to cents, what survives between two inserts, the signature and city
 * taken from a doctor's last receipt, editing an existing receipt, and rows changed or deleted by
 * testenv::OtherWorkstation while the dialog is open.
 */
#include "recibos_fixture.h"
#include "core/controls/checkdocedit.h"
#include "core/family/insere_altera.h"
#include "core/shell/application.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include <QLabel>
#include <QLineEdit>

namespace {

// A receipt everybody would accept, typed into the dialog.
void preenche(TFCad_Recibos *d, int medico)
{
    // The doctor lookup is only set when it is enabled: a logged-in doctor gets it hidden and
    // disabled, and his receipt belongs to him through the login.
    if (d->EdMedico->isEnabled())
        d->EdMedico->setKeyValue(medico);
    // The fixed date is read back as 2019-03-15 00:00:00 from the stored row in the three-decimals
    // test.
    d->EdData->setDate(QDate(2019, 3, 15));
    d->EdValor->setValue(150);
    d->EdPara->setText(QStringLiteral("JOSE PAGADOR"));
    d->EdReferencia->setText(QStringLiteral("CONSULTA"));
    d->EdCidade->setText(QStringLiteral("Curitiba"));
    d->EdAssinatura->setText(QStringLiteral("DR JOAO SILVA"));
}

} // namespace

// Each case starts from a receipt that preenche makes valid and spoils it. One confirm must give
// exactly one message, put focus on the offending field and write no row.
TEST_F(RecibosTest, ConfirmRefusesEachMissingOrWrongFieldInOrderAndWritesNothing)
{
    // Logging in as a receptionist keeps EdMedico enabled, so the "no doctor" case can clear it.
    logIn(recepcao);
    // nome labels the trace, estraga spoils the filled dialog, mensagem is the one message
    // expected and campo picks the widget that must hold focus after confirm.
    struct Caso
    {
        const char *nome;
        std::function<void(TFCad_Recibos *)> estraga;
        QString mensagem;
        std::function<QWidget *(TFCad_Recibos *)> campo;
    };
    // Zero, negative, sub-cent and the double-failure case all expect this one text.
    const QString semValor = QStringLiteral("Você deve informar o valor do recibo.");
    const Caso casos[] = {
        {"no doctor", [](TFCad_Recibos *d) { d->EdMedico->clear(); },
         QStringLiteral("Você deve informar o médico responsável pelo recibo."), [](TFCad_Recibos *d) -> QWidget * { return d->EdMedico; }},
        {"half-typed date", [](TFCad_Recibos *d) { d->EdData->setText(QStringLiteral("31/02/2019")); },
         QStringLiteral("Data Inválida."), [](TFCad_Recibos *d) -> QWidget * { return d->EdData; }},
        {"zero", [](TFCad_Recibos *d) { d->EdValor->setValue(0); }, semValor,
         [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
        {"negative", [](TFCad_Recibos *d) { d->EdValor->setValue(-50); }, semValor,
         [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
        {"less than half a cent", [](TFCad_Recibos *d) {
             // Three decimals are needed so that 0.004 can be typed at all; rounded to cents it is
             // 0.00, which counts as no amount.
             d->EdValor->setDecimals(3);
             d->EdValor->setValue(0.004);
         }, semValor, [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
        // The words of the printed receipt stop at 4,294,967,295.99.
        {"a cent above what words can say", [](TFCad_Recibos *d) { d->EdValor->setValue(4294967296.00); },
         TDmRecibos::Texto_Valor_Maximo(), [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
        {"five billion", [](TFCad_Recibos *d) { d->EdValor->setValue(5000000000.0); },
         TDmRecibos::Texto_Valor_Maximo(), [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
        {"payer of blanks", [](TFCad_Recibos *d) { d->EdPara->setText(QStringLiteral("   ")); },
         QStringLiteral("Você deve informar para quem é o recibo."), [](TFCad_Recibos *d) -> QWidget * { return d->EdPara; }},
        {"no reference", [](TFCad_Recibos *d) { d->EdReferencia->clear(); },
         QStringLiteral("Você deve informar à que é referente o recibo."),
         [](TFCad_Recibos *d) -> QWidget * { return d->EdReferencia; }},
        {"no city", [](TFCad_Recibos *d) { d->EdCidade->setText(QStringLiteral(" ")); },
         QStringLiteral("Você deve informar a cidade no recibo."), [](TFCad_Recibos *d) -> QWidget * { return d->EdCidade; }},
        {"no signature name", [](TFCad_Recibos *d) { d->EdAssinatura->clear(); },
         QStringLiteral("Você deve informar o nome para a asssinatura do recibo."),
         [](TFCad_Recibos *d) -> QWidget * { return d->EdAssinatura; }},
        // Two failures at once: the first in the dialog's order is told.
        {"no value and no payer", [](TFCad_Recibos *d) {
             d->EdValor->setValue(0);
             d->EdPara->clear();
         }, semValor, [](TFCad_Recibos *d) -> QWidget * { return d->EdValor; }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared per case so that each case's messages are compared alone.
        responder.clear();
        TFCad_Recibos *d = Cria_FCad_Recibos();
        // Resets to two decimals so that the three set by the sub-cent case cannot carry into a
        // later case.
        d->EdValor->setDecimals(2);
        // Loads a new receipt with key -1 and the confirm button captioned "Inserir".
        d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
        QWidget *foco = nullptr;
        // Fills the dialog, applies the case's damage and confirms, all while the dialog is shown.
        // Returning Rejected then closes it without a second save.
        roteiro = [&](QDialog *) {
            preenche(d, drJoao);
            c.estraga(d);
            d->btconfirmar->click();
            // Focus is read inside the callback, while the dialog is still shown, because the
            // confirm's validation is what moved it.
            foco = d->focusWidget();
            return int(QDialog::Rejected);
        };
        Mostra_Modal(d);
        // A single-element list proves validation stops at the first failure instead of telling
        // all of them.
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
        EXPECT_EQ(foco, c.campo(d));
        EXPECT_FALSE(d->Salvou);
        EXPECT_EQ(recibos_gravados(), 0);
    }
}

// The amount typed with three decimals is rounded to cents before it is written, and every other
// field is stored as typed, with the CPF formatted.
TEST_F(RecibosTest, ThreeDecimalsAreStoredAsCentsAndTheDialogWritesWhatWasTyped)
{
    logIn(recepcao);
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    roteiro = [&](QDialog *) {
        preenche(d, drAna);
        d->EdValor->setDecimals(3);
        // 99.996 rounded to two decimals is 100.00, which is the value asserted below.
        d->EdValor->setValue(99.996);
        // The CPF is typed as bare digits and is stored with dots and dash as 529.982.247-25.
        d->EdCPF->setText(QStringLiteral("52998224725"));
        d->btconfirmar->click();
        return int(QDialog::Rejected);
    };
    Mostra_Modal(d);
    // A successful insert tells the user it was saved.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_TRUE(d->Salvou);
    ASSERT_EQ(recibos_gravados(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor from recibos")).toDouble(), 100.0);
    // One concatenated query checks the doctor, the appointment code, all the texts, the CPF and
    // the date in a single comparison. Cod_agenda is -1 because the insert did not start from an
    // appointment, and the date is stored at midnight.
    EXPECT_EQ(scalar(QStringLiteral("select cod_medico || '|' || cod_agenda || '|' || para || '|' || referencia || '|' || cidade || '|' || assinatura || '|' || cpf || '|' || cast(data as varchar(30)) from recibos"))
                  .toString(),
              QStringLiteral("%1|-1|JOSE PAGADOR|CONSULTA|Curitiba|DR JOAO SILVA|529.982.247-25|2019-03-15 00:00:00.0000").arg(drAna));
    // Puts EdValor back to two decimals so that later tests reusing the dialog see the usual
    // format.
    d->EdValor->setDecimals(2);
}

// After a successful insert the dialog stays ready for the next receipt. Payer, amount, city and
// signature remain, the CPF and reference are cleared, and the date returns to today.
TEST_F(RecibosTest, TwoReceiptsInARowKeepPayerValueCityAndSignature)
{
    logIn(drJoao);
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    QString cpfDepois, refDepois, paraDepois, cidadeDepois, assinaDepois;
    double valorDepois = 0;
    QDate dataDepois;
    roteiro = [&](QDialog *) {
        // The doctor comes from the login here, so preenche leaves the disabled lookup alone.
        preenche(d, drJoao);
        d->EdCPF->setText(QStringLiteral("529.982.247-25"));
        d->btconfirmar->click();
        // These fields are read between the two confirms, which is the state a second receipt
        // starts from.
        cpfDepois = d->EdCPF->text();
        refDepois = d->EdReferencia->text();
        paraDepois = d->EdPara->text();
        valorDepois = d->EdValor->value();
        cidadeDepois = d->EdCidade->text();
        assinaDepois = d->EdAssinatura->text();
        dataDepois = d->EdData->date();
        // The second receipt differs from the first only in its reference, because the CPF was
        // already cleared by the first confirm.
        d->EdReferencia->setText(QStringLiteral("RETORNO"));
        d->btconfirmar->click();
        return int(QDialog::Rejected);
    };
    Mostra_Modal(d);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Cadastrado efetuado com sucesso."),
                                              QStringLiteral("Cadastrado efetuado com sucesso.")}));
    EXPECT_EQ(paraDepois, QStringLiteral("JOSE PAGADOR"));
    EXPECT_DOUBLE_EQ(valorDepois, 150);
    EXPECT_EQ(cidadeDepois, QStringLiteral("Curitiba"));
    EXPECT_EQ(assinaDepois, QStringLiteral("DR JOAO SILVA"));
    EXPECT_EQ(dataDepois, QDate::currentDate());
    // On failure, prints the CPF text that was left in the masked field.
    EXPECT_TRUE(d->EdCPF->isEmptyMasked()) << cpfDepois.toStdString();
    EXPECT_TRUE(refDepois.isEmpty());
    EXPECT_EQ(recibos_gravados(), 2);
    // The second receipt is a new row, without the CPF of the first.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from recibos where referencia = 'RETORNO' and cpf = '' and cod_medico = %1").arg(drJoao))
                  .toInt(),
              1);
}

// The first opening finds no receipt for the doctor, so the signature is filled with his name and
// the city is empty. After a receipt exists, reloading takes both from it.
TEST_F(RecibosTest, ADoctorsFirstReceiptIsSignedWithHisNameAndTheNextCopiesSignatureAndCity)
{
    logIn(drJoao);
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    QString assinatura, cidade;
    bool lookupVisivel = true;
    roteiro = [&](QDialog *) {
        assinatura = d->EdAssinatura->text();
        cidade = d->EdCidade->text();
        // Either visibility or enablement of the lookup fails the check, since a doctor must not
        // choose another doctor.
        lookupVisivel = d->EdMedico->isVisible() || d->EdMedico->isEnabled();
        return int(QDialog::Rejected);
    };
    Mostra_Modal(d);
    EXPECT_EQ(assinatura, QStringLiteral("JOAO SILVA"));
    EXPECT_TRUE(cidade.isEmpty());
    EXPECT_FALSE(lookupVisivel);

    // Seeds a receipt whose signature and city differ from the doctor's name, so the reload must
    // take them from this receipt.
    recibo(drJoao, QDate(2019, 3, 1), 10, QStringLiteral("X"), QStringLiteral("DR. JOAO S. SILVA"), QStringLiteral("Maringá"));
    // Both fields are cleared first, so the values asserted after reloading can only come from
    // Carrega_Campos.
    d->EdAssinatura->clear();
    d->EdCidade->clear();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    // The roteiro from the first opening is still set, and it captures the fields again.
    Mostra_Modal(d);
    EXPECT_EQ(assinatura, QStringLiteral("DR. JOAO S. SILVA"));
    EXPECT_EQ(cidade, QStringLiteral("Maringá"));
}

// For a receptionist the doctor is chosen in the dialog, and choosing one fills signature and city
// at once from that doctor's newest receipt.
TEST_F(RecibosTest, AReceptionistPicksTheDoctorAndGetsHisLastSignatureAndCity)
{
    logIn(recepcao);
    recibo(drAna, QDate(2019, 3, 1), 10, QStringLiteral("X"), QStringLiteral("DRA ANA COSTA"), QStringLiteral("Londrina"));
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    roteiro = [&](QDialog *) {
        EXPECT_TRUE(d->EdMedico->isVisible());
        EXPECT_TRUE(d->EdMedico->isEnabled());
        // The lookup starts without a doctor, so nothing is prefilled before a choice.
        EXPECT_FALSE(d->EdMedico->hasValue());
        d->EdMedico->setKeyValue(drAna);
        EXPECT_EQ(d->EdAssinatura->text(), QStringLiteral("DRA ANA COSTA"));
        EXPECT_EQ(d->EdCidade->text(), QStringLiteral("Londrina"));
        // A doctor without receipts: both come back empty, and a receptionist
        // is not a doctor who signs.
        d->EdMedico->setKeyValue(drJoao);
        EXPECT_EQ(d->EdAssinatura->text(), QString());
        EXPECT_EQ(d->EdCidade->text(), QString());
        return int(QDialog::Rejected);
    };
    Mostra_Modal(d);
    // modais counts the dialogs the fixture showed, and only this one was opened.
    EXPECT_EQ(modais, 1);
}

// Opening a stored receipt shows its own values. The doctor's newer receipt, with another
// signature and city, must not replace them, and saving keeps the appointment code.
TEST_F(RecibosTest, OpeningAReceiptLoadsItWithoutTheDoctorsLastValuesOverwritingIt)
{
    logIn(drJoao);
    // Writes a receipt with appointment 77 directly through the writer and keeps the returned key.
    const int key = DmRecibos->Insere_Altera(false, true, false, -1, 77, drJoao, 321.5,
                                             QDateTime(QDate(2019, 2, 10), QTime(0, 0)), QStringLiteral("Ponta Grossa"),
                                             QStringLiteral("ANTIGO PAGADOR"), QStringLiteral("EXAME"),
                                             QStringLiteral("ASSINATURA ANTIGA"), QStringLiteral("529.982.247-25"));
    // A newer receipt of the same doctor supplies a different last signature and city, which the
    // load must ignore.
    recibo(drJoao, QDate(2019, 3, 1), 10, QStringLiteral("NOVO"), QStringLiteral("ASSINATURA NOVA"), QStringLiteral("Curitiba"));
    TFCad_Recibos *d = Cria_FCad_Recibos();
    // Loads the existing key with the confirm captioned "Alterar".
    d->Carrega_Campos(false, true, false, key, QStringLiteral("Alterar"));
    EXPECT_EQ(d->Cod_Agenda, 77);
    EXPECT_EQ(d->EdPara->text(), QStringLiteral("ANTIGO PAGADOR"));
    EXPECT_EQ(d->EdAssinatura->text(), QStringLiteral("ASSINATURA ANTIGA"));
    EXPECT_EQ(d->EdCidade->text(), QStringLiteral("Ponta Grossa"));
    EXPECT_EQ(d->EdCPF->text(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(d->EdData->date(), QDate(2019, 2, 10));
    EXPECT_DOUBLE_EQ(d->EdValor->value(), 321.5);
    roteiro = [&](QDialog *) {
        d->EdPara->setText(QStringLiteral("PAGADOR CORRIGIDO"));
        d->btconfirmar->click();
        // Returns the dialog's own result, so Mostra_Modal reports what the confirm set.
        return d->result();
    };
    EXPECT_EQ(Mostra_Modal(d), int(QDialog::Accepted));
    // An update shows no message, unlike an insert.
    EXPECT_TRUE(responder.texts().isEmpty());
    // Still two rows, so the confirm updated the receipt instead of inserting one.
    EXPECT_EQ(recibos_gravados(), 2);
    // The update keeps the appointment the receipt came from.
    EXPECT_EQ(scalar(QStringLiteral("select para || '|' || cod_agenda from recibos where cod_recibo = %1").arg(key)).toString(),
              QStringLiteral("PAGADOR CORRIGIDO|77"));
}

TEST_F(RecibosTest, ListCommandsNeverTakeASlotPatientAsThePayer)
{
    logIn(drJoao);
    // Seed patients that are no payer: the free slot, the reserved and the
    // unregistered one; the reserved one has a name.
    for (int codigo : {0, -2, -3}) {
        SCOPED_TRACE(codigo);
        TFCad_Recibos *d = Cria_FCad_Recibos();
        d->EdPara->setText(QStringLiteral("DE ANTES"));
        // The payer field is pre-set so that a load which leaves it untouched would show through.
        // The last argument runs over 0, -2 and -3.
        d->Carrega_Campos(true, false, true, -1, 55, QStringLiteral("Imprimir"), 90, codigo);
        EXPECT_TRUE(d->EdPara->text().isEmpty());
        EXPECT_TRUE(d->EdCPF->isEmptyMasked());
    }
}

// The other workstation deletes the receipt after it is loaded here. The confirm must tell the
// user, write nothing, leave the typed payer on screen and not leave Trans_Up active.
TEST_F(RecibosTest, AlteringAReceiptAnotherWorkstationDeletedIsToldAndKeepsTheDialogOpen)
{
    logIn(drJoao);
    const int key = recibo(drJoao, QDate(2019, 2, 10), 80, QStringLiteral("PAGADOR"));
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(false, true, false, key, QStringLiteral("Alterar"));
    // While the receipt is open here, another workstation deletes it.
    testenv::OtherWorkstation outra(path);
    // Runs in a separate connection and commits, so the delete is visible to this dialog's save.
    outra.execute(QStringLiteral("delete from recibos where cod_recibo = %1").arg(key));
    outra.transaction.commit();
    // As in the program: the confirm's error reaches the application's handler.
    ui::setErrorHandler(&TApplication::Trata_Erro);
    roteiro = [&](QDialog *) {
        d->EdPara->setText(QStringLiteral("PAGADOR CORRIGIDO"));
        d->btconfirmar->click();
        return d->result();
    };
    const int resultado = Mostra_Modal(d);
    // Removes the handler again so that later tests do not route their errors through the
    // application.
    ui::setErrorHandler({});
    EXPECT_NE(resultado, int(QDialog::Accepted));
    EXPECT_FALSE(d->Salvou);
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("Este recibo foi excluído em outro computador; nada foi gravado.")});
    EXPECT_EQ(d->EdPara->text(), QStringLiteral("PAGADOR CORRIGIDO"));
    // Zero rows: the deleted receipt was not written back by the failed update.
    EXPECT_EQ(recibos_gravados(), 0);
    EXPECT_FALSE(DmDB->Trans_Up.active());
}

// A receipt altered while another workstation changed it: a field only the
// other changed keeps its change (the amount, which the dialog holds as the
// text "150,00", counts as the stored 150); the same field changed at both
// refuses the save in words, shows what is stored, keeps the typed amount
// marked, and the second confirm writes it.
TEST_F(RecibosTest, AnAlteredReceiptKeepsWhatAnotherWorkstationChanged)
{
    logIn(drJoao);
    // The dialog holds the amount as text with comma decimals and dot thousands, and
    // sameColumnValue compares that text with the stored number. 150,00 equals 150, 1.234,56
    // equals 1234.56, and 180,00 differs from 150.
    EXPECT_TRUE(db::sameColumnValue(QStringLiteral("150,00"), 150.0));
    EXPECT_TRUE(db::sameColumnValue(QStringLiteral("1.234,56"), 1234.56));
    EXPECT_FALSE(db::sameColumnValue(QStringLiteral("180,00"), 150.0));
    // Each call opens a separate connection, runs the statement and commits it, acting as the
    // other workstation.
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    // Reads one column of one receipt by key.
    auto campo = [this](const char *coluna, int key) {
        return scalar(QStringLiteral("select %1 from recibos where cod_recibo = %2").arg(QLatin1String(coluna)).arg(key));
    };
    TFCad_Recibos *d = Cria_FCad_Recibos();
    // abre reloads the receipt and shows the dialog without a modal loop, so the test can click
    // confirm and inspect it directly. It also checks that the amount starts as "150,00".
    auto abre = [&](int key) {
        responder.clear();
        d->Carrega_Campos(false, true, false, key, QStringLiteral("Alterar"));
        d->show();
        EXPECT_EQ(d->EdValor->text(), QStringLiteral("150,00"));
    };
    {
        SCOPED_TRACE("the amount and CPF changed elsewhere, the payer here: both kept");
        const int key = recibo(drJoao, QDate(2019, 2, 10), 150, QStringLiteral("PAGADOR"));
        abre(key);
        // The other workstation changes amount and CPF, while this dialog changes only the payer,
        // so there is no field changed at both.
        outra(QStringLiteral("update recibos set valor = 180, cpf = '529.982.247-25' where cod_recibo = %1").arg(key));
        d->EdPara->setText(QStringLiteral("OUTRO PAGADOR"));
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        // The dialog still shows "150,00", which equals the loaded 150, so its amount counts as
        // unchanged and the other's 180 stays.
        EXPECT_DOUBLE_EQ(campo("valor", key).toDouble(), 180.0);
        EXPECT_EQ(campo("cpf", key).toString(), QStringLiteral("529.982.247-25"));
        EXPECT_EQ(campo("para", key).toString(), QStringLiteral("OUTRO PAGADOR"));
    }
    {
        SCOPED_TRACE("the amount changed at both: refused in words, the typed amount kept and marked");
        const int key = recibo(drJoao, QDate(2019, 2, 10), 150, QStringLiteral("PAGADOR"));
        abre(key);
        // Both workstations change the amount; the payer is changed only on the other one.
        outra(QStringLiteral("update recibos set valor = 180, para = 'PAGADOR DE B' where cod_recibo = %1").arg(key));
        d->EdValor->setValue(200);
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(),
                  QStringList{QString::fromUtf8("Este recibo foi alterado em outro computador; nada foi gravado. "
                                                "Alterado nos dois computadores: Valor (gravado lá: 180,00). O que "
                                                "você digitou continua marcado na tela, ao lado do que foi gravado "
                                                "lá; confirme de novo para gravar o seu, ou fique com o que foi "
                                                "gravado lá.")});
        EXPECT_FALSE(d->Salvou);
        // The refused save keeps the dialog open with the typed 200 marked next to the stored
        // value.
        EXPECT_TRUE(d->isVisible());
        EXPECT_DOUBLE_EQ(campo("valor", key).toDouble(), 180.0);
        EXPECT_DOUBLE_EQ(d->EdValor->value(), 200.0);
        EXPECT_TRUE(ui::isConflictMarked(d->EdValor));
        // What only the other changed shows as stored there.
        EXPECT_EQ(d->EdPara->text(), QStringLiteral("PAGADOR DE B"));
        // Cleared so that the second confirm's messages are checked alone.
        responder.clear();
        // The second confirm writes the typed 200. The payer already shows the other's value, so
        // it stays as stored there.
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        EXPECT_DOUBLE_EQ(campo("valor", key).toDouble(), 200.0);
        EXPECT_EQ(campo("para", key).toString(), QStringLiteral("PAGADOR DE B"));
    }
}
