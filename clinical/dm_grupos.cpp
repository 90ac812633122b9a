/*
 * Holds the queries of the medicine groups in table grupo_remedios. Two readers work on
 * DmDB->Trans: a lookup ordered by name and the frame's list. An insert and an update work on
 * DmDB->Trans_Up, and Insere_Altera hands them to Insere_Altera_Registro with the table, the key
 * column and the single grupo value.
 */
#include "clinical/dm_grupos.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"

TDm_Grupos *Dm_Grupos = nullptr;

TDm_Grupos::TDm_Grupos(QObject *parent)
    : QObject(parent), Qy_Grupos(&DmDB->Trans), Ds_Grupos(&Qy_Grupos), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista),
      Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("Dm_Grupos"));
    Qy_Grupos.setName(QStringLiteral("Qy_Grupos"));
    Qy_Grupos.setSqlLines({QStringLiteral("select cod_grupo, grupo"), QStringLiteral("from grupo_remedios"), QStringLiteral("order by grupo")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    // The empty third line is left for the frame's filter, between the from clause and the order
    // by.
    Qy_Lista.setSqlLines({QStringLiteral("select cod_grupo, grupo"), QStringLiteral("from grupo_remedios"), QString(),
                          QStringLiteral("order by grupo")});
    // The key stays in the rows but is hidden from the grid, so only the labelled name shows.
    Qy_Lista.fieldMeta(QStringLiteral("COD_GRUPO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("GRUPO")).displayLabel = QStringLiteral("Nome do Grupo de Remédios");

    // The key comes back from the insert itself: several workstations insert
    // into the same table.
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into grupo_remedios (grupo) "), QStringLiteral("values (:grupo)"),
                        QStringLiteral("returning COD_GRUPO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update grupo_remedios set grupo =:grupo"), QStringLiteral("where COD_GRUPO=:COD_GRUPO")});
}

TDm_Grupos::~TDm_Grupos()
{
    if (Dm_Grupos == this)
        Dm_Grupos = nullptr;
}

int TDm_Grupos::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Grupo,
                              db::LoadedRow *Carregado)
{
    // The value's name grupo matches the :grupo parameter of both Qy_Ins and Qy_Up.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("GRUPO_REMEDIOS"), QStringLiteral("COD_GRUPO"), Atualizar,
                                  Commit, Alterar, Codigo, {{QStringLiteral("grupo"), Grupo}}, Carregado);
}
