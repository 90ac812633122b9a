// Frame switching, the frames' buttons, list visuals and the shared grid behaviour.
#include "core/futil/futil_frames.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/switches.h"
#include "core/futil/futil.h"
#include "platform/db/cp1252.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/props.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <exception>

namespace {

// Finds the query model behind a grid. A data grid hands over its own model; any other table view
// counts only if its model is a db::QueryModel. A null grid gives null.
db::QueryModel *modelOf(QTableView *grid)
{
    if (auto *dg = qobject_cast<ui::DataGrid *>(grid))
        return dg->queryModel();
    return grid ? qobject_cast<db::QueryModel *>(grid->model()) : nullptr;
}

// Finds the query behind a grid in the same way as its model; the result is null when neither the
// grid nor its model offers one.
db::Query *queryOf(QTableView *grid)
{
    if (auto *dg = qobject_cast<ui::DataGrid *>(grid))
        return dg->query();
    db::QueryModel *m = modelOf(grid);
    return m ? m->query() : nullptr;
}

// Rebuilds the grid's columns through the data grid when it is one, and otherwise through its
// query model; a view with neither is left alone.
void resetGrid(QTableView *grid)
{
    if (auto *dg = qobject_cast<ui::DataGrid *>(grid))
        dg->reset();
    else if (db::QueryModel *m = modelOf(grid))
        m->reset();
}

// Exactly the data grid class, not a kind derived from it.
bool isDataGrid(const QObject *o) { return o && o->metaObject() == &ui::DataGrid::staticMetaObject; }

// Maps a query field index to the model column that shows it by scanning the columns; -1 means
// there is no model or the field is not shown.
int columnOfField(db::QueryModel *model, int fieldIndex)
{
    if (!model)
        return -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldOfColumn(c) == fieldIndex)
            return c;
    return -1;
}

// Reads one display label per line. A file that cannot be opened throws, and the column loader
// below catches that and falls back to the default columns.
QStringList readLabels(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("column file unreadable");
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Files written on the Windows workstations are in their code page.
    if (text.contains(QChar::ReplacementCharacter))
        text = db::decodeCp1252(bytes);
    // CRLF becomes LF before the split, so labels from Windows files carry no trailing carriage
    // return.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A file that ends in a newline yields an empty last piece, which is dropped here:
    // "Nome\nCidade\n" gives two labels, not three. Only that final piece is dropped; blank lines
    // inside the file stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Wheel zoom and type-ahead of upgraded grids.
class TFUtil_Frames::GridFilter : public QObject
{
public:
    // m_owner receives the type-ahead keys. The filter itself is held by that same object through
    // m_grids, so it cannot outlive it.
    explicit GridFilter(TFUtil_Frames *owner) : m_owner(owner) {}

    // One filter serves two installs: on a table view's viewport it zooms on wheel turns, and on
    // the view itself it runs type-ahead on key presses.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            // The filter sits on the viewport, so the table view is the parent of the watched
            // object.
            auto *grid = qobject_cast<QTableView *>(watched->parent());
            auto *we = static_cast<QWheelEvent *>(event);
            const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
            // Only a wheel turn made with both Ctrl and Shift held zooms; any other turn passes
            // through and scrolls as usual.
            if (!grid || (we->modifiers() & both) != both)
                return false;
            const QPoint d = we->angleDelta();
            // Uses the vertical turn, or the horizontal one when the vertical is zero. A positive
            // turn enlarges the font and a negative one shrinks it.
            const int delta = d.y() != 0 ? d.y() : d.x();
            if (delta != 0)
                TFUtil_Frames::Grid_Zoom(grid, delta > 0);
            return true;  // handled even when the size stayed
        }
        // The property is set only on views upgraded for type-ahead, so key presses on viewports
        // or on other views pass through untouched.
        if (event->type() == QEvent::KeyPress && watched->property("FUtilTypeAhead").toBool()) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // Return, Enter and non-printing keys pass through, so arrows, Tab and similar keys
            // still move around the view as usual.
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->text().isEmpty() ||
                !ke->text().at(0).isPrint())
                return false;
            // The type-ahead fetches rows: its error (a lost connection)
            // goes to the program's handler.
            ui::deliverErrors([&] { m_owner->Grid_KeyPress(static_cast<QTableView *>(watched), ke->text()); });
            return true;
        }
        return false;
    }

    // Marks a typing burst: Grid_KeyPress starts it on the first key of a burst, and
    // Timer_BuscaTimer stops it on its first timeout.
    QTimer timer;

