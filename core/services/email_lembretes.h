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
// it on standard input ("-pw -"), never on its command line.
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

    // Folder of the mailer, of "email.txt" and of "email_log.txt".
    QString Pasta_Programa;
    // How long one mailer run may take before it is killed.
    int Tempo_Limite_ms = 120000;
    // The main window shows the body being sent in its hidden memo.
    std::function<void(const QString &)> Mostra_Corpo;

    // Sends the day's reminders unless this server date was already claimed
    // (by this or another workstation). Returns the number of e-mails handed
    // to the mailer.
    int Envia_Lembretes_Do_Dia();

    // Sends one e-mail with the fixed subject; `Assunto_Ignorado` is not used.
    // False when the mailer is missing, could not start, or did not end in time
    // (each with its message) or ended with an error.
    bool enviar_email(const QString &Para, const QString &Assunto_Ignorado, const QString &Corpo);

    // The mailer's argument list for one e-mail (the password is "-": it goes
    // on standard input).
    QStringList Argumentos(const QString &Para) const;

    // The body of one reminder.
    static QString Corpo_Lembrete(const QDate &Data, const QString &Paciente, const QString &Exame);

    Opcoes_Email Opcoes;
    // Reads the mail settings of the options row into `Opcoes`.
    void Carrega_Opcoes();

private:
    // Moves ULTIMA_VERIFICACAO to the server date in one conditional update;
    // true only for the workstation whose update changed the row.
    bool Reserva_Dia();

    db::Transaction *m_trans;
    db::Transaction *m_transUp;
    // The program was told to end while a mailer ran: no more are started.
    bool m_interrompido = false;
};
