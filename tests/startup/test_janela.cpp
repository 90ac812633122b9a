// The main window shell: frame commands by shortcut, administrator gating,
// the unread-message notice, the lookups it registers and the handler of
// errors nobody caught.
#include "inicio_fixture.h"
#include "core/shell/application.h"
#include "core/shell/espera.h"
#include "core/family/editdialog.h"
#include "core/services/atualizador.h"
#include <QStandardPaths>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTimer>
#include "platform/db/dberror.h"
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWindow>
#include <QMouseEvent>
#include <cstdio>
#include <functional>
#include <utility>
#include <QToolButton>

// What a key press does through the application's shortcut map.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false, ushort count = 1);

// Fixture for the main-window tests. Each test starts with a window built, two test frames
// registered, a user logged in and the window shown and active, with no frame on screen yet.
class InicioJanela : public Inicio
{
protected:
    // Frames are registered before FormCreate runs. The window's Timer is switched off so it
    // cannot fire on its own while events are processed. Tests call the handlers they need
    // directly.
    void SetUp() override
    {
        Inicio::SetUp();
        configNormal();
        cria();
        pacientes = new FrameTeste(QStringLiteral("FrPacientes"));
        convenios = new FrameTeste(QStringLiteral("FrConvenios"));
        // The lambda is the frame's initializer. It counts its runs, and tests expect one run each
        // time the frame is brought on screen.
        FPrincipal->Adiciona_Frame(pacientes, [this] { ++pacientes->inicializacoes; });
        FPrincipal->Adiciona_Frame(convenios, [this] { ++convenios->inicializacoes; });
        ASSERT_TRUE(FPrincipal->FormCreate());
        FPrincipal->Timer->setEnabled(false);
        // Somebody is logged in: the window's commands answer only then.
        insereUsuario();
        // Logs in as the largest user code in the table. That is a code that exists, since
        // insereUsuario ran just before.
        session().Usuario_Logado.Cod = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
        // Shown, activated and with its events processed, the window has a windowHandle, and
        // shortcuts sent to it reach its shortcut map.
        FPrincipal->show();
        FPrincipal->activateWindow();
        QApplication::processEvents();
    }
    // Sends a key press through Qt's shortcut-override path to the window handle, with timestamp
    // 0. The result is ignored, so tests judge only by what the frames record.
    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        qt_sendShortcutOverrideEvent(FPrincipal->windowHandle(), 0, k, m);
    }
    // Kept only to inspect each frame's recorded button clicks and initializer count.
    FrameTeste *pacientes = nullptr;
    FrameTeste *convenios = nullptr;
};

TEST_F(InicioJanela, FrameCommandsReachOnlyTheVisibleFrame)
{
    // Before any frame is shown nothing answers.
    tecla(Qt::Key_F5);
    EXPECT_TRUE(pacientes->cliques.isEmpty());
    EXPECT_TRUE(convenios->cliques.isEmpty());

    // Action names are used as they stand. The title label and the btaux toolbar button follow the
    // frame shown.
    FPrincipal->Acao(QStringLiteral("Convnios1"))->trigger();
    ASSERT_EQ(FPrincipal->Frame_Visivel(), convenios);
    EXPECT_EQ(FPrincipal->LbTitulo->text(), QStringLiteral("Convênios"));
    EXPECT_TRUE(FPrincipal->btaux->isChecked());
    EXPECT_EQ(convenios->inicializacoes, 1);
    FPrincipal->PacientesClick();
    ASSERT_EQ(FPrincipal->Frame_Visivel(), pacientes);
    EXPECT_TRUE(convenios->isHidden());
    EXPECT_TRUE(FPrincipal->BtPacientes->isChecked());

    // Each shortcut maps to the one button name that pressing it should click on the visible
    // frame.
    struct Caso { int tecla; Qt::KeyboardModifiers mod; const char *botao; };
    const Caso casos[] = {
        {Qt::Key_F5, Qt::NoModifier, "btpesquisar"},
        {Qt::Key_F8, Qt::NoModifier, "btlimpar"},
        {Qt::Key_N, Qt::ControlModifier, "btinserir"},
        {Qt::Key_A, Qt::ControlModifier, "btalterar"},
    };
    for (const Caso &c : casos) {
        pacientes->cliques.clear();
        tecla(c.tecla, c.mod);
        EXPECT_EQ(pacientes->cliques, QStringList{QString::fromLatin1(c.botao)});
        // A disabled button (read-only mode) is not clicked.
        pacientes->botao(c.botao)->setEnabled(false);
        tecla(c.tecla, c.mod);
        EXPECT_EQ(pacientes->cliques.size(), 1);
        pacientes->botao(c.botao)->setEnabled(true);
    }
    // The hidden convenios frame received none of the eight presses.
    EXPECT_TRUE(convenios->cliques.isEmpty());

    // Writers press the refresh command, which reloads the frame on screen.
    pacientes->cliques.clear();
    FPrincipal->Atualizarautomaticamente1->trigger();
    EXPECT_EQ(pacientes->cliques, QStringList{QStringLiteral("btpesquisar")});
}

