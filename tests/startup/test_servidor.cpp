// Against a real Firebird server on this machine (tools/fbserver.sh): the
// database login of the configuration, and the recovery of a connection lost
// because the server went away.
#include "inicio_fixture.h"
#include "core/shell/application.h"
#include "core/shell/espera.h"
#include "core/family/editdialog.h"
#include "core/users/login.h"
#include "core/services/email_lembretes.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "platform/zip/archive.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int servidor(const QString &comando, QString *saida = nullptr) { return testenv::fbServer(comando, saida); }

} // namespace

class ServidorInicio : public Inicio
{
protected:
    void SetUp() override
    {
        Inicio::SetUp();
        // One server for the machine: tests that stop it take turns.
        trava.setStaleLockTime(0);
        ASSERT_TRUE(trava.tryLock(600000)) << "the server lock is held elsewhere";
        jaRodava = servidor(QStringLiteral("status")) == 0;
        QString saida;
        if (!jaRodava && servidor(QStringLiteral("start"), &saida) != 0)
            GTEST_SKIP() << "the Firebird server cannot be started on this machine: " << saida.toStdString();
        // A folder the server's own user can write.
        ASSERT_TRUE(pastaServidor.isValid());
        QFile::setPermissions(pastaServidor.path(), QFileDevice::Permissions(0x7777));
        caminho = pastaServidor.path() + QStringLiteral("/base.fdb");
        try {
            schema::createPracticeDatabase(QStringLiteral("localhost:") + caminho, testenv::kUser, testenv::kPassword);
        } catch (const std::exception &e) {
            FAIL() << "cannot create the database on the server: " << e.what();
        }
    }

    void TearDown() override
    {
        destroi();
        // Leave the server as it was found.
        if (jaRodava)
            servidor(QStringLiteral("start"));
        else
            servidor(QStringLiteral("stop"));
        trava.unlock();
        Inicio::TearDown();
    }

    void configuraServidor(const QStringList &login = {})
    {
        escreve(arquivo(QStringLiteral("config.ini")),
                QStringList{QStringLiteral("localhost:") + caminho, pastaFluxo, pastaServidor.path() + QLatin1Char('/')} + login);
    }

