#pragma once
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

// Print models: the models, their objects' stored states, the per-user copy
// rows a document prints from, and the practice-wide copy buffer of the
// designer. Created at start-up; nothing opens at creation.
// The model a save was meant to update is gone (deleted on another
// workstation): nothing was written.
class Modelo_Inexistente : public db::ChangedElsewhere
{
public:
    explicit Modelo_Inexistente(int Cod_Modelo)
        : db::ChangedElsewhere(db::RowWrite::Deleted, {}, Assunto()), Cod_Modelo(Cod_Modelo) {}
    // How the words of a refused save name the model.
    static QString Assunto() { return QStringLiteral("Este modelo"); }
    int Cod_Modelo;
};

// A designer's save refused because a row it wrote (the model's own row, or
// an object moved, edited or deleted on its sheet) no longer holds what the
// designer loaded: another workstation changed or deleted it meanwhile.
// Nothing of the save was written. Every loaded copy was read again:
// `reread` holds, per object row, what changed only there (the copy now
// holds it), what conflicts and what is gone, and `modelo` the same of the
// model's row, for the designer to show.
class ObjectsChangedElsewhere : public db::ChangedElsewhere
{
public:
    struct Row
    {
        int cod_objeto;
        db::LoadedRow::Refresh refresh;
    };
    explicit ObjectsChangedElsewhere(std::vector<Row> reread, db::LoadedRow::Refresh modelo = {})
        : db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, modelo.conflicts, Modelo_Inexistente::Assunto()),
          reread(std::move(reread)), modelo(std::move(modelo)) {}
    std::vector<Row> reread;
    db::LoadedRow::Refresh modelo;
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
    //
    // With `Carregados` (the designer's save: the loaded copy of each row
    // its sheet was read from, see loadedObject), an update touches only
    // those rows, each only while it still holds what was loaded: a loaded
    // row whose object the sheet no longer holds is deleted, an object with
    // a key (`cod_objeto`) is written over its row when its state changed
    // (`alterado`), and one without is inserted; every other row of the
    // model (objects the sheet did not show: beyond what it holds of a kind,
    // or unreadable, and rows added elsewhere) stays as it is. A row the
    // save would write that another workstation changed or deleted meanwhile
    // refuses the whole save (ObjectsChangedElsewhere, nothing written, the
    // copies read again); a row in conflict after such a refusal is written
    // by the next save (the user's, after being told), while it holds what
    // was read then. After a save the copies stand for the rows as written.
    // `Chaves`, when given, receives each object's key after the save, in
    // the objects' order.
    //
    // With `Modelo` (the loaded copy of the model's own row, see
    // Valores_Modelo), an update writes only the columns of the row whose
    // value differs from what the designer showed, each while the row still
    // holds what was loaded there, as the object rows are written: a change
    // another workstation made to a column left alone here is kept, one to a
    // column changed here too refuses the whole save (ObjectsChangedElsewhere,
    // the copy read again), and a row gone is Modelo_Inexistente. After a
    // save (an insert too) the copy stands for the row as written.
    //
    // A new model saved from another (`Cod_Origem` 0 or above: the designer's
    // save under a new name) is a whole copy: after `Objetos`, every row of
    // `Cod_Origem` not in `Carregados` (what the sheet did not show) is
    // copied into it as stored, byte for byte, in key order, in the same
    // unit of work; `Cod_Origem` itself is not touched.
    struct Objeto { QString tipo; QByteArray ini; int cod_objeto = 0; bool alterado = true; };
    int Salva_Modelo(int Cod_Modelo, int Margem_Esquerda, int Margem_Inferior, int Margem_Superior,
                     int Margem_Direita, int Vias, const QString &Nome, const QString &Tam_Folha,
                     const std::vector<Objeto> &Objetos, std::vector<db::LoadedRow> *Carregados = nullptr,
                     std::vector<int> *Chaves = nullptr, int Cod_Origem = -1, db::LoadedRow *Modelo = nullptr);
    // The columns of a model's row with the values a save gives them, in
    // one place for the writer and for the designer's loaded copy.
    static db::RowValues Valores_Modelo(int Margem_Esquerda, int Margem_Inferior, int Margem_Superior,
                                        int Margem_Direita, int Vias, const QString &Nome, const QString &Tam_Folha);
    // The loaded copy of one object row of a model: its state as stored when
    // read (the condition of its write) and as the sheet shows it (encoded
    // again from the object: a change counts from it).
    static db::LoadedRow loadedObject(int Cod_Modelo, int Cod_Objeto, const QByteArray &Stored,
                                      const QByteArray &Shown);
    // The object row a loaded copy stands for.
    static int loadedObjectKey(const db::LoadedRow &Row);
    // The column of an object row that holds its state.
    static QString stateColumn() { return QStringLiteral("INI"); }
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
    // The same rows without their states (keys and sizes only), and one
    // state by its key (empty when the row is gone or beyond Limite_Estado):
    // a kind whose states are heavy (pictures) is fetched one at a time.
    std::vector<Linha_Objeto> Chaves_Do_Modelo(int Cod_Modelo, const QString &Tipo);
    QByteArray Estado_Do_Objeto(int Cod_Objeto);
    // What a model's pictures come to stored, in bytes, as the database
    // counts them: known before any is fetched.
    qint64 Bytes_Figuras(int Cod_Modelo);
    // The bytes of stored states fetched since the program started (what
    // printing and the designer cost, for the tests).
    static quint64 Bytes_Buscados();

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
