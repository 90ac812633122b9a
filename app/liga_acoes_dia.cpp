/*
 * Binds the day view's row buttons to the agenda commands. Each handler runs a command against the
 * shared database, with the current or selected rows and the session's rights. It refreshes the
 * agenda only when the command returns true.
 */
#include "app/liga_acoes_dia.h"
#include "core/session/sessao.h"
#include "agenda/acoes/acoes_dia.h"
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/semana/agenda_medico.h"
#include "core/family/editdialog.h"
#include "core/shell/dmdb.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"

void Liga_Acoes_Dia(TFrAgenda *A)
{
    // With no day view, nothing is wired.
    if (!A)
        return;
    using namespace agenda;
    A->Define_Acao(QStringLiteral("BtExcluir"), [A] {
        if (!A->Tem_Registros())
            return;
        if (Comando_Excluir(&DmDB->Db, Linha_Atual(A), sessionRights()))
            A->Atualiza_Agenda();
        // Focus goes back to the grid even when the deletion was refused.
        A->grid->setFocus();
    });
    A->Define_Acao(QStringLiteral("BtCancelar"), [A] {
        if (A->Tem_Registros() && Comando_Cancelar(&DmDB->Db, Linha_Atual(A), sessionRights()))
            A->Atualiza_Agenda();
    });
    A->Define_Acao(QStringLiteral("BtComparecer"), [A] {
        if (!A->Tem_Registros())
            return;
        // The button's caption chooses the direction: "Confirmar" passes true as attended, and any
        // other caption passes false.
        const bool compareceu = A->BtComparecer->text() == QLatin1String("Confirmar");
        if (Comando_Confirmar(&DmDB->Db, Linha_Atual(A), compareceu, sessionRights()))
            A->Atualiza_Agenda();
    });
    A->Define_Acao(QStringLiteral("BtReservar"), [A] {
        // Reservar takes every selected row and skips the empty-list check that the other row
        // commands make.
        if (Comando_Reservar(&DmDB->Db, Linhas_Selecionadas(A), sessionRights()))
            A->Atualiza_Agenda();
    });
    A->Define_Acao(QStringLiteral("BtProximo"), [A] {
        // In a read-only session the button does nothing.
        if (!session().Somente_Leitura)
            Proximo_Horario(A);
    });
    A->Define_Acao(QStringLiteral("BtPaciente"), [A] { openPatient(A); });
    A->Define_Acao(QStringLiteral("BtDias_Atendimento"), [] { Mostra_Modal(Cria_FAgenda_Medico()); });
}