private:
    TFUtil_Frames *m_owner;
};

TFUtil_Frames::TFUtil_Frames() : m_grids(std::make_unique<GridFilter>(this))
{
    // The timer repeats, but its timeout handler stops it, so it fires once per start. A burst
    // therefore lasts one second counted from its first key, not from its last.
    m_grids->timer.setInterval(1000);
    m_grids->timer.setSingleShot(false);
    QObject::connect(&m_grids->timer, &QTimer::timeout, ui::guarded([this] { Timer_BuscaTimer(); }));
}

TFUtil_Frames::~TFUtil_Frames() = default;

// ---------------------------------------------------------------- frames

QWidget *TFUtil_Frames::Frame_Visivel(QWidget *Principal)
{
    if (!Principal)
        return nullptr;
    // Scans every descendant, not only direct children, and returns the first one with tag 1 that
    // is neither hidden nor a button. isHidden checks only the widget's own flag, so a frame
    // inside a hidden parent still counts.
    for (QWidget *w : Principal->findChildren<QWidget *>())
        if (ui::tag(w) == 1 && !w->isHidden() && !qobject_cast<QAbstractButton *>(w))
            return w;
    return nullptr;
}

void TFUtil_Frames::Esconde_Frame_Aberto(QWidget *Principal, const QString &Pasta)
{
    // The open frame's column layout is saved as the frame is hidden, so it comes back the next
    // time that frame is loaded.
    if (QWidget *frame = Frame_Visivel(Principal)) {
        frame->hide();
        Carrega_Salva_Colunas_Frame(false, frame, Pasta);
    }
}

void TFUtil_Frames::Carrega_Frame(QWidget *Principal, const QString &Pasta, QWidget *Frame, QLabel *Titulo,
                                  QAbstractButton *Botao)
{
    // The open frame is hidden and saved first, even when it is Frame itself; in that case Frame
    // is then reloaded from the file just written.
    Esconde_Frame_Aberto(Principal, Pasta);
    if (!Frame)
        return;
    // Column layouts are loaded before the frame is shown, so its grids first appear already in
    // their stored order and widths.
    Carrega_Salva_Colunas_Frame(true, Frame, Pasta);
    if (QWidget *area = Frame->parentWidget()) {
        // The frame fills the client area and follows its size.
        QLayout *layout = area->layout();
        if (!layout) {
            auto *grid = new QGridLayout(area);
            grid->setContentsMargins(0, 0, 0, 0);
            layout = grid;
        }
        // The frame is added to the layout only once, so later switches find it already there. In
        // a grid layout every frame shares cell 0,0, which is why the frame being shown is raised.
        if (layout->indexOf(Frame) < 0) {
            if (auto *grid = qobject_cast<QGridLayout *>(layout))
                grid->addWidget(Frame, 0, 0);
            else
                layout->addWidget(Frame);
        }
    }
    Frame->show();
    Frame->raise();
    // The title text comes from the frame's hint.
    if (Titulo)
        Titulo->setText(ui::hint(Frame));
    if (Botao) {
        // A checkable button is checked; any other button is held down instead, since it keeps no
        // checked state.
        if (Botao->isCheckable())
            Botao->setChecked(true);
        else
            Botao->setDown(true);
    }
}

