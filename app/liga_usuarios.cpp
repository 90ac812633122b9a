/*
 * Connects the user side to the main window's hooks and commands. The data hooks give the shell
 * the settings row, the user list and the logged-out mark; the screen part adds log-in, first-user
 * creation, the password and settings dialogs, and the users and log frames, each made on demand.
 */
#include "app/liga_usuarios.h"
#include "core/users/cad_usuarios.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "core/family/editdialog.h"
#include "core/users/frlogs.h"
#include "core/users/frusuarios.h"
#include "core/users/login.h"
#include "core/users/opcoes.h"
#include "core/shell/principal.h"
#include "core/users/trocar_senha.h"

void Liga_Dados_Usuarios(TFPrincipal *Principal)
{
    Principal->hooks.settingsRow = [] { return &DmOpcoes->Qy_Lista; };
    Principal->hooks.usersList = [] { return &DmUsuarios->Qy_Usuarios; };
    // With no users module the logged-out mark is skipped without error.
    Principal->hooks.markLoggedOut = [](int Cod) {
        if (DmUsuarios)
            DmUsuarios->Altera_Logado(Cod, false);
    };
}

void Liga_Telas_Usuarios(TFPrincipal *Principal)
{
    if (!Principal)
        return;
    Principal->hooks.showLogin = [] { Mostra_Login(); };
    Liga_Dados_Usuarios(Principal);
    // The first start: the users form creates the first doctor.
    Principal->hooks.createFirstUser = [] {
        TFCad_usuarios *f = Cria_FCad_usuarios();
        f->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
        Mostra_Modal(f);
        // The hook's result is the form's Salvou flag, read after the modal dialog has closed.
        return f->Salvou;
    };
    Principal->Define_Comando(QStringLiteral("TrocarSenha1"), [] { Mostra_Modal(Cria_FTrocar_Senha()); });
    Principal->Define_Comando(QStringLiteral("MeConfiguracoes"), [] { Mostra_Modal(Cria_FOpcoes()); });
    // Each frame is made the first time it is shown.
    Principal->Adiciona_Frame(
        QStringLiteral("FrUsuarios"), [] { return FrUsuarios ? FrUsuarios : FrUsuarios = new TFrUsuarios; },
        [] { FrUsuarios->Inicializa(); });
    // The frame pointers are globals, so a later request reuses the frame already made.
    Principal->Adiciona_Frame(
        QStringLiteral("FrLogs"), [] { return FrLogs ? FrLogs : FrLogs = new TFrLogs; }, [] { FrLogs->Inicializa(); });
}
