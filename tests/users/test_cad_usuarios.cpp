// The users form and list frame.
#include "screensfixture.h"
#include "platform/crypto/password.h"
#include "platform/db/dberror.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/spinedit.h"
#include "core/controls/checkdocedit.h"
#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

// Fixture for the users form. It opens the form, fills it, stages template rows and reads the
// results back with SQL.
class UsersForm : public ScreensTest
{
protected:
    TFCad_usuarios *abre(bool inserindo, int cod = -1, bool externo = false)
    {
        TFCad_usuarios *f = Cria_FCad_usuarios();
        // Carrega_Campos receives externo, true, the mode, the key and a caption chosen by the
        // mode. When inserting, the key stays -1.
        f->Carrega_Campos(externo, true, inserindo, cod, inserindo ? QStringLiteral("Inserir") : QStringLiteral("Alterar"));
        f->show();
        return f;
    }
    void preenche(TFCad_usuarios *f, bool medico, const QString &nome, bool admin, const QString &senha = QString())
    {
        (medico ? f->RbMedico : f->RbOutro)->click();
        f->EdNome->setText(nome);
        f->EdSenha->setText(senha);
        // The same text goes into both password fields, so the confirmation check passes. Left
        // empty, the insert still succeeds, as novoMedicoComHorarios shows.
        f->EdConfirma->setText(senha);
        if (medico)
            f->EdCrm->setText(QStringLiteral("CRM-1"));
        f->CkAdministrador->setChecked(admin);
    }
    void horario(TFCad_usuarios *f, int dia, int hi, int hf)
    {
        // By the assertions below, day index 0 shows SEGUNDA-FEIRA and 4 SEXTA-FEIRA, and hour
        // index n shows hour n. Both minutes are set to index 0, i.e. :00.
        f->CbDia->setCurrentIndex(dia);
        f->CbHora_Inicial->setCurrentIndex(hi);
        f->CbMin_Inicial->setCurrentIndex(0);
        f->CbHora_Final->setCurrentIndex(hf);
        f->CbMin_Final->setCurrentIndex(0);
        f->BtInserir_Horario->click();
    }
    // Another workstation that has taken the administrator right from `cod`
    // and not committed yet.
    std::unique_ptr<testenv::OtherWorkstation> tiraAdministradorEmOutraEstacao(int cod)
    {
        // The update stays uncommitted in the returned object's transaction. The caller commits it
        // after checking this workstation's refusal.
        auto outra = std::make_unique<testenv::OtherWorkstation>(path);
        outra->execute(QStringLiteral("update usuarios set administrador = 'N' where cod_usuario = :c"),
                       {{QStringLiteral("c"), cod}});
        return outra;
    }
    QString administrador(int cod)
    {
        return scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(cod)).toString();
    }
    static QString emOutroComputador()
    {
        // The text of the error raised when the administrator check meets another workstation's
        // pending change.
        return QStringLiteral("Os usuários administradores estão sendo alterados em outro computador; "
                              "nada foi gravado. Tente novamente.");
    }
    int codigoDe(const QString &nome)
    {
        // The name is pasted into the SQL as is, so it must not contain a single quote.
        return scalar(QStringLiteral("select cod_usuario from usuarios where nome = '%1'").arg(nome)).toInt();
    }
    // "DR NOVO", a doctor inserted through the form (an administrator exists)
    // with two template rows, SEGUNDA 08:00-12:00 and SEXTA 14:00-18:00;
    // returns his key.
    int novoMedicoComHorarios()
    {
        // The third argument of writeUser sets the administrator right, so a non-administrator
        // doctor can then be saved.
        writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
        TFCad_usuarios *f = abre(true);
        preenche(f, true, QStringLiteral("DR NOVO"), false);
        horario(f, 0, 8, 12);
        horario(f, 4, 14, 18);
        f->btconfirmar->click();
        EXPECT_EQ(responder.last(), QStringLiteral("Cadastrado efetuado com sucesso."));
        return codigoDe(QStringLiteral("DR NOVO"));
    }
};

TEST_F(UsersForm, AdministratorRuleThroughTheForm)
{
    const QString regra = QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador.");
    // First user of an empty system: must be an administrator.
    TFCad_usuarios *f = abre(true, -1, true);
    preenche(f, true, QStringLiteral("PRIMEIRO"), false);
    f->btconfirmar->click();
    EXPECT_EQ(responder.last(), regra);
    EXPECT_FALSE(f->Salvou);
    // cod_usuario > 0 leaves out the seed rows.
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario > 0")), 0);
    // A seed row marked administrator does not count either.
    exec(QStringLiteral("update usuarios set administrador = 'S' where cod_usuario = -1"));
    responder.clear();
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{regra});
    f->CkAdministrador->setChecked(true);
    f->btconfirmar->click();
    EXPECT_TRUE(f->Salvou);
    EXPECT_FALSE(f->isVisible()) << "Externo: closes after the insert";
    // After the save, Codigo_Registro holds the new key, which must match the row found by name.
    const int primeiro = f->Codigo_Registro;
    EXPECT_EQ(codigoDe(QStringLiteral("PRIMEIRO")), primeiro);

    // Unticking the only administrator is refused; with a second one it is allowed.
    f = abre(false, primeiro);
    // Reloaded for alteration, the box shows the stored right.
    EXPECT_TRUE(f->CkAdministrador->isChecked());
    f->CkAdministrador->setChecked(false);
    responder.clear();
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{regra});
    EXPECT_EQ(scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(primeiro)).toString(),
              QStringLiteral("S"));
    f->hide();
    // A second administrator means unticking the first no longer leaves the system without one.
    writeUser(QStringLiteral("SEGUNDO"), QStringLiteral("S"), true);
    f = abre(false, primeiro);
    f->CkAdministrador->setChecked(false);
    f->btconfirmar->click();
    EXPECT_TRUE(f->Salvou);
    EXPECT_EQ(scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(primeiro)).toString(),
              QStringLiteral("N"));
}

