/*
 * Builds the printed receipt and the receipt listing as report documents and shows them. Each
 * document comes from a report::BandReport that is laid out once. The receipt is one title band
 * whose sentence quebraLinhas breaks into bold and regular pieces, placed line by line. The
 * listing is a landscape page with a header, a detail band fed row by row, and a summary.
 * Visualiza_Recibo and Visualiza_Listagem hand the result to the function set by
 * Define_Visualizador, or else to a new maximized preview.
 */
#include "documents/receipts/relatorios_recibos.h"
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include "documents/preview/visualizacao.h"
#include <memory>

namespace recibos {

namespace {

Visualizador &visualizador()
{
    static Visualizador v;
    return v;
}

QRectF mm(double x, double y, double w, double h)
{
    return QRectF(report::mmToPx(x), report::mmToPx(y), report::mmToPx(w), report::mmToPx(h));
}

using report::arial;

// One piece of a run placed on a line of the paragraph.
struct Pedaco
{
    QString texto;
    bool negrito;
    // Offset from the box's left edge and measured width, both in report pixels.
    double x;
    double largura;
};

// Lays the receipt's sentence out in a box `Largura` wide: runs broken into
// words, words onto lines, a word wider than the box broken where it must.
// Each line is a list of pieces, a piece one run's text on that line.
QList<QList<Pedaco>> quebraLinhas(const QList<Trecho_Recibo> &Trechos, double Pontos, double Largura)
{
    // Starts with one empty line, so an empty sentence yields a single empty line rather than
    // none.
    QList<QList<Pedaco>> linhas{{}};
    double x = 0;
    auto largura = [&](const QString &t, bool negrito) { return report::textSize(t, arial(Pontos, negrito)).width(); };
    // Appends to the current line and joins the last piece when the weight matches. Example:
    // regular "Recebi de " then bold "ABC" make two pieces, and a following regular run starts a
    // third.
    auto poe = [&](const QString &t, bool negrito, double w) {
        QList<Pedaco> &linha = linhas.last();
        if (!linha.isEmpty() && linha.last().negrito == negrito) {
            linha.last().texto += t;
            linha.last().largura += w;
        } else {
            linha.append({t, negrito, x, w});
        }
        x += w;
    };
    auto novaLinha = [&] {
        linhas.append(QList<Pedaco>());
        x = 0;
    };
    for (const Trecho_Recibo &trecho : Trechos) {
        // Words with the blanks that follow them; blanks that open a run
        // stay with them as a word of their own.
        QStringList palavras;
        QString atual;
        for (QChar c : trecho.Texto) {
            // A word starts at a non-blank that follows blanks. Example: "  a bc d" gives "  ", "a
            // ", "bc " and "d".
            if (!c.isSpace() && !atual.isEmpty() && atual.back().isSpace()) {
                palavras << atual;
                atual.clear();
            }
            atual += c;
        }
        if (!atual.isEmpty())
            palavras << atual;
        for (const QString &palavra : palavras) {
            // Fitting is judged on the bare word, so its trailing blanks never force a break; they
            // are still placed with it.
            QString nua = palavra;
            while (!nua.isEmpty() && nua.back().isSpace())
                nua.chop(1);
            if (nua.isEmpty()) {  // blanks only: never at the start of a line
                if (x > 0)
                    poe(palavra, trecho.Negrito, largura(palavra, trecho.Negrito));
                continue;
            }
            // Example: box 100, line at x 80, bare word 30 wide: 110 exceeds 100, so the word
            // starts a new line at x 0.
            if (x > 0 && x + largura(nua, trecho.Negrito) > Largura)
                novaLinha();
            if (largura(nua, trecho.Negrito) <= Largura) {
                poe(palavra, trecho.Negrito, largura(palavra, trecho.Negrito));
                continue;
            }
            // Wider than the whole box: as many characters as fit per line.
            QString resto = palavra;
            // Example: box 100, characters 30 wide each, word "abcd" at x 0. Prefixes of 60 and 90
            // fit and 120 does not, so "abc" goes on this line and "d" on the next; at least one
            // character is placed per pass.
            while (!resto.isEmpty()) {
                int n = 1;
                while (n < resto.size() && x + largura(resto.left(n + 1), trecho.Negrito) <= Largura)
                    ++n;
                if (x > 0 && x + largura(resto.left(n), trecho.Negrito) > Largura) {
                    novaLinha();
                    continue;
                }
                poe(resto.left(n), trecho.Negrito, largura(resto.left(n), trecho.Negrito));
                resto = resto.mid(n);
                // When only blanks remain, they are dropped rather than opening a new line.
                if (!resto.trimmed().isEmpty())
                    novaLinha();
                else
                    resto.clear();
            }
        }
    }
    return linhas;
}

void visualiza(const report::Document &Documento)
{
    // With a viewer set, only the viewer receives the document, and no window opens.
    if (visualizador()) {
        visualizador()(Documento);
        return;
    }
    // The preview keeps its own copy of the pages and closes itself away.
    auto *v = new TFVisualizacao(Documento);
    v->Define_Progresso(-1);
    v->showMaximized();
}

} // namespace

void Define_Visualizador(Visualizador Funcao) { visualizador() = std::move(Funcao); }

report::Document Documento_Recibo(const Recibo_Impresso &Recibo)
{
    report::BandReport r;
    r.title = QStringLiteral("Recibo");
    // Half an A4 sheet, 297 mm split in two; the 128.3 mm band below fits the 128.5 mm left inside
    // the margins.
    r.page.paperSizeMm = QSizeF(210, 148.5);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // One title band, printed without any data.
    report::Band &b = r.addBand(report::BandType::Title, report::mmToPx(128.3));
    const QColor nenhuma;
    b.addShape(mm(23.3, 23.0, 143.4, 9.0), report::ShapeKind::Rectangle, Qt::black, 1);
    b.addText(mm(27.0, 24.3, 17.2, 6.6), QStringLiteral("Recibo"), arial(14, true));
    b.addText(mm(111.1, 24.3, 15.1, 6.6), QStringLiteral("Valor:"), arial(14, true));
    b.addShape(mm(127.3, 24.3, 37.8, 6.3), report::ShapeKind::Rectangle, Qt::black, 0, QColor(0xC0, 0xC0, 0xC0));
    b.addText(mm(128.1, 24.3, 35.7, 6.6), Recibo.Valor, arial(14), Qt::AlignRight | Qt::AlignTop);
    b.addShape(mm(23.3, 32.3, 143.4, 75.1), report::ShapeKind::Rectangle, Qt::black, 1, nenhuma);

    // The sentence, then three empty lines, then city and date in bold.
    const double pontos = Recibo.Tamanho_Fonte / 2.0;
    const QRectF caixa = mm(27.0, 42.1, 129.9, 46.3);
    // Line height is the taller of regular and bold "Ág", so lines that mix weights share one
    // step.
    const double altura = std::max(report::textSize(QStringLiteral("Ág"), arial(pontos)).height(),
                                   report::textSize(QStringLiteral("Ág"), arial(pontos, true)).height());
    // Sentence, then three empty lines, then Local_Data in bold at the same width. A four-line
    // sentence puts city and date on the eighth line, at the top plus seven heights.
    QList<QList<Pedaco>> linhas = quebraLinhas(Recibo.Paragrafo, pontos, caixa.width());
    for (int i = 0; i < 3; ++i)
        linhas.append(QList<Pedaco>());
    const QList<QList<Pedaco>> local = quebraLinhas({{Recibo.Local_Data, true}}, pontos, caixa.width());
    linhas += local;
    double y = caixa.top();
    for (const QList<Pedaco> &linha : linhas) {
        for (const Pedaco &p : linha)
            b.addText(QRectF(caixa.left() + p.x, y, p.largura + 1, altura), p.texto, arial(pontos, p.negrito));
        y += altura;
    }

    // Signature rule from 87.6 to 157.2 mm at a height of 90.1 mm, with the signature and doctor
    // lines centred under it.
    b.addLine(QPointF(report::mmToPx(87.6), report::mmToPx(90.1)), QPointF(report::mmToPx(157.2), report::mmToPx(90.1)));
    b.addText(mm(88.6, 90.8, 67.7, 5.3), Recibo.Assinatura, arial(10), Qt::AlignHCenter | Qt::AlignTop);
    b.addText(mm(88.4, 95.5, 67.7, 5.3), Recibo.Linha_Medico, arial(10), Qt::AlignHCenter | Qt::AlignTop);
    return r.layout();
}

report::Document Documento_Listagem(const Listagem_Recibos &Listagem)
{
    report::BandReport r;
    r.title = QStringLiteral("Listagem de Recibos");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.landscape = true;
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Landscape A4 with 10 mm margins leaves 297 − 20 = 277 mm, the width the title, header box
    // and row rules use.
    const double largura = 277;
    // One shared counter: moveTo stores the row the report asks for, and every field getter reads
    // that same counter.
    auto linha = std::make_shared<int>(0);
    r.data.rowCount = [&Listagem] { return int(Listagem.Linhas.size()); };
    r.data.moveTo = [linha](int row) { *linha = row; };

    struct Coluna { const char *titulo; double x, w; bool direita; };
    const Coluna colunas[] = {{"Data", 1.3, 26.5, false},   {"Médico", 29.6, 59.3, false}, {"Para", 91.0, 90.0, false},
                              {"CPF", 209.6, 32.0, false},  {"Valor", 245.5, 27.8, true}};

    report::Band &cabecalho = r.addBand(report::BandType::PageHeader, report::mmToPx(17));
    cabecalho.addText(mm(0, 0, largura, 8), QStringLiteral("Listagem de Recibos"), arial(16, true),
                      Qt::AlignHCenter | Qt::AlignTop);
    cabecalho.addShape(mm(0, 10.5, largura, 6), report::ShapeKind::Rectangle, Qt::black, 1);
    for (const Coluna &c : colunas)
        cabecalho.addText(mm(c.x, 11.2, c.w, 5), QString::fromUtf8(c.titulo), arial(10, true),
                          (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);

    report::Band &detalhe = r.addBand(report::BandType::Detail, report::mmToPx(5.5));
    // Makes a getter for one member; QList::value gives an empty string for a row outside the
    // list.
    const auto valor = [&Listagem, linha](QString Linha_Listagem_Recibos::*campo) {
        return [&Listagem, linha, campo] { return Listagem.Linhas.value(*linha).*campo; };
    };
    detalhe.addField(mm(1.3, 0.5, 26.5, 4.5), valor(&Linha_Listagem_Recibos::Data), arial(10));
    detalhe.addField(mm(29.6, 0.5, 59.3, 4.5), valor(&Linha_Listagem_Recibos::Medico), arial(10));
    detalhe.addField(mm(91.0, 0.5, 115.6, 4.5), valor(&Linha_Listagem_Recibos::Para), arial(10));
    detalhe.addField(mm(209.6, 0.5, 32.0, 4.5), valor(&Linha_Listagem_Recibos::CPF), arial(10));
    detalhe.addField(mm(245.5, 0.5, 27.8, 4.5), valor(&Linha_Listagem_Recibos::Valor), arial(10),
                     Qt::AlignRight | Qt::AlignTop);
    // A grey rule at 5.4 mm closes each 5.5 mm row.
    detalhe.addLine(QPointF(0, report::mmToPx(5.4)), QPointF(report::mmToPx(largura), report::mmToPx(5.4)),
                    QColor(0x80, 0x80, 0x80));

    report::Band &resumo = r.addBand(report::BandType::Summary, report::mmToPx(8));
    resumo.addShape(mm(225.0, 1.0, 50.0, 6.0), report::ShapeKind::Rectangle, Qt::black, 1);
    resumo.addText(mm(226.0, 1.7, 18.0, 5), QStringLiteral("Total:"), arial(10, true));
    // The total is printed as given, not summed from the rows.
    resumo.addText(mm(245.5, 1.7, 27.8, 5), Listagem.Total, arial(10, true), Qt::AlignRight | Qt::AlignTop);
    return r.layout();
}

void Visualiza_Recibo(const Recibo_Impresso &Recibo) { visualiza(Documento_Recibo(Recibo)); }

void Visualiza_Listagem(const Listagem_Recibos &Listagem) { visualiza(Documento_Listagem(Listagem)); }

} // namespace recibos
