#pragma once
#include "platform/db/query.h"
#include <QObject>

// Text templates: the lookup of templates by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmAtestados : public QObject
{
    Q_OBJECT
public:
    explicit TDmAtestados(QObject *parent = nullptr);
    ~TDmAtestados() override;

    db::Query Qy_Textos;
};

extern TDmAtestados *DmAtestados;
