// The daily reminder e-mail: once per server date, through the mailer in the
// program folder, with the password kept off its command line.
#include "services_support.h"
#include "tests/support/testenv.h"
#include "core/shell/dmdb.h"
#include "core/services/email_lembretes.h"
#include "core/session/sessao.h"
#include "platform/os/folders.h"
#include "platform/os/shutdownsignals.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using services_test::writeScript;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EmailTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        session() = Session();
        ASSERT_TRUE(programa.isValid() && registro.isValid() && usuario.isValid());
        // This user's own folder, where the body of each e-mail is written.
        os::setTempFolder(usuario.path());
        exec("update opcoes set smtp = 'smtp.clinica.test', porta = '587', email_usuario = 'agenda',"
             " email_senha = 'se''gr3do x', email_remetente = 'Clinica <agenda@clinica.test>'");
        {
            db::Transaction t(&dm->Db);
            t.start();
            db::Query q(&t);
            q.setSql(QStringLiteral("select current_date as hoje from rdb$database"));
            q.open();
            hoje = q.field(QStringLiteral("HOJE")).asDate();
        }
        exec("insert into usuarios (cod_usuario, nome, descricao, email) values (1, 'DR ANA', 'M', 'ana@clinica.test')");
        exec("insert into usuarios (cod_usuario, nome, descricao, email) values (2, 'DR SEM', 'M', '  ')");
        exec("insert into exames (cod_exame, nome, lembrete_email) values (10, 'ENDOSCOPIA', 'S')");
        exec("insert into exames (cod_exame, nome, lembrete_email) values (11, 'RAIO X', 'N')");
        const char *pacientes[] = {"BRUNO", "ALICE", "CARLA", "DAVI", "EVA"};
        for (int i = 0; i < 5; ++i)
            exec(QStringLiteral("insert into pacientes (cod, nome, cod_medico) values (%1, '%2', 1)").arg(i + 1).arg(pacientes[i]));
        // Yesterday with a time of day, yesterday at midnight, an exam without
        // reminder, today's, and a doctor without an address.
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (1, 10, dateadd(-870 minute to cast(current_date as timestamp)), 1)");
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (2, 10, current_date - 1, 1)");
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (3, 11, current_date - 1, 1)");
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (4, 10, current_date, 1)");
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (5, 10, current_date - 1, 2)");
    }

    // The read-only mode is the session's: no test leaves it set.
    void TearDown() override
    {
        session() = Session();
        os::setTempFolder(QString());
        testenv::DbTest::TearDown();
    }

    // A stand-in mailer that records each run's arguments, standard input,
    // body and the modes of the body file and of its folder; `extra` runs
    // after that, with the run's number in $n.
    void fakeMailer(const QString &extra = QString())
    {
        writeScript(pasta(QStringLiteral("blat")),
                    QStringLiteral("#!/bin/bash\n"
                                   "n=$(ls \"%1\" | grep -c '[.]args$')\n"
                                   "cat > \"%1/run$n.stdin\"\n"
                                   "cp \"$1\" \"%1/run$n.body\"\n"
                                   "stat -c '%a' \"$1\" \"$(dirname \"$1\")\" | tr '\\n' ' ' > \"%1/run$n.modes\"\n"
                                   "printf '%s\\n' \"$@\" > \"%1/run$n.args\"\n"
                                   "%2\n")
                        .arg(registro.path(), extra));
    }

    // A third reminder of yesterday, for ANA's patient CARLA.
    void terceiroLembrete()
    {
        exec("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (3, 10, current_date - 1, 1)");
    }

    bool rodou(int n) const { return QFile::exists(registro.filePath(QStringLiteral("run%1.args").arg(n))); }

    // What is left in this user's own folder: nothing, once each body was handed over.
    QStringList restosDoUsuario() const
    {
        QStringList restos;
        QDirIterator it(usuario.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            restos << it.next();
        return restos;
    }

    QString pasta(const QString &nome) const { return QDir(programa.path()).filePath(nome); }

    std::unique_ptr<TEmail_Lembretes> lembretes(db::Database *banco = nullptr, db::Transaction *t = nullptr,
                                                db::Transaction *tu = nullptr)
    {
        auto l = std::make_unique<TEmail_Lembretes>(t ? t : &dm->Trans, tu ? tu : &dm->Trans_Up);
        l->Pasta_Programa = programa.path();
        Q_UNUSED(banco)
        return l;
    }

    QDate ultimaVerificacao()
    {
        db::Transaction t(&dm->Db);
        t.start();
        db::Query q(&t);
        q.setSql(QStringLiteral("select ultima_verificacao, current_date as hoje from opcoes"));
        q.open();
        return q.field(QStringLiteral("ULTIMA_VERIFICACAO")).asDate();
    }

    QTemporaryDir programa;
    QTemporaryDir registro;
    QTemporaryDir usuario;
    QDate hoje;
};

