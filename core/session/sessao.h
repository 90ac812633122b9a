#pragma once
// The session: who is logged in with his rights, whether the program runs on
// the read-only copy, and the practice's options that decide what a user
// sees. One object for the whole program, read by every screen below app/;
// the main window's log-in and start-up write it. Its state has no other
// home (the main window's fields of the same names refer to it).
#include <QString>
#include <functional>

// The user logged in at this workstation; Cod is -1 while nobody is.
struct LoggedUser
{
    int Cod = -1;
    QString Nome;
    QString Descricao;                   // "M": a doctor
    bool Administrador = false;
    bool Acesso_Info_Adicional = false;  // may see the additional information
    bool Acesso_Agendar = false;         // may book

    bool logged() const { return Cod != -1; }
    bool medico() const { return Descricao == QLatin1String("M"); }
};

struct Session
{
    LoggedUser Usuario_Logado;
    // The program runs on the read-only local copy: nothing is written.
    bool Somente_Leitura = false;
    // The practice keeps patients and additional information per doctor.
    bool Opcao_Separar_Pacientes = false;
    bool Opcao_Separar_Info_Adicional = false;
    // Whether the link to Vorn is configured: its settings are read at
    // start-up by the main window, so app/ sets this. Unset: no link.
    std::function<bool()> Vorn_Configurado;
    bool vornConfigurado() const { return Vorn_Configurado && Vorn_Configurado(); }
};

// The program's one session.
Session &session();
