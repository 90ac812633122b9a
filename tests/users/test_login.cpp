// Log-in and password change.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QWindow>
#include "screensfixture.h"
#include "app/liga_usuarios.h"
#include "platform/crypto/password.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QAction>
#include <QFile>
#include "platform/db/dberror.h"
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// What a key press does through the application's shortcut map.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace {

using Login = ScreensTest;

TEST_F(Login, RefusalsComeInOrderAndChangeNothing)
{
    // The stored password is mixed-case, so the "other letter case" and "trailing space" rows show
    // that the comparison is exact and does not trim or fold case.
    const int ana = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, QStringLiteral("Segredo"));
    // Case code -1 means no user chosen; with it the name refusal is given even though the
    // password itself is the right one.
    struct Case { const char *name; int cod; QString nome; QString senha; QString message; };
    const QList<Case> cases{
        {"no user chosen", -1, QString(), QStringLiteral("Segredo"), QStringLiteral("Você deve informar o nome do usuário.")},
        {"wrong password", ana, QStringLiteral("ANA"), QStringLiteral("errada"), QStringLiteral("Senha atual incorreta")},
        {"other letter case", ana, QStringLiteral("ANA"), QStringLiteral("segredo"), QStringLiteral("Senha atual incorreta")},
        {"trailing space", ana, QStringLiteral("ANA"), QStringLiteral("Segredo "), QStringLiteral("Senha atual incorreta")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The responder is cleared for each case so that texts() holds only this attempt's
        // messages; without it the one-element comparison below would fail from the second case
        // on.
        responder.clear();
        EXPECT_FALSE(login::Efetua_Login(c.cod, c.nome, c.senha));
        EXPECT_EQ(responder.texts(), QStringList{c.message});
        // Cod -1 is the "nobody logged in" state the fixture starts in, and a refused attempt must
        // leave it there and must not mark ANA as logged.
        EXPECT_EQ(session().Usuario_Logado.Cod, -1);
        EXPECT_FALSE(DmUsuarios->Logado(ana));
    }
}

// The test checks each field twice: its accessible name must equal its label's text, and Alt with
// the label's marked letter must move the focus into it; the set letras makes a letter used by
// both labels fail.
TEST_F(Login, LabelsNameTheirFieldsAndTheirMarkedLetterReachesThem)
{
    TFLogin *d = Cria_FLogin();
    d->show();
    // The dialog is shown, activated and left to process events so that windowHandle() exists and
    // the shortcut below reaches an active window.
    d->activateWindow();
    QApplication::processEvents();
    struct Caso { const char *rotulo; QWidget *campo; };
    const Caso casos[] = {{"Nome:", d->EdNome}, {"Senha:", d->EdSenha}};
    QSet<QChar> letras;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.rotulo);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c.campo);
        ASSERT_NE(i, nullptr);
        // The expected name has no '&', while the label's own text must contain one (checked
        // below), so the marker is not part of the accessible name.
        EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.rotulo));
        QLabel *rotulo = nullptr;
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->buddy() == c.campo)
                rotulo = l;
        ASSERT_NE(rotulo, nullptr);
        // The marked letter is the character after the first '&'; with no '&' the ASSERT stops
        // this case before at(marca + 1) is read.
        const int marca = rotulo->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(marca, 0);
        // With a label text such as "&Nome:", marca is 0 and letra is 'N'; toUpper makes a
        // lower-case mark map to the same key.
        const QChar letra = rotulo->text().at(marca + 1).toUpper();
        EXPECT_FALSE(letras.contains(letra));  // one letter, one field
        letras.insert(letra);
        // Alt with the letter moves the focus to the field.
        d->btok->setFocus();
        // Qt::Key_A to Qt::Key_Z are consecutive and match the upper-case letter codes, so Key_A +
        // (letra - 'A') gives the letter's key; 'S', for example, gives Key_S.
        qt_sendShortcutOverrideEvent(d->windowHandle(), 0, Qt::Key_A + (letra.unicode() - 'A'), Qt::AltModifier);
        QWidget *foco = d->focusWidget();
        // A compound field may hand the focus to one of its own children, which counts as reaching
        // the field.
        EXPECT_TRUE(foco == c.campo || c.campo->isAncestorOf(foco));
    }
    d->hide();
}

