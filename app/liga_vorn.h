#pragma once
class TFPrincipal;

// Gives the main window the Vorn connection: at start-up, with
// "config_vorn.ini" present, it connects DmVorn instead of only probing.
void Liga_Vorn(TFPrincipal *Principal);
