// Procedures and reminders of the patient form, the birthdays dialog and the
// options dialog of the information pages.
#include "clinicas_fixture.h"
#include "core/family/insere_altera.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

// Fixture for the patient form's procedures and reminders, the birthdays dialog and the options
// dialog. It adds one doctor, "DR LEMBRA", whose key the reminder scripts pick. It then reloads
// the users combo so that this doctor can be chosen in the lookups.
class LinhasTest : public ClinicasTest
{
protected:
    void SetUp() override
    {
        ClinicasTest::SetUp();
        medico = addUser(QStringLiteral("DR LEMBRA"), QStringLiteral("M"), QStringLiteral("N"));
        FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    }
    int medico = -1;
    // A reminder written through the dialog the form opens.
    std::function<int(QDialog *)> lembrete(const QString &motivo, std::function<void()> durante = {})
    {
        return [this, motivo, durante](QDialog *d) {
            auto *l = qobject_cast<TFCad_Lembretes_Pacientes *>(d);
            EXPECT_NE(l, nullptr);
            // A dialog of another type fails the test and is rejected, instead of being used
            // through a null pointer.
            if (!l)
                return int(QDialog::Rejected);
            // durante runs while the dialog is open and before any field is filled; one test uses
            // it to fire the automatic save mid-dialog.
            if (durante)
                durante();
            l->EdMedico->setKeyValue(medico);
            l->EdData->setText(QStringLiteral("10/10/2030"));
            l->EdMotivo->setText(motivo);
            l->btconfirmar->click();
            // The result tells the caller whether the confirm click actually closed the dialog as
            // accepted.
            return l->result();
        };
    }
    // The options dialog of the information pages, over one description
    // that a patient's page uses.
    TFOpcoes_Informacoes_Adicionais *optionsDialogWithADescriptionInUse()
    {
        const int p = paciente(QStringLiteral("USA"));
        // Gives patient "USA" a text under the description "USADA", which is what makes that
        // description in use and not deletable.
        texto(opcao(QStringLiteral("USADA")), p, -1, QStringLiteral("X"));
        // Only created here; each test shows it with Mostra_Modal, after setting roteiro to drive
        // it.
        return Cria_FOpcoes_Informacoes_Adicionais();
    }
    // The stored descriptions, in order.
    QString descriptions()
    {
        // The ordered subquery fixes the order that list() joins in, for example
        // "MEDICAÇÕES,USADA".
        return scalar(QStringLiteral("select list(descricao, ',') from (select descricao from opcoes_info_adicionais order by descricao)")).toString();
    }
    static void selectDescription(const QString &descricao)
    {
        // Moves the dialog's list onto that description, so btmenos acts on it.
        DmOpcoes_Info_Adicional->Qy_Lista.locate(QStringLiteral("DESCRICAO"), descricao);
    }
    int lembretesDe(int paciente, const QString &motivo)
    {
        return count(QStringLiteral("lembretes_pacientes where cod_paciente = %1 and motivo = '%2'").arg(paciente).arg(motivo));
    }
};

TEST_F(LinhasTest, AReminderOfANewPatientEndsOnThatPatientWhateverTheAutomaticSaveDid)
{
    tempo(60);
    // The three ways the automatic save can meet the reminder dialog: before it opens, while it is
    // open, or not at all.
    struct Caso { const char *nome; bool salvaAntes; bool tentaDurante; };
    const Caso casos[] = {
        {"salvo automaticamente antes do lembrete", true, false},
        {"salvamento automático chamado com o lembrete aberto", false, true},
        {"só o salvamento manual", false, false},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = QStringLiteral("NOVO %1").arg(++n);
        TFCad_Pacientes *f = novo();
        f->ednome->setText(nome);
        // Calls the timer's handler directly, so the automatic save runs now rather than waiting
        // on the timer.
        if (c.salvaAntes)
            f->Timer_SalvarTimer();
        roteiro = lembrete(QStringLiteral("RETORNO"), [&] {
            if (c.tentaDurante) {
                f->Timer_SalvarTimer();
                // The automatic save waits while the dialog is open.
                EXPECT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(nome)), 0);
            }
        });
        f->Btinserir_Lembrete->click();
        EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_lista_lembretes, QStringLiteral("MOTIVO")),
                  QStringList{QStringLiteral("RETORNO")});
        // One more automatic save and then the manual confirm; the reminder must end on the same
        // patient either way.
        f->Timer_SalvarTimer();
        f->BtConfirmar->click();
        const int k = scalar(QStringLiteral("select cod from pacientes where nome = '%1'").arg(nome)).toInt();
        ASSERT_GT(k, 0);
        EXPECT_EQ(lembretesDe(k, QStringLiteral("RETORNO")), 1);
        // No reminder with the reason is left on a patient key of 0.
        EXPECT_EQ(lembretesDe(0, QStringLiteral("RETORNO")), 0);
        // A form still open after confirming is rejected with No queued for any question it asks,
        // so each case starts from a new form made by novo().
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
    }
}