TEST_F(EmailTest, FirstStartOfTheDaySendsYesterdaysRemindersWithTheMailersArguments)
{
    fakeMailer();
    QFile log(pasta(QStringLiteral("email_log.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("old log\n");
    log.close();
    // A body left in the program folder, readable by every user, goes.
    QFile velho(pasta(QStringLiteral("email.txt")));
    ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
    velho.write("Paciente: ANTIGO\r\n");
    velho.close();

    auto l = lembretes();
    QStringList memo;
    l->Mostra_Corpo = [&memo](const QString &c) { memo << c; };
    EXPECT_EQ(l->Envia_Lembretes_Do_Dia(), 2);
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(pasta(QStringLiteral("email_log.txt"))));
    EXPECT_EQ(ultimaVerificacao(), hoje);

    const QDate ontem = hoje.addDays(-1);
    const QStringList pacientesEmOrdem{QStringLiteral("ALICE"), QStringLiteral("BRUNO")};
    for (int i = 0; i < 2; ++i) {
        const QString run = registro.filePath(QStringLiteral("run%1").arg(i));
        QStringList args = QString::fromUtf8(readAll(run + QStringLiteral(".args"))).split(QLatin1Char('\n'));
        // The body file, "email.txt", in a folder of this user's own, both
        // readable by this user only.
        const QString corpoArquivo = args.value(0);
        EXPECT_TRUE(corpoArquivo.startsWith(QDir(usuario.path()).canonicalPath() + QLatin1Char('/')) ||
                    corpoArquivo.startsWith(usuario.path() + QLatin1Char('/')))
            << corpoArquivo.toStdString();
        EXPECT_EQ(QFileInfo(corpoArquivo).fileName(), QStringLiteral("email.txt"));
        EXPECT_EQ(readAll(run + QStringLiteral(".modes")), QByteArray("600 700 "));
        EXPECT_FALSE(QFileInfo::exists(corpoArquivo));
        args.removeFirst();
        const QStringList expected{
            "-subject", "Lembrete Salvora", "-to", "ana@clinica.test", "-server", "smtp.clinica.test",
            "-port", "587", "-u", "agenda", "-pw", "-", "-f", "Clinica <agenda@clinica.test>", "-log", "email_log.txt", ""};
        EXPECT_EQ(args, expected);
        EXPECT_EQ(readAll(run + QStringLiteral(".stdin")), QByteArray("se'gr3do x\n"));
        const QString corpo = QStringLiteral("Lembrete de procedimento realizado ontem (") +
                              ontem.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").\r\nPaciente: ") +
                              pacientesEmOrdem.at(i) + QStringLiteral("\r\nProcedimento: ENDOSCOPIA");
        EXPECT_EQ(QString::fromUtf8(readAll(run + QStringLiteral(".body"))), corpo + QStringLiteral("\r\n"));
        EXPECT_EQ(memo.value(i), corpo);
    }
    EXPECT_FALSE(QFile::exists(registro.filePath(QStringLiteral("run2.args"))));
    // Removed once handed over; nothing of a patient is left anywhere.
    EXPECT_EQ(restosDoUsuario(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(pasta(QStringLiteral("email.txt"))));
}

TEST_F(EmailTest, ASecondStartOnTheSameDateOnAnyWorkstationSendsNothing)
{
    fakeMailer(QStringLiteral("echo sent >> email_log.txt"));
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 2);
    const QByteArray logDepois = readAll(pasta(QStringLiteral("email_log.txt")));
    ASSERT_FALSE(logDepois.isEmpty());

    // The same workstation again, then another one on its own connection.
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 0);
    auto outra = testenv::secondConnection(path);
    db::Transaction t(outra.get()), tu(outra.get());
    tu.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    EXPECT_EQ(lembretes(nullptr, &t, &tu)->Envia_Lembretes_Do_Dia(), 0);
    EXPECT_EQ(readAll(pasta(QStringLiteral("email_log.txt"))), logDepois);
    EXPECT_FALSE(QFile::exists(registro.filePath(QStringLiteral("run2.args"))));
}

