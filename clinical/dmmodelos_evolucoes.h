#pragma once
#include "platform/db/query.h"
#include <QObject>

// Evolution models: the lookup of models by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmModelos_Evolucoes : public QObject
{
    Q_OBJECT
public:
    explicit TDmModelos_Evolucoes(QObject *parent = nullptr);
    ~TDmModelos_Evolucoes() override;

    db::Query Qy_modelos;
};

extern TDmModelos_Evolucoes *DmModelos_Evolucoes;
