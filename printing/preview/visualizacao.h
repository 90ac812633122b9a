#pragma once
#include "platform/report/pagelist.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

// The preview every report of the program opens in ("Visualização"): zoom,
// page navigation, printer set-up, print and export. It keeps its own copy of
// the pages it was given, so what it prints and exports is what it shows,
// whatever is generated after it opened.
class TFVisualizacao : public QWidget
{
    Q_OBJECT
public:
    explicit TFVisualizacao(const report::Document &Documento, QWidget *parent = nullptr);
    ~TFVisualizacao() override;

    // The export formats offered behind "Salvar" (file-dialog filters), as
    // the main window registers them; none registered hides the button.
    static void Registra_Filtros(const QStringList &Filtros);
    static QStringList Filtros();
    static QStringList Filtros_Padrao();  // PDF, RTF and spreadsheet

    const report::Document &Documento() const { return *m_doc; }
    int Pagina_Atual() const { return m_pagina; }  // 1-based
    double Zoom() const { return m_zoom; }         // percent

    QComboBox *EdZoom;
    QToolButton *BtPrimeira, *BtAnterior, *BtProxima, *BtUltima;
    QToolButton *BtConfig, *BtImprimir, *BtSalvar, *BtFechar;

    void FormShow();
    void EdZoomChange();
    void Vai_Para(int Pagina);
    // Wheel over the page view; ignored while the report is being generated.
    void QRPreviewMouseWheel(int Delta);
    void Define_Progresso(int Percentual);  // <0: done, the first panel empty
    QString Texto_Status(int Painel) const;
    int Posicao_Vertical() const;

    // The printer used by "Imprimir" (set up by "Config"), and the range the
    // set-up chose (0, 0: every page).
    QPrinter *Impressora();
    void Define_Intervalo(int De, int Ate);
    // What "Imprimir" does: false (and the error shown) when it could not print.
    bool Imprimir();
    // Writes the pages in the format of `Filtro` (one of Filtros()); false
    // (and the error shown) when the file could not be written.
    bool Exporta(const QString &Arquivo, const QString &Filtro);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void atualizaPagina();
    void configurar();
    void renovaImpressora();
    void salvar();

    std::shared_ptr<const report::Document> m_doc;
    class Folha;
    Folha *m_folha;
    QScrollArea *m_area;
    QLabel *m_status[3];
    std::unique_ptr<QPrinter> m_impressora;
    int m_pagina = 1;
    double m_zoom = 100;
    int m_de = 0, m_ate = 0;
    bool m_gerando = false;
};

// Opens a report in a new preview, maximized, and returns it; the window
// deletes itself when closed. Several previews may be open at once, and the
// program's other windows keep working meanwhile.
TFVisualizacao *Abre_Visualizacao(const report::Document &Documento);