TEST_F(LinhasTest, RowsOfAnUnsavedPatientGoWithTheClosedForm)
{
    exec(QStringLiteral("insert into exames (nome) values ('ECG')"));
    // The exam combo and Qy_Exames are reloaded so that the procedure dialog can find the "ECG"
    // inserted just above.
    FUtil->SQL_Open_Combos(QStringLiteral("exames"));
    DmExames->Qy_Exames.close();
    DmExames->Qy_Exames.open();
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("ABANDONADO"));
    roteiro = lembrete(QStringLiteral("ESQUECER"));
    f->Btinserir_Lembrete->click();
    // Scripts the procedure dialog: it picks ECG by its text, sets a date and confirms.
    roteiro = [](QDialog *d) {
        auto *p = qobject_cast<TFProcedimentos *>(d);
        p->EdExame->setCurrentIndex(p->EdExame->findText(QStringLiteral("ECG")));
        p->EdData->setText(QStringLiteral("01/02/2024"));
        p->btconfirmar->click();
        return p->result();
    };
    f->btinserir->click();
    // The procedure is listed on the form while the patient has still not been saved.
    EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("EXAME")), QStringList{QStringLiteral("ECG")});
    responder.answerNo();
    // Rejecting the unsaved form with No leaves neither the reminder nor the procedure stored.
    f->reject();
    EXPECT_EQ(count(QStringLiteral("lembretes_pacientes")), 0);
    EXPECT_EQ(count(QStringLiteral("exames_pacientes")), 0);
}

TEST_F(LinhasTest, TheRowDialogsRefuseIncompleteRowsAndWriteOnlyAfterTheChecks)
{
    const int p = paciente(QStringLiteral("CHECADO"));
    TFCad_Pacientes *f = abre(p);
    struct Caso { const char *nome; std::function<void(TFPaciente_Filho *)> preenche; bool procedimento; const char *mensagem; };
    const Caso casos[] = {
        {"procedimento sem exame", [](TFPaciente_Filho *) {}, true, "Você deve informar o exame."},
        {"procedimento sem data",
         [](TFPaciente_Filho *d) { static_cast<TFProcedimentos *>(d)->EdExame->setCurrentIndex(0); }, true, "Data inválida."},
        {"lembrete sem médico",
         [](TFPaciente_Filho *d) { static_cast<TFCad_Lembretes_Pacientes *>(d)->EdMedico->setKeyValue(-1); }, false,
         "Você deve informar o médico."},
        {"lembrete sem data", [](TFPaciente_Filho *) {}, false, "Data inválida."},
    };
    // The logged user is the doctor, so the reminder dialog starts with a doctor. That is why
    // "lembrete sem data" sets none and still fails only on the date, while "lembrete sem médico"
    // has to clear it to -1.
    session().Usuario_Logado.Cod = medico;
    DmExames->Qy_Exames.close();
    DmExames->Qy_Exames.open();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Starts true, so the later EXPECT_FALSE shows that the dialog itself left Salvou false
        // after its confirm.
        bool salvou = true;
        roteiro = [&](QDialog *d) {
            auto *filho = static_cast<TFPaciente_Filho *>(d);
            c.preenche(filho);
            filho->btconfirmar->click();
            salvou = filho->Salvou;
            // The dialog always reports Rejected to the form, so only the dialog's own checks
            // decide whether anything was saved.
            return int(QDialog::Rejected);
        };
        (c.procedimento ? f->btinserir : f->Btinserir_Lembrete)->click();
        // The responder is cleared for each case, so each refusal gives exactly its one message.
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_FALSE(salvou);
    }
    // After all four refusals, neither list on the form holds a row.
    EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("EXAME")), QStringList{});
    EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_lista_lembretes, QStringLiteral("MOTIVO")), QStringList{});
}