TEST_F(UsersForm, TwoWorkstationsCannotEachTakeAwayTheAdministratorTheOtherCountsOn)
{
    const int a = writeUser(QStringLiteral("ADM A"), QStringLiteral("S"), true);
    const int b = writeUser(QStringLiteral("ADM B"), QStringLiteral("S"), true);
    // A is unticked here, and B is the only other administrator.
    TFCad_usuarios *f = abre(false, a);
    f->CkAdministrador->setChecked(false);
    // B's right is being taken at another workstation, not yet committed:
    // here B still looks like an administrator.
    auto outra = tiraAdministradorEmOutraEstacao(b);
    {
        testenv::CaughtErrors erros;
        // The conflict arrives as a thrown error collected in erros.texts, not as a message
        // through responder.
        f->btconfirmar->click();
        EXPECT_EQ(erros.texts, QStringList{emOutroComputador()});
    }
    EXPECT_FALSE(f->Salvou);
    // The failed save leaves no transaction open on Trans_Up, so the next press starts fresh.
    EXPECT_FALSE(DmDB->Trans_Up.active());
    outra->transaction.commit();
    EXPECT_EQ(administrador(a), QStringLiteral("S")) << "the system kept an administrator";
    // Pressed again, the other workstation's change is seen.
    responder.clear();
    // The second press sees B's committed loss, so the ordinary administrator rule refuses instead
    // of the conflict error.
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador.")});
    EXPECT_EQ(administrador(a), QStringLiteral("S"));
}

TEST_F(UsersForm, ChecksRunInOrder)
{
    // An existing OUTRO makes the duplicate-name step reachable.
    writeUser(QStringLiteral("OUTRO"), QStringLiteral("S"), true);
    TFCad_usuarios *f = abre(true);
    // Each step gives its label, the fix applied after its message, and the message expected while
    // it is the first failing check.
    struct Step { const char *name; std::function<void()> fix; QString message; };
    // Each step shows its message with everything before it fixed; then it is fixed too.
    const QList<Step> steps{
        {"role", [f] { f->RbMedico->click(); }, QStringLiteral("Você deve informar a função do usuário.")},
        {"name", [f] { f->EdNome->setText(QStringLiteral("OUTRO")); }, QStringLiteral("Você deve informar o nome do usuário.")},
        {"crm", [f] { f->EdCrm->setText(QStringLiteral("123")); }, QStringLiteral("Você deve informar o CRM do médico.")},
        {"duplicate", [f] { f->EdNome->setText(QStringLiteral("NOVO")); }, QStringLiteral("Nome já existente.")},
        {"confirmation", [f] {
             f->EdSenha->setText(QStringLiteral("Abc"));
             f->EdConfirma->setText(QStringLiteral("Abc"));
         }, QStringLiteral("A confirmação da senha não equivale a senha.")},
    };
    // The start fails every check. No role is chosen, the name is only spaces, a doctor will lack
    // a CRM, and the passwords differ in case only, which the confirmation treats as different.
    f->EdNome->setText(QStringLiteral("   "));
    f->EdSenha->setText(QStringLiteral("Abc"));
    f->EdConfirma->setText(QStringLiteral("abc"));  // differs only in letter case
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        responder.clear();
        f->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{s.message});
        EXPECT_FALSE(f->Salvou);
        s.fix();
    }
    // The failed checks leave the user tab current.
    EXPECT_EQ(f->PageControl->currentWidget(), f->TsUsuario);
    responder.clear();
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    // Opened from the list rather than as externo, the form stays open after an insert, is
    // cleared, and resets its key to -1.
    EXPECT_TRUE(f->isVisible()) << "from the list: stays open, cleared";
    EXPECT_TRUE(f->EdNome->text().isEmpty());
    EXPECT_FALSE(f->RbMedico->isChecked() || f->RbOutro->isChecked());
    EXPECT_EQ(f->Codigo_Registro, -1);
    const int novo = codigoDe(QStringLiteral("NOVO"));
    // The stored password is the typed "Abc", not the lowercase confirmation that was first
    // refused.
    EXPECT_TRUE(DmUsuarios->Confere_Senha(novo, QStringLiteral("Abc")));
    // Keeping one's own name is no duplicate; renaming to another's is.
    f = abre(false, novo);
    EXPECT_TRUE(f->EdSenha->text().isEmpty()) << "the password is never loaded back";
    f->EdNome->setText(QStringLiteral("OUTRO"));
    responder.clear();
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Nome já existente.")});
    f->EdNome->setText(QStringLiteral("NOVO"));
    f->btconfirmar->click();
    EXPECT_TRUE(f->Salvou);
    EXPECT_FALSE(f->isVisible()) << "an alteration closes silently";
    EXPECT_TRUE(DmUsuarios->Confere_Senha(novo, QStringLiteral("Abc"))) << "empty password fields keep the password";
}

TEST_F(UsersForm, RoleHandling)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    TFCad_usuarios *f = abre(true);
    // The agenda tab stays in the page control and is only hidden, so it is checked by index.
    const int agenda = f->PageControl->indexOf(f->TsAgenda);
    EXPECT_TRUE(f->RbMedico->isEnabled());
    EXPECT_FALSE(f->PageControl->isTabVisible(agenda));
    f->RbMedico->click();
    EXPECT_TRUE(f->PageControl->isTabVisible(agenda));
    EXPECT_TRUE(f->EdCrm->isEnabled());
    f->EdCrm->setText(QStringLiteral("9"));
    f->EdEspecialidade->setText(QStringLiteral("CLINICA"));
    f->EdEmail->setText(QStringLiteral("a@b.c"));
    f->EdValor->setValue(120);
    // Choosing RbOutro disables and clears the doctor-only fields, so values typed for a doctor do
    // not reach another role's row.
    f->RbOutro->click();
    for (QLineEdit *e : {f->EdCrm, f->EdEspecialidade, f->EdEmail}) {
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    }
    EXPECT_FALSE(f->EdValor->isEnabled());
    EXPECT_FALSE(f->EdCpf->isEnabled());
    EXPECT_FALSE(f->PageControl->isTabVisible(agenda));
    // The CRM is not required of another function.
    f->EdNome->setText(QStringLiteral("RECEPCAO"));
    f->btconfirmar->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Cadastrado efetuado com sucesso."));
    const int cod = codigoDe(QStringLiteral("RECEPCAO"));
    // descricao "S" plus a null or empty CRM turned into "" by coalesce gives exactly "S". A
    // stored CRM would show after the S.
    EXPECT_EQ(scalar(QStringLiteral("select descricao || coalesce(crm, '') from usuarios where cod_usuario = %1").arg(cod))
                  .toString(),
              QStringLiteral("S"));
    // Altering keeps the role: both buttons disabled.
    f->hide();
    f = abre(false, cod);
    // In alteration mode the stored role is shown, and neither button can change it.
    EXPECT_TRUE(f->RbOutro->isChecked());
    EXPECT_FALSE(f->RbMedico->isEnabled());
    EXPECT_FALSE(f->RbOutro->isEnabled());
}

