/*
 * Tests the receipt printing path from typed values to paper. Monta_Recibo builds a
 * Recibo_Impresso, Documento_Recibo and Documento_Listagem lay it out as a report::Document, and
 * Imprime_Recibo or the dialog's buttons hand that document to a viewer that RecibosTest captures
 * in visualizados. Plain TEST cases call the building functions directly and check texts, fonts
 * and item rectangles, in pixels converted from millimetres. TEST_F cases run through
 * RecibosTest's database, logged-in user, responder (messages shown to the user) and roteiro (a
 * script run while a dialog is modal). Several cases also render to PDF and read it back, so they
 * check what reaches paper and not only the layout model.
 */
#include "recibos_fixture.h"
#include "core/controls/checkdocedit.h"
#include "reports/receipts/impressao_recibos.h"
#include "reports/receipts/recibo_impresso.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include "printing/preview/visualizacao.h"
#include "platform/report/bandreport.h"
#include <QApplication>
#include <functional>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

QStringList textos(const report::Document &d, int pagina = 0)
{
    QStringList out;
    for (const report::Item *i : d.texts(pagina))
        out << i->text;
    return out;
}

// Truncate drops any longer earlier content, so each case in a loop starts from exactly its own
// bytes. ASSERT_TRUE inside this helper returns only from the helper on failure, so the calling
// test carries on.
void escreve(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

} // namespace

// ---------------------------------------------------------------- content

TEST(ReciboImpresso, AmountInFiguresAndWordsWithPayerReferenceCityAndDate)
{
    // Arguments in order: payer, reference, signer, amount, date, city, payer's CPF (empty here,
    // so the bold run ends in a bare "CPF: "), doctor's registry text, doctor's CPF or CNPJ, and
    // the sentence size in half-points.
    const Recibo_Impresso r = recibos::Monta_Recibo(
        QStringLiteral("JOSE"), QStringLiteral("CONSULTA"), QStringLiteral("DR JOAO"), 1234.5, QDate(2019, 3, 5),
        QStringLiteral("Curitiba"), QString(), QStringLiteral("CRM 1"), QStringLiteral("123.456.789-09"), 24);
    // Brazilian format: dot between thousands, comma before exactly two decimals, no blank after
    // R$. So 1234.5 prints as 1.234,50.
    EXPECT_EQ(r.Valor, QStringLiteral("R$1.234,50"));
    // The blanks of the practice's sentence are kept: two before the payer,
    // two on either side of "referente a".
    EXPECT_EQ(r.Texto_Paragrafo(),
              QStringLiteral("Recebi (emos) de  JOSE CPF: a quantia de R$1.234,50 (um mil duzentos e trinta e quatro reais e "
                             "cinqüenta centavos)  referente a  CONSULTA  e para clareza firmo (amos) o presente."));
    // Payer with CPF, amount with words and reference are the bold runs.
    QStringList negrito;
    // Paragrafo is a sequence of runs. Gathering the Negrito ones in order checks which parts are
    // bold and that each bold run carries its own trailing blank, which the plain runs beside it
    // add to.
    for (const Trecho_Recibo &t : r.Paragrafo)
        if (t.Negrito)
            negrito << t.Texto;
    EXPECT_EQ(negrito, (QStringList{QStringLiteral("JOSE CPF: "),
                                    QStringLiteral("R$1.234,50 (um mil duzentos e trinta e quatro reais e cinqüenta centavos) "),
                                    QStringLiteral("CONSULTA ")}));
    // The day is zero-padded (5 becomes 05) and the month is written out in Portuguese, in lower
    // case.
    EXPECT_EQ(r.Local_Data, QStringLiteral("Curitiba, 05 de março de 2019"));
    // With an 11-digit number, the doctor's line joins the registry text and the number with " /
    // CPF: ".
    EXPECT_EQ(r.Linha_Medico, QStringLiteral("CRM 1 / CPF: 123.456.789-09"));
}

TEST(ReciboImpresso, DoctorLineTellsCnpjFromCpfByItsDigits)
{
    // Each case gives the raw number and the line expected from it. The unmasked CNPJ has 14
    // characters, like a masked CPF, and still gives the CNPJ form, which leaves out the registry.
    // So the choice follows the digits and not the length. An empty number keeps the CPF form with
    // nothing after the label.
    const struct { const char *nome; const char *cpf; const char *linha; } casos[] = {
        {"CPF with mask", "123.456.789-09", "CRM 55 / CPF: 123.456.789-09"},
        {"CPF without mask", "12345678909", "CRM 55 / CPF: 12345678909"},
        {"CNPJ with mask", "11.222.333/0001-81", "CNPJ: 11.222.333/0001-81"},
        // 14 characters like a masked CPF, yet a company's number.
        {"CNPJ without mask", "11222333000181", "CNPJ: 11222333000181"},
        {"nothing", "", "CRM 55 / CPF: "},
    };
    for (const auto &c : casos) {
        // SCOPED_TRACE adds the case name to any failure in this iteration, since every case
        // shares the one EXPECT line below.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(recibos::Linha_Medico(QStringLiteral("CRM 55"), QString::fromUtf8(c.cpf)), QString::fromUtf8(c.linha));
    }
}

TEST(ReciboImpresso, FontFileAcceptsOnlyASaneWholeNumber)
{
    // QTemporaryDir removes the folder, and the file written into it, when the test ends.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("font.ini"));
    // With no file, the default passed by the caller comes back unchanged.
    EXPECT_EQ(recibos::Le_Tamanho_Fonte(arquivo, 24), 24);  // no file
    // Accepted: optional blanks, then a whole number made only of digits from 8 to 72, with later
    // lines ignored (as "more"). A sign, a fraction, text, an empty file or a number too large for
    // an int all return the default. That default is 30 here, a value no accepted case produces.
    const struct { const char *nome; QByteArray conteudo; int esperado; } casos[] = {
        {"28 half-points", "28\r\n", 28},
        {"blanks around", "  20  \nmore", 20},
        {"smallest", "8", 8},
        {"largest", "72", 72},
        {"too small", "7", 30},
        {"zero", "0", 30},
        {"negative", "-24", 30},
        {"plus sign", "+24", 30},
        {"too large", "5000", 30},
        {"beyond an int", "99999999999999999999", 30},
        {"fraction", "24.5", 30},
        {"text", "grande", 30},
        {"empty", "", 30},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The same path is rewritten for every case. Without truncation, writing "8" over the 11
        // bytes of "  20  \nmore" would leave "8 20  \nmore".
        escreve(arquivo, c.conteudo);
        EXPECT_EQ(recibos::Le_Tamanho_Fonte(arquivo, 30), c.esperado);
    }
}

