#pragma once
// Gives the main window the screens of users, log-in and settings: the
// log-in and first-user hooks, the "Trocar Senha" and "Configurações Gerais"
// commands and the "Usuários" and "Log" frames. Called once, after the main
// window was created.
class TFPrincipal;

void Liga_Telas_Usuarios(TFPrincipal *Principal);
