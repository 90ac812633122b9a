// Grids of the utility service: export of a grid's visible columns in seven
// formats, and the grids' column layouts per frame.
#include "core/futil/futil_grades.h"
#include "core/futil/futil.h"
#include "core/futil/futil_formularios.h"
#include "core/futil/futil_frames.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <optional>

namespace {

// Returns this object as the form routines when it is also one (TFUtil inherits both), otherwise
// the global FUtil, which may be null; callers check the result before use.
TFUtil_Formularios *formularios(TFUtil_Grades *self)
{
    if (auto *f = dynamic_cast<TFUtil_Formularios *>(self))
        return f;
    return FUtil;
}

// Translates a message through the form routines' dictionary; when no form routines can be
// reached, the text comes back unchanged.
QString dicionario(TFUtil_Grades *self, const QString &texto)
{
    TFUtil_Formularios *f = formularios(self);
    return f ? f->Get_Dictionary(texto) : texto;
}

// Used as the save dialog's title and as the exported HTML page's title.
const QString kTituloExportar = QStringLiteral("Exportar Registros");
// Seven description|pattern pairs, in the order of the format numbers 1 to 7. The string is built
// in two pieces that split the third pair, but the joined text is one continuous filter. The HTML
// pattern ends in ";", which filtros strips.
const QString kFiltroExportar =
    QStringLiteral("Excel (.xls)|*.xls|CSV - separado por vírgulas (.csv)|*.csv|CSV - separado por ponto-e-vírgula (.csv)") +
    QStringLiteral("|*.csv|Word (.doc)|*.doc|Página da Web (.html)|*.html;|Arquivo de texto - separado por vírgula (.txt)|*.txt|"
                   "Arquivo de texto - separado por ponto-e-vírgula (.txt)|*.txt");

// "Description|*.ext|..." as (description, extension) pairs.
QList<QPair<QString, QString>> filtros(const QString &filtro)
{
    // Walks the pieces two at a time. A trailing description with no pattern is dropped: "A|*.a|B"
    // gives only ("A", "*.a").
    QList<QPair<QString, QString>> out;
    const QStringList parts = filtro.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString ext = parts.at(i + 1);
        // Removes trailing semicolons, so "*.html;" becomes "*.html" in the dialog's filter text.
        while (ext.endsWith(QLatin1Char(';')))
            ext.chop(1);
        out.append({parts.at(i), ext});
    }
    return out;
}

// Maps a 1-based format number to the extension Exportar_DBGrid appends: 3 gives ".csv" and 5
// gives ".html". Any number outside 1..7 gives an empty string, so nothing is appended.
QString extensaoDoFormato(int formato)
{
    static const char *const ext[] = {".xls", ".csv", ".csv", ".doc", ".html", ".txt", ".txt"};
    return formato >= 1 && formato <= 7 ? QString::fromLatin1(ext[formato - 1]) : QString();
}

// The grid's visible columns in the order the user sees them.
struct Tabela
{
    // One title per visible column, in on-screen order. Each row of valores and textos has the
    // same number of entries.
    QStringList titulos;
    // Stays empty unless lerGrid is called with comValores.
    QList<QList<QVariant>> valores;  // raw values, for numbers in the sheet
    QList<QStringList> textos;       // as the grid shows them
};

