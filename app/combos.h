#pragma once

class TFPrincipal;

// The lookups the main window registers at start-up, in their order: the
// queries of every subsystem's data modules that exist, under their table
// names.
void Registra_Combos(TFPrincipal *Principal);