TEST_F(LinhasTest, ProcedureListFollowsTheTicksAndOnlyHandEnteredRowsAreOpenedOrDeleted)
{
    const int p = paciente(QStringLiteral("LISTADO"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    // One procedure entered by hand (origin "CAD MANUAL") and, below, the same exam on an
    // appointment (origin "AGENDA").
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, %2, '2024-01-01', -1)")
             .arg(p)
             .arg(ecg));
    const int ag = insertReturningKey(QStringLiteral("insert into agenda (cod_paciente, cod_medico, data) values (%1, -1, '2024-02-01') returning cod_agenda").arg(p));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(ag).arg(ecg));
    TFCad_Pacientes *f = abre(p);
    struct Caso { bool manual, agenda; QStringList origens; };
    // Both ticks, or neither, list both origins; a single tick lists only that origin.
    const Caso casos[] = {
        {true, true, {QStringLiteral("AGENDA"), QStringLiteral("CAD MANUAL")}},
        {false, false, {QStringLiteral("AGENDA"), QStringLiteral("CAD MANUAL")}},
        {true, false, {QStringLiteral("CAD MANUAL")}},
        {false, true, {QStringLiteral("AGENDA")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("manual %1 agenda %2").arg(c.manual).arg(c.agenda).toStdString());
        f->Ckmanual->setChecked(c.manual);
        f->CkAgenda->setChecked(c.agenda);
        f->Atualiza_Exames();
        EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("ORIGEM")), c.origens);
    }
    // On an appointment exam nothing opens or deletes, not even the Delete key.
    DmPacientes->Qy_Lista_Exames.first();
    DmPacientes->Qy_Lista_Exames.notifyScrolled();
    EXPECT_FALSE(f->btalterar->isEnabled());
    EXPECT_FALSE(f->btexcluir->isEnabled());
    // Delete on an appointment row asks nothing, which the empty responder shows.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f->GridExames, &del);
    EXPECT_TRUE(responder.texts().isEmpty());

    // The hand-entered one: Delete asks and deletes it, pending until the save.
    f->Ckmanual->setChecked(true);
    f->CkAgenda->setChecked(false);
    f->Atualiza_Exames();
    EXPECT_TRUE(f->btexcluir->isEnabled());
    // The Yes is queued before the key press, so it answers the confirmation the Delete asks.
    responder.answerYes();
    QApplication::sendEvent(f->GridExames, &del);
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Você realmente deseja excluir este registro?")});
    EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("ORIGEM")), QStringList{});
    // The row has left the form's list but is still stored until BtConfirmar saves the form.
    EXPECT_EQ(count(QStringLiteral("exames_pacientes")), 1);
    f->BtConfirmar->click();
    EXPECT_EQ(count(QStringLiteral("exames_pacientes")), 0);
}

