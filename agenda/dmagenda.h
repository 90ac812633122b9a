#pragma once
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace db { class Transaction; }

// The appointment book's statements and the rules that belong to no single
// screen: the day list with its calculated columns, appointments and their
// exams, the lookups of situations and payment forms, the summaries of the
// printouts, and the writers the booking dialog, the day view and the slot
// generators use.
//
// Units of work. Reads run on DmDB->Trans. The appointment and exam writers
// run on DmDB->Trans_up2 unless the caller hands them a transaction of its
// own: a booking dialog should, so that its pending rows belong to it alone
// and nothing else commits or rolls them back. Slot generation never uses
// these writers' transaction (see agenda/slots/gerador_horarios.h).
//
// Exams added to an appointment that is not written yet carry a temporary
// key of the dialog's own (Novo_Codigo_Pendente), never a shared bucket:
// Insere_Altera moves exactly those rows to the new appointment, in the same
// transaction.
class TDmAgenda : public QObject
{
    Q_OBJECT
public:
    explicit TDmAgenda(QObject *parent = nullptr);
    ~TDmAgenda() override;

    // ---- the day list: 13 SQL lines, line 10 the filter, line 12 the order
    static constexpr int Linha_Filtro = 10;
    static constexpr int Linha_Ordem = 12;
    db::Query Qy_Lista;
    db::QueryModel Ds_Lista;

    // One column of the day list as the grid, the sort and the printouts see it.
    struct Coluna
    {
        QString Campo;           // field name (upper case)
        int Tag;                 // 1 default column, 0 offered, -1 never a column
        QString Rotulo;          // display label
        int Largura;             // display width in characters, 0 from the field
        QString Formato;         // display format
        QString Ordem;           // ORDER BY expression of this column (the field's origin)
        int Largura_Impressao;   // print width in characters, 0 none
        QString Formato_Impressao;
    };
    // The offered columns in their order (Tag 0 and 1).
    static const QList<Coluna> &Colunas_Lista();
    // The ORDER BY expression of a field; empty for a field that is no column.
    static QString Ordem_Do_Campo(const QString &Campo);

    // ---- appointments (the writes are agenda/gravacao_agenda's, used by
    // the writers below and by every other path alike)
    db::Query Qy_Verifica_Dia;  // rows of a doctor on a day
    db::Query Qy_get_max;
    db::Query Qy_get_dados;     // one appointment row
    db::Query Qy_Ultimas_Consultas;
    db::QueryModel Ds_Ultimas_Consultas;

    // ---- exams of an appointment
    db::Query Qy_exames;
    db::QueryModel Ds_exames;
    db::Query Qy_get_exames_integrar;
    db::Query Qy_exames_vorn;

    // ---- lookups (registered as "agenda" and "formas_pagamento")
    db::Query Qy_Situacoes;
    db::QueryModel Ds_Situacoes;
    db::Query Qy_formas_pag;
    db::QueryModel Ds_formas_pag;

    // ---- the week view: one list per weekday, Monday (Qy_Aux) to Saturday
    // (Qy_Aux5); lines 5 and 6 bound the day (:data_ini, :data_fim)
    db::Query Qy_Aux, Qy_Aux1, Qy_Aux2, Qy_Aux3, Qy_Aux4, Qy_Aux5;
    db::QueryModel Ds_Aux, Ds_Aux1, Ds_Aux2, Ds_Aux3, Ds_Aux4, Ds_Aux5;
    QList<db::Query *> Listas_Semana() { return {&Qy_Aux, &Qy_Aux1, &Qy_Aux2, &Qy_Aux3, &Qy_Aux4, &Qy_Aux5}; }
    QList<db::QueryModel *> Modelos_Semana() { return {&Ds_Aux, &Ds_Aux1, &Ds_Aux2, &Ds_Aux3, &Ds_Aux4, &Ds_Aux5}; }
    // A doctor's working days: per date, its slots and free slots.
    db::Query Qy_agenda_medico;
    db::QueryModel Ds_agenda_medico;
    // Opens Qy_agenda_medico on the doctor's dates from De to Ate, both
    // whole days.
    void Abre_Agenda_Medico(int Cod_Medico, const QDate &De, const QDate &Ate);

