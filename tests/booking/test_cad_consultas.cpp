// The booking dialog as the front desk uses it: loading a slot or an
// appointment, the confirmation's checks and messages in order, booking,
// transferring, leaving with "Voltar", the exams and the Vorn push.
#include "booking_fixture.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/dmagenda.h"
#include "clinical/dmexames.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/agendastate.h"
#include "core/shell/startup.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "core/users/dmusuarios.h"
#include "patients/dmvorn.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/rowdetail.h"
#include "platform/ui/typeahead.h"
#include "tests/support/vornenv.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// What the user reads of a patient deleted at another workstation.
const QString kPacienteExcluido = QString::fromUtf8("Este paciente foi excluído em outro computador; nada foi gravado.");

class DialogoTest : public BookingTest
{
protected:
    void SetUp() override
    {
        BookingTest::SetUp();
        usuarios = std::make_unique<TDmUsuarios>();
        DmUsuarios = usuarios.get();
        agenda = std::make_unique<TDmAgenda>();
        DmAgenda = agenda.get();
        examesDm = std::make_unique<TDmExames>();
        DmExames = examesDm.get();
        for (db::Query *q : {&DmUsuarios->Qy_Medicos, &DmAgenda->Qy_Situacoes, &DmAgenda->Qy_formas_pag, &DmExames->Qy_Exames})
            q->open();
        Agenda_Estado()->Reinicia();
        Agenda_Estado()->Define_Medico(medico);
        Agenda_Estado()->Define_Data(dia);
        // The logged user is the doctor, who may book.
        session().Usuario_Logado.Cod = medico;
        session().Usuario_Logado.Acesso_Agendar = true;
        session().Vorn_Configurado = [this] { return vornLigado; };
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        Define_Executor_Modal({});
        delete FCad_Consultas;
        session().Vorn_Configurado = {};
        session() = Session();
        TFCad_Consultas::Cadastro_Paciente = {};
        Agenda_Estado()->Reinicia();
        DmExames = nullptr;
        examesDm.reset();
        DmAgenda = nullptr;
        agenda.reset();
        DmUsuarios = nullptr;
        usuarios.reset();
        if (vorn) {
            DmVorn = nullptr;
            vorn.reset();
        }
        BookingTest::TearDown();
    }

    // The dialog open on an appointment or new, shown as the day view shows it.
    TFCad_Consultas *abre(int codigo, const QString &modo)
    {
        TFCad_Consultas *f = Cria_FCad_Consultas();
        f->Carrega_Campos(false, codigo <= 0, codigo <= 0, codigo, medico, modo);
        f->show();
        return f;
    }

    void preenche(TFCad_Consultas *f, const QString &hora, const QString &nome)
    {
        f->EdHora->setText(hora);
        f->EdPaciente_rapido->setText(nome);
    }

    // The exam names the dialog's list shows, in order.
    static QStringList Grid_Nomes(TFCad_Consultas *f)
    {
        db::Query &q = f->Agendamento.Qy_exames;
        QStringList out;
        if (!q.active())
            return out;
        q.fetchAll();
        const int n = q.fieldIndex(QStringLiteral("NOME"));
        for (int r = 0; r < q.fetchedCount(); ++r)
            out << q.valueAt(r, n).toString();
        return out;
    }

    void incluiExame(TFCad_Consultas *f, int exame)
    {
        f->EdExame->setKeyValue(exame);
        f->Btincluir_ExameClick();
    }

    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmAgenda> agenda;
    std::unique_ptr<TDmExames> examesDm;
    std::unique_ptr<TDmVorn> vorn;
    bool vornLigado = false;
    std::function<int(QDialog *)> roteiro;
    int modais = 0;
};

TEST_F(DialogoTest, OpeningShowsTheSlotOrTheAppointmentInItsMode)
{
    const int slot = livre(as(8));
    const int rapido = livre(as(9));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO', fone = '(41)111112222', celular = '(41)933334444',"
                        " fones_antigo = 'ANTIGO' where cod_agenda = %1").arg(rapido));
    const int maria = paciente(QStringLiteral("MARIA"));
    exec(QStringLiteral("update pacientes set fones_antigo = 'VELHO', celular = '(41)955556666', lista_negra = 'S' where cod = %1").arg(maria));
    const int registrado = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = %1, valor_consulta = 99, compareceu = 'S' where cod_agenda = %2").arg(maria).arg(registrado));

    struct Caso { const char *nome; int cod; bool rapido; QString paciente; QString fone; QString celular; QString antigo; double valor; bool rosa; };
    const Caso casos[] = {
        {"horário livre", slot, true, QString(), QStringLiteral("(  )         "), QStringLiteral("(  )         "), QString(), 250, false},
        {"não cadastrado", rapido, true, QStringLiteral("JOAO"), QStringLiteral("(41)111112222"), QStringLiteral("(41)933334444"), QStringLiteral("ANTIGO"), 0, false},
        {"cadastrado, lista negra", registrado, false, QStringLiteral("MARIA"), QStringLiteral("(41)33334444 "), QStringLiteral("(41)955556666"), QStringLiteral("VELHO"), 99, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TFCad_Consultas *f = abre(c.cod, QStringLiteral("Alterar"));
        EXPECT_EQ(f->ckRapido->isChecked(), c.rapido);
        EXPECT_EQ(f->EdPaciente_rapido->isVisibleTo(f), c.rapido);
        EXPECT_EQ(f->EdPaciente->isVisibleTo(f), !c.rapido);
        EXPECT_EQ(c.rapido ? f->EdPaciente_rapido->text() : f->EdPaciente->currentText(), c.paciente);
        EXPECT_EQ(f->EdFone->text(), c.fone);
        EXPECT_EQ(f->EdCelular->text(), c.celular);
        EXPECT_EQ(f->EdFones_Antigo->text(), c.antigo);
        EXPECT_DOUBLE_EQ(f->EdValor->value(), c.valor);
        EXPECT_EQ(f->palette().color(QPalette::Window) == QColor(255, 210, 210), c.rosa);
        EXPECT_EQ(f->EdData->date(), dia);
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(c.cod)).toString(), QStringLiteral("S"));
        f->BtVoltarClick();
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(c.cod)).toString(), QStringLiteral("N"));
    }
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
}

// On the read-only copy an appointment opens to be read: no in-use mark is
// written on opening nor cleared on leaving, and on the copy itself (whose
// every write the engine refuses) opening and leaving show nothing at all.
TEST_F(DialogoTest, OnTheReadOnlyCopyAnAppointmentOpensToBeReadWithoutMarkingIt)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    session().Somente_Leitura = true;
    FUtil->Tratamento_Somente_Leitura = [](QWidget *f) { TFUtil_Frames::Desabilita_Botoes_Alteracao(f); };
    for (bool bancoSomenteLeitura : {false, true}) {
        SCOPED_TRACE(bancoSomenteLeitura ? "the copy refuses writes" : "the copy takes writes");
        const int c = livre(as(bancoSomenteLeitura ? 11 : 10));
        exec(QStringLiteral("update agenda set cod_paciente = %1, valor_consulta = 99 where cod_agenda = %2").arg(maria).arg(c));
        DmDB->Db.setReadOnly(bancoSomenteLeitura);
        TFCad_Consultas *f = nullptr;
        try {
            f = abre(c, QStringLiteral("Alterar"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "opening failed: " << e.what();
        }
        if (!f) {
            DmDB->Db.setReadOnly(false);
            continue;
        }
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->EdPaciente->currentText(), QStringLiteral("MARIA"));
        EXPECT_DOUBLE_EQ(f->EdValor->value(), 99);
        EXPECT_FALSE(f->BtConfirmar->isEnabled());
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(c)).toString(), QStringLiteral("N"));
        try {
            f->BtVoltarClick();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "leaving failed: " << e.what();
        }
        EXPECT_FALSE(f->isVisible());
        DmDB->Db.setReadOnly(false);
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(c)).toString(), QStringLiteral("N"));
        EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
        responder.clear();
    }
}

TEST_F(DialogoTest, TheConfirmationChecksRunInOrderAndStopAtTheFirst)
{
    const int sms = scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = 'CONFIRMADO SMS'")).toInt();
    struct Caso { const char *mensagem; std::function<void(TFCad_Consultas *)> estraga; QString foco; };
    const QList<Caso> casos = {
        {"Você digitou uma data inválida.", [](TFCad_Consultas *f) { f->EdData->clear(); }, QStringLiteral("EdData")},
        {"Você digitou uma hora inválida.", [](TFCad_Consultas *f) { f->EdHora->setText(QStringLiteral("25:00")); }, QStringLiteral("EdHora")},
        {"Você digitou uma hora de chegada inválida.", [](TFCad_Consultas *f) { f->EdHora_Chegada->setText(QStringLiteral("99:99")); }, QStringLiteral("EdHora_Chegada")},
        {"Você deve informar o DDD do telefone.", [](TFCad_Consultas *f) { f->EdFone->setText(QStringLiteral("(  )33334444")); }, QStringLiteral("EdFone")},
        {"Você deve informar o DDD do celular.", [](TFCad_Consultas *f) { f->EdCelular->setText(QStringLiteral("(  )999990000")); }, QStringLiteral("EdCelular")},
        {"Você deve informar um paciente.", [](TFCad_Consultas *f) { f->EdPaciente_rapido->clear(); }, QStringLiteral("EdPaciente_rapido")},
        {"Você não pode mudar a situação de um agendamento para CONFIRMADO SMS ou CANCELADO SMS.",
         [sms](TFCad_Consultas *f) { f->EdSituacao->setKeyValue(sms); }, QStringLiteral("EdSituacao")},
    };
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem);
        responder.clear();
        preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA"));
        f->EdData->setDate(dia);
        f->EdHora_Chegada->clear();
        f->EdFone->clear();
        f->EdCelular->clear();
        // A later fault too (the last check's): only the first one is told.
        f->EdSituacao->setKeyValue(sms);
        c.estraga(f);
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(responder.shown().value(0).type, ui::MsgType::Information);
        EXPECT_EQ(f->focusWidget() ? f->focusWidget()->objectName() : QString(), c.foco);
    }
    EXPECT_EQ(count(QStringLiteral("agenda")), 0);
    // Without a doctor nothing else is checked.
    responder.clear();
    f->EdMedico->clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar o médico.")});
}

TEST_F(DialogoTest, BookingFromNovoSaysSoAndClearsForTheNextWithTheExamsKept)
{
    const int slot = livre(as(8));
    session().Usuario_Logado.Acesso_Agendar = true;
    roteiro = [this](QDialog *d) {
        auto *f = static_cast<TFCad_Consultas *>(d);
        preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA"));
        f->EdFone->setText(QStringLiteral("(41)33221100"));
        incluiExame(f, ecg);
        incluiExame(f, holter);
        f->BtConfirmarClick();
        // Cleared and ready for the next one, which gets none of those exams.
        EXPECT_EQ(f->Codigo_Registro, -1);
        EXPECT_TRUE(f->EdPaciente_rapido->text().isEmpty());
        EXPECT_TRUE(f->EdHora->isEmptyMasked());
        EXPECT_EQ(f->Agendamento.Exames_Pendentes(), 0);
        preenche(f, QStringLiteral("08:00"), QStringLiteral("BRUNO"));
        f->BtConfirmarClick();
        preenche(f, QStringLiteral("09:00"), QStringLiteral("BRUNO"));
        f->BtConfirmarClick();
        f->BtVoltarClick();
        return int(QDialog::Accepted);
    };
    Consultas_Novo(medico);
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Consulta cadastrada com sucesso."),
                                              QStringLiteral("Já há um paciente marcado neste horário."),
                                              QStringLiteral("Consulta cadastrada com sucesso.")}));
    EXPECT_EQ(linha(slot), QStringLiteral("-3|ANA|0|-1"));
    EXPECT_EQ(exames(slot), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    const int bruno = scalar(QStringLiteral("select cod_agenda from agenda where paciente = 'BRUNO'")).toInt();
    EXPECT_EQ(exames(bruno), QStringList());
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select fone from agenda where cod_agenda = %1").arg(slot)).toString(), QStringLiteral("(41)33221100 "));
}

