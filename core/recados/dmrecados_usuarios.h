#pragma once
// The daily notes: one text per user and day, read and saved by the daily
// note window.
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <functional>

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

    // Seconds a save waits, in all, for other workstations' saves of the
    // same note; past it, nothing is written and the user is told the note
    // is being written elsewhere (DbError::lockConflictMessage).
    static constexpr int Espera_Outro_Posto = 5;

    // Saves the note of (user, day) as typed; one row per user and day,
    // whichever workstation saves first. Two workstations saving it at once
    // both land, the later text kept. The note of a user deleted meanwhile is
    // refused in the words of Texto_Usuario_Excluido().
    void Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDateTime &Data);
    void Insere_Altera_Recado_Usuario(int Cod_Usuario, const QString &Texto, const QDate &Data);
    // The note of (user, day); empty when there is none.
    QString Get_Recado(int Cod_Usuario, const QDateTime &Data);
    QString Get_Recado(int Cod_Usuario, const QDate &Data);

    static QString Texto_Usuario_Excluido();

    // Tests: runs before each try of a save, with the seconds that try may
    // wait for another workstation's save of the same note (0: none).
    std::function<void(int espera)> Antes_De_Gravar;
};

extern TDmRecados_Usuarios *DmRecados_Usuarios;
