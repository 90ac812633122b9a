#pragma once
#include "platform/db/query.h"
#include <QObject>

// Patients: the lookup of registered patients (code above 0) by name.
// Line 2 is left empty for a caller's filter.
// Created at start-up; opening the lookups is the registry's business.
class TDmPacientes : public QObject
{
    Q_OBJECT
public:
    explicit TDmPacientes(QObject *parent = nullptr);
    ~TDmPacientes() override;

    db::Query Qy_Pacientes;
};

extern TDmPacientes *DmPacientes;