// A procedure or reminder opened in its dialog while another workstation
// changes the same row and commits (the patient saved there): a column only
// the other changed is kept when this dialog confirms a change of another;
// the same column is refused in words, what was typed stays, marked, and the
// second confirm writes it; a row deleted there is told as deleted.
TEST_F(LinhasTest, TheRowDialogsNeverUndoAnotherWorkstationsSavedWork)
{
    const int p = paciente(QStringLiteral("DAS DUAS"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    // Reopened so that the procedure dialog's exam combo includes the ECG just inserted.
    DmExames->Qy_Exames.close();
    DmExames->Qy_Exames.open();
    struct Caso
    {
        const char *nome;
        bool procedimento;
        const char *emOutro;  // the other workstation's change of the row, committed
        std::function<void(TFPaciente_Filho *)> aqui;
        // For example "2024-01-02|S|": date, billed flag and an empty observation for a procedure;
        // date and reason for a reminder.
        const char *esperado;  // the row afterwards, as `coluna` reads it
        const char *marcado;   // the field changed at both places, or null
    };
    auto procedimento = [](TFPaciente_Filho *d) { return static_cast<TFProcedimentos *>(d); };
    auto lembrete = [](TFPaciente_Filho *d) { return static_cast<TFCad_Lembretes_Pacientes *>(d); };
    // In the first two cases the other workstation changes one column and this dialog another, and
    // both survive. In the last two both change the date: a first confirm is refused, and the
    // second writes this dialog's date over the other's. For the procedure the other's billed 'S'
    // is kept.
    const Caso casos[] = {
        {"procedure billed there, its date corrected here", true, "faturado = 'S'",
         [&](TFPaciente_Filho *d) { procedimento(d)->EdData->setText(QStringLiteral("02/01/2024")); }, "2024-01-02|S|",
         nullptr},
        {"reminder moved there, its reason corrected here", false, "data = '2031-05-05'",
         [&](TFPaciente_Filho *d) { lembrete(d)->EdMotivo->setText(QStringLiteral("EXAMES")); }, "2031-05-05|EXAMES",
         nullptr},
        {"procedure dated at both", true, "data = '2024-03-03', faturado = 'S'",
         [&](TFPaciente_Filho *d) { procedimento(d)->EdData->setText(QStringLiteral("02/01/2024")); }, "2024-01-02|S|",
         "EdData"},
        {"reminder moved at both", false, "data = '2031-05-05'",
         [&](TFPaciente_Filho *d) { lembrete(d)->EdData->setText(QStringLiteral("06/06/2032")); }, "2032-06-06|RETORNO",
         "EdData"},
    };
    auto coluna = [this](bool proc, int k) {
        // The observation is coalesced to '', so a procedure row always ends with '|', even
        // without an observation.
        return scalar(proc ? QStringLiteral("select cast(data as date) || '|' || faturado || '|' || cast(coalesce(obs, '') as varchar(100)) "
                                            "from exames_pacientes where cod = %1").arg(k)
                           : QStringLiteral("select data || '|' || motivo from lembretes_pacientes where cod = %1").arg(k))
            .toString();
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a fresh row, not billed ('N') for a procedure or reason RETORNO for a
        // reminder, so no case sees another's changes.
        const int k = c.procedimento
                          ? insertReturningKey(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, "
                                                              "cod_medico, faturado) values (%1, %2, '2024-01-01', %3, 'N') "
                                                              "returning cod").arg(p).arg(ecg).arg(medico))
                          : insertReturningKey(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, "
                                                              "data, motivo, lido) values (%1, %2, '2030-10-10', 'RETORNO', "
                                                              "'N') returning cod").arg(p).arg(medico));
        TFPaciente_Filho *d = c.procedimento ? static_cast<TFPaciente_Filho *>(Cria_FProcedimentos())
                                             : static_cast<TFPaciente_Filho *>(Cria_FCad_Lembretes_Pacientes());
        // Loads row k of patient p into the dialog for changing, before the other workstation
        // touches it.
        d->Carrega_Campos(true, false, false, k, p, QStringLiteral("Alterar"));
        d->show();
        {
            // The other workstation commits inside this scope, before anything is typed here, so
            // this dialog's copy of the row is already stale.
            testenv::OtherWorkstation outra(path);
            outra.execute(QStringLiteral("update %1 set %2 where cod = :k")
                              .arg(c.procedimento ? QStringLiteral("exames_pacientes") : QStringLiteral("lembretes_pacientes"),
                                   QLatin1String(c.emOutro)),
                          {{QStringLiteral("k"), k}});
            outra.transaction.commit();
        }
        c.aqui(d);
        responder.clear();
        d->btconfirmar->click();
        // Conflict case: one warning naming the subject, the dialog still shown and not saved, and
        // the field changed at both places marked.
        if (c.marcado) {
            ASSERT_EQ(responder.texts().size(), 1);
            const QString aviso = responder.texts().value(0);
            const QString sujeito = c.procedimento ? QStringLiteral("Este procedimento") : QStringLiteral("Este lembrete");
            EXPECT_TRUE(aviso.startsWith(sujeito + QString::fromUtf8(" foi alterado em outro computador; nada foi gravado.")))
                << aviso.toStdString();
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->Salvou);
            QWidget *campo = d->findChild<QWidget *>(QLatin1String(c.marcado));
            ASSERT_NE(campo, nullptr);
            EXPECT_TRUE(ui::isConflictMarked(campo));
            // Pending work is committed first, so the database read shows that the refused confirm
            // wrote nothing.
            DmPacientes->Confirma_Pendentes();
            EXPECT_NE(coluna(c.procedimento, k), QLatin1String(c.esperado)) << "nothing written";
            responder.clear();
            // The second confirm, with the field still marked, writes what was typed.
            d->btconfirmar->click();
        }
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(d->Salvou);
        EXPECT_FALSE(d->isVisible());
        // Commits what the dialog wrote so that coluna reads the final row.
        DmPacientes->Confirma_Pendentes();
        EXPECT_EQ(coluna(c.procedimento, k), QLatin1String(c.esperado));
    }

    // Deleted there: told as deleted, nothing written, what was typed kept.
    const int k = insertReturningKey(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) "
                                                    "values (%1, %2, '2030-10-10', 'RETORNO') returning cod").arg(p).arg(medico));
    TFCad_Lembretes_Pacientes *d = Cria_FCad_Lembretes_Pacientes();
    d->Carrega_Campos(true, false, false, k, p, QStringLiteral("Alterar"));
    d->show();
    // Deleted through this test's own connection while the dialog holds the row.
    exec(QStringLiteral("delete from lembretes_pacientes where cod = %1").arg(k));
    d->EdMotivo->setText(QStringLiteral("EXAMES"));
    responder.clear();
    {
        // CaughtErrors gathers errors raised during the click; none are expected, since the
        // deletion is told through the responder.
        testenv::CaughtErrors erros;
        d->btconfirmar->click();
        EXPECT_EQ(erros.texts, QStringList());
    }
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("Este lembrete foi excluído em outro computador; nada foi gravado.")});
    EXPECT_FALSE(d->Salvou);
    EXPECT_EQ(d->EdMotivo->text(), QStringLiteral("EXAMES"));
    d->hide();
    DmPacientes->Confirma_Pendentes();
    EXPECT_EQ(count(QStringLiteral("lembretes_pacientes where cod = %1").arg(k)), 0);
}

