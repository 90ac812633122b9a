/*
 * Drives the print-model designer through its sheet and checks the results against what is stored
 * and what a generated document prints. It covers placing, dragging and deleting objects, margins
 * and alignment, fonts and pictures, and the limit on objects of each kind. It also covers copy
 * and paste through a shared database row and opening models against picture budgets. The Folha
 * helpers each build one piece of a prescription model, and saveRecipe assembles all four. Local
 * helpers write picture files by hand, including cut-short and oversized ones, to test the refusal
 * messages.
 */
#include "tests/printing/designer_fixture.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"
#include <QBuffer>
#include <QFileInfo>

// The designer's sheet. The helpers build the pieces of one prescription
// model, so each test checks one step of placing, saving or printing it.
class Folha : public DesignerTest
{
public:
    // "Receituário" placed at (30, 40), then dragged 20 px right and 10 px down.
    TObjetoFolha *placeDraggedText()
    {
        // The press at (3, 3) and release at (23, 13) are in the object's own coordinates. The 20
        // by 10 offset moves it from (30, 40) to (50, 50), the position the save test expects.
        TObjetoFolha *t = coloca(designer->BtTexto, 30, 40);
        if (!t) {
            ADD_FAILURE() << "no text was placed";
            return nullptr;
        }
        designer->EdTexto->setText(QStringLiteral("Receituário"));
        folha->myMouseDown(t, QPoint(3, 3));
        folha->myMouseMove(t, QPoint(23, 13));
        folha->myMouseUp(t, QPoint(23, 13));
        return t;
    }

    // The patient's name placed at (60, 120), then moved to x 70 through the
    // panel's "Posição (X,Y):".
    TObjetoFolha *placePatientField()
    {
        // The list is set before the tool is used, because the placed field takes the chosen item
        // as its caption.
        designer->CbCampo->setCurrentIndex(designer->CbCampo->findText(QStringLiteral("<Paciente>")));
        TObjetoFolha *b = coloca(designer->BtBanco, 60, 120);
        if (!b) {
            ADD_FAILURE() << "no field was placed";
            return nullptr;
        }
        // Setting X through the spin box moves the object, giving the stored position (70, 120).
        designer->EdX_banco->setValue(70);
        return b;
    }

    // The body block placed at (20, 200) and sized 500 x 300 through its panel.
    TObjetoFolha *placeBlock()
    {
        TObjetoFolha *e = coloca(designer->BtEspaco, 20, 200);
        if (!e) {
            ADD_FAILURE() << "no block was placed";
            return nullptr;
        }
        designer->EdLargura_Laudo->setValue(500);
        designer->EdAltura_Laudo->setValue(300);
        return e;
    }

    // A line pressed at (100, 600), dragged out to 40 and back past its
    // start to 400.
    TObjetoFolha *drawLineBackAndForth()
    {
        // The drag first goes left of the start, then ends at 400. The stored rect runs from 100
        // to 400 at y 600, so only the press point and the final point count.
        designer->BtSelecionarClick(designer->BtLinha);
        folha->PaFolhaMouseDown(QPoint(100, 600));
        folha->PaFolhaMouseMove(QPoint(40, 605));
        folha->PaFolhaMouseMove(QPoint(400, 610));
        folha->PaFolhaMouseUp(QPoint(400, 610));
        // Reading slot 0 assumes a model with no lines yet, as every caller first presses BtNovo.
        EXPECT_NE(folha->Linhas[0], nullptr) << "no line was drawn";
        return folha->Linhas[0];
    }

    // Presses the sheet with `ferramenta` until its kind holds its most objects.
    void fill(ui::SpeedButton *ferramenta)
    {
        // Each press lands one pixel lower. A failed ASSERT inside a helper only returns from the
        // helper, so callers wrap fill in ASSERT_NO_FATAL_FAILURE to stop the test.
        for (int i = 0; i < TFrImpressao::Max_Objetos; ++i)
            ASSERT_NE(coloca(ferramenta, 5, 5 + i), nullptr) << i;
    }

    // On a new model, "Assinatura" placed at (33, 44) in Arial 14 and copied.
    TObjetoFolha *copyFormattedText()
    {
        designer->BtNovoClick();
        TObjetoFolha *t = coloca(designer->BtTexto, 33, 44);
        if (!t) {
            ADD_FAILURE() << "no text was placed";
            return nullptr;
        }
        designer->EdTexto->setText(QStringLiteral("Assinatura"));
        report::Font f;
        f.family = QStringLiteral("Arial");
        f.pointSize = 14;
        // Set before the click, so the scripted font dialog answers with Arial 14, which the copy
        // then carries.
        fonte = f;
        designer->BtFormata_Texto->click();
        designer->miCopiarClick();
        return t;
    }

    // The selected figure's picture opened from `file` at `scale` per cent.
    void loadPicture(const QString &file, int scale)
    {
        // The scale is set first, so the picture is sized at it when opened; arquivoFigura is what
        // the scripted picture dialog returns.
        designer->EdTamanho_Figura->setValue(scale);
        arquivoFigura = file;
        designer->BtAbrir_Figura->click();
    }

    // All four on a new model saved as RECEITA: its code, or -1.
    int saveRecipe()
    {
        designer->BtNovoClick();
        // Stops at the first piece that fails; each helper has already recorded its failure.
        if (!placeDraggedText() || !placePatientField() || !placeBlock() || !drawLineBackAndForth())
            return -1;
        // Scripted before the save shows the name dialog; the fixture's TearDown fails the test if
        // the dialog is never shown.
        nomeia(QStringLiteral("RECEITA"));
        if (!designer->BtSalvarClick()) {
            ADD_FAILURE() << "the model was not saved";
            return -1;
        }
        return designer->Cod_Modelo_Aberto;
    }
};