TEST_F(Login, DialogFocusesTheFieldOfTheRefusal)
{
    const int ana = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, QStringLiteral("x"));
    TFLogin *d = Cria_FLogin();
    d->show();
    // Clicked with no user chosen, so the first refusal is the name one; the dialog stays open
    // through both refusals and closes only on the right password.
    d->btok->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você deve informar o nome do usuário."));
    // setKeyValue chooses the user by its code, as picking ANA in the name field would.
    d->EdNome->setKeyValue(ana);
    d->EdSenha->setText(QStringLiteral("y"));
    d->btok->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Senha atual incorreta"));
    EXPECT_TRUE(d->isVisible());
    d->EdSenha->setText(QStringLiteral("x"));
    d->btok->click();
    // A successful log-in hides the dialog and fills the session's Cod and Nome from the stored
    // row.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(session().Usuario_Logado.Cod, ana);
    EXPECT_EQ(session().Usuario_Logado.Nome, QStringLiteral("ANA"));
}

TEST_F(Login, SuccessSetsTheLoggedUserStateAndRights)
{
    // tempo_atualizacao is read in seconds at log-in: 30 here becomes the 30000 ms interval
    // checked below.
    exec(QStringLiteral("update opcoes set tempo_atualizacao = 30"));
    const int medico = writeUser(QStringLiteral("DR ADM"), QStringLiteral("M"), true, QStringLiteral("a"));
    // The receptionist is written straight through Insere_Altera rather than writeUser; the
    // session checks below read back what this row holds.
    const int recepcao = DmUsuarios->Insere_Altera(false, true, false, -1, 0, {}, QStringLiteral("b"), {}, {},
                                                   QStringLiteral("RECEPCAO"), QStringLiteral("S"), {},
                                                   QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("S"));
    // First log-in: the day view chooses its doctor itself.
    logIn(recepcao, QStringLiteral("RECEPCAO"), QStringLiteral("b"));
    EXPECT_EQ(session().Usuario_Logado.Cod, recepcao);
    EXPECT_EQ(session().Usuario_Logado.Descricao, QStringLiteral("S"));
    EXPECT_FALSE(session().Usuario_Logado.Administrador);
    EXPECT_TRUE(session().Usuario_Logado.Acesso_Info_Adicional);
    EXPECT_TRUE(session().Usuario_Logado.Acesso_Agendar);
    // Usuarios and MeConfiguracoes are hidden for a user without the administrator right and shown
    // for the administrator below.
    EXPECT_FALSE(principal->Usuarios->isVisible());
    EXPECT_FALSE(principal->MeConfiguracoes->isVisible());
    EXPECT_EQ(principal->Status->panelText(0), QStringLiteral("Usuário: RECEPCAO"));
    EXPECT_TRUE(DmUsuarios->Logado(recepcao));
    EXPECT_TRUE(principal->Timer_Atualizacao_Automatica->enabled());
    EXPECT_EQ(principal->Timer_Atualizacao_Automatica->interval(), 30000);
    // Cod_Medico -1 leaves the choice of doctor to the day view, as the receptionist is not a
    // doctor.
    EXPECT_EQ(Agenda_Estado()->Cod_Medico(), -1);
    EXPECT_TRUE(Agenda_Estado()->Primeira_Exibicao_Apos_Login());
    // The day view's first showing moves to today; a receptionist is no doctor.
    const QDate hoje(2024, 3, 15);
    // Consome_Primeira_Exibicao returns true while the first-showing flag is set, and moves Data
    // to the day it is given.
    EXPECT_TRUE(Agenda_Estado()->Consome_Primeira_Exibicao(hoje, -1));
    EXPECT_EQ(Agenda_Estado()->Data(), hoje);

    // Change of user to a doctor administrator, refresh off.
    exec(QStringLiteral("update opcoes set tempo_atualizacao = 0"));
    logIn(medico, QStringLiteral("DR ADM"), QStringLiteral("a"));
    // The change of user clears the previous user's logged mark and sets the new one's.
    EXPECT_FALSE(DmUsuarios->Logado(recepcao));
    EXPECT_TRUE(DmUsuarios->Logado(medico));
    EXPECT_TRUE(session().Usuario_Logado.Administrador);
    EXPECT_TRUE(principal->Usuarios->isVisible());
    EXPECT_TRUE(principal->MeConfiguracoes->isVisible());
    EXPECT_FALSE(principal->Timer_Atualizacao_Automatica->enabled());
    // For a doctor, Cod_Medico becomes the user's own code.
    EXPECT_EQ(Agenda_Estado()->Cod_Medico(), medico);
    EXPECT_TRUE(Agenda_Estado()->Primeira_Exibicao_Apos_Login());
    EXPECT_TRUE(Agenda_Estado()->Consome_Primeira_Exibicao(hoje.addDays(1), medico));
    EXPECT_EQ(Agenda_Estado()->Data(), hoje.addDays(1));

    // Logging in again as the same user leaves the agenda's day where it is
    // (the callers see no change of user and do not reopen the day view).
    Agenda_Estado()->Define_Data(QDate(2024, 5, 2));
    logIn(medico, QStringLiteral("DR ADM"), QStringLiteral("a"));
    EXPECT_FALSE(Agenda_Estado()->Primeira_Exibicao_Apos_Login());
    EXPECT_EQ(Agenda_Estado()->Data(), QDate(2024, 5, 2));
    EXPECT_TRUE(DmUsuarios->Logado(medico));
}

