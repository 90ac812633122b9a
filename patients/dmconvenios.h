#pragma once
#include "platform/db/query.h"
#include <QObject>

// Health plans: the lookup of plans (the seed row -1, no plan, left out) by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmConvenios : public QObject
{
    Q_OBJECT
public:
    explicit TDmConvenios(QObject *parent = nullptr);
    ~TDmConvenios() override;

    db::Query Qy_Convenios;
};

extern TDmConvenios *DmConvenios;
