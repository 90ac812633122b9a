#pragma once
// Free slots of a doctor's day, from the weekly template or from a range
// typed by hand, and the renewal of a day.
//
// Every generation is its own short transaction on the connection it is
// given, serialised per doctor: it first locks the doctor's USUARIOS row
// (SELECT ... WITH LOCK, waiting for another workstation that holds it), and
// the automatic generation then checks again that the day is still empty
// before writing. Two workstations that show the same empty day at once thus
// write one set of slots. Nothing here touches another unit of work.
#include "agenda/gravacao_agenda.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>

namespace db { class Database; class Transaction; }

namespace agenda {

// One range of slots: start, last possible slot (inclusive), interval.
struct Faixa
{
    int Hora_Inicial = 0, Min_Inicial = 0;
    int Hora_Final = 0, Min_Final = 0;
    int Intervalo = 30;
};

// The times of a range: the start, then every Intervalo minutes while the
// time is not later than the end; the range ends quietly at hour 24. An
// interval below 1 gives nothing.
QList<QTime> Horarios_Da_Faixa(const Faixa &f);

// A template row that cannot make a range: end hour equal to the start hour
// with the start minute not before the end minute, or no positive interval.
bool Faixa_Degenerada(const Faixa &f);

class Gerador_Horarios
{
public:
    explicit Gerador_Horarios(db::Database *Banco);

    // Generates the day from the doctor's template rows of its weekday when
    // the day has no row at all. A degenerate template row is skipped alone.
    // Returns the slots written (0: the day was not empty, had no template,
    // or the doctor does not exist). Errors go on to the caller, with
    // nothing written.
    int Gera_Dia_Se_Vazio(int Cod_Medico, const QDate &Dia);

    // Writes the slots of one range on the day, whatever the day holds.
    // Returns the slots written.
    int Gera_Faixa(int Cod_Medico, const QDate &Dia, const Faixa &f);

    // What a renewal came to.
    enum class Renovacao {
        Renovado,      // the day was deleted and made again from the template
        Dia_Alterado,  // the day's bookings are not the ones the user saw: nothing written
    };
    // Renews the day as one unit of work under the doctor's lock, so no
    // booking can come between its delete and its slots: only while the
    // day's bookings are the ones the user saw (Vistas: the rows of the list
    // he chose the command from, as it showed them; none made, moved,
    // cancelled or deleted since), deletes every row of the doctor on the
    // day with their exam rows, writes the day's free slots from the
    // template of its weekday, and the audit row ("RENOV DIA") for
    // Cod_Usuario. A row deleted under the renewal by another workstation is
    // the day changed too. Throws (with nothing written) on any other error.
    Renovacao Renova_Dia(int Cod_Medico, const QDate &Dia, int Cod_Usuario, const QList<SeenRow> &Vistas);
    // Runs inside the renewal, after the day's rows are deleted and before
    // its slots are written (tests put another workstation there).
    std::function<void()> Entre_Exclusao_E_Geracao;

    // The template rows of the doctor for the day's weekday, in start order.
    QList<Faixa> Faixas_Do_Dia(int Cod_Medico, const QDate &Dia);

    // Attempts made when a concurrent generation makes the lock conflict.
    static constexpr int Tentativas = 5;

private:
    template <typename F>
    int emTransacao(F trabalho);
    bool travaMedico(db::Transaction &t, int Cod_Medico);
    int renova(int Cod_Medico, const QDate &Dia, int Cod_Usuario, const QList<SeenRow> &Vistas);
    int linhasDoDia(db::Transaction &t, int Cod_Medico, const QDate &Dia);
    QList<Faixa> faixas(db::Transaction &t, int Cod_Medico, const QDate &Dia);
    int escreve(db::Transaction &t, int Cod_Medico, const QDate &Dia, const QList<Faixa> &faixas);

    db::Database *m_banco;
};

} // namespace agenda
