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
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDateTime>
#include <QHash>
#include <QList>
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
    QString planName;          // the plan box's text; empty: no plan
    // How the plan box came to hold planName. Filled by the dialog and left
    // alone since: from the appointment it loaded (the appointment keeps the
    // plan its row holds now: a plan renamed keeps its key, one merged into
    // another moved the row there) or from the patient planPatient (the plan
    // his row names now; none when no plan bears that name: the user typed
    // none). Chosen in the plan list: the plan planChosen, by its name now.
    // Typed: the plan of that name, registered when none has it.
    enum class PlanSource { Typed, Chosen, Appointment, Patient };
    PlanSource planSource = PlanSource::Typed;
    int planChosen = -1;
    int planPatient = 0;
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
    // or chosen since): a loaded copy of his PACIENTES row, keyed by his code,
    // of the columns the dialog shows (Colunas_Paciente), as his row held
    // them and as the dialog showed them. The appointment keeps him by his
    // code while the dialog shows the name he was loaded by (Nome_Carregado),
    // and the confirm writes him through the patient row's one writer: only
    // the fields the user changed, each while it still holds what was loaded.
    // Without one (no key), it holds the dialog's fields as it cleared them.
    db::LoadedRow Paciente_Carregado;
    QString Nome_Carregado;
    // His code; 0 when the dialog shows no registered patient.
    int Cod_Carregado() const;
    // The columns of the patient's row the dialog shows, as the patient's
    // writer names them, with the dialog's values: old phones, phone, mobile
    // and plan.
    static db::RowValues Colunas_Paciente(const QString &Fones_Antigo, const QString &Fone, const QString &Celular,
                                          const QString &Convenio);
    // Patient Cod's row, read now on Tr, as a loaded copy of those columns
    // (shown as stored until the dialog says how it shows them); without a
    // key when there is no such patient. Nome: his name.
    static db::LoadedRow Le_Paciente(db::Transaction &Tr, int Cod, QString *Nome = nullptr);
    // The copy when the dialog shows no registered patient: the fields as
    // the dialog shows them (Campos) counted as loaded.
    static db::LoadedRow Sem_Paciente(const db::RowValues &Campos);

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
    // Opens the exam list; what it shows is what a change or a delete of one
    // of its rows is written through (a loaded copy of each row).
    void Abre_Exames();
    void Inclui_Exame(int Cod_Exame);
    // Change or delete row Cod as the list last showed it, only while it
    // still holds that: one changed, moved or deleted by another workstation
    // since is refused with db::ChangedElsewhere ("Este exame"), nothing
    // written.
    void Altera_Exame(int Cod, int Cod_Exame);
    void Exclui_Exame(int Cod);
    int Exames_Pendentes();

    // ---- confirmation
    // Alterado: the row this dialog loaded was changed or freed by another
    // workstation meanwhile; nothing was written.
    // Homonimos: the name typed (no patient chosen) is several patients';
    // Convenio_Alterado: the plan chosen in the list was deleted or merged
    // elsewhere meanwhile. Neither writes anything.
    enum class Resultado { Gravado, Horario_Ocupado, Desistiu, Alterado, Homonimos, Convenio_Alterado };
    // Writes the appointment in one transaction (a new patient and a new
    // plan through DmPacientes and DmConvenios, on this transaction). A target time held by a
    // patient (or claimed by another workstation meanwhile) gives
    // Horario_Ocupado and writes nothing. A free or reserved row this dialog
    // opened that another workstation booked, moved or deleted meanwhile
    // gives Horario_Ocupado when the time typed is taken, Alterado otherwise,
    // and is let go of: the dialog keeps the exams added in it, and its next
    // confirm books the time then typed as a new appointment. A transfer or reschedule to a time
    // without a slot asks Cria_Horario first (false: Desistiu). A complete
    // booking keeps the patient of Paciente_Carregado while the name typed is
    // his, and writes to him only the fields changed since they were shown.
    // Another name is looked up now, under the name's hold (holdNewName):
    // its one patient, whom the dialog never read (registered elsewhere
    // since the dialog looked), counts as loaded empty (a field he holds
    // nothing in takes what was typed; one he holds another value in is a
    // conflict, never written over; Paciente_Encontrado is his code); several
    // patients of that name give Homonimos, none of them booked; nobody has
    // it, a new patient is registered, once for every workstation. The plan
    // is resolved as Dados.planSource says (Nome_Convenio its name now), and
    // what the patient's plan becomes, when the user changed it, is that
    // name; a plan chosen that is gone meanwhile gives Convenio_Alterado. The
    // patient stays locked until the commit. A row loaded that was deleted
    // or moved gives Alterado. A patient changed or deleted
    // elsewhere throws db::ChangedElsewhere, nothing written: the copy it
    // was written through (Paciente_Carregado from then on) knows what is
    // stored, and Paciente_Relido what the refusal's refresh found. On any
    // error nothing is written and the error goes on; the pending exams stay.
    Resultado Confirma(Modo_Consulta Modo, bool Reagendar, const TDados_Consulta &Dados,
                       const std::function<bool()> &Cria_Horario);
    db::LoadedRow::Refresh Paciente_Relido;
    int Cod_Paciente = -1;  // the patient written (-3 quick mode)
    int Paciente_Encontrado = 0;  // a patient the dialog never read, found by the name typed
    QString Nome_Paciente;  // his name as the book holds it now (the audit row's)
    int Cod_Convenio = -1;
    QString Nome_Convenio;  // the plan's name as stored now (empty: no plan)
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
    // The plan of the appointment, as Dados.planSource says; Nome_Convenio
    // its name now. A plan chosen that is gone throws Convenio_Sumiu.
    int resolveConvenio(const TDados_Consulta &Dados);
    // Locks the patient's row on Trans until the commit (a delete or a write
    // elsewhere waits for the booking's end), so what is checked holds for
    // every write that follows; one deleted meanwhile is a db::ChangedElsewhere.
    void travaPaciente(int Cod);
    // Writes a locked patient's changed fields through his loaded copy; a
    // refusal refreshes the copy and throws db::ChangedElsewhere. Whether
    // anything was written.
    bool gravaPaciente(db::LoadedRow &Paciente);
    // Forgets the free (or reserved) row this dialog opened, lost to another
    // workstation: its in-use mark goes, and the exams added here move to
    // the dialog's temporary key, nothing else of that row kept pending.
    void soltaLinha();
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
    // The exam rows as the list last showed them, by key.
    QHash<int, db::LoadedRow> m_exames;
    // The exam rows this dialog added, by key.
    QList<int> m_incluidos;
    // The confirm wrote the patient's row; through Paciente_Carregado.
    bool m_pacienteGravado = false;
    bool m_carregadoGravado = false;
};

// Sends an appointment to Vorn after its local commit: the patient (a
// registered one; -3 stands for a quick booking) and one report header per
// exam marked for Vorn, keeping the codes Vorn gave them. Nothing happens
// when the appointment has no such exam. A Vorn failure is thrown (the codes
// already kept stay: the next confirmation updates them).
void Envia_Vorn(db::Database *Banco, TDmVorn *Vorn, int Cod_Agenda, int Cod_Paciente, int Cod_Medico,
                const QDate &Data, const QString &Hora, const QString &Convenio);
