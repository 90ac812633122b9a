/*
 * Drives the print preview window TFVisualizacao through its buttons and public methods: zoom
 * choices, page navigation and the mouse wheel, export to each registered format, printing to a
 * PDF printer with copies and page ranges, job naming, modality and window size. Documents come
 * either from paginas, a synthetic report of tall numbered pages, or from TQrImpressao::Visualiza
 * on models and patients made by the ModelosTest fixture. The fixture's responder records every
 * message shown. The Preview fixture tracks each window it opens and deletes those still alive in
 * TearDown, before the base fixture tears down.
 */
#include "tests/printing/modelos_fixture.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"
#include "support/pdftext.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPointer>
#include <QAbstractItemView>
#include <QScreen>
#include <QTest>

namespace {

// A report of `n` tall pages, "página k" at the top of each.
report::Document paginas(int n)
{
    // One detail band per row with forceNewPage set, so each of the n rows lands on its own page.
    report::BandReport r;
    // The shared counter links moveTo and the field's text lambda. The report moves to row i, and
    // the field then reads i and prints página i+1.
    auto row = std::make_shared<int>(0);
    r.data.rowCount = [n] { return n; };
    r.data.moveTo = [row](int i) { *row = i; };
    report::Band &b = r.addBand(report::BandType::Detail, 900);
    b.forceNewPage = true;
    b.addField(QRectF(0, 0, 200, 20), [row] { return QStringLiteral("página %1").arg(*row + 1); });
    return r.layout();
}

} // namespace

class Preview : public ModelosTest
{
protected:
    void TearDown() override
    {
        // A QPointer becomes null once its window has deleted itself, for example after Fechar.
        // Deleting a null pointer does nothing, so such windows are not freed twice.
        for (const QPointer<TFVisualizacao> &v : abertas)
            delete v.data();
        ModelosTest::TearDown();
    }
    TFVisualizacao *abre(const report::Document &d)
    {
        auto *v = new TFVisualizacao(d);
        // A fixed 1000×800 size makes the fit zooms and the button positions repeatable.
        v->resize(1000, 800);
        v->show();
        abertas.push_back(v);
        return v;
    }
    std::vector<QPointer<TFVisualizacao>> abertas;
};

TEST_F(Preview, ZoomChoices)
{
    // The preview opens at 100%, and each choice in the combo must set Zoom() to the same number.
    TFVisualizacao *v = abre(paginas(2));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_EQ(v->EdZoom->currentText(), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(v->Zoom(), 100);
    struct Caso { QString escolha; double zoom; };
    const Caso casos[] = {{QStringLiteral("40%"), 40}, {QStringLiteral("500%"), 500}, {QStringLiteral("150%"), 150}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.escolha.toStdString());
        v->EdZoom->setCurrentText(c.escolha);
        EXPECT_DOUBLE_EQ(v->Zoom(), c.zoom);
    }
    // Fitting: the whole page inside the view, or its width across it.
    const QSizeF pagina = v->Documento().pages[0].size;
    // Caber na Tela fits the whole page. For a tall page that is below 100%, and the page height
    // at that zoom must not exceed the AreaPagina widget's height.
    v->EdZoom->setCurrentText(QStringLiteral("Caber na Tela"));
    const double inteira = v->Zoom();
    EXPECT_LT(inteira, 100);
    EXPECT_LE(pagina.height() * inteira / 100, v->findChild<QWidget *>(QStringLiteral("AreaPagina"))->height());
    // Largura da Tela fits only the width, so for a page taller than it is wide the zoom must be
    // larger than the whole-page fit.
    v->EdZoom->setCurrentText(QStringLiteral("Largura da Tela"));
    EXPECT_GT(v->Zoom(), inteira);
}