TEST_F(UsersForm, TemplateRowChecksRunInOrder)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    TFCad_usuarios *f = abre(true);
    preenche(f, true, QStringLiteral("DR NOVO"), false);
    // Each check refuses until its box is filled, then the next one speaks.
    const QStringList msgs{QStringLiteral("Você deve informar o dia."), QStringLiteral("Você deve a hora inicial."),
                           QStringLiteral("Você deve o minuto inicial."), QStringLiteral("Você deve a hora final."),
                           QStringLiteral("Você deve o minuto final.")};
    QList<QComboBox *> combos{f->CbDia, f->CbHora_Inicial, f->CbMin_Inicial, f->CbHora_Final, f->CbMin_Final};
    for (int i = 0; i < msgs.size(); ++i) {
        SCOPED_TRACE(combos.at(i)->objectName().toStdString());
        responder.clear();
        f->BtInserir_Horario->click();
        EXPECT_EQ(responder.texts(), QStringList{msgs.at(i)});
        // Each combo starts with no choice, and index 1 answers it. After the last one, the button
        // is not pressed again, so no row is staged.
        combos.at(i)->setCurrentIndex(1);
    }
    // Refused rows leave opcoes_agenda empty.
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 0);
}

TEST_F(UsersForm, TemplateRowsStagedWhileInsertingBelongToTheNewDoctor)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    TFCad_usuarios *f = abre(true);
    preenche(f, true, QStringLiteral("DR NOVO"), false);
    horario(f, 0, 8, 12);   // SEGUNDA 08:00-12:00
    horario(f, 4, 14, 18);  // SEXTA
    EXPECT_TRUE(responder.texts().isEmpty());
    // The staged rows show in the list at once, in weekday order.
    DmOpcoes_Agenda->Qy_Lista.fetchAll();
    EXPECT_EQ(DmOpcoes_Agenda->Qy_Lista.fetchedCount(), 2);
    DmOpcoes_Agenda->Qy_Lista.first();
    EXPECT_EQ(DmOpcoes_Agenda->Qy_Lista.field(QStringLiteral("HORARIO_INICIAL")).asString(), QStringLiteral("08:00"));
    // A row staged without touching EdIntervalo gets a 30-minute interval, stored as 30 below.
    EXPECT_EQ(DmOpcoes_Agenda->Qy_Lista.field(QStringLiteral("INTERVALO_STR")).asString(), QStringLiteral("30 Min"));
    // Nobody else sees the staged rows.
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 0);

    // Meanwhile another workstation inserts a user with a higher key.
    auto other = testenv::secondConnection(path);
    // Key 900 comes from another connection. The new doctor must get a different key, and his
    // staged rows must end up under his own key, not 900.
    other->executeImmediate(QStringLiteral(
        "insert into usuarios (cod_usuario, nome, descricao, administrador) values (900, 'OUTRA ESTACAO', 'M', 'N')"));

    f->btconfirmar->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Cadastrado efetuado com sucesso."));
    const int novo = codigoDe(QStringLiteral("DR NOVO"));
    EXPECT_NE(novo, 900);
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico = %1").arg(novo)), 2);
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico <> %1").arg(novo)), 0);
    // The SEXTA row is checked column by column: day index 4 is stored as SEXTA-FEIRA, with tipo
    // 5, hours 14 and 18, and interval 30.
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico = %1 and dia = 'SEXTA-FEIRA' and tipo = 5 "
                                   "and hora_inicial = 14 and hora_final = 18 and intervalo = 30").arg(novo)),
              1);
}

TEST_F(UsersForm, VoltarDropsTheTemplateRowsStagedForANewUser)
{
    // The two committed rows belong to DR NOVO. Voltar must drop only the row staged for DR
    // DESISTE, and never insert him.
    novoMedicoComHorarios();
    TFCad_usuarios *f = abre(true);
    preenche(f, true, QStringLiteral("DR DESISTE"), false);
    horario(f, 1, 9, 10);
    f->btvoltar->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 2);
    EXPECT_EQ(count(QStringLiteral("usuarios where nome = 'DR DESISTE'")), 0);
}

TEST_F(UsersForm, AnAlteredTemplateRowIsWrittenOnlyByTheConfirm)
{
    const int novo = novoMedicoComHorarios();
    // Reopened for the doctor, the list shows his rows; altering one and
    // closing without confirming leaves it as it was.
    TFCad_usuarios *f = abre(false, novo);
    // Reopened for the doctor, the agenda tab shows and Qy_Lista holds his two committed rows.
    EXPECT_EQ(f->PageControl->isTabVisible(f->PageControl->indexOf(f->TsAgenda)), true);
    db::Query &q = DmOpcoes_Agenda->Qy_Lista;
    q.fetchAll();
    EXPECT_EQ(q.fetchedCount(), 2);
    q.first();
    // Mostra_Horario loads the current Qy_Lista row into the combos. q.first() is the SEGUNDA
    // 08:00-12:00 row.
    f->Mostra_Horario();
    EXPECT_EQ(f->CbDia->currentText(), QStringLiteral("SEGUNDA-FEIRA"));
    EXPECT_EQ(f->CbHora_Inicial->currentText(), QStringLiteral("08"));
    // End index 11 turns 12 into 11. Alterar only stages it, and Voltar drops it, so hora_final 12
    // remains.
    f->CbHora_Final->setCurrentIndex(11);
    f->BtAlterar_Horario->click();
    f->btvoltar->click();
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where hora_final = 12")), 1);
    // Confirming the alteration commits it.
    f = abre(false, novo);
    q.first();
    f->Mostra_Horario();
    f->CbHora_Final->setCurrentIndex(11);
    f->BtAlterar_Horario->click();
    // The same alteration followed by the confirm is committed.
    f->btconfirmar->click();
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where hora_final = 11")), 1);
}

