/*
 * Checks how a model and its objects become a report::Document. Placeholders are filled from the
 * patient and the logged-in user, and each copy gets its own page and copy name. The body is cut
 * or wrapped to its espaço block. Pictures are decoded once, at print resolution, within pixel and
 * byte budgets. Damaged, deleted or off-paper objects are reported in words. The Renderer fixture
 * creates users, patients and models in the test database; gera builds the document and leaves its
 * warnings, refusal and chosen doctor in gerado. Several cases also write a PDF and read it back
 * with pdftotext or pdffonts to check text, order, position and fonts.
 */
#include "tests/printing/modelos_fixture.h"
#include "core/futil/futil.h"
#include "platform/report/report.h"
#include "platform/report/output.h"
#include "support/pdftext.h"
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

class Renderer : public ModelosTest
{
public:
    // A prescription in two copies for MARIA DA SILVA by DR. PAULO MENDES,
    // logged in: a figure, the clinic's name, the patient in Times 14 bold,
    // the body block with two lines, a line and the doctor; written to `pdf`.
    void printPrescription(const QString &pdf, report::Document &d)
    {
        // The doctor logs in before the model is built, so <Médico> prints that user's name.
        const int medico = usuario(QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"), QStringLiteral("CRM 5555"));
        entra(medico, QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"));
        const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
        // The patient's name gets its own font, which applies only because fonteEscolhida is set.
        ObjetoModelo nome = texto(0, 40, 60, QStringLiteral("<Paciente>"), TipoObjeto::Banco);
        nome.fonteEscolhida = true;
        nome.fonte.family = QStringLiteral("Times New Roman");
        nome.fonte.pointSize = 14;
        nome.fonte.bold = true;
        // Two copies, set by the last argument. The objects run top to bottom (clinic at 20,
        // patient at 60, body block at 120, doctor at 900), which is the order the PDF read-back
        // expects.
        const int m = modelo(QStringLiteral("RECEITA"), {figura(0, 600, 0, 100), nome, texto(0, 40, 20, QStringLiteral("Clínica São José")),
                                                         espaco(40, 120, 640, 600), linha(0, 40, 100, 650),
                                                         texto(1, 300, 900, QStringLiteral("<Médico>"), TipoObjeto::Banco)}, 2);
        d = gera(m, QStringLiteral("Dipirona 500 mg\nTomar de 6 em 6 horas"), p);
        // A failed ASSERT inside a helper only returns from the helper, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(report::writePdf(d, pdf));
    }
};

TEST_F(Renderer, PlaceholdersBindOnlyToTheFieldsTheDesignerOffers)
{
    // A password is stored for the doctor so the test can show that it never reaches a printed
    // item.
    const int medico = usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M"), QStringLiteral("CRM 5555"),
                               QStringLiteral("segredo-senha-123"));
    entra(medico, QStringLiteral("DR. PAULO"), QStringLiteral("M"));
    // The sex is stored as the letter M, while <Sexo> must print the calculated word instead.
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("M"));
    struct Caso { QString placeholder; QString esperado; };
    const Caso casos[] = {
        {QStringLiteral("<Paciente>"), QStringLiteral("MARIA DA SILVA")},
        {QStringLiteral("<Sexo>"), QStringLiteral("Masculino")},  // the calculated text, not the letter
        {QStringLiteral("<Nascimento>"), QStringLiteral("07/03/1980")},
        {QStringLiteral("<Endereço>"), QStringLiteral("RUA DAS FLORES, 10")},
        {QStringLiteral("<Telefone>"), QStringLiteral("(19) 3232-1111 - (19) 99999-0000")},
        {QStringLiteral("<UF>"), QStringLiteral("SP")},
        {QStringLiteral("<Nº Registro>"), QStringLiteral("4321")},
        {QStringLiteral("<CPF>"), QStringLiteral("123.456.789-09")},
        // The month in Portuguese, whatever the machine's language.
        {QStringLiteral("<Hoje>"), QDate::currentDate().toString(QStringLiteral("dd")) + QStringLiteral(" de ")
                                       + QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(QDate::currentDate().month())
                                       + QStringLiteral(" de ") + QDate::currentDate().toString(QStringLiteral("yyyy"))},
        {QStringLiteral("<Médico>"), QStringLiteral("DR. PAULO")},
        {QStringLiteral("<CRM>"), QStringLiteral("CRM 5555")},
        {QStringLiteral("<Especialidade>"), QStringLiteral("CLÍNICA GERAL")},
        {QStringLiteral("<Número da Via>"), QStringLiteral("1ª Via - Farmácia")},
        // Fields nobody offers print nothing: hidden columns, the doctor's
        // password, a made-up name.
        {QStringLiteral("<SENHA>"), QString()},
        {QStringLiteral("<SEXO>"), QString()},
        {QStringLiteral("<COD>"), QString()},
        {QStringLiteral("<COD_USUARIO>"), QString()},
        {QStringLiteral("<Qualquer>"), QString()},
        {QStringLiteral("Paciente"), QString()},
    };
    std::vector<ObjetoModelo> objetos;
    int y = 0;
    // Each placeholder becomes its own Banco object, 20 px below the previous one. y is
    // incremented before use, so the first object sits at 20.
    for (const Caso &c : casos)
        objetos.push_back(texto(int(objetos.size()), 5, y += 20, c.placeholder, TipoObjeto::Banco));
    const int m = modelo(QStringLiteral("TODOS"), objetos);
    const report::Document d = gera(m, QString(), p);
    ASSERT_EQ(d.pageCount(), 1);
    const auto itens = d.texts(0);
    // One printed item per object, empty ones included, in the model's order.
    ASSERT_EQ(itens.size(), std::size(casos));
    // Items are shifted by the 10 mm margin converted to px, so object i, counting from 0, has its
    // top at margin + 20·(i+1).
    const double topo = report::mmToPx(10);
    for (size_t i = 0; i < itens.size(); ++i) {
        SCOPED_TRACE(casos[i].placeholder.toStdString());
        EXPECT_EQ(itens[i]->text, casos[i].esperado);
        EXPECT_NEAR(itens[i]->rect.top(), topo + 20.0 * (i + 1), 0.01);
    }
    // No item may contain any part of the stored password.
    for (const report::Item *i : itens)
        EXPECT_FALSE(i->text.contains(QStringLiteral("segredo")));

