#pragma once
// Gives the main window the screens of users, log-in and settings: the
// log-in and first-user hooks, the "Trocar Senha" and "Configurações Gerais"
// commands and the "Usuários" and "Log" frames. Called once, after the main
// window was created.
class TFPrincipal;

void Liga_Telas_Usuarios(TFPrincipal *Principal);

// Gives the main window's start-up and shut-down the users' data modules it
// reads and writes (the settings row, the users, the logged-out mark): the
// shell sits below this room. Part of Liga_Telas_Usuarios; tests that build a
// main window over those modules call it alone.
void Liga_Dados_Usuarios(TFPrincipal *Principal);
