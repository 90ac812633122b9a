#include "clinical/dm_grupos.h"
#include "core/shell/dmdb.h"

TDm_Grupos *Dm_Grupos = nullptr;

TDm_Grupos::TDm_Grupos(QObject *parent) : QObject(parent), Qy_Grupos(&DmDB->Trans)
{
    setObjectName(QStringLiteral("Dm_Grupos"));
    Qy_Grupos.setName(QStringLiteral("Qy_Grupos"));
    Qy_Grupos.setSqlLines({QStringLiteral("select cod_grupo, grupo"), QStringLiteral("from grupo_remedios"), QStringLiteral("order by grupo")});
}

TDm_Grupos::~TDm_Grupos()
{
    if (Dm_Grupos == this)
        Dm_Grupos = nullptr;
}
