// Settings form and audit log.
#include "screensfixture.h"
#include "platform/sheet/xlsreader.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/spinedit.h"
#include "platform/db/dberror.h"
#include "platform/db/querymodel.h"
#include "platform/ui/fieldstate.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace {

// Settings starts each test with a doctor and two patients linked to him, and gives helpers to
// read opcoes, count unlinked patients and drive one confirm of the form.
class Settings : public ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        medico = writeUser(QStringLiteral("DR"), QStringLiteral("M"), true);
        exec(QStringLiteral("insert into pacientes (nome, cod_medico) values ('P1', %1)").arg(medico));
        exec(QStringLiteral("insert into pacientes (nome, cod_medico) values ('P2', %1)").arg(medico));
    }
    QString opcao(const char *coluna)
    {
        // The column name is formatted into the SQL as it is, so only the literal column names
        // used by these tests go here.
        return scalar(QStringLiteral("select %1 from opcoes").arg(QString::fromLatin1(coluna))).toString();
    }
    // Patients with cod > 0 and cod_medico -1 are the unlinked ones; rows with cod <= 0 are left
    // out of the count.
    int semMedico() { return count(QStringLiteral("pacientes where cod > 0 and cod_medico = -1")); }

    // From stored settings (patients separated or not as `stored`, both
    // patients with the doctor, the refresh timer running every 30 s), the
    // form confirmed with the patients box at `separar`, the additional
    // information separated, the refresh off and the patient save at 25 s;
    // its questions answered with `answers`.
    TFOpcoes *confirmChanges(const QString &stored, bool separar, const QList<ui::ModalResult> &answers)
    {
        // Each call resets the stored settings and links both patients to the doctor again, so
        // cases in a loop start from the same state.
        exec(QStringLiteral("update opcoes set separar_pacientes = '%1', separar_info_adicional = 'N', "
                            "tempo_atualizacao = 30, tempo_salvar_paciente = 10").arg(stored));
        exec(QStringLiteral("update pacientes set cod_medico = %1 where cod > 0").arg(medico));
        // The timer is set running at 30000 ms, matching the stored 30 s, so that a confirm can be
        // seen stopping it.
        principal->Timer_Atualizacao_Automatica->setInterval(30000);
        principal->Timer_Atualizacao_Automatica->setEnabled(true);
        TFOpcoes *f = Cria_FOpcoes();
        f->show();
        f->CkSepara_Paciente->setChecked(separar);
        f->ckSepara_info_adicional->setChecked(true);
        // click() rather than setChecked so the form's handler runs;
        // ShowingReadsTheRowAndTheBoxRule shows it setting the interval to 0.
        f->CkAtualizar->click();  // off: interval 0
        f->EdTempo2->setValue(25);
        responder.clear();
        // The answers are queued in order before the click, and the form's questions take them in
        // that order.
        for (ui::ModalResult a : answers)
            responder.answer(a);
        f->btconfirmar->click();
        return f;
    }
    // The confirm's question, and the unlinking warning as the second one.
    void expectQuestions(int questions)
    {
        // The ASSERT stops before at(1) is read when fewer questions were asked than expected.
        ASSERT_EQ(responder.shown().size(), questions);
        EXPECT_EQ(responder.shown().first().text, QStringLiteral("Você realmente deseja alterar as configurações?"));
        if (questions == 2) {
            EXPECT_EQ(responder.shown().at(1).text,
                      QStringLiteral("Esta operação irá desvincular os pacientes de seus respectivos médicos. "
                                     "Você realmente deseja continuar?"));
        }
    }
    int medico = 0;
};

