#pragma once
class TFPrincipal;

// Gives the main window the patient register: the "Pacientes" and
// "Convênios" frames and the plan merge tool.
void Liga_Pacientes(TFPrincipal *Principal);