// A template row runs within one day: its end must come after its start,
// when it is inserted and when it is altered.
TEST_F(UsersForm, ATemplateRowEndingAtOrBeforeItsStartIsRefused)
{
    const int medico = writeUser(QStringLiteral("DR HORARIO"), QStringLiteral("M"), true);
    TFCad_usuarios *f = abre(false, medico);
    const QString aviso = QStringLiteral("O horário final deve ser posterior ao horário inicial.");
    // Uses day 0. Minute combos step by 5, so the index is minutes / 5; for example 55 gives index
    // 11.
    auto marca = [f](int hi, int mi, int hf, int mf) {
        f->CbDia->setCurrentIndex(0);
        f->CbHora_Inicial->setCurrentIndex(hi);
        f->CbMin_Inicial->setCurrentIndex(mi / 5);
        f->CbHora_Final->setCurrentIndex(hf);
        f->CbMin_Final->setCurrentIndex(mf / 5);
    };
    struct Caso
    {
        const char *nome;
        int hi, mi, hf, mf;
        bool aceito;
    };
    // Only an end strictly after the start passes. 21:40 to 00:50 compares 1300 with 50 minutes
    // and is refused, as are equal times; 08:00 to 08:05 gives 485 > 480 and passes.
    const Caso casos[] = {
        {"21:40 to 00:50, past midnight", 21, 40, 0, 50, false},
        {"08:00 to 08:00", 8, 0, 8, 0, false},
        {"12:00 to 11:55", 12, 0, 11, 55, false},
        {"08:00 to 08:05", 8, 0, 8, 5, true},
        {"00:00 to 23:55", 0, 0, 23, 55, true},
    };
    int linhas = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        marca(c.hi, c.mi, c.hf, c.mf);
        responder.clear();
        f->BtInserir_Horario->click();
        EXPECT_EQ(responder.texts(), c.aceito ? QStringList() : QStringList{aviso});
        // Expected list size after each case: 0, 0, 0, 1, 2.
        linhas += c.aceito ? 1 : 0;
        DmOpcoes_Agenda->Qy_Lista.fetchAll();
        EXPECT_EQ(DmOpcoes_Agenda->Qy_Lista.fetchedCount(), linhas);
    }
    // Altering a row into one that ends before it starts is refused too.
    DmOpcoes_Agenda->Qy_Lista.first();
    f->Mostra_Horario();
    marca(21, 40, 0, 50);
    responder.clear();
    f->BtAlterar_Horario->click();
    EXPECT_EQ(responder.texts(), QStringList{aviso});
    // The doctor was written without a CRM, which the confirm requires of a doctor.
    f->EdCrm->setText(QStringLiteral("CRM-1"));
    responder.clear();
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico = %1").arg(medico)), 2);
    // In minutes since midnight, no stored end may be at or before its start.
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where hora_final * 60 + min_final <= hora_inicial * 60 + min_inicial")), 0);
}

TEST_F(UsersForm, ANewDoctorAndHisTemplateRowsAreSavedTogetherOrNotAtAll)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    // The template rows cannot be handed to their doctor.
    exec(QStringLiteral("create exception e_horario 'horario recusado'"));
    exec(QStringLiteral("create trigger t_recusa for opcoes_agenda before update as begin "
                        "if (new.cod_medico <> old.cod_medico) then exception e_horario; end"));
    TFCad_usuarios *f = abre(true);
    preenche(f, true, QStringLiteral("DR FALHA"), false);
    horario(f, 0, 8, 12);
    responder.clear();
    // Confirma is called directly so the DbError reaches the test. With neither the user nor the
    // row left, both were undone together.
    EXPECT_THROW(f->Confirma(), db::DbError);
    EXPECT_FALSE(f->Salvou);
    EXPECT_EQ(count(QStringLiteral("usuarios where nome = 'DR FALHA'")), 0);
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 0);
    f->btvoltar->click();

    // Without the refusal the same doctor is saved with his row.
    exec(QStringLiteral("drop trigger t_recusa"));
    f = abre(true);
    preenche(f, true, QStringLiteral("DR FALHA"), false);
    horario(f, 0, 8, 12);
    f->Confirma();
    EXPECT_TRUE(f->Salvou);
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico = %1").arg(codigoDe(QStringLiteral("DR FALHA")))), 1);
}

// The user row and the doctor's template rows are saved in two
// transactions when a doctor is altered: a failed save of the template rows
// is said and keeps the form open with them, and a second confirm saves them.
TEST_F(UsersForm, AFailedSaveOfAnAlteredDoctorsTemplateRowsIsSaidAndKeepsTheFormOpen)
{
    const int novo = novoMedicoComHorarios();
    exec(QStringLiteral("create exception e_horario 'horario recusado'"));
    // The commit trigger refuses any commit while a row has hora_final 11, so only the transaction
    // carrying the altered template row fails.
    exec(QStringLiteral("create trigger t_recusa on transaction commit as begin "
                        "if (exists(select 1 from opcoes_agenda where hora_final = 11)) then exception e_horario; end"));
    // novoMedicoComHorarios inserted from the list and left the form open, so Voltar closes it
    // before the reopening.
    Cria_FCad_usuarios()->btvoltar->click();  // the insert left the form open
    TFCad_usuarios *f = abre(false, novo);
    db::Query &q = DmOpcoes_Agenda->Qy_Lista;
    q.first();
    f->Mostra_Horario();
    f->CbHora_Final->setCurrentIndex(11);
    f->BtAlterar_Horario->click();
    // The refused commit keeps the form open and unsaved, and the table still has no hora_final
    // 11.
    EXPECT_THROW(f->Confirma(), db::DbError);
    EXPECT_FALSE(f->Salvou);
    EXPECT_TRUE(f->isVisible());
    exec(QStringLiteral("drop trigger t_recusa"));
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where hora_final = 11")), 0);

    // A second confirm writes the template rows the form kept.
    f->Confirma();
    EXPECT_TRUE(f->Salvou);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda where cod_medico = %1 and hora_final = 11").arg(novo)), 1);
}

TEST_F(UsersForm, FieldsAreNamedByTheirLabels)
{
    TFCad_usuarios *f = abre(true);
    struct Caso { const char *nome; QWidget *campo; };
    // Each accessible name must equal its label text, including the colon and the asterisk.
    const Caso casos[] = {{"Nome (*):", f->EdNome}, {"Senha:", f->EdSenha}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c.campo);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.nome));
    }
    f->btvoltar->click();
}

