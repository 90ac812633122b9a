/*
 * Installs a start-up hook that configures DmVorn with the window's Vorn settings and the database
 * password, then connects.
 */
#include "app/liga_vorn.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "patients/dmvorn.h"

void Liga_Vorn(TFPrincipal *Principal)
{
    Principal->hooks.connectVorn = [Principal] {
        if (!DmVorn)
            return false;
        DmVorn->Configura(Principal->LsConfig_Vorn, startup::Senha_Banco(session().Configuracao));
        return DmVorn->Conecta();
    };
}
