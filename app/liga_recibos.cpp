/*
 * Registers the receipts frame: its factory builds it once, parented to the main window, and
 * reuses it afterwards.
 */
#include "app/liga_recibos.h"
#include "core/shell/principal.h"
#include "reports/receipts/frrecibos.h"

void Liga_Recibos(TFPrincipal *Principal)
{
    Principal->Adiciona_Frame(
        QStringLiteral("FrRecibos"), [Principal] { return FrRecibos ? FrRecibos : FrRecibos = new TFrRecibos(Principal); },
        [] { FrRecibos->Inicializa(); });
}
