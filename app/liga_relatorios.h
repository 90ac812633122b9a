#pragma once
class TFPrincipal;

// The menu items of "Relatórios" and the patient list's "Mala Direta".
void Liga_Relatorios(TFPrincipal *Principal);
