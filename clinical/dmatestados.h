#pragma once
// Text templates: the template lookup of the text dialog, the list of the
// template frame and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmAtestados : public QObject
{
    Q_OBJECT
public:
    explicit TDmAtestados(QObject *parent = nullptr);
    ~TDmAtestados() override;

    db::Query Qy_Textos;   // the lookup, registered as "atestados"
    db::QueryModel Ds_Textos;
    db::Query Qy_Lista;    // the frame's list (line 2 filter, line 3 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one template; returns its key, or -2 for an update without a key.
    // An update with the dialog's loaded copy writes only what the user
    // changed, while the row still holds what was loaded there.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome, const QString &Atestado,
                      db::LoadedRow *Carregado = nullptr);
};

extern TDmAtestados *DmAtestados;