class AniversariantesTest : public LinhasTest
{
protected:
    void SetUp() override
    {
        LinhasTest::SetUp();
        // Today comes from the database server, so the birthdays and reminders made below fall on
        // the date the queries compare with.
        hoje = scalar(QStringLiteral("select current_date from rdb$database")).toDate();
    }
    int aniversariante(const QString &nome, int medico)
    {
        // Born in 1980, on today's month and day, with the day capped at 28; on days 29 to 31 that
        // would not be today, which is why the test skips then.
        return paciente(nome, QStringLiteral("data_nasc, cod_medico"),
                        QStringLiteral("'%1', %2").arg(QDate(1980, hoje.month(), std::min(hoje.day(), 28)).toString(Qt::ISODate)).arg(medico));
    }
    void lembra(int paciente, int medico, const QString &motivo)
    {
        // Every reminder is dated today.
        exec(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) values (%1, %2, '%3', '%4')")
                 .arg(paciente)
                 .arg(medico)
                 .arg(hoje.toString(Qt::ISODate), motivo));
    }
    QDate hoje;
};

TEST_F(AniversariantesTest, BirthdaysAndRemindersPerDoctorWithReasonsOnlyForClinicalAccess)
{
    if (hoje.day() > 28)
        GTEST_SKIP() << "the birthdays are made on a day every month has";
    const int a = addUser(QStringLiteral("DR A"), QStringLiteral("M"), QStringLiteral("N"));
    const int b = addUser(QStringLiteral("DR B"), QStringLiteral("M"), QStringLiteral("N"));
    lembra(aniversariante(QStringLiteral("DO A"), a), a, QStringLiteral("EXAME DO A"));
    lembra(aniversariante(QStringLiteral("DO B"), b), b, QStringLiteral("EXAME DO B"));
    // A birthday of a patient with doctor -1, which every case lists.
    aniversariante(QStringLiteral("DE NINGUEM"), -1);
    struct Caso {
        const char *nome;
        bool separar, medico, acesso;
        QStringList aniversarios, lembretes;
        bool motivo;
    };
    const QStringList todos{QStringLiteral("DE NINGUEM"), QStringLiteral("DO A"), QStringLiteral("DO B")};
    const QStringList lembretesTodos{QStringLiteral("DO A"), QStringLiteral("DO B")};
    // Doctor A with separation and clinical access sees the unassigned patient and his own, only
    // his own reminders, and the reason column. Reception, or a doctor without separation, sees
    // everyone and no reasons.
    const Caso casos[] = {
        {"médico A com pacientes separados", true, true, true, {QStringLiteral("DE NINGUEM"), QStringLiteral("DO A")},
         {QStringLiteral("DO A")}, true},
        {"recepção com pacientes separados", true, false, false, todos, lembretesTodos, false},
        {"médico A sem separação", false, true, false, todos, lembretesTodos, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Set both before and after usuario(...), so the case's value holds whatever that call
        // does to the session.
        session().Opcao_Separar_Pacientes = c.separar;
        // Doctor cases log in as doctor A; reception logs in as user key 1.
        usuario(false, c.medico, c.acesso, false, false, c.medico ? a : 1);
        session().Opcao_Separar_Pacientes = c.separar;
        TFAniversariantes *d = Cria_FAniversariantes();
        EXPECT_TRUE(d->Abre_Listas());
        // Both lists are sorted before comparing, so only membership is checked, not order.
        QStringList nomes = PacientesTest::valores(DmPacientes->Qy_niver, QStringLiteral("NOME"));
        nomes.sort();
        EXPECT_EQ(nomes, c.aniversarios);
        QStringList pacientes = PacientesTest::valores(DmPacientes->Qy_lembretes, QStringLiteral("PACIENTE"));
        pacientes.sort();
        EXPECT_EQ(pacientes, c.lembretes);
        // The reason column exists in the reminders grid only in the case that expects reasons.
        EXPECT_EQ(d->GridLembretes->columnOfField(QStringLiteral("MOTIVO")) >= 0, c.motivo);
    }
}

TEST_F(AniversariantesTest, StartUpShowsTheDialogOnlyWithSomethingAndMarkingIsCommittedButNeverOnTheCopy)
{
    const int p = paciente(QStringLiteral("LEMBRADO"));
    // With no reminder and no birthday, startup shows no dialog; modais stays 0.
    Mostra_Aniversariantes();
    EXPECT_EQ(modais, 0);

    // One reminder, which the count below finds as unread.
    lembra(p, -1, QStringLiteral("UNICO"));
    struct Caso { const char *nome; bool leitura; int restantes; };
    // On the read-only copy marking is disabled and the reminder stays; on the working database it
    // is marked and none stay unread.
    const Caso casos[] = {{"cópia somente leitura", true, 1}, {"banco de trabalho", false, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        session().Somente_Leitura = c.leitura;
        roteiro = [&](QDialog *d) {
            auto *a = qobject_cast<TFAniversariantes *>(d);
            EXPECT_NE(a, nullptr);
            EXPECT_EQ(a->BtMarcar->isEnabled(), !c.leitura);
            if (!c.leitura)
                responder.answerYes();
            // The handler is called directly, not through the button, so even on the read-only
            // copy with the button disabled the handler itself must refuse.
            a->BtMarcarClick();
            EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_lembretes, QStringLiteral("MOTIVO")).size(), c.restantes);
            return int(QDialog::Rejected);
        };
        Mostra_Aniversariantes();
        // Counted after the dialog has closed, from the database, so the marking was committed.
        EXPECT_EQ(count(QStringLiteral("lembretes_pacientes where lido = 'N'")), c.restantes);
    }
    // Two dialogs in all: the first call, with nothing to show, opened none.
    EXPECT_EQ(modais, 2);
}