TEST_F(UsersForm, TheTemplateListShowsItsSearchPanelWhileItLoads)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    TFCad_usuarios *f = abre(true);
    preenche(f, true, QStringLiteral("DR LISTA"), false);
    QWidget *grupo = f->GridHorarios->parentWidget();
    QList<bool> visivel;
    // Called on each scroll of Qy_Lista, it records whether PnBusca is shown at that moment. The
    // panel is looked up every time and may be absent, which counts as not shown.
    const int escuta = DmOpcoes_Agenda->Qy_Lista.listenAfterScroll([&](db::Query &) {
        auto *painel = grupo->findChild<QWidget *>(QStringLiteral("PnBusca"));
        visivel << (painel && !painel->isHidden());
    });
    horario(f, 0, 8, 12);
    DmOpcoes_Agenda->Qy_Lista.unlisten(escuta);
    // At least one scroll happened while the row was staged, and the first had the panel shown.
    // After loading, the panel is hidden.
    ASSERT_FALSE(visivel.isEmpty());
    EXPECT_TRUE(visivel.first());
    auto *painel = grupo->findChild<QWidget *>(QStringLiteral("PnBusca"));
    ASSERT_NE(painel, nullptr);
    EXPECT_TRUE(painel->isHidden());
    f->btvoltar->click();
}

// On the read-only copy a doctor's form is opened to be read: walking out of
// the schedule's observation without changing it tries no write, so no
// refusal comes up; an observation typed there is refused in plain words.
TEST_F(UsersForm, OnTheReadOnlyCopyLeavingAnUntouchedObservationShowsNoRefusal)
{
    const int dr = writeUser(QStringLiteral("DR"), QStringLiteral("M"), true);
    exec(QStringLiteral("update usuarios set crm = '77' where cod_usuario = %1").arg(dr));
    TFCad_usuarios *f = abre(false, dr);
    // An observation is committed first: Grava_Obs puts the memo into the staged row before the
    // confirm.
    horario(f, 2, 8, 9);
    f->MeObs->setPlainText(QStringLiteral("só retornos"));
    f->Grava_Obs();
    f->btconfirmar->click();
    ASSERT_TRUE(f->Salvou);
    // From here on the database is read-only. It is reset at the end so the final read and later
    // tests can go on.
    DmDB->Db.setReadOnly(true);
    f = abre(false, dr);
    f->PageControl->setCurrentWidget(f->TsAgenda);
    EXPECT_EQ(f->MeObs->toPlainText(), QStringLiteral("só retornos"));
    responder.clear();
    // What the program's error handler would show.
    QStringList erros;
    // Sends a FocusOut to the memo and keeps the text of any std::exception thrown while handling
    // it.
    auto sai = [&] {
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        try {
            QApplication::sendEvent(f->MeObs, &saida);
        } catch (const std::exception &e) {
            erros << QString::fromUtf8(e.what());
        }
    };
    // Leaving the unchanged memo must try no write, so there is no error and no message.
    sai();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QStringLiteral(" | ")).toStdString();
    f->MeObs->setFocus();
    // The typed text changes the memo, so the next FocusOut tries a write and gets DbError's
    // read-only text.
    QTest::keyClicks(f->MeObs, QStringLiteral(" e exames"));
    sai();
    EXPECT_EQ(erros, QStringList{db::DbError::readOnlyMessage()});
    f->btvoltar->click();
    DmDB->Db.setReadOnly(false);
    // The stored observation is still the first one.
    EXPECT_EQ(scalar(QStringLiteral("select obs from opcoes_agenda where cod_medico = %1").arg(dr)).toString(),
              QStringLiteral("só retornos"));
}

TEST_F(UsersForm, TemplateExamsTodosAndObservation)
{
    const int dr = writeUser(QStringLiteral("DR"), QStringLiteral("M"), true);
    exec(QStringLiteral("insert into exames (nome) values ('RAIO X')"));
    // Reopens the exams query so RAIO X can be chosen.
    FUtil->Reabre_Query(&DmExames->Qy_Exames);
    exec(QStringLiteral("update usuarios set crm = '77' where cod_usuario = %1").arg(dr));
    TFCad_usuarios *f = abre(false, dr);
    horario(f, 2, 8, 9);
    const int linha = DmOpcoes_Agenda->Qy_Lista.field(QStringLiteral("COD")).asInteger();
    // A new row starts with CkTodos ticked and the exam panel hidden. Unticking shows the panel
    // for chosen exams.
    EXPECT_TRUE(f->CkTodos->isChecked());
    EXPECT_TRUE(f->PaExames->isHidden());
    f->CkTodos->click();  // untick: only chosen exams
    EXPECT_FALSE(f->CkTodos->isChecked());
    EXPECT_FALSE(f->PaExames->isHidden());
    responder.clear();
    // Adding with no exam chosen is refused.
    f->BtAdicionar_Exame->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar o exame.")});
    // Chooses RAIO X by its key. A successful add clears the lookup and leaves the exam as the
    // current row of Qy_exames.
    f->EdExame->setKeyValue(scalar(QStringLiteral("select cod_exame from exames where nome = 'RAIO X'")));
    ASSERT_TRUE(f->EdExame->hasValue());
    f->BtAdicionar_Exame->click();
    EXPECT_FALSE(f->EdExame->hasValue());
    EXPECT_EQ(DmOpcoes_Agenda->Qy_exames.field(QStringLiteral("NOME")).asString(), QStringLiteral("RAIO X"));
    f->MeObs->setPlainText(QStringLiteral("só retornos"));
    f->Grava_Obs();
    f->btconfirmar->click();
    EXPECT_TRUE(f->Salvou);
    // CkTodos unticked is stored as filtrar_exames 'S'.
    EXPECT_EQ(scalar(QStringLiteral("select filtrar_exames from opcoes_agenda where cod = %1").arg(linha)).toString(),
              QStringLiteral("S"));
    EXPECT_EQ(scalar(QStringLiteral("select obs from opcoes_agenda where cod = %1").arg(linha)).toString(),
              QStringLiteral("só retornos"));
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda_exames where cod_opcao_agenda = %1").arg(linha)), 1);
    // Removing the exam asks first.
    f = abre(false, dr);
    // Each answerYes answers the next question: first the exam removal, then the row removal.
    responder.answerYes();
    f->BtExcluir_Exame->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você realmente deseja excluir este exame do horário?"));
    responder.answerYes();
    f->BtExcluir_Horario->click();
    f->btconfirmar->click();
    // After the confirm, both the exam link and its row are gone.
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda_exames")), 0);
    EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 0);
}

// ---------------------------------------------------------------- two workstations on one user

