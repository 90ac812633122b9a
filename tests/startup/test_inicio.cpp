// The read-only fallback, the start-up sequence with the first-run path, the
// change of user, the shut-down files and the window placement.
#include "inicio_fixture.h"
#include "core/shell/application.h"
#include "app/liga_sinais.h"
#include <utility>
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include "core/family/editdialog.h"
#include "core/users/login.h"
#include "platform/os/quietly.h"
#include "core/shell/softlocks.h"
#include "agenda/booking/agendamento.h"
#include "patients/cad_pacientes.h"
#include "platform/os/process.h"
#include <unistd.h>
#include <stdexcept>
#include <csignal>
#include "platform/db/dberror.h"
#include "platform/ui/speedbutton.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QEventLoop>
#include <QTimer>

class InicioSomenteLeitura : public Inicio
{
protected:
    // A server that cannot be reached and a local copy that can.
    void configuraLocal(const QString &servidor)
    {
        escreve(arquivo(QStringLiteral("config.ini")), {servidor, pastaFluxo, servidorDados});
        escreve(arquivo(QStringLiteral("local_config.ini")), {banco, pastaFluxo, pastaDados});
    }
    QString servidorDados = dados.path() + QStringLiteral("/servidor/");
};

TEST_F(InicioSomenteLeitura, AnUnreachableServerFallsBackToTheLocalCopyWithoutWritingAnything)
{
    executa(QStringLiteral("delete from atualizacoes_combos"));
    insereUsuario();
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    executa(QStringLiteral("update usuarios set logado = 'S' where cod_usuario = %1").arg(usuario));
    configuraLocal(dados.path() + QStringLiteral("/servidor/nao_existe.fdb"));
    cria();
    // A hosted frame and a read-only aware form of the window.
    auto *frame = new FrameTeste(QStringLiteral("FrPacientes"));
    auto *velocidade = new ui::SpeedButton(frame);
    ui::setTag(velocidade, 2);
    FPrincipal->Adiciona_Frame(frame, {});
    // The designer's screen is there: read-only mode alone disables it.
    FPrincipal->Define_Comando(QStringLiteral("ConfigurarModelosdeImpresso1"), [] {});
    FPrincipal->Define_Comando(QStringLiteral("TrocarSenha1"), [] {});
    ASSERT_TRUE(FPrincipal->FormCreate());

    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
    EXPECT_FALSE(FPrincipal->Acao(QStringLiteral("TrocarSenha1"))->isEnabled());
    EXPECT_TRUE(session().Somente_Leitura);
    EXPECT_EQ(FPrincipal->windowTitle(), QStringLiteral("Salvora 2019 (Somente Leitura)"));
    EXPECT_EQ(DmDB->Caminho_Base, banco);
    EXPECT_EQ(session().Pasta_Dados(), pastaDados);
    EXPECT_FALSE(FPrincipal->ConfigurarModelosdeImpresso1->isEnabled());
    EXPECT_FALSE(FPrincipal->AtualizarDadosLocaiscomoServidor1->isEnabled());
    // Tag-2 bitmap buttons are disabled; other buttons and speed buttons stay.
    EXPECT_FALSE(frame->botao("btinserir")->isEnabled());
    EXPECT_FALSE(frame->botao("btalterar")->isEnabled());
    EXPECT_TRUE(frame->botao("btpesquisar")->isEnabled());
    EXPECT_TRUE(velocidade->isEnabled());
    // Neither quiet attempt leaves a log.
    EXPECT_FALSE(QFile::exists(arquivo(QStringLiteral("log_db.txt"))));

    // Nothing reaches the local copy: not the lookup bookkeeping, not the
    // day's e-mails, not a write of a screen, not the shut-down.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from atualizacoes_combos")), 0);
    int lembretes = 0;
    FPrincipal->hooks.sendDailyReminders = [&] { ++lembretes; };
    FPrincipal->TimerTimer();
    EXPECT_EQ(lembretes, 0);
    db::Query escrita(&DmDB->Trans_Up);
    escrita.setSql(QStringLiteral("update opcoes set tempo_atualizacao = 5"));
    EXPECT_THROW(escrita.execSql(), db::DbError);
    // A transaction of any other module, made on the copy, refuses too.
    db::Transaction deOutraTela(&DmDB->Db);
    db::Query outra(&deOutraTela);
    outra.setSql(QStringLiteral("update opcoes set tempo_atualizacao = 5"));
    EXPECT_THROW(outra.execSql(), db::DbError);
    deOutraTela.rollback();
    session().Usuario_Logado.Cod = usuario;
    FPrincipal->FormClose();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from usuarios where logado = 'S'")), 1);
}

