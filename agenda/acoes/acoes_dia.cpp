/*
 * Implements the day view's row actions: reading the current or selected grid rows, opening the
 * patient form, and "Prox. Horário". Each value the actions check is read by `le` on a short
 * read-only transaction, so it reflects what other workstations have committed rather than what
 * the list loaded. Proximo_Horario first scans the rest of the loaded list with selecionaLivre.
 * When that fails, it walks the following days, generating empty ones from the doctor's template
 * or querying the existing rows directly. It then moves the calendar, which reloads the list
 * before the scan runs again from the first row.
 */
#include "agenda/acoes/acoes_dia.h"
#include "core/session/sessao.h"
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "agenda/gravacao_agenda.h"
#include "agenda/semana/agenda_medico.h"
#include "agenda/slots/gerador_horarios.h"
#include "core/family/editdialog.h"
#include "core/shell/dmdb.h"
#include "patients/cad_pacientes.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/messages.h"
#include <QCalendarWidget>

namespace agenda {

namespace {

// Builds a Linha_Agenda from the grid's row `recNo`; these are the values a later write compares
// against through Vista().
Linha_Agenda linhaDoRegistro(TFrAgenda *A, int recNo)
{
    Linha_Agenda l;
    l.Cod_Agenda = A->grid->valueAt(recNo, QStringLiteral("COD_AGENDA")).toInt();
    l.Cod_Paciente = A->grid->valueAt(recNo, QStringLiteral("COD_PACIENTE")).toInt();
    l.Cod_Medico = A->grid->valueAt(recNo, QStringLiteral("COD_MEDICO")).toInt();
    l.Data = A->grid->valueAt(recNo, QStringLiteral("DATA_HORA")).toDateTime();
    l.Nome = A->grid->valueAt(recNo, QStringLiteral("NOME")).toString();
    l.Nome_Rapido = A->grid->valueAt(recNo, QStringLiteral("NOME_RAPIDO")).toString();
    return l;
}

// A value read now by a short read-only transaction.
QVariant le(const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    db::Transaction t(&DmDB->Db);
    t.setReadOnly(true);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    // The result is the first column of the first row, committed before it is returned.
    const QVariant v = db::firstValue(t, sql, params);
    t.commit();
    return v;
}

// True when the doctor has at least one opcoes_agenda row; Proximo_Horario generates missing days
// only in that case.
bool temModelo(int Cod_Medico)
{
    return le(QStringLiteral("select count(*) from opcoes_agenda where cod_medico = :m"), {{QStringLiteral("m"), Cod_Medico}})
               .toInt() > 0;
}

int livresNoDia(int Cod_Medico, const QDate &Dia)
{
    // The day is the half-open range from its midnight to the next day's midnight, so a slot at
    // 23:59 counts and one at the next 00:00 does not.
    return le(QStringLiteral("select count(*) from agenda a where a.cod_medico = :m and ") + freeRowSql(QStringLiteral("a")) +
                  QStringLiteral(" and a.data >= :a and a.data < :b"),
              {{QStringLiteral("m"), Cod_Medico},
               {QStringLiteral("a"), QDateTime(Dia, QTime(0, 0))},
               {QStringLiteral("b"), QDateTime(Dia.addDays(1), QTime(0, 0))}})
        .toInt();
}

// The first day of the range holding a free slot, from the rows there are.
QDate primeiroDiaLivre(int Cod_Medico, const QDate &De, const QDate &Ate)
{
    const QVariant v = le(QStringLiteral("select min(a.data) from agenda a where a.cod_medico = :m and ") +
                              freeRowSql(QStringLiteral("a")) + QStringLiteral(" and a.data >= :a and a.data < :b"),
                          {{QStringLiteral("m"), Cod_Medico},
                           {QStringLiteral("a"), QDateTime(De, QTime(0, 0))},
                           {QStringLiteral("b"), QDateTime(Ate.addDays(1), QTime(0, 0))}});
    // min() of no rows is null, which becomes an invalid QDate, the "not found" that
    // Proximo_Horario tests.
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// Selects the first row at or after recNo `De` whose slot is free.
bool selecionaLivre(TFrAgenda *A, int De)
{
    db::Query &q = DmAgenda->Qy_Lista;
    if (!A->Tem_Registros())
        return false;
    // The whole result must be fetched first, or fetchedCount would stop the loop at the rows
    // fetched so far.
    q.fetchAll();
    const int f = q.fieldIndex(QStringLiteral("COD_PACIENTE"));
    const int fk = q.fieldIndex(QStringLiteral("COD_AGENDA"));
    const int fm = q.fieldIndex(QStringLiteral("COD_MEDICO"));
    const int fd = q.fieldIndex(QStringLiteral("DATA_HORA"));
    // r is a 1-based record number while valueAt takes a 0-based index: with De = 3 the first row
    // read is index 2. A De past the last row skips the loop and returns false.
    for (int r = De; r <= q.fetchedCount(); ++r) {
        if (q.valueAt(r - 1, f).toInt() != 0)
            continue;
        // A free row beside a booked one at the same time is no free time.
        if (minuteTaken(DmDB->Trans, q.valueAt(r - 1, fm).toInt(), q.valueAt(r - 1, fd).toDateTime(),
                           q.valueAt(r - 1, fk).toInt()))
            continue;
        // The query's record moves before the grid syncs and selects, so Linha_Atual afterwards
        // reads this same row.
        q.setRecNo(r);
        A->grid->syncFromQuery();
        A->grid->clearSelection();
        A->grid->selectRow(r - 1);
        A->grid->setFocus();
        return true;
    }
    return false;
}

} // namespace

void openPatient(TFrAgenda *A)
{
    if (!A->Tem_Registros())
        return;
    const int paciente = A->Cod_Paciente_Atual();
    if (paciente <= 0)
        return;
    if (!Pergunta_Paciente_Em_Uso(paciente))
        return;
    if (session().Opcao_Separar_Pacientes) {
        const int medicoDoPaciente =
            le(QStringLiteral("select cod_medico from pacientes where cod = :p"), {{QStringLiteral("p"), paciente}}).toInt();
        // The refusal needs both a doctor other than the one shown and this column of the current
        // row not being -1.
        const int listado = DmAgenda->Qy_Lista.field(QStringLiteral("COD_MEDICO1")).asInteger();
        if (medicoDoPaciente != A->Cod_Medico() && listado != -1) {
            ui::Messages::information(
                QStringLiteral("Você não pode abrir os dados deste paciente, pois o mesmo pertence a outro médico."));
            return;
        }
    }
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(true, false, false, paciente, QStringLiteral("Alterar"));
    // Salvou is read only after the modal form has closed.
    Mostra_Modal(f);
    if (f->Salvou)
        A->Atualiza_Agenda();
}

Linha_Agenda Linha_Atual(TFrAgenda *Agenda)
{
    if (!Agenda->Tem_Registros())
        return Linha_Agenda();
    return linhaDoRegistro(Agenda, DmAgenda->Qy_Lista.recNo());
}

QList<Linha_Agenda> Linhas_Selecionadas(TFrAgenda *Agenda)
{
    QList<Linha_Agenda> out;
    if (!Agenda->Tem_Registros())
        return out;
    for (int rec : Agenda->grid->selectedRecNos())
        out << linhaDoRegistro(Agenda, rec);
    return out;
}

bool Proximo_Horario(TFrAgenda *A)
{
    // The search starts at the row after the current one, so repeated presses step through the
    // free slots.
    if (A->Tem_Registros() && selecionaLivre(A, DmAgenda->Qy_Lista.recNo() + 1))
        return true;
    if (!A->Modo_Calendario()) {
        // A search does not change with the day: nothing further to look at.
        ui::Messages::information(QStringLiteral("Não há outro horário livre nesta pesquisa."));
        return false;
    }
    const int medico = A->Cod_Medico();
    const QDate hoje = A->Data();
    if (medico <= 0 || !hoje.isValid())
        return false;
    // The range is the day after the shown one through Dias_Proximo_Horario days ahead: 60 days in
    // all, with no generation of the shown day.
    const QDate fim = hoje.addDays(Dias_Proximo_Horario);
    QDate achado;
    try {
        // On a read-only session nothing is generated, so only existing rows are searched.
        if (!temModelo(medico) || session().Somente_Leitura) {
            // Nothing would be generated on the way: the rows there are answer at once.
            achado = primeiroDiaLivre(medico, hoje.addDays(1), fim);
        } else {
            agenda::Gerador_Horarios gerador(&DmDB->Db);
            // The loop stops at the first day with a free row; a day is generated only when
            // Verifica_Dia reports none there.
            for (QDate d = hoje.addDays(1); d <= fim && !achado.isValid(); d = d.addDays(1)) {
                if (DmAgenda->Verifica_Dia(medico, d) <= 0)
                    gerador.Gera_Dia_Se_Vazio(medico, d);
                if (livresNoDia(medico, d) > 0)
                    achado = d;
            }
        }
    } catch (const db::DbError &e) {
        // A database error from any read or generation leaves the shown day as it was.
        ui::Messages::error(QStringLiteral("Não foi possível procurar o próximo horário livre.\r") + userMessage(e));
        return false;
    }
    if (!achado.isValid()) {
        ui::Messages::information(QStringLiteral("Nenhum horário livre foi encontrado nos próximos %1 dias.")
                                      .arg(Dias_Proximo_Horario));
        return false;
    }
    // The calendar change reloads the list of that day.
    A->Calendario->setSelectedDate(achado);
    // The search restarts at row 1 of the reloaded day, and the minute check can still skip every
    // free row it finds there.
    return selecionaLivre(A, 1);
}

} // namespace agenda
