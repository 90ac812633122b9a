/*
 * Runs the treatment dialog's work on DmDB->Trans_up2. While a treatment is being created,
 * Insere_remedio adds its medicine rows under key 0 and Abre_Itens lists them. Insere_Altera then
 * writes the treatment as one unit: an update goes through Grava_Alteracao with a parent check,
 * and an insert takes the new key and moves the key-0 rows onto it. After the unit it refreshes
 * frames and lookups. Remedios_Do_Tratamento reads a saved treatment's medicine keys on
 * DmDB->Trans for a prescription.
 */
#include "clinical/dmtratamentos.h"
#include "clinical/unidade_trabalho.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"

TDmTratamentos *DmTratamentos = nullptr;

// Qy_itens shares Trans_up2 with the writers, so the dialog's list shows rows that are not yet
// committed.
TDmTratamentos::TDmTratamentos(QObject *parent)
    : QObject(parent), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista), Qy_Ins(&DmDB->Trans_up2), Qy_Up(&DmDB->Trans_up2),
      Qy_up_cod_tratamento(&DmDB->Trans_up2), Qy_ins_remedio(&DmDB->Trans_up2), Qy_itens(&DmDB->Trans_up2),
      Ds_itens(&Qy_itens), Qy_Tratamentos(&DmDB->Trans), Ds_Tratamentos(&Qy_Tratamentos), Qy_get_remedios(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmTratamentos"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setSqlLines({QStringLiteral("select  * "), QStringLiteral("from tratamentos "), QString(), QStringLiteral("order by nome")});
    Qy_Lista.fieldMeta(QStringLiteral("COD_TRATAMENTO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome");

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into tratamentos (nome)"), QStringLiteral("values (:nome)"),
                        QStringLiteral("returning cod_tratamento")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update tratamentos"), QStringLiteral("set  nome = :nome"),
                       QStringLiteral("where (cod_tratamento = :cod_tratamento)")});
    Qy_up_cod_tratamento.setName(QStringLiteral("Qy_up_cod_tratamento"));
    // Moves every row still under key 0 in this transaction to the key given.
    Qy_up_cod_tratamento.setSqlLines({QStringLiteral("update tratamentos_remedios"), QStringLiteral("set  cod_tratamento=:cod_tratamento"),
                                      QStringLiteral("where cod_tratamento = 0")});
    Qy_ins_remedio.setName(QStringLiteral("Qy_ins_remedio"));
    Qy_ins_remedio.setSqlLines({QStringLiteral("insert into tratamentos_remedios (cod_tratamento, cod_remedio)"),
                                QStringLiteral("values (:cod_tratamento, :cod_remedio)"), QStringLiteral("returning cod")});
    Qy_itens.setName(QStringLiteral("Qy_itens"));
    Qy_itens.setSqlLines({QStringLiteral("select tr.cod, r.nome"), QStringLiteral("from tratamentos_remedios tr, remedios r"),
                          QStringLiteral("where tr.cod_remedio=r.cod_remedio"),
                          QStringLiteral("and     tr.cod_tratamento=:cod_tratamento"), QStringLiteral("order by r.nome")});
    Qy_itens.fieldMeta(QStringLiteral("COD")).visible = false;
    Qy_itens.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Remédio");

    Qy_Tratamentos.setName(QStringLiteral("Qy_Tratamentos"));
    Qy_Tratamentos.setSqlLines({QStringLiteral("select *"), QStringLiteral("from tratamentos"), QStringLiteral("order by nome")});
    // The medicines travel by key: a name shared by two medicines never
    // brings the other one's route and instructions.
    Qy_get_remedios.setName(QStringLiteral("Qy_get_remedios"));
    // tr.cod breaks ties between equal names, so repeats come back in the order they were added.
    Qy_get_remedios.setSqlLines({QStringLiteral("select r.nome as remedio, r.cod_remedio"),
                                 QStringLiteral("from tratamentos_remedios tr, remedios r"),
                                 QStringLiteral("where tr.cod_remedio=r.cod_remedio"),
                                 QStringLiteral("and     tr.cod_tratamento=:cod_tratamento"),
                                 QStringLiteral("order by r.nome, tr.cod")});
}

TDmTratamentos::~TDmTratamentos()
{
    if (DmTratamentos == this)
        DmTratamentos = nullptr;
}

