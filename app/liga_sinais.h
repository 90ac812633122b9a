#pragma once

class TFPrincipal;

// SIGTERM and SIGINT (a desktop log-out, `kill`) end the program as "Sair"
// does, with the shut-down files written. Call once the database is
// connected: the database client library takes both signals when it loads,
// and this takes them back.
void Liga_Sinais_Encerramento(TFPrincipal *Principal);
