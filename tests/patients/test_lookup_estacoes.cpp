// What another workstation's patient lookup learns of this one's saves: a new
// patient, another name, plan or doctor reach it at its next look; a save that
// changes none of them (an automatic save of a phone) tells it nothing, so it
// never reloads every name for it. A plan a patient save registers on the way
// reaches its plan lookup the same way.
#include "forma_fixture.h"
#include "agenda/booking/agendamento.h"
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
        planos = std::make_unique<db::Query>(outraTrans.get());
        planos->setSql(QStringLiteral("select cod_convenio, convenio from convenios where cod_convenio >= 0 order by convenio"));
        planos->afterOpen = [this](db::Query &) { ++reaberturasPlanos; };
        outroUtil = std::make_unique<TFUtil>();
        outroUtil->SQL_Add_Combo(QStringLiteral("Pacientes"), outra.get());
        outroUtil->SQL_Add_Combo(QStringLiteral("Convenios"), planos.get());
        outroUtil->SQL_Open_Combos(QString());
        outroUtil->Reabre_Combos_Alterados();  // the baseline
        FUtil->Reabre_Combos_Alterados();
    }
    void TearDown() override
    {
        outroUtil.reset();
        planos.reset();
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
        reaberturasPlanos = 0;
        outroUtil->Reabre_Combos_Alterados();
        return valores(*outra, QStringLiteral("NOME"));
    }
    QString carimbo(const QString &tabela = QStringLiteral("PACIENTES"))
    {
        return scalar(QStringLiteral("select cast(data as varchar(30)) from atualizacoes_combos where tabela = '%1'")
                          .arg(tabela))
            .toString();
    }

    std::unique_ptr<db::Database> outraBase;
    std::unique_ptr<db::Transaction> outraTrans;
    std::unique_ptr<db::Query> outra;
    std::unique_ptr<db::Query> planos;  // the other workstation's plan lookup
    std::unique_ptr<TFUtil> outroUtil;
    int reaberturas = 0;
    int reaberturasPlanos = 0;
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
        // A save that found nothing changed wrote nothing and says nothing.
        const bool nada = QLatin1String(p.nome) == QLatin1String("an automatic save with nothing changed");
        ASSERT_EQ(f->LbErro->text(), nada ? QString() : QStringLiteral("Dados salvos automaticamente com sucesso."));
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

// The front desk registers a patient with a plan nobody registered yet: the
// save registers the plan with the patient, and another workstation's plan
// lookup (the patient list's and the day view's plan pickers) offers it at
// its next look, without anybody opening the plans' own screen.
TEST_F(LookupEstacoes, APlanRegisteredByAPatientSaveReachesTheOtherWorkstation)
{
    const int medico = insertReturningKey(
        QStringLiteral("insert into usuarios (nome, descricao, administrador) values ('DR PLANO', 'M', 'N') returning cod_usuario"));
    tempo(0);
    auto formulario = [this](bool externo, const QString &paciente, const QString &plano) {
        TFCad_Pacientes *f = novo(externo);
        f->ednome->setText(paciente);
        f->EdConvenio->setEditText(plano);
        responder.clear();
        responder.answer(ui::ModalResult::Ok);  // "Cadastrado efetuado com sucesso."
        f->BtConfirmar->click();
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
    };
    struct Caso
    {
        const char *nome;
        QString plano;
        std::function<void(const QString &plano)> grava;
    };
    const Caso casos[] = {
        {"the patient form opened from the patient list", QStringLiteral("PLANO DA FICHA"),
         [&](const QString &plano) { formulario(false, QStringLiteral("PACIENTE DA FICHA"), plano); }},
        {"the patient form opened from the booking dialog", QStringLiteral("PLANO DO CADASTRO"),
         [&](const QString &plano) { formulario(true, QStringLiteral("PACIENTE DO CADASTRO"), plano); }},
        {"the booking dialog's confirm of a new patient", QStringLiteral("PLANO DA AGENDA"),
         [&](const QString &plano) {
             TAgendamento ag(&DmDB->Db);
             ag.Inicia(-1, medico, QDateTime(), 0, 0);
             TDados_Consulta d;
             d.doctorCode = d.userCode = medico;
             d.dateTime = QDateTime(QDate::currentDate().addDays(1), QTime(9, 0));
             d.arrival = d.dateTime.date().startOfDay();
             d.dateTimeText = d.dateTime.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
             d.quick = false;
             d.patientName = QStringLiteral("PACIENTE DA AGENDA");
             d.planName = plano;
             ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), TAgendamento::Resultado::Gravado);
             ag.Descarta(false);
         }},
    };
    proximaOlhada();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(valores(*planos, QStringLiteral("CONVENIO")).contains(c.plano));
        const QString antes = carimbo(QStringLiteral("CONVENIOS"));
        c.grava(c.plano);
        ASSERT_EQ(count(QStringLiteral("convenios where convenio = '%1'").arg(c.plano)), 1);
        EXPECT_NE(carimbo(QStringLiteral("CONVENIOS")), antes);
        proximaOlhada();
        EXPECT_EQ(reaberturasPlanos, 1);
        EXPECT_TRUE(valores(*planos, QStringLiteral("CONVENIO")).contains(c.plano));
        // This workstation's own plan lookup has it as well.
        EXPECT_TRUE(valores(DmConvenios->Qy_Convenios, QStringLiteral("CONVENIO")).contains(c.plano));
    }
    outraTrans->commit();
}
