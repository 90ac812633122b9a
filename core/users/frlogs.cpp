/*
 * Shows the audit log in a grid filtered by table, record, user name and a date range, sortable by
 * clicking column titles and exportable to an .xls sheet. Atualiza_Lista rebuilds DmLogs->Qy_lista
 * from the filter fields and the sort state. That state lives in two hidden line edits:
 * marca_order changes it and colours the sorted title, while colunaOrdem and direcao read it back
 * limited to known values. Inicializa runs before the first listing, reopening the table list and
 * setting the start date. BtLimparClick clears everything behind the m_limpando guard and then
 * queries once.
 */
#include "core/users/frlogs.h"
#include "core/users/dmlogs.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFrLogs *FrLogs = nullptr;

namespace {

// The grid's columns in order, with the column each sorts by.
struct Coluna { const char *campo; const char *ordem; };
// Index i here is the value stored in EdColuna_order: campo names the grid field whose title is
// clicked and coloured, and ordem is the expression put after "order by", e.g. index 3 sorts by
// U.NOME.
const Coluna Colunas[] = {
    {"DATA_HORA", "L.DATA_HORA"}, {"TABELA", "L.TABELA"}, {"REGISTRO", "L.REGISTRO"}, {"NOME", "U.NOME"}};
// Must match the number of entries in Colunas, as colunaOrdem and GridTitleClick use it as the
// bound.
constexpr int NColunas = 4;

// Function-local static holding the file chooser set by Define_Escolha_Arquivo; while it is empty,
// BtSalvar_XLSClick opens the save dialog.
std::function<QString()> &escolha()
{
    static std::function<QString()> e;
    return e;
}

} // namespace

void TFrLogs::Define_Escolha_Arquivo(std::function<QString()> Escolha) { escolha() = std::move(Escolha); }

