#include "clinical/dmmodelos_evolucoes.h"
#include "core/shell/dmdb.h"

TDmModelos_Evolucoes *DmModelos_Evolucoes = nullptr;

TDmModelos_Evolucoes::TDmModelos_Evolucoes(QObject *parent) : QObject(parent), Qy_modelos(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmModelos_Evolucoes"));
    Qy_modelos.setName(QStringLiteral("Qy_modelos"));
    Qy_modelos.setSqlLines({QStringLiteral("select *"), QStringLiteral("from modelos_evolucoes"), QStringLiteral("order by nome")});
}

TDmModelos_Evolucoes::~TDmModelos_Evolucoes()
{
    if (DmModelos_Evolucoes == this)
        DmModelos_Evolucoes = nullptr;
}