TEST_F(Settings, ShowingReadsTheRowAndTheBoxRule)
{
    // The form is expected to show the stored row: interval 45 ticks CkAtualizar, and
    // tempo_salvar_paciente 0 leaves CkSalvar_Paciente unticked with its edit and label disabled.
    exec(QStringLiteral("update opcoes set separar_pacientes = 'S', separar_info_adicional = 'N', "
                        "tempo_atualizacao = 45, tempo_salvar_paciente = 0"));
    TFOpcoes *f = Cria_FOpcoes();
    f->show();
    EXPECT_TRUE(f->CkSepara_Paciente->isChecked());
    EXPECT_FALSE(f->ckSepara_info_adicional->isChecked());
    EXPECT_TRUE(f->CkAtualizar->isChecked());
    EXPECT_EQ(f->EdTempo->asInteger(), 45);
    EXPECT_TRUE(f->EdTempo->isEnabled());
    EXPECT_FALSE(f->CkSalvar_Paciente->isChecked());
    EXPECT_FALSE(f->EdTempo2->isEnabled());
    EXPECT_FALSE(f->LbTempo2->isEnabled());
    // Unticking the refresh through its handler sets the interval to 0 and disables the edit.
    f->CkAtualizar->click();
    EXPECT_EQ(f->EdTempo->asInteger(), 0);
    EXPECT_FALSE(f->EdTempo->isEnabled());
    // Voltar writes nothing.
    f->btvoltar->click();
    // btvoltar closes without writing, so the stored interval is still 45.
    EXPECT_EQ(opcao("tempo_atualizacao"), QStringLiteral("45"));
}

// A confirm of the settings: SEPARAR_PACIENTES stored before, the box at the
// confirm, and the answers given to its questions in order.
struct ConfirmCase
{
    const char *name;
    // SEPARAR_PACIENTES as 'S' or 'N', written by confirmChanges before the form opens.
    QString stored;
    bool separar;
    // One answer for each question asked, in order; their count is also the number of questions
    // expected.
    QList<ui::ModalResult> answers;
};
using R = ui::ModalResult;

// The confirm asks first; sharing the patients again asks a second time.
TEST_F(Settings, AnAnswerOfNoWritesNothingAndKeepsTheFormOpen)
{
    // In the first case the first question gets No; in the second, turning separate patients off
    // from 'S' asks the unlinking warning, which gets No after a Yes.
    const QList<ConfirmCase> cases{
        {"first question no", QStringLiteral("N"), true, {R::No}},
        {"unlinking warning no", QStringLiteral("S"), false, {R::Yes, R::No}},
    };
    for (const ConfirmCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFOpcoes *f = confirmChanges(c.stored, c.separar, c.answers);
        expectQuestions(int(c.answers.size()));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(opcao("tempo_atualizacao"), QStringLiteral("30"));
        EXPECT_EQ(opcao("separar_pacientes"), c.stored);
        // Both patients keep their doctor, and the timer set running by confirmChanges is still
        // running.
        EXPECT_EQ(semMedico(), 0);
        EXPECT_TRUE(principal->Timer_Atualizacao_Automatica->enabled());
        f->hide();
    }
}

TEST_F(Settings, AConfirmedChangeWritesTheColumnsStopsTheTimerAndSharingUnlinksTheDoctors)
{
    // From 'S' to shared with two Yes answers unlinks both patients; from 'N' staying shared asks
    // once yet unlinks both again; 'S' staying separated asks once and unlinks none.
    const QList<ConfirmCase> cases{
        {"unlinking warning yes", QStringLiteral("S"), false, {R::Yes, R::Yes}},
        {"already shared: asked once, doctors reset again", QStringLiteral("N"), false, {R::Yes}},
        {"separated stays separated", QStringLiteral("S"), true, {R::Yes}},
    };
    for (const ConfirmCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFOpcoes *f = confirmChanges(c.stored, c.separar, c.answers);
        expectQuestions(int(c.answers.size()));
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(opcao("tempo_atualizacao"), QStringLiteral("0"));
        EXPECT_EQ(opcao("tempo_salvar_paciente"), QStringLiteral("25"));
        EXPECT_EQ(opcao("separar_info_adicional"), QStringLiteral("S"));
        EXPECT_EQ(opcao("separar_pacientes"), c.separar ? QStringLiteral("S") : QStringLiteral("N"));
        EXPECT_FALSE(principal->Timer_Atualizacao_Automatica->enabled());
        EXPECT_EQ(session().Opcao_Separar_Pacientes, c.separar);
        EXPECT_TRUE(session().Opcao_Separar_Info_Adicional);
        // Shared settings leave both patients without a doctor, so the count is 2; separated
        // settings leave it at 0.
        EXPECT_EQ(semMedico(), c.separar ? 0 : 2);
        // Rows with cod <= 0 were never linked by confirmChanges, and the confirm must not link
        // any of them to the doctor.
        EXPECT_EQ(count(QStringLiteral("pacientes where cod <= 0 and cod_medico = %1").arg(medico)), 0);
    }
}