    // A read on the main connection, as any screen would do.
    std::exception_ptr leitura()
    {
        try {
            db::Query q(&DmDB->Trans);
            q.setSql(QStringLiteral("select count(*) from usuarios"));
            q.open();
            q.field(0).asInteger();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    QLockFile trava{QDir::tempPath() + QStringLiteral("/salvora-fbserver-testes.lock")};
    QTemporaryDir pastaServidor{QStringLiteral("/tmp/salvora-servidor-XXXXXX")};
    QString caminho;
    bool jaRodava = false;
};

TEST_F(ServidorInicio, TheConfigurationGivesTheDatabaseLogin)
{
    struct Caso { const char *nome; QStringList login; bool conecta; };
    const Caso casos[] = {
        {"login padrão", {}, true},
        {"login informado", {QStringLiteral("SYSDBA"), QStringLiteral("quolvinbe")}, true},
        {"senha errada", {QStringLiteral("sysdba"), QStringLiteral("errada")}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        encerramentos.clear();
        startup::Limpa_Encerramento();
        QFile::remove(arquivo(QStringLiteral("log_db.txt")));
        configuraServidor(c.login);
        cria();
        EXPECT_EQ(FPrincipal->FormCreate(), c.conecta);
        EXPECT_EQ(DmDB->Db.connected(), c.conecta);
        if (!c.conecta) {
            ASSERT_EQ(responder.shown().size(), 1);
            EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Não foi possível estabelecer conexão com a base de dados.")));
            EXPECT_EQ(encerramentos, QList<int>{1});
            EXPECT_TRUE(le(arquivo(QStringLiteral("log_db.txt"))).contains(QStringLiteral("password"), Qt::CaseInsensitive))
                << le(arquivo(QStringLiteral("log_db.txt"))).toStdString();
        }
        destroi();
    }
}

TEST_F(ServidorInicio, ALostConnectionIsRecoveredWhenTheServerComesBackAndGivenUpAfterElevenAttempts)
{
    configuraServidor();
    cria();
    auto *agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    FPrincipal->Adiciona_Frame(agenda, {});
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);
    session().Usuario_Logado.Cod = 1;  // somebody is logged in
    ASSERT_EQ(leitura(), nullptr);

    // The server goes away while the program holds its connection.
    ASSERT_EQ(servidor(QStringLiteral("stop")), 0);
    std::exception_ptr erro = leitura();
    ASSERT_NE(erro, nullptr);
    try {
        std::rethrow_exception(erro);
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
    }

    // It comes back during the third pause.
    QString partida = QStringLiteral("not started");
    aoPausar = [&partida](int tentativa) {
        if (tentativa == 3) {
            servidor(QStringLiteral("start"), &partida);
        } else if (tentativa > 3) {
            // From here on the pauses take time, as they do in the program.
            QThread::msleep(300);
        }
    };
    TApplication::Trata_Erro(erro);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              QStringLiteral("Conexão com o servidor restabelecida.")}))
        << partida.toStdString();
    EXPECT_GE(pausas.size(), 3);
    EXPECT_LT(pausas.size(), 11);
    EXPECT_EQ(FWait, nullptr);
    EXPECT_EQ(leitura(), nullptr);
    EXPECT_TRUE(DmUsuarios->Qy_Usuarios.active());
    EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
    EXPECT_EQ(agenda->cliques, QStringList{QStringLiteral("btpesquisar")});

    // Left down: exactly eleven attempts, then the user is told and the
    // program goes on without the wait window.
    ASSERT_EQ(servidor(QStringLiteral("stop")), 0);
    erro = leitura();
    ASSERT_NE(erro, nullptr);
    responder.clear();
    pausas.clear();
    aoPausar = {};
    TApplication::Trata_Erro(erro);
    // The last attempt's reason is told with the failure, not dropped.
    ASSERT_EQ(responder.texts().size(), 2);
    EXPECT_EQ(responder.texts().value(0), QStringLiteral("Perda da conexão com o servidor."));
    EXPECT_TRUE(responder.texts().value(1).startsWith(QStringLiteral("Falha ao restabelecer a conexão com o servidor.\n\n")))
        << responder.texts().value(1).toStdString();
    EXPECT_GT(responder.texts().value(1).size(), QStringLiteral("Falha ao restabelecer a conexão com o servidor.\n\n").size());
    EXPECT_EQ(pausas, QList<int>(11, 2000));
    EXPECT_FALSE(DmDB->Db.connected());
    EXPECT_EQ(FWait, nullptr);
}