// `comValores`: the raw values too (the sheet writes numbers as numbers);
// the text formats need only what the grid shows.
Tabela lerGrid(QTableView *grid, bool comValores)
{
    // With no grid or no model, every list is empty, and the exports write only their framing.
    Tabela t;
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return t;
    // Loads every remaining row of a model that fetches lazily, so the export covers all records
    // and not just the rows already shown.
    while (model->canFetchMore({}))
        model->fetchMore({});
    auto *qm = qobject_cast<db::QueryModel *>(model);
    db::Query *query = qm ? qm->query() : nullptr;
    QHeaderView *header = grid->horizontalHeader();
    QList<int> colunas;
    // Walks the header by visual position and maps each position back to its model column. If the
    // user dragged model column 2 to the front, visual 0 yields logical 2, so the file keeps the
    // order seen on screen. Hidden sections are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && !header->isSectionHidden(logical))
            colunas << logical;
    }
    for (int c : colunas)
        t.titulos << model->headerData(c, Qt::Horizontal).toString();
    QList<QString> campos;
    // Field name behind each column, taken only when the model is a db::QueryModel. An empty name
    // makes the raw value come from EditRole instead.
    for (int c : colunas)
        campos << ((qm && query) ? query->field(qm->fieldOfColumn(c)).fieldName() : QString());
    auto *dg = qobject_cast<ui::DataGrid *>(grid);
    const int linhas = model->rowCount();
    t.textos.reserve(linhas);
    if (comValores)
        t.valores.reserve(linhas);
    for (int r = 0; r < linhas; ++r) {
        QList<QVariant> valores;
        QStringList textos;
        textos.reserve(colunas.size());
        for (int k = 0; k < colunas.size(); ++k) {
            const QModelIndex idx = model->index(r, colunas.at(k));
            textos << model->data(idx, Qt::DisplayRole).toString();
            if (comValores)
                valores << ((dg && !campos.at(k).isEmpty()) ? dg->valueAt(r + 1, campos.at(k))
                                                             : model->data(idx, Qt::EditRole));
        }
        if (comValores)
            t.valores << valores;
        t.textos << textos;
    }
    return t;
}