TEST_F(InicioSomenteLeitura, AReachableServerRunsNormallyAndOffersTheLocalUpdateOnlyWithoutItsFile)
{
    // The server's data folder lacks the database file: tolerated silently.
    configuraLocal(banco);
    QDir().mkpath(servidorDados);
    cria();
    FPrincipal->Define_Comando(QStringLiteral("ConfigurarModelosdeImpresso1"), [] {});
    ASSERT_TRUE(FPrincipal->FormCreate());
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_FALSE(session().Somente_Leitura);
    EXPECT_EQ(FPrincipal->windowTitle(), QStringLiteral("Salvora 2019"));
    EXPECT_TRUE(FPrincipal->ConfigurarModelosdeImpresso1->isEnabled());
    EXPECT_FALSE(FPrincipal->AtualizarDadosLocaiscomoServidor1->isEnabled());
}

// The update finds the server's database as the start-up check does, in
// either letter case it accepts, and writes the file the read-only fallback
// opens (line 1 of "local_config.ini"), whole and consistent, or says it
// could not and leaves the old copy as it was.
TEST_F(InicioSomenteLeitura, TheLocalUpdateCopiesTheServerDatabaseOverTheFileTheFallbackOpens)
{
    QDir().mkpath(servidorDados);
    const QString pastaLocal = dados.path() + QStringLiteral("/local/");
    QDir().mkpath(pastaLocal);
    struct Caso { const char *nomeNoServidor; QString copiaLocal; bool copia; };
    const Caso casos[] = {
        {"base.fdb", pastaLocal + QStringLiteral("copia.fdb"), true},
        {"base.gdb", pastaLocal + QStringLiteral("Copia Local.gdb"), true},
        {"base.fdb", dados.path() + QStringLiteral("/nao_existe/copia.fdb"), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nomeNoServidor + (QStringLiteral(" -> ") + c.copiaLocal).toStdString());
        responder.clear();
        const QString servidor = servidorDados + QString::fromLatin1(c.nomeNoServidor);
        ASSERT_TRUE(QFile::copy(banco, servidor));
        if (c.copia)
            escreve(c.copiaLocal, {QStringLiteral("cópia antiga")});
        escreve(arquivo(QStringLiteral("config.ini")), {servidor, pastaFluxo, servidorDados});
        escreve(arquivo(QStringLiteral("local_config.ini")), {c.copiaLocal, pastaFluxo, pastaLocal});
        cria();
        ASSERT_TRUE(FPrincipal->FormCreate());
        ASSERT_FALSE(session().Somente_Leitura);
        ASSERT_TRUE(FPrincipal->AtualizarDadosLocaiscomoServidor1->isEnabled());
        // Written on the server after the start, still pending elsewhere.
        DmDB->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'I')"));
        auto outra = testenv::secondConnection(servidor);
        db::Transaction pendente(outra.get());
        outra->executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('PENDENTE', 'I')"), &pendente);

        FPrincipal->AtualizarDadosLocaiscomoServidor1->trigger();
        pendente.rollback();
        outra.reset();
        destroi();
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Information);
        if (c.copia) {
            EXPECT_EQ(responder.last(), QStringLiteral("Atualização finalizada com sucesso."));
            auto copia = testenv::secondConnection(c.copiaLocal);
            db::Transaction tr(copia.get());
            db::Query q(&tr);
            q.setSql(QStringLiteral("select count(*) from logs where tabela = 'TESTE'"));
            q.open();
            EXPECT_EQ(q.field(0).asInteger(), 1);
        } else {
            EXPECT_EQ(responder.last(), QStringLiteral("Não foi possível fazer a atualização."));
            EXPECT_FALSE(QFile::exists(c.copiaLocal));
        }
        // Only the named file: no second letter case, no leftover.
        QStringList esperados{QStringLiteral("copia.fdb"), QStringLiteral("Copia Local.gdb")};
        QStringList locais = QDir(pastaLocal).entryList(QDir::Files | QDir::Hidden);
        for (const QString &l : locais)
            EXPECT_TRUE(esperados.contains(l)) << l.toStdString();
        ASSERT_TRUE(QFile::remove(servidor));
    }
}

