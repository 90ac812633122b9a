#pragma once
#include "platform/db/query.h"
#include <QObject>

// Treatments: the lookup of treatments by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmTratamentos : public QObject
{
    Q_OBJECT
public:
    explicit TDmTratamentos(QObject *parent = nullptr);
    ~TDmTratamentos() override;

    db::Query Qy_Tratamentos;
};

extern TDmTratamentos *DmTratamentos;
