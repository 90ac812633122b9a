#pragma once
// What the main window does with the logged user's rights as last read.
class TFPrincipal;

// Shows the commands his rights allow, and closes, with a word, every screen
// that needs a right he lost (the users list, and every window that names
// its right in direitos::Propriedade_Necessario).
void Aplica_Direitos(TFPrincipal &Principal);