// ---------------------------------------------------------------- the page

TEST(ReciboImpresso, HalfSheetPageWithHeaderBoxSignatureAndDoctorLine)
{
    // One page half an A4 sheet tall, 210 by 148.5 mm. Positions below are the 10 mm margin plus
    // an offset inside the band, compared in pixels through mmToPx with about a pixel of tolerance
    // for rounding.
    const report::Document d = recibos::Documento_Recibo(recibos::Monta_Recibo(
        QStringLiteral("MARIA"), QStringLiteral("EXAME"), QStringLiteral("DRA ANA COSTA"), 80, QDate(2019, 12, 1),
        QStringLiteral("Londrina"), QStringLiteral("529.982.247-25"), QStringLiteral("CRM 7"),
        QStringLiteral("11.222.333/0001-81"), 28));
    ASSERT_EQ(d.pageCount(), 1);
    EXPECT_NEAR(d.pages[0].size.width(), report::mmToPx(210), 1);
    EXPECT_NEAR(d.pages[0].size.height(), report::mmToPx(148.5), 1);
    const report::Item *valor = d.findText(0, QStringLiteral("R$80,00"));
    ASSERT_TRUE(valor);
    // The header amount's box starts 128.1 mm into the band, and its text is right-aligned inside
    // it.
    EXPECT_NEAR(valor->rect.left(), report::mmToPx(10 + 128.1), 1);
    EXPECT_TRUE(valor->alignment & Qt::AlignRight);
    EXPECT_EQ(valor->font.pointSize, 14);
    const report::Item *titulo = d.findText(0, QStringLiteral("Recibo"));
    ASSERT_TRUE(titulo);
    EXPECT_TRUE(titulo->font.bold);
    const report::Item *assinatura = d.findText(0, QStringLiteral("DRA ANA COSTA"));
    ASSERT_TRUE(assinatura);
    // The signer's name prints at 10 points, apart from the sentence's size taken from the file.
    EXPECT_EQ(assinatura->font.pointSize, 10);
    // The doctor's number here has CNPJ digits, so the line below the signature takes the CNPJ
    // form and drops "CRM 7".
    EXPECT_TRUE(d.findText(0, QStringLiteral("CNPJ: 11.222.333/0001-81")));
    // "font.ini" 28: the sentence at 14 points, city and date in bold.
    const report::Item *local = d.findText(0, QStringLiteral("Londrina, 01 de dezembro de 2019"));
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->font.bold);
    EXPECT_EQ(local->font.pointSize, 14);
    // The sentence stays inside the body frame, left edge to right edge.
    for (const report::Item *i : d.texts(0))
        if (i->font.pointSize == 14 && i != titulo && i != valor && i->text != QStringLiteral("Valor:")) {
            // The filter keeps 14-point texts other than the title, the header amount and its
            // label, which leaves the sentence lines and the city and date. Each must start at or
            // after the body frame's left edge, 27 mm in, and end before its right edge 129.9 mm
            // further, with 0.5 and 1.5 px of slack.
            SCOPED_TRACE(i->text.toStdString());
            EXPECT_GE(i->rect.left(), report::mmToPx(10 + 27.0) - 0.5);
            EXPECT_LE(i->rect.right(), report::mmToPx(10 + 27.0 + 129.9) + 1.5);
        }
}

TEST(ReciboImpresso, TheHeaderAmountPrintsWholeInItsBoxSetSmallerWhenItMust)
{
    // arial14 marks amounts expected to fit at the full 14 points. For the others the test
    // requires only a floor of 8 points and a fit in the box, so it does not depend on the exact
    // size the shrinking lands on.
    struct Caso { const char *nome; double valor; QString texto; bool arial14; };
    const Caso casos[] = {
        {"everyday amount", 80, QStringLiteral("R$80,00"), true},
        {"a hundred thousand", 123456.78, QStringLiteral("R$123.456,78"), true},
        {"just under ten million", 9999999.99, QStringLiteral("R$9.999.999,99"), false},
        {"ten million", 10000000.00, QStringLiteral("R$10.000.000,00"), false},
        {"the largest amount", 4294967295.99, QStringLiteral("R$4.294.967.295,99"), false},
    };
    // The header amount box is 35.7 mm wide. The item's rect spans the whole box whatever the text
    // length, and right alignment places the text against its right edge.
    const double caixa = report::mmToPx(35.7);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const report::Document d = recibos::Documento_Recibo(recibos::Monta_Recibo(
            QStringLiteral("MARIA"), QStringLiteral("EXAME"), QStringLiteral("DRA ANA"), c.valor, QDate(2019, 12, 1),
            QStringLiteral("Londrina"), QString(), QStringLiteral("CRM 7"), QString(), 24));
        const report::Item *valor = d.findText(0, c.texto);
        ASSERT_TRUE(valor);
        EXPECT_NEAR(valor->rect.width(), caixa, 0.5);
        EXPECT_NEAR(valor->rect.left(), report::mmToPx(10 + 128.1), 1);
        EXPECT_TRUE(valor->alignment & Qt::AlignRight);
        EXPECT_EQ(valor->font.family, QStringLiteral("Arial"));
        // textSize measures with the font the item carries, so this checks that the chosen size
        // keeps the text no wider than the box.
        EXPECT_LE(report::textSize(valor->text, valor->font).width(), valor->rect.width());
        if (c.arial14)
            EXPECT_EQ(valor->font.pointSize, 14);
        else
            EXPECT_GE(valor->font.pointSize, 8);
    }
}

