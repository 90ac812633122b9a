/*
 * Builds the agenda printouts as report::BandReport layouts, and the spreadsheet export. Each
 * Documento_* function starts from a Dados_Agenda snapshot: cabecalho adds the shared page header,
 * the body bands read rows through r.data callbacks that move one shared row index, rodape adds
 * the day's observation, and layout() turns the bands into the document. Documento_Campos_Tela
 * prints the chosen columns as fixed-width monospaced text through Linhas_Titulos and
 * Linhas_Valores, while the other two printouts place columns at pixel positions through
 * colunasFixas and strike out rows by their situation. Le_Resumos must fill the summaries before
 * Documento_Resumo. Preenche_Termo and Documento_Termo fill and lay out the consent term, and
 * Exporta_XLS writes the grid's visible columns.
 */
#include "reports/agenda/impressao_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "core/futil/futil.h"
#include "reports/relatorios/destino_relatorios.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/report/bandreport.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/datagrid.h"
#include <QHeaderView>
#include <QLocale>
#include <memory>

namespace agenda_impressao {

namespace {

QString U(const char *t) { return QString::fromUtf8(t); }

report::Font fonte(const char *familia, double pontos, bool negrito = false)
{
    report::Font f;
    f.family = QString::fromLatin1(familia);
    f.pointSize = pontos;
    f.bold = negrito;
    return f;
}

QString campo(const QHash<QString, QVariant> &linha, const char *nome)
{
    return linha.value(QString::fromLatin1(nome)).toString();
}

// A null date and time prints as an empty cell; otherwise only hours and minutes are shown.
QString hora(const QHash<QString, QVariant> &linha)
{
    const QVariant v = linha.value(QStringLiteral("DATA_HORA"));
    return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("HH:mm"));
}

QString valor(const QHash<QString, QVariant> &linha)
{
    const QVariant v = linha.value(QStringLiteral("VALOR_CONSULTA"));
    return v.isNull() ? QString() : db::displayText(v.toDouble(), QStringLiteral("#,##0.00"));
}

QString moeda(double v) { return db::displayText(v, QStringLiteral("#,##0.00")); }

// Page header common to the three printouts: the logo when there is one,
// the title, and the doctor and date in calendar mode. Returns its height.
double cabecalho(report::BandReport &r, const Dados_Agenda &d, double largura)
{
    // The doctor and date line sits 22 px above the band's bottom, so y is 36 without a logo and
    // 50 with one.
    const double altura = d.Logo.isNull() ? 58 : 72;
    report::Band &b = r.addBand(report::BandType::PageHeader, altura);
    const report::Font titulo = fonte("Arial", 18, true);
    if (!d.Logo.isNull()) {
        // The logo at the top left, at most 60 px high, in its own proportions.
        const double h = std::min(60.0, double(d.Logo.height()));
        const double w = d.Logo.height() > 0 ? h * d.Logo.width() / d.Logo.height() : 0;
        b.addPicture(QRectF(0, 0, w, h), d.Logo);
        // With a logo the title goes to the right so the two do not overlap; without one it is
        // centred.
        b.addText(QRectF(0, 0, largura, 30), QStringLiteral("Agenda"), titulo, Qt::AlignRight | Qt::AlignTop);
    } else {
        b.addText(QRectF(0, 0, largura, 30), QStringLiteral("Agenda"), titulo, Qt::AlignHCenter | Qt::AlignTop);
    }
    if (d.Calendario) {
        const report::Font rotulo = fonte("Arial", 10, true);
        const report::Font texto = fonte("Arial", 10);
        const double y = altura - 22;
        b.addText(QRectF(0, y, 0, 0), U("Médico:"), rotulo);
        // The doctor's name starts at x 52 and stops 160 px before the right edge, leaving room
        // for the date: with largura 753 it is 541 px wide.
        b.addText(QRectF(52, y, largura - 52 - 160, 18), d.Medico, texto);
        // The date 116 px left of the right edge, its label 34 px before it.
        b.addText(QRectF(largura - 116 - 34, y, 0, 0), QStringLiteral("Data:"), rotulo);
        // With largura 753 the label sits at x 603 and the date at x 637.
        b.addText(QRectF(largura - 116, y, 0, 0), d.Data.toString(QStringLiteral("dd/MM/yyyy")), texto);
    }
    return altura;
}

// The observation of the day at the foot of each page, when there is one.
void rodape(report::BandReport &r, const Dados_Agenda &d, double largura)
{
    // With no observation, or outside calendar mode, there is no footer band at all.
    if (!d.Calendario || d.Obs.trimmed().isEmpty())
        return;
    const report::Font f = fonte("Arial", 9);
    const QStringList linhas = report::wrapText(d.Obs, f, largura);
    // The height is 6 px plus one line height for each wrapped line, with the rule at y 2 and the
    // text from y 5.
    report::Band &b = r.addBand(report::BandType::PageFooter, 6 + linhas.size() * report::lineHeight(f));
    b.addLine(QPointF(0, 2), QPointF(largura, 2));
    b.addText(QRectF(0, 5, largura, linhas.size() * report::lineHeight(f)), linhas.join(QLatin1Char('\n')), f);
}

// A column at a fixed pixel position: x and w place it, direita right-aligns it, and texto
// extracts its text from one row.
struct Coluna_Fixa
{
    const char *titulo;
    double x, w;
    bool direita;
    std::function<QString(const QHash<QString, QVariant> &)> texto;
};

// A printout of fixed columns over the rows of `d`: titles, one line per
// row, the struck rows crossed out. `imprime` chooses the rows that print.
void colunasFixas(report::BandReport &r, const Dados_Agenda &d, double largura, const std::vector<Coluna_Fixa> &colunas,
                  report::BandType onde_titulos, std::function<bool(const QHash<QString, QVariant> &)> imprime,
                  std::function<bool(const QString &)> riscada)
{
    const report::Font titulo = fonte("Arial", 8, true);
    const report::Font texto = fonte("Arial", 8);
    // Each row's height is one text line plus 3 px. The title band adds 4 px more, with its rule
    // at h + 2.
    const double h = report::lineHeight(texto) + 3;
    report::Band &t = r.addBand(onde_titulos, h + 4);
    for (const Coluna_Fixa &c : colunas)
        t.addText(QRectF(c.x, 1, c.w - 4, h), QString::fromUtf8(c.titulo), titulo,
                  (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    t.addLine(QPointF(0, h + 2), QPointF(largura, h + 2));

    auto linha = std::make_shared<int>(0);
    // The callbacks keep a pointer to d.Linhas, so d must stay alive until layout() has run; every
    // caller runs layout() before it returns. The index lives in a shared_ptr that every callback
    // holds, so moveTo and the bands always see the same row.
    const auto *linhas = &d.Linhas;
    r.data.rowCount = [linhas] { return int(linhas->size()); };
    r.data.moveTo = [linha](int row) { *linha = row; };
    report::Band &det = r.addBand(report::BandType::Detail, h);
    // A false result from imprime skips the row.
    det.beforePrint = [linhas, linha, imprime] { return imprime((*linhas)[*linha]); };
    for (const Coluna_Fixa &c : colunas) {
        // Copied into the field callback, so the callback does not refer to the caller's vector.
        auto f = c.texto;
        // The 4 px taken off each width keep adjacent columns apart.
        det.addField(QRectF(c.x, 1, c.w - 4, h - 1), [linhas, linha, f] { return f((*linhas)[*linha]); }, texto,
                     (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    }
    // The strike-through: a band of no height right after the row, printed
    // only for struck rows, whose line crosses the row above it.
    report::Band &rb = r.addBand(report::BandType::Detail, 0);
    // riscada is only consulted for rows that print, so a skipped row leaves no stray line.
    rb.beforePrint = [linhas, linha, imprime, riscada] {
        const auto &l = (*linhas)[*linha];
        return imprime(l) && riscada(l.value(QStringLiteral("SITUACAO")).toString());
    };
    // Half a row up from this zero-height band is the middle of the row just printed.
    rb.addLine(QPointF(0, -h / 2), QPointF(largura, -h / 2));
}

} // namespace

// ---------------------------------------------------------------- fixed-width lines

QString Texto_Valor(const QVariant &Valor, const QString &Formato, int Largura)
{
    // An empty or invalid value prints as nothing, whatever the width.
    if (Valor.isNull() || !Valor.isValid())
        return QString();
    QString t;
    // Numbers ignore Formato. Integers print without separators, and a date-time with no format
    // uses day, month, year and seconds.
    switch (Valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        t = db::displayText(Valor.toDouble(), QStringLiteral("#,##0.00"));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        t = QString::number(Valor.toLongLong());
        break;
    case QMetaType::QDateTime:
        t = Formato.isEmpty() ? Valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                              : db::displayText(Valor, Formato);
        break;
    case QMetaType::QDate:
    case QMetaType::QTime:
        t = db::displayText(Valor, Formato);
        break;
    default:
        t = Valor.toString();
    }
    // The text is cut to Largura characters; a negative width gives an empty string.
    return t.left(std::max(0, Largura));
}

namespace {

// The shared rule of titles and values: `pedaco(i)` is column i's text,
// already at most width + 1 long.
QStringList monta(const QList<Coluna> &Colunas, int Quebra, const std::function<QString(int)> &pedaco)
{
    QStringList linhas;
    QString atual;
    // A column starts a new line when the current line plus its width plus 3 would pass Quebra. w
    // + 3 is exactly what the column adds (w + 1 padded plus two spaces), so a line only passes
    // Quebra when one column alone is wider. With Quebra 30 and widths 10 and 20: the first column
    // adds 13, then 13 + 23 = 36 > 30, so the second column starts line two. Titles and values
    // share the widths, so both break in the same places.
    for (int i = 0; i < Colunas.size(); ++i) {
        const int w = std::max(0, Colunas[i].Largura);
        if (!atual.isEmpty() && atual.size() + w + 3 > Quebra) {
            linhas << atual;
            atual.clear();
        }
        // The true argument cuts longer text, so a long label never pushes the next column out of
        // place.
        atual += pedaco(i).leftJustified(w + 1, QLatin1Char(' '), true);
        atual += QStringLiteral("  ");
    }
    // The last line is always added, so no columns still give one empty line.
    linhas << atual;
    return linhas;
}

} // namespace

QStringList Linhas_Titulos(const QList<Coluna> &Colunas, int Quebra)
{
    return monta(Colunas, Quebra, [&](int i) { return Colunas[i].Rotulo; });
}

QStringList Linhas_Valores(const QList<Coluna> &Colunas, const QList<QVariant> &Valores, int Quebra)
{
    return monta(Colunas, Quebra,
                 [&](int i) { return Texto_Valor(Valores.value(i), Colunas[i].Formato, Colunas[i].Largura); });
}

// ---------------------------------------------------------------- the three printouts

report::Document Documento_Campos_Tela(const Dados_Agenda &d)
{
    report::BandReport r;
    r.title = QStringLiteral("Agenda Campos da Tela");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.landscape = !d.Retrato;
    const double largura = d.Retrato ? 753 : 1080;
    // The fixed text width (753 px portrait, 1080 landscape) is centred on the A4 page: each side
    // margin is half the spare width, converted to millimetres.
    const double lateral = report::pxToMm((r.page.pageSizePx().width() - largura) / 2);
    r.page.marginsMm = QMarginsF(lateral, 10, lateral, 10);
    const int quebra = d.Retrato ? Quebra_Retrato : Quebra_Paisagem;
    cabecalho(r, d, largura);

    const report::Font titulo = fonte("Courier New", 9, true);
    const report::Font texto = fonte("Courier New", 9);
    const QStringList titulos = Linhas_Titulos(d.Colunas, quebra);
    const double lt = report::lineHeight(titulo);
    // The column titles repeat on every page below the shared header, with a rule 2 px under them.
    report::Band &t = r.addBand(report::BandType::PageHeader, titulos.size() * lt + 4);
    t.addText(QRectF(0, 0, largura, titulos.size() * lt), titulos.join(QLatin1Char('\n')), titulo);
    t.addLine(QPointF(0, titulos.size() * lt + 2), QPointF(largura, titulos.size() * lt + 2));

    // Values are cut and padded to their widths, so every row has as many
    // lines as the titles.
    auto linha = std::make_shared<int>(0);
    const auto *linhas = &d.Linhas;
    // Copied into the field callback so the columns no longer depend on d after this point.
    const QList<Coluna> colunas = d.Colunas;
    r.data.rowCount = [linhas] { return int(linhas->size()); };
    r.data.moveTo = [linha](int row) { *linha = row; };
    const double lv = report::lineHeight(texto);
    // Fixed at the title line count: the values break where the titles do, so each row needs
    // exactly that many lines.
    report::Band &det = r.addBand(report::BandType::Detail, titulos.size() * lv);
    det.addField(QRectF(0, 0, largura, titulos.size() * lv),
                 [linhas, linha, colunas, quebra] {
                     QList<QVariant> valores;
                     const auto &l = (*linhas)[*linha];
                     for (const Coluna &c : colunas)
                         valores << l.value(c.Campo);
                     return Linhas_Valores(colunas, valores, quebra).join(QLatin1Char('\n'));
                 },
                 texto);
    rodape(r, d, largura);
    return r.layout();
}

bool Riscada_Campos_Fixos(const QString &s)
{
    // An exact, case-sensitive match against these situations.
    static const QStringList lista = {U("NÃO COMPARECEU"), U("CANCELOU"), U("FALTOU"), U("REAGENDOU"), U("CANCELADO SMS")};
    return lista.contains(s);
}

// The summary also strikes rows that were not attended.
bool Riscada_Resumo(const QString &s) { return s == U("NÃO ATENDIDO") || Riscada_Campos_Fixos(s); }

namespace {
bool temPaciente(const QHash<QString, QVariant> &l) { return !campo(l, "NOME").trimmed().isEmpty(); }
} // namespace

int Total_Atendimentos(const Dados_Agenda &d)
{
    int n = 0;
    for (const auto &l : d.Linhas) {
        const QString s = campo(l, "SITUACAO");
        // Counts rows with a patient that are not struck and not returns. Five rows, one without a
        // name, one "FALTOU" and one "RETORNO", give 2.
        if (temPaciente(l) && !Riscada_Resumo(s) && s != QLatin1String("RETORNO"))
            ++n;
    }
    return n;
}

report::Document Documento_Campos_Fixos(const Dados_Agenda &d)
{
    report::BandReport r;
    r.title = QStringLiteral("Agenda Campos Fixos");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // The A4 width inside the 10 mm margins; the last column takes whatever is left after x 600.
    const double largura = r.page.contentRectPx().width();
    cabecalho(r, d, largura);
    const std::vector<Coluna_Fixa> colunas = {
        {"Hora", 0, 40, false, hora},
        {"Paciente", 40, 190, false, [](const auto &l) { return campo(l, "NOME"); }},
        {"1ª Vez", 230, 40, false, [](const auto &l) { return campo(l, "PRIMEIRA_VEZ"); }},
        {"Convênio", 270, 110, false, [](const auto &l) { return campo(l, "CONVENIO"); }},
        {"Procedimento", 380, 150, false, [](const auto &l) { return campo(l, "PROCEDIMENTOS"); }},
        {"Valor", 530, 65, true, valor},
        {"Fone", 600, largura - 600, false, [](const auto &l) { return campo(l, "FONES"); }},
    };
    // Every row prints here, empty slots included.
    colunasFixas(r, d, largura, colunas, report::BandType::PageHeader, [](const auto &) { return true; },
                 Riscada_Campos_Fixos);
    rodape(r, d, largura);
    return r.layout();
}

report::Document Documento_Resumo(const Dados_Agenda &d)
{
    report::BandReport r;
    r.title = U("Agenda + Resumo Convênios");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    const double largura = r.page.contentRectPx().width();
    cabecalho(r, d, largura);
    // In this printout temPaciente hides rows without a name, so empty slots neither print nor get
    // struck.
    const std::vector<Coluna_Fixa> colunas = {
        {"Hora", 0, 38, false, hora},
        {"Paciente", 38, 162, false, [](const auto &l) { return campo(l, "NOME"); }},
        {"Situação", 200, 95, false, [](const auto &l) { return campo(l, "SITUACAO"); }},
        {"Convênio", 295, 90, false, [](const auto &l) { return campo(l, "CONVENIO"); }},
        {"Procedimento", 385, 125, false, [](const auto &l) { return campo(l, "PROCEDIMENTOS"); }},
        {"Valor", 510, 62, true, valor},
        {"Forma", 578, 100, false, [](const auto &l) { return campo(l, "FORMA_PAG"); }},
        {"Pag", 678, largura - 678, false, [](const auto &l) { return campo(l, "PAGO"); }},
    };
    // The titles once, at the top of the first page.
    colunasFixas(r, d, largura, colunas, report::BandType::Title, temPaciente, Riscada_Resumo);

    const report::Font negrito = fonte("Arial", 9, true);
    const report::Font texto = fonte("Arial", 9);
    const double h = report::lineHeight(texto) + 2;
    // Each group uses a heading, its entries and a blank line, (n + 2) lines, and the total takes
    // one more: 3 insurers and 2 forms need 10 lines and get 11, leaving one spare.
    const int linhas = 2 + d.Convenios.size() + 2 + d.Formas.size() + 2;
    report::Band &s = r.addBand(report::BandType::Summary, linhas * h + 8);
    double y = 8;
    // y is captured by reference, so each group starts where the previous one ended.
    auto resumo = [&](const QString &titulo, const QList<Resumo> &grupos) {
        s.addText(QRectF(0, y, 0, 0), titulo, negrito);
        y += h;
        for (const Resumo &g : grupos) {
            s.addText(QRectF(10, y, 300, h), g.Nome, texto);
            s.addText(QRectF(320, y, 140, h), QStringLiteral("R$ ") + moeda(g.Total), texto, Qt::AlignRight | Qt::AlignTop);
            // One attendance is written in the singular, any other count in the plural.
            s.addText(QRectF(480, y, 200, h),
                      g.Quantidade == 1 ? QStringLiteral("1 atendimento")
                                        : QString::number(g.Quantidade) + QStringLiteral(" atendimentos"),
                      texto);
            y += h;
        }
        y += h;
    };
    resumo(U("Resumo Convênios:"), d.Convenios);
    resumo(U("Resumo Formas Pagamento:"), d.Formas);
    s.addText(QRectF(0, y, 0, 0), QStringLiteral("Total Atendimentos:"), negrito);
    s.addText(QRectF(140, y, 100, h), QString::number(Total_Atendimentos(d)), texto);
    rodape(r, d, largura);
    return r.layout();
}

// ---------------------------------------------------------------- reading the list

QString Filtro_Resumo(const db::Query &Lista)
{
    // The list's own source, joins, filter and all: lines 1 to the filter's.
    QStringList fonte;
    for (int i = 1; i <= TDmAgenda::Linha_Filtro + 1 && i < Lista.sqlLineCount(); ++i)
        fonte << Lista.sqlLine(i);
    // The result is an "and ... in (subquery)" condition to put into a summary query's SQL.
    return QStringLiteral(" and a.cod_agenda in (select a.cod_agenda ") + fonte.join(QLatin1Char('\n')) +
           QStringLiteral(") ");
}

void Le_Resumos(db::Query &Lista, Dados_Agenda &Dados)
{
    const QString filtro = Filtro_Resumo(Lista);
    auto le = [&](db::Query &q, int linha, const char *nome) {
        QList<Resumo> out;
        q.close();
        q.setSqlLine(linha, filtro);
        // Every parameter the summary query declares is copied by name from the list, so the
        // subquery sees the same values as the list.
        for (const QString &p : q.paramNames())
            q.setParam(p, Lista.param(p));
        TFUtil::Abre(&q);
        for (; !q.eof(); q.next())
            out.append({q.field(QString::fromLatin1(nome)).asString(), q.field(QStringLiteral("TOTAL")).asFloat(),
                        q.field(QStringLiteral("QUANTIDADE")).asInteger()});
        q.close();
        return out;
    };
    Dados.Convenios = le(DmAgenda->Qy_resumo_convenios, 7, "CONVENIO");
    Dados.Formas = le(DmAgenda->Qy_resumo_formas_pag, 9, "FORMA_PAGAMENTO");
}

// ---------------------------------------------------------------- consent term

bool Preenche_Termo(const QByteArray &Modelo, const Termo &Dados, const QDate &Hoje, rtf::Document *Saida,
                    QString *Erro)
{
    // A parse failure returns false with Erro filled by parse.
    if (!Saida->parse(Modelo, Erro))
        return false;
    QString nasc, idade;
    // With no valid birth date, both the date and the age tags become empty.
    if (!Dados.Data_Nasc.isNull() && Dados.Data_Nasc.isValid()) {
        const QDateTime dn = Dados.Data_Nasc.toDateTime();
        nasc = dn.toString(QStringLiteral("dd/MM/yyyy"));
        // The age is computed at midnight of Hoje rather than from the clock.
        idade = QString::number(TFUtil::Calcula_Idade(dn, QDateTime(Hoje, QTime(0, 0)))) + QStringLiteral(" anos");
    }
    Saida->replace(QStringLiteral("<PACIENTE>"), Dados.Paciente);
    Saida->replace(QStringLiteral("<DATA_NASC>"), nasc);
    Saida->replace(QStringLiteral("<IDADE>"), idade);
    Saida->replace(QStringLiteral("<CPF>"), Dados.Cpf);
    return true;
}

report::Document Documento_Termo(const rtf::Document &Termo)
{
    report::BandReport r;
    r.title = QStringLiteral("Termo de Consentimento");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // The band height is the 32 px frame plus the text area from y 41, 969 px high: 41 + 969 =
    // 1010.
    report::Band &b = r.addBand(report::BandType::Title, 1010);
    b.addShape(QRectF(0, 0, 714, 32), report::ShapeKind::Rectangle, Qt::black, 1);
    b.addText(QRectF(0, 5, 714, 24), U("Termo de Consentimento para realização de Endoscopia Digestiva"),
              fonte("Arial", 14, true), Qt::AlignHCenter | Qt::AlignTop);
    // The text as a fixed area that does not grow: what does not fit is left out.
    rtf::addToBand(b, QRectF(0, 41, 714, 969), Termo.paragraphs());
    return r.layout();
}

// ---------------------------------------------------------------- spreadsheet

bool Exporta_XLS(TFrAgenda *Frame, const QString &Arquivo, QString *Erro)
{
    // The grid's own query, so the columns and rows match what the screen shows.
    db::Query *q = Frame->grid->query();
    if (!q || !q->active()) {
        if (Erro)
            *Erro = QStringLiteral("A agenda não está aberta.");
        return false;
    }
    QStringList campos;
    const QHeaderView *h = Frame->grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logica = h->logicalIndex(v);
        if (!h->isSectionHidden(logica))
            campos << Frame->grid->fieldNameOfColumn(logica);
    }
    sheet::XlsWriter xls;
    // Fetches every row first, so fetchedCount covers the whole list and not just what the grid
    // has loaded.
    q->fetchAll();
    try {
        // Row 0 holds the column titles and the data starts at row 1, one column per visible field
        // in screen order.
        for (int c = 0; c < campos.size(); ++c) {
            const db::Field f = q->field(campos[c]);
            xls.setText(0, c, f.displayLabel());
            const QString formato = f.meta().displayFormat;
            for (int r = 0; r < q->fetchedCount(); ++r) {
                // An empty value stays an empty cell.
                const QString t = db::displayText(q->valueAt(r, f.index()), formato);
                if (!t.isEmpty())
                    xls.setText(r + 1, c, t);
            }
        }
    } catch (const std::out_of_range &) {
        if (Erro)
            *Erro = QStringLiteral("A agenda tem linhas demais para uma planilha.");
        return false;
    }
    // save fills Erro itself when the file cannot be written.
    return xls.save(Arquivo, Erro);
}

} // namespace agenda_impressao