// Both read-only switches are set: the session flag and Trans_Up, which refuses every write; the
// log-in still succeeds in the session but writes nothing.
TEST_F(Login, ReadOnlyCopyLogsInWithoutWriting)
{
    const int medico = writeUser(QStringLiteral("DR ADM"), QStringLiteral("M"), true, QStringLiteral("a"));
    // The local copy: the write transactions refuse every write, as the main
    // window makes them in read-only mode.
    session().Somente_Leitura = true;
    DmDB->Trans_Up.setReadOnly(true);
    logIn(medico, QStringLiteral("DR ADM"), QStringLiteral("a"));
    EXPECT_EQ(session().Usuario_Logado.Cod, medico);
    EXPECT_FALSE(DmUsuarios->Logado(medico));  // LOGADO left as it was
    // Trans_Up is made writable again so the fixture's later steps can write.
    DmDB->Trans_Up.setReadOnly(false);
}

TEST_F(Login, LegacyPlainTextRowIsUpgradedAtLogIn)
{
    // addUser stores the password column as given, so this row holds the plain text "Abc" rather
    // than a hash.
    const int velho = addUser(QStringLiteral("VELHO"), QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("Abc"));
    EXPECT_FALSE(login::Efetua_Login(velho, QStringLiteral("VELHO"), QStringLiteral("abc")));
    // A refused attempt does not rewrite the row: the column still holds the plain text.
    EXPECT_EQ(senhaDe(velho), QStringLiteral("Abc"));
    logIn(velho, QStringLiteral("VELHO"), QStringLiteral("Abc"));
    // The right password turns the row into a hash, and the second log-in then has to verify
    // against that hash.
    EXPECT_TRUE(crypto::isPasswordHash(senhaDe(velho)));
    logIn(velho, QStringLiteral("VELHO"), QStringLiteral("Abc"));
}

TEST_F(Login, DailyNoteMarkerOfThePreviousUser)
{
    const int a = writeUser(QStringLiteral("A"), QStringLiteral("M"), true);
    const int b = writeUser(QStringLiteral("B"), QStringLiteral("M"), true);
    bool visivel = true;
    int fechou = 0;
    // The two hooks stand in for the daily note's window: visivel decides whether the note counts
    // as open, and fechou counts the calls to close it.
    principal->hooks.dailyNoteVisible = [&] { return visivel; };
    principal->hooks.closeDailyNote = [&] { ++fechou; };
    // Logging in as B while the note is visible writes A's marker, so the note reopens when A
    // returns.
    logIn(a, QStringLiteral("A"));
    logIn(b, QStringLiteral("B"));
    // Arquivo_Por_Usuario builds the per-user path for a suffix; the same call finds each user's
    // marker.
    const QString marcadorA = session().Arquivo_Por_Usuario(a, QStringLiteral("_mostrar_recado.ini"));
    EXPECT_TRUE(QFile::exists(marcadorA));
    visivel = false;
    const QString marcadorB = session().Arquivo_Por_Usuario(b, QStringLiteral("_mostrar_recado.ini"));
    // B's marker is created by hand, as if B had left the note open; the next change of user, with
    // the note no longer visible, must remove it.
    QFile(marcadorB).open(QIODevice::WriteOnly);
    logIn(a, QStringLiteral("A"));
    EXPECT_FALSE(QFile::exists(marcadorB));
    // fechou reaches 3 over the three log-ins of this test.
    EXPECT_EQ(fechou, 3);
}