TFrLogs::TFrLogs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrLogs"));
    ui::setTag(this, 1);
    ui::setHint(this, QStringLiteral("Log"));
    auto *layout = new QVBoxLayout(this);

    GbPesquisa = new QGroupBox(QStringLiteral(" Pesquisa Seletiva "), this);
    GbPesquisa->setObjectName(QStringLiteral("GbPesquisa"));
    auto *pesq = new QGridLayout(GbPesquisa);
    EdTabela = new ui::LookupCombo(GbPesquisa);
    EdTabela->setObjectName(QStringLiteral("EdTabela"));
    if (DmLogs)
        EdTabela->setLookupSource(&DmLogs->Qy_tabelas, QStringLiteral("TABELA"), QStringLiteral("TABELA"));
    EdRegistro = new QLineEdit(GbPesquisa);
    EdRegistro->setObjectName(QStringLiteral("EdRegistro"));
    EdUsuario = new QLineEdit(GbPesquisa);
    EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
    edde = new ui::DateEdit(GbPesquisa);
    edde->setObjectName(QStringLiteral("edde"));
    edate = new ui::DateEdit(GbPesquisa);
    edate->setObjectName(QStringLiteral("edate"));
    pesq->addWidget(new QLabel(QStringLiteral("Cadastro:"), GbPesquisa), 0, 0);
    pesq->addWidget(EdTabela, 0, 1);
    pesq->addWidget(new QLabel(QStringLiteral("Registro:"), GbPesquisa), 0, 2);
    pesq->addWidget(EdRegistro, 0, 3);
    pesq->addWidget(new QLabel(QStringLiteral("Usuário:"), GbPesquisa), 0, 4);
    pesq->addWidget(EdUsuario, 0, 5);
    pesq->addWidget(new QLabel(QStringLiteral("Data:"), GbPesquisa), 1, 0);
    pesq->addWidget(edde, 1, 1);
    pesq->addWidget(new QLabel(QStringLiteral("Até:"), GbPesquisa), 1, 2);
    pesq->addWidget(edate, 1, 3);
    BtPesquisar = new ui::BitBtn(QStringLiteral("Pesquisar (F5)"), GbPesquisa);
    BtPesquisar->setObjectName(QStringLiteral("BtPesquisar"));
    BtLimpar = new ui::BitBtn(QStringLiteral("Limpar"), GbPesquisa);
    BtLimpar->setObjectName(QStringLiteral("BtLimpar"));
    BtSalvar_XLS = new ui::BitBtn(QStringLiteral("Exportar para XLS"), GbPesquisa);
    BtSalvar_XLS->setObjectName(QStringLiteral("BtSalvar_XLS"));
    pesq->addWidget(BtPesquisar, 1, 4);
    pesq->addWidget(BtLimpar, 1, 5);
    pesq->addWidget(BtSalvar_XLS, 1, 6);
    // Hidden sort state, cleared with the search fields.
    EdColuna_order = new QLineEdit(QStringLiteral("0"), GbPesquisa);
    EdColuna_order->setObjectName(QStringLiteral("EdColuna_order"));
    EdColuna_order->hide();
    EdAsc_Desc = new QLineEdit(GbPesquisa);
    EdAsc_Desc->setObjectName(QStringLiteral("EdAsc_Desc"));
    EdAsc_Desc->hide();
    layout->addWidget(GbPesquisa);

    GbListagem = new QGroupBox(QStringLiteral(" Listagem  "), this);
    GbListagem->setObjectName(QStringLiteral("GbListagem"));
    auto *lista = new QGridLayout(GbListagem);
    Grid = new ui::DataGrid(GbListagem);
    Grid->setObjectName(QStringLiteral("Grid"));
    if (DmLogs)
        Grid->setQuery(&DmLogs->Qy_lista);
    // EdTexto shares the grid's cell and starts hidden and disabled; it and lbtotal are handed to
    // SQL_Open_Qy_Lista along with the grid.
    EdTexto = new QPlainTextEdit(GbListagem);
    EdTexto->setObjectName(QStringLiteral("EdTexto"));
    EdTexto->setEnabled(false);
    EdTexto->hide();
    lista->addWidget(Grid, 0, 0);
    lista->addWidget(EdTexto, 0, 0);
    layout->addWidget(GbListagem, 1);

    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Total:     "), this));
    lbtotal = new QLabel(this);
    lbtotal->setObjectName(QStringLiteral("lbtotal"));
    rodape->addWidget(lbtotal);
    rodape->addStretch(1);
    layout->addLayout(rodape);

    // The filter fields and the grid go through eventFilter, which turns Enter in a filter field
    // into a search.
    for (QWidget *w : {static_cast<QWidget *>(EdTabela), static_cast<QWidget *>(EdRegistro),
                       static_cast<QWidget *>(EdUsuario), static_cast<QWidget *>(edde), static_cast<QWidget *>(edate),
                       static_cast<QWidget *>(Grid)})
        w->installEventFilter(this);

    connect(BtPesquisar, &QPushButton::clicked, this, ui::guarded(this, &TFrLogs::Atualiza_Lista));
    connect(BtLimpar, &QPushButton::clicked, this, ui::guarded(this, &TFrLogs::BtLimparClick));
    connect(BtSalvar_XLS, &QPushButton::clicked, this, ui::guarded(this, &TFrLogs::BtSalvar_XLSClick));
    connect(Grid, &ui::DataGrid::titleClicked, this, &TFrLogs::GridTitleClick);
    // Choosing a table in the combo searches at once, without Pesquisar.
    connect(EdTabela, QOverload<int>::of(&QComboBox::activated), this, ui::guarded([this] { Atualiza_Lista(); }));
}

// Anything other than an integer 0 to 3 falls back to column 0: "2" gives 2, while "7" or "" gives
// 0 (DATA_HORA).
int TFrLogs::colunaOrdem() const
{
    // Only a known column index is ever put into the statement.
    bool ok = false;
    const int c = EdColuna_order->text().toInt(&ok);
    return ok && c >= 0 && c < NColunas ? c : 0;
}

// Only "asc" or "desc" pass; anything else yields an empty direction, so the order clause ends in
// a space and the database's default ascending order applies.
QString TFrLogs::direcao() const
{
    const QString d = EdAsc_Desc->text();
    return d == QLatin1String("asc") || d == QLatin1String("desc") ? d : QString();
}