TEST_F(Settings, ConfirmIsAllOrNothing)
{
    // Stored 'N' with the box left as shown asks one question, yet the doctors' reset still runs,
    // as in the "already shared" case, and that is the step that meets the lock.
    exec(QStringLiteral("update opcoes set separar_pacientes = 'N', tempo_atualizacao = 30, tempo_salvar_paciente = 10"));
    // Another workstation holds a patient row: the doctors' reset, the last
    // step, meets its lock after the settings columns were written.
    testenv::OtherWorkstation other(path);
    other.execute(QStringLiteral("update pacientes set nome = 'EDITANDO' where nome = 'P1'"));
    TFOpcoes *f = Cria_FOpcoes();
    f->show();
    f->CkAtualizar->click();
    f->EdTempo2->setValue(99);
    // One Yes answers the single confirm question.
    responder.answerYes();
    // The handler itself: thrown through click(), the error would unwind Qt's
    // own frames, which are built without exception support.
    EXPECT_THROW(f->btconfirmarClick(), db::DbError);
    // The other workstation's transaction is rolled back after the throw, releasing its lock
    // before the settings are read.
    other.transaction.rollback();
    EXPECT_EQ(opcao("tempo_atualizacao"), QStringLiteral("30"));
    EXPECT_EQ(opcao("tempo_salvar_paciente"), QStringLiteral("10"));
    EXPECT_TRUE(f->isVisible());
    // Trans_Up is no longer active, so the failure left no write transaction open, and the earlier
    // columns keep 30 and 10.
    EXPECT_FALSE(DmDB->Trans_Up.active());
}

// The settings form open while another workstation changes the settings
// and commits: a setting only the other changed survives this confirm (and
// is what this workstation then applies); the patients are unlinked only
// when the stored setting ends shared.
TEST_F(Settings, AConfirmNeverUndoesASettingAnotherWorkstationSaved)
{
    struct Caso
    {
        const char *nome;
        // A SET clause formatted straight into the other workstation's update.
        const char *emOutro;  // the other workstation's change, committed
        // The change made on this workstation's form before the confirm.
        std::function<void(TFOpcoes *)> aqui;
        const char *esperado;  // separar_pacientes|separar_info_adicional|tempo_atualizacao|tempo_salvar_paciente
        int semMedico;         // patients left without a doctor (shared: every one)
    };
    // In the first case the other workstation turns separar_info_adicional on and this form turns
    // the refresh off: both survive as "N|S|0|10", and the stored 'N' unlinks both patients.
    const Caso casos[] = {
        {"a setting switched on there survives a change of another here", "separar_info_adicional = 'S'",
         [](TFOpcoes *f) { f->CkAtualizar->click(); }, "N|S|0|10", 2},
        {"patients separated there stay separated, none unlinked", "separar_pacientes = 'S'",
         [](TFOpcoes *f) { f->EdTempo2->setValue(25); }, "S|N|30|25", 0},
        {"an interval changed there survives a box ticked here", "tempo_salvar_paciente = 50",
         [](TFOpcoes *f) { f->ckSepara_info_adicional->setChecked(true); }, "N|S|30|50", 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("update opcoes set separar_pacientes = 'N', separar_info_adicional = 'N', "
                            "tempo_atualizacao = 30, tempo_salvar_paciente = 10"));
        // Re-linking both patients each round makes semMedico count only this round's unlinking.
        exec(QStringLiteral("update pacientes set cod_medico = %1 where cod > 0").arg(medico));
        TFOpcoes *f = Cria_FOpcoes();
        f->show();
        {
            testenv::OtherWorkstation outra(path);
            // The other workstation's change is committed after the form has read the row, so the
            // form still shows the older values.
            outra.execute(QStringLiteral("update opcoes set %1").arg(QLatin1String(c.emOutro)));
            outra.transaction.commit();
        }
        c.aqui(f);
        responder.clear();
        responder.answerYes();
        f->btconfirmar->click();
        expectQuestions(1);
        EXPECT_FALSE(f->isVisible());
        // The four columns are joined with '|' into one string in the layout of esperado.
        EXPECT_EQ(scalar(QStringLiteral("select separar_pacientes || '|' || separar_info_adicional || '|' || "
                                        "tempo_atualizacao || '|' || tempo_salvar_paciente from opcoes")).toString(),
                  QLatin1String(c.esperado));
        EXPECT_EQ(semMedico(), c.semMedico);
        // What this workstation applies is what is stored.
        const QStringList guardado = QString::fromLatin1(c.esperado).split(QLatin1Char('|'));
        EXPECT_EQ(session().Opcao_Separar_Pacientes, guardado[0] == QLatin1String("S"));
        EXPECT_EQ(session().Opcao_Separar_Info_Adicional, guardado[1] == QLatin1String("S"));
        EXPECT_EQ(principal->Timer_Atualizacao_Automatica->enabled(), guardado[2] != QLatin1String("0"));
    }
}

