#pragma once
// The daily notes: one text per user and day, read and saved by the daily
// note window.
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDate>
#include <QDateTime>
#include <QObject>

class TDmRecados_Usuarios : public QObject
{
    Q_OBJECT
public:
    // The text the note's box starts with; a note equal to it (blanks
    // trimmed) is never saved.
    static const QString Marcador_Vazio;

    explicit TDmRecados_Usuarios(QObject *parent = nullptr);
    ~TDmRecados_Usuarios() override;

    db::Transaction Trans_Recados;
    db::Query Qy_Get_Recado;
    db::Query Qy_Ins;  // insert or update of the user's row of the day
    db::Query Qy_Up;

    // Saves the note of (user, day) as typed; one row per user and day,
    // whichever workstation saves first.
    void Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDateTime &Data);
    void Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDate &Data);
    // The note of (user, day); empty when there is none.
    QString Get_Recado(int Cod_Usuario, const QDateTime &Data);
    QString Get_Recado(int Cod_Usuario, const QDate &Data);

private:
    void Grava(int Cod_Usuario, const QString &Texto, const QDate &Dia);
};

extern TDmRecados_Usuarios *DmRecados_Usuarios;