// The daily note's hand-over at a change of user drops no error: a marker
// that cannot be written is removed and logged (the note just does not
// reopen), and an error of the note's window reaches the caller, whose
// handler tells it or reconnects.
TEST_F(Login, DailyNoteHandOverFailuresAreLoggedOrReachTheCaller)
{
    const int a = writeUser(QStringLiteral("A"), QStringLiteral("M"), true);
    const int b = writeUser(QStringLiteral("B"), QStringLiteral("M"), true);
    principal->hooks.dailyNoteVisible = [] { return true; };
    logIn(a, QStringLiteral("A"));

    // Something that is no file stands at the marker's name.
    const QString marcadorA = session().Arquivo_Por_Usuario(a, QStringLiteral("_mostrar_recado.ini"));
    // A directory with a child is made at the marker's path, so the marker can be neither written
    // nor removed as a file.
    ASSERT_TRUE(QDir().mkpath(marcadorA + QStringLiteral("/ocupado")));
    // Static because the handler must be a capture-less lambda to convert to QtMessageHandler, and
    // so can reach the list only through static storage.
    static QStringList avisos;
    avisos.clear();
    // Only warnings are kept; the previous handler is put back right after the log-in so later
    // output is not swallowed.
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext &, const QString &m) {
        if (tipo == QtWarningMsg)
            avisos << m;
    });
    logIn(b, QStringLiteral("B"));
    qInstallMessageHandler(anterior);
    EXPECT_EQ(session().Usuario_Logado.Cod, b);
    // Exactly one warning must name the marker's path; on failure every warning collected is
    // printed.
    EXPECT_EQ(avisos.filter(marcadorA).size(), 1) << avisos.join(QLatin1Char('\n')).toStdString();

    // A hook that throws stands for a failing note window: the DbError must leave Efetua_Login,
    // and the hook is emptied afterwards.
    principal->hooks.dailyNoteVisible = [] () -> bool { throw db::DbError(QStringLiteral("Falha de teste.")); };
    EXPECT_THROW(login::Efetua_Login(a, QStringLiteral("A"), QString()), db::DbError);
    principal->hooks.dailyNoteVisible = {};
}

TEST_F(Login, CancellingAsksOnlyWhenNobodyIsLoggedIn)
{
    const int a = writeUser(QStringLiteral("A"), QStringLiteral("M"), true);
    int encerrou = 0;
    // Define_Encerramento replaces the shutdown action with a counter, so a Yes ends nothing; it
    // is emptied at the end of the test.
    TFLogin::Define_Encerramento([&] { ++encerrou; });
    TFLogin *d = Cria_FLogin();
    d->show();
    // The answer is queued before the click; No keeps the dialog open and calls no shutdown, and
    // Yes calls it once.
    responder.answerNo();
    d->btcancelar->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você realmente deseja sair do sistema?"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(encerrou, 0);
    responder.answerYes();
    d->btcancelar->click();
    EXPECT_EQ(encerrou, 1);
    // "Trocar de Usuário": cancelling keeps the logged user, no question.
    logIn(a, QStringLiteral("A"));
    responder.clear();
    // The same dialog is shown again, now with A logged in, as a change of user would open it.
    d->show();
    d->btcancelar->click();
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(session().Usuario_Logado.Cod, a);
    TFLogin::Define_Encerramento({});
}