    // A patient code that matches nobody leaves the patient's placeholders
    // empty; the doctor's still print.
    const report::Document ninguem = gera(m, QString(), 99999);
    EXPECT_EQ(ninguem.texts(0)[0]->text, QString());
    EXPECT_EQ(ninguem.texts(0)[9]->text, QStringLiteral("DR. PAULO"));
}

TEST_F(Renderer, OnePagePerCopyEachWithItsCopyName)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    struct Caso { int vias; QString folha; QStringList esperado; bool paisagem; };
    const Caso casos[] = {
        {3, QStringLiteral("I"), {QStringLiteral("1ª Via - Farmácia"), QStringLiteral("2ª Via - Paciente"), QStringLiteral("3ª Via")}, false},
        {0, QStringLiteral("M"), {QStringLiteral("1ª Via - Farmácia")}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.vias);
        const int m = modelo(QStringLiteral("VIAS %1").arg(c.vias), {texto(0, 7, 9, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, c.vias, c.folha);
        const report::Document d = gera(m, QString(), 0);
        ASSERT_EQ(d.pageCount(), c.esperado.size());
        EXPECT_EQ(d.landscape, c.paisagem);
        for (int p = 0; p < d.pageCount(); ++p) {
            EXPECT_EQ(textos(d, p), QStringList{c.esperado[p]});
            // On every page the copy name sits at the margin plus the object's left of 7.
            EXPECT_NEAR(d.texts(p)[0]->rect.left(), report::mmToPx(10) + 7, 0.01);
            // The page size itself must agree with the orientation flag.
            EXPECT_EQ(d.pages[p].size.width() > d.pages[p].size.height(), c.paisagem);
        }
    }
}

TEST_F(Renderer, TheStandardModelsDateAndDoctorTexts)
{
    const int medico = usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M"));
    const int recepcao = usuario(QStringLiteral("ANA"), QStringLiteral("S"));
    const int outroMedico = usuario(QStringLiteral("DRA. LIA"), QStringLiteral("M"));
    const std::vector<ObjetoModelo> objetos{texto(0, 1, 1, QStringLiteral("10 de abril de 2006")),
                                           texto(1, 1, 30, QStringLiteral("Médico")), texto(2, 1, 60, QString())};
    // Model 0 is the seed row; give it these objects for the test.
    std::vector<TdmImpressao::Objeto> rows;
    for (const ObjetoModelo &o : objetos)
        rows.push_back({Palavra_Tipo(o.tipo), Estado_Objeto(o)});
    // Model 0's own rows are deleted first, so only these three objects remain on it.
    exec(QStringLiteral("delete from obejetos_modelos where cod_modelo = 0"));
    for (const auto &r : rows)
        dmImpressao->Insere_Objeto(true, 0, r.tipo, r.ini);
    // The same objects on an ordinary model, to show that the substitution belongs to model 0
    // alone.
    const int outro = modelo(QStringLiteral("OUTRO"), objetos);
    const QString hoje = TFUtil::Data_Por_Extenso(QDate::currentDate());

    struct Caso { const char *nome; int modelo; int usuario; QString nome_usuario; QString descricao; int agenda; QStringList esperado; };
    // On model 0 the literal date becomes today's date written out in full, and Médico becomes the
    // logged doctor. For the receptionist it becomes the doctor chosen in the agenda. On any other
    // model both print as written, and the empty text prints empty in every case.
    const Caso casos[] = {
        {"doctor prints as himself", 0, medico, QStringLiteral("DR. PAULO"), QStringLiteral("M"), outroMedico, {hoje, QStringLiteral("DR. PAULO"), QString()}},
        {"receptionist prints for the agenda's doctor", 0, recepcao, QStringLiteral("ANA"), QStringLiteral("S"), outroMedico, {hoje, QStringLiteral("DRA. LIA"), QString()}},
        {"another model prints them as they stand", outro, medico, QStringLiteral("DR. PAULO"), QStringLiteral("M"), -1,
         {QStringLiteral("10 de abril de 2006"), QStringLiteral("Médico"), QString()}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        entra(c.usuario, c.nome_usuario, c.descricao);
        // The agenda's doctor is set in every round, including the doctor's own, where the
        // expected text shows it is ignored.
        Agenda_Estado()->Define_Medico(c.agenda);
        EXPECT_EQ(textos(gera(c.modelo, QString(), 0), 0), c.esperado);
    }
    // After the last case, on the other model, the doctor recorded for the document is still the
    // logged doctor.
    EXPECT_EQ(gerado.Cod_Medico_Laudo, medico);
}

TEST_F(Renderer, DesignPreviewShowsTheSampleAndThePlaceholders)
{
    entra(usuario(QStringLiteral("DR. PAULO"), QStringLiteral("M")), QStringLiteral("DR. PAULO"), QStringLiteral("M"));
    const int p = paciente(QStringLiteral("JOSÉ"), QStringLiteral("M"));
    const int m = modelo(QStringLiteral("D"), {espaco(10, 100, 600, 200), texto(0, 1, 1, QStringLiteral("<Paciente>"), TipoObjeto::Banco)});
    // In design mode (true) the body block shows the sample sentence and placeholders stay as
    // written; in print mode both are filled.
    EXPECT_EQ(textos(gera(m, QStringLiteral("corpo"), p, true), 0), (QStringList{TQrImpressao::Frase_Exemplo(), QStringLiteral("<Paciente>")}));
    EXPECT_EQ(textos(gera(m, QStringLiteral("corpo"), p, false), 0), (QStringList{QStringLiteral("corpo"), QStringLiteral("JOSÉ")}));
}

TEST_F(Renderer, AModelDeletedAtAnotherWorkstationIsRefusedInWordsNeverPrintedBlank)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
    const int m = modelo(QStringLiteral("RECEITA"), {espaco(10, 100, 600, 200), texto(0, 1, 1, QStringLiteral("<Paciente>"), TipoObjeto::Banco)});
    // Listed in the dialog, then deleted at another workstation.
    exec(QStringLiteral("delete from obejetos_modelos where cod_modelo = %1").arg(m));
    // The model's rows are deleted directly, as another workstation would, after the model was
    // created here.
    exec(QStringLiteral("delete from modelos where cod_modelo = %1").arg(m));
    struct Caso { const char *nome; std::function<TFVisualizacao *()> abre; };
    const Caso casos[] = {
        {"a prescription", [&] { return TQrImpressao::Visualiza({m, QStringLiteral("Amoxicilina 500 mg"), p, QStringLiteral("Receita"), false}); }},
        {"the designer's preview", [&] { return Visualiza_Modelo(m); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // Both ways in return no window and show one error message, instead of opening a blank
        // document.
        EXPECT_EQ(c.abre(), nullptr);
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Este modelo foi excluído em outro computador; nada foi gravado.")});
        ASSERT_FALSE(responder.shown().isEmpty());
        EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Error);
    }
    // gera itself yields no pages and records the same refusal text in gerado.Recusa.
    EXPECT_EQ(gera(m, QStringLiteral("Amoxicilina 500 mg"), p).pageCount(), 0);
    EXPECT_EQ(gerado.Recusa, QString::fromUtf8("Este modelo foi excluído em outro computador; nada foi gravado."));
}

TEST_F(Renderer, BodyIsCutToItsBlockAndTheUserIsTold)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // One line's height in the default font. The block is 3.5 lines tall, so three lines fit and a
    // fourth does not.
    const double linha = report::lineHeight(report::Font());
    // Room for exactly 3 lines.
    const int m = modelo(QStringLiteral("CURTO"), {espaco(20, 50, 400, int(std::ceil(linha * 3.5)))});
    // Five lines, one of them ending in CRLF. The printed text keeps the first three with the CR
    // dropped, and the warning counts the 2 lines left out.
    const report::Document d = gera(m, QStringLiteral("um\ndois\r\ntrês\nquatro\ncinco"), 0);
    const report::Item *corpo = d.texts(0).at(0);
    EXPECT_EQ(corpo->text, QStringLiteral("um\ndois\ntrês"));
    // The body item takes the block's rectangle, shifted by the 10 mm margin on both axes.
    EXPECT_EQ(corpo->rect, QRectF(report::mmToPx(10) + 20, report::mmToPx(10) + 50, 400, int(std::ceil(linha * 3.5))));
    EXPECT_EQ(gerado.Avisos, QStringList{QStringLiteral("O texto não coube no espaço do modelo: 2 linha(s) não serão impressas.")});

    // A body that fits, long lines wrapped inside the block.
    const QString longa = QStringLiteral("palavra ").repeated(20).trimmed();
    const int largo = modelo(QStringLiteral("LARGO"), {espaco(0, 0, 200, 400)});
    // Twenty words on one line are wider than 200 px. They must wrap at spaces into more than two
    // lines that rejoin to the input, each line no wider than the block, with no warning.
    const report::Document d2 = gera(largo, longa, 0);
    const QStringList quebradas = d2.texts(0).at(0)->text.split(QLatin1Char('\n'));
    EXPECT_GT(quebradas.size(), 2);
    EXPECT_EQ(quebradas.join(QLatin1Char(' ')), longa);
    for (const QString &l : quebradas)
        EXPECT_LE(report::textSize(l, report::Font()).width(), 200);
    EXPECT_TRUE(gerado.Avisos.isEmpty());

    // No block at all: the body is dropped, with a warning.
    const int semEspaco = modelo(QStringLiteral("SEM"), {texto(0, 1, 1, QStringLiteral("fixo"))});
    // With no espaço block the body is dropped with a warning, while the fixed text still prints.
    EXPECT_EQ(textos(gera(semEspaco, QStringLiteral("corpo"), 0), 0), QStringList{QStringLiteral("fixo")});
    EXPECT_EQ(gerado.Avisos, QStringList{QStringLiteral("O modelo não possui espaço para o texto do documento: o texto não será impresso.")});
}

TEST_F(Renderer, PicturesLinesAndTheFirstBodyBlock)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // Two espaço blocks, a line, a figure and a text. Only one block receives the body, so four
    // items print, the picture first.
    const int m = modelo(QStringLiteral("TUDO"), {espaco(10, 300, 500, 100), espaco(0, 0, 50, 50), linha(0, 40, 180, 700),
                                                  figura(0, 40, 20, 50, QSize(41, 31)), texto(0, 5, 5, QStringLiteral("topo"))});
    const report::Document d = gera(m, QStringLiteral("corpo"), 0);
    const auto &itens = d.pages[0].items;
    ASSERT_EQ(itens.size(), 4u);
    const QPointF o(report::mmToPx(10), report::mmToPx(10));
    // The picture first (behind everything), at half its natural size, cut
    // to whole pixels.
    EXPECT_EQ(itens[0].kind, report::ItemKind::Picture);
    // A 41×31 picture at 50% is 20.5×15.5, cut to 20×15 whole pixels.
    EXPECT_EQ(itens[0].rect, QRectF(QPointF(40, 20) + o, QSizeF(20, 15)));
    EXPECT_EQ(itens[1].text, QStringLiteral("corpo"));
    EXPECT_EQ(itens[1].rect.topLeft(), QPointF(10, 300) + o);  // the block with the lower key
    EXPECT_EQ(itens[2].text, QStringLiteral("topo"));
    EXPECT_EQ(itens[3].kind, report::ItemKind::Rect);
    // The line prints as a black-filled rectangle 700 px long.
    EXPECT_EQ(itens[3].rect, QRectF(QPointF(40, 180) + o, QSizeF(700, 4)));
    EXPECT_EQ(itens[3].brushColor, QColor(Qt::black));
}