class InicioSequencia : public Inicio
{
protected:
    void SetUp() override
    {
        Inicio::SetUp();
        configNormal();
        cria();
        agenda = new FrameTeste(QStringLiteral("FrAgenda"));
        FPrincipal->Adiciona_Frame(agenda, [this] { ++agenda->inicializacoes; });
        ASSERT_TRUE(FPrincipal->FormCreate());
        FPrincipal->hooks.showLogin = [this] {
            ++logins;
            if (proximoUsuario != -1)
                session().Usuario_Logado.Cod = proximoUsuario;
        };
        FPrincipal->hooks.countMessages = [this] { ++recontagens; };
        FPrincipal->hooks.showBirthdays = [this] { ++aniversarios; };
        FPrincipal->hooks.openDailyNote = [this] { ++recados; };
    }
    FrameTeste *agenda = nullptr;
    int logins = 0, recontagens = 0, aniversarios = 0, recados = 0;
    int proximoUsuario = -1;
};

TEST_F(InicioSequencia, TheFirstRunLoopsOnTheUsersFormUntilAUserIsSaved)
{
    int formularios = 0;
    FPrincipal->hooks.createFirstUser = [&] {
        ++formularios;
        if (formularios < 3)
            return false;
        insereUsuario();
        return true;
    };
    responder.answer(ui::ModalResult::Ok);  // the first-run notice
    responder.answerNo();
    responder.answerNo();
    FPrincipal->TimerTimer();
    EXPECT_EQ(responder.pendingAnswers(), 0);
    EXPECT_EQ(responder.texts(),
              (QStringList{QStringLiteral("Esta é a primeira vez que você utiliza este sistema. Para começar você deve "
                                          "cadastrar um usuário médico."),
                           QStringLiteral("Você realmente deseja sair do sistema?"),
                           QStringLiteral("Você realmente deseja sair do sistema?")}));
    EXPECT_EQ(formularios, 3);
    EXPECT_EQ(logins, 0);
    EXPECT_TRUE(FPrincipal->Timer->enabled());
    EXPECT_TRUE(encerramentos.isEmpty());

    // The timer runs the sequence again, which now reaches the log-in.
    proximoUsuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    responder.clear();
    FPrincipal->TimerTimer();
    EXPECT_FALSE(FPrincipal->Timer->enabled());
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(session().Usuario_Logado.Cod, proximoUsuario);
    // Once after the log-in and once by the message timer's first run.
    EXPECT_EQ(recontagens, 2);
    EXPECT_EQ(aniversarios, 1);
    EXPECT_TRUE(FPrincipal->Timer_Lembrete->isActive());
    EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
    EXPECT_EQ(agenda->inicializacoes, 1);
    EXPECT_EQ(FPrincipal->LbTitulo->text(), QStringLiteral("Agenda"));
}

TEST_F(InicioSequencia, LeavingAtTheFirstRunOrAtTheLogInEndsTheSequence)
{
    FPrincipal->hooks.createFirstUser = [] { return false; };
    responder.answer(ui::ModalResult::Ok);  // the first-run notice
    responder.answerYes();
    FPrincipal->TimerTimer();
    EXPECT_EQ(encerramentos, QList<int>{0});
    EXPECT_FALSE(FPrincipal->Timer->enabled());

    // A log-in closed without a user: nothing more happens.
    insereUsuario();
    FPrincipal->TimerTimer();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(session().Usuario_Logado.Cod, -1);
    EXPECT_EQ(recontagens, 0);
    EXPECT_EQ(FPrincipal->Frame_Visivel(), nullptr);
}