void TFUtil_Frames::Carrega_Salva_Colunas_Frame(bool Carregar, QWidget *Frame, const QString &Pasta)
{
    // A blank folder turns both saving and loading off.
    if (!Frame || Pasta.trimmed().isEmpty())
        return;
    for (QTableView *grid : Frame->findChildren<QTableView *>()) {
        // Only grids of exactly the data grid class keep a layout file.
        if (!isDataGrid(grid))
            continue;
        // The folder is joined as given, so it must end in a separator: folder "cfg/", frame
        // "FrClientes" and grid "Grid1" give "cfg/FrClientes_Grid1.ini".
        const QString file = Pasta + Frame->objectName() + QLatin1Char('_') + grid->objectName() + QStringLiteral(".ini");
        if (Carregar) {
            // A missing file, or a file with an empty state, leaves the header as the grid built
            // it.
            if (!QFile::exists(file))
                continue;
            QSettings ini(file, QSettings::IniFormat);
            const QByteArray state = ini.value(QStringLiteral("Colunas/Estado")).toByteArray();
            if (!state.isEmpty())
                grid->horizontalHeader()->restoreState(state);
        } else {
            QAbstractItemModel *m = grid->model();
            // A model with a single column and an empty title is skipped, so that state never
            // overwrites a layout already stored.
            if (m && m->columnCount() == 1 && m->headerData(0, Qt::Horizontal).toString().isEmpty())
                continue;
            QSettings ini(file, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Colunas/Estado"), grid->horizontalHeader()->saveState());
        }
    }
}

// Clicks the first enabled button in the visible frame whose name matches Nome, ignoring case;
// nothing happens when there is no visible frame or no enabled match.
void TFUtil_Frames::Clica_Botao_Frame(const QString &Nome, QWidget *Principal)
{
    QWidget *frame = Frame_Visivel(Principal);
    if (!frame)
        return;
    for (ui::BitBtn *b : frame->findChildren<ui::BitBtn *>()) {
        if (b->objectName().compare(Nome, Qt::CaseInsensitive) == 0 && b->isEnabled()) {
            b->click();
            return;
        }
    }
}

QAction *TFUtil_Frames::Comando_Atualizar()
{
    // Searches every top-level window for an action with that object name and returns the first
    // one found, or null.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = w->findChild<QAction *>(QStringLiteral("Atualizarautomaticamente1")))
            return a;
    return nullptr;
}

void TFUtil_Frames::Clica_Atualizar()
{
    if (QAction *a = Comando_Atualizar())
        if (a->isEnabled())
            a->trigger();
}

// ---------------------------------------------------------------- read-only mode

void TFUtil_Frames::Carrega_Local_Config(QWidget *Form)
{
    // Tratamento_Somente_Leitura is an optional handler; when none is set, or there is no form,
    // nothing is done.
    if (Tratamento_Somente_Leitura && Form)
        Tratamento_Somente_Leitura(Form);
}

void TFUtil_Frames::Desabilita_Botoes_Alteracao(QWidget *Form)
{
    if (!Form)
        return;
    // Only buttons of exactly the BitBtn class with tag 2 are switched off, under the read-only
    // reason; buttons of derived kinds are left alone.
    for (ui::BitBtn *b : Form->findChildren<ui::BitBtn *>())
        if (b->metaObject() == &ui::BitBtn::staticMetaObject && ui::tag(b) == 2)
            ui::setOffFor(b, ui::kOffReadOnly, true);
}

// ---------------------------------------------------------------- list visuals

void TFUtil_Frames::Mostra_Busca(bool Mostrar, QWidget *Animacao, QWidget *Borda1, QWidget *Borda2, QWidget *Borda3,
                                 QWidget *Borda4)
{
    if (Animacao) {
        Animacao->setVisible(Mostrar);
        // When the indicator is hidden, a progress bar gets its range back to 0..1, which ends the
        // busy animation; a label that has a movie starts or stops it instead.
        if (auto *bar = qobject_cast<QProgressBar *>(Animacao))
            bar->setRange(0, Mostrar ? 0 : 1);  // 0..0 runs the busy animation
        else if (auto *label = qobject_cast<QLabel *>(Animacao); label && label->movie())
            Mostrar ? label->movie()->start() : label->movie()->stop();
        Animacao->raise();
    }
    for (QWidget *b : {Borda1, Borda2, Borda3, Borda4})
        if (b)
            b->setVisible(Mostrar);
    // Shown, it is painted at once, before the search blocks; no pass of the
    // event loop runs here (it would lay out and read rows of a list in the
    // middle of its reload). Hidden, it goes with the next paint, which
    // shows the list.
    if (Mostrar)
        for (QWidget *w : {Animacao, Borda1, Borda2, Borda3, Borda4})
            if (w && w->isVisible())
                w->repaint();
}

// ---------------------------------------------------------------- grids

void TFUtil_Frames::Grid_Upgrade(QTableView *Grid)
{
    if (!Grid)
        return;
    auto *dataGrid = qobject_cast<ui::DataGrid *>(Grid);
    // Tag 100 asks for sorting by clicking a column title. The FUtilTitulos property keeps the
    // connection from being made twice when Grid_Upgrade runs again on the same grid.
    if (dataGrid && ui::tag(Grid) == 100 && !Grid->property("FUtilTitulos").toBool()) {
        Grid->setProperty("FUtilTitulos", true);
        // The connection's context is the filter object, so the connection ends when this
        // TFUtil_Frames is destroyed.
        QObject::connect(dataGrid, &ui::DataGrid::titleClicked, m_grids.get(),
                         [this, dataGrid](const QString &campo) { Grid_TitleClick(dataGrid, campo); });
    }
    // The data grid zooms by itself; other table views get it here.
    if (!dataGrid && !Grid->property("FUtilZoom").toBool()) {
        Grid->setProperty("FUtilZoom", true);
        Grid->viewport()->installEventFilter(m_grids.get());
    }
    // A hint of "keypress", in any case, asks for type-ahead; the property makes sure the filter
    // is installed only once.
    if (!Grid->property("FUtilTypeAhead").toBool() && ui::hint(Grid).toLower() == QLatin1String("keypress")) {
        Grid->setProperty("FUtilTypeAhead", true);
        Grid->installEventFilter(m_grids.get());
    }
}

void TFUtil_Frames::Grid_Zoom(QTableView *Grid, bool Aumentar)
{
    QFont font = Grid->font();
    // Each step changes the size by 2 points, within 4 to 26: a size of 10 becomes 12, while 26
    // going up would give 28, which is refused and leaves the font unchanged.
    const int size = font.pointSize() + (Aumentar ? 2 : -2);
    if (size < 4 || size > 26)
        return;
    font.setPointSize(size);
    Grid->setFont(font);
}

void TFUtil_Frames::Grid_TitleClick(QTableView *Grid, const QString &Campo)
{
    db::QueryModel *model = modelOf(Grid);
    db::Query *q = queryOf(Grid);
    // Campo is written into the SQL text, so only a plain identifier is accepted; anything else
    // leaves the grid as it was.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!q || !ident.match(Campo).hasMatch())
        return;
    const int fieldIndex = q->fieldIndex(Campo);
    // Names the query does not have are refused, and so are calculated fields.
    if (fieldIndex < 0 || q->field(fieldIndex).isCalculated())
        return;
    // The grid is closed and reopened around the reload only when this object is also a TFUtil.
    auto *util = dynamic_cast<TFUtil *>(this);
    Grid->horizontalHeader()->setSortIndicatorShown(false);
    if (util)
        util->Abre_Fecha_Grid(Grid, false);
    QString marca = QStringLiteral("desc");
    const QStringList lines = q->sqlLines();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(QLatin1String("order by"), Qt::CaseInsensitive))
            continue;
        // The direction toggles on the current line: "order by nome desc" with Campo "Nome"
        // becomes asc, and anything else becomes desc. So the first click on a column sorts
        // descending and the next one ascending.
        marca = lines.at(i).trimmed().toLower() == QStringLiteral("order by ") + Campo.toLower() + QStringLiteral(" desc")
                    ? QStringLiteral("asc")
                    : QStringLiteral("desc");
        // Every line containing "order by" is rewritten; SQL without such a line is left
        // unchanged.
        q->setSqlLine(i, QStringLiteral("order by ") + Campo + QLatin1Char(' ') + marca);
    }
    // Ordenacao records the field and direction last chosen, for example "Nome asc".
    Grid->setProperty("Ordenacao", Campo + QLatin1Char(' ') + marca);
    // Closing, preparing and reopening in this order makes the rewritten SQL take effect.
    q->close();
    TFUtil::Prepara(q);
    TFUtil::Abre(q);
    if (util)
        util->Abre_Fecha_Grid(Grid, true);
    // The column is looked up after the reopen, because the model may place the field elsewhere; a
    // field that is not shown gets no indicator.
    const int column = columnOfField(model, q->fieldIndex(Campo));
    if (column >= 0) {
        Grid->horizontalHeader()->setSortIndicatorShown(true);
        Grid->horizontalHeader()->setSortIndicator(column, marca == QLatin1String("desc") ? Qt::DescendingOrder
                                                                                          : Qt::AscendingOrder);
    }
}