// With no margin the area is the whole sheet: 793 x 1090 for a full sheet, 561 x 793 for a half
// sheet. A 10 mm margin puts the corner at (37, 37) and takes 75 or 76 px from each dimension
// after rounding.
TEST_F(Folha, MarginsPlaceThePrintableAreaAtScreenScale)
{
    struct Caso { const char *nome; int margem; bool meia; QRect area; };
    const Caso casos[] = {
        {"full sheet, 10 mm", 10, false, QRect(37, 37, 718, 1014)},
        {"half sheet, 10 mm", 10, true, QRect(37, 37, 485, 718)},
        {"full sheet, no margin", 0, false, QRect(0, 0, 793, 1090)},
        {"half sheet, no margin", 0, true, QRect(0, 0, 561, 793)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        for (ui::SpinEdit *s : {designer->EdMargem_Folha_Esq, designer->EdMargem_Folha_Sup, designer->EdMargem_Folha_Dir,
                                designer->EdMargem_Folha_Inf})
            s->setValue(c.margem);
        (c.meia ? designer->rbmeia : designer->rbinteira)->click();
        // Cleared so the check below shows the margin change itself marked the sheet as changed.
        folha->Alterado = false;
        // The handler is called after all four margins and the size are set, so the sheet is laid
        // out once with every value in place.
        designer->EdMargem_Folha_EsqChange();
        EXPECT_EQ(folha->PaFolha->geometry(), c.area);
        EXPECT_TRUE(folha->Alterado);
    }
}

TEST_F(Folha, TheSheetMarksWhereThePrintedPaperEnds)
{
    // The full sheet is drawn 1090 px high; the Letter paper the documents
    // print on ends at 1056 px from the top edge.
    struct Caso { const char *nome; int superior, inferior; bool meia; int fim; };
    const Caso casos[] = {
        {"full sheet, no margin", 0, 0, false, 1056},
        {"full sheet, 10 mm on top only", 10, 0, false, 1018},
        {"full sheet, 10 mm", 10, 10, false, -1},
        {"half sheet, no margin", 0, 0, true, -1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        designer->EdMargem_Folha_Sup->setValue(c.superior);
        designer->EdMargem_Folha_Inf->setValue(c.inferior);
        designer->EdMargem_Folha_Esq->setValue(0);
        designer->EdMargem_Folha_Dir->setValue(0);
        (c.meia ? designer->rbmeia : designer->rbinteira)->click();
        designer->EdMargem_Folha_EsqChange();
        // The position moves with the top margin, from 1056 to 1018 at 10 mm. -1 is expected
        // wherever the drawn area stops short of 1056 px, which happens with a bottom margin or on
        // the half sheet.
        EXPECT_EQ(folha->Fim_Do_Papel(), c.fim);
    }
}

TEST_F(Folha, APlacedObjectIsNamedAfterItsKindAndShowsItsPanel)
{
    designer->BtNovoClick();
    TObjetoFolha *t = coloca(designer->BtTexto, 30, 40);
    ASSERT_NE(t, nullptr);
    // The name comes from the kind and the count before placing, so the first text on a new model
    // is Texto0.
    EXPECT_EQ(t->objectName(), QStringLiteral("Texto0"));
    EXPECT_EQ(designer->Ferramenta_Atual, designer->BtSelecao);  // back to selecting
    EXPECT_EQ(designer->Paineis->currentWidget(), designer->PnTexto);
}

TEST_F(Folha, DraggingAnObjectMovesItAndItsPanelFollows)
{
    designer->BtNovoClick();
    ASSERT_NE(placeDraggedText(), nullptr);
    EXPECT_EQ(designer->EdX_Texto->asInteger(), 50);
}

TEST_F(Folha, AFieldIsPlacedWithTheFieldChosenInItsList)
{
    designer->BtNovoClick();
    TObjetoFolha *b = placePatientField();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dados.caption, QStringLiteral("<Paciente>"));
}

// The designer's list and the renderer's values come from one source: what is
// offered is exactly what a document fills in.
TEST_F(Folha, TheFieldListOffersExactlyThePlaceholdersADocumentFillsIn)
{
    QStringList oferecidos;
    for (int i = 0; i < designer->CbCampo->count(); ++i)
        oferecidos << designer->CbCampo->itemText(i);
    const QStringList esperados{
        QStringLiteral("<Bairro>"), QStringLiteral("<CEP>"), QStringLiteral("<Cidade>"), QStringLiteral("<Convênio>"),
        QStringLiteral("<Cor>"), QStringLiteral("<Nascimento>"), QStringLiteral("<Email>"), QStringLiteral("<Endereço>"),
        QStringLiteral("<UF>"), QStringLiteral("<Estado Civil>"), QStringLiteral("<Naturalidade>"), QStringLiteral("<Paciente>"),
        QStringLiteral("<Nº Registro>"), QStringLiteral("<Profissão>"), QStringLiteral("<RG>"), QStringLiteral("<CPF>"),
        QStringLiteral("<Telefone>"), QStringLiteral("<Sexo>"), QStringLiteral("<Hoje>"),
        QStringLiteral("<Médico>"), QStringLiteral("<Descrição>"), QStringLiteral("<CRM>"), QStringLiteral("<Especialidade>"),
        QStringLiteral("<Número da Via>")};
    EXPECT_EQ(oferecidos, esperados);

    // Each one on a model prints a value for a patient and a doctor with
    // every column filled, never the placeholder itself.
    const int medico = usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M"), QStringLiteral("CRM 5555"));
    Agenda_Estado()->Define_Medico(medico);  // the logged user is no doctor
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
    std::vector<ObjetoModelo> objetos;
    for (const QString &o : oferecidos)
        objetos.push_back(texto(int(objetos.size()), 5, 20 * int(objetos.size() + 1), o, TipoObjeto::Banco));
    const report::Document d = gera(modelo(QStringLiteral("TODOS"), objetos), QString(), p);
    const auto itens = d.texts(0);
    // One printed text per placeholder, because the model has no other object and the body text is
    // empty.
    ASSERT_EQ(itens.size(), size_t(oferecidos.size()));
    for (int i = 0; i < oferecidos.size(); ++i) {
        SCOPED_TRACE(oferecidos[i].toStdString());
        EXPECT_FALSE(itens[i]->text.isEmpty());
        // Being non-empty and different from the placeholder shows a substitution happened,
        // without fixing each value.
        EXPECT_NE(itens[i]->text, oferecidos[i]);
    }
}

TEST_F(Folha, ALineJustDrawnIsTheSelectedObject)
{
    designer->BtNovoClick();
    ASSERT_NE(drawLineBackAndForth(), nullptr);
    EXPECT_EQ(folha->Objeto_Selecionado, folha->Linhas[0]);
}

TEST_F(Folha, PlacedMovedAndEditedObjectsAreSavedWhereTheSheetShowsThem)
{
    const int m = saveRecipe();
    ASSERT_GT(m, 0);

    const auto textos = salvos(m, TipoObjeto::Texto);
    ASSERT_EQ(textos.size(), 1u);
    EXPECT_EQ(textos[0].caption, QStringLiteral("Receituário"));
    EXPECT_EQ(QPoint(textos[0].left, textos[0].top), QPoint(50, 50));
    EXPECT_EQ(textos[0].nome, QStringLiteral("Texto0"));
    EXPECT_EQ(textos[0].hint, QStringLiteral("TEXTO"));
    const auto bancos = salvos(m, TipoObjeto::Banco);
    ASSERT_EQ(bancos.size(), 1u);
    EXPECT_EQ(QPoint(bancos[0].left, bancos[0].top), QPoint(70, 120));
    const auto espacos = salvos(m, TipoObjeto::Espaco);
    ASSERT_EQ(espacos.size(), 1u);
    EXPECT_EQ(QRect(espacos[0].left, espacos[0].top, espacos[0].width, espacos[0].height), QRect(20, 200, 500, 300));
    EXPECT_FALSE(espacos[0].autoSize);
    EXPECT_EQ(espacos[0].borda, QStringLiteral("sbsSingle"));
    const auto linhas = salvos(m, TipoObjeto::Linha);
    ASSERT_EQ(linhas.size(), 1u);
    // Drawn from 100 out to 40 and back past the start to 400: 100..400,
    // horizontal at the press point.
    EXPECT_EQ(QRect(linhas[0].left, linhas[0].top, linhas[0].width, linhas[0].height), QRect(100, 600, 300, 8));
}

TEST_F(Folha, ASavedModelPrintsItsObjectsWhereTheSheetShowsThem)
{
    const int m = saveRecipe();
    ASSERT_GT(m, 0);

    const int p = paciente(QStringLiteral("JOANA PRADO"), QStringLiteral("F"));
    const report::Document d = gera(m, QStringLiteral("Dipirona 500 mg"), p);
    ASSERT_EQ(d.pageCount(), 1);
    // Printed positions are the sheet positions shifted by the 10 mm margin in pixels, so objects
    // print where the sheet shows them.
    const double x0 = report::mmToPx(10), y0 = report::mmToPx(10);
    QHash<QString, QRectF> onde;
    for (const report::Item *i : d.texts(0))
        onde.insert(i->text, i->rect);
    ASSERT_TRUE(onde.contains(QStringLiteral("Receituário")));
    ASSERT_TRUE(onde.contains(QStringLiteral("JOANA PRADO")));
    ASSERT_TRUE(onde.contains(QStringLiteral("Dipirona 500 mg")));
    EXPECT_NEAR(onde[QStringLiteral("Receituário")].left(), x0 + 50, 0.01);
    EXPECT_NEAR(onde[QStringLiteral("JOANA PRADO")].left(), x0 + 70, 0.01);
    EXPECT_NEAR(onde[QStringLiteral("JOANA PRADO")].top(), y0 + 120, 0.01);
    // The body text starts at the block's top, 200.
    EXPECT_NEAR(onde[QStringLiteral("Dipirona 500 mg")].top(), y0 + 200, 0.01);
    int barras = 0;
    // The line prints as a rect item, found by its left edge at 100 past the margin and its width
    // of 300.
    for (const report::Item &i : d.pages[0].items)
        if (i.kind == report::ItemKind::Rect && std::abs(i.rect.left() - (x0 + 100)) < 0.01 && std::abs(i.rect.width() - 300) < 0.01)
            ++barras;
    EXPECT_EQ(barras, 1);
}

TEST_F(Folha, DeletingAnObjectMovesTheLastOfItsKindIntoTheGap)
{
    designer->BtNovoClick();
    for (int i = 0; i < 4; ++i) {
        coloca(designer->BtTexto, 10, 10 + 30 * i);
        designer->EdTexto->setText(QStringLiteral("T%1").arg(i));
    }
    // Deleting slot 1 of four moves the last text, T3, into the gap and renames and re-tags it
    // after its slot. Names and tags thus stay 0 to count-1 with no holes, as the loop below
    // checks.
    folha->Seleciona(folha->Textos[1]);
    designer->BtExcluirClick();
    ASSERT_EQ(folha->Qtd_Textos, 3);
    EXPECT_EQ(folha->Objeto_Selecionado, nullptr);
    EXPECT_FALSE(designer->BtExcluir->isEnabled());
    // With nothing selected, the panel shown falls back to the margins.
    EXPECT_EQ(designer->Paineis->currentWidget(), designer->PnMargens);
    const QStringList esperado{QStringLiteral("T0"), QStringLiteral("T3"), QStringLiteral("T2")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(folha->Textos[size_t(i)]->dados.caption, esperado[i]);
        EXPECT_EQ(folha->Textos[size_t(i)]->objectName(), QStringLiteral("Texto%1").arg(i));
        EXPECT_EQ(folha->Textos[size_t(i)]->property("Tag").toInt(), i);
    }
    EXPECT_EQ(folha->Textos[3], nullptr);

    // The block: its count back to 0, so a new one may be drawn.
    coloca(designer->BtEspaco, 5, 5);
    designer->BtExcluirClick();
    EXPECT_EQ(folha->Qtd_Laudo, 0);
    EXPECT_NE(coloca(designer->BtEspaco, 5, 5), nullptr);

    nomeia(QStringLiteral("TRES"));
    ASSERT_TRUE(designer->BtSalvarClick());
    QStringList nomes;
    for (const ObjetoModelo &o : salvos(designer->Cod_Modelo_Aberto, TipoObjeto::Texto))
        nomes << o.nome + QLatin1Char('=') + o.caption;
    // The stored names follow the renumbering, so the stored Texto1 holds T3.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Texto0=T0"), QStringLiteral("Texto1=T3"), QStringLiteral("Texto2=T2")}));
}

TEST_F(Folha, AlignmentIsRelativeToThePrintableAreaAndCountsAsAChange)
{
    designer->BtNovoClick();  // 10 mm margins: the area is 718 px wide
    TObjetoFolha *e = coloca(designer->BtEspaco, 50, 50);
    designer->EdLargura_Laudo->setValue(101);
    struct Caso { const char *nome; ui::SpeedButton *botao; int left; };
    // Positions are within the printable area. Centre is (718 - 101) / 2 = 308 after integer
    // division, and right is 718 - 101 = 617.
    const Caso casos[] = {
        {"centre", designer->BtMeio, 308},
        {"right", designer->BtDir, 617},
        {"left", designer->BtEsq, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for each case, so each button is shown to mark the change on its own.
        folha->Alterado = false;
        c.botao->click();
        EXPECT_EQ(e->dados.left, c.left);
        EXPECT_EQ(e->x(), c.left);
        EXPECT_TRUE(folha->Alterado);
        EXPECT_EQ(folha->Objeto_Selecionado, e);
    }
}

TEST_F(Folha, AFontChangeIsStoredAndMarksTheSheetChanged)
{
    designer->BtNovoClick();
    TObjetoFolha *t = coloca(designer->BtTexto, 10, 10);
    // The width before the font change, to show that the label resizes.
    const int largura = t->width();
    nomeia(QStringLiteral("FONTES"));
    // Saving first leaves the sheet unchanged, so the cancelled dialog below can be seen to mark
    // nothing.
    ASSERT_TRUE(designer->BtSalvarClick());
    folha->Seleciona(t);

    fonte.reset();  // cancelled: nothing changes
    designer->BtFormata_Texto->click();
    EXPECT_FALSE(folha->Alterado);

    report::Font f;
    f.family = QStringLiteral("Times New Roman");
    f.pointSize = 24;
    f.bold = true;
    fonte = f;
    designer->BtFormata_Texto->click();
    EXPECT_TRUE(folha->Alterado);
    EXPECT_GT(t->width(), largura);  // the label sized itself to the new font
    ASSERT_TRUE(designer->BtSalvarClick());
    const auto textos = salvos(designer->Cod_Modelo_Aberto, TipoObjeto::Texto);
    ASSERT_EQ(textos.size(), 1u);
    EXPECT_TRUE(textos[0].fonteEscolhida);
    EXPECT_EQ(textos[0].fonte.family, QStringLiteral("Times New Roman"));
    EXPECT_EQ(textos[0].fonte.pointSize, 24);
    EXPECT_TRUE(textos[0].fonte.bold);
}

TEST_F(Folha, FiguresAreSizedFromTheirPictureAndStoredAsJpegOrBitmap)
{
    designer->BtNovoClick();
    // No picture of the practice's own yet: a blank one to place.
    TObjetoFolha *fig = coloca(designer->BtFigura, 10, 10);
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->dados.helpContext, 100);
    // The data folder is where the fixture's Pasta_Dados points, the test's own directory.
    EXPECT_EQ(fig->dados.helpKeyword, dir.path() + QStringLiteral("/figura_vazia.jpg"));

    struct Caso { const char *nome; QString arquivo; int escala; QSize tamanho; QByteArray classe; };
    // Sheet size is the natural size times the scale: 40 x 30 at 250 % is 100 x 75, and at 50 % it
    // is 20 x 15. PNG is stored under the JPEG class, and BMP keeps its bitmap class.
    const Caso casos[] = {
        {"png converted to jpeg", arquivo(QStringLiteral("logo.png"), QSize(40, 30), "PNG"), 250, QSize(100, 75), "TJPEGImage"},
        {"bitmap kept", arquivo(QStringLiteral("logo.bmp"), QSize(40, 30), "BMP"), 50, QSize(20, 15), "TBitmap"},
        {"jpeg kept", arquivo(QStringLiteral("logo.jpg"), QSize(41, 31), "JPG"), 100, QSize(41, 31), "TJPEGImage"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        loadPicture(c.arquivo, c.escala);
        EXPECT_EQ(fig->size(), c.tamanho);
        EXPECT_EQ(fig->dados.classeFigura(), c.classe);
        EXPECT_EQ(fig->dados.helpKeyword, c.arquivo);
    }
}

namespace {

// A photograph's worth of detail (noise compresses as badly as a photo),
// saved in `formato`.
QString ruido(const QString &pasta, const QString &nome, QSize tamanho, const char *formato)
{
    QImage img(tamanho, QImage::Format_RGB32);
    // A linear congruential sequence with a fixed seed gives every run the same file. Each pixel
    // is forced opaque and takes its colour from the upper bits of x.
    quint32 x = 12345;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *linha = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int i = 0; i < img.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            linha[i] = 0xFF000000u | (x >> 8);
        }
    }
    const QString p = pasta + QLatin1Char('/') + nome;
    // Quality 95 keeps the noise's detail, so the file stays large.
    EXPECT_TRUE(img.save(p, formato, 95));
    return p;
}

} // namespace

