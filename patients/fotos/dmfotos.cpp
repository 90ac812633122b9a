#include "patients/fotos/dmfotos.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "patients/dmpacientes.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"
#include <QFile>

TDmFotos *DmFotos = nullptr;

TDmFotos *Cria_DmFotos()
{
    if (!DmFotos)
        DmFotos = new TDmFotos(DmPacientes);
    return DmFotos;
}

TDmFotos::TDmFotos(QObject *parent) : QObject(parent), Ds_Lista(&Qy_Lista)
{
    setObjectName(QStringLiteral("DmFotos"));
    db::Transaction *pend = DmPacientes ? &DmPacientes->Trans_Exames_Pacientes : nullptr;
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setTransaction(pend);
    Qy_Lista.setSqlLines({QStringLiteral("select cod, cod_paciente from fotos where cod_paciente = :cod_paciente"),
                          QString(), QStringLiteral("order by cod")});
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setTransaction(pend);
    Qy_Ins.setSql(QStringLiteral("insert into fotos (cod_paciente) values (:COD_PACIENTE) returning cod"));
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setTransaction(pend);
    Qy_Up.setSql(QStringLiteral("update fotos set cod_paciente = :COD_PACIENTE where cod = :COD"));
    Qy_Del.setName(QStringLiteral("Qy_Del"));
    Qy_Del.setTransaction(pend);
    Qy_Del.setSql(QStringLiteral("delete from fotos where cod = :COD"));
}

TDmFotos::~TDmFotos()
{
    if (DmFotos == this)
        DmFotos = nullptr;
}

QString TDmFotos::Arquivo_Foto(int Codigo)
{
    const QString pasta = session().Pasta_Dados();
    return pasta + QStringLiteral("f") + QString::number(Codigo) + QStringLiteral(".jpg");
}

int TDmFotos::Insere_Altera(bool, bool Commit, bool Alterar, int Codigo, int Cod_Paciente)
{
    if (Alterar && Codigo <= 0)
        return -2;
    // Several workstations add photographs at once: the key is the one this
    // insert got, never the table's highest.
    // Committed at once on a transaction of its own (a photograph of a saved
    // patient): the form's pending rows do not go with it.
    const Valores_Registro valores{{QStringLiteral("COD_PACIENTE"), Cod_Paciente}};
    db::Query &q = Alterar ? Qy_Up : Qy_Ins;
    Codigo = Commit ? TDmPacientes::writeChildRowCommitted(q, Alterar, Codigo, QStringLiteral("COD"), valores)
                    : TDmPacientes::writeChildRow(q, Alterar, Codigo, QStringLiteral("COD"), valores);
    if (FUtil)
        FUtil->SQL_Open_Combos(QStringLiteral("FOTOS"));
    return Codigo;
}

int TDmFotos::Insere_Com_Arquivo(int Cod_Paciente, bool Commit, const std::function<bool(int)> &Coloca)
{
    const Valores_Registro valores{{QStringLiteral("COD_PACIENTE"), Cod_Paciente}};
    if (!Commit) {
        const int cod = TDmPacientes::writeChildRow(Qy_Ins, false, -1, QStringLiteral("COD"), valores);
        if (Coloca(cod))
            return cod;
        TDmPacientes::writeChildRow(Qy_Del, true, cod, QStringLiteral("COD"), {});
        return -1;
    }
    // On a short transaction of its own: the form's pending rows do not go
    // with it. An error leaves through the transaction's destructor, which
    // rolls back.
    db::Transaction tr(&DmDB->Db);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    q.setName(Qy_Ins.name());
    q.setSql(Qy_Ins.sqlText());
    tr.start();
    const int cod = TDmPacientes::writeChildRow(q, false, -1, QStringLiteral("COD"), valores);
    if (!Coloca(cod)) {
        tr.rollback();
        return -1;
    }
    tr.commit();
    return cod;
}

QList<int> TDmFotos::Lista(int Cod_Paciente)
{
    Qy_Lista.close();
    // Code 0 is every unsaved patient's: only this unit of work's rows are ours.
    // Rewritten only when it changes, which prepares the statement again.
    const QString propria = Cod_Paciente == 0 ? QStringLiteral("and rdb$record_version = current_transaction") : QString();
    if (Qy_Lista.sqlLine(1) != propria)
        Qy_Lista.setSqlLine(1, propria);
    Qy_Lista.setParam(QStringLiteral("cod_paciente"), Cod_Paciente);
    Qy_Lista.open();
    QList<int> out;
    for (; !Qy_Lista.eof(); Qy_Lista.next())
        out << Qy_Lista.field(0).asInteger();
    Qy_Lista.close();
    return out;
}

void TDmFotos::Exclui(int Codigo, bool Commit)
{
    if (Commit) {
        TDmPacientes::writeChildRowCommitted(Qy_Del, true, Codigo, QStringLiteral("COD"), {});
        QFile::remove(Arquivo_Foto(Codigo));  // a file that cannot be deleted is left
        return;
    }
    TDmPacientes::writeChildRow(Qy_Del, true, Codigo, QStringLiteral("COD"), {});
    DmPacientes->Apagar_Apos_Confirmar(Arquivo_Foto(Codigo));
}