QObject *TFUtil_Frames::Timer_Busca() const { return &m_grids->timer; }

// Ends the typing burst, so the next key starts a fresh prefix.
void TFUtil_Frames::Timer_BuscaTimer() { m_grids->timer.stop(); }

void TFUtil_Frames::Grid_KeyPress(QTableView *Grid, const QString &Texto)
{
    db::QueryModel *model = modelOf(Grid);
    db::Query *q = queryOf(Grid);
    // Needs an open, non-empty query and at least one column, because the search runs on the field
    // of the first column.
    if (!q || !model || !q->active() || q->isEmpty() || model->columnCount() == 0)
        return;
    const bool rajada = m_grids->timer.isActive();
    if (!rajada) {
        // The grid's hint holds the typed prefix. A key outside a burst clears it and starts the
        // one-second window.
        ui::setHint(Grid, QString());
        m_grids->timer.start();
    }
    // Keys typed within the window build one prefix: s, a, o typed inside one second search for
    // "sao", while a key after the window starts over with that key alone.
    const QString prefixo = ui::hint(Grid) + Texto;
    ui::setHint(Grid, prefixo);
    const QString campo = q->field(model->fieldOfColumn(0)).fieldName();
    // Within a burst the current row is tried first, so lengthening a prefix that still matches
    // keeps the same row. A fresh key starts after the current row, so typing the same letter
    // again moves on to the next match.
    const int row = Procura_Prefixo(q, campo, prefixo, rajada);
    if (row >= 0)
        Posiciona_Grid(Grid, q, row);
}