TEST_F(Folha, APictureLargerThanTheSheetCanPrintIsKeptReducedAndDrawnAtTheSameSize)
{
    designer->BtNovoClick();
    TObjetoFolha *fig = coloca(designer->BtFigura, 10, 10);
    ASSERT_NE(fig, nullptr);
    // 3600 x 2400 at 1 %: 36 x 24 px on the sheet. The largest it can be
    // drawn is the sheet, 3407 px across at print resolution: kept at half.
    const QString foto = ruido(dir.path(), QStringLiteral("foto.jpg"), QSize(3600, 2400), "JPG");
    const qint64 tamanhoArquivo = QFileInfo(foto).size();
    // Asked for 1 %, the stored picture is halved to 1800 x 1200 and the scale doubled to 2, so
    // the sheet still shows 3600 / 100 = 1800 * 2 / 100 = 36 px across.
    loadPicture(foto, 1);
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
    EXPECT_EQ(fig->dados.tamanhoFigura(), QSize(1800, 1200));
    EXPECT_EQ(fig->dados.helpContext, 2);
    EXPECT_EQ(designer->EdTamanho_Figura->asInteger(), 2);
    EXPECT_EQ(fig->size(), QSize(36, 24));
    EXPECT_EQ(fig->dados.classeFigura(), QByteArray("TJPEGImage"));
    // Re-encoding at half the size must more than halve the file.
    EXPECT_LT(fig->dados.arquivoFigura().size(), tamanhoArquivo / 2);
    EXPECT_LE(std::max(fig->dados.tamanhoFigura().width(), fig->dados.tamanhoFigura().height()), Maior_Lado_Figura());

    // One within the sheet's size is kept as it came.
    const QString menor = ruido(dir.path(), QStringLiteral("menor.jpg"), QSize(600, 400), "JPG");
    loadPicture(menor, 10);
    QFile f(menor);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the file: a picture within the limit is not re-encoded.
    EXPECT_EQ(fig->dados.arquivoFigura(), f.readAll());
    EXPECT_EQ(fig->dados.helpContext, 10);

    // A picture with transparency keeps it (PNG).
    QImage transparente(50, 40, QImage::Format_ARGB32);
    transparente.fill(Qt::transparent);
    const QString png = dir.path() + QStringLiteral("/transparente.png");
    ASSERT_TRUE(transparente.save(png, "PNG"));
    loadPicture(png, 100);
    EXPECT_EQ(fig->dados.classeFigura(), QByteArray("TPngImage"));
    // Transparency keeps the picture as PNG instead of converting it to JPEG.
    EXPECT_TRUE(fig->dados.imagem().hasAlphaChannel());
}

