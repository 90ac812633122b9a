#include "app/liga_recado.h"
#include "core/shell/principal.h"
#include "core/recados/recados.h"
#include "core/shell/agendastate.h"
#include <QFile>

void Liga_Recado(TFPrincipal *Principal)
{
    if (!Principal)
        return;
    Principal->hooks.openDailyNote = [] { Abre_Recado(); };
    Principal->hooks.dailyNoteVisible = [] { return Recado_Visivel(); };
    Principal->hooks.closeDailyNote = [] { Fecha_Recado(); };
    Principal->Define_Comando(QStringLiteral("VisualizarLembrete1"), [] { VisualizarLembrete1Click(); });
    // A user who left his note shown last time (his marker) gets it back when
    // the agenda moves to another day; a shown note follows the day by itself.
    QObject::connect(Agenda_Estado(), &TAgenda_Estado::dataAlterada, Principal, [Principal] {
        if (Recado_Visivel() || session().Usuario_Logado.Cod == -1)
            return;
        if (QFile::exists(session().Arquivo_Por_Usuario(session().Usuario_Logado.Cod, QStringLiteral("_mostrar_recado.ini"))))
            Abre_Recado();
    });
}
