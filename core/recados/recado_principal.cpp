#include "core/recados/recado_principal.h"
#include "core/shell/principal.h"
#include "core/recados/recados.h"

void Liga_Recado(TFPrincipal *Principal)
{
    if (!Principal)
        return;
    Principal->hooks.openDailyNote = [] { Abre_Recado(); };
    Principal->hooks.dailyNoteVisible = [] { return Recado_Visivel(); };
    Principal->hooks.closeDailyNote = [] { Fecha_Recado(); };
    Principal->Define_Comando(QStringLiteral("VisualizarLembrete1"), [] { VisualizarLembrete1Click(); });
}