// The reminder shown was deleted at another workstation before "Marcar
// lembrete como lido": said in words, and the list drops it.
TEST_F(AniversariantesTest, MarkingAReminderDeletedAtAnotherWorkstationIsRefusedInWords)
{
    const int p = paciente(QStringLiteral("LEMBRADO"));
    lembra(p, -1, QStringLiteral("SUMIDO"));
    roteiro = [&](QDialog *d) {
        auto *a = qobject_cast<TFAniversariantes *>(d);
        EXPECT_NE(a, nullptr);
        {
            // The other workstation deletes and commits while the dialog is already showing the
            // reminder.
            testenv::OtherWorkstation outra(path);
            outra.execute(QStringLiteral("delete from lembretes_pacientes where cod_paciente = :p"), {{QStringLiteral("p"), p}});
            outra.transaction.commit();
        }
        testenv::CaughtErrors erros;
        // The Yes answers the question that marking asks before it tries to write.
        responder.answerYes();
        a->BtMarcar->click();
        EXPECT_EQ(erros.texts,
                  QStringList{QString::fromUtf8("Este registro foi excluído em outro computador; nada foi gravado.")});
        // After the refusal the reminders list no longer holds the deleted row.
        EXPECT_TRUE(PacientesTest::valores(DmPacientes->Qy_lembretes, QStringLiteral("MOTIVO")).isEmpty());
        return int(QDialog::Rejected);
    };
    Mostra_Aniversariantes();
    // Only the one dialog opened.
    EXPECT_EQ(modais, 1);
}

