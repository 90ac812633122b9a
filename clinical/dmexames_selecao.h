#pragma once
// The exams of one exam set, on a transaction of their own: the set dialog's
// pending unit of work. A set that is being created owns its exams under the
// set key 0 inside this transaction only, so another workstation never sees
// them; the confirmation writes the set, moves them to its key and commits
// once.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmExames_Selecao : public QObject
{
    Q_OBJECT
public:
    explicit TDmExames_Selecao(QObject *parent = nullptr);
    ~TDmExames_Selecao() override;

    db::Transaction Trans_Exames;
    db::Query Qy_Lista;  // the exams of the set :COD_SELECAO by name
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one exam row of a set; returns its key, or -2 for an update
    // without a key.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Exame, int Cod_Selecao_Exame);
    // The set dialog's confirmation: writes the set row (its key from its own
    // insert) and moves the pending exams of a new set to that key, all on
    // Trans_Exames, committed once. Returns the set's key, or -2 for an
    // update without a key. On an error the pending exams stay pending and
    // the error goes on to the caller.
    //
    // An update with the dialog's loaded copy writes the name only when the
    // user changed it, and only while the row still holds the name loaded:
    // otherwise db::ChangedElsewhere, nothing written, the exams still
    // pending. A set deleted elsewhere gets none of them.
    int Grava_Selecao(bool Atualizar, bool Alterar, int Codigo, const QString &Nome,
                      db::LoadedRow *Carregado = nullptr);
    // Lists the exams of a set (0: the set being created).
    void Abre_Lista(int Cod_Selecao);
    // Whether the set already holds the exam, pending rows included.
    bool Contem_Exame(int Cod_Selecao, int Cod_Exame);
};

extern TDmExames_Selecao *DmExames_Selecao;
