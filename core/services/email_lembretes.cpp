/*
 * The daily reminder run: it claims the server date in the options row with a conditional update
 * on its own transaction, reads yesterday's flagged procedures, and runs the mailer once per row
 * with a doctor address. Each body is written to a private temporary folder, and the password goes
 * to the mailer on standard input. Envia runs the mailer once and classifies how it ended;
 * Envia_Lembretes_Do_Dia and enviar_email turn that result into counts, log lines and messages.
 * Reserva_Dia must run before any sending, because it keeps the previous date in m_anterior, which
 * Devolve_Dia writes back when nothing was handed over.
 */
#include "core/services/email_lembretes.h"
#include "core/session/sessao.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/os/process.h"
#include "platform/ui/messages.h"
#include "platform/os/folders.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Each row is one procedure, so a doctor with two flagged procedures from yesterday gets two
// e-mails.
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

// Lines are joined with CRLF, and the date is written as day/month/four-digit year.
QString TEmail_Lembretes::Corpo_Lembrete(const QDate &Data, const QString &Paciente, const QString &Exame)
{
    return QStringLiteral("Lembrete de procedimento realizado ontem (") + Data.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(").\r\nPaciente: ") + Paciente + QStringLiteral("\r\nProcedimento: ") + Exame;
}

void TEmail_Lembretes::Carrega_Opcoes()
{
    // Reading needs an active transaction, so one is started only when none is running.
    if (!m_trans->active())
        m_trans->start();
    db::Query q(m_trans);
    q.setSql(QStringLiteral("select smtp, porta, email_usuario, email_senha, email_remetente from opcoes"));
    q.open();
    // The settings are reset first, so an options table with no row leaves every setting empty
    // instead of keeping earlier values.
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
    bool reservado = false;
    // Cleared before the claim so that a failed or lost claim leaves no stale date for Devolve_Dia
    // to write back.
    m_anterior = QDate();
    try {
        db::commitOrRollback(*m_transUp, true, "claiming the day's reminders failed", [&] {
            db::Query q(m_transUp);
            // Only a row whose date is null or earlier changes. Of two workstations updating at
            // once, at most one sees a changed row; the other sees zero rows or a lock conflict.
            q.setSql(QStringLiteral("update opcoes set ultima_verificacao = current_date"
                                    " where ultima_verificacao is null or ultima_verificacao < current_date"
                                    " returning old.ultima_verificacao"));
            q.execSql();
            reservado = q.rowsAffected() > 0;
            // A null previous date leaves m_anterior invalid, and Devolve_Dia later writes that
            // back as null.
            if (reservado && q.active() && !q.isEmpty())
                m_anterior = q.field(0).asDate();
            q.close();
        });
    } catch (const db::DbError &e) {
        // Another workstation is claiming the day at this very moment.
        if (e.isLockConflict())
            return false;
        // Database errors other than a lock conflict reach the caller unchanged.
        throw;
    }
    return reservado;
}

void TEmail_Lembretes::Devolve_Dia()
{
    if (!m_transUp->active())
        m_transUp->start();
    try {
        db::commitOrRollback(*m_transUp, true, "giving the day's reminders back failed", [&] {
            // The condition restores the value only while the row still holds today's date.
            db::executeStatement(*m_transUp,
                                 QStringLiteral("update opcoes set ultima_verificacao = :anterior"
                                                " where ultima_verificacao = current_date"),
                                 {{QStringLiteral("anterior"), m_anterior.isValid() ? QVariant(m_anterior) : QVariant()}});
        });
    } catch (const db::DbError &e) {
        // The day stays claimed: its reminders are not sent, as the message says.
        qWarning("reminder e-mails: the day could not be left for the next start: %s", qPrintable(e.logText()));
    }
}

namespace {

// Whole minutes are shown as minutes; anything else becomes seconds rounded up, never below one.
// For example, 120000 gives "2 minutos", 90000 gives "90 segundos", 1500 gives "2 segundos" and 0
// gives "1 segundo".
QString textoLimite(int ms)
{
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(ms / 60000);
    const int segundos = qMax(1, (ms + 999) / 1000);
    return segundos == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(segundos);
}

const QString kNaoEnviado = QStringLiteral("Não foi possível enviar o e-mail dos lembretes.");

} // namespace