// With nobody logged in (the log-in closed by a reconnection, say) the
// window answers nothing but leaving: no frame, menu command, shortcut or
// status-bar click acts.
TEST_F(InicioJanela, NothingAnswersWhileNobodyIsLoggedIn)
{
    // One counter shared by three commands. Any of them acting makes it nonzero.
    int comandos = 0;
    for (const char *c : {"EscreverRecado1", "TrocarSenha1", "FazerCpiadeSegurana1"})
        FPrincipal->Define_Comando(QString::fromLatin1(c), [&comandos] { ++comandos; });
    auto *exames = new FrameTeste(QStringLiteral("FrExames"));
    FPrincipal->Adiciona_Frame(exames, [exames] { ++exames->inicializacoes; });
    int mensagens = 0;
    FPrincipal->hooks.openMessages = [&mensagens] { ++mensagens; };
    FPrincipal->Mostra_Frame(QStringLiteral("FrPacientes"));
    pacientes->cliques.clear();
    // Administrator is set so that a refused administrative command, such as the backup, can only
    // be refused for the missing log-in.
    session().Usuario_Logado.Administrador = true;

    // A code of -1 stands for nobody logged in.
    session().Usuario_Logado.Cod = -1;
    struct Caso { const char *nome; std::function<void()> aciona; };
    const Caso casos[] = {
        {"menu Exames", [] { FPrincipal->Acao(QStringLiteral("Exames1"))->trigger(); }},
        {"botão Exames", [] { FPrincipal->btexame->click(); }},
        {"menu Convênios", [] { FPrincipal->Acao(QStringLiteral("Convnios1"))->trigger(); }},
        {"Escrever Recado", [] { FPrincipal->Acao(QStringLiteral("EscreverRecado1"))->trigger(); }},
        {"Trocar Senha", [] { FPrincipal->Acao(QStringLiteral("TrocarSenha1"))->trigger(); }},
        {"cópia de segurança", [] { FPrincipal->Acao(QStringLiteral("FazerCpiadeSegurana1"))->trigger(); }},
        {"F5", [this] { tecla(Qt::Key_F5); }},
        {"Ctrl+N", [this] { tecla(Qt::Key_N, Qt::ControlModifier); }},
        {"atualização automática", [] { FPrincipal->Atualizarautomaticamente1->trigger(); }},
        {"aviso de recados", [] { FPrincipal->StatusClick(2); }},
        {"Trocar de Usuário", [] { FPrincipal->Acao(QStringLiteral("LogOff1"))->trigger(); }},
    };
    // Even "Trocar de Usuário" must not open the log-in window.
    int logins = 0;
    FPrincipal->hooks.showLogin = [&logins] { ++logins; };
    // The checks run after every case and are cumulative, so the first case that acts fails every
    // case after it too.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.aciona();
        EXPECT_EQ(FPrincipal->Frame_Visivel(), pacientes);
        EXPECT_EQ(exames->inicializacoes, 0);
        EXPECT_EQ(convenios->inicializacoes, 0);
        EXPECT_TRUE(pacientes->cliques.isEmpty());
        EXPECT_EQ(comandos, 0);
        EXPECT_EQ(mensagens, 0);
        EXPECT_EQ(logins, 0);
    }
    // The refusals are silent: no message box is shown.
    EXPECT_TRUE(responder.shown().isEmpty());

    // Logged in again, the same commands act.
    session().Usuario_Logado.Cod = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
    // The same toolbar button and menu command now act, which shows that the log-in was the only
    // thing blocking them.
    FPrincipal->btexame->click();
    EXPECT_EQ(FPrincipal->Frame_Visivel(), exames);
    FPrincipal->Acao(QStringLiteral("EscreverRecado1"))->trigger();
    EXPECT_EQ(comandos, 1);
}