int TDmTratamentos::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome,
                                  db::LoadedRow *Carregado)
{
    // Returns before any transaction work is started.
    if (Alterar && Codigo <= 0)
        return -2;
    // The lambda's writes form one unit on Trans_up2, with Commit passed along.
    Grava_Em_Unidade(DmDB->Trans_up2, Commit, [&] {
        if (Alterar) {
            // Gets the loaded copy, the key and the NOME pair; the lambda below is the write, and
            // the result tells whether the update went through.
            const bool gravou = Grava_Alteracao(Carregado, &DmDB->Trans_up2, QStringLiteral("COD_TRATAMENTO"), Codigo,
                                                {{QStringLiteral("NOME"), Nome}}, [&] {
                Qy_Up.close();
                Qy_Up.setParam(QStringLiteral("nome"), Nome);
                Qy_Up.setParam(QStringLiteral("cod_tratamento"), Codigo);
                Qy_Up.execSql();
                Confirma_Alteracao(Qy_Up);
            });
            // Its medicines are written with it: a treatment deleted elsewhere takes none.
            if (!gravou)
                Confirma_Pai(DmDB->Trans_up2, QStringLiteral("TRATAMENTOS"), QStringLiteral("COD_TRATAMENTO"), Codigo);
            return;
        }
        Qy_Ins.close();
        Qy_Ins.setParam(QStringLiteral("nome"), Nome);
        Qy_Ins.execSql();
        // Read before close, from the returning clause.
        const int novo = Qy_Ins.field(QStringLiteral("cod_tratamento")).asInteger();
        Qy_Ins.close();
        // Only this transaction's own rows carry 0: nobody commits rows of a
        // treatment that is still being created.
        Qy_up_cod_tratamento.close();
        // Example: two medicines added during creation sit under 0; if the insert returns 57, both
        // rows move to 57.
        Qy_up_cod_tratamento.setParam(QStringLiteral("cod_tratamento"), novo);
        Qy_up_cod_tratamento.execSql();
        // Codigo is captured by reference, so the new key is what the call returns.
        Codigo = novo;
    });
    // Only the update path has a loaded copy to mark as written.
    if (Alterar)
        Gravado(Carregado);
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    // A committed write reaches the other workstations' lookups too.
    if (FUtil && Commit)
        FUtil->Combo_Alterado(QStringLiteral("TRATAMENTOS"));
    else if (FUtil)
        FUtil->SQL_Open_Combos(QStringLiteral("TRATAMENTOS"));
    return Codigo;
}

int TDmTratamentos::Insere_remedio(int Cod_Remedio, int Cod_Tratamento)
{
    Qy_ins_remedio.close();
    // Any key below 0 becomes 0, the treatment still being created. Example: (12, -1) writes the
    // row (0, 12).
    Qy_ins_remedio.setParam(QStringLiteral("cod_tratamento"), qMax(0, Cod_Tratamento));
    Qy_ins_remedio.setParam(QStringLiteral("cod_remedio"), Cod_Remedio);
    Qy_ins_remedio.execSql();
    const int cod = Qy_ins_remedio.field(QStringLiteral("cod")).asInteger();
    Qy_ins_remedio.close();
    return cod;
}

void TDmTratamentos::Abre_Itens(int Cod_Tratamento)
{
    Qy_itens.close();
    // The same clamp as Insere_remedio, so a new treatment lists its pending rows.
    Qy_itens.setParam(QStringLiteral("cod_tratamento"), qMax(0, Cod_Tratamento));
    Qy_itens.open();
}

QList<int> TDmTratamentos::Remedios_Do_Tratamento(int Cod_Tratamento)
{
    QList<int> out;
    // A key of 0 or less gives an empty list without a query.
    if (Cod_Tratamento <= 0)
        return out;
    Qy_get_remedios.close();
    Qy_get_remedios.setParam(QStringLiteral("cod_tratamento"), Cod_Tratamento);
    Qy_get_remedios.open();
    // One key per row in query order, so a medicine listed twice appears twice.
    for (Qy_get_remedios.first(); !Qy_get_remedios.eof(); Qy_get_remedios.next())
        out << Qy_get_remedios.field(QStringLiteral("cod_remedio")).asInteger();
    Qy_get_remedios.close();
    return out;
}
