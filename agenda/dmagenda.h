#pragma once
#include "platform/db/query.h"
#include <QObject>

// Appointments: the lookups of appointment situations and payment forms.
// Created at start-up; opening the lookups is the registry's business.
class TDmAgenda : public QObject
{
    Q_OBJECT
public:
    explicit TDmAgenda(QObject *parent = nullptr);
    ~TDmAgenda() override;

    db::Query Qy_Situacoes;
    db::Query Qy_formas_pag;
};

extern TDmAgenda *DmAgenda;
