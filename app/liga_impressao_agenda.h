#pragma once
// Wires the day view's print and export commands (reports/agenda) into its
// buttons and the "Imprimir" menu.
class TFrAgenda;

void Liga_Impressao_Agenda(TFrAgenda *Frame);