// Returns the 0-based row whose value in Campo starts with Prefixo, ignoring case, or -1. The
// search runs down from the current position and then wraps to the top.
int TFUtil_Frames::Procura_Prefixo(db::Query *Query, const QString &Campo, const QString &Prefixo, bool Incluir_Atual)
{
    if (!Query || !Query->active() || Query->isEmpty() || Prefixo.isEmpty())
        return -1;
    const int col = Query->fieldIndex(Campo);
    if (col < 0)
        return -1;
    auto matches = [&](int row) {
        return Query->valueAt(row, col).toString().startsWith(Prefixo, Qt::CaseInsensitive);
    };
    // recNo is 1-based: at record 5 the current row is 4, and the scan begins at row 5, or at row
    // 4 when Incluir_Atual is set.
    const int current = Query->recNo() - 1 - (Incluir_Atual ? 1 : 0);
    for (int row = current + 1;; ++row) {
        // Rows are fetched one at a time as the scan reaches them, so a prefix with no match
        // further down reads the rest of the result set before the search wraps.
        Query->fetchTo(row + 1);
        if (row >= Query->fetchedCount())
            break;
        if (matches(row))
            return row;
    }
    // The wrap covers rows 0 through current, bounded by the rows already fetched.
    for (int row = 0; row <= current && row < Query->fetchedCount(); ++row)
        if (matches(row))
            return row;
    return -1;
}