// The users form opened on a user while another workstation changes the
// same user and commits: what only the other changed is kept (a right taken
// away does not come back, one given is not taken away, a corrected name is
// not reverted), and what this form changed is written.
TEST_F(UsersForm, ASaveNeverUndoesWhatAnotherWorkstationChangedInTheUser)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    // Each case loads a user, commits a change from another connection, changes something here and
    // expects the merged row.
    struct Caso
    {
        const char *nome;
        bool administrador;          // the user's right when the form loads him
        const char *emOutro;         // the other workstation's change, committed
        std::function<void(TFCad_usuarios *)> aqui;
        const char *esperado;        // nome|administrador|acesso_info_adicional|acesso_agendar afterwards
        bool senhaNova;              // a new password typed here
    };
    const Caso casos[] = {
        {"a right taken away there does not come back with a name corrected here", true,
         "administrador = 'N'", [](TFCad_usuarios *f) { f->EdNome->setText(QStringLiteral("USUARIO 1 CORRIGIDO")); },
         "USUARIO 1 CORRIGIDO|N|N|N", false},
        {"rights given there are not taken away by a name corrected here", false,
         "administrador = 'S', acesso_info_adicional = 'S', acesso_agendar = 'S'",
         [](TFCad_usuarios *f) { f->EdNome->setText(QStringLiteral("USUARIO 2 CORRIGIDO")); },
         "USUARIO 2 CORRIGIDO|S|S|S", false},
        {"a name corrected there is not reverted by a right given here", false, "nome = 'NOME DE LA'",
         [](TFCad_usuarios *f) { f->CkAgendar->setChecked(true); }, "NOME DE LA|N|N|S", false},
        {"a name corrected there is kept when a new password is typed here", false, "nome = 'OUTRO NOME DE LA'",
         [](TFCad_usuarios *f) {
             f->EdSenha->setText(QStringLiteral("nova"));
             f->EdConfirma->setText(QStringLiteral("nova"));
         },
         "OUTRO NOME DE LA|N|N|N", true},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // ++n gives each case its own user, USUARIO 1 to 4, all with the password "velha".
        const int u = writeUser(QStringLiteral("USUARIO %1").arg(++n), QStringLiteral("S"), c.administrador,
                                QStringLiteral("velha"));
        // The stored value before the save, compared afterwards when no password is typed.
        const QString hash = senhaDe(u);
        TFCad_usuarios *f = abre(false, u);
        {
            // The other workstation commits after the form loaded the user and before anything is
            // changed here.
            testenv::OtherWorkstation outra(path);
            outra.execute(QStringLiteral("update usuarios set %1 where cod_usuario = :u").arg(QLatin1String(c.emOutro)),
                          {{QStringLiteral("u"), u}});
            outra.transaction.commit();
        }
        c.aqui(f);
        responder.clear();
        f->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_TRUE(f->Salvou);
        EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || administrador || '|' || acesso_info_adicional || '|' || "
                                        "acesso_agendar from usuarios where cod_usuario = %1").arg(u)).toString(),
                  QLatin1String(c.esperado));
        // The password: replaced only when one was typed.
        EXPECT_EQ(DmUsuarios->Confere_Senha(u, QStringLiteral("nova")), c.senhaNova);
        if (!c.senhaNova) {
            // With no new password typed, the stored value stays identical.
            EXPECT_EQ(senhaDe(u), hash);
        }
        f->hide();
    }
}

// The same field changed at both places is refused in words, the stored
// value shown and what was typed kept, marked; the second confirm writes it.
// A user deleted meanwhile is told as deleted.
TEST_F(UsersForm, AFieldChangedAtBothWorkstationsIsRefusedInWordsAndADeletedUserIsTold)
{
    writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    const int u = writeUser(QStringLiteral("BIA"), QStringLiteral("S"), false);
    TFCad_usuarios *f = abre(false, u);
    {
        testenv::OtherWorkstation outra(path);
        outra.execute(QStringLiteral("update usuarios set nome = 'BEATRIZ', acesso_agendar = 'S' where cod_usuario = :u"),
                      {{QStringLiteral("u"), u}});
        outra.transaction.commit();
    }
    // The name changes at both places, CkInfo_Adicional only here, and acesso_agendar only there.
    f->EdNome->setText(QStringLiteral("BIANCA"));
    f->CkInfo_Adicional->setChecked(true);
    responder.clear();
    f->btconfirmar->click();
    ASSERT_EQ(responder.texts().size(), 1);
    const QString aviso = responder.texts().value(0);
    EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("Este usuário foi alterado em outro computador; nada foi gravado.")))
        << aviso.toStdString();
    // The warning names the value stored there.
    EXPECT_TRUE(aviso.contains(QStringLiteral("BEATRIZ"))) << aviso.toStdString();
    EXPECT_FALSE(f->Salvou);
    EXPECT_TRUE(f->isVisible());
    // Nothing was written: the row still holds BEATRIZ, info N, and agendar S from the other
    // workstation.
    EXPECT_EQ(scalar(QStringLiteral("select nome || acesso_info_adicional || acesso_agendar from usuarios "
                                    "where cod_usuario = %1").arg(u)).toString(),
              QStringLiteral("BEATRIZNS"));
    // The typed name is kept and marked. The field changed only here stays unmarked, and CkAgendar
    // shows the stored S.
    EXPECT_EQ(f->EdNome->text(), QStringLiteral("BIANCA"));
    EXPECT_TRUE(ui::isConflictMarked(f->EdNome));
    EXPECT_TRUE(f->CkInfo_Adicional->isChecked());
    EXPECT_FALSE(ui::isConflictMarked(f->CkInfo_Adicional));
    EXPECT_TRUE(f->CkAgendar->isChecked()) << "what the other workstation stored shows";
    responder.clear();
    // The second confirm writes what the form now shows: BIANCA, S, S.
    f->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_TRUE(f->Salvou);
    EXPECT_EQ(scalar(QStringLiteral("select nome || acesso_info_adicional || acesso_agendar from usuarios "
                                    "where cod_usuario = %1").arg(u)).toString(),
              QStringLiteral("BIANCASS"));

    const int c = writeUser(QStringLiteral("CAIO"), QStringLiteral("S"), false);
    f = abre(false, c);
    // CAIO is deleted after the form loaded him. The confirm tells this through responder, throws
    // nothing, and keeps the typed name.
    exec(QStringLiteral("delete from usuarios where cod_usuario = %1").arg(c));
    f->EdNome->setText(QStringLiteral("CAIO II"));
    responder.clear();
    {
        testenv::CaughtErrors erros;
        f->btconfirmar->click();
        EXPECT_EQ(erros.texts, QStringList());
    }
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("Este usuário foi excluído em outro computador; nada foi gravado.")});
    EXPECT_FALSE(f->Salvou);
    EXPECT_EQ(f->EdNome->text(), QStringLiteral("CAIO II"));
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario = %1").arg(c)), 0);
    f->btvoltar->click();
}

