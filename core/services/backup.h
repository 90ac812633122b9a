#pragma once
#include <QString>
#include <functional>

namespace db { class Database; }

// What the main window's backup and restore commands (F9, F10) need from it.
struct Comando_Backup
{
    // The utility service's routines that do the work (Faz_Backup and
    // Restaurar_Backup of TFUtil_Backup): that service sits above this room,
    // so the caller hands them over.
    std::function<int(db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo)> Faz_Backup;
    std::function<int(db::Database *Banco, const QString &Pasta, const QString &Arquivo)> Restaurar_Backup;
    db::Database *Banco = nullptr;
    QString Pasta_Dados;
    // The wait window, shown around the work and closed in every case.
    std::function<void()> Mostra_Espera;
    std::function<void()> Fecha_Espera;
    // Reloads the logged user's state, re-applies the window size and shows
    // the day view: run after a backup or restore that did something.
    std::function<void()> Recarrega;
    // The file chosen beforehand (tests); empty: the dialog asks.
    QString Arquivo;
};

// "Fazer Cópia de Segurança": the whole data folder. Returns the routine's
// result, or -1 when the session's logged user is no administrator.
int FazerCopiaDeSeguranca(const Comando_Backup &c);
// "Restaurar Cópia de Segurança".
int RestaurarCopiaDeSeguranca(const Comando_Backup &c);