TEST_F(DialogoTest, VoltarAfterAddingExamsLeavesNothingAndFreesTheRow)
{
    const int slot = livre(as(8));
    TFCad_Consultas *f = abre(slot, QStringLiteral("Alterar"));
    incluiExame(f, ecg);
    incluiExame(f, raiox);
    EXPECT_EQ(f->Agendamento.Qy_exames.isEmpty(), false);
    f->BtVoltarClick();
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(slot)).toString(), QStringLiteral("N"));
    EXPECT_EQ(linha(slot), QStringLiteral("0||0|-1"));
}

TEST_F(DialogoTest, EscLeavesNothingEither)
{
    const int slot = livre(as(8));
    TFCad_Consultas *f = abre(slot, QStringLiteral("Alterar"));
    incluiExame(f, ecg);
    f->reject();
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(slot)).toString(), QStringLiteral("N"));
}

TEST_F(DialogoTest, ExamButtonsAskAndTell)
{
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    f->EdExame->clear();
    f->Btincluir_ExameClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar o exame.")});
    incluiExame(f, ecg);
    incluiExame(f, holter);
    f->Agendamento.Qy_exames.first();
    f->Agendamento.Qy_exames.notifyScrolled();
    EXPECT_EQ(f->EdExame->keyValue().toInt(), ecg);  // the row's exam, ready to be replaced
    f->EdExame->setKeyValue(raiox);
    f->Btalterar_ExameClick();
    EXPECT_EQ(f->Agendamento.Exames_Pendentes(), 2);
    responder.answerNo();
    f->BtExcluir_ExameClick();
    EXPECT_EQ(f->Agendamento.Exames_Pendentes(), 2);
    responder.answerYes();
    f->BtExcluir_ExameClick();
    EXPECT_EQ(f->Agendamento.Exames_Pendentes(), 1);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você deve informar o exame."),
                                              QStringLiteral("Você realmente deseja excluir este exame do agendamento?"),
                                              QStringLiteral("Você realmente deseja excluir este exame do agendamento?")}));
    f->BtVoltarClick();
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
}

// The front desk opened a free slot with "Abrir" and added an exam; another
// workstation books that slot first. The confirm says the hour is taken and
// the dialog stays with what was typed and the exam; the user types another,
// free hour and confirms: it is booked, with the exam, and the dialog closes.
TEST_F(DialogoTest, AFreeSlotTakenElsewhereIsLetGoAndTheNextHourTypedIsBooked)
{
    const int slot = livre(as(8));
    const int nove = livre(as(9));
    TFCad_Consultas *f = abre(slot, QStringLiteral("Alterar"));
    incluiExame(f, ecg);
    {
        auto outro = testenv::secondConnection(path);
        TAgendamento b(outro.get());
        ASSERT_TRUE(b.Inicia(slot, medico, as(8), 0, 0));
        ASSERT_EQ(b.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("JOAO")), {}),
                  TAgendamento::Resultado::Gravado);
        b.Descarta(false);
    }
    preenche(f, QStringLiteral("08:00"), QStringLiteral("MARIA"));
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Já há um paciente marcado neste horário.")});
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(Grid_Nomes(f), QStringList{QStringLiteral("ECG")});

    f->EdHora->setText(QStringLiteral("09:00"));
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(linha(nove), QStringLiteral("-3|MARIA|0|-1"));
    EXPECT_EQ(exames(nove), QStringList{QStringLiteral("ECG")});
    EXPECT_EQ(linha(slot), QStringLiteral("-3|JOAO|0|-1"));
    EXPECT_TRUE(exames(slot).isEmpty());
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

// The dialog shows an appointment's exams; another workstation changes, then
// deletes, one of them. Changing or deleting it here as the list showed it is
// refused in words, nothing written, and the list shows it as it is now.
TEST_F(DialogoTest, AnExamChangedOrDeletedElsewhereIsToldAndTheListShowsItAsStored)
{
    const int k = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'MARIA' where cod_agenda = %1").arg(k));
    const int ex = insertReturningKey(
        QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2) returning cod").arg(k).arg(ecg));
    TFCad_Consultas *f = abre(k, QStringLiteral("Alterar"));
    ASSERT_EQ(Grid_Nomes(f), QStringList{QStringLiteral("ECG")});
    auto outra = [&](const QString &sql) {
        testenv::OtherWorkstation o(path);
        o.execute(sql);
        o.transaction.commit();
    };

    outra(QStringLiteral("update agenda_exames set cod_exame = %1 where cod = %2").arg(holter).arg(ex));
    f->Agendamento.Qy_exames.first();
    f->EdExame->setKeyValue(raiox);
    responder.clear();
    f->Btalterar_ExameClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Este exame foi alterado em outro computador; nada foi gravado.")});
    EXPECT_EQ(Grid_Nomes(f), QStringList{QStringLiteral("HOLTER")});

    outra(QStringLiteral("delete from agenda_exames where cod = %1").arg(ex));
    responder.clear();
    responder.answerYes();
    f->BtExcluir_ExameClick();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja excluir este exame do agendamento?"),
                                              QStringLiteral("Este exame foi excluído em outro computador; nada foi gravado.")}));
    EXPECT_TRUE(Grid_Nomes(f).isEmpty());
    f->BtVoltarClick();
    EXPECT_TRUE(exames(k).isEmpty());
}

TEST_F(DialogoTest, TransferAsksForAMissingTimeTellsTheResultAndCloses)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    const int origem = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(origem));
    Consultas_Transferir(vista(origem));
    ASSERT_TRUE(FCad_Consultas && FCad_Consultas->isVisible());
    EXPECT_FALSE(FCad_Consultas->isModal());
    EXPECT_TRUE(FCad_Consultas->windowFlags() & Qt::WindowStaysOnTopHint);
    // The day view's double click on the target slot fills the dialog.
    Consultas_Duplo_Clique({0, 0, medico, as(15, 30), {}, {}});
    EXPECT_EQ(FCad_Consultas->EdHora->text(), QStringLiteral("15:30"));
    responder.answerNo();
    FCad_Consultas->BtConfirmarClick();
    EXPECT_TRUE(FCad_Consultas->isVisible());
    responder.answerYes();
    FCad_Consultas->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Horário inexistente. Deseja criá-lo?"),
                                              QStringLiteral("Horário inexistente. Deseja criá-lo?"),
                                              QStringLiteral("Agendamento transferido com sucesso.")}));
    EXPECT_FALSE(FCad_Consultas->isVisible());
    EXPECT_EQ(linha(origem), QStringLiteral("0||0|-1"));
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1 and data = '%2'").arg(maria).arg(as(15, 30).toString(QStringLiteral("yyyy-MM-dd hh:mm")))), 1);
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'TRANSF'")), 1);
}

TEST_F(DialogoTest, TheDayViewCommandsCheckTheBookingRight)
{
    const int slot = livre(as(8));
    const int marcada = livre(as(9));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'X', ocupado = 'S' where cod_agenda = %1").arg(marcada));
    session().Usuario_Logado.Acesso_Agendar = false;
    Consultas_Novo(medico);
    Consultas_Abrir(vista(slot));
    EXPECT_EQ(modais, 0);
    // An appointment opens without the right, after the in-use question.
    responder.answerNo();
    Consultas_Abrir(vista(marcada));
    EXPECT_EQ(modais, 0);
    responder.answerYes();
    Consultas_Abrir(vista(marcada));
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você não possui acesso a este módulo."),
                                              QStringLiteral("Você não possui permissão para realizar agendamentos."),
                                              QStringLiteral("Esta consulta já está sendo visualizada em outro computador. Deseja continuar com esta operação?"),
                                              QStringLiteral("Esta consulta já está sendo visualizada em outro computador. Deseja continuar com esta operação?")}));
    // The executor returned without "Voltar": the dialog is still open.
    FCad_Consultas->close();
    EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(marcada)).toString(), QStringLiteral("N"));
}

// Another workstation takes the booking right away while the dialog is open
// on a new or a free slot: its confirm reads the right again and refuses in
// words, writing nothing, without a new log-in; the dialog carries the right
// so the refresh closes it. An appointment already booked needs no right.
TEST_F(DialogoTest, ABookingRightTakenAwayElsewhereRefusesTheConfirmWithNothingWritten)
{
    const int novo = livre(as(8));
    const int slot = livre(as(9));
    const int marcada = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'X', ocupado = 'N' where cod_agenda = %1").arg(marcada));
    struct Caso
    {
        const char *nome;
        int abre;         // what the dialog opens on (-1: new)
        int escrita;      // the row its confirm would write
        QString hora;
        bool precisa;     // needs the booking right
    };
    const Caso casos[] = {
        {"a new booking", -1, novo, QStringLiteral("08:00"), true},
        {"a free slot opened", slot, slot, QStringLiteral("09:00"), true},
        {"an appointment already booked", marcada, marcada, QStringLiteral("10:00"), false},
    };
    testenv::OtherWorkstation outra(path);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("update usuarios set acesso_agendar = 'S' where cod_usuario = %1").arg(medico));
        session().Usuario_Logado.Acesso_Agendar = true;
        TFCad_Consultas *f = abre(c.abre, c.abre <= 0 ? QStringLiteral("Inserir") : QStringLiteral("Alterar"));
        EXPECT_EQ(f->property(direitos::Propriedade_Necessario).toString(),
                  c.precisa ? QStringLiteral("ACESSO_AGENDAR") : QString());
        preenche(f, c.hora, QStringLiteral("ANA"));
        const QString antes = linha(c.escrita);
        outra.execute(QStringLiteral("update usuarios set acesso_agendar = 'N' where cod_usuario = %1").arg(medico));
        outra.transaction.commit();
        responder.clear();
        f->BtConfirmarClick();
        if (c.precisa) {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você não possui permissão para realizar agendamentos.")});
            EXPECT_EQ(linha(c.escrita), antes);
            EXPECT_EQ(count(QStringLiteral("agenda where paciente = 'ANA'")), 0);
            EXPECT_FALSE(session().Usuario_Logado.Acesso_Agendar);
            EXPECT_TRUE(f->isVisible());
            f->BtVoltarClick();
        } else {
            EXPECT_EQ(linha(c.escrita), QStringLiteral("-3|ANA|0|-1"));
            exec(QStringLiteral("update agenda set paciente = 'X' where cod_agenda = %1").arg(c.escrita));
        }
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(c.escrita)).toString(),
                  QStringLiteral("N"));
    }
}

