#include "agenda/acoes/escritas_agenda.h"
#include "agenda/gravacao_agenda.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDebug>
#include "platform/db/unitofwork.h"

namespace agenda {

namespace {

const QStringList kParametros{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

using Params = db::RowValues;
using db::executeStatement;

} // namespace

QString Registro_Log_Reserva(const Linha_Agenda &Linha)
{
    return QStringLiteral("DATA/HOTA: ") + Linha.Data.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString Registro_Log(const Linha_Agenda &Linha)
{
    return Registro_Log_Reserva(Linha) + QStringLiteral(" - PACIENTE: ") + Linha.Nome;
}

void Grava_Log_Agenda(db::Transaction &Trans, const QString &Operacao, const QString &Registro, int Cod_Usuario)
{
    executeStatement(Trans,
            QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela)"
                           " values (:h, :u, :o, :r, 'AGENDA')"),
            {{QStringLiteral("h"), QDateTime::currentDateTime()},
             {QStringLiteral("u"), Cod_Usuario},
             {QStringLiteral("o"), Operacao},
             {QStringLiteral("r"), Registro}});
}

Escritas_Agenda::Escritas_Agenda(db::Database *Banco) : m_banco(Banco) {}

template <typename F>
Escritas_Agenda::Resultado Escritas_Agenda::emTransacao(F trabalho)
{
    db::Transaction t(m_banco);
    t.setParams(kParametros);
    t.start();
    try {
        db::commitOrRollback(t, true, "failed agenda command", [&] {
            trabalho(t);
            if (Antes_De_Confirmar)
                Antes_De_Confirmar();
        });
        return Resultado::Feito;
    } catch (const db::ChangedElsewhere &) {
        // The row changed or vanished between the list and the write.
        return Resultado::Alterada;
    } catch (const BookBusy &) {
        // The doctor's whole book is being written elsewhere: not this row.
        throw;
    } catch (const db::DbError &e) {
        // Another workstation is writing the same row right now: as if it
        // had already changed it.
        if (e.isLockConflict())
            return Resultado::Alterada;
        if (e.isForeignKeyViolation())
            return Resultado::Associada;
        throw;
    }
}

// Reads the rows of `Sql` (with :k the appointment) on a short read-only
// transaction; `linha` takes each row.
template <typename F>
void leAgora(db::Database *Banco, const QString &Sql, int Cod_Agenda, F linha)
{
    db::Transaction t(Banco);
    t.setReadOnly(true);
    t.setParams(kParametros);
    db::Query q(&t);
    q.setSql(Sql);
    q.setParam(QStringLiteral("k"), Cod_Agenda);
    for (q.open(); !q.eof(); q.next())
        linha(q);
    q.close();
    t.commit();
}

bool Escritas_Agenda::Em_Uso(int Cod_Agenda)
{
    bool uso = false;
    leAgora(m_banco, QStringLiteral("select ocupado from agenda where cod_agenda = :k"), Cod_Agenda,
            [&](db::Query &q) { uso = q.field(0).asString() == QLatin1String("S"); });
    return uso;
}

QList<int> Escritas_Agenda::Codigos_Vorn(int Cod_Agenda)
{
    QList<int> out;
    leAgora(m_banco, QStringLiteral("select cod_vorn from agenda_exames where cod_agenda = :k and cod_vorn > 0 order by cod"),
            Cod_Agenda, [&](db::Query &q) { out << q.field(0).asInteger(); });
    return out;
}

Escritas_Agenda::Resultado Escritas_Agenda::Exclui(const Linha_Agenda &Linha, int Cod_Usuario)
{
    return emTransacao([&](db::Transaction &t) {
        // Under the doctor's lock, as every write that adds or removes a
        // booking of his day: a renewal of the day goes wholly before or
        // after it, and sees the day as it left it.
        lockDoctor(t, Linha.Cod_Medico);
        // Only the appointment the user saw: a row another workstation
        // rebooked meanwhile is someone else's booking.
        const SeenSlot vista = Linha.Vista();
        if (deleteRow(t, Linha.Cod_Agenda, &vista) == 0)
            throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este agendamento"));
        Grava_Log_Agenda(t, QStringLiteral("EXCLUSÃO"), Registro_Log(Linha), Cod_Usuario);
    });
}

Escritas_Agenda::Resultado Escritas_Agenda::Cancela(const Linha_Agenda &Linha, int Cod_Usuario)
{
    return emTransacao([&](db::Transaction &t) {
        // Under the doctor's lock, as a delete.
        lockDoctor(t, Linha.Cod_Medico);
        // The slot keeps its doctor and time; only while it still holds the
        // patient the user saw (a transfer or cancel elsewhere moved it on).
        if (releaseRow(t, Linha.Cod_Agenda, Linha.Vista()) == 0)
            throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este agendamento"));
        Grava_Log_Agenda(t, QStringLiteral("CANCELAR"), Registro_Log(Linha), Cod_Usuario);
    });
}

Escritas_Agenda::Resultado Escritas_Agenda::Confirma(const Linha_Agenda &Linha, bool Compareceu, int Cod_Usuario)
{
    return emTransacao([&](db::Transaction &t) {
        const SeenSlot vista = Linha.Vista();
        if (setAttended(t, Linha.Cod_Agenda, Compareceu, &vista) == 0)
            throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este agendamento"));
        Grava_Log_Agenda(t, QStringLiteral("CONFIRMAÇ"), Registro_Log(Linha), Cod_Usuario);
    });
}

bool Escritas_Agenda::Reserva(const QList<Linha_Agenda> &Linhas, int Cod_Usuario)
{
    if (Linhas.isEmpty())
        return true;
    return emTransacao([&](db::Transaction &t) {
               for (const Linha_Agenda &l : Linhas) {
                   // A free row beside a booked one at the same time is no
                   // free time: reserved only under the doctor's lock, while
                   // the time is not taken and the row still is the free
                   // row at the time the user saw.
                   lockDoctor(t, l.Cod_Medico);
                   if (minuteTaken(t, l.Cod_Medico, l.Data, l.Cod_Agenda) ||
                       reserveRow(t, l.Cod_Agenda, Cod_Usuario, l.Vista()) == 0)
                       throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este agendamento"));
                   Grava_Log_Agenda(t, QStringLiteral("RESERVA"), Registro_Log_Reserva(l), Cod_Usuario);
               }
           }) == Resultado::Feito;
}

} // namespace agenda
