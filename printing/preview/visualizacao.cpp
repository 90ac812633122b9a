/*
 * Shows a laid-out report document in a preview window and lets the user page through it, zoom,
 * print and export it. The window keeps its own shared copy of the pages and paints one page at a
 * time on an inner sheet widget inside a scroll area. The zoom combo sets m_zoom, which the sheet
 * reads both for its size and for painting. The page buttons set m_pagina, and atualizaPagina
 * reflects it in the status bar and in which buttons are enabled. Printing goes through one lazily
 * created printer, which is replaced whenever it has failed or points nowhere; the export filters
 * are shared by every preview, and Salvar shows only while some are registered.
 */
#include "printing/preview/visualizacao.h"
#include "platform/report/output.h"
#include "platform/ui/screenfit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// The export filters shared by every preview window, set by Registra_Filtros. Being a
// function-local static, the list exists before its first use.
QStringList &filtrosRegistrados()
{
    static QStringList f;
    return f;
}

} // namespace

// The page on screen, drawn from the page list at the zoom.
class TFVisualizacao::Folha : public QWidget
{
public:
    explicit Folha(TFVisualizacao *v) : QWidget(v), m_v(v) { setObjectName(QStringLiteral("QRPreview")); }
    // m_zoom is a percentage, so a zoom of 150 gives a scale of 1.5.
    double escala() const { return m_v->m_zoom / 100.0; }
    QSize sizeHint() const override
    {
        const report::Document &d = *m_v->m_doc;
        // With no pages the sheet is sized as 816 x 1056 px. The extra 20 px on each axis is the
        // 10 px grey border that paintEvent leaves on each side.
        const QSizeF s = d.pageCount() ? d.pages[0].size : QSizeF(816, 1056);
        return (s * escala()).toSize() + QSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const report::Document &d = *m_v->m_doc;
        if (d.pageCount() == 0)
            return;
        // m_pagina counts from 1, and Vai_Para keeps it within 1..pageCount. The return above
        // keeps an empty document from being indexed.
        const report::Page &page = d.pages[m_v->m_pagina - 1];
        p.translate(10, 10);
        // The page is painted white over the grey, shifted by the 10 px border that sizeHint
        // allows for; paintPage then draws its items at the same scale.
        p.fillRect(QRectF(QPointF(0, 0), page.size * escala()), Qt::white);
        report::paintPage(p, page, escala());
    }

private:
    TFVisualizacao *m_v;
};

