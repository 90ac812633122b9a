#pragma once
// Health plans (CONVENIOS): the list of their frame, the lookup of every plan
// picker, the writer and the merge of a duplicate plan into the right one.
// Patients keep a plan's NAME, appointments its key: a rename rewrites the
// patients' name, a merge both.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>
#include <optional>

class QComboBox;
namespace db { class LoadedRow; }

class TDmConvenios : public QObject
{
    Q_OBJECT
public:
    // The name passed as the former name of a plan being created: no plan bears it.
    static const QString Sem_Nome_Antigo;

    explicit TDmConvenios(QObject *parent = nullptr);
    ~TDmConvenios() override;

    db::Query Qy_Lista;       // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Convenios;   // lookup "Convenios": every plan but the seed row -1
    db::QueryModel Ds_convenios;
    db::Query Qy_convenios2;  // carregar_combo
    db::Query Qy_Ins;         // returns COD_CONVENIO
    db::Query Qy_Up;
    db::Query Qy_trocar1;     // appointments of the wrong plan to the right one
    db::Query Qy_trocar2;     // patients of the wrong plan's name to the right one's

    // Writes one plan and returns its key (-2: Alterar without a key). An
    // update also renames the plan in every patient (key above 0) that bore
    // Convenio_Antigo, in the same transaction. The writes go on Transacao
    // (Trans_Up when none); with Commit they are committed at once, and an
    // error rolls them back and goes on to the caller.
    //
    // With the dialog's loaded copy the rename is conditional: the name is
    // written only while the row still holds the name loaded (after a
    // refusal, the name the user was shown as stored elsewhere), and the
    // patients then follow from THAT name, the one the row held, whatever
    // Convenio_Antigo says. A plan renamed elsewhere meanwhile refuses the
    // rename with db::ChangedElsewhere, and no patient is moved.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Convenio,
                      const QString &Convenio_Antigo, db::Transaction *Transacao = nullptr,
                      db::LoadedRow *Carregado = nullptr);

    // The key of the plan (seed row -1 not counted) named exactly Convenio, -1 when none.
    int Codigo_Convenio(const QString &Convenio, db::Transaction *Transacao = nullptr);
    // The name of the plan of that key as it is stored now; none when no
    // such plan is left (deleted, or merged into another).
    std::optional<QString> Nome_Convenio(int Codigo, db::Transaction *Transacao = nullptr);

    // Replaces the combo's items with the plans (by name), each with its key,
    // so a plan chosen there is known by it (ui::typeAheadKey); the text
    // shown stays.
    void carregar_combo(QComboBox *Combo);

    // Folds the plan Errado into Certo: its appointments and the patients
    // bearing its name move to Certo and, with Excluir, it is deleted. One
    // transaction: all or nothing; an error rolls back and goes on.
    void Corrige(int Errado, int Certo, bool Excluir);
};

extern TDmConvenios *DmConvenios;