int TEmail_Lembretes::Envia_Lembretes_Do_Dia()
{
    // On the local read-only copy nothing is claimed and nothing sent.
    if (session().Somente_Leitura)
        return 0;
    // Without the claim nothing else runs, so a day already claimed sends no reminders and removes
    // no files.
    if (!Reserva_Dia())
        return 0;
    const QDir pasta(Pasta_Programa);
    // The mailer writes its log here with "-log", so removing it first means the file named in the
    // final message holds only this run's sending.
    QFile::remove(pasta.filePath(QString::fromLatin1(Arquivo_Log)));
    // A body left in the program folder, readable by every user of the
    // computer, by a version that wrote it there.
    QFile::remove(pasta.filePath(QString::fromLatin1(Arquivo_Corpo)));
    Carrega_Opcoes();

    if (!m_trans->active())
        m_trans->start();
    db::Query Qy_exames_ontem(m_trans);
    Qy_exames_ontem.setName(QStringLiteral("Qy_exames_ontem"));
    Qy_exames_ontem.setSqlLines(Sql_Exames_Ontem);
    Qy_exames_ontem.open();
    // Starts false, so only an interruption during this run stops the loop.
    m_interrompido = false;
    bool esgotado = false;
    int enviados = 0;
    int entregues = 0;  // mailer runs that ended on their own, with success or not
    int falharam = 0;
    int deixados = 0;   // not handed over: the sending had ended
    int total = 0;
    QString motivoFalha;
    // After a timeout or an interruption the loop still walks every row, so each remaining address
    // is counted in deixados and total.
    while (!Qy_exames_ontem.eof()) {
        const QString email = Qy_exames_ontem.field(QStringLiteral("EMAIL")).asString().trimmed();
        // A doctor without an address gets nothing: the mailer would only refuse it.
        if (!email.isEmpty()) {
            ++total;
            // The row that hit the timeout or interruption is itself counted in deixados, in its
            // case below.
            if (esgotado || m_interrompido) {
                ++deixados;
            } else {
                const QString corpo = Corpo_Lembrete(Qy_exames_ontem.field(QStringLiteral("DATA")).asDate(),
                                                     Qy_exames_ontem.field(QStringLiteral("PACIENTE")).asString(),
                                                     Qy_exames_ontem.field(QStringLiteral("EXAME")).asString());
                const Resultado r = Envia(email, corpo, Tempo_Limite_ms);
                switch (r.envio) {
                case Envio::Enviado:
                    ++enviados;
                    ++entregues;
                    break;
                case Envio::Falhou:
                    ++falharam;
                    ++entregues;
                    motivoFalha = r.motivo;
                    qWarning("reminder e-mail to %s not sent: the mailer ended with an error (%s)", qPrintable(email),
                             qPrintable(r.motivo));
                    break;
                case Envio::Tempo_Esgotado:
                    // Another run would only wait as long again before the log-in.
                    esgotado = true;
                    ++deixados;
                    break;
                case Envio::Interrompido:
                    m_interrompido = true;
                    ++deixados;
                    break;
                case Envio::Sem_Mailer:
                    ui::Messages::information(QStringLiteral("Não foi encontrado o programa de envio de e-mail "
                                                             "(blat.exe) para o envio dos lembretes."));
                    break;
                case Envio::Nao_Iniciado:
                    ui::Messages::information(kNaoEnviado);
                    break;
                }
            }
        }
        Qy_exames_ontem.next();
    }
    Qy_exames_ontem.close();

    // Nothing of the day went out yet: the next start sends it all. Once a
    // reminder was handed over, the day stays claimed, so none goes twice.
    const bool devolvido = (esgotado || m_interrompido) && entregues == 0;
    if (devolvido)
        Devolve_Dia();
    // Example: five addresses, where the first is sent, the second fails and the third times out.
    // Then falharam is 1 and deixados is 3 (the timed-out one plus the two skipped), so the
    // message reads 4 of 5.
    const int naoEnviados = falharam + deixados;
    if (m_interrompido) {
        // The program is ending: nothing more is said.
        qWarning("reminder e-mails: the program was told to end while a mailer ran; it was ended, and %d of %d "
                 "reminders of the day were not sent%s",
                 naoEnviados, total, devolvido ? " (left for the next start)" : "");
        return enviados;
    }
    // The timeout goes to the log even when the warning below is also shown.
    if (esgotado)
        qWarning("reminder e-mails: the mailer did not end within %d ms and was ended with what it started; %d of %d "
                 "reminders of the day were not sent%s",
                 Tempo_Limite_ms, naoEnviados, total, devolvido ? " (left for the next start)" : "");
    // Every reason is joined into one warning, so the user sees a single message for the whole
    // day.
    if (esgotado || falharam > 0) {
        QString texto = kNaoEnviado;
        if (falharam > 0)
            texto += QStringLiteral(" O programa de envio de e-mail terminou com erro (%1).").arg(motivoFalha);
        if (esgotado)
            texto += QStringLiteral(" O programa de envio de e-mail não respondeu em %1 e foi encerrado.")
                         .arg(textoLimite(Tempo_Limite_ms));
        texto += QStringLiteral(" Lembretes não enviados: %1 de %2.").arg(naoEnviados).arg(total);
        if (devolvido)
            texto += QStringLiteral(" O envio será tentado novamente na próxima vez que o sistema for aberto.");
        // The log file is mentioned only when a mailer actually ended with an error, since only
        // then did it write something worth reading.
        if (falharam > 0)
            texto += QStringLiteral(" O registro do envio está no arquivo \"%1\" da pasta do programa.")
                         .arg(QString::fromLatin1(Arquivo_Log));
        ui::Messages::warning(texto);
    }
    return enviados;
}

