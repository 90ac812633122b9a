/*
 * Builds the printed patient record as a banded report over a flat list of lines. Monta first
 * flattens the patients into Linha entries: a data-sheet marker (secao -1) when Ficha is set, then
 * one entry per wrapped line of each section. The report walks that list by index through moveTo.
 * Every band reads the current entry through the shared linha and paciente lambdas, and its
 * groupKey and beforePrint decide whether it prints for that entry.
 */
#include "patients/evolucao/qrevolucao.h"
#include "platform/report/bandreport.h"
#include <QDateTime>
#include <memory>

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

// One printed line of the report: a patient's data sheet (secao -1) or one
// line of one of his sections.
struct Linha
{
    // Index into Pacientes.
    int paciente = 0;
    // -1 marks the data sheet; any other value is an index into that patient's secoes.
    int secao = -1;
    // One wrapped line of the section's text; empty for the data-sheet marker and for a section
    // with no text.
    QString texto;
};

using report::arial;

// The print order of the antecedents and their place among the columns.
struct Antecedente { const char *rotulo; int coluna; };
// The array index is the printed row and coluna indexes TFicha_Paciente::a and b; they differ from
// HAS on, e.g. HAS prints in row 12 but reads column 13, and Operações prints in row 15 but reads
// column 12.
const Antecedente kAntecedentes[16] = {
    {"Pai", 0},       {"Mãe", 1},        {"Irmãos", 2},     {"Cônjuge", 3},        {"Filhos", 4},
    {"Diabete", 5},   {"Câncer", 6},     {"Alergia", 7},    {"Psicopatia", 8},     {"Tuberculose", 9},
    {"Fumo", 10},     {"Álcool", 11},    {"HAS", 13},       {"Transfusões", 14},   {"Doença Renal", 15},
    {"Operações", 12}};

} // namespace