// The same setting changed at both workstations: refused in words, nothing
// written, this user's choice kept on screen and marked beside what is stored
// there (a setting only the other changed shows as stored); the second
// confirm writes the user's choice.
TEST_F(Settings, TheSameSettingChangedAtBothWorkstationsIsRefusedInWordsAndKeptOnScreen)
{
    exec(QStringLiteral("update opcoes set separar_pacientes = 'N', separar_info_adicional = 'N', "
                        "tempo_atualizacao = 30, tempo_salvar_paciente = 10"));
    TFOpcoes *f = Cria_FOpcoes();
    f->show();
    {
        testenv::OtherWorkstation outra(path);
        // The other workstation changes tempo_salvar_paciente, which this form changes too, and
        // separar_info_adicional, which only the other changes.
        outra.execute(QStringLiteral("update opcoes set tempo_salvar_paciente = 50, separar_info_adicional = 'S'"));
        outra.transaction.commit();
    }
    f->EdTempo2->setValue(25);
    responder.clear();
    responder.answerYes();
    f->btconfirmar->click();
    // The two messages are the confirm question and the refusal.
    ASSERT_EQ(responder.texts().size(), 2);
    const QString aviso = responder.texts().value(1);
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("foi alterado em outro computador; nada foi gravado.")))
        << aviso.toStdString();
    // The refusal names the conflicting setting and the value stored there.
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("Salvar automaticamente dados do paciente aberto (gravado lá: 50)")))
        << aviso.toStdString();
    EXPECT_TRUE(f->isVisible());
    // Nothing was written: the column still holds the other workstation's 50.
    EXPECT_EQ(opcao("tempo_salvar_paciente"), QStringLiteral("50"));
    // The user's 25 stays in the field and is marked as a conflict, while the box only the other
    // changed shows the stored 'S' unmarked.
    EXPECT_EQ(f->EdTempo2->asInteger(), 25);
    EXPECT_TRUE(ui::isConflictMarked(f->EdTempo2));
    EXPECT_TRUE(f->ckSepara_info_adicional->isChecked()) << "what the other workstation stored shows";
    EXPECT_FALSE(ui::isConflictMarked(f->ckSepara_info_adicional));
    responder.clear();
    responder.answerYes();
    // The second confirm, with no new change from elsewhere, asks only the confirm question,
    // writes 25, keeps 'S' and clears the mark.
    f->btconfirmar->click();
    expectQuestions(1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(opcao("tempo_salvar_paciente"), QStringLiteral("25"));
    EXPECT_EQ(opcao("separar_info_adicional"), QStringLiteral("S"));
    EXPECT_FALSE(ui::isConflictMarked(f->EdTempo2));
}