TEST(ListagemRecibos, TheTotalPrintsWholeInItsBoxSetSmallerWhenItMust)
{
    // dez marks totals expected at the full 10 points. Larger ones only need a size of 6 points or
    // more and a fit in the box.
    struct Caso { const char *nome; double total; bool dez; };
    const Caso casos[] = {
        {"everyday total", 1234.5, true},
        {"ten billion", 10000000000.0, false},
        {"a hundred billion", 123456789012.34, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Listagem_Recibos l;
        // Formata_Numero gives the text the listing prints for the total, so findText can locate
        // it by exact text.
        l.Total = recibos::Formata_Numero(c.total);
        const report::Document d = recibos::Documento_Listagem(l);
        const report::Item *total = nullptr;
        // The search does not assume the page the total lands on. If more than one page held it,
        // the last one found is kept.
        for (int p = 0; p < int(d.pages.size()); ++p)
            if (const report::Item *i = d.findText(p, l.Total))
                total = i;
        ASSERT_TRUE(total);
        EXPECT_TRUE(total->font.bold);
        // The total's box is 27.8 mm wide whatever the number, so long totals must shrink instead
        // of widening it.
        EXPECT_NEAR(total->rect.width(), report::mmToPx(27.8), 0.5);
        EXPECT_LE(report::textSize(total->text, total->font).width(), total->rect.width());
        if (c.dez)
            EXPECT_EQ(total->font.pointSize, 10);
        else
            EXPECT_GE(total->font.pointSize, 6);
    }
}

TEST(ReciboImpresso, AWordWiderThanTheBodyIsBrokenInsideIt)
{
    // 69 wide 'W's, the payer length LongReceipt also uses, written as one word with no blank
    // where a line could break.
    const QString longo(69, QLatin1Char('W'));
    const report::Document d = recibos::Documento_Recibo(recibos::Monta_Recibo(
        longo, QStringLiteral("X"), QStringLiteral("Y"), 1, QDate(2019, 1, 1), QStringLiteral("Z"), QString(),
        QString(), QString(), 24));
    QString juntado;
    for (const report::Item *i : d.texts(0)) {
        if (i->text.contains(QLatin1Char('W'))) {
            // Pieces are trimmed and " CPF:" is removed because the payer's bold run ends with
            // that label on the word's last line. If the joined pieces equal the word, the break
            // lost and repeated nothing.
            juntado += i->text.trimmed().remove(QStringLiteral(" CPF:"));
            // Every piece, not only the first, stays left of the body frame's right edge.
            EXPECT_LE(i->rect.right(), report::mmToPx(10 + 27.0 + 129.9) + 1.5);
        }
    }
    EXPECT_EQ(juntado, longo);
}

// A reference pasted as one long word is cut on the paper as the shared wrap
// cuts it, and what that costs grows with the word, not with how many of its
// characters a line holds: each character measured a few times for every
// size the paragraph is tried at (it does not fit at any, so every size from
// the file's down to 8 points is tried).
TEST(ReciboImpresso, ALongWordCostsAFewMeasurementsPerCharacterAtEachSizeTried)
{
    // meiosPontos is the font file's value in half-points. 16 starts the paragraph at 8 points, so
    // only one size is tried. 24 starts at 12 points and is tried down to 8.
    struct Caso { const char *nome; int caracteres; QChar letra; int meiosPontos; };
    const Caso casos[] = {
        {"500 wide letters at 8 points", 500, QLatin1Char('W'), 16},
        {"4,000 narrow letters at 8 points", 4000, QLatin1Char('i'), 16},
        {"4,000 letters from 12 points down", 4000, QLatin1Char('a'), 24},
    };
    auto recibo = [](const QString &referencia, int meios) {
        return recibos::Monta_Recibo(QStringLiteral("JOSE"), referencia, QStringLiteral("DR"), 10, QDate(2019, 3, 5),
                                     QStringLiteral("Curitiba"), QString(), QString(), QString(), meios);
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString palavra(c.caracteres, c.letra);
        // measuredCharacters is a running counter, so each cost is a difference taken around one
        // layout. The one-letter reference gives the baseline cost of the rest of the receipt at
        // the same starting size.
        quint64 antes = report::measuredCharacters();
        recibos::Documento_Recibo(recibo(QStringLiteral("X"), c.meiosPontos));
        const quint64 curto = report::measuredCharacters() - antes;
        antes = report::measuredCharacters();
        const report::Document d = recibos::Documento_Recibo(recibo(palavra, c.meiosPontos));
        const quint64 longo = report::measuredCharacters() - antes;
        // One size per half-point from the file's value down to 16: 16 gives 1, and 24 gives 24 -
        // 16 + 1 = 9. The bound allows six measurements per character of the word per size. For
        // 4,000 letters from 12 points that is at most 6 × 4,000 × 9 = 216,000 above the baseline;
        // for 500 'W's, 3,000.
        const int tamanhos = c.meiosPontos - 16 + 1;
        EXPECT_LE(longo, curto + quint64(6 * c.caracteres * tamanhos)) << longo << " against " << curto;
        // The word's lines but the last are the longest pieces that fit the
        // box, in the paragraph's size.
        QList<const report::Item *> pedacos;
        // Pieces are texts that start with the word's letter and begin within a pixel of the
        // body's left edge.
        for (const report::Item *i : d.texts(0))
            if (i->text.startsWith(c.letra) && i->rect.left() < report::mmToPx(10 + 27.0) + 1)
                pedacos << i;
        // With at least three pieces, at least two non-final pieces go through the check below.
        ASSERT_GE(pedacos.size(), 3);
        const double caixa = report::mmToPx(129.9);
        // Each piece but the last must be as long as possible: it fits the 129.9 mm box, and one
        // more letter would not.
        for (int i = 0; i + 1 < pedacos.size(); ++i) {
            SCOPED_TRACE(i);
            const report::Item *p = pedacos[i];
            EXPECT_LE(report::textSize(p->text, p->font).width(), caixa);
            EXPECT_GT(report::textSize(p->text + c.letra, p->font).width(), caixa);
        }
    }
}

TEST_F(RecibosTest, PdfShowsEveryValueAsTypedWithAmountInWords)
{
    // The first case holds braces and backslashes, characters with meaning in rich-text markup;
    // the second holds accented letters. Both must reach the paper exactly as typed.
    const struct { const char *nome; const char *para; const char *referencia; } casos[] = {
        {"rich-text characters", "JOÃO \\par {\\b0 TESTE} \\", "EXAME {ABC} \\rtf1"},
        {"accents", "JOSÉ D'ÁVILA ÇÕES Ü", "CONSULTA MÉDICA"},
    };
    logIn(recepcao);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // visualizados collects every document handed to the viewer, so it is cleared for each
        // case and must then hold exactly one.
        visualizados.clear();
        const QString para = QString::fromUtf8(c.para);
        const QString referencia = QString::fromUtf8(c.referencia);
        recibos::Imprime_Recibo(para, referencia, QStringLiteral("DRª ANA"), 1234.5,
                                QDateTime(QDate(2019, 3, 5), QTime(0, 0)), drAna, QStringLiteral("São Paulo"),
                                QStringLiteral("529.982.247-25"));
        ASSERT_EQ(visualizados.size(), 1u);
        const QString pdf = textoDoPdf(visualizados[0]);
        // simplified() collapses runs of blanks, so spacing in the payer does not matter. With a
        // payer CPF given, the number follows the label with no blank between.
        EXPECT_TRUE(pdf.contains(para.simplified() + QStringLiteral(" CPF:529.982.247-25"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(referencia)) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("(um mil duzentos e trinta e quatro reais e cinqüenta centavos)")))
            << pdf.toStdString();
        // The city keeps its accent, and the date comes from the QDateTime's date part, with the
        // time dropped.
        EXPECT_TRUE(pdf.contains(QStringLiteral("São Paulo, 05 de março de 2019"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("DRª ANA")));
        // No CNPJ is passed in this call, so this line can only come from drAna's stored data,
        // found through her key.
        EXPECT_TRUE(pdf.contains(QStringLiteral("CNPJ: 11.222.333/0001-81")));
    }
}

TEST_F(RecibosTest, FontFileInTheDataFolderSetsTheSentenceSizeAndABadOneKeepsTheLast)
{
    logIn(drJoao);
    // dir is the data folder where Imprime_Recibo finds font.ini. Each call below reads the file's
    // current state.
    const QString arquivo = dir.filePath(QStringLiteral("font.ini"));
    auto tamanhoDaFrase = [&] {
        visualizados.clear();
        recibos::Imprime_Recibo(QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"), QStringLiteral("DR"), 10,
                                QDateTime(QDate(2019, 3, 5), QTime(0, 0)), drJoao, QStringLiteral("Curitiba"), QString());
        const report::Item *i = visualizados.at(0).findText(0, QStringLiteral("Curitiba, 05 de março de 2019"));
        // -1 tells a missing city line apart from any real size.
        return i ? i->font.pointSize : -1.0;
    };
    escreve(arquivo, "28");
    // 28 half-points give 14 points.
    EXPECT_EQ(tamanhoDaFrase(), 14);
    // Rich-text content is refused, and the size last read, 14, stays in force rather than any
    // default.
    escreve(arquivo, "{\\fs200}");
    EXPECT_EQ(tamanhoDaFrase(), 14);
    QFile::remove(arquivo);
    // With the file removed, the last good size is still used.
    EXPECT_EQ(tamanhoDaFrase(), 14);
    escreve(arquivo, "20");
    // A valid file takes effect again: 20 half-points give 10 points.
    EXPECT_EQ(tamanhoDaFrase(), 10);
}

// ---------------------------------------------------------------- from the list

TEST_F(RecibosTest, PrintFromTheListUsesTheStoredReceiptForAnyUser)
{
    // A receipt is stored for drJoao, then the receptionist prints it from the list. The paper
    // must carry the stored payer, amount, reference, city, date and signer, and the doctor line
    // from drJoao's record rather than from the logged-in user.
    DmRecibos->Insere_Altera(false, true, false, -1, -1, drJoao, 250, QDateTime(QDate(2019, 6, 7), QTime(0, 0)),
                             QStringLiteral("Curitiba"), QStringLiteral("PACIENTE DO JOAO"), QStringLiteral("RETORNO"),
                             QStringLiteral("DR JOAO SILVA"), QStringLiteral("529.982.247-25"));
    logIn(recepcao);
    abreFrame();
    FrRecibos->BtImprimir->click();
    ASSERT_EQ(visualizados.size(), 1u);
    // No message may appear: printing another user's stored receipt is not refused.
    EXPECT_TRUE(responder.texts().isEmpty());
    const QString pdf = textoDoPdf(visualizados[0]);
    // With no cents, the amount in words ends at "reais".
    for (const char *esperado : {"PACIENTE DO JOAO CPF:529.982.247-25", "R$250,00 (duzentos e cinqüenta reais)", "RETORNO",
                                 "Curitiba, 07 de junho de 2019", "DR JOAO SILVA", "CRM 1234 / CPF: 123.456.789-09"}) {
        SCOPED_TRACE(esperado);
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(esperado))) << pdf.toStdString();
    }
}

