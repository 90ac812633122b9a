#pragma once
// Medicine groups: the group lookup of every group picker, the list of the
// group frame and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDm_Grupos : public QObject
{
    Q_OBJECT
public:
    explicit TDm_Grupos(QObject *parent = nullptr);
    ~TDm_Grupos() override;

    db::Query Qy_Grupos;   // the lookup, registered as "grupo_remedios"
    db::QueryModel Ds_Grupos;
    db::Query Qy_Lista;    // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one group; returns its key, or -2 for an update without a key.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Grupo,
                      db::LoadedRow *Carregado = nullptr);
};

extern TDm_Grupos *Dm_Grupos;
