#pragma once
// The appointment book's writes and its one rule on a doctor's time, in one
// place: every path that books, moves, frees, reserves or generates goes
// through these, on the transaction of its own unit of work.
//
// The rule: a doctor's minute is taken when any AGENDA row of that doctor at
// that minute holds a patient code other than 0 (a reservation -2 and a
// quick booking -3 included), whatever free rows lie beside it. A booking
// that claims a time takes the doctor's lock first (Trava_Medico), asks the
// rule, then reuses a free row at that minute or, when there is none, adds
// one; so two workstations never book one time twice, with or without a
// slot row.
//
// A write to a row that a form loaded is conditional on what it loaded
// (Linha_Carregada: patient code, doctor and time) and tells by its row count
// whether that still held.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace db { class Query; class Transaction; }

namespace agenda {

// The columns of one AGENDA row that a write sets (OCUPADO is "N" on insert
// and is left alone by an update).
struct Valores_Agenda
{
    int Cod_Medico = -1;
    int Cod_Paciente = 0;
    QDateTime Data;          // the slot's day and time; required
    QDateTime Data_Chegada;  // the day plus the arrival time; required (a day on or before 01/01/1900 is stored NULL)
    QString Compareceu = QStringLiteral("N");
    QString Primeira_Vez = QStringLiteral("N");
    QString Pago = QStringLiteral("N");
    QString Descricao;
    double Valor = 0;
    int Cod_Forma_Pag = -1;
    int Cod_Convenio = -1;
    int Cod_Situacao = 0;
    int Cod_Usuario = -1;
    QString Paciente, Fones_Antigo, Fone, Celular;

    // A free slot of the doctor at that time, as every generator writes it.
    static Valores_Agenda Livre(int Cod_Medico, const QDateTime &Data);
};

// What a form loaded of a row: its write goes through only while the row
// still holds this patient code, doctor and time.
struct Linha_Carregada
{
    int Cod_Paciente = 0;
    int Cod_Medico = -1;
    QDateTime Data;
    // For a quick booking (-3): the name it held, checked too.
    bool Confere_Nome = false;
    QString Nome_Rapido;
};

// Slots are kept to the minute: seconds dropped.
QDateTime Minuto(const QDateTime &Data);

// The rule: some row of the doctor at that minute, other than Excluir, holds
// a patient code other than 0.
bool Minuto_Ocupado(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir = -1);
// The rule and the free row to reuse, read by one statement: Ocupado as
// Minuto_Ocupado; Livre as Linha_Livre, and -1 whenever the minute is taken.
struct Estado_Minuto
{
    bool Ocupado = false;
    int Livre = -1;
};
Estado_Minuto Le_Minuto(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir = -1);
// The lowest key of a free row (patient 0) of the doctor at that minute,
// other than Excluir; -1 when there is none.
int Linha_Livre(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir = -1);
// The same rule as an SQL condition on the row alias `A` of a list: the row
// is free and no other row of its doctor at its minute is taken.
QString Sql_Livre(const QString &A);
// Some row of the doctor at that minute, free or not, other than Excluir.
bool Minuto_Existe(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir = -1);

// Serialises the writes on one doctor's book: locks the doctor's USUARIOS row
// until `Trans` ends. A lock held elsewhere is waited for a bounded while,
// each attempt a fresh statement; when it is still held the error says so
// (isLockConflict()), it is never assumed. False when the doctor does not exist.
bool Trava_Medico(db::Transaction &Trans, int Cod_Medico);
// How many times, and how far apart, the lock is asked for.
constexpr int Tentativas_Trava = 150;
constexpr int Intervalo_Trava_Ms = 20;

// Inserts a row and returns the key the insert itself gave it. A Data or a
// Data_Chegada that is not a valid date-time is refused (DbError), nothing
// written.
int Insere_Agenda(db::Transaction &Trans, const Valores_Agenda &Valores);
// The same insert on a query prepared once (Prepara_Insere_Agenda) for a
// caller that writes many rows: a day's slots.
void Prepara_Insere_Agenda(db::Query &Consulta);
int Insere_Agenda(db::Query &Preparada, const Valores_Agenda &Valores);
// Updates the row; with `Se`, only while it still holds what was loaded.
// Returns the rows changed (0 or 1). Dates as in Insere_Agenda.
int Altera_Agenda(db::Transaction &Trans, int Cod_Agenda, const Valores_Agenda &Valores,
                  const Linha_Carregada *Se = nullptr);
// Sets the situation; with `Se`, only while the row holds what was loaded.
int Altera_Situacao(db::Transaction &Trans, int Cod_Agenda, int Cod_Situacao, const Linha_Carregada *Se = nullptr);
// Takes the row to a free slot at the same doctor and time, only while it
// holds Cod_Paciente (a reservation -2 or an appointment); its exam rows are
// deleted with it. Returns the rows changed.
int Libera_Agenda(db::Transaction &Trans, int Cod_Agenda, const Linha_Carregada &Se);
// Sets COMPARECEU ("S" or "N"); with `Se`, only while the row holds what was loaded.
int Altera_Compareceu(db::Transaction &Trans, int Cod_Agenda, bool Compareceu, const Linha_Carregada *Se = nullptr);
// Marks a free row reserved (-2) for Cod_Usuario, only while it is free.
int Reserva_Agenda(db::Transaction &Trans, int Cod_Agenda, int Cod_Usuario, const QDate &Dia);
// Deletes the doctor's rows of the day with their exam rows; the rows deleted.
int Apaga_Dia(db::Transaction &Trans, int Cod_Medico, const QDate &Dia);
// Deletes the row and its exam rows; with `Se`, only while the row still
// holds what was loaded. The rows deleted (0 or 1).
int Apaga_Agenda(db::Transaction &Trans, int Cod_Agenda, const Linha_Carregada *Se = nullptr);

// ---- exams of an appointment
// Inserts (returns the new key) or updates (returns Cod) one exam row.
int Grava_Exame(db::Transaction &Trans, bool Alterar, int Cod, int Cod_Agenda, int Cod_Exame);
void Exclui_Exame(db::Transaction &Trans, int Cod);
void Apaga_Exames(db::Transaction &Trans, int Cod_Agenda);
// Moves every exam row of one appointment (or temporary key) to another.
void Move_Exames(db::Transaction &Trans, int De, int Para);
// Copies the exams of one appointment to another (new rows, COD_VORN -1).
void Copia_Exames(db::Transaction &Trans, int De, int Para);

} // namespace agenda
