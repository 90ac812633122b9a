/*
 * Runs the backup and restore commands through executa, which checks the administrator right,
 * wraps the routine handed in the Comando_Backup in the wait window, and reloads the window's
 * state when the result is 1 or 2.
 */
#include "core/services/backup.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "platform/ui/messages.h"

namespace {

int executa(const Comando_Backup &c, const std::function<int()> &rotina)
{
    // The right as the user's row says now, not as the log-in read it.
    if (!direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        ui::Messages::information(direitos::Mensagem_Sem_Acesso());
        // Refused before the wait window opens, so nothing needs closing.
        return -1;
    }
    if (c.Mostra_Espera)
        c.Mostra_Espera();
    // Its destructor closes the wait window on return or when the routine throws.
    struct Fecha {
        const Comando_Backup &c;
        ~Fecha() { if (c.Fecha_Espera) c.Fecha_Espera(); }
    } fecha{c};
    const int r = rotina();
    if ((r == 1 || r == 2) && c.Recarrega)
        c.Recarrega();
    return r;
}

} // namespace

int FazerCopiaDeSeguranca(const Comando_Backup &c)
{
    return executa(c, [&c] { return c.Faz_Backup(c.Banco, c.Pasta_Dados, false, c.Arquivo); });
}

int RestaurarCopiaDeSeguranca(const Comando_Backup &c)
{
    return executa(c, [&c] { return c.Restaurar_Backup(c.Banco, c.Pasta_Dados, c.Arquivo); });
}