// Only integer and floating-point variants count as numbers. A numeric string, a date or a bool
// goes to the sheet as the grid's text.
bool ehNumero(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Quotes a field only when it contains the separator, a quote, CR or LF, doubling any inner
// quotes. With ';', a"b;c becomes "a""b;c", while a,b is written bare.
QString campoCsv(const QString &valor, QChar separador)
{
    if (valor.contains(separador) || valor.contains(QLatin1Char('"')) || valor.contains(QLatin1Char('\n')) ||
        valor.contains(QLatin1Char('\r'))) {
        QString v = valor;
        v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + v + QLatin1Char('"');
    }
    return valor;
}

// About what a text of the table's cells takes, `porCelula` characters of
// markup each: the export's text is then allocated once (grown cell by cell,
// it was copied again and again: ten times the time for four times the rows).
qsizetype tamanhoTexto(const Tabela &t, qsizetype porCelula)
{
    // Starts at 64 characters of headroom, then adds each cell's text plus porCelula, and 2 per
    // row for CRLF. The result is only an estimate passed to reserve; a low guess still works,
    // just with reallocations.
    qsizetype tamanho = 64;
    for (const QString &c : t.titulos)
        tamanho += c.size() + porCelula;
    for (const QStringList &r : t.textos) {
        tamanho += 2;
        for (const QString &c : r)
            tamanho += c.size() + porCelula;
    }
    return tamanho;
}

// Shared by the CSV and TXT formats: a title line, then one line per row, each ended by CRLF.
// Cells are joined by the separator and quoted by campoCsv.
QByteArray textoSeparado(const Tabela &t, QChar separador)
{
    QString out;
    out.reserve(tamanhoTexto(t, 3));
    auto linha = [&](const QStringList &campos) {
        for (qsizetype c = 0; c < campos.size(); ++c) {
            if (c > 0)
                out += separador;
            out += campoCsv(campos.at(c), separador);
        }
        out += QStringLiteral("\r\n");
    };
    linha(t.titulos);
    for (const QStringList &r : t.textos)
        linha(r);
    // UTF-8 with its mark, so spreadsheet programs read the accents right.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray html(const Tabela &t)
{
    // The head is built first; the reserve below keeps this text and only enlarges capacity.
    QString out = QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                 "<title>%1</title></head>\r\n<body>\r\n<table border=\"1\">\r\n")
                      .arg(kTituloExportar.toHtmlEscaped());
    // Nine characters per cell covers "<td></td>" or "<th></th>". The extra nine per row roughly
    // covers each row's tr tags and CRLF.
    out.reserve(tamanhoTexto(t, 9) + 9 * t.textos.size());
    out += QStringLiteral("<tr>");
    for (const QString &c : t.titulos)
        out += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\r\n");
    for (const QStringList &r : t.textos) {
        out += QStringLiteral("<tr>");
        for (const QString &c : r)
            out += QStringLiteral("<td>") + c.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    return out.toUtf8();
}

// QSaveFile writes to a temporary file and replaces Arquivo only on commit, so a failed write
// leaves any earlier file intact. The error text goes to erro when it is given.
bool gravar(const QString &arquivo, const QByteArray &dados, QString *erro)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

// A frame title made safe as part of a file name.
QString nomeSeguro(QString nome)
{
    // Replaces backslash, slash, colon, *, ?, ", <, >, | and control characters with "_". For
    // example, "Pagar/Receber" becomes "Pagar_Receber".
    static const QRegularExpression proibidos(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    nome.replace(proibidos, QStringLiteral("_"));
    // A bare "." or ".." would name a directory rather than part of a file name.
    if (nome == QLatin1String(".") || nome == QLatin1String(".."))
        nome = QStringLiteral("_");
    return nome;
}

// A grid with no model, no columns, or a single column with an empty title counts as having no
// columns defined, and Save_Colunas_Grid skips it.
bool colunasDefinidas(QTableView *grid)
{
    QAbstractItemModel *m = grid->model();
    if (!m || m->columnCount() == 0)
        return false;
    return !(m->columnCount() == 1 && m->headerData(0, Qt::Horizontal).toString().isEmpty());
}

} // namespace

bool TFUtil_Grades::Exporta_Grid_Arquivo(QTableView *Grid, const QString &Arquivo, int Formato, QString *Erro)
{
    // Rejects a null grid or a format outside 1..7 before reading anything. The error text is set
    // only when Erro is given.
    if (!Grid || Formato < 1 || Formato > 7) {
        if (Erro)
            *Erro = QStringLiteral("formato desconhecido");
        return false;
    }
    // Raw values are read only for the sheet (format 1); the text formats use what the grid
    // displays.
    const Tabela t = lerGrid(Grid, Formato == 1);
    switch (Formato) {
    case 1: {
        sheet::XlsWriter xls;
        // Clamps to the writer's limits. The row limit is reduced by one because row 0 holds the
        // titles and data starts at row 1.
        const int colunas = qMin<int>(t.titulos.size(), sheet::XlsWriter::MaxColumns);
        for (int c = 0; c < colunas; ++c)
            xls.setText(0, c, t.titulos.at(c));
        const int linhas = qMin<int>(t.valores.size(), sheet::XlsWriter::MaxRows - 1);
        for (int r = 0; r < linhas; ++r)
            for (int c = 0; c < colunas; ++c) {
                const QVariant &v = t.valores.at(r).at(c);
                // A null value leaves its cell empty rather than writing an empty text.
                if (v.isNull())
                    continue;
                // Numbers go in as numbers so the sheet can compute with them; everything else
                // goes in as the text the grid shows.
                if (ehNumero(v))
                    xls.setNumber(r + 1, c, v.toDouble());
                else
                    xls.setText(r + 1, c, t.textos.at(r).at(c));
            }
        return xls.save(Arquivo, Erro);
    }
    // Formats 2 and 6 produce the same bytes, as do 3 and 7; only the extension appended by
    // Exportar_DBGrid differs.
    case 2: case 6:
        return gravar(Arquivo, textoSeparado(t, QLatin1Char(',')), Erro);
    case 3: case 7:
        return gravar(Arquivo, textoSeparado(t, QLatin1Char(';')), Erro);
    default:  // Word and the web page open the same HTML table
        return gravar(Arquivo, html(t), Erro);
    }
}

bool TFUtil_Grades::Exportar_DBGrid(QTableView *Grid, bool Mensagem)
{
    if (!Grid)
        return false;
    const Pedido_Arquivo pedido{true, kTituloExportar, kFiltroExportar, QString()};
    QString arquivo;
    int formato = 1;
    // A chooser installed in Escolhe_Exportacao replaces the dialog. Returning false means
    // cancelled, and nothing is written.
    if (Escolhe_Exportacao) {
        if (!Escolhe_Exportacao(pedido, arquivo, formato))
            return false;
    } else {
        // Turns each pair into Qt's "Description (*.ext)" form, joined by ";;" for the platform
        // dialog. The first entry is preselected.
        const auto lista = filtros(kFiltroExportar);
        QStringList qt;
        for (const auto &f : lista)
            qt << f.first + QStringLiteral(" (") + f.second + QLatin1Char(')');
        QString escolhido = qt.first();
        arquivo = ui::saveFileName(Grid->window(), pedido.Titulo, QString(), qt.join(QStringLiteral(";;")), &escolhido);
        // The chosen filter's 1-based position is the format number. The two CSV and two TXT
        // entries have distinct descriptions, so each position is unique. If the choice is not
        // found, the format falls back to 1.
        formato = qt.indexOf(escolhido) + 1;
        if (formato < 1)
            formato = 1;
    }
    // An empty name means the dialog was cancelled.
    if (arquivo.isEmpty())
        return false;
    const QString ext = extensaoDoFormato(formato);
    // Appends the format's extension only when it is missing, ignoring case. "dados" with format 3
    // becomes "dados.csv", and "x.CSV" is kept as is.
    if (!ext.isEmpty() && !arquivo.endsWith(ext, Qt::CaseInsensitive))
        arquivo += ext;
    QString erro;
    if (!Exporta_Grid_Arquivo(Grid, arquivo, formato, &erro)) {
        // A failed export is shown, never passed over as success.
        ui::Messages::show(dicionario(this, QStringLiteral("Erro ao exportar registros.")) + QStringLiteral("\n") + erro,
                           ui::MsgType::Error, ui::BtnOk, Grid->window());
        return false;
    }
    // The success alert appears only when Mensagem is set and form routines can be reached; the
    // return value is true either way.
    if (Mensagem) {
        if (TFUtil_Formularios *f = formularios(this))
            f->Alerta(true, f->Get_Dictionary(QStringLiteral("Exportação realizada com sucesso.")),
                      ui::MsgType::Information, nullptr);
    }
    return true;
}

void TFUtil_Grades::Save_Colunas_Grid(QWidget *Principal, const QString &Pasta, bool Salvar)
{
    // A blank Pasta does nothing, since it would place the files in the current folder.
    if (!Principal || Pasta.trimmed().isEmpty())
        return;
    QWidget *frame = nullptr;
    QString titulo;
    // A window of MDI children: its current child, named by its caption.
    if (auto *area = Principal->findChild<QMdiArea *>(); area && area->currentSubWindow()) {
        frame = area->currentSubWindow()->widget();
        titulo = frame ? frame->windowTitle() : QString();
    } else if (const std::optional<QWidget *> hospedado =
                   TFUtil_Frames::hostedFrame ? TFUtil_Frames::hostedFrame(Principal) : std::nullopt) {
        frame = *hospedado;
    } else {
        // Otherwise, the first visible list frame (Tag 1) of the main window is used.
        frame = TFUtil_Frames::Frame_Visivel(Principal);
    }
    if (!frame)
        return;
    // Title fallback order: the MDI caption, then the frame's Hint, then its window title, then
    // its object name. The first one that is not blank names the files.
    if (titulo.trimmed().isEmpty())
        titulo = ui::hint(frame);
    if (titulo.trimmed().isEmpty())
        titulo = frame->windowTitle();
    if (titulo.trimmed().isEmpty())
        titulo = frame->objectName();
    for (ui::DataGrid *grid : frame->findChildren<ui::DataGrid *>()) {
        if (!colunasDefinidas(grid))
            continue;
        // Pasta is prefixed as given, so it must end with a separator. For example, "/cfg/" +
        // "Clientes" + "_" + "gridLista" + ".ini" gives /cfg/Clientes_gridLista.ini.
        const QString arquivo =
            Pasta + nomeSeguro(titulo) + QLatin1Char('_') + nomeSeguro(grid->objectName()) + QStringLiteral(".ini");
        // The same layout file the frames keep: the header's state (order,
        // widths, hidden columns) under Colunas/Estado.
        if (Salvar) {
            QSettings ini(arquivo, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Colunas/Estado"), grid->horizontalHeader()->saveState());
            // Flushes to disk now rather than when the settings object is destroyed.
            ini.sync();
        } else {
            // A grid with no saved file keeps its current layout.
            if (!QFile::exists(arquivo))
                continue;
            QSettings ini(arquivo, QSettings::IniFormat);
            const QByteArray estado = ini.value(QStringLiteral("Colunas/Estado")).toByteArray();
            // An empty or absent value is not passed to restoreState, so the layout is left as it
            // is.
            if (!estado.isEmpty())
                grid->horizontalHeader()->restoreState(estado);
        }
    }
}