TEST_F(LinhasTest, OptionsDialogRefusesABlankADuplicateAndDeletingADescriptionInUse)
{
    TFOpcoes_Informacoes_Adicionais *d = optionsDialogWithADescriptionInUse();
    roteiro = [&](QDialog *) {
        // A description of blanks counts as empty, then a duplicate of "USADA", then deleting
        // "USADA" while a patient uses it. Each is refused with its own message, before the
        // confirm reports success.
        d->EdDescricao->setText(QStringLiteral("  "));
        d->btmais->click();
        d->EdDescricao->setText(QStringLiteral("USADA"));
        d->btmais->click();
        selectDescription(QStringLiteral("USADA"));
        d->btmenos->click();
        d->btconfirmar->click();
        return int(QDialog::Accepted);
    };
    Mostra_Modal(d);
    EXPECT_EQ(responder.texts(),
              (QStringList{QString::fromUtf8("Você deve informar uma descrição primeiro."), QString::fromUtf8("Descrição já existente."),
                           QString::fromUtf8("Você não pode excluir esta descriçao, pois a mesma está associada a um paciente."),
                           QString::fromUtf8("Informações adicionais confirmadas com sucesso.")}));
    // Only "USADA" is stored, so neither refused description was written.
    EXPECT_EQ(descriptions(), QStringLiteral("USADA"));
    EXPECT_TRUE(d->Salvou);
}

TEST_F(LinhasTest, OptionsDialogKeepsItsChangesPendingAndDeletesOnlyOnYes)
{
    TFOpcoes_Informacoes_Adicionais *d = optionsDialogWithADescriptionInUse();
    roteiro = [&](QDialog *) {
        d->EdDescricao->setText(QString::fromUtf8("MEDICAÇÕES"));
        d->btmais->click();
        d->EdDescricao->setText(QStringLiteral("RASCUNHO"));
        d->btmais->click();
        // Both additions are still pending and not yet in the table.
        EXPECT_EQ(descriptions(), QStringLiteral("USADA"));  // pending
        selectDescription(QStringLiteral("RASCUNHO"));
        // No and Cancel each leave the description in place; only the third click, answered Yes,
        // removes it, and all three ask the same question.
        responder.answerNo();
        d->btmenos->click();
        responder.answer(ui::ModalResult::Cancel);  // only "Sim" deletes
        d->btmenos->click();
        responder.answerYes();
        d->btmenos->click();
        EXPECT_EQ(descriptions(), QStringLiteral("USADA"));  // the delete is pending too
        d->btconfirmar->click();
        return int(QDialog::Accepted);
    };
    Mostra_Modal(d);
    EXPECT_EQ(responder.texts(),
              (QStringList{QString::fromUtf8("Você realmente deseja excluir esta descrição?"),
                           QString::fromUtf8("Você realmente deseja excluir esta descrição?"),
                           QString::fromUtf8("Você realmente deseja excluir esta descrição?"),
                           QString::fromUtf8("Informações adicionais confirmadas com sucesso.")}));
    // "MEDICAÇÕES" was added and "RASCUNHO", added and then deleted, never reached the table.
    EXPECT_EQ(descriptions(), QString::fromUtf8("MEDICAÇÕES,USADA"));
    EXPECT_TRUE(d->Salvou);
}

