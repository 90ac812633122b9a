#pragma once
// Treatments and their medicines. The treatment dialog's unit of work is
// Trans_up2: a treatment being created owns its medicine rows under the
// treatment key 0 inside that uncommitted transaction only; the confirmation
// writes the treatment, moves its rows to the new key and commits once.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmTratamentos : public QObject
{
    Q_OBJECT
public:
    explicit TDmTratamentos(QObject *parent = nullptr);
    ~TDmTratamentos() override;

    db::Query Qy_Lista;              // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;                // Trans_up2
    db::Query Qy_Up;                 // Trans_up2
    db::Query Qy_up_cod_tratamento;  // rows of key 0 moved to the new treatment (Trans_up2)
    db::Query Qy_ins_remedio;        // Trans_up2
    db::Query Qy_itens;              // the medicines of :cod_tratamento (Trans_up2)
    db::QueryModel Ds_itens;
    db::Query Qy_Tratamentos;        // the lookup, registered as "tratamentos"
    db::QueryModel Ds_Tratamentos;
    db::Query Qy_get_remedios;       // the medicines of :cod_tratamento for a prescription

    // Writes the treatment with every pending change of its medicines in one
    // commit of Trans_up2; a new treatment's key comes from its own insert.
    // Returns the key, or -2 for an update without a key. On an error nothing
    // of this call stays (the pending medicine rows stay pending) and the
    // error goes on to the caller.
    //
    // An update with the dialog's loaded copy writes the name only when the
    // user changed it, and only while the row still holds the name loaded:
    // otherwise db::ChangedElsewhere, nothing written, the medicines still
    // pending. A treatment deleted elsewhere gets none of them.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome,
                      db::LoadedRow *Carregado = nullptr);
    // One medicine row for the treatment (0: the one being created), pending
    // on Trans_up2; returns its key.
    int Insere_remedio(int Cod_Remedio, int Cod_Tratamento);
    void Abre_Itens(int Cod_Tratamento);
    // The medicine keys of a treatment, by medicine name, repeats kept.
    QList<int> Remedios_Do_Tratamento(int Cod_Tratamento);
};

extern TDmTratamentos *DmTratamentos;
