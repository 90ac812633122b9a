#include "clinical/dmselecao_exames.h"
#include "core/shell/dmdb.h"

TDmSelecao_Exames *DmSelecao_Exames = nullptr;

TDmSelecao_Exames::TDmSelecao_Exames(QObject *parent) : QObject(parent), Qy_Selecoes(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmSelecao_Exames"));
    Qy_Selecoes.setName(QStringLiteral("Qy_Selecoes"));
    Qy_Selecoes.setSqlLines({QStringLiteral("select cod_selecao, exame"), QStringLiteral("from SELECAO_EXAMES"), QStringLiteral("order by exame")});
}

TDmSelecao_Exames::~TDmSelecao_Exames()
{
    if (DmSelecao_Exames == this)
        DmSelecao_Exames = nullptr;
}