TEST_F(RecibosTest, ListingPrintsTheFilteredRowsWithTheirTotal)
{
    // Four receipts: two by drJoao in March, one by drAna in March and one by drJoao in April.
    // Filtering on March and drJoao keeps two rows totalling 1000.25 + 0.5 = 1000.75.
    recibo(drJoao, QDate(2019, 3, 10), 1000.25, QStringLiteral("MARCO JOAO"));
    recibo(drAna, QDate(2019, 3, 11), 70, QStringLiteral("MARCO ANA"));
    recibo(drJoao, QDate(2019, 4, 2), 30, QStringLiteral("ABRIL JOAO"));
    recibo(drJoao, QDate(2019, 3, 20), 0.5, QStringLiteral("MARCO JOAO 2"));
    logIn(recepcao);
    abreFrame();
    // The date edits take text in dd/MM/yyyy, matching how the listing prints dates.
    FrRecibos->EdData1->setText(QStringLiteral("01/03/2019"));
    FrRecibos->EdData2->setText(QStringLiteral("31/03/2019"));
    FrRecibos->EdMedico->setKeyValue(drJoao);
    FrRecibos->BtListagem->click();
    ASSERT_EQ(visualizados.size(), 1u);
    const report::Document &d = visualizados[0];
    EXPECT_TRUE(d.landscape);
    const QStringList t = textos(d);
    EXPECT_TRUE(t.contains(QStringLiteral("Listagem de Recibos")));
    EXPECT_TRUE(t.contains(QStringLiteral("MARCO JOAO")));
    EXPECT_TRUE(t.contains(QStringLiteral("MARCO JOAO 2")));
    EXPECT_FALSE(t.contains(QStringLiteral("MARCO ANA")));
    EXPECT_FALSE(t.contains(QStringLiteral("ABRIL JOAO")));
    // Listing values carry no R$, only the Brazilian number format.
    EXPECT_TRUE(t.contains(QStringLiteral("1.000,25")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.000,75")));  // the total
    EXPECT_TRUE(t.contains(QStringLiteral("10/03/2019")));
    const QString pdf = textoDoPdf(d);
    // These are checked with contains on the PDF text, where they may be part of a longer printed
    // string.
    EXPECT_TRUE(pdf.contains(QStringLiteral("JOAO SILVA"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Total: 1.000,75"))) << pdf.toStdString();
}

// ---------------------------------------------------------------- print mode

TEST_F(RecibosTest, FromAnAppointmentTheReceiptIsSavedPrintedAndTheDialogCloses)
{
    // The CPF is given without a mask, and the dialog is expected to show it masked.
    const int pac = paciente(QStringLiteral("CARLOS PACIENTE"), QStringLiteral("52998224725"));
    logIn(drJoao);
    // An earlier drJoao receipt supplies the signer and city the dialog proposes. The new row
    // stores Curitiba although the script never types a city.
    recibo(drJoao, QDate(2019, 1, 1), 1, QStringLiteral("X"), QStringLiteral("DR JOAO SILVA"), QStringLiteral("Curitiba"));
    bool imprimirVisivel = false, confirmarVisivel = true;
    QString referencia, para, cpf;
    // roteiro runs while the dialog is modal. It records what the dialog shows, clicks Imprimir
    // and returns the dialog's result as the exec result.
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        imprimirVisivel = d->BtImprimir->isVisible();
        confirmarVisivel = d->btconfirmar->isVisible();
        referencia = d->EdReferencia->text();
        para = d->EdPara->text();
        cpf = d->EdCPF->text();
        d->BtImprimir->click();
        return d->result();
    };
    // Appointment 501, amount 175. True means a receipt row was saved.
    EXPECT_TRUE(Recibo_Da_Consulta(501, 175, pac));
    EXPECT_TRUE(imprimirVisivel);
    // In print mode the confirm button is hidden, so saving goes through Imprimir.
    EXPECT_FALSE(confirmarVisivel);
    EXPECT_EQ(referencia, QStringLiteral("CONSULTA"));
    EXPECT_EQ(para, QStringLiteral("CARLOS PACIENTE"));
    EXPECT_EQ(cpf, QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(responder.texts().isEmpty());  // no "Cadastrado" in print mode
    EXPECT_EQ(FCad_Recibos->result(), int(QDialog::Accepted));
    ASSERT_EQ(count(QStringLiteral("recibos where cod_agenda = 501")), 1);
    // One concatenated select pins the stored payer, the masked CPF, the amount and the city
    // carried over from the earlier receipt.
    EXPECT_EQ(scalar(QStringLiteral("select para || '|' || cpf || '|' || valor || '|' || cidade from recibos where cod_agenda = 501")).toString(),
              QStringLiteral("CARLOS PACIENTE|529.982.247-25|175.0000000000000|Curitiba"));
    ASSERT_EQ(visualizados.size(), 1u);
    EXPECT_TRUE(textoDoPdf(visualizados[0]).contains(QStringLiteral("CARLOS PACIENTE CPF:529.982.247-25")));
}

TEST_F(RecibosTest, FromAnAppointmentWithoutValueConfirmStopsAtTheValue)
{
    // The empty CPF makes the patient's payer line carry only the label.
    const int pac = paciente(QStringLiteral("SEM VALOR"), QString());
    logIn(drJoao);
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        d->EdCidade->setText(QStringLiteral("Curitiba"));
        d->BtImprimir->click();
        return d->result();
    };
    // An amount of 0 is refused: false, the single message below, no row stored and nothing sent
    // to the viewer. The value check runs before both saving and printing.
    EXPECT_FALSE(Recibo_Da_Consulta(502, 0, pac));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve informar o valor do recibo.")});
    EXPECT_EQ(recibos_gravados(), 0);
    EXPECT_TRUE(visualizados.empty());
}

TEST_F(RecibosTest, AFailedPrintFollowedByAnotherPrintKeepsOneReceipt)
{
    const int pac = paciente(QStringLiteral("REPETIDO"), QString());
    logIn(drJoao);
    // The next viewer call fails once, and the failure reaches the script as std::runtime_error
    // thrown from Confirma.
    falhasDaVisualizacao = 1;
    int depoisDaFalha = -1;
    bool falhou = false;
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        d->EdCidade->setText(QStringLiteral("Curitiba"));
        try {
            // Confirma is called directly, not through a click, so the script can catch the
            // exception itself.
            d->Confirma();
        } catch (const std::runtime_error &) {
            falhou = true;
        }
        // Read at this point, the count shows the row was already stored when the viewer failed.
        depoisDaFalha = recibos_gravados();
        EXPECT_TRUE(d->isVisible());
        // Inserindo false means the dialog is now on the stored row. The second print updates it,
        // which the count of 1 and the stored 99 below confirm.
        EXPECT_FALSE(d->Inserindo);
        d->EdValor->setValue(99);  // corrected before printing again
        d->BtImprimir->click();
        return d->result();
    };
    EXPECT_TRUE(Recibo_Da_Consulta(503, 90, pac));
    EXPECT_TRUE(falhou);
    EXPECT_EQ(depoisDaFalha, 1);
    ASSERT_EQ(recibos_gravados(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor from recibos where cod_agenda = 503")).toDouble(), 99);
    ASSERT_EQ(visualizados.size(), 1u);
    EXPECT_TRUE(visualizados[0].findText(0, QStringLiteral("R$99,00")));
}

// A receipt from an appointment whose print failed, printed again after
// another desk changed it: what only the other desk changed stays stored and
// is what prints, beside what was changed here; the same field changed at
// both places is refused in words that name it, the typed value kept and
// marked, nothing printed; a receipt deleted there is told as such.
TEST_F(RecibosTest, AReceiptPrintedAgainKeepsWhatAnotherDeskCorrectedMeanwhile)
{
    struct Caso
    {
        const char *nome;
        const char *la;  // what the other desk runs on the receipt (%1: its key)
        // aqui runs in the dialog after the other desk has committed and before Imprimir is
        // clicked again.
        std::function<void(TFCad_Recibos *)> aqui;
        bool imprime;
        const char *para;    // stored afterwards ("": no row)
        double valor;        // stored afterwards
        const char *inicio;  // how what the user reads begins ("": nothing read)
        const char *campo;   // the field it names
    };
    const Caso casos[] = {
        {"the payer corrected there, nothing changed here", "update recibos set para = 'PAGADOR CERTO' where cod_recibo = %1",
         [](TFCad_Recibos *) {}, true, "PAGADOR CERTO", 90, "", ""},
        {"the payer corrected there, the amount here: both kept",
         "update recibos set para = 'PAGADOR CERTO' where cod_recibo = %1",
         [](TFCad_Recibos *d) { d->EdValor->setValue(99); }, true, "PAGADOR CERTO", 99, "", ""},
        {"the payer changed at both: refused, naming it", "update recibos set para = 'PAGADOR CERTO' where cod_recibo = %1",
         [](TFCad_Recibos *d) { d->EdPara->setText(QStringLiteral("PAGADOR DAQUI")); }, false, "PAGADOR CERTO", 90,
         "Este recibo foi alterado em outro computador; nada foi gravado.", "Para (gravado lá: PAGADOR CERTO)"},
        {"deleted there", "delete from recibos where cod_recibo = %1", [](TFCad_Recibos *) {}, false, "", 0,
         "Este recibo foi excluído em outro computador; nada foi gravado.", ""},
    };
    const int pac = paciente(QStringLiteral("PAGADOR ERRADO"), QString());
    logIn(drJoao);
    // Each case uses its own appointment key from 601 on, so rows left by earlier cases are not
    // counted.
    int agenda = 600;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ++agenda;
        responder.clear();
        visualizados.clear();
        // Every case starts with a failed first print, which leaves a stored row and the dialog
        // open on it.
        falhasDaVisualizacao = 1;
        int key = -1;
        bool falhou = false, marcado = false, aberto = false;
        QString naTela;
        roteiro = [&](QDialog *dlg) {
            auto *d = static_cast<TFCad_Recibos *>(dlg);
            d->EdCidade->setText(QStringLiteral("Curitiba"));
            try {
                d->Confirma();
            } catch (const std::runtime_error &) {
                falhou = true;
            }
            // Codigo_Registro is the stored row's key after the failed print, and the other desk's
            // SQL targets it through %1.
            key = d->Codigo_Registro;
            testenv::OtherWorkstation outra(path);
            // The other desk's change is committed before anything more happens in the dialog, so
            // the second print meets it.
            outra.execute(QString::fromLatin1(c.la).arg(key));
            outra.transaction.commit();
            c.aqui(d);
            d->BtImprimir->click();
            // Read after the click: a print leaves the stored payer on screen, while a refusal
            // keeps the value typed here.
            naTela = d->EdPara->text();
            marcado = ui::isConflictMarked(d->EdPara);
            aberto = d->isVisible();
            return d->result();
        };
        Recibo_Da_Consulta(agenda, 90, pac);
        EXPECT_TRUE(falhou);
        EXPECT_EQ(aberto, !c.imprime);  // printed, the dialog closes
        // *c.inicio == 0 tests for an empty C string, which here means no message is expected.
        if (*c.inicio == 0) {
            EXPECT_EQ(responder.texts(), QStringList());
        } else {
            ASSERT_EQ(responder.texts().size(), 1);
            EXPECT_TRUE(responder.last().startsWith(QString::fromUtf8(c.inicio))) << responder.last().toStdString();
            EXPECT_TRUE(responder.last().contains(QString::fromUtf8(c.campo))) << responder.last().toStdString();
        }
        // An empty expected payer marks the deleted case, where no row may remain for the
        // appointment.
        if (*c.para == 0) {
            EXPECT_EQ(count(QStringLiteral("recibos where cod_agenda = %1").arg(agenda)), 0);
        } else {
            ASSERT_EQ(count(QStringLiteral("recibos where cod_agenda = %1").arg(agenda)), 1);
            EXPECT_EQ(scalar(QStringLiteral("select para from recibos where cod_recibo = %1").arg(key)).toString(),
                      QString::fromLatin1(c.para));
            EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor from recibos where cod_recibo = %1").arg(key)).toDouble(),
                             c.valor);
        }
        if (c.imprime) {
            // The paper says what is stored.
            ASSERT_EQ(visualizados.size(), 1u);
            const QString pdf = textoDoPdf(visualizados[0]);
            EXPECT_TRUE(pdf.contains(QStringLiteral("PAGADOR CERTO"))) << pdf.toStdString();
            EXPECT_FALSE(pdf.contains(QStringLiteral("PAGADOR ERRADO"))) << pdf.toStdString();
            EXPECT_EQ(naTela, QStringLiteral("PAGADOR CERTO"));
        } else {
            EXPECT_TRUE(visualizados.empty());
        }
        // Only the case that changed the payer at both places names a field. There the typed value
        // stays on screen and is marked as a conflict.
        if (*c.campo != 0) {
            EXPECT_EQ(naTela, QStringLiteral("PAGADOR DAQUI"));
            EXPECT_TRUE(marcado);
        }
    }
}

TEST_F(RecibosTest, OnTheReadOnlyCopyAReceiptPrintsWithoutARow)
{
    const int pac = paciente(QStringLiteral("LEITURA"), QString());
    logIn(recepcao);
    // The session becomes read-only, and the hook hands widgets to Desabilita_Botoes_Alteracao.
    // The checks below show confirm disabled while Imprimir stays enabled. The hook is reset after
    // the dialog so it does not carry into later tests.
    session().Somente_Leitura = true;
    FUtil->Tratamento_Somente_Leitura = [](QWidget *w) { TFUtil_Frames::Desabilita_Botoes_Alteracao(w); };
    bool confirmarHabilitado = true, imprimirHabilitado = false;
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        confirmarHabilitado = d->btconfirmar->isEnabled();
        imprimirHabilitado = d->BtImprimir->isEnabled();
        d->EdMedico->setKeyValue(drAna);
        d->EdCidade->setText(QStringLiteral("Curitiba"));
        d->EdAssinatura->setText(QStringLiteral("DRA ANA"));
        d->BtImprimir->click();
        return d->result();
    };
    // False because no row was written, although the dialog still closes accepted after printing.
    EXPECT_FALSE(Recibo_Da_Consulta(504, 60, pac));  // nothing saved
    FUtil->Tratamento_Somente_Leitura = {};
    EXPECT_FALSE(confirmarHabilitado);
    EXPECT_TRUE(imprimirHabilitado);
    EXPECT_EQ(FCad_Recibos->result(), int(QDialog::Accepted));
    EXPECT_EQ(recibos_gravados(), 0);
    ASSERT_EQ(visualizados.size(), 1u);
    // With no stored row, the paper shows the amount and signer taken from the screen.
    EXPECT_TRUE(visualizados[0].findText(0, QStringLiteral("R$60,00")));
    EXPECT_TRUE(visualizados[0].findText(0, QStringLiteral("DRA ANA")));
}

TEST_F(RecibosTest, FromTheDayViewTheDoctorChosenBeforeIsKeptForAReceptionist)
{
    const int pac = paciente(QStringLiteral("OUTRO"), QString());
    // An earlier drAna receipt supplies the signature offered once drAna is chosen.
    recibo(drAna, QDate(2019, 1, 1), 1, QStringLiteral("X"), QStringLiteral("DRA ANA COSTA"), QStringLiteral("Londrina"));
    logIn(recepcao);
    int medico = -1;
    QString assinatura;
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Recibos *>(dlg);
        // The first run chooses drAna. The second run finds medico reset to 0, so it only reads
        // what the dialog preselects.
        if (medico == -1)
            d->EdMedico->setKeyValue(drAna);
        medico = d->EdMedico->keyValue().toInt();
        assinatura = d->EdAssinatura->text();
        // Rejecting closes without saving, so the earlier receipt stays the only stored one.
        return int(QDialog::Rejected);
    };
    Recibo_Da_Consulta(505, 10, pac);
    medico = 0;
    Recibo_Da_Consulta(506, 10, pac);
    EXPECT_EQ(medico, drAna);
    EXPECT_EQ(assinatura, QStringLiteral("DRA ANA COSTA"));
    EXPECT_EQ(recibos_gravados(), 1);
}

TEST_F(RecibosTest, WithoutATestHookTheReceiptOpensInThePreviewWindow)
{
    // An empty viewer function removes the capture hook, so Imprime_Recibo opens the preview
    // window instead of appending to visualizados.
    recibos::Define_Visualizador({});
    logIn(drJoao);
    recibos::Imprime_Recibo(QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"), QStringLiteral("DR JOAO SILVA"), 42,
                            QDateTime(QDate(2019, 3, 5), QTime(0, 0)), drJoao, QStringLiteral("Curitiba"), QString());
    TFVisualizacao *v = nullptr;
    // The preview is found among the visible top-level widgets; if there are several, the last one
    // listed is kept.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TFVisualizacao *>(w); p && p->isVisible())
            v = p;
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_TRUE(v->Documento().findText(0, QStringLiteral("R$42,00")));
    EXPECT_TRUE(v->Documento().findText(0, QStringLiteral("CRM 1234 / CPF: 123.456.789-09")));
    // The half sheet opens fitted to the window.
    EXPECT_EQ(v->EdZoom->currentText(), QStringLiteral("Caber na Tela"));
    // Closing the window keeps it from lingering into later tests.
    v->close();
}

// ---------------------------------------------------------------- fitting the paragraph

namespace {

// The paragraph's box and the signature line on the page, px.
const QRectF kCaixa(report::mmToPx(10 + 27.0), report::mmToPx(10 + 42.1), report::mmToPx(129.9), report::mmToPx(46.3));
// The signature line lies 89.7 mm into the band. The paragraph must end above it, and the signer's
// texts start below it.
const double kLinhaAssinatura = report::mmToPx(10 + 89.7);

// Every text of the paragraph (between the header box and the signature
// line).
std::vector<const report::Item *> doParagrafo(const report::Document &d)
{
    std::vector<const report::Item *> out;
    // Texts whose top lies from 40 mm up to 89 mm into the band count as the paragraph: below the
    // header boxes and above the signature line.
    for (const report::Item *i : d.texts(0))
        if (i->rect.top() >= report::mmToPx(10 + 40) && i->rect.top() < report::mmToPx(10 + 89))
            out.push_back(i);
    return out;
}

// topo and base hold a word's top and bottom edges in pixels.
struct Palavra { QString texto; double topo, base; };  // px

// The words of page 1 of a PDF with their boxes, as pdftotext reads them.
std::vector<Palavra> palavrasDoPdf(const QString &pdf)
{
    // Runs pdftotext with -bbox on page 1 only, writing to standard output, and waits up to 30
    // seconds. If the tool cannot run, the output is empty and no words come back, which the
    // counts in the caller then catch.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures yMin, yMax and the text of each word element. The x coordinates are matched but not
    // kept, since only vertical positions are compared.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Palavra> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // pdftotext reports points. Multiplying by 96/72 turns them into pixels, so a yMax of 72
        // points becomes 96 px.
        out.push_back({m.captured(3), m.captured(1).toDouble() * 96 / 72, m.captured(2).toDouble() * 96 / 72});
    }
    return out;
}

} // namespace