TEST_F(Preview, PagesAndTheWheel)
{
    TFVisualizacao *v = abre(paginas(3));
    // The preview starts on page 1 with Anterior disabled. Última then leaves Próxima disabled on
    // the last page.
    EXPECT_EQ(v->Pagina_Atual(), 1);
    EXPECT_FALSE(v->BtAnterior->isEnabled());
    v->BtProxima->click();
    EXPECT_EQ(v->Pagina_Atual(), 2);
    v->BtUltima->click();
    EXPECT_EQ(v->Pagina_Atual(), 3);
    EXPECT_FALSE(v->BtProxima->isEnabled());
    v->BtPrimeira->click();
    EXPECT_EQ(v->Pagina_Atual(), 1);
    EXPECT_EQ(v->Texto_Status(1), QStringLiteral("Página 1 de 3"));

    // At 200% the page is taller than the view, which leaves room to scroll.
    v->EdZoom->setCurrentText(QStringLiteral("200%"));
    // While the report is being generated the wheel does nothing; after, one
    // notch back scrolls 12 px down and one forward 12 px up.
    v->Define_Progresso(40);
    // While progress is 40 the report counts as being generated, so the wheel is ignored and the
    // position stays at 0. Define_Progresso(-1) ends generation.
    v->QRPreviewMouseWheel(-120);
    EXPECT_EQ(v->Posicao_Vertical(), 0);
    v->Define_Progresso(-1);
    v->QRPreviewMouseWheel(-120);
    EXPECT_EQ(v->Posicao_Vertical(), 12);
    // Trace: -120 gave 12, then -240 adds 24 to reach 36, and +120 takes back 12, leaving 24. That
    // is 12 px per 120 units of wheel delta, in either direction.
    v->QRPreviewMouseWheel(-240);
    v->QRPreviewMouseWheel(120);
    EXPECT_EQ(v->Posicao_Vertical(), 24);
}

TEST_F(Preview, SaveShowsOnlyWithExportFormats)
{
    TFVisualizacao *v = abre(paginas(1));
    EXPECT_TRUE(v->BtSalvar->isVisible());
    // With the export formats registered, Fechar sits at x = 445.
    EXPECT_EQ(v->BtFechar->x(), 445);
    EXPECT_TRUE(v->BtConfig->isVisible());
    EXPECT_TRUE(v->BtImprimir->isVisible());
    // A filter list holding only blanks leaves no export format. A preview opened afterwards hides
    // Salvar, and Fechar moves 73 px left, to x = 372.
    TFVisualizacao::Registra_Filtros({QStringLiteral("  ")});
    TFVisualizacao *sem = abre(paginas(1));
    EXPECT_FALSE(sem->BtSalvar->isVisible());
    EXPECT_EQ(sem->BtFechar->x(), 372);
    QPointer<TFVisualizacao> guarda(sem);
    // Fechar schedules the window for deletion. Flushing the DeferredDelete events must destroy
    // it, which the QPointer then shows as null.
    sem->BtFechar->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarda.isNull());
}

TEST_F(Preview, ExportsEachFormat)
{
    TFVisualizacao *v = abre(paginas(2));
    QTemporaryDir dir;
    // Exactly three formats, used by index as PDF, RTF and spreadsheet.
    const QStringList filtros = TFVisualizacao::Filtros();
    ASSERT_EQ(filtros.size(), 3);
    ASSERT_TRUE(v->Exporta(dir.filePath(QStringLiteral("a.pdf")), filtros[0]));
    // pdftotext separates pages with form feeds, so paginas(2) must give two pieces.
    EXPECT_EQ(testenv::pdfText(dir.filePath(QStringLiteral("a.pdf"))).split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), 2);
    ASSERT_TRUE(v->Exporta(dir.filePath(QStringLiteral("a.rtf")), filtros[1]));
    QFile rtf(dir.filePath(QStringLiteral("a.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    // RTF writes á as the hex escape \'e1, so the second page's text is searched for in that form.
    EXPECT_TRUE(rtf.readAll().contains("p\\'e1gina 2"));
    ASSERT_TRUE(v->Exporta(dir.filePath(QStringLiteral("a.xls")), filtros[2]));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("a.xls"))).size(), 0);
    // A folder that does not exist: the error is shown, not hidden.
    EXPECT_FALSE(v->Exporta(dir.filePath(QStringLiteral("nada/a.pdf")), filtros[0]));
    // A folder that does not exist makes Exporta return false and show exactly one message, of
    // error type.
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Error);
}

