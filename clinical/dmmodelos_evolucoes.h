#pragma once
// Evolution models: the model lookup of the patient's information tabs, the
// list of the model frame and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmModelos_Evolucoes : public QObject
{
    Q_OBJECT
public:
    explicit TDmModelos_Evolucoes(QObject *parent = nullptr);
    ~TDmModelos_Evolucoes() override;

    db::Query Qy_modelos;  // the lookup, registered as "modelos_evolucoes"
    db::QueryModel Ds_modelos;
    db::Query Qy_Lista;    // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one model; returns its key, or -2 for an update without a key.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome, const QString &Texto,
                      db::LoadedRow *Carregado = nullptr);
};

extern TDmModelos_Evolucoes *DmModelos_Evolucoes;
