#pragma once
#include "platform/db/query.h"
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
    // Writes the settings in one transaction; when the patients are no longer
    // separated by doctor, every patient with a positive key loses its doctor
    // (-1) in that same transaction. All or nothing: an error rolls back and
    // reaches the caller.
    void Salva_Configuracoes(const Configuracoes &c);
};

extern TDmOpcoes *DmOpcoes;
