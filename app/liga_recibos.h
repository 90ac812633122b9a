#pragma once
class TFPrincipal;

// Hosts the receipts frame in the main window ("Recibos" on the toolbar and
// in the menu).
void Liga_Recibos(TFPrincipal *Principal);
