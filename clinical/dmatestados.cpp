/*
 * Holds the queries of the text templates in table atestados. The lookup and the frame's list read
 * on DmDB->Trans. The insert and the update write on DmDB->Trans_Up, and Insere_Altera drives them
 * through Insere_Altera_Registro with key column COD_ATESTADO.
 */
#include "clinical/dmatestados.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"

TDmAtestados *DmAtestados = nullptr;

TDmAtestados::TDmAtestados(QObject *parent)
    : QObject(parent), Qy_Textos(&DmDB->Trans), Ds_Textos(&Qy_Textos), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista),
      Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmAtestados"));
    Qy_Textos.setName(QStringLiteral("Qy_Textos"));
    // Selects the name before the key, ordered by name, for the template lookup.
    Qy_Textos.setSqlLines({QStringLiteral("select nome, cod_atestado"), QStringLiteral("from atestados"), QStringLiteral("order by nome")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    // The third line is empty so the frame's where clause can go between from and order by.
    Qy_Lista.setSqlLines({QStringLiteral("select cod_atestado, nome"), QStringLiteral("from atestados"), QString(),
                          QStringLiteral("order by nome")});
    Qy_Lista.fieldMeta(QStringLiteral("COD_ATESTADO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome do Texto");

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    // The insert returns COD_ATESTADO itself, so the new key needs no separate read.
    Qy_Ins.setSqlLines({QStringLiteral("insert into atestados  ( NOME, ATESTADO)"), QStringLiteral("values (  :NOME, :ATESTADO)"),
                        QStringLiteral("returning COD_ATESTADO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update ATESTADOS set NOME =:NOME, ATESTADO =:ATESTADO"),
                       QStringLiteral("where COD_ATESTADO =:COD_ATESTADO ")});
}

TDmAtestados::~TDmAtestados()
{
    if (DmAtestados == this)
        DmAtestados = nullptr;
}

int TDmAtestados::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome,
                                const QString &Atestado, db::LoadedRow *Carregado)
{
    // The names NOME and ATESTADO match the parameters of both Qy_Ins and Qy_Up.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("ATESTADOS"), QStringLiteral("COD_ATESTADO"), Atualizar,
                                  Commit, Alterar, Codigo,
                                  {{QStringLiteral("NOME"), Nome}, {QStringLiteral("ATESTADO"), Atestado}}, Carregado);
}
