#pragma once
// One grid of measured values of the patient form: a row per test (or
// examination item) of its catalogue, a column per date, the value of the
// test on that date in the cell. Edited in memory; the patient's save writes
// it as a whole. Values are bound to the test's key, not to its name.
#include "platform/db/query.h"
#include <QHash>
#include <QObject>
#include <QString>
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
    // The patient's rows replaced by the grid's values, on Transacao, not committed.
    void Grava(int Cod_Paciente, db::Transaction *Transacao);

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
};