// The server goes away while the start-up's log-in is open. Its "Ok" runs
// the reconnection there, in words, with the dialog and what was typed kept:
// back within the attempts, the user is in at that same "Ok"; still away
// after the last, the failure is said, the dialog stays, and the next "Ok"
// logs in once the server is back. Nothing of the main window answers until
// somebody logs in.
TEST_F(ServidorInicio, AConnectionLostDuringTheLogInIsRecoveredByItsOk)
{
    configuraServidor();
    {
        auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
        outro->executeImmediate(QStringLiteral(
            "insert into usuarios (nome, descricao, administrador, senha) values ('DR TESTE', 'M', 'S', 'x')"));
    }
    const QString falha = QStringLiteral("Falha ao restabelecer a conexão com o servidor.");
    struct Caso
    {
        const char *nome;
        int volta;  // the pause during which the server is back; 0: not before the last attempt
        QStringList ditos;
        int oks;
    };
    const Caso casos[] = {
        {"back during the attempts", 2,
         {QStringLiteral("Perda da conexão com o servidor."), QStringLiteral("Conexão com o servidor restabelecida.")}, 1},
        {"still away after the last attempt", 0, {QStringLiteral("Perda da conexão com o servidor."), falha}, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(servidor(QStringLiteral("start")), 0);
        responder.clear();
        pausas.clear();
        encerramentos.clear();
        startup::Limpa_Encerramento();
        cria();
        auto *exames = new FrameTeste(QStringLiteral("FrExames"));
        FPrincipal->Adiciona_Frame(exames, [exames] { ++exames->inicializacoes; });
        int recados = 0;
        FPrincipal->Define_Comando(QStringLiteral("EscreverRecado1"), [&recados] { ++recados; });
        FPrincipal->hooks.showLogin = [] { Mostra_Login(); };
        {
            // The dialog goes before the data modules its lookup reads.
            struct Fim { ~Fim() { Define_Executor_Modal({}); delete FLogin; FLogin = nullptr; } } fim;
            ASSERT_TRUE(FPrincipal->FormCreate());
            FPrincipal->Timer->setEnabled(false);

            QString partida;
            int dialogos = 0;
            int oks = 0;
            QStringList ditos;
            Define_Executor_Modal([&](QDialog *d) {
                ++dialogos;
                auto *login = qobject_cast<TFLogin *>(d);
                if (!login || dialogos > 1) {
                    ADD_FAILURE() << "unexpected dialog " << d->objectName().toStdString();
                    return int(QDialog::Rejected);
                }
                EXPECT_EQ(servidor(QStringLiteral("stop")), 0);
                aoPausar = [&](int tentativa) {
                    if (tentativa == c.volta)
                        servidor(QStringLiteral("start"), &partida);
                };
                login->EdNome->setKeyValue(
                    QVariant(DmUsuarios->Qy_Usuarios.field(QStringLiteral("COD_USUARIO")).asInteger()));
                login->EdSenha->setText(QStringLiteral("x"));
                ++oks;
                // The click hands its error to the application's handler itself.
                login->btok->click();
                ditos = responder.texts();
                if (login->isVisible()) {
                    // Not in: the dialog is there, still holding what was typed.
                    EXPECT_EQ(login->EdSenha->text(), QStringLiteral("x"));
                    EXPECT_EQ(session().Usuario_Logado.Cod, -1);
                    FPrincipal->Acao(QStringLiteral("Exames1"))->trigger();
                    FPrincipal->btexame->click();
                    FPrincipal->Acao(QStringLiteral("EscreverRecado1"))->trigger();
                    FPrincipal->Atualizarautomaticamente1->trigger();
                    EXPECT_EQ(FPrincipal->Frame_Visivel(), nullptr);
                    EXPECT_EQ(exames->inicializacoes, 0);
                    EXPECT_EQ(recados, 0);
                    aoPausar = {};
                    EXPECT_EQ(servidor(QStringLiteral("start"), &partida), 0);
                    responder.clear();
                    ++oks;
                    login->btok->click();
                    EXPECT_EQ(responder.texts(), QStringList());
                }
                return login->result();
            });
            FPrincipal->TimerTimer();
            aoPausar = {};

            EXPECT_EQ(dialogos, 1) << partida.toStdString();
            EXPECT_EQ(oks, c.oks);
            ASSERT_EQ(ditos.size(), 2) << ditos.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(ditos.value(0), c.ditos.value(0));
            EXPECT_TRUE(ditos.value(1).startsWith(c.ditos.value(1))) << ditos.value(1).toStdString();
            EXPECT_EQ(pausas.size(), c.volta ? c.volta : startup::Tentativas_Reconexao);
            EXPECT_EQ(session().Usuario_Logado.Nome, QStringLiteral("DR TESTE"));
            EXPECT_NE(session().Usuario_Logado.Cod, -1);
            EXPECT_TRUE(encerramentos.isEmpty());
            // Now the window answers.
            FPrincipal->btexame->click();
            EXPECT_EQ(FPrincipal->Frame_Visivel(), exames);
            FPrincipal->Acao(QStringLiteral("EscreverRecado1"))->trigger();
            EXPECT_EQ(recados, 1);
        }
        destroi();
    }
}

// The morning's first start: the day's reminder e-mails are due, and the
// server goes away as they begin or while the mailer is sending them. The
// reconnection brings it back, and the log-in comes as on any other morning.
TEST_F(ServidorInicio, TheServerLostDuringTheReminderEMailsTheLogInComesOnceItIsBack)
{
    configuraServidor();
    auto consulta = [this](const QString &sql) {
        auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(sql);
        q.open();
        return q.field(0).asInteger();
    };
    {
        auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        for (const char *sql : {
                 "insert into usuarios (nome, descricao, administrador, senha, email)"
                 " values ('DR LEMBRETE', 'M', 'S', 'x', 'dr@clinica.test')",
                 "insert into exames (nome, lembrete_email) values ('HOLTER', 'S')",
                 "insert into pacientes (nome) values ('PACIENTE DE ONTEM')",
                 "insert into exames_pacientes (cod_paciente, cod_exame, cod_medico, data)"
                 " select (select max(cod) from pacientes), (select max(cod_exame) from exames),"
                 " (select max(cod_usuario) from usuarios), dateadd(-1 day to current_timestamp) from rdb$database",
                 "update opcoes set smtp = 'localhost', porta = '25'",
             }) {
            q.setSql(QString::fromLatin1(sql));
            q.execSql();
        }
        tr.commit();
    }
    // The mailer of the program folder notes each e-mail; when asked, the
    // server stops while it "sends".
    const QString marca = arquivo(QStringLiteral("mailer_rodou"));
    const QString paraServidor = arquivo(QStringLiteral("parar_servidor"));
    const QString mailer = arquivo(QString::fromLatin1(TEmail_Lembretes::Nome_Mailer));
    escreve(mailer, {QStringLiteral("#!/bin/bash"), QStringLiteral("cat >/dev/null"),
                     QStringLiteral("[ -f '%1' ] && bash '%2/tools/fbserver.sh' stop >/dev/null 2>&1")
                         .arg(paraServidor, testenv::sourceRoot()),
                     QStringLiteral("echo \"$@\" >>'%1'").arg(marca), QStringLiteral("exit 0")});
    QFile::setPermissions(mailer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    struct Caso
    {
        const char *nome;
        bool antes;   // the server stops as the step begins (else while the mailer runs)
        int emails;   // e-mails handed to the mailer
        int reserva;  // the day claimed by this start (1) or still due (0)
    };
    const Caso casos[] = {
        {"the server stops while the mailer sends", false, 1, 1},
        {"the server stops as the e-mails begin", true, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(servidor(QStringLiteral("status")), 0);
        consulta(QStringLiteral("select 0 from rdb$database"));
        {
            auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
            outro->executeImmediate(QStringLiteral("update opcoes set ultima_verificacao = current_date - 1"));
            outro->executeImmediate(QStringLiteral("update usuarios set logado = 'N'"));
        }
        QFile::remove(marca);
        QFile::remove(paraServidor);
        if (!c.antes)
            escreve(paraServidor, {});
        responder.clear();
        pausas.clear();
        encerramentos.clear();
        startup::Limpa_Encerramento();

        cria();
        auto *agenda = new FrameTeste(QStringLiteral("FrAgenda"));
        FPrincipal->Adiciona_Frame(agenda, {});
        FPrincipal->hooks.showLogin = [] { Mostra_Login(); };
        // The day's e-mails as the program wires them.
        FPrincipal->hooks.sendDailyReminders = [this, &c] {
            if (c.antes)
                servidor(QStringLiteral("stop"));
            TEmail_Lembretes email(&DmDB->Trans, &DmDB->Trans_Up);
            email.Pasta_Programa = Session::Pasta_Programa();
            email.Mostra_Corpo = [](const QString &corpo) { FPrincipal->MeEmail->setPlainText(corpo); };
            email.Envia_Lembretes_Do_Dia();
        };
        // The dialog goes before the data modules its lookup reads.
        struct Fim { ~Fim() { Define_Executor_Modal({}); delete FLogin; FLogin = nullptr; } };
        {
            Fim fim;
            ASSERT_TRUE(FPrincipal->FormCreate());
            FPrincipal->Timer->setEnabled(false);

            // It comes back during the second pause of the reconnection.
            QString partida = QStringLiteral("not started");
            aoPausar = [this, &partida](int tentativa) {
                if (tentativa == 2)
                    servidor(QStringLiteral("start"), &partida);
            };
            QStringList dialogos;
            QStringList antesDoLogin;
            bool servidorNoLogin = false;
            Define_Executor_Modal([&](QDialog *d) {
                dialogos << d->objectName();
                antesDoLogin = responder.texts();
                auto *login = qobject_cast<TFLogin *>(d);
                if (!login)
                    return int(QDialog::Rejected);
                servidorNoLogin = servidor(QStringLiteral("status")) == 0;
                EXPECT_EQ(session().Usuario_Logado.Cod, -1);
                login->EdNome->setKeyValue(
                    QVariant(DmUsuarios->Qy_Usuarios.field(QStringLiteral("COD_USUARIO")).asInteger()));
                login->EdSenha->setText(QStringLiteral("x"));
                login->btok->click();
                return login->result();
            });
            // As the start-up timer runs it: an error that left the sequence
            // would reach the handler here, and no log-in would come.
            ui::deliverErrors([] { FPrincipal->TimerTimer(); });
            aoPausar = {};

            EXPECT_EQ(le(marca).count(QStringLiteral("-to dr@clinica.test")), c.emails) << le(marca).toStdString();
            EXPECT_GE(pausas.size(), 2) << partida.toStdString();
            EXPECT_EQ(antesDoLogin, (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                                 QStringLiteral("Conexão com o servidor restabelecida.")}))
                << partida.toStdString();
            EXPECT_EQ(dialogos, QStringList{QStringLiteral("FLogin")});
            EXPECT_TRUE(servidorNoLogin);
            EXPECT_EQ(session().Usuario_Logado.Nome, QStringLiteral("DR LEMBRETE"));
            EXPECT_NE(session().Usuario_Logado.Cod, -1);
            EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
            EXPECT_TRUE(encerramentos.isEmpty());
        }
        destroi();
        // A day claimed stays claimed; one the lost server never claimed is
        // still due at the next start.
        EXPECT_EQ(consulta(QStringLiteral("select count(*) from opcoes where ultima_verificacao = current_date")),
                  c.reserva);
    }
}

// The server writes its side file beside the database, in the shared folder:
// a link planted at that name is refused before the server is asked anything.
TEST_F(ServidorInicio, ABackupThroughTheServerRefusesALinkAtTheSideFileName)
{
    QTemporaryDir fora;
    const QString vitima = fora.filePath(QStringLiteral("vitima.txt"));
    {
        QFile f(vitima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original");
    }
    QFile::setPermissions(fora.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(vitima, QFileDevice::Permissions(0x6666));
    ASSERT_TRUE(QFile::link(vitima, caminho + QStringLiteral(".delta")));

    db::Database banco;
    banco.setDatabaseName(QStringLiteral("localhost:") + caminho);
    banco.setUserName(testenv::kUser);
    banco.setPassword(testenv::kPassword);
    banco.open();
    TFUtil util;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    EXPECT_EQ(util.Faz_Backup(&banco, pastaServidor.path() + QLatin1Char('/'), false, arquivo), 1);
    EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a cópia de segurança.\n\nNa pasta de dados, "
                                               "\"base.fdb.delta\" é um atalho (link) ou não é um arquivo comum. A "
                                               "cópia de segurança não foi feita, para que nenhum arquivo fora da pasta "
                                               "seja alterado: remova \"base.fdb.delta\" da pasta de dados e faça a "
                                               "cópia novamente."));
    QFile f(vitima);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original"));
    EXPECT_FALSE(QFile::exists(arquivo));

    // Without the link the same backup is taken.
    ASSERT_TRUE(QFile::remove(caminho + QStringLiteral(".delta")));
    responder.clear();
    EXPECT_EQ(util.Faz_Backup(&banco, pastaServidor.path() + QLatin1Char('/'), false, arquivo), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
    banco.close();
}

// A plain file at the side file's name that the server's account cannot
// write (left by another account) keeps the server from holding the
// database: the backup says why.
TEST_F(ServidorInicio, ABackupThroughTheServerNamesASideFileLeftBehind)
{
    QTemporaryDir fora;
    {
        QFile f(caminho + QStringLiteral(".delta"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sobra");
    }
    QFile::setPermissions(caminho + QStringLiteral(".delta"), QFileDevice::Permissions(0x6444));
    db::Database banco;
    banco.setDatabaseName(QStringLiteral("localhost:") + caminho);
    banco.setUserName(testenv::kUser);
    banco.setPassword(testenv::kPassword);
    banco.open();
    TFUtil util;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    EXPECT_EQ(util.Faz_Backup(&banco, pastaServidor.path() + QLatin1Char('/'), false, arquivo), 1);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Erro ao realizar a cópia de segurança.\n\nNa pasta de dados "
                                                           "existe o arquivo \"base.fdb.delta\"")))
        << responder.last().toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));
    banco.close();
}