// The connection is lost while the log-in is open: the reconnection closes
// the dialog, which comes back until somebody logs in, and only then does the
// start-up go on. Closed without a user in any other way, the program ends.
TEST_F(InicioSequencia, ALogInClosedWithoutAUserComesBackOrTheProgramEnds)
{
    insereUsuario();
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    QList<bool> janelaLivre;
    FPrincipal->hooks.showLogin = [&] {
        ++logins;
        janelaLivre << (FPrincipal->Frame_Visivel() != nullptr);
        if (logins < 3)
            TApplication::Trata_Erro(std::make_exception_ptr(
                db::DbError(QStringLiteral("Unable to complete network request to host \"srv\"."))));
        else if (logins == 3)
            session().Usuario_Logado.Cod = usuario;
    };
    FPrincipal->TimerTimer();
    EXPECT_EQ(logins, 3);
    EXPECT_EQ(janelaLivre, QList<bool>({false, false, false}));
    EXPECT_EQ(pausas.size(), 2);
    EXPECT_EQ(session().Usuario_Logado.Cod, usuario);
    EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
    EXPECT_TRUE(encerramentos.isEmpty());

    // Closed by nothing the program knows of, without a user.
    logins = 4;
    session().Usuario_Logado.Cod = -1;
    responder.clear();
    FPrincipal->TimerTimer();
    EXPECT_EQ(logins, 5);
    EXPECT_EQ(encerramentos, QList<int>{0});
    EXPECT_EQ(session().Usuario_Logado.Cod, -1);
}

TEST_F(InicioSequencia, MarkersDecideTheBirthdaysAndTheDailyNote)
{
    insereUsuario();
    proximoUsuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    escreve(arquivo(QStringLiteral("aniversariantes_off.ini")), {});
    escreve(pastaDados + QString::number(proximoUsuario) + QStringLiteral("_mostrar_recado.ini"), {});
    FPrincipal->TimerTimer();
    EXPECT_EQ(aniversarios, 0);
    EXPECT_EQ(recados, 1);
}

TEST_F(InicioSequencia, ChangingUserReloadsOnlyForAnotherUser)
{
    insereUsuario(QStringLiteral("DR UM"));
    insereUsuario(QStringLiteral("DR DOIS"));
    const int um = conta(QStringLiteral("select cod_usuario from usuarios where nome = 'DR UM'"));
    const int dois = conta(QStringLiteral("select cod_usuario from usuarios where nome = 'DR DOIS'"));
    proximoUsuario = um;
    FPrincipal->TimerTimer();
    ASSERT_EQ(recontagens, 2);
    FPrincipal->Mostra_Frame(QStringLiteral("FrAgenda"));
    const int inicializacoes = agenda->inicializacoes;

    FPrincipal->LogOff1Click();  // the same user again
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(recontagens, 2);
    EXPECT_EQ(agenda->inicializacoes, inicializacoes);

    proximoUsuario = dois;
    FPrincipal->LogOff1Click();
    EXPECT_EQ(recontagens, 4);
    EXPECT_EQ(agenda->inicializacoes, inicializacoes + 1);
}

TEST_F(InicioSequencia, TheRemindersAreSentOncePerServerDate)
{
    insereUsuario();
    int envios = 0;
    FPrincipal->hooks.sendDailyReminders = [&] {
        ++envios;
        executa(QStringLiteral("update opcoes set ultima_verificacao = current_date"));
    };
    FPrincipal->TimerTimer();
    FPrincipal->TimerTimer();
    EXPECT_EQ(envios, 1);
}