// The longest payer and reference the dialog takes, printed at each font
// size the workstation may choose.
class LongReceipt : public RecibosTest
{
public:
    void SetUp() override
    {
        // Signing in as drJoao gives each print the doctor data behind the "CRM" line checked on
        // paper.
        RecibosTest::SetUp();
        logIn(drJoao);
        // Pads the reference with X up to 199 characters. The padding is what makes the sentence
        // read "XXXX  e para clareza…" in the checks.
        while (referencia.size() < 199)
            referencia += QLatin1Char('X');
    }

    // The receipt's preview with font.ini holding `fonte`.
    void print(const QByteArray &fonte, report::Document &d)
    {
        // The lengths are asserted so the cases keep testing the longest inputs even if the texts
        // below are edited.
        ASSERT_EQ(para.size(), 69);
        ASSERT_EQ(referencia.size(), 199);
        // font.ini is written before printing because Imprime_Recibo reads it for each receipt.
        escreve(dir.filePath(QStringLiteral("font.ini")), fonte);
        visualizados.clear();
        recibos::Imprime_Recibo(para, referencia, QStringLiteral("DR JOAO SILVA"), 4294967295.99,
                                QDateTime(QDate(2019, 12, 25), QTime(0, 0)), drJoao,
                                QStringLiteral("SÃO JOSÉ DOS CAMPOS"), QStringLiteral("529.982.247-25"));
        ASSERT_EQ(visualizados.size(), 1u);
        // The document is copied out through the reference because ASSERT macros only work in
        // functions returning void.
        d = visualizados[0];
        ASSERT_EQ(d.pageCount(), 1);
    }