void TFrLogs::Inicializa()
{
    // An empty start date becomes the first day of the current month, so the first listing shows
    // only this month's entries; a date already set is kept.
    if (edde->isEmpty())
        edde->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    FUtil->Reabre_Query(&DmLogs->Qy_tabelas);
    EdTabela->refresh();
    // -1 changes no sort state and only repaints the title colour for the state already held.
    marca_order(-1);
    Atualiza_Lista();
    Grid->setFocus();
}

void TFrLogs::Atualiza_Lista()
{
    // Set while BtLimparClick clears the fields, so changes made by the clearing do not query on
    // half-cleared filters; BtLimparClick queries once at its end.
    if (m_limpando)
        return;
    db::Query &q = DmLogs->Qy_lista;
    // Typed text travels as bound parameters, so a quote is just a character.
    QString filtro;
    QList<QPair<QString, QVariant>> valores;
    if (EdTabela->hasValue() && !EdTabela->displayText().isEmpty()) {
        filtro += QStringLiteral(" and l.tabela = :f_tabela");
        valores.append({QStringLiteral("f_tabela"), EdTabela->displayText()});
    }
    if (!EdRegistro->text().isEmpty()) {
        filtro += QStringLiteral(" and l.registro like :f_registro");
        // Registro and user name match anywhere in the text: typing 12 finds records 12, 112 and
        // 120.
        valores.append({QStringLiteral("f_registro"), QStringLiteral("%") + EdRegistro->text() + QStringLiteral("%")});
    }
    if (!EdUsuario->text().isEmpty()) {
        filtro += QStringLiteral(" and u.nome like :f_usuario");
        valores.append({QStringLiteral("f_usuario"), QStringLiteral("%") + EdUsuario->text() + QStringLiteral("%")});
    }
    if (edde->date().isValid()) {
        filtro += QStringLiteral(" and l.DATA_HORA >= :f_de");
        // The range is inclusive by day: the start date counts from 00:00:00 and the end date up
        // to 23:59:59, so entries made on the end date are listed.
        valores.append({QStringLiteral("f_de"), QDateTime(edde->date(), QTime(0, 0, 0))});
    }
    if (edate->date().isValid()) {
        filtro += QStringLiteral(" and l.DATA_HORA <= :f_ate");
        valores.append({QStringLiteral("f_ate"), QDateTime(edate->date(), QTime(23, 59, 59))});
    }
    // E.g. column 3 with "desc" gives "order by U.NOME desc"; the column expression comes from
    // Colunas, never from typed text.
    const QString ordem = QStringLiteral("order by ") + QString::fromLatin1(Colunas[colunaOrdem()].ordem) +
                          QStringLiteral(" ") + direcao();
    // Closed before its SQL line and parameters change; the parameters are bound only after the
    // line that names them is set.
    q.close();
    q.setSqlLine(3, filtro);
    for (const auto &v : valores)
        q.setParam(v.first, v.second);
    FUtil->SQL_Open_Qy_Lista(QStringLiteral("COD_LOG"), {filtro}, ordem, &q, {3}, 4, Grid, lbtotal, EdTexto);
    Grid->reset();
}

void TFrLogs::marca_order(int Coluna)
{
    const int anterior = colunaOrdem();
    if (Coluna >= 0) {
        // Clicking the sorted column again flips its direction, and a new column starts ascending.
        // From the initial state (column 0, no direction) the first click on DATA_HORA yields
        // desc, since the empty direction counts as not desc.
        if (Coluna == anterior)
            EdAsc_Desc->setText(direcao() != QLatin1String("desc") ? QStringLiteral("desc") : QStringLiteral("asc"));
        else
            EdAsc_Desc->setText(QStringLiteral("asc"));
        EdColuna_order->setText(QString::number(Coluna));
    }
    Grid->clearTitleStyles();
    const int atual = colunaOrdem();
    // With -1 and no direction (at start, or after Limpar) no title is coloured; otherwise the
    // sorted title is red for descending and green for ascending.
    if (Coluna >= 0 || !direcao().isEmpty())
        Grid->setTitleStyle(QString::fromLatin1(Colunas[atual].campo), true,
                            direcao() == QLatin1String("desc") ? QColor(255, 0, 0) : QColor(0, 128, 0));
}

