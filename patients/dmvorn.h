#pragma once
// The link to Vorn, the practice's exam-capture and report program: a second
// connection, to Vorn's own database (SQL dialect 1), named in
// "config_vorn.ini". The appointment book sends it patients and one report
// header per exam booked for Vorn, and deletes those headers again; the
// patient form starts Vorn's report viewer on a report.
//
// Nothing connects at creation; without "config_vorn.ini" nothing here runs.
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>


// A Vorn step that could not be done; the caller shows its text, which is
// always the program's own words (never the engine's).
class EVornError : public std::runtime_error
{
public:
    explicit EVornError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TDmVorn : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *DefaultUser = "sysdba";
    static constexpr const char *Visualizador = "vorn_visualizador.exe";

    explicit TDmVorn(QObject *parent = nullptr);
    ~TDmVorn() override;

    db::Database Db;
    db::Transaction Trans;     // reads, never committed (read-only)
    db::Transaction Trans_Up;  // every write, committed by the step that made it

    db::Query Qy_conexao;
    db::Query Qy_ins_paciente;
    db::Query Qy_up_paciente;
    db::Query Qy_ins_laudo;
    db::Query Qy_up_laudo;
    db::Query Qy_get_num_exame_sequencial;
    db::Query Qy_get_medico;
    db::Query Qy_del_laudo;

    // The database name the next connection uses: the first line of
    // "config_vorn.ini".
    QString Caminho_Base;

    // Takes the lines of "config_vorn.ini": 1 the database, 2 optional the
    // user (default sysdba), 3 optional the password (default: the practice
    // database's password, given here).
    void Configura(const QStringList &Linhas, const QString &Senha_Principal);
    // Connects and reads the server's clock once; false when that fails,
    // with the reason in Motivo_Falha().
    bool Conecta();
    // Why the last Conecta() failed, in the program's words (a file that
    // cannot be opened, a refused log-in, a lost connection...); empty after
    // a success.
    QString Motivo_Falha() const { return m_motivoFalha; }
    bool Conectado() const { return Db.connected(); }

    // Sends a patient: Codigo -1 inserts one, any other code updates that
    // Vorn patient (and inserts it again when Vorn no longer holds it).
    // Returns the Vorn patient's code. Committed before it returns; a failure
    // is rolled back and thrown.
    int insere_altera_paciente(int Codigo, const QString &Num_Registro, const QString &Nome, const QString &Endereco,
                               const QString &Bairro, const QString &Cidade, const QString &Estado, const QString &CEP,
                               const QString &Fones, const QString &Estado_Civil, const QString &Profissao,
                               const QString &Cor, const QString &Convenio, const QString &Matricula_Convenio,
                               const QString &Naturalde, const QString &Sexo, const QString &Data_Nasc,
                               const QString &Email, const QString &Obs, const QString &Marcado);
    // Sends a report header: Codigo -1 inserts one, any other code updates
    // that header (and inserts a new one when Vorn no longer holds it).
    // Returns the header's code. Committed; a failure is rolled back and thrown.
    int insere_altera_laudo(int Codigo, const QString &CRM, int Cod_Paciente, const QDateTime &Data,
                            const QString &Hora, const QString &Exame, const QString &Convenio);
    // Deletes a report header (a code Vorn does not hold deletes nothing).
    void del_laudo(int Codigo);
    // The exam number of a new header: one past the highest number of one to
    // eight digits in Vorn's headers, "0" when there is none. Read on the
    // writing transaction; a failure is thrown.
    QString get_num_exame_sequencial();

    // Starts Vorn's viewer (beside the program) on a report; without the
    // viewer shows "Visualizador de laudos não encontrado.". False when it
    // did not start.
    bool Abre_Visualizador(int Cod_Vorn);

private:
    void DbBeforeConnect(db::Database &database);
    QString m_motivoFalha;
    // Runs `passo` on Trans_Up and commits; on failure rolls back and throws
    // EVornError in the program's words (Acao: what was refused), the
    // engine's text going to the log under Operacao.
    template <typename F>
    auto Escrita(const char *Operacao, const QString &Acao, F passo) -> decltype(passo());
    int medico(const QString &CRM);
};

extern TDmVorn *DmVorn;