namespace {

std::unique_ptr<db::Database> conexaoServidor(const QString &caminho)
{
    auto d = std::make_unique<db::Database>();
    d->setDatabaseName(QStringLiteral("localhost:") + caminho);
    d->setUserName(testenv::kUser);
    d->setPassword(testenv::kPassword);
    d->open();
    return d;
}

QVariant valorServidor(db::Database &d, const QString &sql)
{
    db::Transaction tr(&d);
    tr.setReadOnly(true);
    db::Query q(&tr);
    q.setSql(sql);
    q.open();
    const QVariant v = q.eof() ? QVariant() : q.field(0).value();
    q.close();
    tr.rollback();
    return v;
}

} // namespace

// The backup's own connection is ended by the server while the database is
// held for its copy: the hold is ended at once on a new connection, the
// database is back in its normal state, and a row written during the copy
// (kept meanwhile in the side file) is in the database.
TEST_F(ServidorInicio, ABackupWhoseConnectionIsEndedMidCopyLeavesTheDatabaseNormalWithNothingLost)
{
    auto banco = conexaoServidor(caminho);
    const int minha = valorServidor(*banco, QStringLiteral("select current_connection from rdb$database")).toInt();
    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    TFUtil util;
    util.Durante_Copia_Base = [&] {
        auto outro = conexaoServidor(caminho);
        EXPECT_EQ(valorServidor(*outro, QStringLiteral("select mon$backup_state from mon$database")).toInt(), 1);
        outro->executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('DURANTE A COPIA')"));
        outro->executeImmediate(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(minha));
    };
    util.Faz_Backup(banco.get(), pastaServidor.path() + QLatin1Char('/'), true, arquivo);
    // Whatever the backup said, no hold is left and nothing is lost.
    auto depois = conexaoServidor(caminho);
    EXPECT_EQ(valorServidor(*depois, QStringLiteral("select mon$backup_state from mon$database")).toInt(), 0);
    EXPECT_EQ(valorServidor(*depois, QStringLiteral("select count(*) from grupo_remedios where grupo = 'DURANTE A COPIA'"))
                  .toInt(),
              1);
    for (const QString &t : responder.texts())
        EXPECT_FALSE(t.contains(QStringLiteral("remova"))) << t.toStdString();
}

