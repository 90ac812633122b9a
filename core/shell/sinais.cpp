/*
 * Routes the program's shutdown signals to the main window's exit command, creating the handler
 * once as the window's child; later calls reinstall it, and a signal arriving after the window's
 * deletion does nothing.
 */
#include "core/shell/sinais.h"
#include "core/shell/principal.h"
#include "platform/os/shutdownsignals.h"
#include <QPointer>

void Liga_Sinais_Encerramento(TFPrincipal *Principal)
{
    if (!Principal)
        return;
    if (auto *existentes = Principal->findChild<os::ShutdownSignals *>(QString(), Qt::FindDirectChildrenOnly)) {
        existentes->install();
        return;
    }
    QPointer<TFPrincipal> principal(Principal);
    new os::ShutdownSignals(
        [principal](int) {
            if (principal)
                principal->Sair3Click();
        },
        Principal);
}