namespace {

// A picture of a few colours in bands, as the formats of few colours hold it.
QImage faixas(QSize tamanho)
{
    QImage img(tamanho, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x / 7 + y / 5) % 3 == 0 ? qRgb(200, 30, 30) : (x / 7 + y / 5) % 3 == 1 ? qRgb(20, 20, 160) : qRgb(255, 255, 255));
    return img;
}

QByteArray codificada(const QImage &img, const char *formato)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&b, formato)) << formato;
    return bytes;
}

// Little-endian, as GIF and BMP store their header fields.
void poe16(QByteArray &b, quint32 v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); }
void poe32(QByteArray &b, quint32 v) { poe16(b, v & 0xFFFF), poe16(b, v >> 16); }

// A GIF of two colours in stripes, each pixel a code of its own after a
// clear code (no string table to build): what any reader decodes.
QByteArray gifListrado(int w, int h)
{
    QByteArray g("GIF89a");
    poe16(g, w), poe16(g, h);
    // A flags byte saying a global table of 2 entries follows, then the background index and
    // aspect bytes.
    g += char(0x80), g += char(0), g += char(0);   // a global table of 2 colours
    g += QByteArray("\xC8\x14\x14\x14\x14\xA0", 6);  // red, dark blue
    // Image descriptor: the whole screen from (0, 0), with no local table and no interlace.
    g += ',', poe16(g, 0), poe16(g, 0), poe16(g, w), poe16(g, h), g += char(0);
    g += char(2);                                   // the smallest code size
    QByteArray dados;
    quint32 acumulado = 0;
    int bits = 0;
    // Codes are packed 3 bits each, least significant bit first. A clear before every pixel means
    // the code table never grows, so the width stays at 3 bits.
    const auto codigo = [&](quint32 c) {
        acumulado |= c << bits;
        bits += 3;
        while (bits >= 8) {
            dados += char(acumulado & 0xFF);
            acumulado >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < w * h; ++i) {
        codigo(4);                  // clear
        // The colour index flips every 4 columns: for x = 5, (5 / 4) % 2 = 1.
        codigo((i % w) / 4 % 2);    // the pixel
    }
    codigo(5);                      // end of information
    // Flushes the last partial byte.
    if (bits > 0)
        dados += char(acumulado & 0xFF);
    // Data goes in sub-blocks of at most 255 bytes, each led by its length; a zero-length block
    // ends them, and ";" ends the file.
    for (qsizetype i = 0; i < dados.size(); i += 255) {
        const QByteArray bloco = dados.mid(i, 255);
        g += char(bloco.size());
        g += bloco;
    }
    g += char(0);
    g += ';';
    return g;
}

// An 8-bit BMP coded in runs: each row one run of its colour, then its end
// of line; the end of the bitmap after the last.
QByteArray bmpEmCorridas(int w, int h)
{
    QByteArray corridas;
    for (int y = 0; y < h; ++y) {
        // Rows wider than 255 pixels are split into several runs, each a count followed by a
        // palette index; the index flips every 4 rows.
        for (int x = 0; x < w; x += 255) {
            corridas += char(std::min(255, w - x));
            corridas += char(y / 4 % 2);
        }
        corridas += char(0), corridas += char(0);
    }
    corridas += char(0), corridas += char(1);
    // Pixel data starts after the 14-byte file header, the 40-byte info header and a palette of 2
    // entries of 4 bytes each: offset 62.
    const quint32 inicio = 14 + 40 + 2 * 4;
    QByteArray b("BM");
    poe32(b, inicio + quint32(corridas.size()));
    poe32(b, 0);
    poe32(b, inicio);
    poe32(b, 40), poe32(b, w), poe32(b, h);
    poe16(b, 1), poe16(b, 8);
    poe32(b, 1), poe32(b, quint32(corridas.size()));  // run-length coded, 8 bits
    poe32(b, 2835), poe32(b, 2835), poe32(b, 2), poe32(b, 0);
    poe32(b, 0x00C81414), poe32(b, 0x00A01414);
    return b + corridas;
}

// A PPM written as numbers in text.
QByteArray ppmTexto(const QImage &img)
{
    // P3 is the plain-text form of PPM: width, height, maximum value 255, then one number per
    // channel. The "#" line also exercises a comment in the header.
    QByteArray t = QByteArray("P3\n# faixas\n") + QByteArray::number(img.width()) + ' ' + QByteArray::number(img.height()) + "\n255\n";
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            t += QByteArray::number(qRed(p)) + ' ' + QByteArray::number(qGreen(p)) + ' ' + QByteArray::number(qBlue(p)) + ' ';
        }
        t += '\n';
    }
    return t;
}

} // namespace

