#pragma once
// Exam sets: the list of the set frame, the set lookup of the exam request,
// and the writer of the set row.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmSelecao_Exames : public QObject
{
    Q_OBJECT
public:
    explicit TDmSelecao_Exames(QObject *parent = nullptr);
    ~TDmSelecao_Exames() override;

    db::Query Qy_Lista;     // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Selecoes;  // the lookup, registered as "Selecao_exames"
    db::QueryModel Ds_Selecoes;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one set row; returns its key, or -2 for an update without a key.
    // Qy_Ins and Qy_Up run on Trans_Up; the set dialog moves them onto its
    // exams' transaction so that the set and its exams commit together.
    // An update with a loaded copy writes the name only while the row still
    // holds the name loaded.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Exame,
                      db::LoadedRow *Carregado = nullptr);
};

extern TDmSelecao_Exames *DmSelecao_Exames;
