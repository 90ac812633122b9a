#pragma once
// The session: what a workstation holds about where it is (its configuration,
// the data folder with this computer's and each user's files, the program's
// folder) and who is there (the user logged in with his rights, re-read by
// core/session/direitos), whether the program runs on the read-only copy,
// and the practice's options that decide what a user sees. The practice it
// is connected to is core/session/pratica. One object for the whole
// program, read by every screen below app/; the log-in and the main
// window's start-up write it. Its state has no other home: every screen, the
// main window included, reads it here.
#include <QString>
#include <QStringList>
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
    // ---- where the workstation is
    // The lines of its configuration file ("config.ini", or
    // "local_config.ini" on the read-only copy): the database, the folder the
    // flow sheets are copied to, the shared data folder (with its trailing
    // separator), then the database login. Empty until the start-up reads it.
    QStringList Configuracao;
    QString Caminho_Base() const { return Configuracao.value(0); }
    QString Pasta_Copia_Fluxograma() const { return Configuracao.value(1); }
    QString Pasta_Dados() const { return Configuracao.value(2); }
    // A file of the data folder (the practice's logo, fonts); this computer's
    // file of that suffix there (window places, columns, printer choices);
    // a user's file of that suffix there (his daily note's marker). Each is
    // "" while there is no data folder, so nothing is ever written beside
    // whatever the current folder happens to be.
    QString Arquivo_Dados(const QString &Nome) const;
    QString Arquivo_Por_Computador(const QString &Sufixo) const;
    QString Arquivo_Por_Usuario(int Codigo, const QString &Sufixo) const;

    // The folder of the executable, without a trailing separator, and a file
    // in it (the configuration, the practice's switch files). The same for
    // every session of the process; tests point it at a folder of their own.
    static QString Pasta_Programa();
    static void Define_Pasta_Programa(const QString &Pasta);
    static QString Arquivo_Programa(const QString &Nome);
    // This computer's name in lower case, which names its files.
    static QString Nome_Computador();

    // ---- who is there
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