// Only the pacientes and convenios frames were registered in SetUp. Commands whose frame or
// handler is not registered, like "remedios" and "TrocarSenha1", start disabled.
TEST_F(InicioJanela, CommandsWithoutTheirScreenAreDisabled)
{
    EXPECT_TRUE(FPrincipal->Acao(QStringLiteral("Pacientes"))->isEnabled());
    EXPECT_TRUE(FPrincipal->BtPacientes->isEnabled());
    EXPECT_FALSE(FPrincipal->Acao(QStringLiteral("remedios"))->isEnabled());
    EXPECT_FALSE(FPrincipal->Btremedios->isEnabled());
    EXPECT_FALSE(FPrincipal->Acao(QStringLiteral("TrocarSenha1"))->isEnabled());
    EXPECT_TRUE(FPrincipal->Acao(QStringLiteral("SobreoSalvora1"))->isEnabled());
    EXPECT_TRUE(FPrincipal->BtSair->isEnabled());
    // Every named item exists with its caption.
    EXPECT_EQ(FPrincipal->Acao(QStringLiteral("LimparPesquisa1"))->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(FPrincipal->Acao(QStringLiteral("FazerCpiadeSegurana1"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_FALSE(FPrincipal->Agenda21->isVisible());
    // Giving a command its handler enables its menu item.
    FPrincipal->Define_Comando(QStringLiteral("TrocarSenha1"), [] {});
    EXPECT_TRUE(FPrincipal->Acao(QStringLiteral("TrocarSenha1"))->isEnabled());
}

TEST_F(InicioJanela, AdministrativeCommandsRefuseOtherUsers)
{
    const char *const administrativos[] = {
        "ConfigurarModelosdeImpresso1", "InformaesAdicionais1", "ExamesLaboratoriais1", "FazerCpiadeSegurana1",
        "RestaurarCpiadeSegurana1", "MeConfiguracoes", "ConfigurarWebcamPlacadeCaptura1", "CorrigirCadastrodeConvnios1"};
    const char *const abertos[] = {"RelatriodeConsultas1", "TrocarSenha1", "EscreverRecado1"};
    QMap<QString, int> abertas;
    // Every command counts its own runs under its name, so a run that reached the wrong handler
    // would show up.
    for (const char *c : administrativos)
        FPrincipal->Define_Comando(QString::fromLatin1(c), [&abertas, c] { ++abertas[QString::fromLatin1(c)]; });
    for (const char *c : abertos)
        FPrincipal->Define_Comando(QString::fromLatin1(c), [&abertas, c] { ++abertas[QString::fromLatin1(c)]; });
    auto usuarios = new FrameTeste(QStringLiteral("FrUsuarios"));
    // Registered with no initializer. Only whether it comes on screen is checked.
    FPrincipal->Adiciona_Frame(usuarios, {});

    // Runs as a plain user first, then as an administrator, clearing counts and messages between
    // the two.
    for (bool administrador : {false, true}) {
        SCOPED_TRACE(administrador ? "administrador" : "outro usuário");
        session().Usuario_Logado.Administrador = administrador;
        abertas.clear();
        responder.clear();
        for (const char *c : administrativos)
            FPrincipal->Acao(QString::fromLatin1(c))->trigger();
        for (const char *c : abertos)
            FPrincipal->Acao(QString::fromLatin1(c))->trigger();
        FPrincipal->Usuarios->trigger();
        for (const char *c : administrativos)
            EXPECT_EQ(abertas.value(QString::fromLatin1(c)), administrador ? 1 : 0) << c;
        for (const char *c : abertos)
            EXPECT_EQ(abertas.value(QString::fromLatin1(c)), 1) << c;
        // A plain user gets one refusal for each of the 8 administrative commands. The three open
        // commands and "Usuários" add none.
        EXPECT_EQ(responder.shown().size(), administrador ? 0 : 8);
        for (const auto &m : responder.shown())
            EXPECT_EQ(m.text, QStringLiteral("Você não possui acesso a este módulo."));
        // "Usuários" answers administrators only, and silently.
        EXPECT_EQ(FPrincipal->Frame_Visivel() == usuarios, administrador);
    }
}

TEST_F(InicioJanela, TheStatusBarTellsTheUnreadMessages)
{
    // The counts 0, 1 and 3 cover the empty notice and the singular and plural texts.
    struct Caso { int quantidade; QString texto; };
    const Caso casos[] = {{0, QString()}, {1, QStringLiteral("Você tem 1 recado")}, {3, QStringLiteral("Você tem 3 recados")}};
    QImage sem;
    for (const Caso &c : casos) {
        // The hook stands in for counting unread messages. The reminder tick calls it and then
        // updates Qtd_Recados and the notice.
        FPrincipal->hooks.countMessages = [&] { FPrincipal->Qtd_Recados = c.quantidade; };
        FPrincipal->Timer_LembreteTimer();
        EXPECT_EQ(FPrincipal->Qtd_Recados, c.quantidade);
        EXPECT_EQ(FPrincipal->Texto_Aviso_Recados(), c.texto);
        // The first case, with 0 messages, must come first: its image of panel 2 is the baseline
        // that the other cases must differ from.
        const QImage painel = FPrincipal->Status->grab(FPrincipal->Status->panelRect(2)).toImage();
        if (c.quantidade == 0)
            sem = painel;
        else
            EXPECT_NE(painel, sem);  // the notice is drawn
    }
    // Only a click on the third panel opens the messages.
    int aberturas = 0;
    FPrincipal->hooks.openMessages = [&] { ++aberturas; };
    // The clicks fall at x = 10 and 300 (earlier panels), 540 and 600 (panel 2, spanning 538 to
    // 687), and 700 (past it).
    for (int x : {10, 300, 540, 600, 700}) {
        QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(x, 5), QPointF(x, 5), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
        QApplication::sendEvent(FPrincipal->Status, &clique);
    }
    EXPECT_EQ(aberturas, 2);  // 540 and 600 fall in 538..687
    // The boundary of panel 2 is checked from both sides: 537 belongs to panel 1 and 538 to panel
    // 2.
    EXPECT_EQ(FPrincipal->Status->panelAt(537), 1);
    EXPECT_EQ(FPrincipal->Status->panelAt(538), 2);
}

TEST_F(InicioJanela, AutoRefreshNeverFiresAtZero)
{
    FPrincipal->Mostra_Frame(QStringLiteral("FrPacientes"));
    // With an interval of 0, enabling the timer must leave it inactive, so it never spins on every
    // event loop pass.
    FPrincipal->Timer_Atualizacao_Automatica->setInterval(0);
    FPrincipal->Timer_Atualizacao_Automatica->setEnabled(true);
    EXPECT_FALSE(FPrincipal->Timer_Atualizacao_Automatica->isActive());
    QApplication::processEvents();
    EXPECT_TRUE(pacientes->cliques.isEmpty());
    // Setting a positive interval on the enabled timer starts it without another setEnabled call.
    FPrincipal->Timer_Atualizacao_Automatica->setInterval(20);
    EXPECT_TRUE(FPrincipal->Timer_Atualizacao_Automatica->isActive());
    QEventLoop espera;
    // About 120 ms of real event processing gives the 20 ms timer room for several ticks. Only the
    // first recorded click is checked.
    QTimer::singleShot(120, &espera, &QEventLoop::quit);
    espera.exec();
    ASSERT_FALSE(pacientes->cliques.isEmpty());
    EXPECT_EQ(pacientes->cliques.front(), QStringLiteral("btpesquisar"));
}

// Fixture for the lookup registry. Nothing is built in SetUp, so the test controls the table, the
// window and its log-in itself.
class InicioCombos : public Inicio
{
protected:
    // Reads through a second connection, so it sees only the rows the window's connection has made
    // visible to others. Rows come sorted by table name.
    QStringList registrados()
    {
        auto outro = testenv::secondConnection(banco);
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(QStringLiteral("select tabela from atualizacoes_combos order by tabela"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }
};

TEST_F(InicioCombos, TheMainWindowRegistersTheLookupsOfEverySubsystem)
{
    // Dropping the table first lets the test show that the window recreates it, and when.
    executa(QStringLiteral("drop table atualizacoes_combos"));
    configNormal();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    QStringList nomes;
    QStringList consultas;
    // Collects each table name once, and one "table.query" entry per query, in registration order.
    for (const Lista_Combos &e : FUtil->Combos()) {
        nomes << e.Tabela;
        for (db::Query *q : e.Querys)
            consultas << e.Tabela + QLatin1Char('.') + q->name();
    }
    const QStringList esperadas{
        QStringLiteral("pacientes.Qy_Pacientes"),        QStringLiteral("convenios.Qy_Convenios"),
        QStringLiteral("grupo_remedios.Qy_Grupos"),      QStringLiteral("remedios.Qy_Remedios"),
        QStringLiteral("tratamentos.Qy_Tratamentos"),    QStringLiteral("atestados.Qy_Textos"),
        QStringLiteral("modelos_evolucoes.Qy_modelos"),  QStringLiteral("exames.Qy_Exames"),
        QStringLiteral("selecao_exames.Qy_Selecoes"),
        QStringLiteral("opcoes.Qy_Lista"),               QStringLiteral("usuarios.Qy_Usuarios"),
        QStringLiteral("usuarios.Qy_Medicos"),           QStringLiteral("modelos.qy_modelos"),
        QStringLiteral("agenda.Qy_Situacoes"),           QStringLiteral("formas_pagamento.Qy_formas_pag")};
    EXPECT_EQ(consultas, esperadas);
    ASSERT_EQ(esperadas.size(), 15);
    // There are 15 queries over 14 tables because usuarios has two.
    EXPECT_EQ(nomes.size(), 14);  // "usuarios" carries two
    QStringList maiusculas;
    // Upper-cased and sorted so the list matches the stored rows, which the count below finds
    // under the upper-case table name.
    for (const QString &n : nomes)
        maiusculas << n.toUpper();
    maiusculas.sort();
    // Nothing is written before the log-in, not even the table; the names
    // after it.
    EXPECT_EQ(conta(QStringLiteral(
                  "select count(*) from rdb$relations where rdb$relation_name = 'ATUALIZACOES_COMBOS'")),
              0);
    FPrincipal->Carrega_Querys();
    EXPECT_EQ(registrados(), maiusculas);

    // Every lookup opens on the database as it is; by name only its table's.
    FUtil->SQL_Open_Combos(QStringLiteral("todas"));
    for (const Lista_Combos &e : FUtil->Combos())
        for (db::Query *q : e.Querys)
            EXPECT_TRUE(q->active()) << q->name().toStdString();
    DmAgenda->Qy_Situacoes.close();
    DmAgenda->Qy_formas_pag.close();
    // The table name matches regardless of case. "AGENDA" reopens only the query registered under
    // agenda, not the one under formas_pagamento.
    FUtil->SQL_Open_Combos(QStringLiteral("AGENDA"));
    EXPECT_TRUE(DmAgenda->Qy_Situacoes.active());
    EXPECT_FALSE(DmAgenda->Qy_formas_pag.active());
    DmUsuarios->Qy_Usuarios.close();
    DmUsuarios->Qy_Medicos.close();
    // A table with two queries reopens both.
    FUtil->SQL_Open_Combos(QStringLiteral("Usuarios"));
    EXPECT_TRUE(DmUsuarios->Qy_Usuarios.active());
    EXPECT_TRUE(DmUsuarios->Qy_Medicos.active());

    // A second start records nothing new and tells nothing.
    destroi();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Carrega_Querys();
    EXPECT_EQ(registrados(), maiusculas);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// Same setup as the window tests, grouped for the error handler.
class InicioErros : public InicioJanela
{
};

TEST_F(InicioErros, AnUncaughtErrorShowsItsTextOrStartsTheReconnection)
{
    // The choice between showing the text and reconnecting is made on the text. "unable to
    // complete network request " with its trailing space matches in any case. Without the space
    // the same words are shown as a plain error.
    struct Caso { QString texto; bool reconecta; };
    const Caso casos[] = {
        {QStringLiteral("violation of FOREIGN KEY constraint"), false},
        {QStringLiteral("Unable to complete network request to host \"srv\"."), true},
        {QStringLiteral("UNABLE TO COMPLETE NETWORK REQUEST "), true},
        {QStringLiteral("unable to complete network request"), false},  // the trailing space counts
    };
    // A registered FrAgenda gives the reconnection a day view to bring back.
    auto agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    FPrincipal->Adiciona_Frame(agenda, {});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        responder.clear();
        pausas.clear();
        agenda->cliques.clear();
        // The handler takes the exception as an exception_ptr, as a catch-all would capture it.
        TApplication::Trata_Erro(std::make_exception_ptr(db::DbError(c.texto)));
        if (!c.reconecta) {
            EXPECT_EQ(responder.texts(), QStringList{c.texto});
            EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Error);
            EXPECT_TRUE(pausas.isEmpty());
            continue;
        }
        EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                                  QStringLiteral("Conexão com o servidor restabelecida.")}));
        // A reconnection records exactly one pause, of 2000.
        EXPECT_EQ(pausas, QList<int>{2000});
        EXPECT_TRUE(DmDB->Db.connected());
        // The day view comes back and reloads; every lookup is open again.
        EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
        EXPECT_EQ(agenda->cliques, QStringList{QStringLiteral("btpesquisar")});
        EXPECT_TRUE(DmPacientes->Qy_Pacientes.active());
        // The wait window is closed and its global pointer cleared once reconnection ends.
        EXPECT_EQ(FWait, nullptr);
    }
    // Any other exception shows its text too.
    responder.clear();
    // An exception that is not a database error is shown with its what() text.
    TApplication::Trata_Erro(std::make_exception_ptr(std::runtime_error("falhou")));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("falhou")});
}