TEST_F(Preview, TwoPreviewsPrintTheirOwnDocuments)
{
    entra(usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M")), QStringLiteral("DR. PAULO"), QStringLiteral("M"));
    const int p1 = paciente(QStringLiteral("MARIA"), QStringLiteral("F"));
    const int p2 = paciente(QStringLiteral("JOAO"), QStringLiteral("M"));
    // Both previews use the same model and differ only in body text and patient. Each must print
    // its own document.
    const int m = modelo(QStringLiteral("RECEITA"), {espaco(20, 100, 600, 400), texto(0, 20, 20, QStringLiteral("<Paciente>"), TipoObjeto::Banco)});
    TFVisualizacao *a = TQrImpressao::Visualiza({m, QStringLiteral("Amoxicilina"), p1, QString(), false});
    abertas.push_back(a);
    TFVisualizacao *b = TQrImpressao::Visualiza({m, QStringLiteral("Paracetamol"), p2, QString(), false});
    abertas.push_back(b);
    EXPECT_TRUE(a->isVisible() && b->isVisible());

    QTemporaryDir dir;
    struct Caso { TFVisualizacao *v; QString arquivo; QString tem; QString naoTem; };
    const Caso casos[] = {{a, dir.filePath(QStringLiteral("a.pdf")), QStringLiteral("Amoxicilina"), QStringLiteral("Paracetamol")},
                          {b, dir.filePath(QStringLiteral("b.pdf")), QStringLiteral("Paracetamol"), QStringLiteral("Amoxicilina")}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tem.toStdString());
        // "Imprimir" on a PDF printer.
        c.v->Impressora()->setOutputFormat(QPrinter::PdfFormat);
        // Pointing each preview's own printer at a PDF file makes Imprimir write that file.
        c.v->Impressora()->setOutputFileName(c.arquivo);
        ASSERT_TRUE(c.v->Imprimir());
        const QString texto = testenv::pdfText(c.arquivo);
        EXPECT_TRUE(texto.contains(c.tem)) << texto.toStdString();
        // The other preview's body must be absent, which catches previews sharing one document or
        // one printer. The patient's name is checked alongside.
        EXPECT_FALSE(texto.contains(c.naoTem));
        EXPECT_TRUE(texto.contains(c.tem == QLatin1String("Amoxicilina") ? QStringLiteral("MARIA") : QStringLiteral("JOAO")));
    }
    // A page range chosen in the set-up prints only those pages.
    const int tres = modelo(QStringLiteral("TRES"), {texto(0, 7, 9, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, 3);
    // A three-copy model whose only object prints the copy name, so every page shows which copy it
    // is.
    TFVisualizacao *c = TQrImpressao::Visualiza({tres, QString(), p1, QString(), false});
    abertas.push_back(c);
    ASSERT_EQ(c->Documento().pageCount(), 3);
    // Printing pages 2 and 3 only gives two PDF pages, the first of them being the second copy.
    c->Define_Intervalo(2, 3);
    c->Impressora()->setOutputFormat(QPrinter::PdfFormat);
    c->Impressora()->setOutputFileName(dir.filePath(QStringLiteral("c.pdf")));
    ASSERT_TRUE(c->Imprimir());
    const QStringList impressas = testenv::pdfText(dir.filePath(QStringLiteral("c.pdf"))).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(impressas.size(), 2);
    EXPECT_TRUE(impressas[0].contains(QStringLiteral("2ª Via - Paciente")));
}

TEST_F(Preview, TheHandOverShowsWhatWasLostBeforeThePreviewOpens)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // A model with no espaço block, so the body passed to Visualiza has nowhere to go.
    const int m = modelo(QStringLiteral("SEM ESPACO"), {texto(0, 1, 1, QStringLiteral("fixo"))});
    TFVisualizacao *v = TQrImpressao::Visualiza({m, QStringLiteral("corpo que se perde"), 0, QString(), false});
    abertas.push_back(v);
    // The warning is shown before the preview opens. The preview still opens, with the fixed text
    // on its single page.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("O modelo não possui espaço para o texto do documento: o texto não será impresso.")});
    EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Warning);
    ASSERT_EQ(v->Documento().pageCount(), 1);
    EXPECT_NE(v->Documento().findText(0, QStringLiteral("fixo")), nullptr);
    EXPECT_TRUE(v->isVisible());
}

TEST_F(Preview, APreviewOpenedFromAModalDialogTakesTheInput)
{
    // Straight from a frame: an ordinary window.
    QPointer<TFVisualizacao> solta = Abre_Visualizacao(paginas(1));
    // Opened while no modal dialog is active, the preview stays NonModal, and no modal widget
    // exists afterwards.
    abertas.push_back(solta);
    EXPECT_EQ(solta->windowModality(), Qt::NonModal);
    EXPECT_FALSE(QApplication::activeModalWidget());

    // From a modal dialog: above it, and the one window that takes input.
    QDialog receita;
    receita.setWindowModality(Qt::ApplicationModal);
    receita.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &receita);
    // Opened while a modal dialog is active, the preview becomes ApplicationModal itself and takes
    // the input above the dialog. Once it closes, the dialog is the active modal widget again.
    QPointer<TFVisualizacao> v = Abre_Visualizacao(paginas(1));
    abertas.push_back(v);
    QApplication::processEvents();
    EXPECT_EQ(v->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), v.data());
    v->close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &receita);
}

