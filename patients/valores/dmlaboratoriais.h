#pragma once
// The catalogues of measured values: laboratory tests ("LABORATORIAIS",
// maintained by the administrators' dialog) and physical-examination items
// ("FISICOS", shipped with the database).
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include <QObject>

class TDmLaboratoriais : public QObject
{
    Q_OBJECT
public:
    explicit TDmLaboratoriais(QObject *parent = nullptr);
    ~TDmLaboratoriais() override;

    // The test dialog's pending unit of work, its own: nothing else
    // commits or rolls back its additions, deletions and moves.
    db::Transaction Trans_Laboratoriais;
    db::Query Qy_Lista;  // cod_laboratorial, nome, ordem; line 2 free; by ordem
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_get_ordem;
    db::Query Qy_up_ordem;

    // Adds a test after the last one (pending).
    void Insere(const QString &Nome);
    // Whether a test has this name, as the pending unit of work sees it.
    bool Existe(const QString &Nome);
    // Deletes a test and every patient value of it (pending).
    void Exclui(int Codigo);
    // Gives a test another place in the order (pending).
    void Altera_Ordem(int Codigo, int Ordem);
};

class TDmFisicos : public QObject
{
    Q_OBJECT
public:
    explicit TDmFisicos(QObject *parent = nullptr);
    ~TDmFisicos() override;

    db::Query Qy_Lista;  // cod_fisico, nome, ordem; line 2 free; by ordem
    db::QueryModel Ds_Lista;
};

extern TDmLaboratoriais *DmLaboratoriais;
extern TDmFisicos *DmFisicos;