// A commit that fails is said, not hidden behind the success message.
TEST_F(LinhasTest, OptionsDialogSaysAFailedConfirmAndKeepsWhatWasSaved)
{
    TFOpcoes_Informacoes_Adicionais *d = optionsDialogWithADescriptionInUse();
    DmDB->Db.executeImmediate(QStringLiteral("create exception E_TESTE 'falha forcada'"));
    // A commit trigger raises an exception whenever "FALHA" is stored, so the confirm's commit
    // fails on purpose.
    DmDB->Db.executeImmediate(QStringLiteral(
        "create trigger T_COMMIT on transaction commit as begin "
        "if (exists(select 1 from opcoes_info_adicionais where descricao = 'FALHA')) then exception E_TESTE; end"));
    roteiro = [&](QDialog *) {
        d->EdDescricao->setText(QStringLiteral("FALHA"));
        d->btmais->click();
        d->btconfirmar->click();
        // Read inside the script, right after the failed confirm, before the dialog closes.
        EXPECT_FALSE(d->Salvou);
        return int(QDialog::Rejected);
    };
    Mostra_Modal(d);
    // Dropped right after the dialog, so no later commit in the test hits the trigger.
    DmDB->Db.executeImmediate(QStringLiteral("drop trigger T_COMMIT"));
    // One message only, of error type, and no success message after it.
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
    // The failed description is not stored, and the description saved before is still there.
    EXPECT_EQ(descriptions(), QStringLiteral("USADA"));
}

TEST_F(LinhasTest, TheProcedureColumnsComeInTheFormsOrderAndTheRemindersWithoutTitles)
{
    const int p = paciente(QStringLiteral("COLUNAS"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico, faturado) values (%1, %2, '2024-01-01', -1, 'S')")
             .arg(p).arg(ecg));
    exec(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) values (%1, -1, '2030-01-01', 'RETORNO')").arg(p));
    TFCad_Pacientes *f = abre(p);
    // Lists the field names of a grid's columns in column order.
    auto campos = [](ui::DataGrid *g) {
        QStringList out;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            out << g->fieldNameOfColumn(c);
        return out;
    };
    EXPECT_EQ(campos(f->GridExames), (QStringList{QStringLiteral("DATA"), QStringLiteral("EXAME"), QStringLiteral("MEDICO"),
                                                  QStringLiteral("ORIGEM"), QStringLiteral("FATURADO")}));
    // The procedures grid shows its header; the reminders grid hides its header.
    EXPECT_FALSE(f->GridExames->horizontalHeader()->isHidden());
    EXPECT_EQ(campos(f->GridLembretes), (QStringList{QStringLiteral("DATA"), QStringLiteral("MOTIVO"), QStringLiteral("MEDICO")}));
    EXPECT_TRUE(f->GridLembretes->horizontalHeader()->isHidden());
}

TEST_F(LinhasTest, TheFirstOpeningInARunListsTheProceduresTheStoredTicksChoose)
{
    const int p = paciente(QStringLiteral("MARCADO"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, %2, '2024-01-01', -1)")
             .arg(p).arg(ecg));
    const int ag = insertReturningKey(QStringLiteral("insert into agenda (cod_paciente, cod_medico, data) values (%1, -1, '2024-02-01') returning cod_agenda").arg(p));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(ag).arg(ecg));
    struct Caso { const char *manual, *agenda; QStringList origens; };
    const Caso casos[] = {
        {"True", "False", {QStringLiteral("CAD MANUAL")}},
        {"False", "True", {QStringLiteral("AGENDA")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.manual);
        // The ticks are stored in a per-computer ini file under the form's section; the keys are
        // written with CRLF line ends.
        QFile arq(session().Arquivo_Por_Computador(QStringLiteral("_form_cad_paciente.ini")));
        ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
        arq.write(QStringLiteral("[FCad_Pacientes]\r\nCkmanual.Checked=%1\r\nCkAgenda.Checked=%2\r\n")
                      .arg(QLatin1String(c.manual), QLatin1String(c.agenda)).toLatin1());
        arq.close();
        // A form of a new run.
        delete FCad_Pacientes;
        // abre builds a new form, which reads the stored ticks and lists the procedures they
        // choose.
        TFCad_Pacientes *f = abre(p);
        EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("ORIGEM")), c.origens);
        // The form is closed without saving, with No queued, so the next case writes its ticks to
        // a closed form's file.
        responder.answerNo();
        f->reject();
        ASSERT_FALSE(f->isVisible());
    }
}
