#pragma once
class TFPrincipal;

// Gives the main window the patient register: the "Pacientes" and
// "Convênios" frames and the plan merge tool.
void Liga_Pacientes(TFPrincipal *Principal);

// Gives the patient list's delete the appointment book's way of freeing the
// deleted patient's appointments (Liga_Pacientes runs it).
void Liga_Exclusao_Paciente();
