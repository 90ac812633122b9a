#pragma once
#include "platform/db/query.h"
#include "core/futil/futil_arquivos.h"
#include "core/futil/futil_backup.h"
#include "core/futil/futil_controles.h"
#include "core/futil/futil_formularios.h"
#include "core/futil/futil_frames.h"
#include "core/futil/futil_grades.h"
#include "core/futil/futil_numbers.h"
#include "core/futil/futil_sistema.h"
#include "core/futil/futil_sql_rotinas.h"
#include "core/futil/futil_textos.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QAction;
class QLabel;
class QTableView;
class QWidget;

namespace db { class Database; class Transaction; }

// One lookup registry entry: a table name (lower case) and the lookup queries
// that show it, in registration order. The queries belong to their data modules.
struct Lista_Combos
{
    QString Tabela;
    QList<db::Query *> Querys;
};

// The shared utility service: data-access routines that take table and column
// names as text, the lookup registry and the list driver's visual helpers.
// The rest sits in rooms it inherits, each in a header of its own:
//  - forms' conventions, the dictionary, modal dialogs (futil_formularios.h);
//  - list frames, frame switching and grid behaviour (futil_frames.h);
//  - single controls, forms made at run time, MDI children (futil_controles.h);
//  - grid export and the grids' layouts per frame (futil_grades.h);
//  - backup, restore and other zip archives (futil_backup.h);
//  - streams, files and folders (futil_arquivos.h);
//  - the system's settings and commands, the instance check (futil_sistema.h);
//  - the further SQL routines on names (futil_sql_rotinas.h);
//  - text (futil_textos.h) and number (futil_numbers.h) routines.
// Backup, files and system share the application's title, folder and file
// questions (futil_aplicacao.h) as one virtual base.
class TFUtil : public QObject, public TFUtil_Formularios, public TFUtil_Frames, public TFUtil_Controles,
              public TFUtil_Grades, public TFUtil_Backup, public TFUtil_Arquivos, public TFUtil_Sistema,
              public TFUtil_Sql_Rotinas, public TFUtil_Textos, public TFUtil_Numeros
{
    Q_OBJECT
public:
    // Record codes with a fixed meaning for the data-access routines.
    static constexpr int TodosRegistros = -123456789;
    static constexpr int TodosRegistrosPositivos = -987654321;

    explicit TFUtil(QObject *parent = nullptr);
    ~TFUtil() override;

    // ---- data access
    QString Normaliza_Sql(const QString &Texto, bool Curinga) const;
    static QString BoolToStr(bool Valor);
    QString SQL_Get_PK(const QString &Tabela, db::Transaction *Transacao);
    db::Query *SQL_Open_Registro(const QString &Tabela, int Codigo, db::Transaction *Transacao);
    int SQL_Get_Max(const QString &Tabela, const QString &Campo, db::Transaction *Transacao);
    // Deletes the row of that key; false when nothing was deleted: a seed
    // row or an all-rows code, a row others refer to (said when Mensagem),
    // or, for a delete committed here, a row another workstation deleted
    // since the caller read it (said when Mensagem, and Menu still reloads
    // the list): no success is then claimed and nothing follows it.
    bool SQL_Del(bool Commit, const QString &Tabela, int Codigo, QAction *Menu, db::Transaction *Transacao,
                 bool Atualiza_Combos, bool Mensagem);
    bool SQL_Del_Lixo(bool Commit, const QString &Tabela, const QStringList &Campos, const QStringList &Valores,
                      db::Transaction *Transacao);
    bool SQL_Check_Campo_Duplicado(const QString &Tabela, const QStringList &Campos, const QStringList &Valores,
                                   int Codigo, db::Transaction *Transacao);
    void SQL_Up_Campo_Especifico(bool Commit, const QString &Tabela, const QString &Campo, const QString &Valor,
                                 int Codigo, db::Transaction *Transacao);
    QString SQL_Get_Tipo_Campo(const QString &Tabela, const QString &Campo, db::Transaction *Transacao);
    void SQL_Up_Foreign_Key(bool Commit, const QString &Tabela, const QString &Campo, const QString &Valor_Antigo,
                            const QString &Valor_Novo, db::Transaction *Transacao, const QString &Complemento = QString());
    void Reabre_Query(db::Query *Query);
    // The total it returns is the rows themselves when they all came with
    // the first screen, otherwise counted on the server; with Contar false
    // that count is left to the caller (SQL_Conta_Qy_Lista, when it suits
    // it) and the total is -1. Parametros: the values of the parameters the
    // filters name, set once the lines are, so a filter that brings new
    // ones still finds the row the user was on. LinhaColunas: as for
    // SQL_Conta_Qy_Lista, for the counts it makes.
    int SQL_Open_Qy_Lista(const QString &PK, const QStringList &Filtros, const QString &OrderBy, db::Query *Query,
                          const QList<int> &Linhas, int LinhaOrderBy, QTableView *Grid = nullptr,
                          QLabel *Label = nullptr, QWidget *Memo = nullptr, bool Contar = true,
                          const QHash<QString, QVariant> &Parametros = {}, int LinhaColunas = -1);
    // The rows of a list query's statement as it stands, counted on the
    // server, without its order line. LinhaColunas: the line that holds the
    // select list alone, read as the key only, so no column is computed for
    // the count (a name read per row from another table would be read for
    // every row); -1: the statement as it is. Lines before LinhaColunas and
    // after the order line are not counted: a list that sorts only its keys
    // and reads each row's columns by its key afterwards has there the
    // statement around its keys, which adds columns and no rows.
    int SQL_Conta_Qy_Lista(const QString &PK, db::Query *Query, int LinhaOrderBy, int LinhaColunas = -1);

    // The key found by the last SQL_Check_Campo_Duplicado, -1 when none.
    int Codigo_Encontrado = -1;

    // ---- visual helpers of the list driver
    void Abre_Fecha_Grid(QTableView *Grid, bool Abrir);
    void Abre_Fecha_Texto(QWidget *Memo, bool Mostrar, const QString &Texto = QString());
    void Mostra_Busca_GroupBox(QWidget *GroupBox, bool Mostrar);

    // ---- lookup registry
    // Registers a lookup and records a new table name in the database's
    // bookkeeping at once.
    void SQL_Add_Combo(const QString &Tabela, db::Query *Query);
    // Registers several; their new names wait for Grava_Combos_Pendentes (the
    // start-up registers every lookup before the log-in and writes after it).
    void SQL_Add_Combos(const QList<QPair<QString, db::Query *>> &Lista);
    // Records the names registered but not yet recorded: one transaction per
    // database.
    void Grava_Combos_Pendentes();
    void SQL_Open_Combos(const QString &Tabela);
    // After a committed write of Tabela: its lookups reopen here at once, and
    // the table's row of the bookkeeping gets the server's time, so the other
    // workstations reopen theirs at their next look (Reabre_Combos_Alterados).
    // Nothing is written on a read-only database; a bookkeeping error only
    // costs the other workstations their early reopen.
    void Combo_Alterado(const QString &Tabela);
    // Reopens the lookups whose table another workstation wrote since the
    // last look (the first look only takes note).
    void Reabre_Combos_Alterados();
    const QList<Lista_Combos> &Combos() const { return m_combos; }
    void Cria_Tabela_Atualizacoes_Combos(db::Database *Banco);
    void Registra_Atualizacao_Combo(db::Database *Banco, const QStringList &Tabelas);

    // Opens a query; on an error opens once more and lets a second error through.
    static void Abre(db::Query *Query);
    // The single key column of `Table` (a name already checked to be a plain
    // identifier, in upper case). A table keyed by several columns, or none,
    // is refused: a condition on one of them would reach many rows.
    static QString singleColumnPk(const QString &Table, db::Transaction *Transacao);
    // Prepares when not prepared, ignoring errors (the open reports them).
    static void Prepara(db::Query *Query);

private:
    QString tableName(const QString &Tabela) const;
    QString columnName(const QString &Campo) const;
    QString requireSingleColumnPk(const QString &Tabela, db::Transaction *Transacao);

    std::unique_ptr<db::Query> m_registro;
    QList<Lista_Combos> m_combos;
    QList<QPair<db::Database *, QString>> m_combosPendentes;
    QHash<QString, QDateTime> m_datasCombos;  // name -> the bookkeeping's time last seen
    // The search animations made inside group boxes, in order of creation.
    QList<QPointer<QProgressBar>> m_buscas;
};

extern TFUtil *FUtil;