// Every format the designer takes: the whole file becomes the figure's
// picture; the same file cut in half is refused, at insertion and at
// "Localizar Figura", in the same words whatever its format (Qt decodes
// several of them cut short as grey, and fails on others as no picture).
TEST_F(Folha, APictureFileCutShortIsRefusedInTheSameWordsWhateverItsFormat)
{
    designer->BtNovoClick();
    TObjetoFolha *fig = coloca(designer->BtFigura, 10, 10);
    ASSERT_NE(fig, nullptr);
    const QImage bandas = faixas(QSize(90, 60));
    const QString ruidoJpg = ruido(dir.path(), QStringLiteral("ruido.jpg"), QSize(200, 200), "JPG");
    const QString ruidoPng = ruido(dir.path(), QStringLiteral("ruido.png"), QSize(200, 200), "PNG");
    const auto le = [](const QString &caminho) {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QSize b = bandas.size();
    struct Caso { const char *nome; QByteArray bytes; QSize tamanho; };
    const Caso casos[] = {
        {"jpeg", le(ruidoJpg), QSize(200, 200)},
        {"png", le(ruidoPng), QSize(200, 200)},
        {"gif", gifListrado(40, 30), QSize(40, 30)},
        {"bmp, 24 bits", codificada(bandas, "BMP"), b},
        {"bmp, 8 bits", codificada(bandas.convertToFormat(QImage::Format_Indexed8), "BMP"), b},
        {"bmp, 1 bit", codificada(bandas.convertToFormat(QImage::Format_Mono), "BMP"), b},
        {"bmp coded in runs", bmpEmCorridas(70, 50), QSize(70, 50)},
        {"ico", codificada(bandas, "ICO"), b},
        {"pbm", codificada(bandas.convertToFormat(QImage::Format_Mono), "PBM"), b},
        {"pgm", codificada(bandas.convertToFormat(QImage::Format_Grayscale8), "PGM"), b},
        {"ppm", codificada(bandas, "PPM"), b},
        {"ppm as text", ppmTexto(bandas), b},
        {"xbm", codificada(bandas.convertToFormat(QImage::Format_Mono), "XBM"), b},
        {"xpm", codificada(bandas, "XPM"), b},
    };
    const QString logo = arquivo(QStringLiteral("logo.jpg"), QSize(41, 31), "JPG");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Ensures that half of the file is still a substantial cut file.
        ASSERT_GT(c.bytes.size(), 100);
        const auto grava = [&](const QString &nome, const QByteArray &bytes) {
            const QString p = dir.path() + QLatin1Char('/') + nome;
            QFile g(p);
            EXPECT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(bytes);
            return p;
        };
        // The same two names are rewritten in each case with Truncate, so no bytes from an earlier
        // case remain.
        const QString inteiro = grava(QStringLiteral("inteiro"), c.bytes);
        const QString cortado = grava(QStringLiteral("cortado"), c.bytes.left(c.bytes.size() / 2));

        // Whole, it is taken: the figure shows it at its size.
        folha->Seleciona(fig);
        // Loading the known 41 x 31 logo first sets a baseline, so the next size shows the whole
        // file was taken.
        loadPicture(logo, 100);
        ASSERT_EQ(fig->dados.tamanhoFigura(), QSize(41, 31));
        responder.clear();
        loadPicture(inteiro, 100);
        EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
        EXPECT_EQ(fig->dados.tamanhoFigura(), c.tamanho);
        EXPECT_EQ(fig->dados.imagem().size(), c.tamanho);

        // Cut in half, it is refused in words, at insertion and at locate.
        responder.clear();
        const int figuras = folha->Qtd_Figuras;
        EXPECT_EQ(folha->Insere_Figura(100, 100, cortado, 100), nullptr);
        EXPECT_EQ(folha->Qtd_Figuras, figuras);
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_TRUE(responder.last().contains(QStringLiteral("está incompleta"))) << responder.last().toStdString();

        responder.clear();
        // The figure's bytes before the failed locate, which it must keep.
        const QByteArray inteira = fig->dados.figura;
        folha->Seleciona(fig);
        loadPicture(cortado, 100);
        EXPECT_EQ(fig->dados.figura, inteira);
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_TRUE(responder.last().contains(QStringLiteral("está incompleta"))) << responder.last().toStdString();
    }
}