// An error in a step before the log-in (the day's reminder e-mails, the
// settings row, the users) goes to the application's handler, as it does
// when the timer runs the sequence: told, or the reconnection for a lost
// connection. Then the sequence goes on, and the real log-in dialog comes.
TEST_F(InicioSequencia, AnErrorBeforeTheLogInIsHandledAndTheLogInStillComes)
{
    insereUsuario();
    executa(QStringLiteral("update usuarios set senha = 'x'"));
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    const db::DbError rede(QStringLiteral("Unable to complete network request to host \"srv\"."));
    const db::DbError simples(QStringLiteral("Falha de teste."));
    const QStringList reconexao{QStringLiteral("Perda da conexão com o servidor."),
                                QStringLiteral("Conexão com o servidor restabelecida.")};
    struct Caso
    {
        const char *nome;
        const char *passo;  // "lembretes", "opcoes" or "usuarios"
        const db::DbError *erro;
        QStringList textos;
        int pausas;
    };
    const Caso casos[] = {
        {"a lost connection during the reminder e-mails", "lembretes", &rede, reconexao, 1},
        {"a plain error during the reminder e-mails", "lembretes", &simples, {QStringLiteral("Falha de teste.")}, 0},
        {"a plain error reading the settings row", "opcoes", &simples, {QStringLiteral("Falha de teste.")}, 0},
        {"a lost connection reading the users", "usuarios", &rede, reconexao, 1},
        {"a plain error reading the users", "usuarios", &simples, {QStringLiteral("Falha de teste.")}, 0},
    };
    // The dialog goes before the data modules its lookup reads.
    struct Fim { ~Fim() { Define_Executor_Modal({}); delete FLogin; } } fim;
    FPrincipal->hooks.showLogin = [] { Mostra_Login(); };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString passo = QString::fromLatin1(c.passo);
        executa(QStringLiteral("update opcoes set ultima_verificacao = current_date - 1"));
        executa(QStringLiteral("update usuarios set logado = 'N'"));
        session().Usuario_Logado.Cod = -1;
        responder.clear();
        pausas.clear();
        int envios = 0;
        int falhas = 0;
        // A query is opened once more after an error: both attempts fail.
        auto falha = [&](int vezes) {
            if (falhas < vezes) {
                ++falhas;
                throw *c.erro;
            }
        };
        FPrincipal->hooks.sendDailyReminders = [&] {
            ++envios;
            if (passo == QLatin1String("lembretes"))
                falha(1);
        };
        DmOpcoes->Qy_Lista.beforeOpen = [&](db::Query &) {
            if (passo == QLatin1String("opcoes"))
                falha(2);
        };
        DmUsuarios->Qy_Usuarios.beforeOpen = [&](db::Query &) {
            if (passo == QLatin1String("usuarios"))
                falha(2);
        };
        QStringList dialogos;
        QStringList antesDoLogin;
        Define_Executor_Modal([&](QDialog *d) {
            dialogos << d->objectName();
            antesDoLogin = responder.texts();
            auto *login = qobject_cast<TFLogin *>(d);
            if (!login)
                return int(QDialog::Rejected);
            EXPECT_EQ(session().Usuario_Logado.Cod, -1);
            login->EdNome->setKeyValue(QVariant(usuario));
            login->EdSenha->setText(QStringLiteral("x"));
            login->btok->click();
            return login->result();
        });
        // As the start-up timer runs it: an error that left the sequence
        // would reach the handler here, and no log-in would come.
        ui::deliverErrors([] { FPrincipal->TimerTimer(); });
        DmOpcoes->Qy_Lista.beforeOpen = {};
        DmUsuarios->Qy_Usuarios.beforeOpen = {};

        EXPECT_EQ(falhas, passo == QLatin1String("lembretes") ? 1 : 2);
        EXPECT_EQ(dialogos, QStringList{QStringLiteral("FLogin")});
        EXPECT_EQ(antesDoLogin, c.textos);
        EXPECT_EQ(pausas.size(), c.pausas);
        EXPECT_EQ(envios, passo == QLatin1String("opcoes") ? 0 : 1);
        EXPECT_EQ(session().Usuario_Logado.Cod, usuario);
        EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
        EXPECT_TRUE(encerramentos.isEmpty());
        FPrincipal->Frame(QStringLiteral("FrAgenda"))->hide();
    }
}

class InicioEncerramento : public InicioSequencia
{
};

