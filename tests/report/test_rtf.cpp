// The RTF reader and writer: placeholders filled with escaped values, also
// when a word processor split them across groups, and the text laid out
// with its formatting.
#include "platform/report/bandreport.h"
#include "platform/report/rtf.h"
#include <gtest/gtest.h>

namespace {

// Wraps a body in a header whose font table has f0 Arial and f1 Times New Roman at \fs24
// (half-points, so 12 pt, as ParagraphsKeepFontsSizesAndAlignment expects); the generator group
// carries a placeholder that is not body text.
QByteArray modelo(const QByteArray &corpo)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
           "{\\*\\generator Escritor <PACIENTE>;}\\f0\\fs24 " +
           corpo + "\\par}";
}

// The document read back from what the writer wrote.
rtf::Document relido(const rtf::Document &d)
{
    rtf::Document r;
    QString erro;
    // Uses EXPECT rather than ASSERT so the caller still gets a document to compare when parsing
    // fails, with the failing RTF printed.
    EXPECT_TRUE(r.parse(d.toRtf(), &erro)) << erro.toStdString() << "\n" << d.toRtf().toStdString();
    return r;
}

} // namespace

TEST(Rtf, PlaceholdersAreFilledWithEscapedValuesThatReadBackUnchanged)
{
    struct Caso
    {
        const char *nome;
        QByteArray corpo;
        QString valor;
        QByteArray escrito;  // must appear in the written RTF
    };
    const Caso casos[] = {
        {"chaves", "Paciente: <PACIENTE>.", QStringLiteral("ANA {B} SILVA"), "ANA \\{B\\} SILVA"},
        {"barra invertida", "Paciente: <PACIENTE>.", QStringLiteral("C:\\par JOSE"), "C:\\\\par JOSE"},
        {"acentos", "Paciente: <PACIENTE>.", QStringLiteral("JOSÉ ANTÔNIO D'ÁVILA"), "JOS\\'c9 ANT\\'d4NIO D'\\'c1VILA"},
        {"fora do Windows-1252", "Paciente: <PACIENTE>.", QStringLiteral("ŁUKASZ"), "\\u321?"},
        {"dividido entre grupos", "Paciente: <PACI{\\b ENTE}>.", QStringLiteral("MARIA"), "MARIA"},
        {"dividido por comandos", "Paciente: <PAC\\b0 IEN\\i0 TE>.", QStringLiteral("MARIA"), "MARIA"},
        {"colado a um comando", "Paciente: \\b<PACIENTE>\\b0 .", QStringLiteral("1 ANA"), "\\b 1 ANA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        rtf::Document d;
        ASSERT_TRUE(d.parse(modelo(c.corpo)));
        EXPECT_EQ(d.replace(QStringLiteral("<PACIENTE>"), c.valor), 1);
        const QByteArray escrito = d.toRtf();
        EXPECT_TRUE(escrito.contains(c.escrito)) << escrito.toStdString();
        const rtf::Document r = relido(d);
        EXPECT_EQ(r.plainText(), QStringLiteral("Paciente: ") + c.valor + QStringLiteral("."));
        EXPECT_TRUE(r.placeholders().isEmpty());
        // The generator's text is no body text and keeps its own placeholder.
        EXPECT_TRUE(escrito.contains("{\\*\\generator Escritor <PACIENTE>;}"));
    }
}

TEST(Rtf, EveryOccurrenceIsReplacedAndUnknownPlaceholdersAreReported)
{
    rtf::Document d;
    // <NO{\i ME}> is split across a group and is not replaced, so it stays in the text and is
    // reported as <NOME>.
    ASSERT_TRUE(d.parse(modelo("<IDADE> e <IDADE>; <NO{\\i ME}> e <CPF>")));
    EXPECT_EQ(d.replace(QStringLiteral("<IDADE>"), QStringLiteral("40 anos")), 2);
    // Replacing with an empty string still counts as one replacement and removes the placeholder.
    EXPECT_EQ(d.replace(QStringLiteral("<CPF>"), QString()), 1);
    EXPECT_EQ(d.replace(QStringLiteral("<idade>"), QStringLiteral("x")), 0);  // case matters
    EXPECT_EQ(d.plainText(), QStringLiteral("40 anos e 40 anos; <NOME> e "));
    EXPECT_EQ(d.placeholders(), QStringList{QStringLiteral("<NOME>")});
}

TEST(Rtf, EscapesAndUnicodeAreReadAsCharacters)
{
    rtf::Document d;
    ASSERT_TRUE(d.parse("{\\rtf1\\ansi Jos\\'e9 \\{x\\} a\\\\b \\u8364? fim\\uc0\\u8364 .\\par}"));
    EXPECT_EQ(d.plainText(), QStringLiteral("José {x} a\\b € fim€."));
    EXPECT_EQ(relido(d).plainText(), d.plainText());
}

TEST(Rtf, WhatIsNoRtfOrDoesNotCloseIsRefused)
{
    // Plain text without an {\rtf header, empty input, an unclosed group, and a hex escape with a
    // non-hex digit.
    const std::pair<const char *, QByteArray> casos[] = {
        {"texto comum", "Paciente <PACIENTE>"},
        {"vazio", ""},
        {"chave aberta", "{\\rtf1 texto {\\b negrito"},
        {"escape partido", "{\\rtf1 texto \\'g1}"},
    };
    for (const auto &[nome, bytes] : casos) {
        SCOPED_TRACE(nome);
        rtf::Document d;
        QString erro;
        EXPECT_FALSE(d.parse(bytes, &erro));
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST(Rtf, ParagraphsKeepFontsSizesAndAlignment)
{
    rtf::Document d;
    // \qc centres the first paragraph; \pard resets the second to left, where \f1\fs20 selects
    // Times New Roman at 10 pt, and the italic group splits it into three runs: "Eu, ", "ANA" and
    // ", autorizo.".
    ASSERT_TRUE(d.parse(modelo("\\qc{\\b Termo}\\par\\pard\\f1\\fs20 Eu, {\\i ANA}, autorizo.")));
    const std::vector<rtf::Paragraph> p = d.paragraphs();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].alignment, int(Qt::AlignHCenter));
    ASSERT_EQ(p[0].runs.size(), 1u);
    EXPECT_EQ(p[0].runs[0].text, QStringLiteral("Termo"));
    EXPECT_TRUE(p[0].runs[0].bold);
    EXPECT_EQ(p[0].runs[0].family, QStringLiteral("Arial"));
    EXPECT_EQ(p[0].runs[0].pointSize, 12);
    EXPECT_EQ(p[1].alignment, int(Qt::AlignLeft));
    ASSERT_EQ(p[1].runs.size(), 3u);
    EXPECT_EQ(p[1].runs[1].text, QStringLiteral("ANA"));
    EXPECT_TRUE(p[1].runs[1].italic);
    EXPECT_EQ(p[1].runs[1].family, QStringLiteral("Times New Roman"));
    EXPECT_EQ(p[1].runs[1].pointSize, 10);
}

TEST(Rtf, TextWrapsInsideItsBoxAndStopsAtItsFoot)
{
    // 200 numbered words, far more than a 300 × 120 box can hold.
    QByteArray corpo;
    for (int i = 0; i < 200; ++i)
        corpo += "palavra" + QByteArray::number(i) + " ";
    rtf::Document d;
    ASSERT_TRUE(d.parse(modelo(corpo)));
    report::Band b;
    const QRectF caixa(10, 20, 300, 120);
    // addToBand returns the height used inside the box and adds the laid-out text to b.elements.
    const double usado = rtf::addToBand(b, caixa, d.paragraphs());
    ASSERT_FALSE(b.elements.empty());
    EXPECT_LE(usado, caixa.height());
    QString impresso;
    for (const report::Element &e : b.elements) {
        EXPECT_GE(e.rect.left(), caixa.left());
        EXPECT_LE(e.rect.right(), caixa.right() + 1.5) << e.text.toStdString();
        EXPECT_LE(e.rect.bottom(), caixa.bottom() + 0.01);
        impresso += e.text;
    }
    // Words print whole and in order until the box is full.
    EXPECT_TRUE(impresso.startsWith(QStringLiteral("palavra0 palavra1 ")));
    // The box fills up before the end, so the last word must not be printed.
    EXPECT_FALSE(impresso.contains(QStringLiteral("palavra199")));
}