TEST_F(DialogoTest, LeavingThePatientComboWithABlackListedNameWarns)
{
    const int ana = paciente(QStringLiteral("ANA"));
    exec(QStringLiteral("update pacientes set lista_negra = 'S', convenio = 'UNIMED' where cod = %1").arg(ana));
    paciente(QStringLiteral("BETA"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    f->ckCompletoClick();
    struct Caso { const char *nome; bool aviso; bool rosa; };
    for (const Caso &c : {Caso{"NINGUEM", false, false}, Caso{"ANA", true, true}, Caso{"BETA", false, false}}) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        f->EdPacienteEnter();
        f->EdPaciente->setEditText(QString::fromLatin1(c.nome));
        f->EdPacienteExit();
        EXPECT_EQ(responder.texts(), c.aviso ? QStringList{QStringLiteral("ATENÇÃO! O paciente selecionado está cadastrado na lista negra.")} : QStringList());
        EXPECT_EQ(f->palette().color(QPalette::Window) == QColor(255, 210, 210), c.rosa);
    }
    EXPECT_EQ(f->Edconvenio->currentText(), QStringLiteral("UNIMED"));
    EXPECT_EQ(f->EdFone->text(), QStringLiteral("(41)33334444 "));
}

TEST_F(DialogoTest, EmEsperaPutsTheTimeOnlyIntoAnArrivalShowingMidnight)
{
    const int espera = scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = 'EM ESPERA'")).toInt();
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    f->EdSituacao->setKeyValue(espera);
    EXPECT_TRUE(f->EdHora_Chegada->isEmptyMasked());
    f->BtVoltarClick();
    const int slot = livre(as(8));
    f = abre(slot, QStringLiteral("Alterar"));
    EXPECT_EQ(f->EdHora_Chegada->text(), QStringLiteral("00:00"));
    f->EdSituacao->setKeyValue(espera);
    EXPECT_NE(f->EdHora_Chegada->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(QTime::fromString(f->EdHora_Chegada->text(), QStringLiteral("hh:mm")).isValid());
    f->BtVoltarClick();
}

class DialogoVorn : public DialogoTest
{
protected:
    void SetUp() override
    {
        DialogoTest::SetUp();
        vornPath = testenv::freshVornDatabase(dir.path());
        vorn = std::make_unique<TDmVorn>();
        DmVorn = vorn.get();
        vorn->Configura({vornPath, QString(), testenv::kVornPassword}, QString());
        ASSERT_TRUE(vorn->Conecta());
        outro = testenv::vornConnection(vornPath);
        vornLigado = true;
    }
    void TearDown() override
    {
        outro.reset();
        DialogoTest::TearDown();
    }
    QVariant vornScalar(const QString &sql)
    {
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0).value();
    }
    QString vornPath;
    std::unique_ptr<db::Database> outro;
};

TEST_F(DialogoVorn, TheExamsMarkedForVornAreSentOnceAndUpdatedOnTheNextConfirmation)
{
    outro->executeImmediate(QStringLiteral("insert into MEDICOS (COD, NOME, CRM) values (5, 'DR CARLOS', '1234')"));
    const int maria = paciente(QStringLiteral("MARIA"));
    const int slot = livre(as(8));
    TFCad_Consultas *f = abre(slot, QStringLiteral("Alterar"));
    f->ckCompletoClick();
    f->EdPaciente->setEditText(QStringLiteral("MARIA"));
    f->Edconvenio->setEditText(QStringLiteral("UNIMED"));
    incluiExame(f, ecg);
    incluiExame(f, raiox);  // not for Vorn
    f->BtConfirmarClick();
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
    const int vornPac = scalar(QStringLiteral("select cod_vorn from pacientes where cod = %1").arg(maria)).toInt();
    ASSERT_GT(vornPac, 0);
    EXPECT_EQ(vornScalar(QStringLiteral("select NUM_REGISTRO from PACIENTES where COD = %1").arg(vornPac)).toInt(), maria);
    const int laudo = scalar(QStringLiteral("select cod_vorn from agenda_exames where cod_agenda = %1 and cod_exame = %2").arg(slot).arg(ecg)).toInt();
    ASSERT_GT(laudo, 0);
    EXPECT_EQ(scalar(QStringLiteral("select cod_vorn from agenda_exames where cod_agenda = %1 and cod_exame = %2").arg(slot).arg(raiox)).toInt(), -1);
    EXPECT_EQ(vornScalar(QStringLiteral("select EXAME || '|' || COD_MEDICO || '|' || COD_PACIENTE || '|' || HORA || '|' || CONVENIO from LAUDOS where COD = %1").arg(laudo)).toString(),
              QStringLiteral("ECG|5|%1|08:00|UNIMED").arg(vornPac));

    // Again: the same Vorn rows are updated, none added.
    f = abre(slot, QStringLiteral("Alterar"));
    f->EdHora->setText(QStringLiteral("08:30"));
    f->BtConfirmarClick();
    EXPECT_EQ(vornScalar(QStringLiteral("select count(*) from LAUDOS")).toInt(), 1);
    EXPECT_EQ(vornScalar(QStringLiteral("select count(*) from PACIENTES")).toInt(), 1);
    EXPECT_EQ(vornScalar(QStringLiteral("select HORA from LAUDOS where COD = %1").arg(laudo)).toString(), QStringLiteral("08:30"));
}

TEST_F(DialogoVorn, AVornFailureIsShownAndTheBookingStays)
{
    const int slot = livre(as(8));
    outro->executeImmediate(QStringLiteral("alter table LAUDOS alter column NUM_EXAME to NUMERO"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA"));
    incluiExame(f, holter);
    f->BtConfirmarClick();
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown()[0].text, QStringLiteral("Consulta cadastrada com sucesso."));
    EXPECT_TRUE(responder.shown()[1].text.startsWith(QStringLiteral("Não foi possível enviar o agendamento ao Vorn.")));
    EXPECT_EQ(responder.shown()[1].type, ui::MsgType::Error);
    EXPECT_EQ(linha(slot), QStringLiteral("-3|ANA|0|-1"));
    EXPECT_EQ(scalar(QStringLiteral("select cod_vorn from agenda_exames where cod_agenda = %1").arg(slot)).toInt(), -1);
    EXPECT_EQ(vornScalar(QStringLiteral("select count(*) from LAUDOS")).toInt(), 0);
    f->BtVoltarClick();
}

// What Vorn's engine said goes to the log; the user reads the program's words,
// after a booking as after a transfer.
TEST_F(DialogoVorn, AVornFailureAfterABookingOrATransferShowsOnlyTheProgramsWords)
{
    struct Caso { const char *nome; bool transfere; const char *sucesso; };
    const Caso casos[] = {{"booking", false, "Consulta cadastrada com sucesso."},
                          {"transfer", true, "Agendamento transferido com sucesso."}};
    // Another connection to Vorn changed its table under the program.
    outro->executeImmediate(QStringLiteral("alter table LAUDOS alter column NUM_EXAME to NUMERO"));
    int hora = 8;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        const int alvo = livre(as(hora));
        TFCad_Consultas *f = nullptr;
        if (c.transfere) {
            const int origem = livre(as(hora + 1));
            exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'ANA' where cod_agenda = %1").arg(origem));
            exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(origem).arg(holter));
            Consultas_Transferir(vista(origem));
            f = FCad_Consultas;
            ASSERT_TRUE(f && f->isVisible());
            f->EdHora->setText(as(hora).toString(QStringLiteral("hh:mm")));
        } else {
            f = abre(-1, QStringLiteral("Inserir"));
            preenche(f, as(hora).toString(QStringLiteral("hh:mm")), QStringLiteral("ANA"));
            incluiExame(f, holter);
        }
        hora += 2;
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), (QStringList{QString::fromUtf8(c.sucesso),
                                                  QStringLiteral("Não foi possível enviar o agendamento ao Vorn.\r"
                                                                 "O Vorn recusou o cadastro do laudo.")}));
        EXPECT_EQ(linha(alvo), QStringLiteral("-3|ANA|0|-1"));
        if (f->isVisible())
            f->BtVoltarClick();
    }
}

} // namespace

// ---- the keyboard, as a receptionist types