void TFrLogs::GridTitleClick(const QString &Campo)
{
    // Titles are matched to Colunas ignoring case; a title not listed there neither changes the
    // sort nor requeries.
    for (int i = 0; i < NColunas; ++i)
        if (Campo.compare(QString::fromLatin1(Colunas[i].campo), Qt::CaseInsensitive) == 0) {
            marca_order(i);
            Atualiza_Lista();
            return;
        }
}

void TFrLogs::BtLimparClick()
{
    m_limpando = true;
    FUtil->Limpa_Frame(this);
    EdTabela->clear();
    // Puts the sort back to column 0 with no direction, the same as a new frame.
    EdColuna_order->setText(QStringLiteral("0"));
    EdAsc_Desc->clear();
    m_limpando = false;
    marca_order(-1);
    Atualiza_Lista();
}

bool TFrLogs::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Enter in a filter field searches and is consumed; in the grid it goes on to the
            // default handling.
            if (enter && watched != Grid) {
                Atualiza_Lista();
                return true;
            }
            // Delete or Backspace in the table combo is consumed after Fecha_Combos, so it never
            // reaches the combo itself.
            if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) && watched == EdTabela) {
                FUtil->Fecha_Combos(EdTabela);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    });
}

void TFrLogs::BtSalvar_XLSClick()
{
    db::Query &q = DmLogs->Qy_lista;
    // Nothing to export when the list is closed or has no rows, and no file is chosen then.
    if (!q.active() || q.isEmpty())
        return;
    // The chooser set by Define_Escolha_Arquivo is used instead of the dialog; an empty name means
    // cancelled, and nothing is written.
    const QString arquivo = escolha() ? escolha()()
                                      : ui::saveFileName(this, QString(), QString(), QStringLiteral("Arquivo Excel (*.xls)"));
    if (arquivo.isEmpty())
        return;
    QString nome = arquivo;
    // "log" becomes "log.xls", while "LOG.XLS" is kept as typed.
    if (!nome.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        nome += QStringLiteral(".xls");

    QStringList campos;
    // The sheet takes the grid's columns in the grid's order; row 0 holds each field's display
    // label and the data start at row 1.
    for (int c = 0; c < Grid->model()->columnCount(); ++c)
        campos << Grid->fieldNameOfColumn(c);
    sheet::XlsWriter planilha(QStringLiteral("Log"));
    for (int c = 0; c < campos.size(); ++c)
        planilha.setText(0, c, q.field(campos.at(c)).displayLabel());
    // The grid stays hidden while the cursor walks every row. The record it was on is restored
    // afterwards, so the selection returns to the same row.
    Grid->hide();
    const int atual = q.recNo();
    int linha = 1;
    for (q.first(); !q.eof(); q.next(), ++linha) {
        for (int c = 0; c < campos.size(); ++c) {
            const db::Field f = q.field(campos.at(c));
            QString texto;
            // Date-times are written in one fixed month/day/year pattern with seconds, and null
            // ones as empty cells; every other type uses the field's display format.
            if (f.dataType() == db::FieldType::DateTime)
                texto = f.isNull() ? QString() : f.asDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            else
                texto = db::displayText(f.value(), f.meta().displayFormat);
            planilha.setText(linha, c, texto);
        }
    }
    q.setRecNo(atual);
    Grid->show();
    QString erro;
    // A failed save reports the file name and the writer's error text; the success message appears
    // only after a save that worked.
    if (!planilha.save(nome, &erro)) {
        ui::Messages::error(QStringLiteral("Não foi possível salvar o arquivo ") + nome + QStringLiteral(".\n") + erro);
        return;
    }
    ui::Messages::information(QStringLiteral("Arquivo salvo com sucesso."));
}