TEST_F(EmailTest, AnOlderDateIsClaimedAgainAndReadOnlyModeClaimsNothing)
{
    fakeMailer();
    exec("update opcoes set ultima_verificacao = current_date - 3");
    auto l = lembretes();
    session().Somente_Leitura = true;
    EXPECT_EQ(l->Envia_Lembretes_Do_Dia(), 0);
    session().Somente_Leitura = false;
    EXPECT_EQ(ultimaVerificacao(), hoje.addDays(-3));
    EXPECT_FALSE(QFile::exists(registro.filePath(QStringLiteral("run0.args"))));

    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 2);
    EXPECT_EQ(ultimaVerificacao(), hoje);
}

TEST_F(EmailTest, MissingMailerIsToldOncePerReminderAndTheDayCountsAsDone)
{
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 0);
    const QString texto = QStringLiteral(
        "Não foi encontrado o programa de envio de e-mail (blat.exe) para o envio dos lembretes.");
    EXPECT_EQ(responder.texts(), QStringList({texto, texto}));
    EXPECT_EQ(ultimaVerificacao(), hoje);
    responder.clear();
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 0);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(EmailTest, AMailerThatHangsIsKilledAtTheTimeLimit)
{
    fakeMailer(QStringLiteral("sleep 20"));
    auto l = lembretes();
    l->Tempo_Limite_ms = 300;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(l->enviar_email(QStringLiteral("ana@clinica.test"), QStringLiteral("Lembrete"), QStringLiteral("x")));
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Não foi possível enviar o e-mail dos lembretes.")}));
}

// A mailer that hangs is ended at the limit with everything it started: a
// program of its own left running (msmtp, say) could still send the message
// after the user was told it was not sent.
TEST_F(EmailTest, AMailerThatHangsIsEndedAtTheTimeLimitWithWhatItStarted)
{
    const QString enviado = registro.filePath(QStringLiteral("enviado"));
    const QString pid = registro.filePath(QStringLiteral("filho.pid"));
    fakeMailer(QStringLiteral("(echo $BASHPID > \"%1\"; sleep 2; echo enviado > \"%2\") &\n"
                              "sleep 30")
                   .arg(pid, enviado));
    auto l = lembretes();
    l->Tempo_Limite_ms = 1000;
    EXPECT_FALSE(l->enviar_email(QStringLiteral("ana@clinica.test"), QStringLiteral("Lembrete"), QStringLiteral("x")));
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Não foi possível enviar o e-mail dos lembretes.")}));
    const QByteArray filho = readAll(pid).trimmed();
    ASSERT_FALSE(filho.isEmpty()) << "the mailer's own program never started";
    // Gone, or a zombie that no one has reaped yet: it runs no more.
    auto vivo = [&filho] {
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(filho)));
        const int fim = stat.lastIndexOf(')');
        return fim > 0 && stat.size() > fim + 2 && stat.at(fim + 2) != 'Z' && stat.at(fim + 2) != 'X';
    };
    // A killed process may take a moment to go.
    for (int i = 0; i < 20 && vivo(); ++i)
        QThread::msleep(50);
    EXPECT_FALSE(vivo()) << "the mailer's own program still runs";
    // Past the moment it would have sent.
    QThread::msleep(3000);
    EXPECT_FALSE(QFile::exists(enviado));
    if (vivo())
        ::kill(filho.toInt(), SIGKILL);
}

