#include "reports/receipts/relatorios_recibos.h"
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include "printing/preview/visualizacao.h"
#include <QComboBox>
#include <cmath>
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

// The size an amount prints at to stay whole in a box `Largura` wide: from
// `Pontos` down half a point at a time until it fits (the largest amount a
// receipt takes fits at about 10 points in the receipt's header box).
double pontosQueCabem(const QString &Texto, double Pontos, bool Negrito, double Largura)
{
    while (Pontos > 4 && report::textSize(Texto, arial(Pontos, Negrito)).width() > Largura)
        Pontos -= 0.5;
    return Pontos;
}

// One piece of a run placed on a line of the paragraph.
struct Pedaco
{
    QString texto;
    bool negrito;
    double x;
    double largura;
};

// Lays the receipt's sentence out in a box `Largura` wide: runs broken into
// words, words onto lines, a word wider than the box broken where it must.
// Each line is a list of pieces, a piece one run's text on that line.
QList<QList<Pedaco>> quebraLinhas(const QList<Trecho_Recibo> &Trechos, double Pontos, double Largura)
{
    QList<QList<Pedaco>> linhas{{}};
    double x = 0;
    auto largura = [&](const QString &t, bool negrito) { return report::textSize(t, arial(Pontos, negrito)).width(); };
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
            if (!c.isSpace() && !atual.isEmpty() && atual.back().isSpace()) {
                palavras << atual;
                atual.clear();
            }
            atual += c;
        }
        if (!atual.isEmpty())
            palavras << atual;
        for (const QString &palavra : palavras) {
            QString nua = palavra;
            while (!nua.isEmpty() && nua.back().isSpace())
                nua.chop(1);
            if (nua.isEmpty()) {  // blanks only: never at the start of a line
                if (x > 0)
                    poe(palavra, trecho.Negrito, largura(palavra, trecho.Negrito));
                continue;
            }
            const double larguraNua = largura(nua, trecho.Negrito);
            if (x > 0 && x + larguraNua > Largura)
                novaLinha();
            if (larguraNua <= Largura) {
                poe(palavra, trecho.Negrito, largura(palavra, trecho.Negrito));
                continue;
            }
            // Wider than the whole box (so on a line of its own): cut as the
            // shared wrap cuts, the longest pieces that fit, each on its own
            // line; the last goes on with its blanks and the next words.
            const QStringList pedacos = report::cutWord(nua, arial(Pontos, trecho.Negrito), Largura);
            for (int i = 0; i + 1 < pedacos.size(); ++i) {
                poe(pedacos[i], trecho.Negrito, largura(pedacos[i], trecho.Negrito));
                novaLinha();
            }
            const QString fim = pedacos.last() + palavra.mid(nua.size());
            poe(fim, trecho.Negrito, largura(fim, trecho.Negrito));
        }
    }
    return linhas;
}

// The sentence, three empty lines and the city with the date, fitted to the
// paragraph's box: the font shrinks half a point at a time down to a floor;
// what still does not fit at the floor is cut, and the last line kept ends
// with a mark, so a cut is seen on the paper. Nothing goes below the box:
// the signature line lies right under it.
struct Paragrafo
{
    double pontos;
    double altura;                  // of one line, px
    QList<QList<Pedaco>> linhas;
};

constexpr int Piso_Meios_Pontos = 16;  // 8 points
const QString Marca_Corte = QStringLiteral("…");

double alturaLinha(double Pontos)
{
    return std::max(report::textSize(QStringLiteral("Ág"), arial(Pontos)).height(),
                    report::textSize(QStringLiteral("Ág"), arial(Pontos, true)).height());
}

// Ends `Linha` with the cut mark, dropping characters from its end until the
// mark fits in `Largura`.
void marcaCorte(QList<Pedaco> &Linha, double Pontos, double Largura)
{
    if (Linha.isEmpty())
        return;
    Pedaco &p = Linha.last();
    QString t = p.texto.trimmed();
    auto largura = [&](const QString &s) { return report::textSize(s, arial(Pontos, p.negrito)).width(); };
    while (!t.isEmpty() && p.x + largura(t + Marca_Corte) > Largura)
        t.chop(1);
    p.texto = t + Marca_Corte;
    p.largura = largura(p.texto);
}

Paragrafo ajustaParagrafo(const Recibo_Impresso &Recibo, const QSizeF &Caixa)
{
    const int inicio = Recibo.Tamanho_Fonte;
    const int piso = std::min(inicio, Piso_Meios_Pontos);
    Paragrafo par{};
    QList<QList<Pedaco>> frase, local;
    for (int meios = inicio; meios >= piso; --meios) {
        par.pontos = meios / 2.0;
        par.altura = alturaLinha(par.pontos);
        frase = quebraLinhas(Recibo.Paragrafo, par.pontos, Caixa.width());
        local = quebraLinhas({{Recibo.Local_Data, true}}, par.pontos, Caixa.width());
        if ((frase.size() + 3 + local.size()) * par.altura <= Caixa.height() + 0.01)
            break;
    }
    const int cabem = int(std::floor((Caixa.height() + 0.01) / par.altura));
    if (frase.size() + 3 + local.size() > cabem) {
        frase = frase.mid(0, std::max(1, cabem - 3 - int(local.size())));
        marcaCorte(frase.last(), par.pontos, Caixa.width());
    }
    par.linhas = frase;
    for (int i = 0; i < 3; ++i)
        par.linhas.append(QList<Pedaco>());
    par.linhas += local;
    par.linhas = par.linhas.mid(0, cabem);
    return par;
}

