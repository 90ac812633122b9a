// What another workstation's patient lookup learns of this one's saves: a new
// patient, another name, plan or doctor reach it at its next look; a save that
// changes none of them (an automatic save of a phone) tells it nothing, so it
// never reloads every name for it.
#include "forma_fixture.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/maskedit.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace {

class LookupEstacoes : public FormaPacienteTest
{
protected:
    void SetUp() override
    {
        FormaPacienteTest::SetUp();
        // The other workstation: its own connection and registry, with the
        // patient lookup as the program registers it.
        outraBase = testenv::secondConnection(path);
        outraTrans = std::make_unique<db::Transaction>(outraBase.get());
        outraTrans->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        outraTrans->setReadOnly(true);
        outra = std::make_unique<db::Query>(outraTrans.get());
        outra->setSql(QStringLiteral("select p.cod, p.nome from pacientes p where p.cod > 0 order by p.nome"));
        outra->afterOpen = [this](db::Query &) { ++reaberturas; };
        outroUtil = std::make_unique<TFUtil>();
        outroUtil->SQL_Add_Combo(QStringLiteral("Pacientes"), outra.get());
        outroUtil->SQL_Open_Combos(QString());
        outroUtil->Reabre_Combos_Alterados();  // the baseline
        FUtil->Reabre_Combos_Alterados();
    }
    void TearDown() override
    {
        outroUtil.reset();
        outra.reset();
        outraTrans.reset();
        outraBase.reset();
        FormaPacienteTest::TearDown();
    }
    // The other workstation's next look (F5 or its half-minute timer): the
    // names its lookup offers then, and whether it reloaded them.
    QStringList proximaOlhada()
    {
        reaberturas = 0;
        outroUtil->Reabre_Combos_Alterados();
        return valores(*outra, QStringLiteral("NOME"));
    }
    QString carimbo()
    {
        return scalar(QStringLiteral("select cast(data as varchar(30)) from atualizacoes_combos where tabela = 'PACIENTES'"))
            .toString();
    }

    std::unique_ptr<db::Database> outraBase;
    std::unique_ptr<db::Transaction> outraTrans;
    std::unique_ptr<db::Query> outra;
    std::unique_ptr<TFUtil> outroUtil;
    int reaberturas = 0;
};

} // namespace

TEST_F(LookupEstacoes, ANewPatientReachesTheOtherWorkstationAndAPhoneChangeDoesNot)
{
    ASSERT_TRUE(proximaOlhada().isEmpty());
    EXPECT_EQ(reaberturas, 0);
    tempo(60);
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("RECEPCAO NOVO"));
    f->EdConvenio->setEditText(QStringLiteral("PARTICULAR"));

    struct Passo
    {
        const char *nome;
        std::function<void()> muda;
        bool avisa;
        QStringList nomes;
    };
    const Passo passos[] = {
        {"the automatic save that inserts the patient", [] {}, true, {QStringLiteral("RECEPCAO NOVO")}},
        {"an automatic save of the phone only", [f] { f->EdFone->setText(QStringLiteral("(11)987654321")); }, false,
         {QStringLiteral("RECEPCAO NOVO")}},
        {"an automatic save with nothing changed", [] {}, false, {QStringLiteral("RECEPCAO NOVO")}},
        {"an automatic save of another name", [f] { f->ednome->setText(QStringLiteral("RECEPCAO NOME")); }, true,
         {QStringLiteral("RECEPCAO NOME")}},
        {"an automatic save of another plan", [f] { f->EdConvenio->setEditText(QStringLiteral("UNIMED")); }, true,
         {QStringLiteral("RECEPCAO NOME")}},
    };
    for (const Passo &p : passos) {
        SCOPED_TRACE(p.nome);
        const QString antes = carimbo();
        p.muda();
        f->Timer_SalvarTimer();
        ASSERT_EQ(f->LbErro->text(), QStringLiteral("Dados salvos automaticamente com sucesso."));
        EXPECT_EQ(carimbo() != antes, p.avisa);
        EXPECT_EQ(proximaOlhada(), p.nomes);
        EXPECT_EQ(reaberturas, p.avisa ? 1 : 0);
    }
    responder.answerNo();
    f->reject();

    // A manual save of a new patient from the patient list.
    f = novo();
    f->ednome->setText(QStringLiteral("BALCAO"));
    f->EdConvenio->setEditText(QStringLiteral("PARTICULAR"));
    responder.clear();
    responder.answer(ui::ModalResult::Ok);  // "Cadastrado efetuado com sucesso."
    f->BtConfirmar->click();
    EXPECT_EQ(proximaOlhada(), (QStringList{QStringLiteral("BALCAO"), QStringLiteral("RECEPCAO NOME")}));
    EXPECT_EQ(reaberturas, 1);
    responder.answerNo();
    f->reject();
    outraTrans->commit();
}
