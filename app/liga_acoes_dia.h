#pragma once
// The day view's own commands on its rows, wired to its buttons.
class TFrAgenda;

// Gives the day view "Excluir", "Cancelar", "Confirmar"/"Não Confirmou",
// "Reservar", "Prox. Horário", "Paciente" and "Dias Atend.".
void Liga_Acoes_Dia(TFrAgenda *Agenda);