TEST_F(Folha, AFileThatIsNoPictureIsSaidAndTheFigureKeepsTheOneItHas)
{
    designer->BtNovoClick();
    TObjetoFolha *fig = coloca(designer->BtFigura, 10, 10);
    ASSERT_NE(fig, nullptr);
    loadPicture(arquivo(QStringLiteral("logo.jpg"), QSize(41, 31), "JPG"), 100);
    ASSERT_EQ(fig->size(), QSize(41, 31));

    QFile lixo(dir.path() + QStringLiteral("/nada.jpg"));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("not a picture");
    lixo.close();
    const QByteArray antes = fig->dados.figura;
    loadPicture(lixo.fileName(), 100);
    EXPECT_EQ(fig->dados.figura, antes);
    // The message names the file that was refused.
    EXPECT_TRUE(responder.last().contains(QStringLiteral("nada.jpg"))) << responder.last().toStdString();
}

TEST_F(Folha, AFigureScalesAndIsSavedFromThePictureItCarriesWhenItsFileIsGone)
{
    designer->BtNovoClick();
    TObjetoFolha *fig = coloca(designer->BtFigura, 10, 10);
    ASSERT_NE(fig, nullptr);
    const QString jpeg = arquivo(QStringLiteral("logo.jpg"), QSize(41, 31), "JPG");
    loadPicture(jpeg, 100);
    ASSERT_EQ(fig->size(), QSize(41, 31));

    // With the file gone, the figure still scales and saves from the bytes it carries: 200 % of 41
    // x 31 is 82 x 62, while the stored picture stays 41 x 31.
    ASSERT_TRUE(QFile::remove(jpeg));
    designer->EdTamanho_Figura->setValue(200);
    EXPECT_EQ(fig->size(), QSize(82, 62));

    nomeia(QStringLiteral("LOGO"));
    ASSERT_TRUE(designer->BtSalvarClick());
    const auto figuras = salvos(designer->Cod_Modelo_Aberto, TipoObjeto::Figura);
    ASSERT_EQ(figuras.size(), 1u);
    EXPECT_EQ(figuras[0].helpContext, 200);
    EXPECT_EQ(QSize(figuras[0].width, figuras[0].height), QSize(82, 62));
    EXPECT_EQ(figuras[0].imagem().size(), QSize(41, 31));
}