namespace {

// A key pressed and released on whatever has the focus, as the user does.
void tecla(Qt::Key k, const QString &texto = QString())
{
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "nothing has the focus";
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

void foca(QWidget *w)
{
    QApplication::setActiveWindow(w->window());
    w->activateWindow();
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// The control that has the focus, or the combo whose edit has it.
QWidget *focado()
{
    QWidget *w = QApplication::focusWidget();
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

} // namespace

TEST_F(DialogoTest, EnterMovesToTheNextFieldAndNeverConfirmsTheBooking)
{
    const int livres = count(QStringLiteral("agenda"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    // Everything a confirmation needs is there: Enter must still only move on.
    preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA ENTER"));
    struct Caso { const char *nome; QWidget *de; QWidget *para; };
    const Caso casos[] = {
        {"date to time", f->EdData, f->EdHora},
        {"time to arrival", f->EdHora, f->EdHora_Chegada},
        {"arrival to phone", f->EdHora_Chegada, f->EdFone},
        {"phone to mobile", f->EdFone, f->EdCelular},
        {"value to plan", f->EdValor, f->Edconvenio},
        {"situation to payment", f->EdSituacao, f->EdForma_Pag},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        foca(c.de);
        ASSERT_EQ(focado(), c.de);
        tecla(Qt::Key_Return);
        EXPECT_EQ(focado(), c.para);
    }
    // From the quick name and a radio button, too, the focus leaves.
    for (QWidget *w : std::initializer_list<QWidget *>{f->EdPaciente_rapido, f->ckPago_Nao}) {
        foca(w);
        tecla(Qt::Key_Enter);
        EXPECT_NE(focado(), w);
    }
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(count(QStringLiteral("agenda")), livres);
}

TEST_F(DialogoTest, PatientAndPlanCombosOpenTheirListAsTheUserTypesAndEnterKeepsTheText)
{
    exec(QStringLiteral("insert into convenios (convenio) values ('SUS')"));
    exec(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
    paciente(QStringLiteral("MARIA"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    f->ckCompletoClick();
    ASSERT_GE(f->Edconvenio->findText(QStringLiteral("UNIMED")), 0);
    ASSERT_GE(f->EdPaciente->findText(QStringLiteral("MARIA")), 0);

    struct Caso { const char *nome; QComboBox *combo; QString digitado; bool novo; };
    const Caso casos[] = {
        {"a plan of the list", f->Edconvenio, QStringLiteral("UNIMED"), false},
        {"a new plan", f->Edconvenio, QStringLiteral("PLANO NOVO"), true},
        {"a registered patient", f->EdPaciente, QStringLiteral("MARIA"), false},
        {"a patient not registered", f->EdPaciente, QStringLiteral("JOSE NOVO"), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.combo->setEditText(QString());
        foca(c.combo);
        EXPECT_FALSE(TFCad_Consultas::Lista_Aberta(c.combo));
        const int itens = c.combo->count();
        for (QChar ch : c.digitado) {
            tecla(ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(ch.toUpper().unicode()), QString(ch));
            // Every key opens the list, and the edit still gets the key.
            EXPECT_TRUE(TFCad_Consultas::Lista_Aberta(c.combo));
        }
        EXPECT_EQ(c.combo->currentText(), c.digitado);
        EXPECT_LE(c.combo->completer()->maxVisibleItems(), 8);
        tecla(Qt::Key_Return);
        EXPECT_FALSE(TFCad_Consultas::Lista_Aberta(c.combo));
        EXPECT_EQ(c.combo->currentText(), c.digitado);
        EXPECT_EQ(c.combo->count(), itens + (c.novo ? 1 : 0));
        EXPECT_GE(c.combo->findText(c.digitado), 0);
        EXPECT_EQ(c.combo->lineEdit()->cursorPosition(), c.digitado.size());
        EXPECT_NE(focado(), c.combo);  // on to the next control
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO NOVO'")), 0);  // only a confirmation writes
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'JOSE NOVO'")), 0);
}

TEST_F(DialogoTest, ComboKeysDownOpensDeleteOpensEscIsSwallowedAndArrivingChoosesTheItem)
{
    exec(QStringLiteral("insert into convenios (convenio) values ('SUS')"));
    exec(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    QComboBox *c = f->Edconvenio;

    // Arriving with a text that names an item chooses that item.
    c->setCurrentIndex(-1);
    c->setEditText(QStringLiteral("UNIMED"));
    foca(c);
    EXPECT_EQ(c->currentIndex(), c->findText(QStringLiteral("UNIMED")));
    EXPECT_EQ(c->currentText(), QStringLiteral("UNIMED"));

    tecla(Qt::Key_Down);
    EXPECT_TRUE(TFCad_Consultas::Lista_Aberta(c));
    c->hidePopup();
    foca(c);
    EXPECT_FALSE(TFCad_Consultas::Lista_Aberta(c));

    c->lineEdit()->home(false);
    tecla(Qt::Key_Delete);
    EXPECT_TRUE(TFCad_Consultas::Lista_Aberta(c));
    EXPECT_EQ(c->currentText(), QStringLiteral("NIMED"));  // the key still deletes

    // Esc neither closes the dialog nor drops what was typed.
    c->completer()->popup()->hide();
    foca(c);
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(c->currentText(), QStringLiteral("NIMED"));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(DialogoTest, DeleteOrBackspaceEmptiesALookupWithItsListClosed)
{
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(k);
        f->EdSituacao->setKeyValue(scalar(QStringLiteral("select first 1 cod_situacao from agenda_situacoes")));
        ASSERT_TRUE(f->EdSituacao->hasValue());
        foca(f->EdSituacao);
        tecla(k);
        EXPECT_FALSE(f->EdSituacao->hasValue());
        EXPECT_EQ(f->EdSituacao->displayText(), QString());
    }
}

// ---- two workstations through the loopback Firebird server

namespace {

// The practice database moved behind the machine's Firebird server
// (tools/fbserver.sh): the dialog and the other workstation both reach it
// through "localhost:/path", as the front desk's computers do.
class ServidorAgendamento : public DialogoTest
{
protected:
    void preparaBanco() override
    {
        // One server for the machine: tests that start or stop it take turns.
        trava.setStaleLockTime(0);
        ASSERT_TRUE(trava.tryLock(600000)) << "the server lock is held elsewhere";
        travado = true;
        jaRodava = testenv::fbServer(QStringLiteral("status")) == 0;
        QString saida;
        if (!jaRodava && testenv::fbServer(QStringLiteral("start"), &saida) != 0)
            GTEST_SKIP() << "the Firebird server cannot be started on this machine: " << saida.toStdString();
        iniciou = !jaRodava;
        // A folder and a file the server's own user can write.
        ASSERT_TRUE(pastaServidor.isValid());
        QFile::setPermissions(pastaServidor.path(), QFileDevice::Permissions(0x7777));
        const QString arquivo = pastaServidor.path() + QStringLiteral("/base.fdb");
        dm->Db.close();
        ASSERT_TRUE(QFile::copy(path, arquivo));
        QFile::setPermissions(arquivo, QFileDevice::Permissions(0x6666));
        path = QStringLiteral("localhost:") + arquivo;
        dm->Caminho_Base = path;
        dm->Db.open();
    }

    void TearDown() override
    {
        DialogoTest::TearDown();
        if (iniciou)
            testenv::fbServer(QStringLiteral("stop"));
        if (travado)
            trava.unlock();
    }

    QLockFile trava{QDir::tempPath() + QStringLiteral("/salvora-fbserver-testes.lock")};
    QTemporaryDir pastaServidor{QStringLiteral("/tmp/salvora-servidor-XXXXXX")};
    bool travado = false, jaRodava = false, iniciou = false;
};

TEST_F(ServidorAgendamento, TwoWorkstationsBookingOneSlotThroughTheServerExactlyOneWins)
{
    ASSERT_TRUE(path.startsWith(QStringLiteral("localhost:")));
    auto outro = testenv::secondConnection(path);
    for (int rodada = 0; rodada < 6; ++rodada) {
        SCOPED_TRACE(rodada);
        responder.clear();
        const QDateTime quando = as(8).addDays(rodada);
        const int slot = livre(quando);
        const QString nomeDialogo = QStringLiteral("DIALOGO %1").arg(rodada);
        const QString nomeOutro = QStringLiteral("OUTRO %1").arg(rodada);
        // This workstation: the dialog, booking an unregistered name on a
        // plan nobody has yet, with an exam.
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->EdData->setDate(quando.date());
        f->EdHora->setText(quando.toString(QStringLiteral("hh:mm")));
        f->ckCompletoClick();
        f->EdPaciente->setEditText(nomeDialogo);
        f->Edconvenio->setEditText(QStringLiteral("PLANO ") + nomeDialogo);
        incluiExame(f, ecg);
        // The other workstation, on its own connection to the server.
        TAgendamento outra(outro.get());
        outra.Inicia(-1, medico, QDateTime(), 0, 0);
        outra.Inclui_Exame(holter);
        TDados_Consulta d = dados(quando, nomeOutro, false);
        d.planName = QStringLiteral("PLANO ") + nomeOutro;

        // Both checked the slot free; the one that writes second loses.
        // Even rounds: the other writes between the dialog's check and write.
        const bool dialogoPerde = rodada % 2 == 0;
        TAgendamento::Resultado rOutra = TAgendamento::Resultado::Desistiu;
        if (dialogoPerde) {
            f->Agendamento.Antes_De_Gravar = [&] { rOutra = outra.Confirma(Modo_Consulta::Inserir, false, d, {}); };
            f->BtConfirmarClick();
        } else {
            outra.Antes_De_Gravar = [&] { f->BtConfirmarClick(); };
            rOutra = outra.Confirma(Modo_Consulta::Inserir, false, d, {});
        }
        f->Agendamento.Antes_De_Gravar = {};

        const QString vencedor = dialogoPerde ? nomeOutro : nomeDialogo;
        const QString perdedor = dialogoPerde ? nomeDialogo : nomeOutro;
        EXPECT_EQ(rOutra, dialogoPerde ? TAgendamento::Resultado::Gravado : TAgendamento::Resultado::Horario_Ocupado);
        // The dialog's user is told either way, in words.
        EXPECT_EQ(responder.texts(), QStringList{dialogoPerde ? QStringLiteral("Já há um paciente marcado neste horário.")
                                                              : QStringLiteral("Consulta cadastrada com sucesso.")});
        // One appointment at that time, in the free slot, holding the winner
        // with the winner's exam.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and data = '%2'")
                            .arg(medico)
                            .arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm")))),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("select p.nome from agenda a join pacientes p on p.cod = a.cod_paciente where a.cod_agenda = %1")
                             .arg(slot))
                      .toString(),
                  vencedor);
        EXPECT_EQ(exames(slot), QStringList{dialogoPerde ? QStringLiteral("HOLTER") : QStringLiteral("ECG")});
        // Nothing of the loser: no patient, no plan, no audit row.
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(perdedor)), 0);
        EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO %1'").arg(perdedor)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%%1'").arg(perdedor)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%%1'").arg(vencedor)), 1);
        // The loser leaves; his pending exam goes with him.
        f->BtVoltarClick();
        outra.Descarta(false);
        EXPECT_EQ(count(QStringLiteral("agenda_exames")), rodada + 1);  // one winner's exam per round
        EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
    }
}

} // namespace

// A character the database cannot hold in the description is named before
// anything is written; the dialog keeps what was typed, and once it is gone
// the booking is kept.
TEST_F(DialogoTest, AnEmojiInTheDescriptionIsNamedAndNothingIsWritten)
{
    const int slot = livre(as(8));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    roteiro = [&](QDialog *d) {
        auto *f = static_cast<TFCad_Consultas *>(d);
        preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA"));
        f->EdDescricao->setPlainText(QStringLiteral("RETORNO ") + emoji);
        f->BtConfirmarClick();
        EXPECT_EQ(linha(slot), QStringLiteral("0||0|-1"));
        EXPECT_EQ(f->EdDescricao->toPlainText(), QStringLiteral("RETORNO ") + emoji);
        EXPECT_EQ(f->EdPaciente_rapido->text(), QStringLiteral("ANA"));
        f->EdDescricao->setPlainText(QStringLiteral("RETORNO"));
        f->BtConfirmarClick();
        f->BtVoltarClick();
        return int(QDialog::Accepted);
    };
    Consultas_Novo(medico);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("O banco de dados não aceita estes caracteres: ") + emoji,
                                              QStringLiteral("Consulta cadastrada com sucesso.")}));
    EXPECT_EQ(linha(slot), QStringLiteral("-3|ANA|0|-1"));
    EXPECT_EQ(scalar(QStringLiteral("select descricao from agenda where cod_agenda = %1").arg(slot)).toString(), QStringLiteral("RETORNO"));
}

// ---- what the user types into the time fields, read once and strictly

namespace {

// Types `texto` key by key into `campo`, from its start, as the user does.
void digita(QWidget *campo, const QString &texto)
{
    foca(campo);
    static_cast<QLineEdit *>(campo)->setCursorPosition(0);
    for (QChar c : texto) {
        const Qt::Key k = c == QLatin1Char(' ') ? Qt::Key_Space
                          : c == QLatin1Char(':') ? Qt::Key_Colon
                                                  : Qt::Key(Qt::Key_0 + (c.unicode() - '0'));
        tecla(k, QString(c));
    }
}

} // namespace

TEST_F(DialogoTest, ATimeOrArrivalTypedIncompleteOrOutOfRangeIsRefusedAndNothingIsWritten)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    const int marcada = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(marcada));
    const QString antes = scalar(QStringLiteral("select data || '|' || data_chegada from agenda where cod_agenda = %1").arg(marcada)).toString();
    struct Campo { const char *nome; const char *mensagem; };
    const Campo campos[] = {{"EdHora", "Você digitou uma hora inválida."},
                            {"EdHora_Chegada", "Você digitou uma hora de chegada inválida."}};
    const char *digitados[] = {"083", " 8:30", "24:00", "08:60"};
    for (const char *modo : {"Inserir", "Alterar"}) {
        for (const Campo &c : campos) {
            for (const char *digitado : digitados) {
                SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(modo), QString::fromLatin1(c.nome),
                                                             QString::fromLatin1(digitado)).toStdString());
                const bool novo = QString::fromLatin1(modo) == QLatin1String("Inserir");
                TFCad_Consultas *f = abre(novo ? -1 : marcada, QString::fromLatin1(modo));
                if (novo) {
                    preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA"));
                    f->EdData->setDate(dia);
                }
                auto *campo = f->findChild<ui::MaskEdit *>(QString::fromLatin1(c.nome));
                ASSERT_NE(campo, nullptr);
                campo->clear();
                digita(campo, QString::fromLatin1(digitado));
                responder.clear();
                f->BtConfirmarClick();
                EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)}) << campo->text().toStdString();
                EXPECT_TRUE(f->isVisible());
                EXPECT_EQ(focado(), campo);
                // Nothing written: no new row, the appointment keeps its day and times.
                EXPECT_EQ(count(QStringLiteral("agenda")), 1);
                EXPECT_EQ(count(QStringLiteral("agenda where data is null or data_chegada is null")), 0);
                EXPECT_EQ(scalar(QStringLiteral("select data || '|' || data_chegada from agenda where cod_agenda = %1").arg(marcada)).toString(), antes);
                EXPECT_EQ(count(QStringLiteral("logs")), 0);
                f->BtVoltarClick();
            }
        }
    }
    // What reads exactly is taken as typed.
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    preenche(f, QString(), QStringLiteral("ANA"));
    f->EdData->setDate(dia);
    digita(f->EdHora, QStringLiteral("0830"));
    digita(f->EdHora_Chegada, QStringLiteral("0815"));
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
    EXPECT_EQ(count(QStringLiteral("agenda where paciente = 'ANA' and data = '%1' and data_chegada = '%2'")
                        .arg(as(8, 30).toString(QStringLiteral("yyyy-MM-dd hh:mm")), as(8, 15).toString(QStringLiteral("yyyy-MM-dd hh:mm")))),
              1);
}

// The transfer dialog is left open while the user moves the day view to
// another doctor, and while another workstation may rebook its source.
TEST_F(DialogoTest, AnOpenTransferFollowsTheAgendaDoctorAndIsRefusedWhenItsSourceWasRebooked)
{
    const int outroMedico = insertReturningKey(
        QStringLiteral("insert into usuarios (nome, senha, descricao, crm, valor_consulta, acesso_agendar)"
                       " values ('DRA BEATRIZ', 'x', 'M', '999', 200, 'S') returning cod_usuario"));
    DmUsuarios->Qy_Medicos.close();
    DmUsuarios->Qy_Medicos.open();
    const int maria = paciente(QStringLiteral("MARIA"));
    const int origem = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(origem));
    Consultas_Transferir(vista(origem));
    ASSERT_TRUE(FCad_Consultas && FCad_Consultas->isVisible());
    EXPECT_EQ(FCad_Consultas->EdMedico->keyValue().toInt(), medico);
    // The day view changes its doctor: the open transfer takes it.
    Agenda_Estado()->Define_Medico(outroMedico);
    EXPECT_EQ(FCad_Consultas->EdMedico->keyValue().toInt(), outroMedico);
    FCad_Consultas->EdHora->setText(QStringLiteral("11:00"));

    // Meanwhile another workstation cancels MARIA and books someone else there.
    auto outro = testenv::secondConnection(path);
    {
        db::Transaction t(outro.get());
        db::Query q(&t);
        q.setSql(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_agenda = %1").arg(origem));
        q.execSql();
        t.commit();
    }
    // The main window's refresh command: the refused confirm reloads the list.
    QWidget janela;
    auto *atualizar = new QAction(&janela);
    atualizar->setObjectName(QStringLiteral("Atualizarautomaticamente1"));
    int recargas = 0;
    QObject::connect(atualizar, &QAction::triggered, [&recargas] { ++recargas; });
    responder.answerYes();  // "Horário inexistente. Deseja criá-lo?"
    FCad_Consultas->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Horário inexistente. Deseja criá-lo?"),
                                              TFCad_Consultas::Msg_Alterado_Em_Outro}));
    EXPECT_EQ(recargas, 1);
    EXPECT_TRUE(FCad_Consultas->isVisible());
    EXPECT_EQ(linha(origem), QStringLiteral("-3|JOAO|0|-1"));
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1").arg(outroMedico)), 0);
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    FCad_Consultas->close();
    // Once closed, a doctor change reaches no dialog.
    Agenda_Estado()->Define_Medico(medico);
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

