#include "patients/dmpacientes.h"
#include "core/shell/dmdb.h"

TDmPacientes *DmPacientes = nullptr;

TDmPacientes::TDmPacientes(QObject *parent) : QObject(parent), Qy_Pacientes(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmPacientes"));
    Qy_Pacientes.setName(QStringLiteral("Qy_Pacientes"));
    Qy_Pacientes.setSqlLines({QStringLiteral("select cod, nome"), QStringLiteral("from pacientes where cod>0"), QString(), QStringLiteral("order by nome")});
}

TDmPacientes::~TDmPacientes()
{
    if (DmPacientes == this)
        DmPacientes = nullptr;
}
