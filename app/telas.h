#pragma once

#include <QList>

class QObject;
class TFPrincipal;

// Makes the program's data modules, in their order, and appends each to
// Criados (the caller destroys them in reverse order).
void Cria_Modulos(QList<QObject *> &Criados);

// Gives the main window every screen and service built elsewhere, as they
// exist: the program and the tests that walk its screens wire the same.
void Liga_Telas(TFPrincipal *principal);