// Told to end (SIGTERM, Ctrl+C) while a mailer runs: the mailer goes with
// what it started, no other reminder is handed over and nothing is said, so
// the program ends at once instead of after every mailer's time limit.
TEST_F(EmailTest, ToldToEndWhileAMailerRunsTheRemindersStopAtOnce)
{
    fakeMailer(QStringLiteral("sleep 30"));
    QList<int> recebidos;
    os::ShutdownSignals sinais([&](int s) { recebidos << s; });
    const QString primeira = registro.filePath(QStringLiteral("run0.args"));
    std::thread pede([&primeira] {
        for (int i = 0; i < 400 && !QFile::exists(primeira); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ::kill(::getpid(), SIGTERM);
    });
    auto l = lembretes();
    l->Tempo_Limite_ms = 20000;  // far beyond the moment the signal comes
    // The run ended by the request sent nothing.
    EXPECT_EQ(l->Envia_Lembretes_Do_Dia(), 0);
    pede.join();
    // Nothing of the day was handed over: the next start sends it.
    EXPECT_FALSE(ultimaVerificacao().isValid());
    EXPECT_TRUE(QFile::exists(primeira));
    EXPECT_FALSE(QFile::exists(registro.filePath(QStringLiteral("run1.args"))));
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < 50 && recebidos.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(recebidos, QList<int>{SIGTERM});
}

// A mailer that does not answer ends the day's sending for this start: no
// other run waits its limit again before the log-in, one message says what
// was not sent, and the day, of which nothing went out, is left for the next
// start, which sends it all.
TEST_F(EmailTest, AMailerThatDoesNotAnswerEndsTheSendingWithOneMessageAndLeavesTheDay)
{
    terceiroLembrete();
    fakeMailer(QStringLiteral("sleep 30"));
    auto l = lembretes();
    l->Tempo_Limite_ms = 1000;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(l->Envia_Lembretes_Do_Dia(), 0);
    EXPECT_LT(t.elapsed(), 20000);  // a generous bound: one limit, not one per reminder
    EXPECT_TRUE(rodou(0));
    EXPECT_FALSE(rodou(1)) << "a second mailer was started after one did not answer";
    EXPECT_EQ(responder.texts(),
              QStringList({QStringLiteral("Não foi possível enviar o e-mail dos lembretes. O programa de envio de "
                                          "e-mail não respondeu em 1 segundo e foi encerrado. Lembretes não enviados: "
                                          "3 de 3. O envio será tentado novamente na próxima vez que o sistema for "
                                          "aberto.")}));
    EXPECT_FALSE(ultimaVerificacao().isValid());
    EXPECT_EQ(restosDoUsuario(), QStringList());

    // The next start, the mailer answering again.
    fakeMailer();
    responder.clear();
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 3);
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rodou(3));
    EXPECT_FALSE(rodou(4));
    EXPECT_EQ(ultimaVerificacao(), hoje);
}

// Once a reminder went out, the day stays claimed (a next start would send it
// twice): the reminders not sent are counted in the one message.
TEST_F(EmailTest, AMailerThatStopsAnsweringAfterASendKeepsTheDayAndCountsTheRest)
{
    terceiroLembrete();
    fakeMailer(QStringLiteral("[ \"$n\" = 1 ] && sleep 30\nexit 0"));
    auto l = lembretes();
    l->Tempo_Limite_ms = 1000;
    EXPECT_EQ(l->Envia_Lembretes_Do_Dia(), 1);
    EXPECT_TRUE(rodou(1));
    EXPECT_FALSE(rodou(2));
    EXPECT_EQ(responder.texts(),
              QStringList({QStringLiteral("Não foi possível enviar o e-mail dos lembretes. O programa de envio de "
                                          "e-mail não respondeu em 1 segundo e foi encerrado. Lembretes não enviados: "
                                          "2 de 3.")}));
    EXPECT_EQ(ultimaVerificacao(), hoje);
    responder.clear();
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 0);
    EXPECT_FALSE(rodou(2));
    EXPECT_TRUE(responder.texts().isEmpty());
}

