#include "clinical/dmtratamentos.h"
#include "core/shell/dmdb.h"

TDmTratamentos *DmTratamentos = nullptr;

TDmTratamentos::TDmTratamentos(QObject *parent) : QObject(parent), Qy_Tratamentos(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmTratamentos"));
    Qy_Tratamentos.setName(QStringLiteral("Qy_Tratamentos"));
    Qy_Tratamentos.setSqlLines({QStringLiteral("select *"), QStringLiteral("from tratamentos"), QStringLiteral("order by nome")});
}

TDmTratamentos::~TDmTratamentos()
{
    if (DmTratamentos == this)
        DmTratamentos = nullptr;
}