TEST_F(Folha, AFigureFromAMissingFileIsNotAdded)
{
    designer->BtNovoClick();
    // The blank picture used by the tool is pointed at a file whose bytes are no image, so placing
    // a figure must fail with one message and add nothing.
    folha->Arquivo_Figura_Vazia = dir.path() + QStringLiteral("/ausente.jpg");
    QFile f(folha->Arquivo_Figura_Vazia);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("damaged");
    f.close();
    EXPECT_EQ(coloca(designer->BtFigura, 10, 10), nullptr);
    EXPECT_EQ(folha->Qtd_Figuras, 0);
    EXPECT_EQ(responder.shown().size(), 1);
}

namespace {

// A grey scan of `lado` x `lado` saved as JPEG.
QString scan(const QString &pasta, int lado)
{
    QImage img(lado, lado, QImage::Format_Grayscale8);
    img.fill(128);
    const QString p = pasta + QStringLiteral("/scan%1.jpg").arg(lado);
    // A uniform grey at quality 30 keeps even the 6000 px file small.
    EXPECT_TRUE(img.save(p, "JPG", 30));
    return p;
}

} // namespace

TEST_F(Folha, AScanBeyondThePicturesBudgetIsRefusedInWordsBeforeItIsDecoded)
{
    designer->BtNovoClick();
    // 6000 x 6000 is 36 million pixels on its own, for a budget of 32.
    const QString enorme = scan(dir.path(), 6000);
    // Counts decodes; an unchanged count means the refusal came from the stated size alone.
    const quint64 decodificadas = Figuras_Decodificadas();
    EXPECT_EQ(folha->Insere_Figura(10, 10, enorme, 100), nullptr);
    EXPECT_EQ(folha->Qtd_Figuras, 0);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("6000 x 6000"))) << responder.last().toStdString();
    EXPECT_EQ(Figuras_Decodificadas(), decodificadas);

    // 3000 x 3000 at 32 % shows at 960 px and prints at its own 9 million
    // pixels: three fit the budget, the fourth would not.
    const QString medio = scan(dir.path(), 3000);
    responder.clear();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Scale 32 shows 3000 px as 960 px, and the sheet's copy is decoded at that size. The
        // budget still counts the full 9 million pixels of each picture.
        TObjetoFolha *f = folha->Insere_Figura(10 + i, 10, medio, 32);
        ASSERT_NE(f, nullptr);
        // Shown decoded at the size the sheet shows it.
        EXPECT_EQ(f->figura().size(), QSize(960, 960));
    }
    EXPECT_TRUE(responder.shown().isEmpty());
    // A fourth picture would bring the total to 36 million, past the 32 million budget; the
    // expected message is built from that total.
    EXPECT_EQ(folha->Insere_Figura(50, 10, medio, 32), nullptr);
    EXPECT_EQ(folha->Qtd_Figuras, 3);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.last(), Recusa_Pixels_Figuras(4 * 9000000LL));
}

TEST_F(Folha, AModelWhosePicturesExceedTheBudgetIsNotOpenedAndOneWithinIsDecodedOncePerPicture)
{
    // Copies share one picture but get their own tag and name, so each is a distinct object of the
    // model.
    auto copias = [](const ObjetoModelo &f, int n) {
        std::vector<ObjetoModelo> out;
        for (int i = 0; i < n; ++i) {
            ObjetoModelo g = f;
            g.tag = i;
            g.nome = QStringLiteral("Figura") + QString::number(i);
            out.push_back(g);
        }
        return out;
    };
    // Nine 2000 x 2000 pictures are 36 million pixels, over the budget; three 1600 x 1200 pictures
    // are 5.76 million.
    const int pesado = modelo(QStringLiteral("PESADO"), copias(figura(0, 0, 0, 100, QSize(2000, 2000)), 9));
    const int leve = modelo(QStringLiteral("LEVE"), copias(figura(0, 0, 0, 10, QSize(1600, 1200)), 3));

    quint64 decodificadas = Figuras_Decodificadas();
    designer->abrir(pesado);
    EXPECT_EQ(Figuras_Decodificadas(), decodificadas);
    EXPECT_EQ(folha->Qtd_Figuras, 0);
    // A refused model leaves the designer on a new, unchanged model.
    EXPECT_EQ(designer->Nome_Modelo_Aberto, QStringLiteral("NOVO"));
    EXPECT_FALSE(folha->Alterado);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("O modelo \"PESADO\" não pode ser aberto."))) << responder.last().toStdString();

    responder.clear();
    decodificadas = Figuras_Decodificadas();
    designer->abrir(leve);
    EXPECT_TRUE(responder.shown().isEmpty());
    ASSERT_EQ(folha->Qtd_Figuras, 3);
    // One decode per picture, each shown at 10 %, that is 160 x 120.
    EXPECT_EQ(Figuras_Decodificadas() - decodificadas, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(folha->Figuras[i]->figura().size(), QSize(160, 120));
}

TEST_F(Folha, EachKindHoldsFiftyOneObjectsAndTheNextIsRefused)
{
    designer->BtNovoClick();
    struct Caso { const char *nome; ui::SpeedButton *ferramenta; TipoObjeto tipo; };
    const Caso casos[] = {
        {"texts", designer->BtTexto, TipoObjeto::Texto},
        {"fields", designer->BtBanco, TipoObjeto::Banco},
        {"lines", designer->BtLinha, TipoObjeto::Linha},
        {"figures", designer->BtFigura, TipoObjeto::Figura},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(fill(c.ferramenta));
        responder.clear();
        designer->BtSelecionarClick(c.ferramenta);
        // With the kind full, pressing the sheet adds nothing and shows the limit message once.
        folha->PaFolhaMouseDown(QPoint(300, 300));
        EXPECT_EQ(folha->Quantidade(c.tipo), 51);
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Este modelo já possui o máximo de 51 objetos deste tipo."));
    }
}

TEST_F(Folha, APasteIntoAFullKindIsRefusedTheSameWay)
{
    designer->BtNovoClick();
    ASSERT_NO_FATAL_FAILURE(fill(designer->BtTexto));
    folha->Seleciona(folha->Textos[0]);
    designer->miCopiarClick();
    responder.clear();
    // Pasting into a full kind must refuse with the same words as the tool.
    designer->miColarClick();
    EXPECT_EQ(folha->Qtd_Textos, 51);
    EXPECT_EQ(responder.last(), QStringLiteral("Este modelo já possui o máximo de 51 objetos deste tipo."));
}