// The mailer's exit status is its outcome: one that ended with an error sent
// nothing, and that is said and not counted as sent.
TEST_F(EmailTest, AMailerThatEndsWithAnErrorIsToldAndNotCountedAsSent)
{
    terceiroLembrete();
    fakeMailer(QStringLiteral("[ \"$n\" = 0 ] && exit 2\nexit 0"));
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 2);
    EXPECT_TRUE(rodou(2));
    EXPECT_EQ(responder.texts(),
              QStringList({QStringLiteral("Não foi possível enviar o e-mail dos lembretes. O programa de envio de "
                                          "e-mail terminou com erro (código 2). Lembretes não enviados: 1 de 3. O "
                                          "registro do envio está no arquivo \"email_log.txt\" da pasta do "
                                          "programa.")}));
    EXPECT_EQ(ultimaVerificacao(), hoje);
    EXPECT_EQ(restosDoUsuario(), QStringList());
}

// A mailer that hands the message to a process of its own and exits at once:
// that process goes with it, so nothing is sent after the program took the
// exit as the outcome (three copies of one mail, nobody told).
TEST_F(EmailTest, WhatAMailerLeavesRunningWhenItExitsIsEnded)
{
    fakeMailer(QStringLiteral("(sleep 1; echo enviado >> \"%1/enviados\") &\nexit 0").arg(registro.path()));
    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 2);
    EXPECT_TRUE(rodou(1));
    // Past the moment it would have sent.
    QThread::msleep(2500);
    EXPECT_FALSE(QFile::exists(registro.filePath(QStringLiteral("enviados"))))
        << readAll(registro.filePath(QStringLiteral("enviados"))).toStdString();
}

// The mailer we ship, through msmtp, to an SMTP server on this computer.
TEST_F(EmailTest, TheShippedMailerDeliversTheReminderToAnSmtpServer)
{
    ASSERT_TRUE(QFile::copy(services_test::sourceRoot() + QStringLiteral("/tools/blat"), pasta(QStringLiteral("blat"))));
    QFile::setPermissions(pasta(QStringLiteral("blat")), QFile::ReadOwner | QFile::ExeOwner);
    const int port = services_test::freePort();
    services_test::ServerProcess smtp(QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("aiosmtpd"),
                                       QStringLiteral("-n"), QStringLiteral("-l"),
                                       QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(smtp.started());
    ASSERT_TRUE(services_test::waitForPort(port, 10000)) << smtp.output().toStdString();
    // A server without accounts: the reminder goes without a login.
    exec(QStringLiteral("update opcoes set smtp = '127.0.0.1', porta = '%1', email_usuario = '', email_senha = '',"
                        " email_remetente = 'agenda@clinica.test'").arg(port));

    EXPECT_EQ(lembretes()->Envia_Lembretes_Do_Dia(), 2);
    EXPECT_TRUE(responder.texts().isEmpty());
    QByteArray received;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && received.count("END MESSAGE") < 2)
        received = smtp.output();
    const QString text = QString::fromUtf8(received);
    EXPECT_EQ(text.count(QStringLiteral("To: ana@clinica.test")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Subject: Lembrete Salvora")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Lembrete de procedimento realizado ontem (") +
                              hoje.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").")));
    EXPECT_LT(text.indexOf(QStringLiteral("Paciente: ALICE")), text.indexOf(QStringLiteral("Paciente: BRUNO")));
    EXPECT_TRUE(text.contains(QStringLiteral("Procedimento: ENDOSCOPIA")));
    const QString log = QString::fromUtf8(readAll(pasta(QStringLiteral("email_log.txt"))));
    EXPECT_EQ(log.count(QStringLiteral("enviado para <ana@clinica.test>")), 2) << log.toStdString();
}

} // namespace
