#pragma once
// The booking dialog's unit of work, apart from its widgets.
//
// Everything the dialog changes waits in a transaction of its own: the exam
// rows added, changed or deleted, and at confirmation the patient, the plan,
// the appointment, the exam moves and the audit row, committed together.
// Nothing else (slot generation, the list refresh, another dialog) commits
// it; discarding it (Voltar, closing) leaves nothing behind.
//
// Exam rows of an appointment that is not written yet carry a temporary key
// of this connection, never committed: they move to the appointment's key in
// the confirming transaction.
#include "agenda/gravacao_agenda.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDateTime>
#include <QString>
#include <functional>

namespace db { class Database; }
class TDmVorn;

// The values the confirmation takes from the dialog: the appointment row as
// typed (arrival the day at 00:00 when no arrival time was typed), and what
// only the dialog has. The confirmation sets the row's patientCode and
// planCode itself, from the patient and plan it resolves; patientName (the
// quick name or the registered patient's) and the phones are always the
// typed ones, and reach the row only in quick mode.
struct TDados_Consulta : agenda::SlotValues
{
    QString dateTimeText;      // "dd/mm/yyyy hh:nn" as typed (audit row)
    // Quick mode: patient -3, the name and phones kept in the appointment.
    bool quick = true;
    QString planName;          // the plan's name as typed; empty: no plan
};

enum class Modo_Consulta { Inserir, Alterar, Transferir };

class TAgendamento
{
public:
    explicit TAgendamento(db::Database *Banco);
    ~TAgendamento();
    TAgendamento(const TAgendamento &) = delete;
    TAgendamento &operator=(const TAgendamento &) = delete;

    db::Transaction Trans;        // the pending unit of work
    db::Transaction Trans_Marca;  // in-use marks, each committed at once
    db::Query Qy_exames;          // the appointment's exams, pending rows included

    // The appointment being edited, -1 for one not written yet; after a
    // confirmation, the appointment written.
    int Codigo_Registro = -1;
    // The loaded row (the source of a transfer).
    int Cod_Agenda_Anterior = -1;
    int Cod_Medico_Anterior = -1;
    QDateTime Data_Anterior;
    int Situacao_Anterior = 0;
    int Paciente_Anterior = 0;
    QString Nome_Rapido_Anterior;
    // The registered patient the dialog shows (loaded with the appointment,
    // or chosen since), and what it shows of him: the appointment keeps him
    // by his code while the dialog shows his name, and only the fields the
    // user changed are written to him, while they still hold what was read.
    // Without one (code 0), shown holds the dialog's fields as it cleared them.
    agenda::LoadedPatient Paciente_Carregado;

    // Starts on an appointment (or -1 for a new one): the pending work of a
    // former opening is discarded; the loaded row's in-use mark is set.
    // Nome_Rapido: the name a quick booking (-3) holds, part of what the
    // row must still hold when it is written. With Vista (what the list
    // showed of the row), the row read must be that one and is marked only
    // while it still is; false when it is not (nothing marked, nothing loaded).
    bool Inicia(int Codigo, int Cod_Medico, const QDateTime &Data, int Situacao, int Cod_Paciente,
                const QString &Nome_Rapido = QString(), const agenda::SeenSlot *Vista = nullptr);
    // What this dialog loaded of its row: its writes hold only while the row
    // still is so.
    agenda::SeenSlot Linha_Carregada() const;
    // Forgets what is pending and clears the in-use marks (every way out).
    void Descarta(bool Transferencia);

    // ---- exams, pending until the confirmation
    int Chave_Exames();
    void Abre_Exames();
    void Inclui_Exame(int Cod_Exame);
    void Altera_Exame(int Cod, int Cod_Exame);
    void Exclui_Exame(int Cod);
    int Exames_Pendentes();