TEST_F(Folha, ASecondBlockIsRefusedWithTheMessageOfEachPath)
{
    designer->BtNovoClick();
    {
        SCOPED_TRACE("placed with the tool");
        coloca(designer->BtEspaco, 5, 5);
        responder.clear();
        coloca(designer->BtEspaco, 50, 50);
        EXPECT_EQ(folha->Qtd_Laudo, 1);
        ASSERT_NE(folha->Laudo, nullptr);
        EXPECT_EQ(folha->Laudo->pos(), QPoint(5, 5));
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao inserir campo. Este modelo já possui este campo."));
        // Even after a refusal, the tool returns to selecting.
        EXPECT_EQ(designer->Ferramenta_Atual, designer->BtSelecao);
    }
    {
        SCOPED_TRACE("pasted");
        folha->Seleciona(folha->Laudo);
        designer->miCopiarClick();
        designer->miColarClick();
        // The paste path refuses a second block in its own words, unlike the tool's message above.
        EXPECT_EQ(responder.last(), QStringLiteral("Não é permitido utilizar mais de um espaço em um mesmo modelo."));
        EXPECT_EQ(folha->Qtd_Laudo, 1);
    }
}

TEST_F(Folha, ACopyGoesToTheSharedBufferAsCopiaAndTheObjectKeepsItsName)
{
    TObjetoFolha *t = copyFormattedText();
    ASSERT_NE(t, nullptr);
    // The object keeps its name; the buffer carries the state as "copia".
    EXPECT_EQ(t->objectName(), QStringLiteral("Texto0"));
    EXPECT_EQ(t->dados.nome, QStringLiteral("Texto0"));

    // Another workstation reads the buffer.
    auto outra = testenv::secondConnection(path);
    db::Transaction tr(outra.get());
    tr.start();
    db::Query q(&tr);
    // The row with cod_opcao 0 holds the buffer: the serialized state and the kind word, which is
    // compared after trimming.
    q.setSql(QStringLiteral("select copiar, obejeto_copia from opcoes where cod_opcao = 0"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field(1).asString().trimmed(), QStringLiteral("TEXTO"));
    ObjetoModelo lido = ObjetoModelo::Novo(TipoObjeto::Texto);
    Carrega_Objeto(q.field(0).asBytes(), lido);
    EXPECT_EQ(lido.nome, QStringLiteral("copia"));
    EXPECT_EQ(lido.caption, QStringLiteral("Assinatura"));
    q.close();
    tr.commit();
}

TEST_F(Folha, PastingTwiceAddsTwoObjectsWithTheNextIndicesOnTopOfTheCopiedOne)
{
    ASSERT_NE(copyFormattedText(), nullptr);
    designer->miColarClick();
    designer->miColarClick();
    ASSERT_EQ(folha->Qtd_Textos, 3);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ObjetoModelo &o = folha->Textos[size_t(i)]->dados;
        EXPECT_EQ(o.nome, QStringLiteral("Texto%1").arg(i));
        EXPECT_EQ(o.tag, i);
        // Pasted objects keep the copied position, so they sit on top of the original, and take
        // the next free index and tag.
        EXPECT_EQ(QPoint(o.left, o.top), QPoint(33, 44));
        EXPECT_EQ(o.fonte.family, QStringLiteral("Arial"));
    }
    EXPECT_EQ(folha->Objeto_Selecionado, folha->Textos[2]);
}

// The other workstation copies a figure; this one pastes it with its
// picture, scale and place, without any file.
TEST_F(Folha, AFigureCopiedOnAnotherWorkstationIsPastedWithItsPictureScaleAndPlace)
{
    designer->BtNovoClick();
    // Built with tag 7 and nome "copia" as the other workstation would store it. The paste
    // renumbers it to Figura0 and shows 250 % of 40 x 30, that is 100 x 75, at (120, 80).
    ObjetoModelo fig = figura(7, 120, 80, 250, QSize(40, 30));
    fig.nome = QStringLiteral("copia");
    auto outra = testenv::secondConnection(path);
    {
        db::Transaction tr(outra.get());
        tr.start();
        db::Query q(&tr);
        q.setSql(QStringLiteral("update opcoes set copiar = :c, obejeto_copia = 'FIGURA' where cod_opcao = 0"));
        q.setParam(QStringLiteral("c"), Estado_Objeto(fig));
        q.execSql();
        tr.commit();
    }
    folha->Alterado = false;
    designer->miColarClick();
    ASSERT_EQ(folha->Qtd_Figuras, 1);
    const TObjetoFolha *colada = folha->Figuras[0];
    EXPECT_EQ(colada->objectName(), QStringLiteral("Figura0"));
    EXPECT_EQ(colada->geometry(), QRect(120, 80, 100, 75));
    // The path is kept as text, though no such file exists here; the picture comes from the stored
    // state.
    EXPECT_EQ(colada->dados.helpKeyword, QStringLiteral("C:\\Salvora\\logo.jpg"));
    EXPECT_TRUE(folha->Alterado);
}

TEST_F(Folha, AModelWhoseStoredPicturesExceedTheirBudgetIsNotOpenedAndNothingOfItIsFetched)
{
    std::vector<ObjetoModelo> muitas;
    // Six pictures of about 12 MiB each pass the 64 MB limit the message names. Their 11.5 million
    // pixels stay within the pixel budget, so only the byte check refuses them.
    for (int i = 0; i < 6; ++i)
        muitas.push_back(pesada(i, 1, QSize(1600, 1200), 12 * 1024 * 1024));
    const int m = modelo(QStringLiteral("PESADO"), muitas);
    // Counts fetched picture bytes; an unchanged count means the size check ran before any picture
    // was read.
    const quint64 buscados = TdmImpressao::Bytes_Buscados();
    const quint64 decodificadas = Figuras_Decodificadas();
    designer->abrir(m);
    EXPECT_EQ(TdmImpressao::Bytes_Buscados(), buscados);
    EXPECT_EQ(Figuras_Decodificadas(), decodificadas);
    EXPECT_EQ(folha->Qtd_Figuras, 0);
    EXPECT_EQ(designer->Cod_Modelo_Aberto, -1);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("não pode ser aberto"))) << responder.last().toStdString();
    EXPECT_TRUE(responder.last().contains(QStringLiteral("limite de 64 MB"))) << responder.last().toStdString();
}
