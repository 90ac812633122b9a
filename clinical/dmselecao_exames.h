#pragma once
#include "platform/db/query.h"
#include <QObject>

// Exam sets: the lookup of sets by name.
// Created at start-up; opening the lookups is the registry's business.
class TDmSelecao_Exames : public QObject
{
    Q_OBJECT
public:
    explicit TDmSelecao_Exames(QObject *parent = nullptr);
    ~TDmSelecao_Exames() override;

    db::Query Qy_Selecoes;
};

extern TDmSelecao_Exames *DmSelecao_Exames;