TFVisualizacao::TFVisualizacao(const report::Document &Documento, QWidget *parent)
    : QWidget(parent, Qt::Window), m_doc(std::make_shared<const report::Document>(Documento))
{
    setObjectName(QStringLiteral("QRStandardPreview"));
    setWindowTitle(QStringLiteral("Visualização"));
    // The window deletes itself when closed, so the pointer Abre_Visualizacao returns dangles
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("PnBotoes"));
    barra->setFixedHeight(34);
    EdZoom = new QComboBox(barra);
    EdZoom->setObjectName(QStringLiteral("EdZoom"));
    EdZoom->addItems({QStringLiteral("Caber na Tela"), QStringLiteral("Largura da Tela"), QStringLiteral("500%"),
                      QStringLiteral("300%"), QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                      QStringLiteral("90%"), QStringLiteral("80%"), QStringLiteral("70%"), QStringLiteral("60%"),
                      QStringLiteral("50%"), QStringLiteral("40%")});
    // Set before any signal is connected, so this triggers no zoom change; the first showEvent
    // computes the zoom from this text.
    EdZoom->setCurrentText(QStringLiteral("100%"));
    EdZoom->setGeometry(4, 5, 130, 24);
    // Buttons are placed at absolute positions on the bar. With empty text a button shows the
    // standard icon; with text it shows the text only and the icon argument is unused.
    auto botao = [barra](const char *nome, const QString &texto, QStyle::StandardPixmap icone, int x, int w) {
        auto *b = new QToolButton(barra);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoRaise(true);
        if (texto.isEmpty()) {
            b->setIcon(barra->style()->standardIcon(icone));
        } else {
            b->setText(texto);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setGeometry(x, 3, w, 28);
        return b;
    };
    BtPrimeira = botao("BtPrimeira", QString(), QStyle::SP_MediaSkipBackward, 140, 28);
    // The offsets put the four page buttons at x 140, 168, 196 and 224, each 28 px wide and
    // touching.
    BtAnterior = botao("BtAnterior", QString(), QStyle::SP_MediaSeekBackward, 196 - 28, 28);
    BtProxima = botao("BtProxima", QString(), QStyle::SP_MediaSeekForward, 224 - 28, 28);
    BtUltima = botao("BtUltima", QString(), QStyle::SP_MediaSkipForward, 252 - 28, 28);
    BtConfig = botao("BtConfig", QStringLiteral("Config"), QStyle::SP_CustomBase, 262, 55);
    BtImprimir = botao("BtImprimir", QStringLiteral("Imprimir"), QStyle::SP_CustomBase, 317, 55);
    BtSalvar = botao("BtSalvar", QStringLiteral("Salvar"), QStyle::SP_CustomBase, 372, 73);
    BtFechar = botao("BtFechar", QStringLiteral("Fechar"), QStyle::SP_CustomBase, 445, 73);

    m_folha = new Folha(this);
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("AreaPagina"));
    m_area->setWidget(m_folha);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wheel events on the viewport go to eventFilter, which takes them instead of the scroll
    // area's own wheel scrolling.
    m_area->viewport()->installEventFilter(this);
    m_area->setFocusPolicy(Qt::StrongFocus);

    auto *status = new QStatusBar(this);
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(status);
        m_status[i]->setMinimumWidth(i == 2 ? 200 : 80);
        status->addWidget(m_status[i]);
    }
    status->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barra);
    layout->addWidget(m_area, 1);
    layout->addWidget(status);

    connect(EdZoom, &QComboBox::currentTextChanged, this, ui::guarded([this] { EdZoomChange(); }));
    connect(BtPrimeira, &QToolButton::clicked, this, ui::guarded([this] { Vai_Para(1); }));
    connect(BtAnterior, &QToolButton::clicked, this, ui::guarded([this] { Vai_Para(m_pagina - 1); }));
    connect(BtProxima, &QToolButton::clicked, this, ui::guarded([this] { Vai_Para(m_pagina + 1); }));
    connect(BtUltima, &QToolButton::clicked, this, ui::guarded([this] { Vai_Para(m_doc->pageCount()); }));
    connect(BtConfig, &QToolButton::clicked, this, ui::guarded([this] { configurar(); }));
    connect(BtImprimir, &QToolButton::clicked, this, ui::guarded([this] { Imprimir(); }));
    connect(BtSalvar, &QToolButton::clicked, this, ui::guarded([this] { salvar(); }));
    connect(BtFechar, &QToolButton::clicked, this, ui::guarded(this, &QWidget::close));

    resize(900, 700);
    // Its normal size, under the maximized one, is the screen's too: where
    // the window system does not maximize it, or when the user restores it,
    // its bottom edge and status bar stay on a small screen.
    ui::fitToScreen(this);
    // Sets the first status text and button states. FormShow decides from the filters registered
    // at this moment whether Salvar shows; showEvent checks again.
    atualizaPagina();
    FormShow();
}

TFVisualizacao::~TFVisualizacao() = default;

void TFVisualizacao::Registra_Filtros(const QStringList &Filtros) { filtrosRegistrados() = Filtros; }
QStringList TFVisualizacao::Filtros() { return filtrosRegistrados(); }

QStringList TFVisualizacao::Filtros_Padrao()
{
    return {QStringLiteral("Arquivo PDF (*.pdf)"), QStringLiteral("Arquivo RTF (*.rtf)"),
            QStringLiteral("Planilha do Excel (*.xls)")};
}

void TFVisualizacao::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QWidget::showEvent(e);
        // Once shown, the window system's frame is known: it too stays on
        // the screen.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            ui::fitToScreen(this);
        // Run again on every show, so filters registered after construction, and the viewport's
        // real size, are taken into account.
        FormShow();
        EdZoomChange();
    });
}

void TFVisualizacao::FormShow()
{
    BtConfig->setVisible(true);
    BtImprimir->setVisible(true);
    // Salvar shows only when the joined filters hold non-blank text. For an empty or all-blank
    // list, Fechar moves left into Salvar's place at x 372.
    const bool salvar = !filtrosRegistrados().join(QString()).trimmed().isEmpty();
    BtSalvar->setVisible(salvar);
    BtFechar->move(salvar ? 445 : 372, BtFechar->y());
}

