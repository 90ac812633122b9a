#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace db { class Transaction; }

// The mail settings of the options row.
struct Opcoes_Email
{
    QString SMTP;
    QString PORTA;
    QString EMAIL_USUARIO;
    QString EMAIL_SENHA;
    QString EMAIL_REMETENTE;
};

// The daily reminder e-mail: once per server date, the doctor of every
// procedure performed the day before whose exam asks for it gets one e-mail
// through the command-line mailer in the program folder.
//
// The mailer is the program "blat" in the program folder, called with blat's
// own options (-subject, -to, -server, -port, -u, -f, -log); the blat shipped
// beside the program takes them and sends through msmtp. The password goes to
// it on standard input ("-pw -"), never on its command line. The body file
// "email.txt" holds a patient's name and procedure: it is written for each
// run into a folder of this user's own, readable by this user only, and
// removed as soon as the mailer has ended.
//
// A mailer that does not answer within the time limit ends the day's sending
// for this start (it is ended with everything it started), so the log-in
// waits one limit at most; when nothing was handed over yet, the day is left
// for the next start. What was not sent is said once, in one message.
class TEmail_Lembretes
{
public:
    static constexpr const char *Nome_Mailer = "blat";
    static constexpr const char *Arquivo_Corpo = "email.txt";
    static constexpr const char *Arquivo_Log = "email_log.txt";
    static constexpr const char *Assunto = "Lembrete Salvora";

    // Yesterday's procedures whose exam asks for a reminder, with the patient,
    // the doctor and the doctor's address, by patient name.
    static const QStringList Sql_Exames_Ontem;

    // `Trans` reads, `Trans_Up` carries the claim of the day (committed at once).
    TEmail_Lembretes(db::Transaction *Trans, db::Transaction *Trans_Up);

    // Folder of the mailer and of "email_log.txt" (the mailer runs there).
    QString Pasta_Programa;
    // How long one mailer run may take before it is killed with what it
    // started; the first run that reaches it ends the day's sending.
    int Tempo_Limite_ms = 120000;
    // The main window shows the body being sent in its hidden memo.
    std::function<void(const QString &)> Mostra_Corpo;

    // Sends the day's reminders unless this server date was already claimed
    // (by this or another workstation). Returns the number of e-mails sent:
    // those whose mailer ended with success. Reminders not sent (a mailer
    // that failed, or the rest after one that did not answer in time) are
    // said in one message and in the log.
    int Envia_Lembretes_Do_Dia();

    // Sends one e-mail with the fixed subject; `Assunto_Ignorado` is not used.
    // False, with its message, when the mailer is missing, could not start,
    // did not end in time or ended with an error.
    bool enviar_email(const QString &Para, const QString &Assunto_Ignorado, const QString &Corpo);

    // The mailer's argument list for one e-mail with the body file `Arquivo`
    // (the password is "-": it goes on standard input).
    QStringList Argumentos(const QString &Para, const QString &Arquivo = QString::fromLatin1(Arquivo_Corpo)) const;

    // The body of one reminder.
    static QString Corpo_Lembrete(const QDate &Data, const QString &Paciente, const QString &Exame);

    Opcoes_Email Opcoes;
    // Reads the mail settings of the options row into `Opcoes`.
    void Carrega_Opcoes();

private:
    // How one mailer run ended.
    enum class Envio { Enviado, Sem_Mailer, Nao_Iniciado, Falhou, Tempo_Esgotado, Interrompido };
    struct Resultado
    {
        Envio envio = Envio::Falhou;
        QString motivo;  // for a failure: how the mailer ended, in the user's words
    };
    // One run of the mailer, with nothing said.
    Resultado Envia(const QString &Para, const QString &Corpo, int Limite_ms);

    // Moves ULTIMA_VERIFICACAO to the server date in one conditional update;
    // true only for the workstation whose update changed the row. Keeps the
    // value it had in `m_anterior`.
    bool Reserva_Dia();
    // Puts ULTIMA_VERIFICACAO back as it was before this start claimed the
    // day, so the next start sends the day's reminders.
    void Devolve_Dia();
    QDate m_anterior;

    db::Transaction *m_trans;
    db::Transaction *m_transUp;
    // The program was told to end while a mailer ran: no more are started.
    bool m_interrompido = false;
};