// A hold left by a backup that never ended (its process killed, its
// connection lost for good) is ended with the engine's own command by any
// workstation that finds it with no backup of its own running: at start-up,
// before a backup, after a reconnection. A row written while it was held is
// kept, and no message tells anybody to delete a file.
TEST_F(ServidorInicio, AHoldLeftByABackupIsEndedByTheEngineAtStartBeforeABackupAndAfterAReconnection)
{
    struct Caso
    {
        const char *nome;
        std::function<void()> acao;
    };
    QTemporaryDir fora;
    const std::vector<Caso> casos{
        {"at start-up", [&] { ASSERT_TRUE(FPrincipal->FormCreate()); }},
        {"before a backup",
         [&] {
             EXPECT_EQ(FUtil->Faz_Backup(&DmDB->Db, pastaServidor.path() + QLatin1Char('/'), true,
                                         fora.filePath(QStringLiteral("b.zip"))),
                       2);
         }},
        {"after a reconnection", [&] { FPrincipal->ApplicationEvents1Exception(QString(), true); }},
    };
    configuraServidor();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        cria();
        if (QByteArray(c.nome) != "at start-up") {
            ASSERT_TRUE(FPrincipal->FormCreate());
            FPrincipal->Timer->setEnabled(false);
        }
        {
            // Another workstation's backup that never ended.
            auto outro = conexaoServidor(caminho);
            outro->executeImmediate(QStringLiteral("alter database begin backup"));
            outro->executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('%1')")
                                        .arg(QString::fromLatin1(c.nome)));
        }
        c.acao();
        FPrincipal->Timer->setEnabled(false);
        auto depois = conexaoServidor(caminho);
        EXPECT_EQ(valorServidor(*depois, QStringLiteral("select mon$backup_state from mon$database")).toInt(), 0);
        EXPECT_EQ(valorServidor(*depois, QStringLiteral("select count(*) from grupo_remedios where grupo = '%1'")
                                             .arg(QString::fromLatin1(c.nome)))
                      .toInt(),
                  1);
        EXPECT_FALSE(QFile::exists(caminho + QStringLiteral(".delta")));
        for (const QString &t : responder.texts())
            EXPECT_FALSE(t.contains(QStringLiteral("delta"))) << t.toStdString();
        depois.reset();
        destroi();
    }
}