TEST_F(Renderer, ADamagedObjectIsSkippedAndReportedOnce)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    const int m = modelo(QStringLiteral("ESTRAGADO"), {texto(0, 1, 1, QStringLiteral("antes")), texto(1, 1, 40, QStringLiteral("depois"))});
    // A hand-built TEXTO state and a state written from a new, empty Figura object are added after
    // two good texts. Neither of the two prints, and one warning counts them together as 2.
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("TEXTO"), QByteArray("TPF0\x06TLabel\x06Texto9\x04Left\x0c\xff\xff\xff\x7f", 25));
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("FIGURA"), Estado_Objeto(ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("Figura0"))));
    const report::Document d = gera(m, QString(), 0);
    // The good objects still print around the bad ones, in their order.
    EXPECT_EQ(textos(d, 0), (QStringList{QStringLiteral("antes"), QStringLiteral("depois")}));
    EXPECT_EQ(gerado.Avisos, QStringList{QStringLiteral("2 objeto(s) do modelo não puderam ser lidos e não serão impressos.")});
}

TEST_F(Renderer, ACopyRowsCommitThatFailsStillPrintsTheModelsCopies)
{
    const int ana = usuario(QStringLiteral("ANA"), QStringLiteral("S"));
    entra(ana, QStringLiteral("ANA"), QStringLiteral("S"));
    const int m = modelo(QStringLiteral("DUAS"), {texto(0, 7, 9, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, 2);
    // This first print leaves two copy rows stored for the user.
    ASSERT_EQ(gera(m, QString(), 0).pageCount(), 2);
    // Another workstation of the same user holds the rows: they cannot be
    // rewritten, and the two stored copies must not decide the count.
    auto outra = testenv::secondConnection(path);
    // A second connection updates those rows inside an open transaction and holds them until the
    // rollback at the end.
    db::Transaction t(outra.get());
    t.start();
    outra->executeImmediate(QStringLiteral("update paginas set numero = numero where cod_usuario = %1").arg(ana), &t);
    const int tres = modelo(QStringLiteral("TRES"), {texto(0, 7, 9, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, 3);
    // The three-copy model still prints three pages named by Texto_Via 1 to 3, with no warning.
    // The count comes from the model, not from the two stored rows.
    const report::Document d = gera(tres, QString(), 0);
    EXPECT_TRUE(gerado.Avisos.isEmpty()) << gerado.Avisos.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(d.pageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(textos(d, i), QStringList{TdmImpressao::Texto_Via(i + 1)});
    t.rollback();
}

TEST_F(Renderer, OnTheReadOnlyCopyAPrescriptionPrintsFilledWithTheModelsCopies)
{
    const int medico = usuario(QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"), QStringLiteral("CRM 5555"));
    entra(medico, QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"));
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
    // An earlier print left one copy row for the user.
    const int uma = modelo(QStringLiteral("UMA"), {texto(0, 7, 9, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, 1);
    // This one-copy print leaves one copy row for the user.
    ASSERT_EQ(gera(uma, QString(), p).pageCount(), 1);
    const int m = modelo(QStringLiteral("RECEITA"), {texto(0, 40, 60, QStringLiteral("<Paciente>"), TipoObjeto::Banco),
                                                     espaco(40, 120, 640, 600),
                                                     texto(1, 40, 900, QStringLiteral("<Número da Via>"), TipoObjeto::Banco)}, 3);
    // The program on its local copy: every transaction is read-only.
    DmDB->Db.setReadOnly(true);
    // Read-only mode is on only around gera and is turned off at once, so later fixture work can
    // still write.
    const report::Document d = gera(m, QStringLiteral("Amoxicilina 500 mg"), p);
    DmDB->Db.setReadOnly(false);
    EXPECT_TRUE(gerado.Avisos.isEmpty()) << gerado.Avisos.join(QLatin1Char('\n')).toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receita.pdf"));
    ASSERT_TRUE(report::writePdf(d, pdf));
    // All three pages must carry the patient, the body and their own copy name.
    const QStringList paginas = testenv::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(paginas[i].contains(QStringLiteral("MARIA DA SILVA"))) << paginas[i].toStdString();
        EXPECT_TRUE(paginas[i].contains(QStringLiteral("Amoxicilina 500 mg"))) << paginas[i].toStdString();
        EXPECT_TRUE(paginas[i].contains(TdmImpressao::Texto_Via(i + 1))) << paginas[i].toStdString();
    }
}

TEST_F(Renderer, PdfReadBackHoldsClinicPatientBodyAndDoctorTopToBottom)
{
    const QString pdf = dir.filePath(QStringLiteral("receita.pdf"));
    report::Document d;
    ASSERT_NO_FATAL_FAILURE(printPrescription(pdf, d));

    const QStringList paginas = testenv::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 2);
    const QString p1 = paginas[0];
    // On page 1, the positions in the extracted text must rise in the order the objects stand from
    // top to bottom.
    const int clinica = p1.indexOf(QStringLiteral("Clínica São José"));
    const int pac = p1.indexOf(QStringLiteral("MARIA DA SILVA"));
    const int corpo = p1.indexOf(QStringLiteral("Dipirona 500 mg"));
    const int corpo2 = p1.indexOf(QStringLiteral("Tomar de 6 em 6 horas"));
    const int med = p1.indexOf(QStringLiteral("DR. PAULO MENDES"));
    EXPECT_TRUE(clinica >= 0 && clinica < pac && pac < corpo && corpo < corpo2 && corpo2 < med) << p1.toStdString();
    // The second copy is for the same patient.
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("MARIA DA SILVA"))) << paginas[1].toStdString();
}

// Exact places: pdftotext's word boxes (points) against the page list (px).
TEST_F(Renderer, PdfWordsStandWhereThePageListPlacedThem)
{
    const QString pdf = dir.filePath(QStringLiteral("receita.pdf"));
    report::Document d;
    ASSERT_NO_FATAL_FAILURE(printPrescription(pdf, d));

    QProcess bbox;
    // -bbox writes every word with its box in points. -f 1 -l 1 limits the output to page 1, and
    // "-" sends it to standard output.
    bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(bbox.waitForFinished(30000));
    const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
    // Finds the first word equal to palavra and converts its top-left corner from points to px by
    // 96/72, so 72 pt becomes 96 px. (-1, -1) means not found and then fails the y checks.
    auto caixa = [&html](const QString &palavra) {
        static const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
        auto it = re.globalMatch(html);
        while (it.hasNext()) {
            const auto mm = it.next();
            if (mm.captured(3) == palavra)
                return QPointF(mm.captured(1).toDouble() * 96 / 72, mm.captured(2).toDouble() * 96 / 72);
        }
        return QPointF(-1, -1);
    };
    struct Caso { QString palavra; QString item; };
    const Caso casos[] = {{QStringLiteral("MARIA"), QStringLiteral("MARIA DA SILVA")},
                          {QStringLiteral("Dipirona"), QStringLiteral("Dipirona 500 mg\nTomar de 6 em 6 horas")},
                          {QStringLiteral("PAULO"), QStringLiteral("DR. PAULO MENDES")}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.palavra.toStdString());
        // The page-list item whose text is the whole string, the body with its newline included.
        const report::Item *i = d.findText(0, c.item);
        ASSERT_NE(i, nullptr);
        const QPointF onde = caixa(c.palavra);
        // The word's box starts at the item's left (the first word; "PAULO"
        // follows "DR.") and within a line's height below its top.
        if (c.palavra != QLatin1String("PAULO")) {
            // A tolerance of 3 px on x, checked only for words that begin their item.
            EXPECT_NEAR(onde.x(), i->rect.left(), 3);
        }
        // The word's top must lie between 1 px above the item's top and 8 px below it.
        EXPECT_GE(onde.y(), i->rect.top() - 1);
        EXPECT_LE(onde.y(), i->rect.top() + 8);
    }
}

TEST_F(Renderer, TheSeedModelPrintsAPrescription)
{
    const int medico = usuario(QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"), QStringLiteral("CRM 5555"));
    entra(medico, QStringLiteral("DR. PAULO MENDES"), QStringLiteral("M"));
    const int p = paciente(QStringLiteral("MARIA DA SILVA"), QStringLiteral("F"));
    // Model 0 as seeded, printed with a patient and a body.
    const report::Document d = gera(0, QStringLiteral("Dipirona 500 mg"), p);
    EXPECT_TRUE(gerado.Avisos.isEmpty()) << gerado.Avisos.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(d.pageCount(), 1);
    const QString hoje = TFUtil::Data_Por_Extenso(QDate::currentDate());
    // The seeded model's texts in item order, with the doctor's name twice and the date written
    // out in full.
    EXPECT_EQ(textos(d, 0), (QStringList{QStringLiteral("Dipirona 500 mg"), QStringLiteral("DR. PAULO MENDES"), QStringLiteral("Paciente:"),
                                         hoje, QStringLiteral("DR. PAULO MENDES"), QStringLiteral("CRM 5555"), QStringLiteral("CLÍNICA GERAL"),
                                         QStringLiteral("MARIA DA SILVA"), QStringLiteral("1ª Via - Farmácia")}));
    // Item 1 is the doctor's name in the title font, Times New Roman bold.
    const report::Item *titulo = d.texts(0)[1];
    EXPECT_EQ(titulo->font.family, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(titulo->font.bold);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("modelo.pdf"));
    ASSERT_TRUE(report::writePdf(d, pdf));
    const QString texto = testenv::pdfText(pdf);
    for (const QString &s : {QStringLiteral("DR. PAULO MENDES"), QStringLiteral("MARIA DA SILVA"), QStringLiteral("Dipirona 500 mg"), hoje})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString();
    // The body's font comes out as the free font the alias names.
    QProcess fontes;
    // pdffonts lists the fonts used in the PDF. The bold Times title must come out as
    // LiberationSerif-Bold, and the other texts must use LiberationSans.
    fontes.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fontes.waitForFinished(30000));
    const QString lista = QString::fromUtf8(fontes.readAllStandardOutput());
    EXPECT_TRUE(lista.contains(QStringLiteral("LiberationSerif-Bold"))) << lista.toStdString();
    EXPECT_TRUE(lista.contains(QStringLiteral("LiberationSans"))) << lista.toStdString();
}

TEST_F(Renderer, AnObjectBelowThePaperIsReportedOnce)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // The full sheet without margins is 1090 px high; the paper 1056.
    const int m = modelo(QStringLiteral("LONGO"), {texto(0, 10, 10, QStringLiteral("topo")), texto(1, 10, 1060, QStringLiteral("pé"))},
                         2, QStringLiteral("I"), 0);
    // Two copies on sheet I. The second text starts at 1060, below the 1056 px paper.
    const report::Document d = gera(m, QString(), 0);
    ASSERT_EQ(d.pageCount(), 2);
    // Reported once for the model, although the object misses the paper on both copies.
    EXPECT_EQ(gerado.Avisos, QStringList{QStringLiteral("1 objeto(s) do modelo ficam fora da folha e não serão impressos.")});
    // Inside the paper: no word.
    const int ok = modelo(QStringLiteral("CURTO"), {texto(0, 10, 1030, QStringLiteral("pé"))}, 1, QStringLiteral("I"), 0);
    // At 1030 the text starts inside the paper, so there is no warning.
    gera(ok, QString(), 0);
    EXPECT_TRUE(gerado.Avisos.isEmpty()) << gerado.Avisos.join(QLatin1Char('\n')).toStdString();
}

namespace {

// `n` copies of one picture object, each with its own index.
std::vector<ObjetoModelo> copias(const ObjetoModelo &f, int n)
{
    std::vector<ObjetoModelo> out;
    for (int i = 0; i < n; ++i) {
        // Each copy gets its own tag, name and a left 100 px further along, so no two pictures
        // share an index or a position.
        ObjetoModelo g = f;
        g.tag = i;
        g.nome = QStringLiteral("Figura") + QString::number(i);
        g.left = 100 * i;
        out.push_back(g);
    }
    return out;
}

} // namespace

TEST_F(Renderer, EachPictureIsDecodedOnceAtTheSizeItPrints)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // Three scans of 1600 x 1200 drawn at a tenth: 160 x 120 px on the
    // sheet, kept at 300 dpi (500 x 375), in two copies.
    const int m = modelo(QStringLiteral("FIGURAS"), copias(figura(0, 0, 0, 10, QSize(1600, 1200)), 3), 2);
    // The counters are process-wide, so only their differences across gera are compared.
    const quint64 decodificadas = Figuras_Decodificadas();
    const quint64 pixels = Pixels_Decodificados();
    const report::Document d = gera(m, QString(), 0);
    // Three picture objects are decoded three times in total, not six times for the two copies.
    EXPECT_EQ(Figuras_Decodificadas() - decodificadas, 3u);
    EXPECT_EQ(Pixels_Decodificados() - pixels, 3u * 500 * 375);
    ASSERT_EQ(d.pageCount(), 2);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        int figuras = 0;
        for (const report::Item &i : d.pages[p].items) {
            if (i.kind != report::ItemKind::Picture)
                continue;
            ++figuras;
            EXPECT_EQ(i.rect.size(), QSizeF(160, 120));
            EXPECT_EQ(i.image.size(), QSize(500, 375));
        }
        EXPECT_EQ(figuras, 3);
    }
    EXPECT_TRUE(gerado.Avisos.isEmpty()) << gerado.Avisos.join(QLatin1Char('|')).toStdString();
}

TEST_F(Renderer, AModelWhosePicturesExceedTheirBudgetIsRefusedInWordsBeforeAnyIsDecoded)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // 2000 x 2000 at full scale print at their own size: 4 million pixels
    // each, so nine are 36 million for a budget of 32.
    const ObjetoModelo grande = figura(0, 0, 0, 100, QSize(2000, 2000));
    const int pesado = modelo(QStringLiteral("PESADO"), copias(grande, 9));
    const quint64 decodificadas = Figuras_Decodificadas();
    // Nine pictures need 36 million pixels against a budget of 32 million. No window opens, no
    // picture is decoded, and one message names the total.
    EXPECT_EQ(TQrImpressao::Visualiza({pesado, QStringLiteral("corpo"), 0, QString(), false}), nullptr);
    EXPECT_EQ(Figuras_Decodificadas(), decodificadas);
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_EQ(responder.texts()[0], Recusa_Pixels_Figuras(9 * 4000000LL));
    EXPECT_TRUE(responder.texts()[0].contains(QStringLiteral("limite de 32 milhões"))) << responder.texts()[0].toStdString();

    // Within the budget every picture prints.
    const int leve = modelo(QStringLiteral("LEVE"), copias(grande, 2));
    // Two pictures need 8 million pixels, which is within the budget, so both print with decoded
    // images.
    const report::Document d = gera(leve, QString(), 0);
    EXPECT_TRUE(gerado.Recusa.isEmpty());
    int figuras = 0;
    for (const report::Item &i : d.pages[0].items)
        figuras += i.kind == report::ItemKind::Picture && !i.image.isNull();
    EXPECT_EQ(figuras, 2);
}