    struct FontCase { const char *nome; QByteArray fonte; double maximo; };
    // maximo is the size in points that the file's half-points give. The paragraph may shrink
    // below it, but not below 8.
    const FontCase fontCases[3] = {{"12 points", "24", 12}, {"14 points", "28", 14}, {"36 points", "72", 36}};

    const QString para = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA PEREIRA DA CONCEIÇÃO E ALBUQUERQU");
    QString referencia = QStringLiteral("CONSULTA MÉDICA, ELETROCARDIOGRAMA, ECOCARDIOGRAMA COM DOPPLER, TESTE ERGOMÉTRICO, "
                                        "HOLTER DE VINTE E QUATRO HORAS E MAPA, CONFORME SOLICITAÇÃO DO CONVÊNIO DA PACIENTE");
};

TEST_F(LongReceipt, PayerAndReferenceStayWholeInTheirBoxAboveTheSignature)
{
    for (const FontCase &c : fontCases) {
        SCOPED_TRACE(c.nome);
        report::Document d;
        ASSERT_NO_FATAL_FAILURE(print(c.fonte, d));
        // Every text inside the band, the paragraph inside its box.
        const QRectF banda(report::mmToPx(10), report::mmToPx(10), report::mmToPx(190), report::mmToPx(128.3));
        for (const report::Item *i : d.texts(0)) {
            SCOPED_TRACE(i->text.toStdString());
            // Half a pixel of slack on each side absorbs rounding from the millimetre conversion.
            EXPECT_TRUE(banda.adjusted(-0.5, -0.5, 0.5, 0.5).contains(i->rect));
        }
        const auto paragrafo = doParagrafo(d);
        ASSERT_FALSE(paragrafo.empty());
        QString lido;
        for (const report::Item *i : paragrafo) {
            SCOPED_TRACE(i->text.toStdString());
            EXPECT_TRUE(kCaixa.adjusted(-0.5, -0.5, 0.5, 0.5).contains(i->rect));
            EXPECT_LE(i->rect.bottom(), kLinhaAssinatura);
            EXPECT_LE(i->font.pointSize, c.maximo);
            EXPECT_GE(i->font.pointSize, 8);
            lido += i->text;
        }
        // Nothing was cut at these lengths.
        EXPECT_TRUE(lido.contains(para)) << lido.toStdString();
        // The padded reference's end followed by the sentence's close shows the reference printed
        // to its last character.
        EXPECT_TRUE(lido.contains(QStringLiteral("XXXX  e para clareza firmo (amos) o presente."))) << lido.toStdString();
        EXPECT_TRUE(lido.contains(QStringLiteral("SÃO JOSÉ DOS CAMPOS, 25 de dezembro de 2019"))) << lido.toStdString();
        // No cut mark: at these lengths the whole sentence fits at some size of at least 8 points.
        EXPECT_FALSE(lido.contains(QStringLiteral("…")));
    }
}

