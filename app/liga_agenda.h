#pragma once
class TFPrincipal;

// Hosts the day view in the main window and wires what it needs there: the
// column layout written at shut-down and the users form of the schedule
// settings.
void Liga_Agenda(TFPrincipal *Principal);