report::Document TQrEvolucao::Monta(const QList<TPaciente_Impresso> &Pacientes) const
{
    const double largura = report::mmToPx(190);
    const double memo = 716;
    const report::Font corpo = arial(10);
    // Held through shared pointers so that every lambda copied into the bands sees the same list
    // and the same cursor.
    auto linhas = std::make_shared<std::vector<Linha>>();
    for (int p = 0; p < Pacientes.size(); ++p) {
        // With Ficha off no -1 entry exists, so the data-sheet and antecedent bands, which need
        // secao < 0, never print.
        if (Ficha)
            linhas->push_back({p, -1, QString()});
        for (int s = 0; s < Pacientes[p].secoes.size(); ++s) {
            // A section without text still prints, empty.
            const QStringList partes = report::wrapText(Pacientes[p].secoes[s].texto, corpo, memo);
            // One empty entry keeps the section in the list so its header band still fires.
            // Example: two sections where the first wraps to 3 lines and the second is empty give
            // 1 + 3 + 1 = 5 entries for the patient.
            if (partes.isEmpty())
                linhas->push_back({p, s, QString()});
            for (const QString &l : partes)
                linhas->push_back({p, s, l});
        }
    }
    // Cursor set by moveTo; linha() and paciente() read the entry and patient at it.
    auto atual = std::make_shared<int>(0);
    // A copy owned by the lambdas, so they do not refer to the caller's list.
    const QList<TPaciente_Impresso> pacientes = Pacientes;
    auto linha = [linhas, atual]() -> const Linha & { return (*linhas)[*atual]; };
    auto paciente = [pacientes, linha]() -> const TPaciente_Impresso & { return pacientes[linha().paciente]; };

    report::BandReport r;
    r.title = QStringLiteral("Ficha do Paciente");
    r.page.paperSizeMm = QSizeF(210, 297);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    r.data.rowCount = [linhas] { return int(linhas->size()); };
    r.data.moveTo = [atual](int i) { *atual = i; };
    // The logo takes the left 306 px, so titles move to the right when there is one.
    const int alinhaTitulo = (Logo.isNull() ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;

    // ---- the data sheet
    report::Band &ficha = r.addBand(report::BandType::GroupHeader, 345);
    // Keyed on the patient: the header prints once per patient, on a new page, and only on the -1
    // entry.
    ficha.groupKey = [linha] { return QString::number(linha().paciente); };
    ficha.forceNewPage = true;
    ficha.beforePrint = [linha] { return linha().secao < 0; };
    if (!Logo.isNull())
        ficha.addPicture(QRectF(0, 0, 306, 56), Logo);
    ficha.addText(QRectF(0, 0, largura, 56), QStringLiteral("FICHA DO PACIENTE"), arial(20, true), alinhaTitulo);
    ficha.addText(QRectF(0, 66, 0, 0), QStringLiteral(" DADOS PACIENTE "), arial(10, true));
    ficha.addShape(QRectF(0, 84, largura, 256), report::ShapeKind::Rectangle, Qt::black, 1);
    using Campo = QString TFicha_Paciente::*;
    struct Par { const char *rotulo; Campo campo; double x; };
    const QList<QList<Par>> filas = {
        {{"Nº Reg.:", &TFicha_Paciente::num_registro, 8}, {"Tipo Sanguíneo:", &TFicha_Paciente::tipo_sanguineo, 380}},
        {{"Nome:", &TFicha_Paciente::nome, 8}},
        {{"Sexo:", &TFicha_Paciente::sexo, 8}, {"Data Nasc.:", &TFicha_Paciente::data_nasc, 380}},
        {{"Convênio:", &TFicha_Paciente::convenio, 8}},
        {{"RG:", &TFicha_Paciente::rg, 8}, {"CPF:", &TFicha_Paciente::cpf, 380}},
        {{"Endereço:", &TFicha_Paciente::endereco, 8}},
        {{"Bairro:", &TFicha_Paciente::bairro, 8}, {"Cidade:", &TFicha_Paciente::cidade, 300}, {"Estado:", &TFicha_Paciente::estado, 560}},
        {{"CEP:", &TFicha_Paciente::cep, 8}, {"Fones:", &TFicha_Paciente::fones, 300}},
        {{"Estado Civil:", &TFicha_Paciente::estado_civil, 8}, {"Cor:", &TFicha_Paciente::cor, 380}},
        {{"Naturalidade:", &TFicha_Paciente::naturalidade, 8}, {"E-mail:", &TFicha_Paciente::email, 380}},
        {{"Profissão:", &TFicha_Paciente::profissao, 8}},
    };
    // Rows start inside the frame drawn at y 84 and step 22 px.
    double y = 92;
    for (const QList<Par> &fila : filas) {
        for (int i = 0; i < fila.size(); ++i) {
            const Par &c = fila[i];
            // Each field ends 8 px before the next label on the row, or before the right edge.
            // Example: Bairro at x 8 followed by Cidade at 300 ends at 292.
            const double fim = i + 1 < fila.size() ? fila[i + 1].x - 8 : largura - 8;
            const QString rotulo = U(c.rotulo);
            // The field starts 4 px past the measured label width.
            const double w = report::textSize(rotulo, arial(9)).width() + 4;
            ficha.addText(QRectF(c.x, y, 0, 0), rotulo, arial(9));
            const Campo campo = c.campo;
            // The member pointer lets one lambda read whichever field this entry names.
            ficha.addField(QRectF(c.x + w, y, fim - c.x - w, 16), [paciente, campo] { return paciente().ficha.*campo; },
                           arial(9, true));
            ficha.addLine(QPointF(c.x + w, y + 15), QPointF(fim, y + 15), Qt::gray, 0.5);
        }
        y += 22;
    }

    // ---- the antecedents, a child of the data sheet
    if (Antecedentes) {
        // 16 rows of 18 px plus room for the title and the frame.
        report::Band &ant = r.addBand(report::BandType::GroupHeader, 16 * 18 + 40);
        ant.groupKey = [linha] { return QString::number(linha().paciente); };
        ant.beforePrint = [linha] { return linha().secao < 0; };
        ant.addText(QRectF(0, 4, 0, 0), QStringLiteral(" ANTECEDENTES "), arial(10, true));
        ant.addShape(QRectF(0, 22, largura, 16 * 18 + 12), report::ShapeKind::Rectangle, Qt::black, 1);
        report::Font marca;
        marca.family = QStringLiteral("DejaVu Sans");
        marca.pointSize = 9;
        for (int i = 0; i < 16; ++i) {
            const double yl = 28 + i * 18;
            const int col = kAntecedentes[i].coluna;
            ant.addText(QRectF(8, yl, 0, 0), QStringLiteral("(   ) ") + U(kAntecedentes[i].rotulo), arial(9));
            // The check is drawn inside the "(   )" box; both it and the note from b print only
            // when a[col] is set, so a note on an unticked antecedent is not printed.
            ant.addField(QRectF(13, yl, 12, 16), [paciente, col] { return paciente().ficha.a[col] ? U("✓") : QString(); },
                         marca);
            ant.addField(QRectF(140, yl, largura - 150, 16),
                         [paciente, col] { return paciente().ficha.a[col] ? paciente().ficha.b[col] : QString(); },
                         arial(9, true));
            ant.addLine(QPointF(140, yl + 15), QPointF(largura - 8, yl + 15), Qt::gray, 0.5);
        }
    }

    // ---- one section per option
    report::Band &secao = r.addBand(report::BandType::GroupHeader, 100);
    // Patient and section together, so each section of each patient starts its own page with its
    // title, while the lines of one section share the key and print under a single header.
    secao.groupKey = [linha] { return QStringLiteral("%1:%2").arg(linha().paciente).arg(linha().secao); };
    secao.forceNewPage = true;
    secao.beforePrint = [linha] { return linha().secao >= 0; };
    if (!Logo.isNull())
        secao.addPicture(QRectF(0, 0, 306, 56), Logo);
    secao.addField(QRectF(0, 0, largura, 56), [paciente, linha] { return paciente().secoes[linha().secao].titulo; },
                   arial(20, true), alinhaTitulo);
    secao.addText(QRectF(0, 66, 0, 0), QStringLiteral("Paciente:"), arial(10));
    secao.addField(QRectF(70, 66, largura - 70, 18), [paciente] { return paciente().nome; }, arial(10, true));
    secao.addLine(QPointF(0, 90), QPointF(largura, 90), Qt::black, 1);

    // One band per wrapped line, as wide as the wrap width, so lines print exactly as wrapText
    // broke them.
    report::Band &detalhe = r.addBand(report::BandType::Detail, report::lineHeight(corpo));
    detalhe.beforePrint = [linha] { return linha().secao >= 0; };
    detalhe.addField(QRectF(0, 0, memo, report::lineHeight(corpo)), [linha] { return linha().texto; }, corpo);

    report::Band &rodape = r.addBand(report::BandType::PageFooter, 24);
    rodape.addLine(QPointF(0, 2), QPointF(largura, 2), Qt::black, 1);
    rodape.addText(QRectF(0, 6, 0, 0), U("Página"), arial(8));
    rodape.addSystem(QRectF(40, 6, 40, 14), report::SystemValue::PageNumber, arial(8));
    // Taken once while building, so every page shows the same time.
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    rodape.addText(QRectF(largura - 200, 6, 200, 14), agora, arial(8), Qt::AlignRight | Qt::AlignTop);
    return r.layout();
}