// Leaving the dialog while another workstation is writing its row: the in-use
// mark cannot be cleared, and the user reads it in the program's words.
TEST_F(DialogoTest, AnInUseMarkThatCannotBeClearedIsToldInTheProgramsWords)
{
    const int slot = livre(as(8));
    TFCad_Consultas *f = abre(slot, QStringLiteral("Alterar"));
    ASSERT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(slot)).toString(), QStringLiteral("S"));
    testenv::OtherWorkstation outra(path);
    outra.execute(QStringLiteral("update agenda set descricao = 'OUTRA' where cod_agenda = %1").arg(slot));
    f->BtVoltarClick();
    outra.transaction.commit();
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Não foi possível retirar a marca de uso deste agendamento; os outros computadores "
                                         "ainda o verão como aberto.\rO registro está sendo gravado em outro computador. "
                                         "Tente novamente.")});
    EXPECT_FALSE(f->isVisible());
}

TEST_F(DialogoTest, AbrirOnAFreeRowBesideABookedOneAtTheSameTimeIsRefused)
{
    const int marcada = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_agenda = %1").arg(marcada));
    const int sobra = livre(as(8));
    Consultas_Abrir(vista(sobra));
    EXPECT_EQ(modais, 0);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Já há um paciente marcado neste horário.")});
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
    // A free row alone at its time opens as always.
    Consultas_Abrir(vista(livre(as(9))));
    EXPECT_EQ(modais, 1);
    FCad_Consultas->close();
}

// ---- what another workstation changes while the dialog is open

// A's dialog is open on MARIA's appointment (or on a free slot, where A
// types a quick name); B changes the patient or the row and commits; A
// confirms. A writes only what A changed: the appointment keeps MARIA by her
// code, her fields A left alone keep B's values, a field both changed is
// refused in words, and a row deleted or moved is told as changed.
TEST_F(DialogoTest, AConfirmWritesOnlyWhatTheDialogChangedOfThePatientAndTheRow)
{
    auto outro = testenv::secondConnection(path);
    const QString mudou = TFCad_Consultas::Msg_Alterado_Em_Outro;
    const QString foneDosDois = QString::fromUtf8("Este paciente foi alterado em outro computador; nada foi gravado. "
                                                  "Alterado nos dois computadores: Telefone (gravado lá: "
                                                  "(41)99990000). O que você digitou continua marcado na tela, ao "
                                                  "lado do que foi gravado lá; confirme de novo para gravar o seu, "
                                                  "ou fique com o que foi gravado lá.");
    struct Caso
    {
        const char *nome;
        bool livre;  // a free slot, booked with a quick name, instead of MARIA's appointment
        std::function<void(TFCad_Consultas *)> digita;
        QStringList outra;        // what B commits (%1 MARIA's code, %2 the row's key)
        QString mensagem;         // what A reads; empty: nothing
        QString agenda;           // the row: patient code ("M" for MARIA's) | description; empty: no row
        QString paciente;         // MARIA's row: name | phone | plan; empty: she is gone
        int pacientes;            // patients added (or removed)
    };
    auto descricao = [](TFCad_Consultas *f) { f->EdDescricao->setPlainText(QStringLiteral("RETORNO")); };
    auto fone = [](TFCad_Consultas *f) { f->EdFone->setText(QStringLiteral("(41)98887777")); };
    auto rapido = [](TFCad_Consultas *f) { f->EdPaciente_rapido->setText(QStringLiteral("PEDRO")); };
    const QString renomeia = QStringLiteral("update pacientes set nome = 'MARIA SILVA' where cod = %1");
    const Caso casos[] = {
        {"renamed elsewhere", false, descricao, {renomeia}, QString(), QStringLiteral("M|RETORNO"),
         QStringLiteral("MARIA SILVA|(41)33334444|"), 0},
        {"phone and plan changed elsewhere, left alone here", false, descricao,
         {QStringLiteral("update pacientes set fone = '(41)99990000', convenio = 'AMIL' where cod = %1")}, QString(),
         QStringLiteral("M|RETORNO"), QStringLiteral("MARIA|(41)99990000|AMIL"), 0},
        {"phone changed here, name elsewhere", false, fone, {renomeia}, QString(), QStringLiteral("M|"),
         QStringLiteral("MARIA SILVA|(41)98887777|"), 0},
        {"phone changed here and elsewhere", false,
         [&](TFCad_Consultas *f) {
             descricao(f);
             fone(f);
         },
         {QStringLiteral("update pacientes set fone = '(41)99990000' where cod = %1")}, foneDosDois,
         QStringLiteral("M|"), QStringLiteral("MARIA|(41)99990000|"), 0},
        {"patient deleted elsewhere", false, descricao,
         {QStringLiteral("update agenda set cod_paciente = 0 where cod_paciente = %1"),
          QStringLiteral("delete from pacientes where cod = %1")},
         kPacienteExcluido, QStringLiteral("0|"), QString(), -1},
        {"free row deleted elsewhere", true, rapido, {QStringLiteral("delete from agenda where cod_agenda = %2")}, mudou,
         QString(), QStringLiteral("MARIA|(41)33334444|"), 0},
        {"free row moved elsewhere", true, rapido,
         {QStringLiteral("update agenda set data = dateadd(2 hour to data) where cod_agenda = %2")}, mudou,
         QStringLiteral("0|"), QStringLiteral("MARIA|(41)33334444|"), 0},
        {"free row booked elsewhere", true, rapido,
         {QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_agenda = %2")},
         QStringLiteral("Já há um paciente marcado neste horário."), QStringLiteral("-3|"),
         QStringLiteral("MARIA|(41)33334444|"), 0},
    };
    int hora = 7;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("update agenda set cod_paciente = 0 where cod_paciente > 0"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        const int maria = paciente(QStringLiteral("MARIA"));
        const int k = livre(as(++hora));
        if (!c.livre)
            exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(k));
        const int pacientes = count(QStringLiteral("pacientes"));
        responder.clear();

        TFCad_Consultas *f = abre(k, QStringLiteral("Alterar"));
        ASSERT_EQ(f->Modo_Rapido(), c.livre);
        c.digita(f);
        {
            db::Transaction t(outro.get());
            for (const QString &sql : c.outra) {
                db::Query q(&t);
                q.setSql(QString(sql).replace(QStringLiteral("%1"), QString::number(maria)).replace(QStringLiteral("%2"), QString::number(k)));
                q.execSql();
            }
            t.commit();
        }
        f->BtConfirmarClick();

        EXPECT_EQ(responder.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(f->isVisible(), !c.mensagem.isEmpty());
        QString agenda = c.agenda;
        if (agenda.startsWith(QLatin1Char('M')))
            agenda.replace(0, 1, QString::number(maria));
        EXPECT_EQ(scalar(QStringLiteral("select cod_paciente || '|' || coalesce(descricao, '') from agenda where cod_agenda = %1").arg(k))
                      .toString(),
                  agenda);
        EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || trim(coalesce(fone, '')) || '|' || coalesce(convenio, '')"
                                        " from pacientes where cod = %1")
                             .arg(maria))
                      .toString(),
                  c.paciente);
        EXPECT_EQ(count(QStringLiteral("pacientes")), pacientes + c.pacientes);
        EXPECT_EQ(count(QStringLiteral("agenda where paciente = 'PEDRO'")), 0);
        if (c.mensagem == foneDosDois) {
            // Refused, the dialog keeps what A typed, marked with what B wrote
            // beside it, before A confirms again.
            EXPECT_TRUE(f->EdFone->text().startsWith(QStringLiteral("(41)98887777"))) << f->EdFone->text().toStdString();
            EXPECT_TRUE(ui::isConflictMarked(f->EdFone));
            EXPECT_TRUE(f->EdFone->toolTip().contains(QStringLiteral("(41)99990000")));
        }
        if (f->isVisible())
            f->close();
        EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
    }
}

// A new booking for a registered patient chosen in the dialog: whatever
// another workstation does to his name, the booking is his, and a patient
// the user never typed is never registered.
TEST_F(DialogoTest, ANewBookingKeepsThePatientChosenAndRegistersNoneTheUserDidNotType)
{
    auto outro = testenv::secondConnection(path);
    struct Caso
    {
        const char *nome;
        QStringList outra;
        QString mensagem;
        bool marcada;
    };
    const Caso casos[] = {
        {"renamed elsewhere", {QStringLiteral("update pacientes set nome = 'MARIA SILVA' where cod = %1")},
         QStringLiteral("Consulta cadastrada com sucesso."), true},
        {"deleted elsewhere", {QStringLiteral("delete from pacientes where cod = %1")}, kPacienteExcluido,
         false},
    };
    int hora = 7;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        const int maria = paciente(QStringLiteral("MARIA"));
        const int pacientes = count(QStringLiteral("pacientes"));
        responder.clear();
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->EdHora->setText(as(++hora).toString(QStringLiteral("hh:mm")));
        f->ckCompletoClick();
        f->EdPaciente->setEditText(QStringLiteral("MARIA"));
        f->EdPacienteExit();
        {
            db::Transaction t(outro.get());
            for (const QString &sql : c.outra) {
                db::Query q(&t);
                q.setSql(sql.arg(maria));
                q.execSql();
            }
            t.commit();
        }
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(maria)), c.marcada ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("agenda")), c.marcada ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("pacientes")), pacientes - (c.marcada ? 0 : 1));
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'MARIA'")), 0);
        if (c.marcada) {
            EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE: MARIA SILVA'")), 1);
        }
        f->close();
    }
}

// The server goes away just before the user confirms: the lost connection is
// the program's to tell (nothing raw from the dialog), the reconnection
// leaves the dialog open with what was typed, and confirming again books it.
TEST_F(ServidorAgendamento, AServerLostAtTheConfirmKeepsTheDialogAndItsTextToConfirmAgain)
{
    ASSERT_TRUE(path.startsWith(QStringLiteral("localhost:")));
    const int slot = livre(as(8));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    f->EdData->setDate(dia);
    preenche(f, QStringLiteral("08:00"), QStringLiteral("ANA PERDIDA"));
    f->EdFone->setText(QStringLiteral("(41)33334444"));
    incluiExame(f, ecg);
    responder.clear();

    ASSERT_EQ(testenv::fbServer(QStringLiteral("stop")), 0);
    try {
        f->BtConfirmarClick();
        ADD_FAILURE() << "the confirm did not meet the lost connection";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
    }
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();

    // The program's reconnection: the forms are closed, then the server comes back.
    QString saida;
    int tentativas = 0;
    startup::Define_Pausa_Reconexao([&](int) {
        if (++tentativas == 2)
            testenv::fbServer(QStringLiteral("start"), &saida);
    });
    const bool voltou = startup::Forca_Abertura_Base_De_Dados(dm->Db);
    startup::Define_Pausa_Reconexao({});
    ASSERT_TRUE(voltou) << saida.toStdString();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->EdPaciente_rapido->text(), QStringLiteral("ANA PERDIDA"));
    EXPECT_EQ(f->EdHora->text(), QStringLiteral("08:00"));
    EXPECT_EQ(f->EdFone->text(), QStringLiteral("(41)33334444 "));

    // The exam added before the loss went with the old connection: the user
    // is told before anything is written, and the next confirm books.
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList{TFCad_Consultas::Msg_Exames_Perdidos});
    EXPECT_EQ(linha(slot), QStringLiteral("0||0|-1"));
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
    EXPECT_EQ(linha(slot), QStringLiteral("-3|ANA PERDIDA|0|-1"));
    f->BtVoltarClick();
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

