#pragma once
// The daily note inside the main window: "Visualizar/Ocultar Lembrete" (F2),
// its reopening at log-in and its closing at a change of user and at
// shut-down.
class TFPrincipal;

// Gives the main window the daily-note commands. Call once, after
// DmRecados_Usuarios and the main window exist.
void Liga_Recado(TFPrincipal *Principal);