// Seconds between refreshes as the settings form takes them (up to
// 100,000,020): converted without wrapping, and capped at the longest
// interval a timer holds, both by the form's confirm and by the log-in.
TEST_F(Settings, ALongRefreshIntervalIsKeptAsSetAndNeverBecomesAShortTimer)
{
    exec(QStringLiteral("update opcoes set separar_pacientes = 'N'"));
    struct Caso { int segundos; int ms; };
    // 2147483 s is 2147483000 ms, which still fits a signed 32-bit int, while 2147484 s,
    // 2147484000 ms, does not and is capped at Maximo_Ms; 4294968 s is 4294968000 ms, which would
    // wrap in 32 bits to 704 ms, a short timer.
    const Caso casos[] = {{30, 30000},
                          {2147483, 2147483000},
                          {2147484, TTimer::Maximo_Ms},
                          {4294968, TTimer::Maximo_Ms},
                          {100000020, TTimer::Maximo_Ms}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.segundos);
        TFOpcoes *f = Cria_FOpcoes();
        f->show();
        // click() toggles, so the box is clicked only when it is unticked, leaving the refresh on
        // in every case.
        if (!f->CkAtualizar->isChecked())
            f->CkAtualizar->click();
        f->EdTempo->setValue(c.segundos);
        responder.clear();
        responder.answerYes();
        f->btconfirmar->click();
        // No queued answer is left, so exactly one question was asked.
        EXPECT_EQ(responder.pendingAnswers(), 0);
        // The seconds are stored as given, even past the cap applied to the timer.
        EXPECT_EQ(opcao("tempo_atualizacao"), QString::number(c.segundos));
        EXPECT_EQ(principal->Timer_Atualizacao_Automatica->interval(), c.ms);
        EXPECT_TRUE(principal->Timer_Atualizacao_Automatica->isActive());

        // The interval is spoiled to 1 ms so that the log-in has to set it again from the stored
        // seconds.
        principal->Timer_Atualizacao_Automatica->setInterval(1);
        logIn(medico, QStringLiteral("DR"));
        EXPECT_EQ(principal->Timer_Atualizacao_Automatica->interval(), c.ms);
        EXPECT_TRUE(principal->Timer_Atualizacao_Automatica->isActive());
    }
}

// ---------------------------------------------------------------- audit log

class AuditLog : public ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // BIA is written without the administrator flag that ANA has.
        ana = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true);
        bia = writeUser(QStringLiteral("BIA"), QStringLiteral("S"), false);
        // inicioMes is the first day of the current month; one row lies on the day before it and
        // three on it, at 08:05:07, 09:05:07 and 10:05:07.
        inicioMes = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        linha(inicioMes.addDays(-1), 23, ana, QStringLiteral("NOME: ANTIGO"), QStringLiteral("PACIENTES"));
        linha(inicioMes, 9, bia, QStringLiteral("NOME: JOÃO D'ÁVILA"), QStringLiteral("PACIENTES"));
        linha(inicioMes, 8, ana, QStringLiteral("DATA/HOTA: X - PACIENTE: MARIA"), QStringLiteral("AGENDA"));
        linha(inicioMes, 10, bia, QStringLiteral("NOME: CARLOS"), QStringLiteral("PACIENTES"));
        // A new TFrLogs is made for each test, so no sort or filter state carries over.
        FrLogs = new TFrLogs;
    }
    void linha(const QDate &d, int hora, int usuario, const QString &registro, const QString &tabela)
    {
        // Each row is inserted and committed in its own transaction, with operation 'INCLUSÃO' and
        // the time at minute 5, second 7.
        db::Transaction tr(&DmDB->Db);
        db::Query q(&tr);
        q.setSql(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela) "
                                "values (:d, :u, 'INCLUSÃO', :r, :t)"));
        q.setParam(QStringLiteral("d"), QDateTime(d, QTime(hora, 5, 7)));
        q.setParam(QStringLiteral("u"), usuario);
        q.setParam(QStringLiteral("r"), registro);
        q.setParam(QStringLiteral("t"), tabela);
        q.execSql();
        tr.commit();
    }
    QStringList registros()
    {
        QStringList l;
        db::Query &q = DmLogs->Qy_lista;
        const int atual = q.recNo();
        for (q.first(); !q.eof(); q.next())
            l << q.field(QStringLiteral("REGISTRO")).asString().section(QLatin1Char(':'), -1).trimmed();
        // The row number is put back so that reading the list does not move the user's current
        // row, which the export test checks.
        q.setRecNo(atual);
        return l;
    }
    QVariant titulo(const char *campo, int role)
    {
        // The grid's column is found by field name, so the header checks do not depend on column
        // order.
        const int col = FrLogs->Grid->columnOfField(QString::fromLatin1(campo));
        return FrLogs->Grid->model()->headerData(col, Qt::Horizontal, role);
    }
    bool negrito(const char *campo) { return titulo(campo, Qt::FontRole).value<QFont>().bold(); }
    QColor cor(const char *campo) { return titulo(campo, Qt::ForegroundRole).value<QColor>(); }

    int ana = 0, bia = 0;
    QDate inicioMes;
};

