#pragma once
#include <QDate>
#include <QObject>

// Whose agenda and which day the appointment book shows: the one place the
// log-in, the day view and every screen that follows the agenda (booking,
// week view, slot generation, day note, printouts) read and write.
//
// After a log-in the day view's next showing moves to today and to the
// logged doctor; that is an explicit flag here, not a magic date.
class TAgenda_Estado : public QObject
{
    Q_OBJECT
public:
    explicit TAgenda_Estado(QObject *parent = nullptr) : QObject(parent) {}

    // The agenda's doctor; -1 when none is chosen.
    int Cod_Medico() const { return m_medico; }
    void Define_Medico(int Cod_Medico);

    // The agenda's day; invalid until the day view first shows.
    QDate Data() const { return m_data; }
    void Define_Data(const QDate &Data);

    // Set by a log-in that changed the user (or the first one); the day
    // view's next showing consumes it.
    bool Primeira_Exibicao_Apos_Login() const { return m_primeira; }
    void Marca_Login() { m_primeira = true; }
    // What the day view does when it shows: after a log-in, the day becomes
    // `Hoje` and, when the logged user is a doctor (`Medico_Logado` > 0), the
    // doctor becomes him. True when it did so (the flag is then cleared).
    bool Consome_Primeira_Exibicao(const QDate &Hoje, int Medico_Logado);

    // Back to the state at start-up (tests).
    void Reinicia();

signals:
    void medicoAlterado(int Cod_Medico);
    void dataAlterada(const QDate &Data);

private:
    int m_medico = -1;
    QDate m_data;
    bool m_primeira = true;
};

// The program's one agenda state, created on first use.
TAgenda_Estado *Agenda_Estado();
