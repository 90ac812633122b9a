#include "app/liga_sinais.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include <QCoreApplication>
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
    // Taken at the start already: taken back, in case a library took them since.
    if (qApp)
        if (auto *inicio = qApp->findChild<os::ShutdownSignals *>(QString(), Qt::FindDirectChildrenOnly)) {
            inicio->install();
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

void Instala_Sinais_Inicio(QObject *Dono)
{
    new os::ShutdownSignals(
        ui::guarded([] {
            // Running: as "Sair" (the shut-down files written, every loop,
            // a modal dialog's too, ended). Still starting: the start ends
            // where it stands.
            if (FPrincipal && FPrincipal->isVisible())
                FPrincipal->Sair3Click();
            else
                startup::Encerrar_Programa(0);
        }),
        Dono);
}