// A template row of the doctor's week altered here while another
// workstation changed the same row: a column only the other changed is kept;
// the same column refuses the alteration in words, the typed value kept in
// its field and marked, and the second "Alterar" writes it.
TEST_F(UsersForm, ATemplateRowAlteredAtBothWorkstationsKeepsTheOthersColumnsAndRefusesTheSameOne)
{
    const int dr = writeUser(QStringLiteral("DR SEMANA"), QStringLiteral("M"), true);
    exec(QStringLiteral("update usuarios set crm = '77' where cod_usuario = %1").arg(dr));
    // linha inserts a committed SEGUNDA 08:00-12:00 row for the doctor and returns its key. outra
    // commits a change to that row from another connection. coluna reads "hora_final:intervalo".
    auto linha = [this, dr] {
        return insertReturningKey(QStringLiteral("insert into opcoes_agenda (cod_medico, dia, tipo, hora_inicial, "
                                                 "min_inicial, hora_final, min_final, intervalo) values "
                                                 "(:m, 'SEGUNDA-FEIRA', 1, 8, 0, 12, 0, 30) returning cod"),
                                  {{QStringLiteral("m"), dr}});
    };
    auto outra = [this](int k, const QString &set) {
        testenv::OtherWorkstation b(path);
        b.execute(QStringLiteral("update opcoes_agenda set %1 where cod = :k").arg(set), {{QStringLiteral("k"), k}});
        b.transaction.commit();
    };
    auto coluna = [this](int k) {
        return scalar(QStringLiteral("select hora_final || ':' || intervalo from opcoes_agenda where cod = %1").arg(k))
            .toString();
    };
    {
        SCOPED_TRACE("another column changed there: both kept");
        const int k = linha();
        TFCad_usuarios *f = abre(false, dr);
        // The row is loaded into the form before the other connection changes it.
        f->Mostra_Horario();
        outra(k, QStringLiteral("intervalo = 20"));
        // The interval is changed there and the end hour here, so both are kept and give 11:20.
        f->CbHora_Final->setCurrentIndex(11);
        responder.clear();
        f->BtAlterar_Horario->click();
        EXPECT_EQ(responder.texts(), QStringList());
        f->btconfirmar->click();
        EXPECT_TRUE(f->Salvou);
        EXPECT_EQ(coluna(k), QStringLiteral("11:20"));
        // Cleared so that each case starts with only its own row.
        exec(QStringLiteral("delete from opcoes_agenda"));
    }
    {
        SCOPED_TRACE("the same column changed there: refused, then written on purpose");
        const int k = linha();
        TFCad_usuarios *f = abre(false, dr);
        f->Mostra_Horario();
        // Both the interval and the end hour change there, but only the interval here. The
        // interval conflicts, while the end hour simply shows 13.
        outra(k, QStringLiteral("intervalo = 20, hora_final = 13"));
        f->EdIntervalo->setValue(45);
        responder.clear();
        f->BtAlterar_Horario->click();
        ASSERT_EQ(responder.texts().size(), 1);
        const QString aviso = responder.texts().value(0);
        EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("Este horário foi alterado em outro computador; nada foi gravado.")))
            << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QStringLiteral("Intervalo (gravado lá: 20)"))) << aviso.toStdString();
        EXPECT_EQ(f->EdIntervalo->asInteger(), 45);
        EXPECT_TRUE(ui::isConflictMarked(f->EdIntervalo));
        EXPECT_EQ(f->CbHora_Final->currentText(), QStringLiteral("13")) << "what the other workstation stored shows";
        EXPECT_FALSE(ui::isConflictMarked(f->CbHora_Final));
        responder.clear();
        f->BtAlterar_Horario->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_FALSE(ui::isConflictMarked(f->EdIntervalo));
        f->btconfirmar->click();
        EXPECT_TRUE(f->Salvou);
        // 13 comes from there and 45 from here.
        EXPECT_EQ(coluna(k), QStringLiteral("13:45"));
        exec(QStringLiteral("delete from opcoes_agenda"));
    }
    {
        SCOPED_TRACE("deleted there: told as deleted");
        const int k = linha();
        TFCad_usuarios *f = abre(false, dr);
        f->Mostra_Horario();
        // The row is deleted after the form loaded it.
        exec(QStringLiteral("delete from opcoes_agenda where cod = %1").arg(k));
        f->EdIntervalo->setValue(45);
        responder.clear();
        f->BtAlterar_Horario->click();
        EXPECT_EQ(responder.texts(),
                  QStringList{QString::fromUtf8("Este horário foi excluído em outro computador; nada foi gravado.")});
        f->btconfirmar->click();
        // The refused alteration stages nothing, so the confirm leaves the table empty.
        EXPECT_EQ(count(QStringLiteral("opcoes_agenda")), 0);
    }
}

// ---------------------------------------------------------------- list frame

class UsersFrame : public UsersForm
{
protected:
    void SetUp() override
    {
        UsersForm::SetUp();
        // The list frame is created on top of the form fixture. ScreensTest's TearDown deletes it
        // and clears the pointer.
        FrUsuarios = new TFrUsuarios;
    }
    void seleciona(int cod)
    {
        // Inicializa reloads the list so users written since appear. A missing key aborts the
        // test.
        FrUsuarios->Inicializa();
        ASSERT_TRUE(DmUsuarios->Qy_Lista.locate(QStringLiteral("COD_USUARIO"), cod));
    }
};

