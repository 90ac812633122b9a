#pragma once
#include <QString>

namespace db { class LoadedRow; class Query; class Transaction; }

// The doctors' weekly schedule templates belong to the appointment book; the
// users form edits them through this. The appointment book's template module
// gives itself here when it is made (and takes itself back when it goes), so
// the users form needs nothing of the appointment book's own.
class THorarios_Medico
{
public:
    virtual ~THorarios_Medico() = default;

    virtual db::Transaction &Transacao() = 0;
    virtual db::Query &Lista() = 0;           // template rows; SQL line 2 the filter, 3 the order
    virtual db::Query &Exames() = 0;          // exams of one template row
    virtual db::Query &Exclui_Exame() = 0;
    virtual db::Query &Filtrar_Exames() = 0;
    virtual db::Query &Observacao() = 0;

    // An alteration with the row as the form loaded it (Carregado) writes
    // only the columns the user changed, each while it still holds what was
    // loaded; a column another workstation changed too refuses it with
    // db::ChangedElsewhere (the copy refreshed).
    virtual int Insere_Altera(bool Commit, bool Alterar, int Cod, int Cod_Medico, int Hora_Final, int Hora_Inicial,
                              int Intervalo, int Min_Final, int Min_Inicial, const QString &Dia,
                              db::LoadedRow *Carregado = nullptr) = 0;
    virtual void Insere_Altera_Exame(bool Alterar, int Cod, int Cod_Opcao_Agenda, int Cod_Exame) = 0;
    virtual void Confirma_Pendentes(int Cod_Medico) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

// The one in use; null until the appointment book's module exists.
extern THorarios_Medico *Horarios_Medico;