    // ---- confirmation
    // Alterado: the row this dialog loaded was changed or freed by another
    // workstation meanwhile; nothing was written.
    // Paciente_Alterado: a field of the patient that the user changed was
    // changed by another workstation meanwhile; Paciente_Excluido: the
    // patient the dialog showed was deleted; Paciente_Diferente: the name
    // typed is a patient the dialog never showed (another workstation
    // registered it meanwhile), who holds other values in fields typed here
    // (Paciente_Encontrado is his code). Nothing was written in any of them.
    enum class Resultado { Gravado, Horario_Ocupado, Desistiu, Alterado, Paciente_Alterado, Paciente_Excluido,
                           Paciente_Diferente };
    // Writes the appointment in one transaction (a new patient and a new
    // plan through DmPacientes and DmConvenios, on this transaction). A target time held by a
    // patient (or claimed by another workstation meanwhile) gives
    // Horario_Ocupado and writes nothing; a transfer or reschedule to a time
    // without a slot asks Cria_Horario first (false: Desistiu). A complete
    // booking keeps the patient of Paciente_Carregado while the name typed is
    // his, and writes to him only the fields changed since they were shown.
    // Another name is looked up now, under the name's hold (holdNewName):
    // its patient is booked, with the fields typed here written only where
    // he holds nothing; nobody has it, a new patient is registered, once for
    // every workstation. The patient stays locked until the commit. A row
    // loaded that was deleted or moved gives Alterado. On an error nothing
    // is written and the error goes on; the pending exams stay.
    Resultado Confirma(Modo_Consulta Modo, bool Reagendar, const TDados_Consulta &Dados,
                       const std::function<bool()> &Cria_Horario);
    int Cod_Paciente = -1;  // the patient written (-3 quick mode)
    int Paciente_Encontrado = 0;  // Paciente_Diferente: the patient of the name typed
    QString Nome_Paciente;  // his name as the book holds it now (the audit row's)
    int Cod_Convenio = -1;
    bool Paciente_Novo = false;
    bool Convenio_Novo = false;

    // Runs just before the target time is locked and checked (tests put
    // another workstation's booking there).
    std::function<void()> Antes_De_Gravar;

    // Sets or clears an appointment's in-use mark, committed at once; with
    // Vista, only while the row still holds it (false when it does not). On
    // the read-only copy (the session's mode) an appointment is only read,
    // and no mark is written.
    bool Marca_Ocupado(int Cod_Agenda, bool Ocupado, const agenda::SeenSlot *Vista = nullptr);

private:
    // The registered patient of a complete booking: the one the dialog shows
    // while its name is the one shown; otherwise the one of the typed name,
    // found or registered under the name's hold. His changed fields are
    // written.
    int resolvePaciente(const TDados_Consulta &Dados);
    int resolveConvenio(const QString &Convenio);
    // Books the doctor's time under the doctor's lock: the free row at that
    // minute when there is one (only while it is still free), else a new row.
    // Returns its key; a taken time throws.
    int ocupaHorario(const TDados_Consulta &Dados, int Cod_Situacao);
    agenda::SlotValues valores(const TDados_Consulta &Dados, int Cod_Situacao) const;
    // Runs a conditional write; a row locked by another workstation's
    // pending write counts as changed (0 rows).
    static int escreve(const std::function<int()> &Escrita);
    void log(const QString &Operacao, const TDados_Consulta &Dados);
    void exec(const QString &Sql, const QList<QPair<QString, QVariant>> &Params = {});

    db::Database *m_db;
    int m_chaveTemporaria = 0;
};

// Sends an appointment to Vorn after its local commit: the patient (a
// registered one; -3 stands for a quick booking) and one report header per
// exam marked for Vorn, keeping the codes Vorn gave them. Nothing happens
// when the appointment has no such exam. A Vorn failure is thrown (the codes
// already kept stay: the next confirmation updates them).
void Envia_Vorn(db::Database *Banco, TDmVorn *Vorn, int Cod_Agenda, int Cod_Paciente, int Cod_Medico,
                const QDate &Data, const QString &Hora, const QString &Convenio);