// On paper: the last words of the paragraph above the line, the signing
// name below it.
TEST_F(LongReceipt, OnPaperTheParagraphEndsAboveTheSignatureLineAndTheSignerStandsBelowIt)
{
    for (const FontCase &c : fontCases) {
        SCOPED_TRACE(c.nome);
        report::Document d;
        ASSERT_NO_FATAL_FAILURE(print(c.fonte, d));
        // The PDF is written into the temporary folder and read back, so the check covers
        // positions on paper, not the layout model.
        const QString pdf = dir.filePath(QStringLiteral("recibo.pdf"));
        ASSERT_TRUE(report::writePdf(d, pdf));
        const std::vector<Palavra> palavras = palavrasDoPdf(pdf);
        int acima = 0, abaixo = 0;
        for (const Palavra &p : palavras) {
            SCOPED_TRACE(p.texto.toStdString());
            // "2019" ends the city and date line and "presente." ends the sentence; "JOAO" comes
            // from the signer and "CRM" from the doctor line.
            if (p.texto == QLatin1String("2019") || p.texto == QLatin1String("presente.")) {
                EXPECT_LE(p.base, kLinhaAssinatura + 0.5);
                ++acima;
            }
            if (p.texto == QLatin1String("JOAO") || p.texto == QLatin1String("CRM")) {
                EXPECT_GE(p.topo, kLinhaAssinatura - 0.5);
                ++abaixo;
            }
        }
        // Exactly two words on each side. A count of 0 would mean the words were not read at all,
        // for instance when pdftotext is missing.
        EXPECT_EQ(acima, 2);
        EXPECT_EQ(abaixo, 2);
    }
}

