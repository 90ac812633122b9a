#pragma once

class TFPrincipal;

// SIGTERM and SIGINT (a desktop log-out, `kill`) end the program as "Sair"
// does, with the shut-down files written. Call once the database is
// connected: the database client library takes both signals when it loads,
// and this takes them back.
void Liga_Sinais_Encerramento(TFPrincipal *Principal);

class QObject;
// From the first instant, before any database is attached: SIGTERM and
// SIGINT end the program at any moment of its start-up (a message on the
// screen, the log-in, the first-run form) as they do once it runs. Call
// after db::prepareClient, so the client library's own handlers, which
// would turn the signal into a failed connection, never see it.
void Instala_Sinais_Inicio(QObject *Dono);
