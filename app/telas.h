#pragma once

class TFPrincipal;

// Gives the main window every screen and service built elsewhere, as they
// exist: the program and the tests that walk its screens wire the same.
void Liga_Telas(TFPrincipal *principal);