void TFVisualizacao::EdZoomChange()
{
    // Pending events are handled first, so the viewport size read below reflects any resize still
    // queued.
    QApplication::processEvents();
    const QString escolha = EdZoom->currentText();
    const report::Document &d = *m_doc;
    const QSizeF pagina = d.pageCount() ? d.pages[0].size : QSizeF(816, 1056);
    const QSize vista = m_area->viewport()->size() - QSize(20, 20);
    // Fit takes the smaller ratio. A viewport of 700 x 500 after the 20 px border, with an 816 x
    // 1056 page, gives min(0.858, 0.473), which is 47.3%.
    if (escolha == QLatin1String("Caber na Tela"))
        m_zoom = 100.0 * std::min(vista.width() / pagina.width(), vista.height() / pagina.height());
    else if (escolha == QLatin1String("Largura da Tela"))
        m_zoom = 100.0 * vista.width() / pagina.width();
    else
        m_zoom = escolha.left(escolha.size() - 1).toDouble();
    // Keeps the zoom between 2% and 2000%. This also covers a viewport smaller than the border,
    // whose ratios come out negative.
    m_zoom = std::clamp(m_zoom, 2.0, 2000.0);
    m_folha->resize(m_folha->sizeHint());
    m_folha->update();
    m_area->setFocus();
}

void TFVisualizacao::Vai_Para(int Pagina)
{
    const int n = m_doc->pageCount();
    if (n == 0)
        return;
    // A request past either end lands on the first or last page, so the Anterior/Próxima handlers
    // need no bounds checks of their own.
    m_pagina = std::clamp(Pagina, 1, n);
    atualizaPagina();
}

void TFVisualizacao::atualizaPagina()
{
    const int n = m_doc->pageCount();
    // With zero pages the page text is cleared. BtProxima and BtUltima then stay disabled as long
    // as m_pagina is not negative.
    m_status[1]->setText(n ? QStringLiteral("Página %1 de %2").arg(m_pagina).arg(n) : QString());
    BtPrimeira->setEnabled(m_pagina > 1);
    BtAnterior->setEnabled(m_pagina > 1);
    BtProxima->setEnabled(m_pagina < n);
    BtUltima->setEnabled(m_pagina < n);
    m_folha->update();
}

void TFVisualizacao::Define_Progresso(int Percentual)
{
    // A negative percentage ends generation and clears panel 0. The wheel scrolls only while that
    // panel is empty.
    m_gerando = Percentual >= 0;
    m_status[0]->setText(m_gerando ? QStringLiteral("%1%").arg(Percentual) : QString());
}

QString TFVisualizacao::Texto_Status(int Painel) const { return m_status[Painel]->text(); }
int TFVisualizacao::Posicao_Vertical() const { return m_area->verticalScrollBar()->value(); }

void TFVisualizacao::QRPreviewMouseWheel(int Delta)
{
    if (!m_status[0]->text().isEmpty())
        return;
    QScrollBar *s = m_area->verticalScrollBar();
    // One wheel notch has an angle delta of 120, which scrolls 12 px. A positive delta, turning
    // the wheel forward, scrolls up.
    s->setValue(s->value() - Delta / 10);
}

