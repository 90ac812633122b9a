#pragma once
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include <QStringList>
#include <QObject>

// The practice-wide settings row OPCOES (key 0).
class TDmOpcoes : public QObject
{
    Q_OBJECT
public:
    explicit TDmOpcoes(QObject *parent = nullptr);
    ~TDmOpcoes() override;

    // Every column of the row plus the server's date HOJE.
    db::Query Qy_Lista;
    // Marks today (server date) as the day the reminders were sent.
    db::Query Qy_up_ultima_verificacao;

    // What the settings form saves.
    struct Configuracoes
    {
        int Tempo_Salvar_Paciente = 0;
        int Tempo_Atualizacao = 0;
        bool Separar_Info_Adicional = false;
        bool Separar_Pacientes = false;
    };
    // The columns of the settings the form edits.
    static const QStringList Colunas_Configuracoes;
    // The settings row as the form loaded it from `Linha` (a row of
    // Qy_Lista): each setting as stored and as the form shows it ("S"/"N"
    // for a box, a number for an interval).
    static db::LoadedRow Carrega_Configuracoes(const db::Query &Linha);
    // A setting as the loaded copy holds it.
    static QVariant Valor_Configuracao(const Configuracoes &c, const QString &Coluna);

    // Writes the settings through the form's loaded copy in one transaction:
    // only those the user changed, each while it still holds what was loaded,
    // so a setting another workstation changed meanwhile and this user did
    // not is kept; one changed at both refuses the whole confirm with
    // db::ChangedElsewhere (the copy refreshed, nothing written). When the
    // stored setting then leaves the patients shared, every patient with a
    // positive key loses its doctor (-1) in that same transaction. All or
    // nothing: an error rolls back and reaches the caller. Returns the
    // settings as stored once written.
    Configuracoes Salva_Configuracoes(const Configuracoes &c, db::LoadedRow &Carregado);
};

extern TDmOpcoes *DmOpcoes;
