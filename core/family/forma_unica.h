#pragma once
// Forms and dialogs other than the main window are created on first use,
// owned by the application, kept and reused until the program quits.
#include <QCoreApplication>
#include <QObject>

template <typename T>
T *Cria_Forma_Unica(T *&instancia)
{
    if (!instancia) {
        instancia = new T;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instancia, &QObject::deleteLater);
        QObject::connect(instancia, &QObject::destroyed, [&instancia] { instancia = nullptr; });
    }
    return instancia;
}
