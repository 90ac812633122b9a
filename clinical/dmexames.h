#pragma once
// The exam catalogue's data: the list of its frame, the exam lookup of every
// exam picker, the exam names of an exam set, and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmExames : public QObject
{
    Q_OBJECT
public:
    // The fixed default exam: first in every exam lookup, never in the list.
    static constexpr int COD_EXAME_PADRAO = 1;

    explicit TDmExames(QObject *parent = nullptr);
    ~TDmExames() override;

    db::Query Qy_Lista;               // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Exames;              // exam 1, then the others by name
    db::QueryModel Ds_Exames;
    db::Query Qy_Get_Exames_Selecao;  // names of one exam set (line 3 condition)
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one exam; returns its key, or -2 for an update without a key.
    // An update with the dialog's loaded copy writes only what the user
    // changed, while the row still holds what was loaded there.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome, int Sms,
                      bool Agendar_Vorn, bool Lembrete_Email, db::LoadedRow *Carregado = nullptr);
};

extern TDmExames *DmExames;
