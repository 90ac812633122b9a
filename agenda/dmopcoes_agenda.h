#pragma once
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include <QDate>
#include "core/users/horarios_medico.h"
#include <QList>
#include <QObject>

// The doctors' weekly schedule template rows (OPCOES_AGENDA) and the exams
// allowed in each (OPCOES_AGENDA_EXAMES), as the users form edits them.
// Every write waits on Trans_Opcoes until the users form commits it.
class TDmOpcoes_Agenda : public QObject, public THorarios_Medico
{
    Q_OBJECT
public:
    explicit TDmOpcoes_Agenda(QObject *parent = nullptr);
    ~TDmOpcoes_Agenda() override;

    db::Transaction Trans_Opcoes;

    db::Query Qy_Lista;   // template rows; SQL line 2 is the filter, 3 the order
    db::Query Qy_Ins;
    db::Query Qy_Up;
    db::Query Qy_exames;  // exams of one template row
    db::Query Qy_ins_exame;
    db::Query Qy_up_exame;
    db::Query Qy_del_exame;
    db::Query Qy_up_filtrar_exames;
    db::Query Qy_up_obs;
    db::Query Qy_Opcoes;   // template rows of one doctor and weekday (generators)
    db::Query Qy_Verifica;
    db::Query Qy_get_obs;   // weekday notes (Trans)
    db::Query Qy_get_obs2;  // the observation of a doctor's day (Trans)
    db::Query Qy_ins_obs2;  // on Trans_Up
    db::QueryModel Ds_Lista;
    db::QueryModel Ds_exames;

    // Writes one template row on Trans_Opcoes; returns its key (-2 for an
    // update without a key). The key of an insert comes from the insert. An
    // alteration through the users form's loaded copy of the row writes only
    // what was changed there, while it holds what was loaded; refused, it
    // throws db::ChangedElsewhere with the copy refreshed, nothing written.
    int Insere_Altera(bool Commit, bool Alterar, int Cod, int Cod_Medico, int Hora_Final, int Hora_Inicial,
                      int Intervalo, int Min_Final, int Min_Inicial, const QString &Dia,
                      db::LoadedRow *Carregado = nullptr) override;
    void Insere_Altera_Exame(bool Alterar, int Cod, int Cod_Opcao_Agenda, int Cod_Exame) override;

    // What the users form reaches (THorarios_Medico).
    db::Transaction &Transacao() override { return Trans_Opcoes; }
    db::Query &Lista() override { return Qy_Lista; }
    db::Query &Exames() override { return Qy_exames; }
    db::Query &Exclui_Exame() override { return Qy_del_exame; }
    db::Query &Filtrar_Exames() override { return Qy_up_filtrar_exames; }
    db::Query &Observacao() override { return Qy_up_obs; }

    // Opens Qy_Opcoes on the template rows of the doctor and weekday name
    // (one retry of the opening), on its first row.
    void Abre_Qy_Opcoes(const QString &Dia, int Cod_Medico);
    // Writes the observation of a doctor's day and commits Trans_Up; returns
    // the row's key. It writes through what the dialog loaded (Carregado: the
    // day's row, keyed by COD_OBS, or without a key when the day had none;
    // its key rules over Cod_Obs; without it, the caller is taken to have
    // read an empty note in row Cod_Obs, or no row for -1):
    // the text only when the user changed it, and only while the row still
    // holds what was loaded, so a note another workstation wrote meanwhile is
    // never overwritten without a word. Cod_Obs -1 inserts, unless another
    // workstation wrote that day's row meanwhile (one row per doctor and day),
    // which then counts as changed from nothing there. A text changed at both
    // places is refused with db::ChangedElsewhere (the copy refreshed and
    // keyed on that row, nothing written); a second, deliberate call writes it.
    int Insere_Altera_obs(int Cod_Obs, int Cod_Medico, const QDate &Data, const QString &Obs,
                          db::LoadedRow *Carregado = nullptr);
    // The day's row as a dialog loads it: `Cod_Obs` -1 for a day without one.
    static db::LoadedRow Carrega_obs(int Cod_Obs, const QVariant &Obs);
    // True when another template row of the doctor and weekday (key other
    // than Cod) covers the given range, in minutes of the day.
    bool Verifica_Campo_Duplicado(const QString &Dia, int Hora_Inicial, int Hora_Final, int Min_Inicial,
                                  int Min_Final, int Cod_Medico, int Cod);

    // The weekday name the templates use for a date ("SEGUNDA-FEIRA" ... "DOMINGO").
    static QString Nome_Dia(const QDate &Data);

    // Weekday order of a day name: 1 "SEGUNDA-FEIRA" ... 7 "DOMINGO", 0 for others.
    static int Tipo_Dia(const QString &Dia);

    // Keys of the rows inserted on Trans_Opcoes for a user not saved yet
    // (doctor -1) since the last commit or rollback: only these move to the
    // new user, never another workstation's.
    const QList<int> &Pendentes() const { return m_pendentes; }
    // Moves the pending rows to `Cod_Medico` and commits Trans_Opcoes.
    void Confirma_Pendentes(int Cod_Medico) override;
    // Commits / rolls back Trans_Opcoes (what the users form does on
    // confirmation and on closing); both forget the pending rows.
    void Commit() override;
    void Rollback() override;

private:
    QList<int> m_pendentes;
};

extern TDmOpcoes_Agenda *DmOpcoes_Agenda;