TEST(ReciboImpresso, WhatDoesNotFitAtTheSmallestSizeIsCutWithAMark)
{
    QString enorme;
    // 120 numbered words, 1,210 characters with their blanks. That is more than the box holds even
    // at 8 points.
    for (int i = 0; i < 120; ++i)
        enorme += QStringLiteral("PAGADOR%1 ").arg(i);
    const report::Document d = recibos::Documento_Recibo(recibos::Monta_Recibo(
        enorme, QStringLiteral("CONSULTA"), QStringLiteral("DR"), 10, QDate(2019, 3, 5), QStringLiteral("Curitiba"),
        QString(), QString(), QString(), 28));
    const auto paragrafo = doParagrafo(d);
    ASSERT_FALSE(paragrafo.empty());
    QString lido;
    for (const report::Item *i : paragrafo) {
        SCOPED_TRACE(i->text.toStdString());
        EXPECT_TRUE(kCaixa.adjusted(-0.5, -0.5, 0.5, 0.5).contains(i->rect));
        // Every paragraph text is at 8 points, the smallest size tried.
        EXPECT_EQ(i->font.pointSize, 8);
        // '|' marks where each text item ends, so a cut mark at the end of an item can be told
        // apart from one elsewhere.
        lido += i->text + QLatin1Char('|');
    }
    // The sentence is cut with the mark; city and date still print.
    EXPECT_TRUE(lido.contains(QStringLiteral("…|"))) << lido.toStdString();
    // The last payer word is absent, which shows text was dropped and not merely wrapped further
    // down.
    EXPECT_FALSE(lido.contains(QStringLiteral("PAGADOR119"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("Curitiba, 05 de março de 2019"))) << lido.toStdString();
}

TEST(ReciboImpresso, HeaderValueAndBodyBoxesHaveCurvedCorners)
{
    const report::Document d = recibos::Documento_Recibo(recibos::Monta_Recibo(
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), 1, QDate(2019, 1, 1), QStringLiteral("D"), QString(),
        QString(), QString(), 24));
    int caixas = 0;
    // Only Rect items are counted; text items and any other kinds are ignored.
    for (const report::Item &i : d.pages[0].items)
        if (i.kind == report::ItemKind::Rect) {
            ++caixas;
            EXPECT_GT(i.cornerRadius, 2);
        }
    // Three boxes: the header, the amount and the body, as the test's name lists them.
    EXPECT_EQ(caixas, 3);
}

TEST_F(RecibosTest, AStoredAmountThatWordsCannotSayIsRefusedNotPrintedWithoutWords)
{
    logIn(drJoao);
    // Texto_Valor_Maximo supplies the expected message, so the case follows the limit text the
    // data module states.
    const struct { const char *nome; double valor; QString mensagem; } casos[] = {
        {"five billion", 5000000000.0, TDmRecibos::Texto_Valor_Maximo()},
        {"negative", -10, QStringLiteral("Um recibo de valor negativo não pode ser impresso.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        visualizados.clear();
        recibos::Imprime_Recibo(QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"), QStringLiteral("DR"), c.valor,
                                QDateTime(QDate(2019, 3, 5), QTime(0, 0)), drJoao, QStringLiteral("Curitiba"), QString());
        // A refused amount reaches no viewer, and exactly one message, the case's own, is shown.
        EXPECT_TRUE(visualizados.empty());
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
    }
    // The largest amount prints with its words.
    responder.clear();
    // The amount the other case calls the largest is accepted, and its words run through to the
    // cents.
    recibos::Imprime_Recibo(QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"), QStringLiteral("DR"), 4294967295.99,
                            QDateTime(QDate(2019, 3, 5), QTime(0, 0)), drJoao, QStringLiteral("Curitiba"), QString());
    ASSERT_EQ(visualizados.size(), 1u);
    EXPECT_TRUE(textoDoPdf(visualizados[0]).contains(QStringLiteral("noventa e nove centavos)")));
}
