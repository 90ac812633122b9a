#pragma once
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <stdexcept>
#include <vector>

// Print models: the models, their objects' stored states, the per-user copy
// rows a document prints from, and the practice-wide copy buffer of the
// designer. Created at start-up; nothing opens at creation.
// The model a save was meant to update is gone.
class Modelo_Inexistente : public std::runtime_error
{
public:
    explicit Modelo_Inexistente(int Cod_Modelo)
        : std::runtime_error("modelo inexistente"), Cod_Modelo(Cod_Modelo) {}
    int Cod_Modelo;
};

class TdmImpressao : public QObject
{
    Q_OBJECT
public:
    explicit TdmImpressao(QObject *parent = nullptr);
    ~TdmImpressao() override;

    // The copy rows are written on their own transaction, so a print never
    // commits anything else.
    db::Transaction Trans_paginas;

    db::Query Qy_Ins;
    db::Query Qy_Up;
    db::Query qy_lista;
    db::Query Qy_Ins_objeto;
    db::Query qy_lista_objeto;
    db::Query qy_modelos;       // the lookup "modelos"
    db::Query Qy_Up_Copiar;
    db::Query Qy_get_dados;
    db::Query Qy_paginas;       // calculated num_via, "Número da Via"
    db::Query Qy_ins_pagina;
    db::Query Qy_del_paginas;

    // Writes a model row; returns its key (the new one from the insert), or
    // -2 for an update without a key (nothing written).
    int Insere_Altera_Modelo(bool Commit, bool Update, int Key, int Margem_Esquerda, int Margem_Inferior,
                             int Margem_Superior, int Margem_Direita, int Vias, const QString &Nome,
                             const QString &Tam_Folha);
    // One object row; returns its new key.
    int Insere_Objeto(bool Commit, int Cod_Modelo, const QString &Tipo, const QByteArray &Ini);

    // A whole model saved as one unit: the row, the removal of its old
    // objects and the new ones, all committed together or not at all (the
    // error goes to the caller). A code below 1 inserts a new model. Returns
    // the model's key. Throws Modelo_Inexistente when the model to update
    // has no row any more (deleted on another workstation meanwhile):
    // nothing is written then.
    struct Objeto { QString tipo; QByteArray ini; };
    int Salva_Modelo(int Cod_Modelo, int Margem_Esquerda, int Margem_Inferior, int Margem_Superior,
                     int Margem_Direita, int Vias, const QString &Nome, const QString &Tam_Folha,
                     const std::vector<Objeto> &Objetos);
    // Removes a model with its objects, as one unit; every user's last
    // model goes back to the standard one in the same unit. The standard
    // model (code 0) is never removed: false, nothing written.
    bool Exclui_Modelo(int Cod_Modelo);

    // The model a user saved last (the designer opens it first), committed.
    void Grava_Ultimo_Modelo(int Cod_Usuario, int Cod_Modelo);

    // The most a stored state may be, in bytes (what the state reader takes).
    static constexpr qint64 Limite_Estado = 16 * 1024 * 1024;
    // The stored states of one kind of a model, in COD_OBJETO order. A state
    // larger than Limite_Estado is not read: `ini` stays empty and `tamanho`
    // says how large it is.
    struct Linha_Objeto
    {
        int cod_objeto;
        QByteArray ini;
        qint64 tamanho = 0;
        bool grande() const { return tamanho > Limite_Estado; }
        // The refusal of a state too large to read.
        QString recusa() const;
    };
    std::vector<Linha_Objeto> Objetos_Do_Modelo(int Cod_Modelo, const QString &Tipo);

    // The practice-wide copy buffer (settings row 0).
    void Copiar_Objeto(const QByteArray &Ini, const QString &Tipo);
    // A state larger than Limite_Estado is not read: Ini stays empty and
    // Tamanho (when given) says how large it is.
    bool Le_Copia(QByteArray *Ini, QString *Tipo, qint64 *Tamanho = nullptr);
    static QString Recusa_Tamanho(qint64 Tamanho);

    // The logged user's copy rows 1..Vias (at least one), committed on
    // Trans_paginas; false when the commit failed (the old rows then stay).
    bool Prepara_Paginas(int Cod_Usuario, int Vias);
    // Qy_paginas reopened for the user.
    void Abre_Paginas(int Cod_Usuario);

    void Qy_paginasCalcFields(db::Query &q);
    static QString Texto_Via(int Numero);
};

extern TdmImpressao *dmImpressao;
