#pragma once
// Medicines: the medicine lookup of the treatment dialog, the list of the
// medicine frame, the medicine search of the prescription dialog, the reading
// of one medicine by its key, and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>

namespace db { class LoadedRow; }

class TDmRemedios : public QObject
{
    Q_OBJECT
public:
    explicit TDmRemedios(QObject *parent = nullptr);
    ~TDmRemedios() override;

    db::Query Qy_Remedios;         // the lookup, registered as "remedios"
    db::QueryModel Ds_Remedios;
    db::Query Qy_Lista;            // the frame's list (line 3 filter, line 4 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Lista_Pesquisa;   // the prescription search (line 3 filter)
    db::QueryModel Ds_Lista_Pesquisa;
    db::Query Qy_Remedio;          // one medicine by COD_REMEDIO
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // The prescription search's filter from its fields (blank ones are left
    // out; Cod_Grupo at or below 0: any group). Every typed value is a bound
    // parameter; the current row number is kept when the list still reaches it.
    struct Pesquisa
    {
        QString Nome, Farmacologico, Forma_Apresentacao, Via_Uso;
        int Cod_Grupo = -1;
    };
    void Abre_Pesquisa(const Pesquisa &P);

    // Reads one medicine into Qy_Remedio; false when it no longer exists.
    bool Le_Remedio(int Cod_Remedio);

    // Writes one medicine; returns its key, or -2 for an update without a key.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Grupo, const QString &Nome,
                      const QString &Farmacologico, const QString &Forma_Apresentacao, const QString &Via_Uso,
                      const QString &Descricao_Medica, const QString &Descricao,
                      db::LoadedRow *Carregado = nullptr);
};

extern TDmRemedios *DmRemedios;