// ---- the keyboard alone, with real key clicks

namespace {

// Where the system would deliver a key: the open popup list, or the control
// that has the focus.
QWidget *alvo()
{
    if (QWidget *p = QApplication::activePopupWidget())
        return p;
    return QApplication::focusWidget();
}

void clica(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget *w = alvo();
    ASSERT_NE(w, nullptr) << "nothing has the focus";
    QTest::keyClick(w, k, m);
    QApplication::processEvents();
}

void digita(const QString &texto)
{
    for (QChar ch : texto) {
        QWidget *w = alvo();
        ASSERT_NE(w, nullptr) << "nothing has the focus";
        QTest::keyClick(w, ch.toLatin1());
        QApplication::processEvents();
    }
}

// Tab (or Shift+Tab) until `destino` has the focus; false when a whole round
// of the window's controls never reached it.
bool tabAte(QWidget *destino, bool paraTras = false)
{
    for (int i = 0; i < 40; ++i) {
        if (focado() == destino)
            return true;
        QWidget *w = alvo();
        if (!w)
            return false;
        QTest::keyClick(w, paraTras ? Qt::Key_Backtab : Qt::Key_Tab, paraTras ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
    }
    return focado() == destino;
}

} // namespace

TEST_F(DialogoTest, AReceptionistFillsAndConfirmsABookingWithTheKeyboardAlone)
{
    exec(QStringLiteral("insert into convenios (convenio) values ('SUS')"));
    exec(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
    const int slot = livre(as(8));
    const int planos = count(QStringLiteral("convenios"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    foca(f->EdHora);
    digita(QStringLiteral("0800"));
    EXPECT_EQ(f->EdHora->text(), QStringLiteral("08:00"));

    // Back to the quick name, then on through the description: Tab leaves
    // the memo, Enter there still makes a new line.
    ASSERT_TRUE(tabAte(f->EdPaciente_rapido, true));
    digita(QStringLiteral("ANA TECLADO"));
    ASSERT_TRUE(tabAte(f->EdDescricao));
    digita(QStringLiteral("RETORNO"));
    clica(Qt::Key_Return);
    digita(QStringLiteral("JEJUM"));
    EXPECT_EQ(focado(), f->EdDescricao);
    clica(Qt::Key_Tab);
    EXPECT_EQ(focado(), f->EdValor);
    clica(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focado(), f->EdDescricao);
    EXPECT_EQ(f->EdDescricao->toPlainText(), QStringLiteral("RETORNO\nJEJUM"));
    clica(Qt::Key_Tab);

    // The plan typed ahead: the highlighted plan is taken, no new plan "UNI".
    ASSERT_TRUE(tabAte(f->Edconvenio));
    digita(QStringLiteral("UNI"));
    ASSERT_TRUE(TFCad_Consultas::Lista_Aberta(f->Edconvenio));
    // The row Enter takes is shown chosen, and what was typed stays.
    QAbstractItemView *lista = f->Edconvenio->completer()->popup();
    EXPECT_EQ(lista->currentIndex().data().toString(), QStringLiteral("UNIMED"));
    EXPECT_TRUE(lista->selectionModel()->isSelected(lista->currentIndex()));
    EXPECT_EQ(f->Edconvenio->currentText(), QStringLiteral("UNI"));
    clica(Qt::Key_Return);
    EXPECT_EQ(f->Edconvenio->currentText(), QStringLiteral("UNIMED"));
    EXPECT_EQ(f->Edconvenio->findText(QStringLiteral("UNI"), Qt::MatchExactly), -1);
    EXPECT_NE(focado(), f->Edconvenio);

    ASSERT_TRUE(tabAte(f->BtConfirmar));
    clica(Qt::Key_Return);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
    EXPECT_EQ(scalar(QStringLiteral("select paciente || '|' || descricao || '|' || c.convenio from agenda a join convenios c"
                                    " on c.cod_convenio = a.cod_convenio where cod_agenda = %1").arg(slot)).toString(),
              QStringLiteral("ANA TECLADO|RETORNO\nJEJUM|UNIMED"));
    EXPECT_EQ(count(QStringLiteral("convenios")), planos);
}

TEST_F(DialogoTest, TheExamBoxShowsALongExamNameWhole)
{
    const int hemograma = insertReturningKey(QStringLiteral("insert into exames (nome) values ('HEMOGRAMA COMPLETO COM PLAQUETAS') returning cod_exame"));
    TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
    DmExames->Qy_Exames.close();
    DmExames->Qy_Exames.open();
    incluiExame(f, hemograma);
    QApplication::processEvents();
    ui::DataGrid *g = f->Grid_Exames;
    ASSERT_GE(g->model()->rowCount(), 1);
    int coluna = -1;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->model()->index(0, c).data().toString() == QStringLiteral("HEMOGRAMA COMPLETO COM PLAQUETAS"))
            coluna = c;
    ASSERT_GE(coluna, 0);
    EXPECT_GE(g->columnWidth(coluna), g->fontMetrics().horizontalAdvance(QStringLiteral("HEMOGRAMA COMPLETO COM PLAQUETAS")) + 6);
}

// ---- the patient of a booking, as other workstations change him meanwhile

namespace {

// What another workstation commits: each statement with %1 for the code of
// the patient named (the first argument).
void outraEstacao(db::Database *banco, const QStringList &sql, int codigo = 0)
{
    db::Transaction t(banco);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    for (const QString &s : sql) {
        db::Query q(&t);
        q.setSql(QString(s).replace(QStringLiteral("%1"), QString::number(codigo)));
        q.execSql();
    }
    t.commit();
}

// The dialog new, in complete mode, with the patient's name typed and the
// name box left, as the receptionist does before confirming.
TFCad_Consultas *novoCompleto(TFCad_Consultas *f, const QString &hora, const QString &nome)
{
    f->EdHora->setText(hora);
    f->ckCompletoClick();
    f->EdPacienteEnter();
    f->EdPaciente->setEditText(nome);
    f->EdPacienteExit();
    return f;
}

} // namespace

// The patient the dialog shows is deleted at another workstation, who then
// registers a new patient of the same name: the confirm is refused in its
// own words, the dialog lets go of the deleted one (his phone goes, it
// showed his), and the name, looked up again as the user leaves the name
// box or at once at the confirm, books the patient who has it now.
TEST_F(DialogoTest, ABookingRefusedForAPatientDeletedElsewhereGoesOnWithThePatientWhoHasTheNameNow)
{
    auto outro = testenv::secondConnection(path);
    const struct { const char *nome; bool saiDoNome; } casos[] = {
        {"the name box left again", true},
        {"confirmed at once", false},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        const int maria = paciente(QStringLiteral("MARIA"));
        responder.clear();
        const QString quando = as(++hora).toString(QStringLiteral("hh:mm"));
        TFCad_Consultas *f = novoCompleto(abre(-1, QStringLiteral("Inserir")), quando, QStringLiteral("MARIA"));
        ASSERT_TRUE(f->EdFone->text().startsWith(QStringLiteral("(41)33334444")));
        f->EdDescricao->setPlainText(QStringLiteral("RETORNO"));
        outraEstacao(outro.get(), {QStringLiteral("delete from pacientes where cod = %1"),
                                   QStringLiteral("insert into pacientes (nome, cod_medico, num_registro, fone, lista_negra)"
                                                  " values ('MARIA', -1, '9', '(41)55556666', 'N')")},
                     maria);
        const int nova = scalar(QStringLiteral("select cod from pacientes where nome = 'MARIA'")).toInt();

        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{kPacienteExcluido});
        EXPECT_EQ(count(QStringLiteral("agenda")), 0);
        ASSERT_TRUE(f->isVisible());
        // His phone went with him; what the user typed stays.
        EXPECT_TRUE(f->EdFone->isEmptyMasked()) << f->EdFone->text().toStdString();
        EXPECT_EQ(f->EdPaciente->currentText(), QStringLiteral("MARIA"));
        EXPECT_EQ(f->EdDescricao->toPlainText(), QStringLiteral("RETORNO"));

        responder.clear();
        if (c.saiDoNome) {
            f->EdPacienteEnter();
            f->EdPacienteExit();
            EXPECT_TRUE(f->EdFone->text().startsWith(QStringLiteral("(41)55556666"))) << f->EdFone->text().toStdString();
        }
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(scalar(QStringLiteral("select cod_paciente || '|' || descricao from agenda")).toString(),
                  QStringLiteral("%1|RETORNO").arg(nova));
        EXPECT_EQ(scalar(QStringLiteral("select fone from pacientes where cod = %1").arg(nova)).toString(),
                  QStringLiteral("(41)55556666"));
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'MARIA'")), 1);
        f->close();
    }
}

// The patient the dialog shows is deleted at another workstation while the
// confirm runs: the user reads that the patient was deleted, never the
// engine's complaint about a record in use. A delete that comes once the
// confirm holds him waits for it (his booking is written, the delete is
// refused there); one pending when the confirm comes is waited for, and
// then told.
TEST_F(DialogoTest, APatientDeletedElsewhereDuringTheConfirmIsToldInItsOwnWords)
{
    const QStringList apaga{QStringLiteral("update agenda set cod_paciente = 0 where cod_paciente = %1"),
                            QStringLiteral("delete from pacientes where cod = %1")};
    const struct { const char *nome; bool pendente; } casos[] = {
        {"deleted between the confirm's check and its write", false},
        {"deleted pending when the confirm comes, committed while it waits", true},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        const int maria = paciente(QStringLiteral("MARIA"));
        responder.clear();
        TFCad_Consultas *f = novoCompleto(abre(-1, QStringLiteral("Inserir")), as(++hora).toString(QStringLiteral("hh:mm")),
                                          QStringLiteral("MARIA"));
        testenv::OtherWorkstation outra(path);
        QString recusaDaOutra;
        std::thread confirmaOutra;
        if (c.pendente) {
            for (const QString &s : apaga)
                outra.execute(QString(s).arg(maria));
            // The other workstation commits its delete once this confirm waits on it.
            confirmaOutra = std::thread([&outra] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                outra.transaction.commit();
            });
        } else {
            f->Agendamento.Antes_De_Gravar = [&] {
                try {
                    for (const QString &s : apaga)
                        outra.execute(QString(s).arg(maria));
                    outra.transaction.commit();
                } catch (const db::DbError &e) {
                    recusaDaOutra = e.message();
                    db::rollbackQuietly(outra.transaction, "test");
                }
            };
        }
        f->BtConfirmarClick();
        if (confirmaOutra.joinable())
            confirmaOutra.join();
        f->Agendamento.Antes_De_Gravar = {};
        if (c.pendente) {
            EXPECT_EQ(responder.texts(), QStringList{kPacienteExcluido});
            EXPECT_EQ(count(QStringLiteral("agenda")), 0);
            EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(maria)), 0);
        } else {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
            EXPECT_FALSE(recusaDaOutra.isEmpty());
            EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(maria)), 1);
            EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(maria)), 1);
        }
        f->close();
    }
}

