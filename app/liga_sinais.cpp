#include "app/liga_sinais.h"
#include "core/shell/principal.h"
#include "platform/os/shutdownsignals.h"
#include "platform/ui/errorsink.h"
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
        // The request comes from the event loop: a failure closing the
        // program is shown like any other.
        ui::guarded([principal] {
            if (principal)
                principal->Sair3Click();
        }),
        Principal);
}
