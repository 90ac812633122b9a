#pragma once
#include "platform/db/query.h"
#include <QObject>

// Medicine groups: the lookup of groups by name.
// Created at start-up; opening the lookups is the registry's business.
class TDm_Grupos : public QObject
{
    Q_OBJECT
public:
    explicit TDm_Grupos(QObject *parent = nullptr);
    ~TDm_Grupos() override;

    db::Query Qy_Grupos;
};

extern TDm_Grupos *Dm_Grupos;