// "Novo" with a name nobody has; meanwhile another workstation registers a
// patient of that name. What he holds is never written over: a phone of his
// other than the one typed refuses the confirm in its own words and shows
// his; a phone he lacks is filled; the one he has already is no conflict.
TEST_F(DialogoTest, ANameRegisteredElsewhereMeanwhileKeepsWhatThatWorkstationStored)
{
    auto outro = testenv::secondConnection(path);
    const QString digitado = QStringLiteral("(41)98887777");
    const struct
    {
        const char *nome;
        QString fone;       // what the other workstation stored ("null": none)
        bool recusa;
        QString fica;       // his phone once booked
    } casos[] = {
        {"another phone of his", QStringLiteral("'(41)55556666'"), true, QStringLiteral("(41)55556666")},
        {"no phone of his", QStringLiteral("null"), false, digitado},
        {"his phone left blank in its mask", QStringLiteral("'(  )         '"), false, digitado},
        {"the same phone", QStringLiteral("'(41)98887777'"), false, digitado},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        responder.clear();
        TFCad_Consultas *f = novoCompleto(abre(-1, QStringLiteral("Inserir")), as(++hora).toString(QStringLiteral("hh:mm")),
                                          QStringLiteral("JOANA NOVA"));
        f->EdFone->setText(digitado);
        outraEstacao(outro.get(), {QStringLiteral("insert into pacientes (nome, cod_medico, num_registro, fone, lista_negra)"
                                                  " values ('JOANA NOVA', -1, '9', %1, 'N')")
                                       .arg(c.fone)});
        const int joana = scalar(QStringLiteral("select cod from pacientes where nome = 'JOANA NOVA'")).toInt();
        f->BtConfirmarClick();
        if (c.recusa) {
            EXPECT_EQ(responder.texts(), QStringList{TFCad_Consultas::Msg_Paciente_Diferente});
            EXPECT_EQ(count(QStringLiteral("agenda")), 0);
            // Shown: his phone, to confirm again with.
            EXPECT_TRUE(f->EdFone->text().startsWith(c.fica)) << f->EdFone->text().toStdString();
            responder.clear();
            f->BtConfirmarClick();
        }
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(joana)), 1);
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'JOANA NOVA'")), 1);
        EXPECT_EQ(scalar(QStringLiteral("select trim(fone) from pacientes where cod = %1").arg(joana)).toString(), c.fica);
        f->close();
    }
}

// A's dialog shows MARIA (her appointment opened, or her name chosen for a new
// booking) and A types another phone; meanwhile B stores another phone and a
// plan for her. A's confirm is refused in the words every form uses, naming
// the phone with what B stored; A's phone stays on screen, marked, with B's
// beside it, and B's plan, which A left alone, shows. A's second confirm
// writes A's phone on purpose and keeps B's plan.
TEST_F(DialogoTest, APhoneChangedAtBothWorkstationsIsNamedWithWhatIsStoredAndTheTypedOneKeptMarked)
{
    auto outro = testenv::secondConnection(path);
    const QString meu = QStringLiteral("(41)98887777"), dele = QStringLiteral("(41)99990000");
    const struct { const char *nome; bool novo; } casos[] = {
        {"her appointment opened", false},
        {"her name chosen for a new booking", true},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from logs"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        const int maria = paciente(QStringLiteral("MARIA"));
        responder.clear();
        const QDateTime quando = as(++hora);
        TFCad_Consultas *f = nullptr;
        if (c.novo) {
            f = novoCompleto(abre(-1, QStringLiteral("Inserir")), quando.toString(QStringLiteral("hh:mm")),
                             QStringLiteral("MARIA"));
        } else {
            const int k = livre(quando);
            exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(k));
            f = abre(k, QStringLiteral("Alterar"));
        }
        ASSERT_TRUE(f->EdFone->text().startsWith(QStringLiteral("(41)33334444"))) << f->EdFone->text().toStdString();
        f->EdFone->setText(meu);
        outraEstacao(outro.get(),
                     {QStringLiteral("update pacientes set fone = '%1', convenio = 'AMIL' where cod = %2").arg(dele, QStringLiteral("%1"))},
                     maria);

        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(),
                  QStringList{QString::fromUtf8("Este paciente foi alterado em outro computador; nada foi gravado. "
                                                "Alterado nos dois computadores: Telefone (gravado lá: %1). O que "
                                                "você digitou continua marcado na tela, ao lado do que foi gravado "
                                                "lá; confirme de novo para gravar o seu, ou fique com o que foi "
                                                "gravado lá.").arg(dele)});
        ASSERT_TRUE(f->isVisible());
        EXPECT_EQ(scalar(QStringLiteral("select trim(fone) || '|' || convenio from pacientes where cod = %1").arg(maria)).toString(),
                  dele + QStringLiteral("|AMIL"));
        EXPECT_EQ(count(QStringLiteral("logs")), 0);
        // What A typed stays, marked, with what B stored beside it; what A
        // left alone shows B's.
        EXPECT_TRUE(f->EdFone->text().startsWith(meu)) << f->EdFone->text().toStdString();
        EXPECT_TRUE(ui::isConflictMarked(f->EdFone));
        EXPECT_TRUE(f->EdFone->toolTip().contains(dele)) << f->EdFone->toolTip().toStdString();
        EXPECT_FALSE(ui::isConflictMarked(f->Edconvenio));
        EXPECT_EQ(f->Edconvenio->currentText(), QStringLiteral("AMIL"));

        responder.clear();
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(),
                  c.novo ? QStringList{QStringLiteral("Consulta cadastrada com sucesso.")} : QStringList());
        EXPECT_EQ(scalar(QStringLiteral("select trim(fone) || '|' || convenio from pacientes where cod = %1").arg(maria)).toString(),
                  meu + QStringLiteral("|AMIL"));
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(maria)), 1);
        EXPECT_FALSE(ui::isConflictMarked(f->EdFone));
        if (f->isVisible())
            f->close();
    }
}

// The name box of a register larger than a screen: it holds a screen of
// names along the name index, from what was typed on, never the whole
// register; typing a name far down the list shows it, highlighted, and
// Enter takes it. With patients separated per doctor, only the doctor's and
// the unassigned ones.
TEST_F(DialogoTest, ThePatientBoxReadsAScreenOfNamesFromWhatIsTypedNeverTheWholeRegister)
{
    const int outroMedico = insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao) values ('DR OUTRO', 'M') returning cod_usuario"));
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 150) do begin"
                        " insert into pacientes (nome, cod_medico, lista_negra) values"
                        " ('PACIENTE ' || lpad(:i, 3, '0'), iif(mod(:i, 3) = 0, %1, iif(mod(:i, 3) = 1, %2, -1)), 'N');"
                        " i = i + 1; end end").arg(medico).arg(outroMedico));
    auto itens = [](QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    };
    const struct { const char *nome; bool separa; } casos[] = {{"every patient", false}, {"patients per doctor", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("update opcoes set separar_pacientes = '%1'").arg(c.separa ? QLatin1Char('S') : QLatin1Char('N')));
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->ckCompletoClick();
        // Its list opened: a screen from the first name on.
        foca(f->EdPaciente);
        tecla(Qt::Key_Down);
        ASSERT_TRUE(TFCad_Consultas::Lista_Aberta(f->EdPaciente));
        f->EdPaciente->hidePopup();
        const QStringList primeira = itens(f->EdPaciente);
        ASSERT_EQ(primeira.size(), TDmPacientes::Linhas_Tela);
        EXPECT_EQ(primeira.first(), QStringLiteral("PACIENTE 000"));
        EXPECT_TRUE(std::is_sorted(primeira.begin(), primeira.end()));
        int doOutro = 0;
        for (const QString &n : primeira)
            doOutro += n.right(3).toInt() % 3 == 1;
        EXPECT_EQ(doOutro > 0, !c.separa);

        f->EdPaciente->setEditText(QString());
        foca(f->EdPaciente);
        for (QChar ch : QStringLiteral("PACIENTE 12"))
            tecla(ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(ch.toUpper().unicode()), QString(ch));
        ASSERT_TRUE(TFCad_Consultas::Lista_Aberta(f->EdPaciente));
        const QStringList tela = itens(f->EdPaciente);
        EXPECT_LE(tela.size(), TDmPacientes::Linhas_Tela);
        ASSERT_FALSE(tela.isEmpty());
        EXPECT_EQ(tela.first(), QStringLiteral("PACIENTE 120"));
        EXPECT_TRUE(std::is_sorted(tela.begin(), tela.end()));
        EXPECT_EQ(tela.contains(QStringLiteral("PACIENTE 121")), !c.separa);
        QAbstractItemView *lista = f->EdPaciente->completer()->popup();
        EXPECT_EQ(lista->currentIndex().data().toString(), QStringLiteral("PACIENTE 120"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(f->EdPaciente->currentText(), QStringLiteral("PACIENTE 120"));
        EXPECT_NE(focado(), f->EdPaciente);
        // A deletion reads again from the shorter text.
        f->EdPaciente->setEditText(QStringLiteral("PACIENTE 12"));
        foca(f->EdPaciente);
        f->EdPaciente->lineEdit()->end(false);
        tecla(Qt::Key_Backspace);
        EXPECT_EQ(itens(f->EdPaciente).value(0), c.separa ? QStringLiteral("PACIENTE 101") : QStringLiteral("PACIENTE 100"));
        f->close();
    }
}

// ---- one patient, one plan: a record chosen is known by its key

namespace {

// Two patients of one name, with what the practice keeps to tell them
// apart, and the plans of the practice.
class Homonimos : public DialogoTest
{
protected:
    void SetUp() override
    {
        DialogoTest::SetUp();
        unimed = insertReturningKey(QStringLiteral("insert into convenios (convenio) values ('UNIMED') returning cod_convenio"));
        amil = insertReturningKey(QStringLiteral("insert into convenios (convenio) values ('AMIL') returning cod_convenio"));
        ana1 = sosia(QStringLiteral("101"), QStringLiteral("1980-03-04"), QStringLiteral("(41)11112222"), QStringLiteral("UNIMED"));
        ana2 = sosia(QStringLiteral("202"), QStringLiteral("1991-07-08"), QStringLiteral("(41)33334444"), QStringLiteral("UNIMED"));
    }

    int sosia(const QString &registro, const QString &nascimento, const QString &fone, const QString &plano)
    {
        return insertReturningKey(QStringLiteral("insert into pacientes (nome, cod_medico, num_registro, data_nasc, fone,"
                                                 " convenio, lista_negra) values ('ANA SOSIA', %1, '%2', '%3', '%4', '%5', 'N')"
                                                 " returning cod")
                                      .arg(medico)
                                      .arg(registro, nascimento, fone, plano));
    }

    // The two patients as stored: phone | plan, each.
    QString asDuas()
    {
        return scalar(QStringLiteral("select list(trim(fone) || '|' || convenio, ';') from"
                                     " (select fone, convenio from pacientes where nome = 'ANA SOSIA' order by cod)"))
            .toString();
    }

    // The name box's rows of a name: what each shows beside it.
    static QStringList detalhes(QComboBox *c, const QString &nome)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i) == nome)
                l << c->itemData(i, ui::RowDetailRole).toString();
        return l;
    }

    // A click on the row of the patient `cod` in the name box's own list,
    // as the user picks him.
    static void clicaPaciente(QComboBox *c, int cod)
    {
        if (!c->view()->isVisible()) {
            c->showPopup();
            QApplication::processEvents();
        }
        ASSERT_TRUE(c->view()->isVisible());
        const int i = c->findData(cod);
        ASSERT_GE(i, 0);
        const QRect r = c->view()->visualRect(c->model()->index(i, 0));
        QTest::mouseClick(c->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }

    const QString antes = QStringLiteral("(41)11112222|UNIMED;(41)33334444|UNIMED");
    int unimed = 0, amil = 0, ana1 = 0, ana2 = 0;
};

} // namespace

// Two ANA SOSIA in the booking dialog's name box: each row shows her
// registration number and birth date beside the name, and the one the user
// picks (moving to her in the list typing opened, or clicking her in the
// box's own list) is the one booked, with her phone shown; the other is
// never touched.
TEST_F(Homonimos, TwoNamesakesAreToldApartInTheNameBoxAndTheOneChosenIsBooked)
{
    const struct
    {
        const char *nome;
        std::function<void(TFCad_Consultas *)> escolhe;
    } casos[] = {
        {"moved down to her in the list typing opened",
         [](TFCad_Consultas *) {
             for (Qt::Key k : {Qt::Key_Down, Qt::Key_Return}) {
                 QWidget *alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
                 QTest::keyClick(alvo, k);
                 QApplication::processEvents();
             }
         }},
        {"clicked in the box's own list",
         [this](TFCad_Consultas *f) {
             f->EdPaciente->completer()->popup()->hide();
             clicaPaciente(f->EdPaciente, ana2);
         }},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        responder.clear();
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->EdHora->setText(as(++hora).toString(QStringLiteral("hh:mm")));
        f->ckCompletoClick();
        foca(f->EdPaciente);
        for (QChar ch : QStringLiteral("ANA SOSIA"))
            tecla(ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(ch.unicode()), QString(ch));
        ASSERT_TRUE(TFCad_Consultas::Lista_Aberta(f->EdPaciente));
        EXPECT_EQ(detalhes(f->EdPaciente, QStringLiteral("ANA SOSIA")),
                  QStringList({QString::fromUtf8("Reg. 101 · Nasc. 04/03/1980"), QString::fromUtf8("Reg. 202 · Nasc. 08/07/1991")}));
        c.escolhe(f);
        EXPECT_EQ(f->EdPaciente->currentText(), QStringLiteral("ANA SOSIA"));
        EXPECT_EQ(f->EdPaciente->toolTip(), QString::fromUtf8("Reg. 202 · Nasc. 08/07/1991"));
        f->EdPacienteExit();
        EXPECT_TRUE(f->EdFone->text().startsWith(QStringLiteral("(41)33334444"))) << f->EdFone->text().toStdString();

        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(scalar(QStringLiteral("select list(cod_paciente) from agenda")).toInt(), ana2);
        EXPECT_EQ(asDuas(), antes);
        f->close();
    }
}

