#pragma once
#include <QString>
#include <functional>

namespace db { class Database; }
class TFUtil_Arquivos;

// What the main window's backup and restore commands (F9, F10) need from it.
struct Comando_Backup
{
    TFUtil_Arquivos *Util = nullptr;
    db::Database *Banco = nullptr;
    QString Pasta_Dados;
    bool Administrador = false;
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
// result, or -1 when the user has no access.
int FazerCopiaDeSeguranca(const Comando_Backup &c);
// "Restaurar Cópia de Segurança".
int RestaurarCopiaDeSeguranca(const Comando_Backup &c);
