#include "clinical/dmremedios.h"
#include "core/shell/dmdb.h"

TDmRemedios *DmRemedios = nullptr;

TDmRemedios::TDmRemedios(QObject *parent) : QObject(parent), Qy_Remedios(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmRemedios"));
    Qy_Remedios.setName(QStringLiteral("Qy_Remedios"));
    Qy_Remedios.setSqlLines({QStringLiteral("select cod_remedio, nome"), QStringLiteral("from REMEDIOS"), QStringLiteral("order by nome")});
}

TDmRemedios::~TDmRemedios()
{
    if (DmRemedios == this)
        DmRemedios = nullptr;
}
