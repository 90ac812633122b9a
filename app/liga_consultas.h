#pragma once
// The booking dialog in the main window: what it reads of the main window,
// the patient form it opens, and the day view's booking buttons.
class TFPrincipal;

// Gives the booking dialog what it reads of the main window and the patient
// form; runs Liga_Acoes_Agenda once the day view is made.
void Liga_Consultas(TFPrincipal *Principal);
// Gives the day view (FrAgenda) its booking buttons "Novo", "Abrir" (double
// click and Enter too) and "Tranferir".
void Liga_Acoes_Agenda();