bool TFVisualizacao::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_area->viewport() && e->type() == QEvent::Wheel) {
        QRPreviewMouseWheel(static_cast<QWheelEvent *>(e)->angleDelta().y());
        // Returning true keeps the scroll area from scrolling a second time for the same event.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

QPrinter *TFVisualizacao::Impressora()
{
    // Made on first use, at high resolution. configurar, Imprimir and renovaImpressora all reach
    // the printer only through here.
    if (!m_impressora)
        m_impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_impressora.get();
}

void TFVisualizacao::Define_Intervalo(int De, int Ate)
{
    m_de = De;
    m_ate = Ate;
}

void TFVisualizacao::configurar()
{
    // A printer stuck after a failed start is replaced before the dialog, so the user's choices go
    // to one that can print.
    if (Impressora()->printerState() == QPrinter::Active || Impressora()->printerState() == QPrinter::Error)
        renovaImpressora();
    QPrinter *p = Impressora();
    // The range is limited to the pages that exist. It is at least 1, so an empty document can
    // still open the dialog.
    p->setFromTo(1, std::max(1, m_doc->pageCount()));
    QPrintDialog dlg(p, this);
    dlg.setMinMax(1, std::max(1, m_doc->pageCount()));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Only an explicit page range is kept. Any other choice stores 0, 0, which Imprimir passes on
    // to itemsOutside and print.
    if (p->printRange() == QPrinter::PageRange)
        Define_Intervalo(p->fromPage(), p->toPage());
    else
        Define_Intervalo(0, 0);
}

// A printer whose start failed stays "active" for good: it takes no other
// printer, file or copy count. A new one takes its place with the system's
// default printer as it is now (the destination that failed is not kept: a
// PDF file without a name, which is what there is while the system has no
// printer, would fail for ever, even after a printer is added), and with
// the copies, order and range the user chose, so the next "Imprimir" can
// work once a printer is there.
void TFVisualizacao::renovaImpressora()
{
    // The old printer stays alive until the move at the end replaces it. Its printer name and
    // output file are deliberately not copied.
    const QPrinter &velha = *m_impressora;
    auto nova = std::make_unique<QPrinter>(QPrinter::HighResolution);
    nova->setCopyCount(velha.copyCount());
    nova->setCollateCopies(velha.collateCopies());
    nova->setDuplex(velha.duplex());
    nova->setColorMode(velha.colorMode());
    nova->setDocName(velha.docName());
    nova->setPrintRange(velha.printRange());
    nova->setFromTo(velha.fromPage(), velha.toPage());
    m_impressora = std::move(nova);
}

bool TFVisualizacao::Imprimir()
{
    QPrinter *p = Impressora();
    // A printer that goes nowhere (a PDF file without a name: what a printer
    // is while the system has none) is renewed too, so one added since is
    // the one this print goes to.
    if (p->printerState() == QPrinter::Active || p->printerState() == QPrinter::Error
        || (p->outputFormat() == QPrinter::PdfFormat && p->outputFileName().isEmpty()))
        renovaImpressora();
    // Read again because renovaImpressora may have replaced the printer, which would leave the old
    // pointer dangling.
    p = Impressora();
    // Before anything goes out: what the printer cannot reach would come out
    // cut (a footer in the bottom strip of many printers).
    report::preparePrinter(*m_doc, *p);
    const QMarginsF minimas = p->pageLayout().minimumMargins();
    // Turns the minimum margins into millimetres. Millimetre layouts are kept as they are; any
    // other unit is taken as points, 72 to the inch, so 18 pt becomes 18 × 25.4 / 72 = 6.35 mm.
    const double mm = p->pageLayout().units() == QPageLayout::Millimeter ? 1.0 : 25.4 / 72.0;
    const int fora = report::itemsOutside(*m_doc, minimas * mm, m_de, m_ate);
    // Only a warning: printing goes ahead with the items that may be cut.
    if (fora > 0)
        ui::Messages::warning(QStringLiteral("%1 item(ns) do documento ficam fora da área que esta impressora imprime "
                                             "e podem sair cortados.").arg(fora), this);
    QString erro;
    if (!report::print(*m_doc, *p, m_de, m_ate, &erro)) {
        // A failed print leaves the printer stuck as described above, so it is replaced at once
        // and the next Imprimir can work.
        renovaImpressora();
        ui::Messages::error(erro.isEmpty() ? QStringLiteral("Não foi possível imprimir.") : erro, this);
        return false;
    }
    return true;
}

bool TFVisualizacao::Exporta(const QString &Arquivo, const QString &Filtro)
{
    QString erro;
    bool ok = false;
    // The format comes from the filter's pattern, compared case-insensitively. The first match
    // wins, in the order pdf, rtf, xls.
    const QString f = Filtro.toLower();
    if (f.contains(QLatin1String("*.pdf")))
        ok = report::writePdf(*m_doc, Arquivo, &erro);
    else if (f.contains(QLatin1String("*.rtf")))
        ok = report::writeRtf(*m_doc, Arquivo, &erro);
    else if (f.contains(QLatin1String("*.xls")))
        ok = report::writeXls(*m_doc, Arquivo, &erro);
    else
        erro = QStringLiteral("Formato de exportação desconhecido.");
    if (!ok)
        ui::Messages::error(erro, this);
    return ok;
}

void TFVisualizacao::salvar()
{
    QString filtro;
    QString arquivo = ui::saveFileName(this, QStringLiteral("Salvar"), QString(),
                                       filtrosRegistrados().join(QStringLiteral(";;")), &filtro);
    if (arquivo.isEmpty())
        return;
    // The chosen format's extension, when the name was typed without it.
    const int a = filtro.indexOf(QLatin1String("*."));
    if (a >= 0) {
        // Takes the text from after the asterisk up to ")". In "Arquivo PDF (*.pdf)" that is
        // ".pdf", which is appended unless the name already ends with it.
        const QString ext = filtro.mid(a + 1, filtro.indexOf(QLatin1Char(')'), a) - a - 1);
        if (!arquivo.endsWith(ext, Qt::CaseInsensitive))
            arquivo += ext;
    }
    Exporta(arquivo, filtro);
}

TFVisualizacao *Abre_Visualizacao(const report::Document &Documento)
{
    auto *v = new TFVisualizacao(Documento);
    // Clears progress panel 0, so wheel scrolling works from the start.
    v->Define_Progresso(-1);
    // Opened from a modal dialog (a prescription, a receipt), a modeless
    // window would be blocked by that dialog: nothing in it could be clicked.
    if (QApplication::activeModalWidget())
        v->setWindowModality(Qt::ApplicationModal);
    // Shown maximized; the showEvent that follows refits the window and recomputes the zoom for
    // the real viewport.
    v->showMaximized();
    return v;
}
