#pragma once
// The day view's commands on its rows: "Excluir", "Cancelar",
// "Confirmar"/"Não Confirmou", "Reservar", "Prox. Horário", "Paciente" and
// "Dias Atend." (app/ wires them to the buttons). The booking commands
// ("Novo", "Abrir", "Tranferir") come from the booking dialog, "Recibo" from
// the receipts.
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/acoes/escritas_agenda.h"
#include <QList>

class TFrAgenda;

namespace agenda {

// "Paciente": the patient form of the selected row, modally (asking first
// when the patient is open elsewhere; with the practice's patients kept
// apart by doctor, only the listed doctor's patients); the list reloads
// when the form saved.
void openPatient(TFrAgenda *Agenda);

// The day list's current row, and the rows chosen in its grid.
Linha_Agenda Linha_Atual(TFrAgenda *Agenda);
QList<Linha_Agenda> Linhas_Selecionadas(TFrAgenda *Agenda);

// How far "Prox. Horário" looks ahead of the shown day.
constexpr int Dias_Proximo_Horario = 60;

// "Prox. Horário": the next row of the list with a free slot; past the last
// row, the following days of the doctor (each empty day generated from the
// template on the way), up to Dias_Proximo_Horario days ahead. In search
// mode only the rest of the list is searched. True when a free slot is
// selected; otherwise the user is told and the day shown stays.
bool Proximo_Horario(TFrAgenda *Agenda);

} // namespace agenda
