#pragma once
// The writes behind the day and week views' commands on appointments:
// delete, cancel, confirm attendance and reserve, apart from their widgets.
//
// Each command is one short transaction of its own on the connection it is
// given: the rows it changes and its audit rows commit together or not at
// all, and nothing pending in another unit of work (a booking dialog) is
// committed with them. Every write is conditional on the row as the user saw
// it (agenda/gravacao_agenda's one conditional write): a slot another
// workstation changed meanwhile is never overwritten, and the caller is told.
#include "agenda/gravacao_agenda.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace db { class Database; class Transaction; }

namespace agenda {

// One row of a list, as the user saw it when he chose the command.
struct Linha_Agenda
{
    int Cod_Agenda = -1;
    int Cod_Paciente = 0;
    int Cod_Medico = -1;
    QDateTime Data;
    QString Nome;  // the list's name (ends with " - REAGENDOU" for a rescheduled one)
    QString Nome_Rapido;  // a quick booking's (-3) own name, as the row held it

    // What a write to the row must still find there.
    SeenSlot Vista() const { return {Cod_Paciente, Cod_Medico, Data, Nome_Rapido}; }
};

// The record text of an audit row: "DATA/HOTA: dd/mm/yyyy hh:nn - PACIENTE: name".
QString Registro_Log(const Linha_Agenda &Linha);
// The record text of a reservation's audit row (date and time only).
QString Registro_Log_Reserva(const Linha_Agenda &Linha);

class Escritas_Agenda
{
public:
    explicit Escritas_Agenda(db::Database *Banco);

    enum class Resultado {
        Feito,      // written and committed
        Alterada,   // the row is gone or changed elsewhere: nothing written
        Associada,  // a row of another register still refers to it: nothing written
    };

    // The appointment's in-use mark, read now (another workstation has it open).
    bool Em_Uso(int Cod_Agenda);
    // Codes of the Vorn report headers of the appointment's exams.
    QList<int> Codigos_Vorn(int Cod_Agenda);

    // Deletes the appointment with its exam rows and writes the audit row
    // "EXCLUSÃO", while it still holds the patient, doctor and time the user
    // saw. Under the doctor's lock (lockDoctor): a doctor's book locked
    // elsewhere past the wait throws BookBusy, nothing deleted. Database
    // errors other than a reference go on to the caller, with nothing
    // deleted.
    Resultado Exclui(const Linha_Agenda &Linha, int Cod_Usuario);
    // Turns the appointment back into a free slot (its exam rows deleted)
    // while it still holds the patient the user saw; audit row "CANCELAR".
    // Under the doctor's lock, as Exclui.
    Resultado Cancela(const Linha_Agenda &Linha, int Cod_Usuario);
    // Sets COMPARECEU ("S" when Compareceu) and writes the audit row
    // "CONFIRMAÇ", while the row still holds the patient, doctor and time
    // the user saw.
    Resultado Confirma(const Linha_Agenda &Linha, bool Compareceu, int Cod_Usuario);
    // Reserves every slot for Cod_Usuario (patient -2) while each is still
    // the free row at the time the user saw, with one audit row "RESERVA"
    // each. All or nothing: false when any of them was taken, moved (or is
    // being written) elsewhere. A doctor's book locked elsewhere throws
    // BookBusy, nothing written.
    bool Reserva(const QList<Linha_Agenda> &Linhas, int Cod_Usuario);

    // Runs inside each command's unit of work, after its writes and before
    // its commit (tests put another workstation there).
    std::function<void()> Antes_De_Confirmar;

private:
    template <typename F>
    Resultado emTransacao(F trabalho);
    db::Database *m_banco;
};

// Writes one audit row of the appointment book on `Trans` (no commit).
void Grava_Log_Agenda(db::Transaction &Trans, const QString &Operacao, const QString &Registro, int Cod_Usuario);

} // namespace agenda