namespace {

// Pages of a PDF as pdftotext reads them.
QStringList paginasDoPdf(const QString &arquivo)
{
    // Empty pieces are dropped, so a trailing form feed does not count as a page.
    return testenv::pdfText(arquivo).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(Preview, AFailedStartLeavesThePrinterReadyForTheNextTry)
{
    TFVisualizacao *v = abre(paginas(2));
    QPrinter *p = v->Impressora();
    // The copy count set before the failed attempt must survive it.
    p->setCopyCount(2);
    // No printer yet: nothing to start.
    p->setOutputFormat(QPrinter::PdfFormat);
    // An empty output file name leaves the printer with nowhere to write, so starting the print
    // fails with the message below.
    p->setOutputFileName(QString());
    EXPECT_FALSE(v->Imprimir());
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Não foi possível iniciar a impressão.")});
    // A printer is there now: the same preview prints, with the copies set
    // before.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("depois.pdf"));
    v->Impressora()->setOutputFileName(arquivo);
    EXPECT_EQ(v->Impressora()->outputFileName(), arquivo);
    // The copy count is still 2 after the failure, so 2 pages × 2 copies gives 4 PDF pages.
    EXPECT_EQ(v->Impressora()->copyCount(), 2);
    ASSERT_TRUE(v->Imprimir());
    EXPECT_EQ(paginasDoPdf(arquivo).size(), 4);
}

TEST_F(Preview, AFailedPrintLeavesAPrinterThatTakesTheSystemsDefaultWithTheCopiesChosen)
{
    TFVisualizacao *v = abre(paginas(2));
    QPrinter *p = v->Impressora();
    p->setCopyCount(3);
    p->setCollateCopies(false);
    // A destination that cannot be written.
    p->setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be written and Imprimir returns false after one
    // message.
    p->setOutputFileName(QStringLiteral("/nonexistent-folder/saida.pdf"));
    EXPECT_FALSE(v->Imprimir());
    EXPECT_EQ(responder.texts().size(), 1);
    // The printer now is what a printer set up afresh is: the system's
    // default as it is at this moment, not the destination that failed.
    const QPrinter padrao(QPrinter::HighResolution);
    EXPECT_EQ(v->Impressora()->outputFormat(), padrao.outputFormat());
    EXPECT_EQ(v->Impressora()->outputFileName(), padrao.outputFileName());
    EXPECT_EQ(v->Impressora()->printerName(), padrao.printerName());
    EXPECT_EQ(v->Impressora()->copyCount(), 3);
    EXPECT_FALSE(v->Impressora()->collateCopies());
}

TEST_F(Preview, TheCopiesChosenInTheSetUpHoldForEveryPrintOfThePreview)
{
    TFVisualizacao *v = abre(paginas(2));
    QTemporaryDir dir;
    struct Caso { const char *nome; bool agrupar; QStringList ordem; };
    // Collated copies print whole sets (1, 2, 1, 2); uncollated copies repeat each page (1, 1, 2,
    // 2).
    const Caso casos[] = {
        {"collated", true, {QStringLiteral("página 1"), QStringLiteral("página 2"), QStringLiteral("página 1"), QStringLiteral("página 2")}},
        {"not collated", false, {QStringLiteral("página 1"), QStringLiteral("página 1"), QStringLiteral("página 2"), QStringLiteral("página 2")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // What "Config" leaves on the preview's printer.
        v->Impressora()->setOutputFormat(QPrinter::PdfFormat);
        v->Impressora()->setCopyCount(2);
        v->Impressora()->setCollateCopies(c.agrupar);
        // Two prints in a row for each setting, so the copies must hold for the second print as
        // well as the first.
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            // The file name is built from the collate flag and the attempt number, so every print
            // gets its own PDF.
            const QString arquivo = dir.filePath(QStringLiteral("%1-%2.pdf").arg(c.agrupar).arg(vez));
            v->Impressora()->setOutputFileName(arquivo);
            ASSERT_TRUE(v->Imprimir());
            QStringList ordem;
            for (const QString &pagina : paginasDoPdf(arquivo))
                ordem << pagina.trimmed();
            EXPECT_EQ(ordem, c.ordem);
            // "Config" shows the same copies again.
            EXPECT_EQ(v->Impressora()->copyCount(), 2);
        }
    }
}

TEST_F(Preview, ThePrintJobIsNamedAfterTheDocumentAndThePatient)
{
    entra(usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M")), QStringLiteral("DR. PAULO"), QStringLiteral("M"));
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
    const int m = modelo(QStringLiteral("MODELO A"), {espaco(20, 100, 600, 400)});
    TFVisualizacao *v = TQrImpressao::Visualiza({m, QStringLiteral("Amoxicilina"), p, QStringLiteral("Receita"), false});
    abertas.push_back(v);
    // The title joins Visualiza's title argument and the patient's name with " - ". Printing must
    // pass the same text to the printer as docName.
    EXPECT_EQ(v->Documento().title, QStringLiteral("Receita - MARIA DA SILVA"));
    QTemporaryDir dir;
    v->Impressora()->setOutputFormat(QPrinter::PdfFormat);
    v->Impressora()->setOutputFileName(dir.filePath(QStringLiteral("r.pdf")));
    ASSERT_TRUE(v->Imprimir());
    EXPECT_EQ(v->Impressora()->docName(), QStringLiteral("Receita - MARIA DA SILVA"));
    // The designer's preview names the model.
    TFVisualizacao *d = Visualiza_Modelo(m);
    abertas.push_back(d);
    EXPECT_EQ(d->Documento().title, QStringLiteral("Modelo MODELO A"));
}

TEST_F(Preview, ItemsOutsideThePrintableAreaAreCounted)
{
    // A footer 12 pt above the paper's bottom edge, as the prescriptions
    // carry, and a text well inside.
    report::BandReport r;
    report::Band &b = r.addBand(report::BandType::Title, 1000);
    b.addText(QRectF(100, 100, 200, 20), QStringLiteral("dentro"));
    // 12 pt is 16 px at 96 px per inch, so the 14 px footer starts at 1026 and ends at 1040 px, 16
    // px above the paper's 1056 px bottom.
    b.addText(QRectF(100, 1056 - 16 - 14, 200, 14), QStringLiteral("rodapé"));
    b.addText(QRectF(100, 1200, 0, 0), QString());  // empty: nothing prints
    const report::Document d = r.layout();
    // With no margins nothing is outside, and the empty, zero-size item at 1200 is never counted.
    // A 6.35 mm margin is 24 px, so the printable area ends at 1032 px. The footer ending at 1040
    // falls outside it and the text at 100 stays inside, giving a count of 1.
    EXPECT_EQ(report::itemsOutside(d, QMarginsF()), 0);
    // The strip a common laser printer cannot reach: a quarter of an inch.
    EXPECT_EQ(report::itemsOutside(d, QMarginsF(6.35, 6.35, 6.35, 6.35)), 1);
}

// The preview opens maximized; its normal size, which the window takes where
// the window system does not maximize it or when the user restores it, is
// the screen's too: its status bar and bottom edge stay on a small screen.
TEST_F(Preview, ItsNormalSizeFitsTheScreen)
{
    // Built without abre's resize, so the window keeps the size it chooses for itself.
    auto *v = new TFVisualizacao(paginas(1));
    abertas.push_back(v);
    v->show();
    QApplication::processEvents();
    const QRect sala = v->screen()->availableGeometry();
    // The whole frame, title bar included, must lie within the screen's available geometry.
    EXPECT_TRUE(sala.contains(v->frameGeometry())) << v->frameGeometry().width() << "x" << v->frameGeometry().height()
                                                    << " on " << sala.width() << "x" << sala.height();
}

// The zoom box's open list lets the click on "Fechar" through: one click
// closes the list and the window.
TEST_F(Preview, OneClickOnFecharWithTheZoomListOpenClosesThePreview)
{
    QPointer<TFVisualizacao> v = abre(paginas(1));
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    // Opening the popup puts the zoom list over the window. The click then goes to the centre of
    // Fechar in window coordinates.
    v->EdZoom->showPopup();
    QApplication::processEvents();
    QPointer<QAbstractItemView> lista = v->EdZoom->view();
    ASSERT_TRUE(lista->isVisible());
    QTest::mouseClick(v->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      v->BtFechar->mapTo(v, v->BtFechar->rect().center()));
    QApplication::processEvents();
    // After that single click both the list and the window must be gone or hidden. A null QPointer
    // counts as gone.
    EXPECT_TRUE(!lista || !lista->isVisible());
    EXPECT_TRUE(!v || !v->isVisible());
}
