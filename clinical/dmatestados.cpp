#include "clinical/dmatestados.h"
#include "core/shell/dmdb.h"

TDmAtestados *DmAtestados = nullptr;

TDmAtestados::TDmAtestados(QObject *parent) : QObject(parent), Qy_Textos(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmAtestados"));
    Qy_Textos.setName(QStringLiteral("Qy_Textos"));
    Qy_Textos.setSqlLines({QStringLiteral("select nome, cod_atestado"), QStringLiteral("from atestados"), QStringLiteral("order by nome")});
}

TDmAtestados::~TDmAtestados()
{
    if (DmAtestados == this)
        DmAtestados = nullptr;
}