TEST_F(AuditLog, WriterStampsUserAndClock)
{
    logIn(bia, QStringLiteral("BIA"));
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    // The operation, description and table are passed in, while the user code and time are set by
    // Insere_Altera from the logged user and the clock.
    DmLogs->Insere_Altera(QStringLiteral("CONFIRMAÇ"), QStringLiteral("DATA/HOTA: 01/02/2024 08:00 - PACIENTE: Z"),
                          QStringLiteral("AGENDA"));
    EXPECT_EQ(count(QStringLiteral("logs where cod_usuario = %1 and operacao = 'CONFIRMAÇ' and tabela = 'AGENDA'").arg(bia)), 1);
    const QDateTime quando = scalar(QStringLiteral("select max(data_hora) from logs where operacao = 'CONFIRMAÇ'")).toDateTime();
    // The stored time must fall within one second either side of the call.
    EXPECT_GE(quando, antes);
    EXPECT_LE(quando, QDateTime::currentDateTime().addSecs(1));
    // A description past the column reaches the caller; nothing is left pending.
    EXPECT_THROW(DmLogs->Insere_Altera(QStringLiteral("X"), QString(111, QLatin1Char('r')), QStringLiteral("T")),
                 db::DbError);
}

// Inicializa sets the start date to inicioMes, so the row of the day before is left out and the
// list shows the three of this month.
TEST_F(AuditLog, EntryShowsTheMonthAndTitlesSort)
{
    FrLogs->Inicializa();
    EXPECT_EQ(FrLogs->edde->date(), inicioMes);
    // The default order is oldest first: 08:05 MARIA, 09:05 JOÃO, 10:05 CARLOS.
    EXPECT_EQ(registros(), (QStringList{QStringLiteral("MARIA"), QStringLiteral("JOÃO D'ÁVILA"), QStringLiteral("CARLOS")}));
    EXPECT_EQ(FrLogs->lbtotal->text().trimmed(), QStringLiteral("3"));
    // Visible columns and their titles.
    QStringList titulos;
    for (int c = 0; c < FrLogs->Grid->model()->columnCount(); ++c)
        titulos << FrLogs->Grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Data / Hora"), QStringLiteral("Cadastro"), QStringLiteral("Registro"),
                                    QStringLiteral("Usuário")}));

    FrLogs->GridTitleClick(QStringLiteral("DATA_HORA"));
    // After one click on DATA_HORA the order is newest first, and the title turns bold and red.
    EXPECT_EQ(registros(), (QStringList{QStringLiteral("CARLOS"), QStringLiteral("JOÃO D'ÁVILA"), QStringLiteral("MARIA")}));
    EXPECT_TRUE(negrito("DATA_HORA"));
    EXPECT_EQ(cor("DATA_HORA"), QColor(255, 0, 0));

    FrLogs->GridTitleClick(QStringLiteral("NOME"));
    // NOME's first click sorts by user name ascending, so ANA's one row this month, MARIA, comes
    // first, and the title turns green.
    EXPECT_EQ(registros().first(), QStringLiteral("MARIA")) << "ANA first";
    EXPECT_TRUE(negrito("NOME"));
    EXPECT_EQ(cor("NOME"), QColor(0, 128, 0));
    // Only the sorting column's title is bold; DATA_HORA's is plain again.
    EXPECT_FALSE(negrito("DATA_HORA"));
    // A second click on the same title turns it red and sorts descending, so BIA's rows come
    // first.
    FrLogs->GridTitleClick(QStringLiteral("NOME"));
    EXPECT_EQ(cor("NOME"), QColor(255, 0, 0));
    EXPECT_NE(registros().first(), QStringLiteral("MARIA")) << "BIA first";
    // A sort state that is not one of the allowed values never reaches SQL.
    FrLogs->EdColuna_order->setText(QStringLiteral("1; drop table logs"));
    FrLogs->EdAsc_Desc->setText(QStringLiteral("desc, (select 1)"));
    FrLogs->Atualiza_Lista();
    // The list still loads all three rows with text in both sort fields that is neither a column
    // nor a direction.
    EXPECT_EQ(FrLogs->lbtotal->text().trimmed(), QStringLiteral("3"));
}

