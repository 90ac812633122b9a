#pragma once
#include "platform/db/query.h"
#include <QObject>

// Medicines: the lookup of medicines by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmRemedios : public QObject
{
    Q_OBJECT
public:
    explicit TDmRemedios(QObject *parent = nullptr);
    ~TDmRemedios() override;

    db::Query Qy_Remedios;
};

extern TDmRemedios *DmRemedios;
