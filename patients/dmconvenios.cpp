#include "patients/dmconvenios.h"
#include "core/shell/dmdb.h"

TDmConvenios *DmConvenios = nullptr;

TDmConvenios::TDmConvenios(QObject *parent) : QObject(parent), Qy_Convenios(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmConvenios"));
    Qy_Convenios.setName(QStringLiteral("Qy_Convenios"));
    Qy_Convenios.setSqlLines({QStringLiteral("select cod_convenio, convenio"), QStringLiteral("from convenios"), QStringLiteral("where cod_convenio >= 0"), QStringLiteral("order by convenio")});
}

TDmConvenios::~TDmConvenios()
{
    if (DmConvenios == this)
        DmConvenios = nullptr;
}
