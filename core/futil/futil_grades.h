#pragma once
// The utility service's grids as files: a grid's visible columns exported in
// seven formats, and the column layouts of the main window's grids saved and
// loaded per frame. TFUtil (futil.h) inherits it.
#include "core/futil/futil_aplicacao.h"
#include <QString>
#include <functional>

class QTableView;
class QWidget;

class TFUtil_Grades
{
public:
    // Polymorphic: the export reaches the form routines TFUtil holds beside
    // it (dictionary, messages) by a cross-cast.
    virtual ~TFUtil_Grades() = default;

    // Chooses the export file and its format (1-based filter index); false
    // when cancelled. Empty: the platform's save dialog.
    std::function<bool(const Pedido_Arquivo &, QString &Arquivo, int &Filtro)> Escolhe_Exportacao;
    // Exports the grid's visible columns (titles, then rows) in the format
    // chosen in the "Exportar Registros" dialog; true when a file was written.
    bool Exportar_DBGrid(QTableView *Grid, bool Mensagem);
    // Writes the grid in one of the seven formats (filter order: 1 xls,
    // 2 csv ",", 3 csv ";", 4 doc, 5 html, 6 txt ",", 7 txt ";") to Arquivo as named.
    static bool Exporta_Grid_Arquivo(QTableView *Grid, const QString &Arquivo, int Formato, QString *Erro = nullptr);
    // Saves (Salvar) or loads the column layout of each data grid of the main
    // window's visible frame: Pasta + frame title + "_" + grid + ".ini".
    static void Save_Colunas_Grid(QWidget *Principal, const QString &Pasta, bool Salvar);
};
