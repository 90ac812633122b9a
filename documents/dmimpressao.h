#pragma once
#include "platform/db/query.h"
#include <QObject>

// Print models: the lookup of models by name.
// Created at start-up; opening the lookups is the registry's business.
class TdmImpressao : public QObject
{
    Q_OBJECT
public:
    explicit TdmImpressao(QObject *parent = nullptr);
    ~TdmImpressao() override;

    db::Query qy_modelos;
};

extern TdmImpressao *dmImpressao;
