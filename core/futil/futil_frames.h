#pragma once
// The part of the shared utility service that handles list frames, grids and frame switching.
// TFUtil (futil.h) inherits it.
//
// The main window is reached only as a QWidget: its list frames are its
// descendants with Tag 1, and its refresh command is the QAction named
// "Atualizarautomaticamente1" among its children.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QObject;
class QTableView;
class QWidget;

namespace db { class Query; }

class TFUtil_Frames
{
public:
    TFUtil_Frames();
    virtual ~TFUtil_Frames();
    TFUtil_Frames(const TFUtil_Frames &) = delete;
    TFUtil_Frames &operator=(const TFUtil_Frames &) = delete;

    // ---- frames of the main window
    // Shows Frame in place of the visible frame: the frame fills its parent
    // (the main window's client area); Titulo gets the frame's Hint, Botao is
    // shown pressed.
    void Carrega_Frame(QWidget *Principal, const QString &Pasta, QWidget *Frame, QLabel *Titulo = nullptr,
                       QAbstractButton *Botao = nullptr);
    void Esconde_Frame_Aberto(QWidget *Principal, const QString &Pasta);
    // Reads (true) or writes (false) the column layout of each data grid of
    // the frame from Pasta + frame + "_" + grid + ".ini"; nothing for a blank Pasta.
    void Carrega_Salva_Colunas_Frame(bool Carregar, QWidget *Frame, const QString &Pasta);
    // The first visible list frame (Tag 1) of the main window, or none.
    static QWidget *Frame_Visivel(QWidget *Principal);
    // A window that hosts its frames itself says which one shows (none: no
    // frame shows); nullopt for any other window. The main window, in the
    // shell above this service, sets it when it is made.
    static inline std::function<std::optional<QWidget *>(QWidget *Janela)> hostedFrame;
    // Clicks the enabled bitmap button named Nome (any case) of the visible frame.
    void Clica_Botao_Frame(const QString &Nome, QWidget *Principal);

    // The main window's refresh command, found by its name among the
    // application's windows; none when there is no main window.
    static QAction *Comando_Atualizar();
    // Triggers the refresh command when it exists and is enabled.
    static void Clica_Atualizar();

    // ---- read-only mode
    // The main window's read-only treatment of a form; the main window sets it.
    // Dialogs and frames call Carrega_Local_Config on themselves when shown.
    std::function<void(QWidget *)> Tratamento_Somente_Leitura;
    void Carrega_Local_Config(QWidget *Form);
    // The rule of the read-only treatment: disables every bitmap button (that
    // exact class) with Tag 2 of the form, and of each frame (Tag 1) on it.
    static void Desabilita_Botoes_Alteracao(QWidget *Form);

    // ---- list visuals
    // Shows or hides a list's searching animation with its four border shapes.
    void Mostra_Busca(bool Mostrar, QWidget *Animacao, QWidget *Borda1, QWidget *Borda2, QWidget *Borda3,
                      QWidget *Borda4);

    // ---- grids
    // Idempotent: sortable titles for a grid with Tag 100, font zoom with
    // Ctrl+Shift and the wheel, type-ahead for a grid whose Hint is "keypress".
    void Grid_Upgrade(QTableView *Grid);
    // Sorts the grid's query by the field: descending first, then reversing.
    void Grid_TitleClick(QTableView *Grid, const QString &Campo);
    // One wheel step with Ctrl+Shift: the font size by -2 (down) or +2 (up),
    // kept within 4 to 26.
    static void Grid_Zoom(QTableView *Grid, bool Aumentar);
    // A typed character of the grid type-ahead; the prefix lives in the grid's Hint.
    void Grid_KeyPress(QTableView *Grid, const QString &Texto);
    // The shared type-ahead timer (1000 ms, stops at its first tick).
    QObject *Timer_Busca() const;
    void Timer_BuscaTimer();

    // Rebuilds the grid's columns from a file of field display labels, one a
    // line; without the file, the fields whose Tag is 1.
    void Carrega_Colunas_Grid_Conforme_Arquivo(const QString &Arquivo, QTableView *Grid, db::Query *Query);
    static QString Get_FieldName_By_DisplayName(const QString &Rotulo, db::Query *Query);

    // The row (0-based) whose field Campo starts with Prefixo ignoring case:
    // first after the current row (from the current row itself with
    // Incluir_Atual, for the later keys of a burst, so a row that still
    // matches the longer prefix stays), then from the top; -1 when none.
    static int Procura_Prefixo(db::Query *Query, const QString &Campo, const QString &Prefixo,
                               bool Incluir_Atual = false);
    // Makes row (0-based) the current row of the grid and of its query.
    static void Posiciona_Grid(QTableView *Grid, db::Query *Query, int Linha);

private:
    class GridFilter;
    std::unique_ptr<GridFilter> m_grids;
};