// A one-page receipt opens fitted to the window; the listing, which may run
// to many pages, at the preview's usual 100%.
void visualiza(const report::Document &Documento, bool Caber = false)
{
    if (visualizador()) {
        visualizador()(Documento);
        return;
    }
    // The preview keeps its own copy of the pages and closes itself away.
    auto *v = new TFVisualizacao(Documento);
    v->Define_Progresso(-1);
    if (Caber)
        v->EdZoom->setCurrentText(QStringLiteral("Caber na Tela"));
    v->showMaximized();
}

} // namespace

void Define_Visualizador(Visualizador Funcao) { visualizador() = std::move(Funcao); }

report::Document Documento_Recibo(const Recibo_Impresso &Recibo)
{
    report::BandReport r;
    r.title = QStringLiteral("Recibo");
    r.page.paperSizeMm = QSizeF(210, 148.5);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // One title band, printed without any data.
    report::Band &b = r.addBand(report::BandType::Title, report::mmToPx(128.3));
    const QColor nenhuma;
    // Curved corners as a rounded shape draws them: a quarter of the shorter
    // side across.
    auto arredondado = [&b](const QRectF &r, const QColor &caneta, double largura, const QColor &pincel) {
        report::Element &e = b.addShape(r, report::ShapeKind::Rectangle, caneta, largura, pincel);
        e.cornerRadius = std::min(r.width(), r.height()) / 8;
    };
    arredondado(mm(23.3, 23.0, 143.4, 9.0), Qt::black, 1, nenhuma);
    b.addText(mm(27.0, 24.3, 17.2, 6.6), QStringLiteral("Recibo"), arial(14, true));
    b.addText(mm(111.1, 24.3, 15.1, 6.6), QStringLiteral("Valor:"), arial(14, true));
    arredondado(mm(127.3, 24.3, 37.8, 6.3), Qt::black, 0, QColor(0xC0, 0xC0, 0xC0));
    // The amount prints whole: from Arial 14, smaller when it must.
    const QRectF caixaValor = mm(128.1, 24.3, 35.7, 6.6);
    b.addText(caixaValor, Recibo.Valor, arial(pontosQueCabem(Recibo.Valor, 14, false, caixaValor.width())),
              Qt::AlignRight | Qt::AlignTop);
    arredondado(mm(23.3, 32.3, 143.4, 75.1), Qt::black, 1, nenhuma);

    // The sentence, then three empty lines, then city and date in bold.
    const QRectF caixa = mm(27.0, 42.1, 129.9, 46.3);
    const Paragrafo par = ajustaParagrafo(Recibo, caixa.size());
    double y = caixa.top();
    for (const QList<Pedaco> &linha : par.linhas) {
        for (const Pedaco &p : linha)
            b.addText(QRectF(caixa.left() + p.x, y, std::min(p.largura + 1, caixa.right() - caixa.left() - p.x), par.altura),
                      p.texto, arial(par.pontos, p.negrito));
        y += par.altura;
    }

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
    const double largura = 277;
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
    const auto valor = [&Listagem, linha](QString Linha_Listagem_Recibos::*campo) {
        return [&Listagem, linha, campo] { return Listagem.Linhas.value(*linha).*campo; };
    };
    detalhe.addField(mm(1.3, 0.5, 26.5, 4.5), valor(&Linha_Listagem_Recibos::Data), arial(10));
    detalhe.addField(mm(29.6, 0.5, 59.3, 4.5), valor(&Linha_Listagem_Recibos::Medico), arial(10));
    detalhe.addField(mm(91.0, 0.5, 115.6, 4.5), valor(&Linha_Listagem_Recibos::Para), arial(10));
    detalhe.addField(mm(209.6, 0.5, 32.0, 4.5), valor(&Linha_Listagem_Recibos::CPF), arial(10));
    detalhe.addField(mm(245.5, 0.5, 27.8, 4.5), valor(&Linha_Listagem_Recibos::Valor), arial(10),
                     Qt::AlignRight | Qt::AlignTop);
    detalhe.addLine(QPointF(0, report::mmToPx(5.4)), QPointF(report::mmToPx(largura), report::mmToPx(5.4)),
                    QColor(0x80, 0x80, 0x80));

    report::Band &resumo = r.addBand(report::BandType::Summary, report::mmToPx(8));
    resumo.addShape(mm(225.0, 1.0, 50.0, 6.0), report::ShapeKind::Rectangle, Qt::black, 1);
    resumo.addText(mm(226.0, 1.7, 18.0, 5), QStringLiteral("Total:"), arial(10, true));
    // The total prints whole, as the receipt's amount does: from 10 points,
    // smaller when it must.
    const QRectF caixaTotal = mm(245.5, 1.7, 27.8, 5);
    resumo.addText(caixaTotal, Listagem.Total, arial(pontosQueCabem(Listagem.Total, 10, true, caixaTotal.width()), true),
                   Qt::AlignRight | Qt::AlignTop);
    return r.layout();
}

void Visualiza_Recibo(const Recibo_Impresso &Recibo) { visualiza(Documento_Recibo(Recibo), true); }

void Visualiza_Listagem(const Listagem_Recibos &Listagem) { visualiza(Documento_Listagem(Listagem)); }

} // namespace recibos