TEST_F(Renderer, WhatAModelsPicturesCostIsBoundedByWhatTheyStoreFetchedAndDecodedOneAtATime)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    // Many heavy pictures at a small scale: within the pixels' budget by
    // far, beyond what a model may store.
    std::vector<ObjetoModelo> muitas;
    // Six pictures at 1% scale, each storing 12 MB. Together they exceed Limite_Bytes_Figuras,
    // while the pixels they print are tiny.
    for (int i = 0; i < 6; ++i)
        muitas.push_back(pesada(i, 1, QSize(1600, 1200), 12 * 1024 * 1024));
    const int pesado = modelo(QStringLiteral("PESADO"), muitas);
    // The stored bytes are measured in the database, so the refusal text can be compared exactly.
    const qint64 guardado = scalar(QStringLiteral("select sum(octet_length(ini)) from obejetos_modelos where cod_modelo = %1")
                                       .arg(pesado)).toLongLong();
    ASSERT_GT(guardado, Limite_Bytes_Figuras);

    struct Caso { const char *nome; int modelo; bool recusado; };
    // The first three of the same pictures make up the model that stays within the budget.
    std::vector<ObjetoModelo> poucas(muitas.begin(), muitas.begin() + 3);
    const int leve = modelo(QStringLiteral("LEVE"), poucas);
    const qint64 guardadoLeve = scalar(QStringLiteral("select sum(octet_length(ini)) from obejetos_modelos where cod_modelo = %1")
                                           .arg(leve)).toLongLong();
    const Caso casos[] = {{"beyond the budget", pesado, true}, {"within it", leve, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const quint64 buscados = TdmImpressao::Bytes_Buscados();
        const quint64 pixels = Pixels_Decodificados();
        const report::Document d = gera(c.modelo, QString(), 0);
        if (c.recusado) {
            // Refused in words before a byte of a picture is fetched.
            EXPECT_EQ(gerado.Recusa, Recusa_Bytes_Figuras(guardado));
            EXPECT_TRUE(gerado.Recusa.contains(QStringLiteral("limite de 64 MB"))) << gerado.Recusa.toStdString();
            // The refusal comes before any picture byte is fetched or any pixel decoded, and the
            // document has no pages.
            EXPECT_EQ(TdmImpressao::Bytes_Buscados(), buscados);
            EXPECT_EQ(Pixels_Decodificados(), pixels);
            EXPECT_EQ(d.pageCount(), 0);
        } else {
            // The fetched bytes may be at most twice what is stored, one fetch to size each
            // picture and one to draw it. At 1% a 1600×1200 picture is 16×12 px, which at 300 dpi
            // is 50×37.5, rounded to 50×38.
            EXPECT_TRUE(gerado.Recusa.isEmpty());
            // Each state fetched once to size it and once to draw it.
            EXPECT_LE(TdmImpressao::Bytes_Buscados() - buscados, quint64(2 * guardadoLeve));
            // 16 x 12 px on the sheet: 50 x 38 decoded each at 300 dpi.
            EXPECT_EQ(Pixels_Decodificados() - pixels, 3u * 50 * 38);
            int figuras = 0;
            for (const report::Item &i : d.pages[0].items)
                figuras += i.kind == report::ItemKind::Picture && !i.image.isNull();
            EXPECT_EQ(figuras, 3);
        }
    }
}
