#include "agenda/dmagenda.h"
#include "core/shell/dmdb.h"

TDmAgenda *DmAgenda = nullptr;

TDmAgenda::TDmAgenda(QObject *parent) : QObject(parent), Qy_Situacoes(&DmDB->Trans), Qy_formas_pag(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmAgenda"));
    Qy_Situacoes.setName(QStringLiteral("Qy_Situacoes"));
    Qy_Situacoes.setSqlLines({QStringLiteral("select cod_situacao, nome "), QStringLiteral("from agenda_situacoes"),
                              QStringLiteral("order by nome")});
    Qy_formas_pag.setName(QStringLiteral("Qy_formas_pag"));
    Qy_formas_pag.setSqlLines({QStringLiteral("select cod_forma_pagamento, nome "), QStringLiteral("from formas_pagamento"),
                               QStringLiteral("where cod_forma_pagamento > -1"), QStringLiteral("order by nome")});
}

TDmAgenda::~TDmAgenda()
{
    if (DmAgenda == this)
        DmAgenda = nullptr;
}