    // ---- reports and the summaries of the agenda print (one empty line each
    // that the caller fills)
    db::Query Qy_Relatorio;
    db::Query Qy_resumo_convenios;
    db::Query Qy_resumo_formas_pag;

    // Writes one AGENDA row on `Trans` (Trans_up2 when none) and returns its
    // key: the key the insert itself returned, Cod_Agenda after an update,
    // -2 for an update without a key (nothing written). Dates on or before
    // 01/01/1900 are stored as NULL. When inserting an appointment for a
    // patient (code above 0, or -3), the exam rows held under
    // Cod_Agenda_Pendente (a key from Novo_Codigo_Pendente) move to the new
    // row. Commit commits that transaction (rolled back on an error, which
    // goes on to the caller); Atualizar clicks the main window's refresh.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Cod_Agenda, int Cod_Paciente, int Cod_Medico,
                      int Cod_Convenio, int Cod_Forma_Pag, double Valor, const QDateTime &Data,
                      const QDateTime &Data_Chegada, const QString &Compareceu, const QString &Primeira_Vez,
                      const QString &Pago, const QString &Descricao, int Cod_Situacao, const QString &Paciente,
                      const QString &Fones_Antigo, const QString &Fone, const QString &Celular, int Cod_Usuario,
                      db::Transaction *Trans = nullptr, int Cod_Agenda_Pendente = 0);

    // The highest COD_AGENDA of a patient code (0 when none). Kept for
    // readers; writers take their key from the insert.
    int get_max(int Cod_Paciente, db::Transaction *Trans = nullptr);

    // Rows of the doctor on that day, free slots included (one retry).
    int Verifica_Dia(int Cod_Medico, const QDate &Dia);

    // Deletes every AGENDA row of the doctor on the day and the exam rows of
    // those appointments, on `Trans` (Trans_Up when none). Without Commit the
    // caller commits or rolls back; with Commit an error rolls back (nothing
    // deleted) and false is returned.
    bool Renovar_Dia(bool Commit, int Cod_Medico, const QDate &Dia, db::Transaction *Trans = nullptr);

    // Writes one exam row of an appointment (no commit); returns its key
    // (Cod after an update).
    int Insere_Altera_Exame(bool Alterar, int Cod, int Cod_Agenda, int Cod_Exame, db::Transaction *Trans = nullptr);
    // Deletes the exams of an appointment and commits Trans_Up.
    void del_exames_agenda(int Cod_Agenda);

    // A temporary appointment key for exams added before the appointment is
    // written: unique across workstations, below every real and seed key.
    int Novo_Codigo_Pendente();

    // What the day view's buttons look like on a row of the list.
    struct Estado_Botoes
    {
        bool Comparecer = false, Transferir = false, Cancelar = false, Paciente = false, Alterar = false,
             Gerar_Recibo = false, Renovar_Dia = false, Imprimir_Consentimento = false;
        QString Legenda_Comparecer;  // "Confirmar" or "Não Confirmou"
        QString Dica_Comparecer;
    };
    // P: the row's patient code; Somente_Leitura: the read-only mode;
    // Calendario: the day view shows the calendar (not the search).
    static Estado_Botoes Regras_Botoes(int P, const QString &Compareceu, bool Somente_Leitura, bool Calendario);

    // The description column: the first line when longer than one character,
    // else the first two lines joined by a blank.
    static QString Descricao_Curta(const QString &Descricao);
    // The phones column: phone, then mobile (unless empty or "(  )"), else
    // the old phones.
    static QString Fones_Juntos(const QString &Fone, const QString &Celular, const QString &Fones_Antigo);

private:
    void criaSemana();  // the week view's statements (agenda/semana)
    db::Query &escrita(db::Query &q, db::Transaction *Trans);
    // The writers' transaction: Trans, or Trans_up2 when none.
    db::Transaction *transacao(db::Transaction *Trans);
};

extern TDmAgenda *DmAgenda;
