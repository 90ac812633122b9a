#include "agenda/slots/gerador_horarios.h"
#include "agenda/gravacao_agenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDateTime>
#include "platform/db/unitofwork.h"

namespace agenda {

QList<QTime> Horarios_Da_Faixa(const Faixa &f)
{
    QList<QTime> out;
    if (f.Intervalo < 1)
        return out;
    const int fim = f.Hora_Final * 60 + f.Min_Final;
    // Hours and minutes advance as on a clock; the day ends at hour 24.
    for (int t = f.Hora_Inicial * 60 + f.Min_Inicial; t <= fim && t < 24 * 60; t += f.Intervalo)
        out << QTime(t / 60, t % 60);
    return out;
}

bool Faixa_Degenerada(const Faixa &f)
{
    return f.Intervalo < 1 || (f.Hora_Final == f.Hora_Inicial && f.Min_Inicial >= f.Min_Final);
}

Gerador_Horarios::Gerador_Horarios(db::Database *Banco) : m_banco(Banco) {}

template <typename F>
int Gerador_Horarios::emTransacao(F trabalho)
{
    for (int tentativa = 1;; ++tentativa) {
        db::Transaction t(m_banco);
        // Waits for a workstation that holds the doctor's lock instead of
        // failing at once; that one's work is short.
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
        try {
            int n = 0;
            db::commitOrRollback(t, true, "slot generation failed", [&] {
                t.start();
                n = trabalho(t);
            });
            return n;
        } catch (const db::DbError &e) {
            // The lock was released by a commit while this one waited: try
            // again, now seeing what the other wrote.
            if (!e.isLockConflict() || tentativa >= Tentativas)
                throw;
        }
    }
}

bool Gerador_Horarios::travaMedico(db::Transaction &t, int Cod_Medico)
{
    return lockDoctor(t, Cod_Medico);
}

int Gerador_Horarios::linhasDoDia(db::Transaction &t, int Cod_Medico, const QDate &Dia)
{
    db::Query q(&t);
    q.setSql(QStringLiteral("select count(*) from agenda where cod_medico = :cod_medico and data >= :inicio and data < :fim"));
    q.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    q.setParam(QStringLiteral("inicio"), QDateTime(Dia, QTime(0, 0)));
    q.setParam(QStringLiteral("fim"), QDateTime(Dia.addDays(1), QTime(0, 0)));
    q.open();
    const int n = q.field(0).asInteger();
    q.close();
    return n;
}

QList<Faixa> Gerador_Horarios::faixas(db::Transaction &t, int Cod_Medico, const QDate &Dia)
{
    db::Query q(&t);
    q.setSql(QStringLiteral("select hora_inicial, min_inicial, hora_final, min_final, intervalo from opcoes_agenda "
                            "where cod_medico = :cod_medico and dia = :dia order by hora_inicial, min_inicial, cod"));
    q.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    q.setParam(QStringLiteral("dia"), TDmOpcoes_Agenda::Nome_Dia(Dia));
    q.open();
    QList<Faixa> out;
    for (; !q.eof(); q.next()) {
        Faixa f;
        f.Hora_Inicial = q.field(0).asInteger();
        f.Min_Inicial = q.field(1).asInteger();
        f.Hora_Final = q.field(2).asInteger();
        f.Min_Final = q.field(3).asInteger();
        f.Intervalo = q.field(4).asInteger();
        out << f;
    }
    q.close();
    return out;
}

int Gerador_Horarios::escreve(db::Transaction &t, int Cod_Medico, const QDate &Dia, const QList<Faixa> &faixas)
{
    int n = 0;
    db::Query insere(&t);
    prepareInsertRow(insere);
    for (const Faixa &f : faixas) {
        for (const QTime &h : Horarios_Da_Faixa(f)) {
            // A range typed by hand is written whatever the day holds: a
            // second free row at a time is harmless, since a time counts as
            // taken when any of its rows is (gravacao_agenda.h).
            insertRow(insere, SlotValues::freeSlot(Cod_Medico, QDateTime(Dia, h)));
            ++n;
        }
    }
    return n;
}

int Gerador_Horarios::Gera_Dia_Se_Vazio(int Cod_Medico, const QDate &Dia)
{
    if (Cod_Medico <= 0 || !Dia.isValid())
        return 0;
    return emTransacao([&](db::Transaction &t) {
        if (!travaMedico(t, Cod_Medico) || linhasDoDia(t, Cod_Medico, Dia) > 0)
            return 0;
        QList<Faixa> validas;
        for (const Faixa &f : faixas(t, Cod_Medico, Dia))
            if (!Faixa_Degenerada(f))
                validas << f;
        return escreve(t, Cod_Medico, Dia, validas);
    });
}

int Gerador_Horarios::Gera_Faixa(int Cod_Medico, const QDate &Dia, const Faixa &f)
{
    if (Cod_Medico <= 0 || !Dia.isValid() || Faixa_Degenerada(f))
        return 0;
    return emTransacao([&](db::Transaction &t) {
        if (!travaMedico(t, Cod_Medico))
            return 0;
        return escreve(t, Cod_Medico, Dia, {f});
    });
}

Gerador_Horarios::Renovacao Gerador_Horarios::Renova_Dia(int Cod_Medico, const QDate &Dia, int Cod_Usuario,
                                                        const QList<SeenRow> &Vistas)
{
    int feito = 0;
    try {
        feito = renova(Cod_Medico, Dia, Cod_Usuario, Vistas);
    } catch (const db::DbError &e) {
        // A row of the day went under the renewal's delete at another
        // workstation that wrote without the doctor's lock: the day changed,
        // and nothing was written.
        if (!e.isErasedUnderWrite())
            throw;
        qWarning("%s", qPrintable(e.logText()));
    }
    return feito ? Renovacao::Renovado : Renovacao::Dia_Alterado;
}

int Gerador_Horarios::renova(int Cod_Medico, const QDate &Dia, int Cod_Usuario, const QList<SeenRow> &Vistas)
{
    return emTransacao([&](db::Transaction &t) {
        travaMedico(t, Cod_Medico);
        // The warning the user accepted named the bookings he saw; one made
        // since (or moved into the day) is not his to delete.
        if (!dayHolds(t, Cod_Medico, Dia, Vistas))
            return 0;
        deleteDay(t, Cod_Medico, Dia);
        if (Entre_Exclusao_E_Geracao)
            Entre_Exclusao_E_Geracao();
        QList<Faixa> validas;
        for (const Faixa &f : faixas(t, Cod_Medico, Dia))
            if (!Faixa_Degenerada(f))
                validas << f;
        escreve(t, Cod_Medico, Dia, validas);
        db::Query log(&t);
        log.setSql(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela) "
                                  "values (:data_hora, :cod_usuario, :operacao, :registro, :tabela)"));
        log.setParam(QStringLiteral("data_hora"), QDateTime::currentDateTime());
        log.setParam(QStringLiteral("cod_usuario"), Cod_Usuario);
        log.setParam(QStringLiteral("operacao"), QStringLiteral("RENOV DIA"));
        log.setParam(QStringLiteral("registro"),
                     QStringLiteral("RENOVOU OS HORÁRIOS DO DIA ") + Dia.toString(QStringLiteral("dd/MM/yyyy")));
        log.setParam(QStringLiteral("tabela"), QStringLiteral("AGENDA"));
        log.execSql();
        return 1;
    });
}

QList<Faixa> Gerador_Horarios::Faixas_Do_Dia(int Cod_Medico, const QDate &Dia)
{
    QList<Faixa> out;
    emTransacao([&](db::Transaction &t) {
        out = faixas(t, Cod_Medico, Dia);
        return 0;
    });
    return out;
}

} // namespace agenda
