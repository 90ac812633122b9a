/*
 * Holds the query that lists every model ordered by name, on DmDB's shared transaction;
 * destruction clears the global pointer when it refers to this object.
 */
#include "documents/dmimpressao.h"
#include "core/shell/dmdb.h"

TdmImpressao *dmImpressao = nullptr;

TdmImpressao::TdmImpressao(QObject *parent) : QObject(parent), qy_modelos(&DmDB->Trans)
{
    setObjectName(QStringLiteral("dmImpressao"));
    qy_modelos.setName(QStringLiteral("qy_modelos"));
    qy_modelos.setSqlLines({QStringLiteral("select * from modelos"), QStringLiteral("order by nome")});
}

TdmImpressao::~TdmImpressao()
{
    if (dmImpressao == this)
        dmImpressao = nullptr;
}