TEST_F(UsersFrame, ListHidesSeedRowsAndSearchesWithQuotes)
{
    writeUser(QStringLiteral("D'AVILA"), QStringLiteral("M"), true);
    writeUser(QStringLiteral("BRUNO"), QStringLiteral("S"), false);
    FrUsuarios->Inicializa();
    // Only the two written users are counted, with no seed rows.
    EXPECT_EQ(FrUsuarios->lbtotal->text().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(DmUsuarios->Qy_Lista.field(QStringLiteral("NOME")).asString(), QStringLiteral("BRUNO"));
    // DESCRICAO2 spells role S as OUTRO and M as MÉDICO.
    EXPECT_EQ(DmUsuarios->Qy_Lista.field(QStringLiteral("DESCRICAO2")).asString(), QStringLiteral("OUTRO"));
    // The search text holds a single quote and must still find D'AVILA.
    FrUsuarios->EdNome->setText(QStringLiteral("D'A"));
    FrUsuarios->BtPesquisar->click();
    EXPECT_EQ(FrUsuarios->lbtotal->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(DmUsuarios->Qy_Lista.field(QStringLiteral("DESCRICAO2")).asString(), QStringLiteral("MÉDICO"));
}

TEST_F(UsersFrame, DeleteRefusalsQuestionsAndCascade)
{
    const int adm = writeUser(QStringLiteral("ADM"), QStringLiteral("M"), true);
    const int dr = writeUser(QStringLiteral("DR"), QStringLiteral("M"), false);
    // DR gets a patient and a log row. The cascade must delete the patient and keep the log.
    exec(QStringLiteral("insert into pacientes (nome, cod_medico) values ('P', %1)").arg(dr));
    exec(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela) "
                        "values (current_timestamp, %1, 'INCLUSÃO', 'NOME: P', 'PACIENTES')").arg(dr));
    logIn(adm, QStringLiteral("ADM"));

    // The logged user cannot be deleted; nor the only administrator.
    seleciona(adm);
    responder.clear();
    FrUsuarios->BtExcluir->click();
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Você não pode excluir este usuário. Este usuário está logado no momento.")});
    // With DR as the logged user, deleting ADM reaches the administrator rule.
    session().Usuario_Logado.Cod = dr;  // someone else at this workstation
    seleciona(adm);
    responder.clear();
    FrUsuarios->BtExcluir->click();
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador.")});
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario = %1").arg(adm)), 1);
    session().Usuario_Logado.Cod = adm;

    // Either question answered no stops.
    for (int noAt : {0, 1}) {
        seleciona(dr);
        responder.clear();
        if (noAt == 1)
            responder.answerYes();
        responder.answerNo();
        FrUsuarios->BtExcluir->click();
        EXPECT_EQ(responder.texts().size(), noAt + 1);
        EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario = %1").arg(dr)), 1);
    }
    seleciona(dr);
    responder.clear();
    responder.answerYes();
    responder.answerYes();
    FrUsuarios->BtExcluir->click();
    // Both questions come first, and the success message follows.
    EXPECT_EQ(responder.texts(), (QStringList{
        QStringLiteral("Você realmente deseja excluir este registro?"),
        QStringLiteral("Esta operação excluirá o usuário, sua agenda e seus pacientes. Você realmente deseja continuar?"),
        QStringLiteral("Registro excluído com sucesso.")}));
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario = %1").arg(dr)), 0);
    EXPECT_EQ(count(QStringLiteral("pacientes where cod_medico = %1").arg(dr)), 0);
    // The deleted user's log rows stay, still under his key.
    EXPECT_EQ(count(QStringLiteral("logs where registro = 'NOME: P' and cod_usuario = %1").arg(dr)), 1);
}

TEST_F(UsersFrame, DeletingAnAdministratorWhileAnotherWorkstationTakesTheLastOtherOneAwayIsRefused)
{
    const int a = writeUser(QStringLiteral("ADM A"), QStringLiteral("S"), true);
    const int b = writeUser(QStringLiteral("ADM B"), QStringLiteral("S"), true);
    writeUser(QStringLiteral("RECEPCAO"), QStringLiteral("S"), false);
    // Deleting a user is an administrator's: B, whose right the other
    // workstation is taking away and has not committed yet, still holds it.
    logIn(b, QStringLiteral("ADM B"));
    seleciona(a);
    auto outra = tiraAdministradorEmOutraEstacao(b);
    responder.answerYes();
    responder.answerYes();
    {
        testenv::CaughtErrors erros;
        FrUsuarios->BtExcluir->click();
        EXPECT_EQ(erros.texts, QStringList{emOutroComputador()});
    }
    // The refused delete leaves no transaction open, and A keeps the right.
    EXPECT_FALSE(DmDB->Trans_Up.active());
    outra->transaction.commit();
    EXPECT_EQ(administrador(a), QStringLiteral("S")) << "the system kept an administrator";
}

TEST_F(UsersFrame, DeletingADoctorWhoseAgendaAnotherWorkstationIsWritingSaysSoAndDeletesNothing)
{
    const int adm = writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    const int dr = writeUser(QStringLiteral("DR"), QStringLiteral("M"), false);
    exec(QStringLiteral("insert into pacientes (nome, cod_medico) values ('P', %1)").arg(dr));
    logIn(adm, QStringLiteral("ADM"));
    seleciona(dr);
    // The agenda's writers hold the doctor's row while they write his day.
    testenv::OtherWorkstation outra(path);
    db::Query trava(&outra.transaction);
    // This lock, held in another transaction, makes the delete meet a row it cannot take.
    trava.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = %1 with lock").arg(dr));
    trava.open();
    responder.answerYes();
    responder.answerYes();
    {
        testenv::CaughtErrors erros;
        FrUsuarios->BtExcluir->click();
        // The delete is refused with the text for a user being written elsewhere, and leaves no
        // transaction open.
        EXPECT_EQ(erros.texts, QStringList{QStringLiteral(
                                   "Este usuário está sendo gravado em outro computador; nada foi gravado. Tente novamente.")});
    }
    EXPECT_FALSE(DmDB->Trans_Up.active());
    outra.transaction.rollback();
    EXPECT_EQ(count(QStringLiteral("usuarios where cod_usuario = %1").arg(dr)), 1);
    // Both the user and his patient survive.
    EXPECT_EQ(count(QStringLiteral("pacientes where cod_medico = %1").arg(dr)), 1);
}

TEST_F(UsersFrame, F11MarksTheSelectedUserLoggedOutOnlyForDoctors)
{
    const int adm = writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true);
    const int dr = writeUser(QStringLiteral("DR"), QStringLiteral("M"), true);
    // ADM is marked logged first. Marca_Deslogado leaves the mark while a non-doctor is logged.
    DmUsuarios->Altera_Logado(adm, true);
    logIn(adm, QStringLiteral("ADM"));  // not a doctor
    seleciona(adm);
    FrUsuarios->Marca_Deslogado();
    EXPECT_TRUE(DmUsuarios->Logado(adm));
    logIn(dr, QStringLiteral("DR"));
    // ADM is marked logged again. With the doctor logged, Marca_Deslogado clears the mark.
    DmUsuarios->Altera_Logado(adm, true);
    seleciona(adm);
    FrUsuarios->Marca_Deslogado();
    EXPECT_FALSE(DmUsuarios->Logado(adm));
}

} // namespace