TEST_F(InicioEncerramento, ShutDownWritesTheWorkstationAndUserFiles)
{
    insereUsuario();
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    executa(QStringLiteral("update usuarios set logado = 'S' where cod_usuario = %1").arg(usuario));
    auto *coluna = new QSpinBox(agenda);
    coluna->setObjectName(QStringLiteral("EdColuna_order"));
    coluna->setValue(3);
    auto *direcao = new QLineEdit(QStringLiteral("desc"), agenda);
    direcao->setObjectName(QStringLiteral("EdAsc_Desc"));

    struct Caso { const char *nome; bool notaVisivel; bool marcadorAntes; };
    const Caso casos[] = {{"nota aberta", true, false}, {"nota fechada", false, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString marcador = pastaDados + QString::number(usuario) + QStringLiteral("_mostrar_recado.ini");
        if (c.marcadorAntes)
            escreve(marcador, {});
        QString colunasEm;
        int fechamentos = 0;
        FPrincipal->hooks.saveDayViewColumns = [&](const QString &f) { colunasEm = f; };
        FPrincipal->hooks.dailyNoteVisible = [&] { return c.notaVisivel; };
        FPrincipal->hooks.closeDailyNote = [&] { ++fechamentos; };
        session().Usuario_Logado.Cod = usuario;
        FPrincipal->close();

        EXPECT_EQ(conta(QStringLiteral("select count(*) from usuarios where logado = 'N' and cod_usuario = %1").arg(usuario)), 1);
        EXPECT_EQ(colunasEm, porComputador(QStringLiteral("_tamanho.ini")));
        EXPECT_EQ(QFile::exists(marcador), c.notaVisivel);
        if (c.notaVisivel) {
            EXPECT_EQ(QFileInfo(marcador).size(), 0);
        }
        EXPECT_EQ(fechamentos, 1);
        EXPECT_EQ(le(porComputador(QStringLiteral("_fragenda.ini"))), QStringLiteral("3\ndesc\n"));
        // The placement is saved as the window goes.
        EXPECT_TRUE(QFile::exists(porComputador(QStringLiteral("_form_principal.ini"))));
        // Another start for the next case.
        destroi();
        cria();
        agenda = new FrameTeste(QStringLiteral("FrAgenda"));
        coluna = new QSpinBox(agenda);
        coluna->setObjectName(QStringLiteral("EdColuna_order"));
        coluna->setValue(3);
        direcao = new QLineEdit(QStringLiteral("desc"), agenda);
        direcao->setObjectName(QStringLiteral("EdAsc_Desc"));
        FPrincipal->Adiciona_Frame(agenda, {});
        ASSERT_TRUE(FPrincipal->FormCreate());
    }
}

TEST_F(InicioEncerramento, TermAndInterruptSignalsCloseAsSairDoes)
{
    insereUsuario();
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    const QString fragenda = porComputador(QStringLiteral("_fragenda.ini"));
    for (int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        executa(QStringLiteral("update usuarios set logado = 'S' where cod_usuario = %1").arg(usuario));
        QFile::remove(fragenda);
        FPrincipal->Timer->setEnabled(false);
        session().Usuario_Logado.Cod = usuario;
        // Connected already: the database client library has had its chance
        // to take the signals.
        Liga_Sinais_Encerramento(FPrincipal);
        ::raise(sinal);
        // The handler only leaves a note; the message loop does the closing.
        for (int i = 0; i < 100 && !QFile::exists(fragenda); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(QFile::exists(fragenda));
        EXPECT_FALSE(FPrincipal->isVisible());
        EXPECT_EQ(conta(QStringLiteral("select count(*) from usuarios where logado = 'N' and cod_usuario = %1").arg(usuario)), 1);
        destroi();
        cria();
        agenda = new FrameTeste(QStringLiteral("FrAgenda"));
        FPrincipal->Adiciona_Frame(agenda, {});
        ASSERT_TRUE(FPrincipal->FormCreate());
    }
}

// A patient form and a booking left open when the program is told to end
// (a desktop log-out, `kill`): their rows are free again for the other
// workstations, though neither screen ever closes.
TEST_F(InicioEncerramento, TermWithAPatientFormAndABookingOpenFreesTheirRows)
{
    insereUsuario();
    const int usuario = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    executa(QStringLiteral("insert into pacientes (nome) values ('PACIENTE ABERTO')"));
    const int paciente = conta(QStringLiteral("select max(cod) from pacientes"));
    executa(QStringLiteral("insert into agenda (cod_medico, data) values (%1, '2026-12-14 08:00:00')").arg(usuario));
    const int horario = conta(QStringLiteral("select max(cod_agenda) from agenda"));
    // As another workstation sees them.
    auto outra = testenv::secondConnection(banco);
    auto emUso = [&] {
        return (softlocks::patientHeldElsewhere(*outra, paciente) ? 1 : 0) +
               conta(QStringLiteral("select count(*) from agenda where ocupado = 'S' and cod_agenda = %1").arg(horario));
    };
    FPrincipal->Timer->setEnabled(false);
    session().Usuario_Logado.Cod = usuario;
    session().Usuario_Logado.Administrador = true;

    TAgendamento agendamento(&DmDB->Db);
    agendamento.Inicia(horario, usuario, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 0, 0);
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(false, false, false, paciente, QStringLiteral("Alterar"));
    ASSERT_EQ(emUso(), 2);

    Liga_Sinais_Encerramento(FPrincipal);
    // The form runs modally, as the patient list opens it, when the signal
    // comes; the end of the message loop ends its loop too.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    f->exec();
    EXPECT_FALSE(FPrincipal->isVisible());
    EXPECT_EQ(emUso(), 0);
    EXPECT_EQ(softlocks::heldCount(), 0);
    delete FCad_Pacientes;
}

TEST_F(InicioEncerramento, AFailingShutDownStepIsLoggedAndTheRestIsStillWritten)
{
    QStringList registro;
    setQuietlyLogger([&](const QString &linha) { registro << linha; });
    FPrincipal->Timer->setEnabled(false);
    FPrincipal->hooks.saveDayViewColumns = [](const QString &) { throw std::runtime_error("disco cheio"); };
    FPrincipal->hooks.closeDailyNote = [] { throw db::DbError(QStringLiteral("conexão perdida")); };
    FPrincipal->close();
    setQuietlyLogger({});
    EXPECT_EQ(registro, (QStringList{QStringLiteral("saving the day view's columns: disco cheio"),
                                     QStringLiteral("closing the daily note: conexão perdida")}));
    EXPECT_TRUE(QFile::exists(porComputador(QStringLiteral("_fragenda.ini"))));
    EXPECT_TRUE(QFile::exists(porComputador(QStringLiteral("_form_principal.ini"))));
}

TEST_F(InicioEncerramento, ClosingWithoutAMessageLoopLeavesLaterLoopsRunning)
{
    // Closing asks the message loop to end; with none running (a screen
    // closed from code) later loops must still run.
    FPrincipal->Timer->setEnabled(false);
    FPrincipal->close();
    bool disparou = false;
    QEventLoop espera;
    QTimer::singleShot(30, &espera, [&] {
        disparou = true;
        espera.quit();
    });
    espera.exec();
    EXPECT_TRUE(disparou);
}

class InicioPosicao : public Inicio
{
};

// A folder nobody may create files in: read-only for its owner, and
// immutable when the tests run as root (whom permissions do not stop).
class PastaSemGravacao
{
public:
    explicit PastaSemGravacao(const QString &pasta) : m_pasta(pasta)
    {
        m_permissoes = QFile::permissions(pasta);
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        if (::geteuid() == 0)
            m_imutavel = os::runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), pasta}, QDir::rootPath(), 10000)
                             .exitCode == 0;
    }
    ~PastaSemGravacao()
    {
        if (m_imutavel)
            os::runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_pasta}, QDir::rootPath(), 10000);
        QFile::setPermissions(m_pasta, m_permissoes);
    }