// The name of two patients typed, none chosen in the list: the confirm
// books neither, says so in words and opens the list of them; nothing is
// written to either. Once the user picks one there, she is booked. Also
// when the name, nobody's as the name box was left, is two patients'
// registered at another workstation before the confirm.
TEST_F(Homonimos, ANameOfTwoPatientsTypedBooksNoneUntilTheUserChoosesOne)
{
    auto outro = testenv::secondConnection(path);
    const QString homonimos = QStringLiteral("Há mais de um paciente com este nome; nada foi gravado. Escolha na lista "
                                             "qual deles é o paciente desta consulta.");
    const struct
    {
        const char *nome;
        bool saiDoNome;    // the name box left before the confirm
        bool registraLa;   // both come from another workstation after the name box was left
    } casos[] = {
        {"the name box left", true, false},
        {"confirmed with the focus still in the name box", false, false},
        {"both registered elsewhere after the name box was left", true, true},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from logs"));
        int segunda = ana2;
        if (c.registraLa)
            exec(QStringLiteral("delete from pacientes where nome = 'ANA SOSIA'"));
        responder.clear();
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->EdHora->setText(as(++hora).toString(QStringLiteral("hh:mm")));
        f->ckCompletoClick();
        f->EdPacienteEnter();
        f->EdPaciente->setEditText(QStringLiteral("ANA SOSIA"));
        if (c.saiDoNome)
            f->EdPacienteExit();
        f->EdDescricao->setPlainText(QStringLiteral("RETORNO"));
        f->EdFone->setText(QStringLiteral("(41)90000000"));
        if (c.registraLa) {
            const QString insere = QStringLiteral("insert into pacientes (nome, cod_medico, num_registro, data_nasc, fone,"
                                                  " convenio, lista_negra) values ('ANA SOSIA', %1, '%2', '%3', '%4', 'UNIMED', 'N')");
            outraEstacao(outro.get(), {insere.arg(medico).arg(QStringLiteral("101"), QStringLiteral("1980-03-04"), QStringLiteral("(41)11112222")),
                                       insere.arg(medico).arg(QStringLiteral("202"), QStringLiteral("1991-07-08"), QStringLiteral("(41)33334444"))});
            segunda = scalar(QStringLiteral("select max(cod) from pacientes where nome = 'ANA SOSIA'")).toInt();
        }

        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{homonimos});
        EXPECT_EQ(count(QStringLiteral("agenda")), 0);
        EXPECT_EQ(count(QStringLiteral("logs")), 0);
        EXPECT_EQ(asDuas(), antes);
        ASSERT_TRUE(f->isVisible());
        // The list of them is open, each with what tells her apart.
        EXPECT_TRUE(f->EdPaciente->view()->isVisible());
        EXPECT_EQ(detalhes(f->EdPaciente, QStringLiteral("ANA SOSIA")).size(), 2);

        responder.clear();
        clicaPaciente(f->EdPaciente, segunda);
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(scalar(QStringLiteral("select list(cod_paciente || '|' || descricao) from agenda")).toString(),
                  QStringLiteral("%1|RETORNO").arg(segunda));
        // Hers are the phones shown for her, and hers stay as stored.
        EXPECT_EQ(asDuas(), antes);
        f->close();
    }
}

// A plan typed into the booking before the patient's name: it is the
// appointment's plan, never a change of the patient then found, whether the
// name box was left or the confirm came with the focus still in it (and
// nobody registered anything elsewhere, so nothing says so).
TEST_F(Homonimos, APlanTypedBeforeTheNameIsTheAppointmentsAndNeverWrittenIntoThePatient)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    exec(QStringLiteral("update pacientes set convenio = 'UNIMED' where cod = %1").arg(maria));
    const struct { const char *nome; bool saiDoNome; } casos[] = {
        {"the name box left", true},
        {"confirmed with the focus still in the name box", false},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        const int planos = count(QStringLiteral("convenios"));
        responder.clear();
        TFCad_Consultas *f = abre(-1, QStringLiteral("Inserir"));
        f->EdHora->setText(as(++hora).toString(QStringLiteral("hh:mm")));
        f->ckCompletoClick();
        f->Edconvenio->setEditText(QStringLiteral("AMIL"));
        f->EdPacienteEnter();
        f->EdPaciente->setEditText(QStringLiteral("MARIA"));
        if (c.saiDoNome)
            f->EdPacienteExit();
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(scalar(QStringLiteral("select list(cod_paciente || '|' || cod_convenio) from agenda")).toString(),
                  QStringLiteral("%1|%2").arg(maria).arg(amil));
        EXPECT_EQ(scalar(QStringLiteral("select trim(fone) || '|' || convenio from pacientes where cod = %1").arg(maria)).toString(),
                  QStringLiteral("(41)33334444|UNIMED"));
        EXPECT_EQ(count(QStringLiteral("convenios")), planos);
        f->close();
    }
}

// A plan renamed (UNIMED to UNIMED RIO) or merged into another (AMIL) at
// another workstation while the booking dialog holds it: the confirm
// registers no plan of the old name, and appointment and patient end on the
// renamed or merged-into plan. The plan shown came from her appointment,
// from her row (a new booking), or was chosen by the user in the plan list
// (a renamed plan is still his choice; one merged away is told, nothing
// written).
TEST_F(Homonimos, APlanRenamedOrMergedElsewhereIsNotRegisteredAgainAndTheAppointmentFollowsIt)
{
    auto outro = testenv::secondConnection(path);
    enum class Origem { Agendamento, Paciente, Lista };
    const struct
    {
        const char *nome;
        Origem origem;
        bool funde;
    } casos[] = {
        {"her appointment, renamed", Origem::Agendamento, false},
        {"her appointment, merged", Origem::Agendamento, true},
        {"a new booking, her plan, renamed", Origem::Paciente, false},
        {"a new booking, her plan, merged", Origem::Paciente, true},
        {"a new booking, the plan chosen in the list, renamed", Origem::Lista, false},
        {"a new booking, the plan chosen in the list, merged", Origem::Lista, true},
    };
    int hora = 7;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from agenda"));
        exec(QStringLiteral("delete from convenios where cod_convenio >= 0"));
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        unimed = insertReturningKey(QStringLiteral("insert into convenios (convenio) values ('UNIMED') returning cod_convenio"));
        amil = insertReturningKey(QStringLiteral("insert into convenios (convenio) values ('AMIL') returning cod_convenio"));
        const int maria = paciente(QStringLiteral("MARIA"));
        if (c.origem != Origem::Lista)
            exec(QStringLiteral("update pacientes set convenio = 'UNIMED' where cod = %1").arg(maria));
        responder.clear();
        const QDateTime quando = as(++hora);
        TFCad_Consultas *f = nullptr;
        if (c.origem == Origem::Agendamento) {
            const int k = livre(quando);
            exec(QStringLiteral("update agenda set cod_paciente = %1, cod_convenio = %2 where cod_agenda = %3").arg(maria).arg(unimed).arg(k));
            f = abre(k, QStringLiteral("Alterar"));
        } else {
            f = novoCompleto(abre(-1, QStringLiteral("Inserir")), quando.toString(QStringLiteral("hh:mm")), QStringLiteral("MARIA"));
        }
        if (c.origem == Origem::Lista) {
            ASSERT_TRUE(f->Edconvenio->currentText().isEmpty());
            f->Edconvenio->showPopup();
            QApplication::processEvents();
            const int i = f->Edconvenio->findText(QStringLiteral("UNIMED"));
            ASSERT_GE(i, 0);
            const QRect r = f->Edconvenio->view()->visualRect(f->Edconvenio->model()->index(i, 0));
            QTest::mouseClick(f->Edconvenio->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QApplication::processEvents();
        }
        ASSERT_EQ(f->Edconvenio->currentText(), QStringLiteral("UNIMED"));
        f->EdDescricao->setPlainText(QStringLiteral("RETORNO"));
        if (c.funde)
            outraEstacao(outro.get(), {QStringLiteral("update agenda set cod_convenio = %1 where cod_convenio = %2").arg(amil).arg(unimed),
                                       QStringLiteral("update pacientes set convenio = 'AMIL' where convenio = 'UNIMED'"),
                                       QStringLiteral("delete from convenios where cod_convenio = %1").arg(unimed)});
        else
            outraEstacao(outro.get(), {QStringLiteral("update convenios set convenio = 'UNIMED RIO' where cod_convenio = %1").arg(unimed),
                                       QStringLiteral("update pacientes set convenio = 'UNIMED RIO' where convenio = 'UNIMED' and cod > 0")});

        f->BtConfirmarClick();
        EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'UNIMED'")), 0);
        if (c.origem == Origem::Lista && c.funde) {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("O convênio escolhido foi alterado ou excluído em outro "
                                                                    "computador; nada foi gravado. Escolha o convênio novamente.")});
            EXPECT_EQ(count(QStringLiteral("agenda")), 0);
            EXPECT_EQ(scalar(QStringLiteral("select coalesce(convenio, '') from pacientes where cod = %1").arg(maria)).toString(), QString());
            f->close();
            continue;
        }
        EXPECT_EQ(responder.texts(), c.origem == Origem::Agendamento
                                         ? QStringList()
                                         : QStringList{QStringLiteral("Consulta cadastrada com sucesso.")});
        EXPECT_EQ(scalar(QStringLiteral("select list(cod_paciente || '|' || cod_convenio || '|' || descricao) from agenda")).toString(),
                  QStringLiteral("%1|%2|RETORNO").arg(maria).arg(c.funde ? amil : unimed));
        EXPECT_EQ(scalar(QStringLiteral("select convenio from pacientes where cod = %1").arg(maria)).toString(),
                  c.funde ? QStringLiteral("AMIL") : QStringLiteral("UNIMED RIO"));
        if (f->isVisible())
            f->close();
    }
}

// After a refusal (her phone changed at both workstations), the second
// confirm writes the phone on purpose and nothing else: her mobile, empty
// and shown as its bare mask, stays empty, never stored as "(  )".
TEST_F(DialogoTest, AMobileNobodyTouchedIsNeverWrittenAsItsEmptyMask)
{
    auto outro = testenv::secondConnection(path);
    const int maria = paciente(QStringLiteral("MARIA"));
    const int k = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(k));
    TFCad_Consultas *f = abre(k, QStringLiteral("Alterar"));
    ASSERT_TRUE(f->EdCelular->isEmptyMasked());
    f->EdFone->setText(QStringLiteral("(41)98887777"));
    outraEstacao(outro.get(), {QStringLiteral("update pacientes set fone = '(41)99990000' where cod = %1")}, maria);
    responder.clear();
    f->BtConfirmarClick();
    ASSERT_EQ(responder.texts().size(), 1);
    ASSERT_TRUE(f->isVisible());
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("select trim(fone) || '|' || coalesce(celular, 'NULL') || '|' || coalesce(fones_antigo, 'NULL')"
                                    " from pacientes where cod = %1").arg(maria)).toString(),
              QStringLiteral("(41)98887777|NULL|NULL"));
}