// The server opens a restored database under its own account, and the
// extracted copy takes the live file's owner, group and mode: over a live
// file the server's account may read and not write, the restore is refused
// naming the permission to mend, and the live practice stays as it was.
TEST_F(ServidorInicio, ARestoreTheServerCannotWriteNamesThePermissionAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the database an owner other than the server's account";
    auto banco = conexaoServidor(caminho);
    banco->executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('ANTES DA COPIA')"));
    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    const QString pasta = pastaServidor.path() + QLatin1Char('/');
    TFUtil util;
    ASSERT_EQ(util.Faz_Backup(banco.get(), pasta, false, arquivo), 2) << responder.last().toStdString();
    banco->executeImmediate(QStringLiteral("insert into grupo_remedios (grupo) values ('DEPOIS DA COPIA')"));

    const QByteArray vivo = QFile::encodeName(caminho);
    struct stat antes;
    ASSERT_EQ(::stat(vivo.constData(), &antes), 0);
    // root's, readable by everybody: the server keeps the live file it holds
    // open, and cannot write a new file made like it.
    ASSERT_EQ(::chown(vivo.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(vivo.constData(), 0644), 0);
    responder.clear();
    responder.answerYes();
    const int resultado = util.Restaurar_Backup(banco.get(), pasta, arquivo);
    ASSERT_EQ(::chown(vivo.constData(), antes.st_uid, antes.st_gid), 0);
    ASSERT_EQ(::chmod(vivo.constData(), antes.st_mode & 07777), 0);

    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(responder.last(),
              QStringLiteral("Erro ao realizar a restauração da cópia de segurança.\n\nO servidor do banco de dados não "
                             "tem permissão para gravar na base de dados extraída da cópia de segurança (ela recebe o "
                             "dono, o grupo e as permissões da base de dados atual): verifique se o servidor tem "
                             "permissão de leitura e escrita na pasta de dados e no arquivo da base de dados. Nada foi "
                             "alterado."));
    banco.reset();
    auto depois = conexaoServidor(caminho);
    EXPECT_EQ(valorServidor(*depois, QStringLiteral("select count(*) from grupo_remedios where grupo = 'DEPOIS DA COPIA'"))
                  .toInt(),
              1);
    depois.reset();
    // Nothing of the restore is left beside the practice.
    EXPECT_EQ(QDir(pastaServidor.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("base.fdb")});
}

// Through a server, the side file the server writes beside the database
// while a backup holds it ("base.fdb.delta") stops every later backup when it
// is left in the data folder: a restore neither puts an archive's one there
// nor leaves one it finds, and the next backup is taken.
TEST_F(ServidorInicio, ARestoreThroughTheServerLeavesNoSideFileAndTheNextBackupIsTaken)
{
    auto banco = conexaoServidor(caminho);
    QTemporaryDir fora;
    const QString pasta = pastaServidor.path() + QLatin1Char('/');
    const QString boa = fora.filePath(QStringLiteral("boa.zip"));
    TFUtil util;
    ASSERT_EQ(util.Faz_Backup(banco.get(), pasta, false, boa), 2) << responder.last().toStdString();
    const QString src = fora.filePath(QStringLiteral("src"));
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(ziparchive::extract(boa, src).ok);
    const QString sobra = fora.filePath(QStringLiteral("sobra.delta"));
    {
        QFile f(sobra);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("paginas de uma copia em andamento");
    }
    const QString comLateral = fora.filePath(QStringLiteral("com_lateral.zip"));
    ASSERT_TRUE(ziparchive::create(comLateral, {{src + QStringLiteral("/base.fdb"), QStringLiteral("base.fdb")},
                                                {sobra, QStringLiteral("base.fdb.delta")}})
                    .ok);
    struct Caso
    {
        const char *nome;
        QString arquivo;
        bool sobraNaPasta;
    };
    const Caso casos[] = {
        {"an archive holding the side file", comLateral, false},
        {"a side file left in the data folder", boa, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.sobraNaPasta)
            ASSERT_TRUE(QFile::copy(sobra, caminho + QStringLiteral(".delta")));
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util.Restaurar_Backup(banco.get(), pasta, c.arquivo), 2) << responder.last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(caminho + QStringLiteral(".delta")));
        responder.clear();
        EXPECT_EQ(util.Faz_Backup(banco.get(), pasta, false, fora.filePath(QStringLiteral("depois.zip"))), 2);
        EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
        QFile::remove(fora.filePath(QStringLiteral("depois.zip")));
    }
}