void TFUtil_Frames::Posiciona_Grid(QTableView *Grid, db::Query *Query, int Linha)
{
    // A data grid bound to this same query follows the query's record, so moving the record and
    // syncing the grid is enough.
    if (auto *dg = qobject_cast<ui::DataGrid *>(Grid); dg && Query && dg->query() == Query) {
        Query->setRecNo(Linha + 1);  // the grid follows its query
        dg->syncFromQuery();
        return;
    }
    if (Grid) {
        if (QAbstractItemModel *m = Grid->model()) {
            // Other models may fetch lazily, so rows are fetched until Linha exists or no more
            // rows are left.
            while (m->rowCount() <= Linha && m->canFetchMore({}))
                m->fetchMore({});
            // Keeps the current column, or uses column 0 when there is no current index.
            const int column = std::max(0, Grid->currentIndex().column());
            if (Linha < m->rowCount())
                Grid->setCurrentIndex(m->index(Linha, column));
        }
    }
    // The query's record is moved to the same row (1-based), unless it is already there.
    if (Query && Query->recNo() != Linha + 1)
        Query->setRecNo(Linha + 1);
}

// Matches the display label exactly and with case; the first matching field wins, and no match
// gives an empty name.
QString TFUtil_Frames::Get_FieldName_By_DisplayName(const QString &Rotulo, db::Query *Query)
{
    if (!Query)
        return QString();
    for (int i = 0; i < Query->fieldCount(); ++i) {
        const db::Field f = Query->field(i);
        if (f.displayLabel() == Rotulo)
            return f.fieldName();
    }
    return QString();
}

void TFUtil_Frames::Carrega_Colunas_Grid_Conforme_Arquivo(const QString &Arquivo, QTableView *Grid, db::Query *Query)
{
    if (!Grid || !Query)
        return;
    QHeaderView *header = Grid->horizontalHeader();
    // Puts every section back at its logical position before any change, so the new order starts
    // from the query's own field order.
    auto natural = [&] {
        for (int i = 0; i < header->count(); ++i)
            header->moveSection(header->visualIndex(i), i);
    };
    // The default rule: a field is shown only when its tag is 1.
    auto byTag = [&] {
        for (int i = 0; i < Query->fieldCount(); ++i) {
            const QString name = Query->field(i).fieldName();
            Query->fieldMeta(name).visible = Query->fieldMeta(name).tag == 1;
        }
    };
    auto reset = [&] { resetGrid(Grid); };
    natural();
    try {
        // Without a file, the tag defaults apply.
        if (!QFile::exists(Arquivo)) {
            byTag();
            reset();
            return;
        }
        const QStringList labels = readLabels(Arquivo);
        // With a file, every field is hidden first, and then only the fields named in the file are
        // shown.
        for (int i = 0; i < Query->fieldCount(); ++i)
            Query->fieldMeta(Query->field(i).fieldName()).visible = false;
        QStringList order;
        for (const QString &label : labels) {
            const QString name = Get_FieldName_By_DisplayName(label, Query);
            // Labels that name no field are skipped, and so are repeats, so the first mention in
            // the file fixes a field's place.
            if (name.isEmpty() || order.contains(name))
                continue;
            Query->fieldMeta(name).visible = true;
            order << name;
        }
        // The grid is rebuilt from the new visibility before any column is moved.
        reset();
        db::QueryModel *model = modelOf(Grid);
        if (!model)
            return;
        // Moves each listed field to the position of its line: a file with "Cidade" and then
        // "Nome" puts Cidade first and Nome second.
        for (int k = 0; k < order.size(); ++k) {
            const int logical = columnOfField(model, Query->fieldIndex(order.at(k)));
            if (logical >= 0)
                header->moveSection(header->visualIndex(logical), k);
        }
    } catch (const std::exception &) {
        // Any exception in the steps above, including an unreadable file, falls back to the
        // natural order and the tag defaults.
        natural();
        byTag();
        reset();
    }
}