TEST_F(AuditLog, FiltersAndClear)
{
    FrLogs->Inicializa();
    struct Case { const char *name; std::function<void()> set; QStringList expected; };
    // Each case sets one filter, searches and then restores the month-only filter; "AN" finds ANA
    // but "an" finds nothing, so the user filter is case-sensitive.
    const QList<Case> cases{
        {"register with an apostrophe", [this] { FrLogs->EdRegistro->setText(QStringLiteral("D'ÁV")); },
         {QStringLiteral("JOÃO D'ÁVILA")}},
        {"user name part", [this] { FrLogs->EdUsuario->setText(QStringLiteral("AN")); }, {QStringLiteral("MARIA")}},
        {"user name is case-sensitive", [this] { FrLogs->EdUsuario->setText(QStringLiteral("an")); }, {}},
        {"register table", [this] { FrLogs->EdTabela->setKeyValue(QStringLiteral("AGENDA")); }, {QStringLiteral("MARIA")}},
        {"until the day before the month", [this] {
             // The start date is cleared so that only the end date, the day before the month,
             // filters, leaving only the older row.
             FrLogs->edde->clear();
             FrLogs->edate->setDate(inicioMes.addDays(-1));
         }, {QStringLiteral("ANTIGO")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        FrLogs->BtPesquisar->click();
        EXPECT_EQ(registros(), c.expected);
        // An empty result puts a message in EdTexto and shows it.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(FrLogs->EdTexto->toPlainText(), QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."));
            EXPECT_FALSE(FrLogs->EdTexto->isHidden());
        }
        FrLogs->EdRegistro->clear();
        FrLogs->EdUsuario->clear();
        FrLogs->EdTabela->clear();
        FrLogs->edate->clear();
        FrLogs->edde->setDate(inicioMes);
    }
    // "Limpar": no filter at all (not even the month) until the next entry.
    FrLogs->GridTitleClick(QStringLiteral("DATA_HORA"));
    FrLogs->EdRegistro->setText(QStringLiteral("CARLOS"));
    FrLogs->BtLimpar->click();
    EXPECT_TRUE(FrLogs->EdRegistro->text().isEmpty());
    EXPECT_FALSE(FrLogs->edde->date().isValid());
    // All four rows come back, the older one included, in oldest-first order; Inicializa then
    // restores the month filter and its three rows.
    EXPECT_EQ(registros().size(), 4);
    EXPECT_EQ(registros().first(), QStringLiteral("ANTIGO")) << "sort back to oldest first";
    FrLogs->Inicializa();
    EXPECT_EQ(registros().size(), 3);
}

TEST_F(AuditLog, ExportWritesTheListReadBackFromTheFile)
{
    const QString arquivo = dir.path() + QStringLiteral("/log");
    int perguntas = 0;
    // Define_Escolha_Arquivo replaces the file dialog; perguntas counts how often a file is asked
    // for.
    TFrLogs::Define_Escolha_Arquivo([&] {
        ++perguntas;
        return arquivo;
    });
    // An empty list exports nothing.
    FrLogs->Inicializa();
    FrLogs->EdRegistro->setText(QStringLiteral("NINGUEM"));
    FrLogs->BtPesquisar->click();
    responder.clear();
    FrLogs->BtSalvar_XLS->click();
    // With an empty list no file is asked for and no message is shown.
    EXPECT_EQ(perguntas, 0);
    EXPECT_TRUE(responder.shown().isEmpty());

    FrLogs->EdRegistro->clear();
    FrLogs->BtPesquisar->click();
    // The current row is moved to 2 before the export so that keeping it can be checked.
    DmLogs->Qy_lista.setRecNo(2);
    FrLogs->BtSalvar_XLS->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Arquivo salvo com sucesso."));
    EXPECT_EQ(DmLogs->Qy_lista.recNo(), 2) << "back on the row the user was on";
    sheet::SheetData d;
    QString erro;
    // The file is read back under the chosen name with ".xls" added; a header row plus the three
    // log rows gives 4.
    ASSERT_TRUE(sheet::readXls(arquivo + QStringLiteral(".xls"), &d, 0, &erro)) << erro.toStdString();
    ASSERT_EQ(d.rowCount(), 4);
    EXPECT_EQ(d.rows.at(0), (QVector<QVariant>{QStringLiteral("Data / Hora"), QStringLiteral("Cadastro"),
                                               QStringLiteral("Registro"), QStringLiteral("Usuário")}));
    // Dates come out as month/day/year with the time; the first data row is the 08:05:07 entry.
    const QString dia = inicioMes.toString(QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(d.text(1, 0), dia + QStringLiteral(" 08:05:07"));
    EXPECT_EQ(d.text(1, 1), QStringLiteral("AGENDA"));
    EXPECT_EQ(d.text(1, 3), QStringLiteral("ANA"));
    EXPECT_EQ(d.text(2, 2), QStringLiteral("NOME: JOÃO D'ÁVILA"));
    EXPECT_EQ(d.text(3, 0), dia + QStringLiteral(" 10:05:07"));

    // A file that cannot be written is reported, never as a success.
    TFrLogs::Define_Escolha_Arquivo([] { return QStringLiteral("/nonexistent-folder/x.xls"); });
    responder.clear();
    FrLogs->BtSalvar_XLS->click();
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_NE(responder.last(), QStringLiteral("Arquivo salvo com sucesso."));
    TFrLogs::Define_Escolha_Arquivo({});
}

} // namespace

TEST_F(AuditLog, TheListShowsItsSearchPanelWhileItLoads)
{
    FrLogs->show();
    QList<bool> visivel;
    // The listener runs on each scroll of Qy_lista and records whether the PnBusca panel is
    // showing at that moment; it is removed right after loading.
    const int escuta = DmLogs->Qy_lista.listenAfterScroll([&](db::Query &) {
        auto *painel = FrLogs->GbListagem->findChild<QWidget *>(QStringLiteral("PnBusca"));
        visivel << (painel && !painel->isHidden());
    });
    FrLogs->Inicializa();
    DmLogs->Qy_lista.unlisten(escuta);
    ASSERT_FALSE(visivel.isEmpty());
    // The panel is showing at the first scroll while the list loads, and hidden once Inicializa
    // returns.
    EXPECT_TRUE(visivel.first());
    auto *painel = FrLogs->GbListagem->findChild<QWidget *>(QStringLiteral("PnBusca"));
    ASSERT_NE(painel, nullptr);
    EXPECT_TRUE(painel->isHidden());  // hidden once loaded
}
