/*
 * Lays out the management reports from row snapshots on the band report engine: consultations by
 * doctor, procedures by health plan, a doctor's patients and mailing labels. Also holds the SQL
 * period helpers their queries use. Each builder binds the rows to the engine, so that moveTo sets
 * a shared row index that every field lambda reads when its band prints. Group totals and counts
 * are worked out beforehand over runs of equal keys and stored per row. Label geometry goes
 * through Ajusta_Etiquetas before the sheet is laid out.
 */
#include "reports/relatorios/relatorios.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/report/bandreport.h"
#include <memory>

namespace relatorios {

namespace {

QString U(const char *t) { return QString::fromUtf8(t); }

using report::arial;

QRectF mm(double x, double y, double w, double h)
{
    return QRectF(report::mmToPx(x), report::mmToPx(y), report::mmToPx(w), report::mmToPx(h));
}

// A missing field gives an empty string.
QString texto(const Linha &l, const char *campo) { return l.value(QString::fromLatin1(campo)).toString(); }

QString data(const Linha &l, const char *campo, const char *formato)
{
    const QVariant v = l.value(QString::fromLatin1(campo));
    // A null date prints empty rather than as a formatted invalid date.
    if (v.isNull())
        return QString();
    return v.toDateTime().toString(QString::fromLatin1(formato));
}

QString moeda(double v) { return db::displayText(v, QStringLiteral("#,##0.00")); }

// The rows a report reads and the row it is on.
struct Cursor
{
    const QList<Linha> *linhas;
    std::shared_ptr<int> atual = std::make_shared<int>(0);
    const Linha &linha() const { return (*linhas)[*atual]; }
};

Cursor liga(report::BandReport &r, const QList<Linha> &Linhas)
{
    // The cursor returned and the engine's moveTo share the same index object.
    Cursor c{&Linhas};
    auto atual = c.atual;
    const QList<Linha> *linhas = &Linhas;
    r.data.rowCount = [linhas] { return int(linhas->size()); };
    r.data.moveTo = [atual](int row) { *atual = row; };
    return c;
}

// For each row, the total of `campo` over the run of rows that share its
// group key: what the group's footer prints.
std::vector<double> totaisDoGrupo(const QList<Linha> &Linhas, const char *chave, const char *campo)
{
    // Works over runs of consecutive equal keys, so the rows must arrive ordered by the key. Keys
    // A, A, B with values 10, 5, 7 give 15, 15, 7. Every row of a run holds the run's total, so a
    // footer prints the same figure whichever row of the group is current.
    std::vector<double> out(size_t(Linhas.size()), 0.0);
    int inicio = 0;
    // i runs to Linhas.size() inclusive so the last run is closed too. An empty list gives an
    // empty vector.
    for (int i = 1; i <= Linhas.size(); ++i) {
        if (i < Linhas.size() && texto(Linhas[i], chave) == texto(Linhas[inicio], chave))
            continue;
        double soma = 0;
        for (int k = inicio; k < i; ++k)
            soma += Linhas[k].value(QString::fromLatin1(campo)).toDouble();
        for (int k = inicio; k < i; ++k)
            out[size_t(k)] = soma;
        inicio = i;
    }
    return out;
}

std::vector<int> contagemDoGrupo(const QList<Linha> &Linhas, const char *chave)
{
    // Same runs as totaisDoGrupo, holding each run's length: keys A, A, B give 2, 2, 1.
    std::vector<int> out(size_t(Linhas.size()), 0);
    int inicio = 0;
    for (int i = 1; i <= Linhas.size(); ++i) {
        if (i < Linhas.size() && texto(Linhas[i], chave) == texto(Linhas[inicio], chave))
            continue;
        for (int k = inicio; k < i; ++k)
            out[size_t(k)] = i - inicio;
        inicio = i;
    }
    return out;
}

void titulo(report::BandReport &r, const QString &Titulo, double largura)
{
    // A 34 px band around a 30 px centred title.
    report::Band &t = r.addBand(report::BandType::Title, 34);
    t.addText(QRectF(0, 0, largura, 30), Titulo, arial(16, true), Qt::AlignHCenter | Qt::AlignTop);
}

// A ruled row of column titles.
void titulosConsultas(report::Band &b, double y, double largura)
{
    // A 20 px outlined strip holding the three column titles.
    b.addShape(QRectF(0, y, largura, 20), report::ShapeKind::Rectangle, Qt::black, 1);
    b.addText(QRectF(4, y + 3, 150, 16), QStringLiteral("Data Consulta"), arial(10, true));
    b.addText(QRectF(150, y + 3, 400, 16), QStringLiteral("Paciente"), arial(10, true));
    b.addText(QRectF(largura - 104, y + 3, 100, 16), QStringLiteral("Valor"), arial(10, true), Qt::AlignRight | Qt::AlignTop);
}

} // namespace

void Poe_Periodo(db::Query &Consulta, int Linha, const QString &Coluna)
{
    // Replaces line Linha of the SQL with a half-open range on Coluna: from the start inclusive to
    // the end exclusive.
    Consulta.setSqlLine(Linha, QStringLiteral(" and ") + Coluna + QStringLiteral(" >= :data_inicial and ") + Coluna +
                                   QStringLiteral(" < :data_final "));
}

void Define_Periodo(db::Query &Consulta, const QDate &De, const QDate &Ate)
{
    Consulta.setParam(QStringLiteral("data_inicial"), QDateTime(De, QTime(0, 0)));
    // The end is midnight after Ate, so with "<" the whole last day counts. An Ate on the 31st
    // gives the next month's first day at 00:00.
    Consulta.setParam(QStringLiteral("data_final"), QDateTime(Ate.addDays(1), QTime(0, 0)));
}

report::Document Documento_Consultas(const QList<Linha> &Linhas)
{
    report::BandReport r;
    r.title = QStringLiteral("Relatório de Consultas");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Content width in px, after the margins; every x below is measured against it.
    const double largura = r.page.contentRectPx().width();
    const Cursor c = liga(r, Linhas);
    titulo(r, QStringLiteral("Valores Recebidos"), largura);

    // From page 2 on: on page 1 the doctor's group header carries the titles.
    report::Band &cab = r.addBand(report::BandType::PageHeader, 24);
    auto pagina = std::make_shared<int>(0);
    // The counter outlives this function in the shared_ptr. Its first call returns false, hiding
    // the header on page 1.
    cab.beforePrint = [pagina] { return ++*pagina > 1; };
    titulosConsultas(cab, 0, largura);

    report::Band &grupo = r.addBand(report::BandType::GroupHeader, 50);
    // A new group starts whenever the doctor code changes, matching the runs totaisDoGrupo summed.
    grupo.groupKey = [c] { return texto(c.linha(), "COD_MEDICO"); };
    grupo.addText(QRectF(0, 4, 0, 0), U("Médico:"), arial(11, true));
    grupo.addField(QRectF(60, 4, largura - 60, 20), [c] { return texto(c.linha(), "MEDICO"); }, arial(11, true));
    titulosConsultas(grupo, 26, largura);

    report::Band &det = r.addBand(report::BandType::Detail, 20);
    det.addShape(QRectF(0, 0, largura, 20), report::ShapeKind::Rectangle, Qt::black, 1);
    det.addField(QRectF(4, 3, 140, 16), [c] { return data(c.linha(), "DATA_HORA", "dd/MM/yyyy HH:mm"); }, arial(10));
    // The name column ends before the value column, which starts at largura - 114.
    det.addField(QRectF(150, 3, largura - 270, 16), [c] { return texto(c.linha(), "NOME"); }, arial(10));
    det.addField(QRectF(largura - 114, 3, 110, 16),
                 [c] { return moeda(c.linha().value(QStringLiteral("VALOR_CONSULTA")).toDouble()); }, arial(10),
                 Qt::AlignRight | Qt::AlignTop);

    // Kept in a shared_ptr so the footer lambda captures it without copying the vector.
    const auto totais = std::make_shared<std::vector<double>>(totaisDoGrupo(Linhas, "COD_MEDICO", "VALOR_CONSULTA"));
    report::Band &rod = r.addBand(report::BandType::GroupFooter, 26);
    rod.addText(QRectF(0, 5, 0, 0), U("Total Médico"), arial(10, true));
    rod.addText(QRectF(largura - 220, 5, 0, 0), QStringLiteral("Total:"), arial(10, true));
    rod.addField(QRectF(largura - 114, 5, 110, 16), [c, totais] { return moeda((*totais)[size_t(*c.atual)]); },
                 arial(10, true), Qt::AlignRight | Qt::AlignTop);

    // The grand total is summed once here and printed as fixed text in the summary.
    double geral = 0;
    for (const Linha &l : Linhas)
        geral += l.value(QStringLiteral("VALOR_CONSULTA")).toDouble();
    report::Band &s = r.addBand(report::BandType::Summary, 30);
    s.addLine(QPointF(0, 3), QPointF(largura, 3));
    s.addText(QRectF(0, 8, 0, 0), QStringLiteral("Total Geral"), arial(10, true));
    s.addText(QRectF(largura - 220, 8, 0, 0), QStringLiteral("Total:"), arial(10, true));
    s.addText(QRectF(largura - 114, 8, 110, 16), moeda(geral), arial(10, true), Qt::AlignRight | Qt::AlignTop);
    return r.layout();
}

namespace {

// Header of the two doctor reports: title, doctor and period.
void cabecalhoMedico(report::BandReport &r, const QString &Titulo, const QString &Medico, const QString &Periodo,
                     double largura)
{
    titulo(r, Titulo, largura);
    // A page header, so doctor and period repeat on every page.
    report::Band &cab = r.addBand(report::BandType::PageHeader, 24);
    cab.addText(QRectF(0, 2, 0, 0), U("Médico:"), arial(10, true));
    cab.addText(QRectF(60, 2, 500, 18), Medico, arial(10));
    cab.addText(QRectF(largura - 300, 2, 0, 0), U("Período:"), arial(10, true));
    cab.addText(QRectF(largura - 240, 2, 240, 18), Periodo, arial(10));
}

// x and w are in px. valor gives a cell's text from one row.
struct Coluna
{
    const char *titulo;
    double x, w;
    std::function<QString(const Linha &)> valor;
};

// Puts a title row into `titulos` at yTitulos and the matching fields into `det`. Each cell is
// inset 3 px on both sides of its column.
void colunas(report::Band &titulos, double yTitulos, report::Band &det, const Cursor &c, const std::vector<Coluna> &cols,
             double largura)
{
    titulos.addLine(QPointF(0, yTitulos), QPointF(largura, yTitulos));
    titulos.addLine(QPointF(0, yTitulos + 20), QPointF(largura, yTitulos + 20));
    for (size_t i = 0; i < cols.size(); ++i) {
        const Coluna &k = cols[i];
        titulos.addText(QRectF(k.x + 3, yTitulos + 3, k.w - 6, 16), QString::fromUtf8(k.titulo), arial(10, true));
        auto v = k.valor;
        // v is copied into the lambda; c shares the row index with moveTo.
        det.addField(QRectF(k.x + 3, 2, k.w - 6, 16), [c, v] { return v(c.linha()); }, arial(9));
        if (i > 0) {
            // The separator before each column, in the titles and the rows.
            titulos.addLine(QPointF(k.x, yTitulos), QPointF(k.x, yTitulos + 20));
            det.addLine(QPointF(k.x, 0), QPointF(k.x, 19));
        }
    }
}

} // namespace

report::Document Documento_Procedimentos(const QList<Linha> &Linhas, const QString &Medico, const QString &Periodo,
                                         bool Fones_Email)
{
    report::BandReport r;
    r.title = QStringLiteral("Relatório de Procedimentos Realizados");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.landscape = true;
    r.page.marginsMm = QMarginsF(10, 5, 5, 10);
    const double largura = r.page.contentRectPx().width();
    const Cursor c = liga(r, Linhas);
    cabecalhoMedico(r, QStringLiteral("Relatório de Procedimentos Realizados"), Medico, Periodo, largura);

    report::Band &grupo = r.addBand(report::BandType::GroupHeader, 48);
    // Rows are grouped by health plan, so they must arrive ordered by it for the counts to match.
    grupo.groupKey = [c] { return texto(c.linha(), "CONVENIO"); };
    grupo.addText(QRectF(0, 4, 0, 0), U("Convênio:"), arial(10, true));
    grupo.addField(QRectF(70, 4, 500, 18), [c] { return texto(c.linha(), "CONVENIO"); }, arial(10, true));
    report::Band &det = r.addBand(report::BandType::Detail, 20);
    // Columns sit at 0-90, 90-350 and 350-630 px; the optional ones follow from 630.
    std::vector<Coluna> cols = {
        {"Data ", 0, 90, [](const Linha &l) { return data(l, "DATA", "dd/MM/yyyy"); }},
        {"Procedimento", 90, 260, [](const Linha &l) { return texto(l, "PROCEDIMENTO"); }},
        {"Paciente", 350, 280, [](const Linha &l) { return texto(l, "PACIENTE"); }},
    };
    // The telephone and e-mail columns with their separators, only when asked for.
    if (Fones_Email) {
        cols.push_back({"Telefone", 630, 200, [](const Linha &l) { return texto(l, "FONES"); }});
        // E-mail takes whatever width is left after 830 px.
        cols.push_back({"E-mail", 830, largura - 830, [](const Linha &l) { return texto(l, "EMAIL"); }});
    }
    // The titles go into the group header under the Convênio line, so they repeat for each health
    // plan.
    colunas(grupo, 26, det, c, cols, largura);

    const auto contagem = std::make_shared<std::vector<int>>(contagemDoGrupo(Linhas, "CONVENIO"));
    report::Band &rod = r.addBand(report::BandType::GroupFooter, 26);
    rod.addLine(QPointF(0, 1), QPointF(largura, 1));
    rod.addText(QRectF(0, 5, 0, 0), U("Total de procedimentos pelo convênio:"), arial(10, true));
    rod.addField(QRectF(280, 5, 80, 18), [c, contagem] { return QString::number((*contagem)[size_t(*c.atual)]); },
                 arial(10, true));

    report::Band &s = r.addBand(report::BandType::Summary, 30);
    s.addText(QRectF(0, 8, 0, 0), U("Total de procedimentos do médico:"), arial(10, true));
    // The doctor's total is the number of rows in the snapshot.
    s.addText(QRectF(280, 8, 80, 18), QString::number(Linhas.size()), arial(10, true));
    return r.layout();
}

report::Document Documento_Pacientes_Medico(const QList<Linha> &Linhas, const QString &Medico, const QString &Periodo)
{
    report::BandReport r;
    r.title = U("Relatório de Pacientes do Médico");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.landscape = true;
    r.page.marginsMm = QMarginsF(10, 5, 5, 10);
    const double largura = r.page.contentRectPx().width();
    const Cursor c = liga(r, Linhas);
    cabecalhoMedico(r, U("Relatório de Pacientes do Médico"), Medico, Periodo, largura);
    // The column titles belong to the page header, under doctor and period.
    report::Band &titulos = r.addBand(report::BandType::PageHeader, 26);
    report::Band &det = r.addBand(report::BandType::Detail, 20);
    const std::vector<Coluna> cols = {
        {"Paciente", 0, 300, [](const Linha &l) { return texto(l, "NOME"); }},
        {"Convênio", 300, 180, [](const Linha &l) { return texto(l, "CONVENIO"); }},
        {"Data Nasc.", 480, 90, [](const Linha &l) { return data(l, "DATA_NASC", "dd/MM/yyyy"); }},
        {"Telefone", 570, 220, [](const Linha &l) { return texto(l, "FONES"); }},
        {"E-mail", 790, largura - 790, [](const Linha &l) { return texto(l, "EMAIL"); }},
    };
    colunas(titulos, 2, det, c, cols, largura);
    report::Band &s = r.addBand(report::BandType::Summary, 30);
    s.addLine(QPointF(0, 3), QPointF(largura, 3));
    s.addText(QRectF(0, 8, 0, 0), QStringLiteral("Total de pacientes:"), arial(10, true));
    s.addText(QRectF(150, 8, 80, 18), QString::number(Linhas.size()), arial(10, true));
    return r.layout();
}

Geometria_Etiquetas Etiquetas_Padrao()
{
    // With these figures Ajusta_Etiquetas keeps 2 columns, since 207.6 + 8 ≤ 215.9 mm. Because 13
    // + 207.6 + 4 = 224.6 > 215.9, it sets both side margins to (215.9 - 207.6) / 2 = 4.15 mm.
    Geometria_Etiquetas g;
    g.Papel = QSizeF(215.9, 279.4);
    g.Margens = QMarginsF(13, 4, 4, 10);
    g.Etiqueta = QSizeF(101.3, 32.8);
    g.Espaco = 5;
    g.Colunas = 2;
    return Ajusta_Etiquetas(g);
}

Geometria_Etiquetas Ajusta_Etiquetas(Geometria_Etiquetas g)
{
    constexpr double minimo = 4;  // mm a printer leaves blank at the edges
    // The width the labels take across: n labels plus n - 1 gaps, in mm.
    auto ocupa = [&](int colunas) { return colunas * g.Etiqueta.width() + (colunas - 1) * g.Espaco; };
    g.Colunas = std::max(1, g.Colunas);
    // Columns are dropped while the labels leave less than `minimo` free at each edge. A single
    // column is always kept.
    while (g.Colunas > 1 && ocupa(g.Colunas) + 2 * minimo > g.Papel.width())
        --g.Colunas;
    if (g.Margens.left() + ocupa(g.Colunas) + g.Margens.right() > g.Papel.width()) {
        // Centred between the edges, as far in as the paper allows.
        const double lado = std::max(0.0, (g.Papel.width() - ocupa(g.Colunas)) / 2);
        g.Margens.setLeft(lado);
        g.Margens.setRight(lado);
    }
    return g;
}

report::Document Documento_Mala_Direta(const QList<Linha> &Linhas, const Geometria_Etiquetas &g)
{
    report::BandReport r;
    r.title = QStringLiteral("Mala Direta");
    r.page.paperSizeMm = g.Papel;
    r.page.marginsMm = g.Margens;
    // One band per row of labels across the sheet.
    const int colunas = std::max(1, g.Colunas);
    const QList<Linha> *linhas = &Linhas;
    auto atual = std::make_shared<int>(0);
    // One band per row of labels, rounded up: 5 patients in 2 columns give 3 bands.
    r.data.rowCount = [linhas, colunas] { return int((linhas->size() + colunas - 1) / colunas); };
    r.data.moveTo = [atual](int row) { *atual = row; };
    report::Band &b = r.addBand(report::BandType::Detail, report::mmToPx(g.Etiqueta.height()));
    for (int k = 0; k < colunas; ++k) {
        // x is in mm from the left margin: label width plus gap per column.
        const double x = k * (g.Etiqueta.width() + g.Espaco);
        auto campo = [linhas, atual, colunas, k](std::function<QString(const Linha &)> f) {
            return [linhas, atual, colunas, k, f] {
                // Patient index for band *atual and column k. Past the end the field is empty, so
                // the last band's spare labels print blank: band 2, column 1 with 5 patients gives
                // 5, which is empty.
                const int i = *atual * colunas + k;
                return i < linhas->size() ? f((*linhas)[i]) : QString();
            };
        };
        // 2.1 mm of padding on each side of the label.
        const double w = g.Etiqueta.width() - 4.2;
        b.addField(mm(x + 2.1, 2.1, w, 4), campo([](const Linha &l) { return texto(l, "NOME"); }), arial(10));
        b.addField(mm(x + 2.1, 6.1, w, 4), campo([](const Linha &l) { return texto(l, "ENDERECO"); }), arial(10));
        b.addField(mm(x + 2.1, 10.1, w, 4), campo([](const Linha &l) { return texto(l, "BAIRRO"); }), arial(10));
        // CEP gets a narrow box, and city with state follows it on the same line from x + 20.1 mm.
        b.addField(mm(x + 2.1, 14.0, 17.5, 4), campo([](const Linha &l) { return texto(l, "CEP"); }), arial(10));
        b.addField(mm(x + 20.1, 14.0, g.Etiqueta.width() - 22.2, 4), campo([](const Linha &l) {
                       return texto(l, "CIDADE") + QStringLiteral(" - ") + texto(l, "ESTADO");
                   }),
                   arial(10));
    }
    return r.layout();
}

} // namespace relatorios
