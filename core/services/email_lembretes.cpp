#include "core/services/email_lembretes.h"
#include "core/session/sessao.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/os/process.h"
#include "platform/ui/messages.h"
#include "platform/os/newfile.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QStringList TEmail_Lembretes::Sql_Exames_Ontem = {
    QStringLiteral("select p.nome as paciente, m.nome as medico, m.email, ep.data, e.nome as exame"),
    QStringLiteral("from exames_pacientes ep, exames e, usuarios m, pacientes p"),
    // A range over the timestamp: a procedure kept with its time of day is
    // still yesterday's.
    QStringLiteral("where ep.data >= current_date - 1 and ep.data < current_date"),
    QStringLiteral("and e.lembrete_email = 'S'"),
    QStringLiteral("and e.cod_exame = ep.cod_exame and m.cod_usuario = ep.cod_medico and p.cod = ep.cod_paciente"),
    QStringLiteral("order by p.nome"),
};

TEmail_Lembretes::TEmail_Lembretes(db::Transaction *Trans, db::Transaction *Trans_Up)
    : m_trans(Trans), m_transUp(Trans_Up)
{
}

QString TEmail_Lembretes::Corpo_Lembrete(const QDate &Data, const QString &Paciente, const QString &Exame)
{
    return QStringLiteral("Lembrete de procedimento realizado ontem (") + Data.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(").\r\nPaciente: ") + Paciente + QStringLiteral("\r\nProcedimento: ") + Exame;
}

void TEmail_Lembretes::Carrega_Opcoes()
{
    if (!m_trans->active())
        m_trans->start();
    db::Query q(m_trans);
    q.setSql(QStringLiteral("select smtp, porta, email_usuario, email_senha, email_remetente from opcoes"));
    q.open();
    Opcoes = Opcoes_Email();
    if (!q.eof()) {
        Opcoes.SMTP = q.field(QStringLiteral("SMTP")).asString();
        Opcoes.PORTA = q.field(QStringLiteral("PORTA")).asString();
        Opcoes.EMAIL_USUARIO = q.field(QStringLiteral("EMAIL_USUARIO")).asString();
        Opcoes.EMAIL_SENHA = q.field(QStringLiteral("EMAIL_SENHA")).asString();
        Opcoes.EMAIL_REMETENTE = q.field(QStringLiteral("EMAIL_REMETENTE")).asString();
    }
    q.close();
}

bool TEmail_Lembretes::Reserva_Dia()
{
    if (!m_transUp->active())
        m_transUp->start();
    int changed = 0;
    try {
        db::commitOrRollback(*m_transUp, true, "claiming the day's reminders failed", [&] {
            changed = db::executeStatement(*m_transUp,
                                           QStringLiteral("update opcoes set ultima_verificacao = current_date"
                                                          " where ultima_verificacao is null"
                                                          " or ultima_verificacao < current_date"),
                                           {});
        });
    } catch (const db::DbError &e) {
        // Another workstation is claiming the day at this very moment.
        if (e.isLockConflict())
            return false;
        throw;
    }
    return changed > 0;
}

int TEmail_Lembretes::Envia_Lembretes_Do_Dia()
{
    // On the local read-only copy nothing is claimed and nothing sent.
    if (session().Somente_Leitura)
        return 0;
    if (!Reserva_Dia())
        return 0;
    QFile::remove(QDir(Pasta_Programa).filePath(QString::fromLatin1(Arquivo_Log)));
    Carrega_Opcoes();

    if (!m_trans->active())
        m_trans->start();
    db::Query Qy_exames_ontem(m_trans);
    Qy_exames_ontem.setName(QStringLiteral("Qy_exames_ontem"));
    Qy_exames_ontem.setSqlLines(Sql_Exames_Ontem);
    Qy_exames_ontem.open();
    int enviados = 0;
    m_interrompido = false;
    int naoEnviados = 0;
    while (!Qy_exames_ontem.eof()) {
        const QString email = Qy_exames_ontem.field(QStringLiteral("EMAIL")).asString().trimmed();
        // A doctor without an address gets nothing: the mailer would only refuse it.
        if (!email.isEmpty() && m_interrompido) {
            ++naoEnviados;
        } else if (!email.isEmpty()) {
            const QString corpo = Corpo_Lembrete(Qy_exames_ontem.field(QStringLiteral("DATA")).asDate(),
                                                 Qy_exames_ontem.field(QStringLiteral("PACIENTE")).asString(),
                                                 Qy_exames_ontem.field(QStringLiteral("EXAME")).asString());
            enviar_email(email, QStringLiteral("Lembrete"), corpo);
            ++enviados;
        }
        Qy_exames_ontem.next();
    }
    Qy_exames_ontem.close();
    // The day stays claimed: what the program's end left unsent is told in the log.
    if (m_interrompido)
        qWarning("reminder e-mails: the program was told to end while a mailer ran; it was ended, and %d more "
                 "reminders of the day were not sent",
                 naoEnviados);
    return enviados;
}

QStringList TEmail_Lembretes::Argumentos(const QString &Para) const
{
    return {QString::fromLatin1(Arquivo_Corpo),
            QStringLiteral("-subject"), QString::fromLatin1(Assunto),
            QStringLiteral("-to"), Para,
            QStringLiteral("-server"), Opcoes.SMTP,
            QStringLiteral("-port"), Opcoes.PORTA,
            QStringLiteral("-u"), Opcoes.EMAIL_USUARIO,
            QStringLiteral("-pw"), QStringLiteral("-"),
            QStringLiteral("-f"), Opcoes.EMAIL_REMETENTE,
            QStringLiteral("-log"), QString::fromLatin1(Arquivo_Log)};
}

bool TEmail_Lembretes::enviar_email(const QString &Para, const QString &, const QString &Corpo)
{
    const QDir pasta(Pasta_Programa);
    const QString mailer = pasta.filePath(QString::fromLatin1(Nome_Mailer));
    if (!QFileInfo(mailer).isFile()) {
        ui::Messages::information(QStringLiteral(
            "Não foi encontrado o programa de envio de e-mail (blat.exe) para o envio dos lembretes."));
        return false;
    }
    if (Mostra_Corpo)
        Mostra_Corpo(Corpo);
    if (!os::replaceFileContents(pasta.filePath(QString::fromLatin1(Arquivo_Corpo)), Corpo.toUtf8() + "\r\n")) {
        ui::Messages::information(QStringLiteral("Não foi possível enviar o e-mail dos lembretes."));
        return false;
    }

    const os::RunResult r = os::runProgram(mailer, Argumentos(Para), pasta.absolutePath(), Tempo_Limite_ms,
                                           Opcoes.EMAIL_SENHA.toUtf8() + '\n');
    // Told to end meanwhile: the program is ending, nothing more is said or sent.
    if (r.interrupted) {
        m_interrompido = true;
        return false;
    }
    if (!r.started || r.timedOut) {
        ui::Messages::information(QStringLiteral("Não foi possível enviar o e-mail dos lembretes."));
        return false;
    }
    // The outcome is in the mailer's log.
    return r.finished && r.exitCode == 0;
}
