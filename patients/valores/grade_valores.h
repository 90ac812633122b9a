#pragma once
// One grid of measured values of the patient form: a row per test (or
// examination item) of its catalogue, a column per date, the value of the
// test on that date in the cell. Edited in memory; the patient's save writes
// the cells that changed since the load, each only while its row still holds
// what was loaded. Values are bound to the test's key, not to its name.
#include "platform/db/query.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/rowbinding.h"
#include <QDate>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QObject>
#include <QString>
#include <map>
#include <optional>

class QGroupBox;
class QTableWidget;
class QWidget;
namespace db { class Transaction; }
namespace ui { class BitBtn; class DateEdit; }

class TGrade_Valores : public QObject
{
    Q_OBJECT
public:
    // The tables and the names of one grid.
    struct Definicao
    {
        const char *Catalogo;  // "laboratoriais"
        const char *Chave;     // "cod_laboratorial"
        const char *Tabela;    // "laboratoriais_pacientes"
        const char *Grupo, *Titulo, *Grade, *Data, *Incluir, *Excluir;
        const char *Nome;      // how the user calls the grid
    };
    static const Definicao Laboratoriais;
    static const Definicao Fisicos;

    // The widest value a cell takes (the VALOR column).
    static constexpr int Tamanho_Valor = 30;

    TGrade_Valores(const Definicao &Def, QWidget *Pai);

    QGroupBox *Grupo = nullptr;
    QTableWidget *Grade = nullptr;
    ui::DateEdit *EdData = nullptr;
    ui::BitBtn *BtIncluir = nullptr;
    ui::BitBtn *BtExcluir = nullptr;

    // Loads the patient's values (atualiza_laboratoriais / atualiza_exames_fisicos).
    void Carrega(int Cod_Paciente);
    // Loads them again after a save in the background: nothing while a cell
    // is being edited (the editor and what it holds stay the user's), else
    // the user stays on the cell he was on.
    void Recarrega(int Cod_Paciente);
    // A cell's editor is open.
    bool Editando() const;
    // The open editor's value goes into its cell (a manual save takes it).
    void Confirma_Edicao();
    void habilita_grid(bool Flag);
    // Writes Valor into the cell of the date (dd/mm/yyyy) and the test's key;
    // nothing when either is missing. During a load it finds them in the
    // load's index of the grid's edges.
    void preenche_grid(const QString &Data, int Chave, const QString &Valor);
    void deleta_coluna_grid(int Coluna);
    // "Incluir" and "Excluir".
    void Incluir();
    void Excluir();
    // Writes the cells changed since the load on Transacao, not committed:
    // a new value or a new date column is inserted, a changed value updated
    // while its row still holds the loaded one, a value of a removed column
    // deleted while it still holds it. ChangedElsewhere when some row did
    // not (the caller takes the whole save back). A cell in conflict (see
    // Rebase) is left alone by a timed save, and written by the user's own
    // once he was told of what is stored there.
    db::RowWrite Grava(bool Automatico, int Cod_Paciente, db::Transaction *Transacao);
    // A save that writes the patient stores the grid's empty cells too
    // (after Grava, on the same transaction): a cell without a row gets one
    // with an empty value, unless another workstation's is there.
    void Completa(int Cod_Paciente, db::Transaction *Transacao);
    // Some cell differs from what the grid loaded.
    bool Alterado() const;
    // The save committed: what it wrote is what the grid loaded now.
    void Confirmado();
    void Desfeito()
    {
        m_nova_base.reset();
        m_conflitos_gravados.clear();
    }
    // A save met another workstation's change: the stored values become
    // the loaded ones and show where the user changed nothing; the cells he
    // changed (and the columns he removed, unless changed there) stay his.
    // The cells changed at both stay in conflict, marked, until the user
    // saves or takes the stored value. What the refusal must say besides
    // (a removed column that came back, changed there), by grid, test and
    // date.
    QStringList Rebase(int Cod_Paciente);
    // The cells in conflict as fields of the form's binding: named by grid,
    // test and date, marked in the grid, taking what is stored there.
    QList<ui::RowBinding::Field> Campos();

    bool Tem_Data() const;

private:
    void limpa();
    // "Excluir" acts on a date column: off while there is none.
    void atualiza_excluir();
    class Delegado_Valor;
    Definicao m_def;
    Delegado_Valor *m_delegado = nullptr;
    // The catalogue, the patient's dates and values: prepared at the first
    // patient and kept, each patient after it only binds its key.
    db::Query m_testes, m_datas, m_valores;
    // The grid's edges by date text and by test key, while a load places
    // its values: a patient followed for years has a value per test and
    // date, and each finds its cell here instead of by a search of the edges.
    struct Indice
    {
        QHash<QString, int> colunaDaData;
        QHash<int, int> linhaDoTeste;
    };
    Indice indice() const;
    std::optional<Indice> m_indice;

    // The patient's values as loaded, by test key and date: row key and value.
    using Celula = QPair<int, QDate>;
    using Linha = QPair<int, QString>;
    QHash<Celula, Linha> m_base;
    QSet<QDate> m_datas_base;
    std::optional<QHash<Celula, Linha>> m_nova_base;
    // Cells the user changed that another workstation changed too: each its
    // row as loaded, as typed and as stored there (a cell whose row is gone,
    // or was never stored, has no key). Those no longer in conflict go at
    // the next load, refresh or save.
    std::map<Celula, db::LoadedRow> m_conflitos;
    // The cells in conflict that the save being made writes.
    QList<Celula> m_conflitos_gravados;
    bool m_gravou_manual = false;
    void podaConflitos();
    void marcaConflitos();
    QString celulaDe(const Celula &C) const;
    void poeCelula(const Celula &C, const QString &Valor);
    // The grid's cells under a date now.
    QHash<Celula, QString> celulas() const;
    QString nomeCelula(const Celula &C) const;
};
