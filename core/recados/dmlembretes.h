#pragma once
// Messages between users: the logged user's unread ones (counted for the
// status bar and walked by the unread-messages window), the list of every
// message for the messages frame, and the writer.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QDateTime>
#include <QObject>

namespace db { class LoadedRow; }

class TDmLembretes : public QObject
{
    Q_OBJECT
public:
    explicit TDmLembretes(QObject *parent = nullptr);
    ~TDmLembretes() override;

    db::Query Qy_Lembretes;  // the logged user's unread messages, oldest first
    db::Query Qy_Lista;      // every message (line 4 filter, line 5 order)
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;

    // Writes one message; returns its key, or -2 for an update without a key.
    // An update changes date, text and recipient only: the sender and the
    // read flag stay as they were. A recipient (or sender) deleted at
    // another workstation meanwhile is refused in the words below: nothing
    // is sent. An update with the dialog's loaded copy writes only what the
    // user changed, each while the row still holds what was loaded there.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Usuario, int Cod_Usuario2,
                      const QDateTime &Data, const QString &Descricao, db::LoadedRow *Carregado = nullptr);

    // Reloads the logged user's unread messages, stores their number in the
    // main window's Qtd_Recados and repaints its status bar.
    void Abre_Qy_Lembrete();

    // The number of unread messages found by the last recount.
    int Qtd_Recados() const { return m_qtd; }

    // Marks one message read ("S") or unread ("N"), committed at once.
    void Marca_Lido(int Cod_Lembrete, bool Lido);

    static QString Texto_Destinatario_Excluido();
    static QString Texto_Remetente_Excluido();

private:
    static bool Usuario_Existe(int Cod_Usuario);
    int m_qtd = 0;
};

extern TDmLembretes *DmLembretes;