QStringList TEmail_Lembretes::Argumentos(const QString &Para, const QString &Arquivo) const
{
    // The body file is the first, positional argument. "-pw -" makes the mailer read the password
    // from standard input, where Envia writes it followed by a newline.
    return {Arquivo,
            QStringLiteral("-subject"), QString::fromLatin1(Assunto),
            QStringLiteral("-to"), Para,
            QStringLiteral("-server"), Opcoes.SMTP,
            QStringLiteral("-port"), Opcoes.PORTA,
            QStringLiteral("-u"), Opcoes.EMAIL_USUARIO,
            QStringLiteral("-pw"), QStringLiteral("-"),
            QStringLiteral("-f"), Opcoes.EMAIL_REMETENTE,
            QStringLiteral("-log"), QString::fromLatin1(Arquivo_Log)};
}

// The checks go in this order: the mailer exists, the body is written, the mailer runs, and its
// outcome is classified. A missing mailer returns before any body file is made.
TEmail_Lembretes::Resultado TEmail_Lembretes::Envia(const QString &Para, const QString &Corpo, int Limite_ms)
{
    const QDir pasta(Pasta_Programa);
    const QString mailer = pasta.filePath(QString::fromLatin1(Nome_Mailer));
    if (!QFileInfo(mailer).isFile())
        return {Envio::Sem_Mailer, QString()};
    if (Mostra_Corpo)
        Mostra_Corpo(Corpo);
    // The body names a patient and a procedure: it is kept in a folder of
    // this user's own, readable by this user only, under its usual name.
    QTemporaryDir privada(os::tempFolder() + QStringLiteral("lembrete-XXXXXX"));
    // If the private folder could not be made, the path stays empty and the run ends as
    // Nao_Iniciado.
    const QString arquivo = privada.isValid() ? privada.filePath(QString::fromLatin1(Arquivo_Corpo)) : QString();
    bool gravado = false;
    if (!arquivo.isEmpty()) {
        QFile f(arquivo);
        // NewOnly refuses a file that already exists. Permissions are narrowed to the owner before
        // the body is written.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QByteArray bytes = Corpo.toUtf8() + "\r\n";
            gravado = f.setPermissions(QFile::ReadOwner | QFile::WriteOwner) && f.write(bytes) == bytes.size();
            f.close();
            // Closing flushes the write, so an error at close also counts as not written.
            gravado = gravado && f.error() == QFileDevice::NoError;
        }
    }
    if (!gravado) {
        qWarning("reminder e-mail: the body file could not be written in %s", qPrintable(os::tempFolder()));
        return {Envio::Nao_Iniciado, QString()};
    }

    const os::RunResult r = os::runProgram(mailer, Argumentos(Para, arquivo), pasta.absolutePath(), Limite_ms,
                                           Opcoes.EMAIL_SENHA.toUtf8() + '\n');
    // The mailer has ended with everything it started: nobody reads the body any more.
    QFile::remove(arquivo);
    // Removes the private folder itself after its only file.
    privada.remove();
    // An interruption is checked first, so a killed run reports Interrompido rather than a timeout
    // or an error. A run that ends normally with exit code 1 becomes Falhou with "código 1".
    if (r.interrupted)
        return {Envio::Interrompido, QString()};
    if (!r.started)
        return {Envio::Nao_Iniciado, QString()};
    if (r.timedOut)
        return {Envio::Tempo_Esgotado, QString()};
    if (!r.finished)
        return {Envio::Falhou, QStringLiteral("encerrado de forma anormal")};
    if (r.exitCode != 0)
        return {Envio::Falhou, QStringLiteral("código %1").arg(r.exitCode)};
    return {Envio::Enviado, QString()};
}

// One e-mail with the fixed subject from Argumentos. Every outcome except Interrompido that does
// not send shows its own message here, unlike the daily run, which gathers them into one.
bool TEmail_Lembretes::enviar_email(const QString &Para, const QString &, const QString &Corpo)
{
    const Resultado r = Envia(Para, Corpo, Tempo_Limite_ms);
    switch (r.envio) {
    case Envio::Enviado:
        return true;
    case Envio::Sem_Mailer:
        ui::Messages::information(QStringLiteral(
            "Não foi encontrado o programa de envio de e-mail (blat.exe) para o envio dos lembretes."));
        break;
    case Envio::Nao_Iniciado:
        ui::Messages::information(kNaoEnviado);
        break;
    case Envio::Tempo_Esgotado:
        qWarning("reminder e-mail to %s not sent: the mailer did not end within %d ms", qPrintable(Para),
                 Tempo_Limite_ms);
        ui::Messages::information(kNaoEnviado);
        break;
    case Envio::Falhou:
        qWarning("reminder e-mail to %s not sent: the mailer ended with an error (%s)", qPrintable(Para),
                 qPrintable(r.motivo));
        ui::Messages::information(kNaoEnviado);
        break;
    case Envio::Interrompido:
        // Told to end meanwhile: the program is ending, nothing more is said or sent.
        m_interrompido = true;
        break;
    }
    return false;
}