private:
    QString m_pasta;
    QFile::Permissions m_permissoes;
    bool m_imutavel = false;
};

TEST_F(InicioPosicao, ADataFolderThatCannotBeWrittenIsToldOnceAndTheProgramGoesOn)
{
    configNormal();
    PastaSemGravacao bloqueio(dados.path());
    if (startup::Pasta_Gravavel(pastaDados))
        GTEST_SKIP() << "this system lets the tests write into a read-only folder";
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    EXPECT_EQ(responder.texts(), QStringList{startup::Mensagem_Pasta_Nao_Gravavel(pastaDados)});
    EXPECT_EQ(responder.shown().value(0).type, ui::MsgType::Warning);
    EXPECT_TRUE(DmDB->Db.connected());
    // The settings written at the end fail quietly: nothing more is said.
    responder.clear();
    FPrincipal->close();
    EXPECT_TRUE(responder.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(porComputador(QStringLiteral("_fragenda.ini"))));
}

TEST_F(InicioPosicao, AWritableDataFolderIsNotMentioned)
{
    configNormal();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    EXPECT_TRUE(responder.texts().isEmpty());
    EXPECT_EQ(QDir(dados.path()).entryList({QStringLiteral(".salvora-*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(InicioPosicao, APlacementFileClosedMinimisedIsRepairedAndTheMinimumSizeHolds)
{
    configNormal();
    const QString arquivoPosicao = porComputador(QStringLiteral("_form_principal.ini"));
    escreve(arquivoPosicao, {QStringLiteral("[FPrincipal]"), QStringLiteral("Flags=0"), QStringLiteral("showcmd=2"),
                             QStringLiteral("MinMaxPos=-1,-1,-1,-1"), QStringLiteral("NormPos=200,100,900,500"),
                             QStringLiteral("PixelsPerInch=96")});
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    EXPECT_FALSE(Primeiro_Layout);
    EXPECT_TRUE(le(arquivoPosicao).contains(QStringLiteral("ShowCmd=1")));
    EXPECT_FALSE(le(arquivoPosicao).contains(QStringLiteral("ShowCmd=2"), Qt::CaseInsensitive));
    FPrincipal->show();
    EXPECT_FALSE(FPrincipal->isMinimized());
    EXPECT_EQ(FPrincipal->size(), QSize(809, 566));
    // The stored place (200, 100) would put the window past this 800x600
    // screen's edge: it is brought onto the screen.
    const QRect tela = FPrincipal->screen()->availableGeometry();
    EXPECT_TRUE(tela.contains(FPrincipal->frameGeometry().topLeft()));
    EXPECT_LT(FPrincipal->geometry().left(), 200);
}

TEST_F(InicioPosicao, TheFirstStartOnAComputerKeepsTheWindowAtTheTopLeftCorner)
{
    configNormal();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    EXPECT_TRUE(Primeiro_Layout);
    FPrincipal->show();
    FPrincipal->move(300, 200);
    FPrincipal->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(FPrincipal->pos(), QPoint(0, 0));
    EXPECT_EQ(FPrincipal->size(), QSize(900, 600));
}

TEST_F(InicioPosicao, TheWindowStaysReachableOnTheDesktop)
{
    configNormal();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    FPrincipal->show();
    const QRect desktop = FPrincipal->screen()->virtualGeometry();
    struct Caso { QPoint para; QPoint esperado; };
    const Caso casos[] = {
        {QPoint(desktop.width() - 100, 50), QPoint(desktop.width() - 150, 50)},
        {QPoint(40, -30), QPoint(40, 0)},
        {QPoint(60, desktop.height() - 20), QPoint(60, desktop.height() - 150)},
    };
    for (const Caso &c : casos) {
        FPrincipal->move(c.para);
        QApplication::processEvents();
        EXPECT_EQ(FPrincipal->pos(), c.esperado);
    }
    // Dragged off to the left, 150 pixels of it stay on the desktop (the
    // frame's border may add its own few pixels).
    FPrincipal->move(100 - FPrincipal->frameGeometry().width(), 60);
    QApplication::processEvents();
    const int visivel = FPrincipal->frameGeometry().right() + 1;
    EXPECT_GE(visivel, 150);
    EXPECT_LE(visivel, 154);
}