// The server restarts while the workstation sits idle: "Trocar de Usuário",
// a password and "Ok" find the connection lost. That very "Ok" runs the
// reconnection, in words, and the log-in goes on with what was typed: the
// other user is in at the first "Ok", the dialog never needs a second one.
TEST_F(ServidorInicio, TrocarDeUsuarioAfterAServerRestartLogsInAtTheFirstOk)
{
    configuraServidor();
    {
        auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
        outro->executeImmediate(QStringLiteral(
            "insert into usuarios (nome, descricao, administrador, senha) values ('DR UM', 'M', 'S', 'x')"));
        outro->executeImmediate(QStringLiteral(
            "insert into usuarios (nome, descricao, administrador, senha) values ('DR DOIS', 'M', 'S', 'y')"));
    }
    cria();
    auto *agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    FPrincipal->Adiciona_Frame(agenda, {});
    FPrincipal->hooks.showLogin = [] { Mostra_Login(); };
    struct Fim { ~Fim() { Define_Executor_Modal({}); delete FLogin; FLogin = nullptr; } } fim;
    ASSERT_TRUE(FPrincipal->FormCreate());
    FPrincipal->Timer->setEnabled(false);

    const auto codigo = [](const QString &nome) {
        db::Query *u = &DmUsuarios->Qy_Usuarios;
        for (u->first(); !u->eof(); u->next())
            if (u->field(QStringLiteral("NOME")).asString() == nome)
                return u->field(QStringLiteral("COD_USUARIO")).asInteger();
        return -1;
    };
    QString nome = QStringLiteral("DR UM"), senha = QStringLiteral("x");
    int oks = 0;
    bool aberto = false;
    Define_Executor_Modal([&](QDialog *d) {
        auto *login = qobject_cast<TFLogin *>(d);
        if (!login) {
            ADD_FAILURE() << "unexpected dialog " << d->objectName().toStdString();
            return int(QDialog::Rejected);
        }
        login->EdNome->setKeyValue(QVariant(codigo(nome)));
        login->EdSenha->setText(senha);
        ++oks;
        login->btok->click();
        aberto = login->isVisible();
        return login->result();
    });
    ui::deliverErrors([] { FPrincipal->TimerTimer(); });
    ASSERT_EQ(session().Usuario_Logado.Nome, QStringLiteral("DR UM"));

    // Restarted under the idle workstation: down and up again before anyone
    // touches the program.
    ASSERT_EQ(servidor(QStringLiteral("stop")), 0);
    ASSERT_EQ(servidor(QStringLiteral("start")), 0);
    responder.clear();
    pausas.clear();
    oks = 0;
    nome = QStringLiteral("DR DOIS");
    senha = QStringLiteral("y");
    ui::deliverErrors([] { FPrincipal->Acao(QStringLiteral("LogOff1"))->trigger(); });

    EXPECT_EQ(oks, 1);
    EXPECT_FALSE(aberto);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              QStringLiteral("Conexão com o servidor restabelecida.")}));
    EXPECT_EQ(session().Usuario_Logado.Nome, QStringLiteral("DR DOIS"));
    EXPECT_EQ(session().Usuario_Logado.Cod, codigo(QStringLiteral("DR DOIS")));
    EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
    auto outro = testenv::secondConnection(QStringLiteral("localhost:") + caminho);
    db::Transaction tr(outro.get());
    db::Query q(&tr);
    q.setSql(QStringLiteral("select list(nome) from usuarios where logado = 'S'"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("DR DOIS"));
}