TEST_F(Login, PasswordChange)
{
    const int a = writeUser(QStringLiteral("A"), QStringLiteral("M"), true, QStringLiteral("velha"));
    logIn(a, QStringLiteral("A"), QStringLiteral("velha"));
    TFTrocar_Senha *d = Cria_FTrocar_Senha();
    struct Case { const char *name; QString atual, nova, confirma, message; };
    // "VELHA" differs from the stored password only in letter case, so it is refused like any
    // wrong password.
    const QList<Case> refusals{
        {"wrong current", QStringLiteral("VELHA"), QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("Senha atual incorreta")},
        {"confirmation differs", QStringLiteral("velha"), QStringLiteral("nova"), QStringLiteral("Nova"),
         QStringLiteral("Confirmação de senha incorreta.")},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        d->show();
        d->EdAtual->setText(c.atual);
        d->EdNova->setText(c.nova);
        d->EdConfirma->setText(c.confirma);
        d->btconfirmar->click();
        EXPECT_EQ(responder.last(), c.message);
        EXPECT_TRUE(d->isVisible());
        // After each refusal the old password still verifies, so nothing was written.
        EXPECT_TRUE(DmUsuarios->Confere_Senha(a, QStringLiteral("velha")));
        d->hide();
    }
    // "null" is a password like any other, and the longest one fits.
    for (const QString &nova : {QStringLiteral("null"), QString(crypto::MaxPasswordLength, QLatin1Char('k'))}) {
        // Each change's current password is the previous one's new password.
        const QString atual = nova == QLatin1String("null") ? QStringLiteral("velha") : QStringLiteral("null");
        d->show();
        EXPECT_TRUE(d->EdAtual->text().isEmpty()) << "cleared when shown";
        d->EdAtual->setText(atual);
        d->EdNova->setText(nova);
        d->EdConfirma->setText(nova);
        d->btconfirmar->click();
        EXPECT_EQ(responder.last(), QStringLiteral("Senha alterada com sucesso."));
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(crypto::isPasswordHash(senhaDe(a)));
        EXPECT_TRUE(DmUsuarios->Confere_Senha(a, nova));
        // An empty password never matches the stored hash.
        EXPECT_FALSE(DmUsuarios->Confere_Senha(a, QString()));
    }
}

} // namespace

namespace {

TEST_F(Login, MainWindowGetsTheScreens)
{
    // Liga_Telas_Usuarios fills the main window's hooks, including createFirstUser, which the
    // ASSERT below requires.
    Liga_Telas_Usuarios(principal);
    // First start: the users form, as the first doctor and administrator.
    Define_Executor_Modal([](QDialog *d) {
        auto *f = qobject_cast<TFCad_usuarios *>(d);
        if (!f)
            return int(QDialog::Rejected);
        f->RbMedico->click();
        f->EdNome->setText(QStringLiteral("DR PRIMEIRO"));
        f->EdCrm->setText(QStringLiteral("1"));
        f->EdSenha->setText(QStringLiteral("s"));
        f->EdConfirma->setText(QStringLiteral("s"));
        f->CkAdministrador->setChecked(true);
        f->btconfirmar->click();
        return f->result();
    });
    ASSERT_TRUE(principal->hooks.createFirstUser);
    EXPECT_TRUE(principal->hooks.createFirstUser());
    Define_Executor_Modal({});
    // The new user's code is read back by name, as createFirstUser returns only success.
    const int cod = scalar(QStringLiteral("select cod_usuario from usuarios where nome = 'DR PRIMEIRO'")).toInt();
    ASSERT_GT(cod, 0);
    logIn(cod, QStringLiteral("DR PRIMEIRO"), QStringLiteral("s"));
    EXPECT_TRUE(principal->Mostra_Frame(QStringLiteral("FrUsuarios")));
    EXPECT_EQ(principal->Frame_Visivel(), FrUsuarios);
    // lbtotal counts the users listed; only the user just created exists, so it shows 1.
    EXPECT_EQ(FrUsuarios->lbtotal->text().trimmed(), QStringLiteral("1"));
    EXPECT_TRUE(principal->Mostra_Frame(QStringLiteral("FrLogs")));
    EXPECT_EQ(principal->Frame_Visivel(), FrLogs);
    EXPECT_TRUE(principal->Acao(QStringLiteral("TrocarSenha1"))->isEnabled());
    EXPECT_TRUE(principal->Acao(QStringLiteral("MeConfiguracoes"))->isEnabled());
}

} // namespace