// A command's error is handed to the application's handler inside the
// command: thrown on, it would unwind Qt's menu and button code, built without
// exception support, skipping its clean-up (and out of a plain trigger()).
TEST_F(InicioErros, MenuAndToolbarCommandsHandTheirErrorsToTheHandlerThemselves)
{
    const QString erro = QStringLiteral("violation of FOREIGN KEY constraint");
    // One throwing lambda serves both as a command and as a frame's initializer.
    auto falha = [erro] { throw db::DbError(erro); };
    FPrincipal->Define_Comando(QStringLiteral("EscreverRecado1"), falha);
    FPrincipal->Adiciona_Frame(QStringLiteral("FrExames"), [] { return new FrameTeste(QStringLiteral("FrExames")); },
                               falha);
    struct Caso { const char *nome; std::function<void()> aciona; };
    const Caso casos[] = {
        {"a command given later, from its menu item",
         [] { FPrincipal->Acao(QStringLiteral("EscreverRecado1"))->trigger(); }},
        {"a frame's menu item", [] { FPrincipal->Acao(QStringLiteral("Exames1"))->trigger(); }},
        {"a toolbar button", [] { FPrincipal->btexame->click(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Starting from the patients frame each time makes the Exames cases bring their frame on
        // screen anew, so the throwing initializer runs.
        FPrincipal->Mostra_Frame(QStringLiteral("FrPacientes"));
        // The error must not leave trigger() or click(). It is shown by the handler inside.
        EXPECT_NO_THROW(c.aciona());
        EXPECT_EQ(responder.texts(), QStringList{erro});
    }
}

// A frame command (F5, F8, Ctrl+N, Ctrl+A, the refresh after a write) clicks
// a button of the frame on screen; what that button raises reaches the
// application's handler, so a connection lost there is recovered.
TEST_F(InicioErros, AFrameCommandsErrorReachesTheHandler)
{
    auto agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    FPrincipal->Adiciona_Frame(agenda, {});
    struct Caso
    {
        const char *nome;
        QString erro;
        QStringList mensagens;
        bool reconecta;
    };
    const Caso casos[] = {
        {"a lost connection", QStringLiteral("Unable to complete network request to host \"srv\"."),
         {QStringLiteral("Perda da conexão com o servidor."), QStringLiteral("Conexão com o servidor restabelecida.")},
         true},
        {"any other error", QStringLiteral("violation of FOREIGN KEY constraint"),
         {QStringLiteral("violation of FOREIGN KEY constraint")}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FPrincipal->PacientesClick();
        responder.clear();
        pausas.clear();
        agenda->cliques.clear();
        // The flag also proves the button was really clicked, since only the first click clears
        // it.
        bool falha = true;  // the first click only: the reloads after a reconnection succeed
        const QMetaObject::Connection ligacao =
            QObject::connect(pacientes->botao("btpesquisar"), &QPushButton::clicked, [&falha, &c] {
                if (std::exchange(falha, false))
                    throw db::DbError(c.erro);
            });
        // The refresh command, as F5, its timer and every writer press it.
        EXPECT_NO_THROW(FPrincipal->Atualizarautomaticamente1->trigger());
        // Disconnected so the next case's fresh slot is the only one that throws.
        QObject::disconnect(ligacao);
        EXPECT_FALSE(falha);
        EXPECT_EQ(responder.texts(), c.mensagens);
        if (c.reconecta) {
            EXPECT_EQ(pausas, QList<int>{2000});
            // Reconnected: the day view is back and reloaded.
            EXPECT_TRUE(DmDB->Db.connected());
            EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
            EXPECT_EQ(agenda->cliques, QStringList{QStringLiteral("btpesquisar")});
        } else {
            EXPECT_TRUE(pausas.isEmpty());
            // A plain error leaves the patients frame on screen with no reconnection.
            EXPECT_EQ(FPrincipal->Frame_Visivel(), pacientes);
        }
    }
}

TEST_F(InicioErros, ADatabaseFileDeletedOrReplacedUnderTheProgramIsALostConnection)
{
    auto agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    FPrincipal->Adiciona_Frame(agenda, {});
    // Counts the marker row, which tells which database file the connection now reads.
    auto linhasAntigas = [] {
        db::Transaction tr(&DmDB->Db);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select count(*) from logs where tabela = 'ANTIGA'"));
        q.open();
        return q.field(0).asInteger();
    };
    // The marker exists only in the original file. A fresh database has none.
    DmDB->Db.executeImmediate(QStringLiteral("insert into logs (tabela) values ('ANTIGA')"));
    // The replacement database is built in a temporary folder and then renamed over the program's
    // file.
    QTemporaryDir outra;
    const QString perda = QStringLiteral("Perda da conexão com o servidor.");
    struct Caso
    {
        const char *nome;
        std::function<void()> mexe;
        QStringList mensagens;
        bool conectado;
    };
    const Caso casos[] = {
        {"the same file", [] {}, {}, true},
        {"another database copied over it",
         [&] {
             const QString nova = testenv::freshDatabase(outra.path());
             ASSERT_EQ(::rename(QFile::encodeName(nova).constData(), QFile::encodeName(banco).constData()), 0);
         },
         {perda, QStringLiteral("Conexão com o servidor restabelecida.")}, true},
        {"the file deleted", [&] { ASSERT_TRUE(QFile::remove(banco)); },
         {perda, QStringLiteral("Falha ao restabelecer a conexão com o servidor.")}, false},
    };
    // A failure is told with its reason after a blank line.
    auto semMotivo = [](QStringList textos) {
        for (QString &t : textos)
            t = t.section(QStringLiteral("\n\n"), 0, 0);
        return textos;
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.mexe();
        responder.clear();
        // The reminder tick is where a replaced or deleted file is noticed.
        FPrincipal->Timer_LembreteTimer();
        EXPECT_EQ(semMotivo(responder.texts()), c.mensagens);
        if (!c.conectado) {
            EXPECT_TRUE(responder.last().contains(QStringLiteral("\n\n"))) << responder.last().toStdString();
        }
        EXPECT_EQ(DmDB->Db.connected(), c.conectado);
        if (c.conectado) {
            // The same file keeps the marker (1). A replaced file answers from the new database,
            // which has no marker (0).
            EXPECT_EQ(linhasAntigas(), c.mensagens.isEmpty() ? 1 : 0);  // the file now at the name
        EXPECT_EQ(FWait, nullptr);
        }
    }
}

TEST_F(InicioErros, TheWaitWindowShowsWhileReconnecting)
{
    bool visivel = false;
    // Called at each pause. It records whether the wait window is up and animating at that moment.
    aoPausar = [&](int) { visivel = FWait && FWait->isVisible() && FWait->Animate1->Ativa(); };
    // The lower-case text with its trailing space is a lost connection, so a pause and a wait
    // window follow.
    TApplication::Trata_Erro(std::make_exception_ptr(db::DbError(QStringLiteral("unable to complete network request "))));
    EXPECT_TRUE(visivel);
    EXPECT_EQ(FWait, nullptr);
    // Mostra creates the global FWait, and Fecha destroys it and clears the pointer.
    TFWait::Mostra();
    ASSERT_NE(FWait, nullptr);
    EXPECT_EQ(FWait->windowTitle(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(FWait->size(), QSize(256, 75));
    TFWait::Fecha();
    EXPECT_EQ(FWait, nullptr);
}

TEST_F(InicioJanela, TheHiddenUpdaterItemOpensTheUpdaterAndTellsWhereTheProgramLives)
{
    // QStandardPaths test mode moves standard locations to test-only folders. The path file is
    // removed first, so its content below comes from this test alone.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(TFPrincipal::Arquivo_Caminho_Programa());
    QAction *item = FPrincipal->Acao(QStringLiteral("BuscarPoratulizaesnaInternet1"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());

    QStringList janelas;
    // Runs every modal dialog through this function: it records the dialog's name, checks the
    // folders handed to the updater, stops its timer and rejects it at once.
    Define_Executor_Modal([&](QDialog *d) {
        janelas << d->objectName();
        if (auto *a = qobject_cast<TFAtualizador *>(d)) {
            EXPECT_EQ(a->Pasta_Programa, Session::Pasta_Programa());
            EXPECT_EQ(a->Pasta_Dados, session().Pasta_Dados());
            a->Timer->stop();  // no look-up of the update page here
        }
        d->close();
        return int(QDialog::Rejected);
    });
    item->trigger();
    item->trigger();  // the window is made once and kept
    // An empty executor restores the normal way of running modal dialogs.
    Define_Executor_Modal({});

    EXPECT_EQ(janelas, (QStringList{QStringLiteral("FAtualizador"), QStringLiteral("FAtualizador")}));
    const QString linha = Session::Pasta_Programa() + QLatin1Char('/');
    // After two triggers the list holds the program folder once, with its trailing slash.
    EXPECT_EQ(FPrincipal->lscaminho, QStringList{linha});
    // The file holds that same single line ending in a newline.
    EXPECT_EQ(le(TFPrincipal::Arquivo_Caminho_Programa()), linha + QLatin1Char('\n'));
    QFile::remove(TFPrincipal::Arquivo_Caminho_Programa());
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(InicioJanela, ToolbarButtonsShowTheirFrameHoweverTheyArePressed)
{
    auto *exames = new FrameTeste(QStringLiteral("FrExames"));
    FPrincipal->Adiciona_Frame(exames, [exames] { ++exames->inicializacoes; });
    struct Caso { const char *nome; std::function<void(QToolButton *)> aperta; };
    // Builds a presser that goes through the button's accessibility action instead of the mouse.
    // It checks that the interface and the named action exist first.
    auto acessivel = [](const QString &acao) {
        return [acao](QToolButton *b) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(b);
            ASSERT_NE(i, nullptr);
            ASSERT_NE(i->actionInterface(), nullptr);
            ASSERT_TRUE(i->actionInterface()->actionNames().contains(acao));
            i->actionInterface()->doAction(acao);
        };
    };
    const Caso casos[] = {
        {"mouse click", [](QToolButton *b) { b->click(); }},
        {"accessible Toggle", acessivel(QAccessibleActionInterface::toggleAction())},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Starting from the convenios frame makes every press bring exames on screen anew.
        FPrincipal->Mostra_Frame(QStringLiteral("FrConvenios"));
        exames->inicializacoes = 0;
        c.aperta(FPrincipal->btexame);
        QApplication::processEvents();
        EXPECT_TRUE(FPrincipal->btexame->isChecked());
        EXPECT_EQ(FPrincipal->Frame_Visivel(), exames);
        EXPECT_EQ(FPrincipal->LbTitulo->text(), QStringLiteral("Exames"));
        EXPECT_EQ(exames->inicializacoes, 1);  // once per press
    }
    // Pressed again while down, it shows its frame again (a refresh).
    FPrincipal->btexame->click();
    EXPECT_EQ(exames->inicializacoes, 2);
}
