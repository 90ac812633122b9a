#pragma once
// The edit dialog of the catalogue family: inserts or alters one record of a
// table for a list frame (or, with Externo, for another screen).
//
// A member builds its fields in Area_Campos and says which table it edits,
// how a row fills its fields, which checks its confirmation runs and how its
// data module writes. The dialog's logic runs without exec(): tests set the
// fields and click btconfirmar.
#include "core/futil/futil_formularios.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/rowbinding.h"
#include <QDialog>
#include <QString>
#include <functional>

class QVBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QShowEvent;

namespace db { class Query; class Transaction; }
namespace ui { class BitBtn; }

class TFCad_Base : public QDialog
{
    Q_OBJECT
public:
    explicit TFCad_Base(QWidget *parent = nullptr);

    // Opened from another screen: a successful insert closes the dialog and
    // the writer does not refresh the visible list.
    bool Externo = false;
    // Clear the fields when shown (only when inserting).
    bool Limpar_Ao_Mostrar = false;
    bool Inserindo = true;
    // Key of the record being edited, -1 when none; after a save, the key written.
    int Codigo_Registro = -1;
    // A record was saved since the dialog was last shown.
    bool Salvou = false;

    ui::BitBtn *btconfirmar = nullptr;
    ui::BitBtn *btvoltar = nullptr;

    // The record as Carrega_Campos read it: the writer of an alteration
    // writes through it, so a change another workstation made meanwhile to a
    // field this user left alone is kept, and one to a field he changed too
    // refuses the save (the dialog then shows what is stored and keeps what
    // he typed, marked, until a second confirm writes it on purpose).
    db::LoadedRow Registro_Carregado;
    // The dialog's fields as they show the record, and the display of a
    // refusal.
    ui::RowBinding Campos;

    // Prepares the dialog before it is shown; Caption goes on btconfirmar.
    virtual void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro,
                                const QString &Caption);
    // Clears the dialog for a new record.
    virtual void Limpa_Campos();
    // What btconfirmar does.
    virtual void Confirma();

protected:
    // The table this dialog edits (as the data-access routines take it).
    virtual QString Tabela() const = 0;
    // Fills the fields from the record read by Carrega_Campos.
    virtual void Preenche_Campos(db::Query &Registro) = 0;
    // The checks of the confirmation in their order, each through
    // FUtil->Alerta; false at the first failure.
    virtual bool Valida() = 0;
    // Calls the data module's writer; returns the key written, or
    // Gravacao_Falhou when the write failed and the member has shown why:
    // the dialog then stays as it was, nothing counted as saved.
    virtual int Grava() = 0;
    static constexpr int Gravacao_Falhou = -2147483647 - 1;
    // What the dialog does once Confirma has saved: an insert says so and
    // clears for the next one (or closes, opened from another screen); an
    // alteration closes.
    virtual void Depois_De_Gravar(bool Inseriu);
    // Member defaults after the form was cleared.
    virtual void Valores_Padrao() {}
    // Member preparations at the start of the show event.
    virtual void Prepara_Exibicao() {}
    virtual QWidget *Primeiro_Campo() const = 0;

    void showEvent(QShowEvent *event) override;

    // A name the table keeps unique: its column and the field it is typed
    // in (no field: the table keeps no name unique). The confirmation holds
    // it (db::holdOnce, kind the table, key the name as typed) in the
    // transaction the writer writes on and checks it there, before Grava:
    // two workstations saving the same name at once never both save it,
    // the second is told "Nome já existente.".
    struct Nome_Unico
    {
        QString Coluna;
        QLineEdit *Campo = nullptr;
    };
    virtual Nome_Unico Nome_Registrado() const { return {}; }
    // The transaction Grava writes on (the catalogue writers' Trans_Up;
    // a dialog with a unit of work of its own says which).
    virtual db::Transaction &Transacao_Gravacao() const;

    // What "Este ..." the refusal's words name; "Este registro" when empty.
    virtual QString Assunto() const { return QString(); }
    // After a refused alteration: shows what is stored, puts back what the
    // user changed and marks the fields changed at both places, in a box.
    void Mostra_Recusa(const db::ChangedElsewhere &Recusa);

    // The member's fields go here; the buttons sit below.
    QWidget *Area_Campos = nullptr;
    QHBoxLayout *Barra_Botoes = nullptr;

private:
    QVBoxLayout *m_layout = nullptr;
};

// Upper-case typing for a line edit (the forms' upper-case name fields).
class QLineEdit;
void Maiusculas(QLineEdit *Edit);
