/*
 * Builds and runs the family's list frame: a search box whose fields members add, option buttons,
 * a grid sharing one cell with a message box and a progress bar, and a total. Inicializa attaches
 * the member's query to the grid and loads it. Atualiza_Lista reopens the query with the member's
 * filter, shows either the grid or a no-results text, and may leave the total to a deferred count.
 * Novo and Abrir open the member's dialog through Carrega_Campos, and Excluir deletes through
 * SQL_Del. An event filter on the grid and the search fields turns keys into these commands, into
 * searches and into incremental search.
 */
#include "core/family/listframe.h"
#include "core/shell/dmdb.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

const char *const kSemResultados = " A pesquisa foi concluída; não há resultados a serem exibidos.";

// Makes a one-pixel grey line, hidden at first. The four lines around the grid are handed to
// FUtil->Mostra_Busca along with the progress bar Busca.
QFrame *borda(QWidget *parent, const char *name, bool horizontal)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setStyleSheet(QStringLiteral("background-color: #808080;"));
    if (horizontal)
        f->setFixedHeight(1);
    else
        f->setFixedWidth(1);
    f->hide();
    return f;
}

} // namespace

TFrLista::TFrLista(QWidget *parent) : QWidget(parent)
{
    ui::setTag(this, 1);
    // The frame starts hidden; showing it later goes through setVisible, which first fits the
    // option box.
    hide();

    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    m_topo = topo;

    GbPesquisa = new QGroupBox(QStringLiteral(" Pesquisa "), this);
    GbPesquisa->setObjectName(QStringLiteral("GbPesquisa"));
    auto *pesquisa = new QHBoxLayout(GbPesquisa);
    m_campos = new QHBoxLayout;
    pesquisa->addLayout(m_campos, 1);
    BtPesquisar = new ui::BitBtn(QStringLiteral("Pesquisar"), GbPesquisa);
    BtPesquisar->setObjectName(QStringLiteral("BtPesquisar"));
    BtLimpar = new ui::BitBtn(QStringLiteral("Limpar Pesquisa"), GbPesquisa);
    BtLimpar->setObjectName(QStringLiteral("BtLimpar"));
    pesquisa->addWidget(BtPesquisar);
    pesquisa->addWidget(BtLimpar);

    GbOpcoes = new QGroupBox(QStringLiteral(" Opções "), this);
    GbOpcoes->setObjectName(QStringLiteral("GbOpcoes"));
    m_botoes = new QHBoxLayout(GbOpcoes);
    btinserir = Adiciona_Botao(QStringLiteral("Novo"), QStringLiteral("btinserir"), true);
    BtAlterar = Adiciona_Botao(QStringLiteral("Abrir"), QStringLiteral("BtAlterar"), false);
    BtExcluir = Adiciona_Botao(QStringLiteral("Excluir"), QStringLiteral("BtExcluir"), true);

    topo->addWidget(GbPesquisa, 1);
    topo->addWidget(GbOpcoes);
    layout->addLayout(topo);

    GbListagem = new QGroupBox(QStringLiteral(" Listagem "), this);
    GbListagem->setObjectName(QStringLiteral("GbListagem"));
    auto *listagem = new QVBoxLayout(GbListagem);
    PaListagem = new QWidget(GbListagem);
    PaListagem->setObjectName(QStringLiteral("PaListagem"));
    listagem->addWidget(PaListagem);
    auto *camadas = new QGridLayout(PaListagem);
    camadas->setContentsMargins(0, 0, 0, 0);
    camadas->setSpacing(0);
    ShBordaTop = borda(PaListagem, "ShBordaTop", true);
    ShBordaBottom = borda(PaListagem, "ShBordaBottom", true);
    ShBordaLeft = borda(PaListagem, "ShBordaLeft", false);
    ShBordaRight = borda(PaListagem, "ShBordaRight", false);
    // The layout is a three-by-three grid: the borders take the outer rows and columns. grid,
    // EdTexto and Busca are stacked in the middle cell, and Atualiza_Lista chooses which of grid
    // and EdTexto shows.
    camadas->addWidget(ShBordaTop, 0, 0, 1, 3);
    camadas->addWidget(ShBordaBottom, 2, 0, 1, 3);
    camadas->addWidget(ShBordaLeft, 1, 0);
    camadas->addWidget(ShBordaRight, 1, 2);

    grid = new ui::DataGrid(PaListagem);
    grid->setObjectName(QStringLiteral("grid"));
    EdTexto = new QPlainTextEdit(PaListagem);
    EdTexto->setObjectName(QStringLiteral("EdTexto"));
    EdTexto->setEnabled(false);
    EdTexto->hide();
    Busca = new QProgressBar(PaListagem);
    Busca->setObjectName(QStringLiteral("Busca"));
    Busca->setTextVisible(false);
    Busca->setStyleSheet(QStringLiteral("background-color: white;"));
    Busca->hide();
    camadas->addWidget(grid, 1, 1);
    camadas->addWidget(EdTexto, 1, 1);
    camadas->addWidget(Busca, 1, 1, Qt::AlignCenter);
    layout->addWidget(GbListagem, 1);

    auto *rodape = new QHBoxLayout;
    auto *total = new QLabel(QStringLiteral("Total:    "), this);
    total->setObjectName(QStringLiteral("LbTotal_Titulo"));
    lbtotal = new QLabel(this);
    lbtotal->setObjectName(QStringLiteral("lbtotal"));
    rodape->addWidget(total);
    rodape->addWidget(lbtotal);
    rodape->addStretch(1);
    layout->addLayout(rodape);

    Timer_Grid = new QTimer(this);
    Timer_Grid->setObjectName(QStringLiteral("Timer_Grid"));
    // Keys typed within one second of a burst's first key extend the same incremental search.
    // Tecla_Grid starts the timer only when it is idle, and the timeout stops it and clears the
    // text. Typing "A" and then "B" half a second later searches "A", then "AB"; a key after the
    // second has passed starts again from empty.
    Timer_Grid->setInterval(1000);
    connect(Timer_Grid, &QTimer::timeout, this, ui::guarded(this, &TFrLista::Timer_GridTimer));

    connect(BtPesquisar, &QPushButton::clicked, this, ui::guarded(this, &TFrLista::BtPesquisarClick));
    connect(BtLimpar, &QPushButton::clicked, this, ui::guarded(this, &TFrLista::BtLimparClick));
    connect(btinserir, &QPushButton::clicked, this, ui::guarded(this, &TFrLista::btinserirClick));
    connect(BtAlterar, &QPushButton::clicked, this, ui::guarded(this, &TFrLista::BtAlterarClick));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded(this, &TFrLista::BtExcluirClick));
    // A double-click follows the same rule as the button and does nothing while Abrir is disabled.
    connect(grid, &QAbstractItemView::doubleClicked, this, ui::guarded([this] {
        if (BtAlterar->isEnabled())
            BtAlterarClick();
    }));
    grid->installEventFilter(this);
    // "Abrir" and "Excluir" act on the current row: off while the list is empty.
    grid->addRowButton(BtAlterar);
    grid->addRowButton(BtExcluir);
}

TFrLista::~TFrLista() = default;

void TFrLista::setVisible(bool visible)
{
    // Before the main window's layout takes the frame's size into account.
    if (visible)
        arrumaOpcoes();
    QWidget::setVisible(visible);
}

// Moves the option box to a row of its own below the search box when the two side by side, with
// spacing and margins, are wider than the parent. For example, 500 + 6 + 300 + 9 + 9 = 824 against
// a parent 800 wide moves it. Once moved, indexOf no longer finds it in m_topo, so it stays below.
void TFrLista::arrumaOpcoes()
{
    auto *coluna = static_cast<QBoxLayout *>(layout());
    if (!parentWidget() || m_topo->indexOf(GbOpcoes) < 0)
        return;
    const QMargins margens = coluna->contentsMargins();
    const int largura = GbPesquisa->minimumSizeHint().width() + m_topo->spacing() +
                        GbOpcoes->minimumSizeHint().width() + margens.left() + margens.right();
    if (largura <= parentWidget()->width())
        return;
    m_topo->removeWidget(GbOpcoes);
    coluna->insertWidget(1, GbOpcoes);
}

QLineEdit *TFrLista::Adiciona_Campo_Pesquisa(const QString &Rotulo, const QString &Nome, bool Maiusculo)
{
    auto *label = new QLabel(Rotulo, GbPesquisa);
    auto *edit = new QLineEdit(GbPesquisa);
    edit->setObjectName(Nome);
    label->setBuddy(edit);
    if (Maiusculo)
        Maiusculas(edit);
    m_campos->addWidget(label);
    m_campos->addWidget(edit, 1);
    Registra_Campo_Pesquisa(edit);
    return edit;
}

void TFrLista::Registra_Campo_Pesquisa(QWidget *Campo)
{
    ui::setTag(Campo, 0);
    // Tag 0 is the one BtLimparClick clears through Limpa_Componentes_Tag; the CampoPesquisa
    // property lets eventFilter turn Enter in this field into a search.
    Campo->setProperty("CampoPesquisa", true);
    Campo->installEventFilter(this);
}

ui::BitBtn *TFrLista::Adiciona_Botao(const QString &Texto, const QString &Nome, bool Altera_Dados)
{
    auto *b = new ui::BitBtn(Texto, GbOpcoes);
    b->setObjectName(Nome);
    // Novo and Excluir get tag 2, as the dialog's btconfirmar does; Abrir does not.
    if (Altera_Dados)
        ui::setTag(b, 2);
    m_botoes->addWidget(b);
    return b;
}

bool TFrLista::Tem_Registros() const
{
    return Qy_Lista_Frame && Qy_Lista_Frame->active() && !Qy_Lista_Frame->isEmpty();
}

int TFrLista::Codigo_Atual() const
{
    // Also returns -1 when the query is missing, closed or empty.
    if (!Tem_Registros())
        return -1;
    // A row with no key (left empty by a list that shrank under it) is no
    // record a command may act on.
    const db::Field chave = Qy_Lista_Frame->field(Campo_Chave());
    return chave.isNull() ? -1 : chave.asInteger();
}

void TFrLista::Inicializa()
{
    Qy_Lista_Frame = Query_Lista();
    // The query is set on the grid only when it has changed, so calling Inicializa again does not
    // attach it anew.
    if (grid->query() != Qy_Lista_Frame)
        grid->setQuery(Qy_Lista_Frame);
    FUtil->Grid_Upgrade(grid);
    Atualiza_Lista();
    FUtil->Focus_Component(grid);
}

void TFrLista::Atualiza_Lista()
{
    if (!Qy_Lista_Frame)
        Qy_Lista_Frame = Query_Lista();
    // Each reload gets its own number, so Conta_Total drops a deferred count scheduled by an
    // earlier reload.
    ++m_recargas;
    // The focused widget is remembered and given the focus back after the grid has been closed and
    // reopened.
    QWidget *foco = window()->focusWidget();
    FUtil->Abre_Fecha_Grid(grid, false);
    FUtil->Mostra_Busca(true, Busca, ShBordaTop, ShBordaBottom, ShBordaRight, ShBordaLeft);

    const Filtro filtro = Monta_Filtro();
    // The values go in with the filter's line, so the row the user was on is
    // still known to the reload whatever the search.
    int total = 0;
    try {
        // A filter's own order overrides Ordem(). A negative total leaves the count to Conta_Total
        // after the reload.
        total = FUtil->SQL_Open_Qy_Lista(Campo_Chave(), {filtro.Texto}, filtro.Ordem.isEmpty() ? Ordem() : filtro.Ordem,
                                         Qy_Lista_Frame, {Linha_Filtro()}, Linha_Ordem(), nullptr, nullptr, nullptr,
                                         !Total_Depois(), filtro.Parametros, Linha_Colunas());
    } catch (...) {
        FUtil->Mostra_Busca(false, Busca, ShBordaTop, ShBordaBottom, ShBordaRight, ShBordaLeft);
        // A failed reload (a lost connection, a refused search) must not
        // leave the grid frozen: it shows what the query holds now.
        FUtil->Abre_Fecha_Grid(grid, true);
        throw;
    }
    // For example, 42 shows "42   ", while -1 shows "...   " until Conta_Total replaces it.
    lbtotal->setText(total >= 0 ? QString::number(total) + QStringLiteral("   ") : QStringLiteral("...   "));
    FUtil->Mostra_Busca(false, Busca, ShBordaTop, ShBordaBottom, ShBordaRight, ShBordaLeft);
    // With no rows, the grid is hidden and EdTexto shows kSemResultados instead.
    if (Tem_Registros()) {
        FUtil->Abre_Fecha_Texto(EdTexto, false);
        FUtil->Abre_Fecha_Grid(grid, true);
        grid->syncFromQuery();
        grid->show();
        grid->raise();
    } else {
        grid->hide();
        FUtil->Abre_Fecha_Texto(EdTexto, true, QString::fromUtf8(kSemResultados));
    }
    if (foco)
        FUtil->Focus_Component(foco);
    // The total of a long list is counted once the event loop has painted
    // its first screen.
    if (total < 0)
        QTimer::singleShot(0, this, ui::guarded([this, recarga = m_recargas] { Conta_Total(recarga); }));
}

void TFrLista::Conta_Total(int Recarga)
{
    // A reload since then counts its own list.
    if (Recarga != m_recargas || !Qy_Lista_Frame || !Qy_Lista_Frame->active())
        return;
    // Counts on the query already open, with the same order and column lines the reload used.
    const int total = FUtil->SQL_Conta_Qy_Lista(Campo_Chave(), Qy_Lista_Frame, Linha_Ordem(), Linha_Colunas());
    lbtotal->setText(QString::number(total) + QStringLiteral("   "));
}

void TFrLista::BtPesquisarClick() { Atualiza_Lista(); }

void TFrLista::BtLimparClick()
{
    FUtil->Limpa_Componentes_Tag(this, 0);
    Atualiza_Lista();
}

void TFrLista::btinserirClick()
{
    if (!btinserir->isEnabled())
        return;
    TFCad_Base *d = Dialogo();
    if (!d)
        return;
    // The arguments mean: not opened from another screen, cleared on show, inserting, no key.
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(d);
}

void TFrLista::BtAlterarClick()
{
    if (!Tem_Registros() || !BtAlterar->isEnabled())
        return;
    const int codigo = Codigo_Atual();
    // -1 is a row without a key; a true Recusa_Alteracao stops here, before the dialog is loaded.
    if (codigo == -1 || Recusa_Alteracao(codigo))
        return;
    TFCad_Base *d = Dialogo();
    if (!d)
        return;
    d->Carrega_Campos(false, false, false, codigo, QStringLiteral("Alterar"));
    Mostra_Modal(d);
}

void TFrLista::BtExcluirClick()
{
    if (!Tem_Registros() || !BtExcluir->isEnabled())
        return;
    const int codigo = Codigo_Atual();
    // Any key not above 0 stops the delete, a stricter check than Abrir's -1 test. After that, the
    // member's refusal, the user's confirmation and Exclui_Dependentes can each end it.
    if (codigo <= 0 || Recusa_Exclusao(codigo))
        return;
    if (!FUtil->Confirmar(QStringLiteral("Você realmente deseja excluir este registro?")))
        return;
    if (!Exclui_Dependentes(codigo))
        return;
    // One commit covers the dependent rows and the record; on a failure
    // SQL_Del rolls both back.
    FUtil->SQL_Del(true, Tabela(), codigo, TFUtil_Frames::Comando_Atualizar(), &DmDB->Trans_Up, true, true);
    FUtil->Focus_Component(grid);
}

void TFrLista::Timer_GridTimer()
{
    Timer_Grid->stop();
    Busca_Incremental.clear();
}

void TFrLista::Tecla_Grid(const QString &Texto)
{
    if (!Tem_Registros())
        return;
    // rajada tells Procura_Prefixo whether this key extends a running burst; a negative row leaves
    // the grid where it was.
    const bool rajada = Timer_Grid->isActive();
    if (!rajada)
        Timer_Grid->start();
    Busca_Incremental += Texto;
    const int linha = TFUtil_Frames::Procura_Prefixo(Qy_Lista_Frame, Campo_Nome(), Busca_Incremental, rajada);
    if (linha >= 0)
        TFUtil_Frames::Posiciona_Grid(grid, Qy_Lista_Frame, linha);
}

bool TFrLista::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // On the grid, Delete and Enter are consumed even when their button is disabled. A
        // printable key without Ctrl or Alt feeds the incremental search, and Backspace closes
        // combos and passes on. In a search field Enter runs the search; in other watched widgets,
        // Delete and Backspace close combos and pass through.
        if (watched == grid) {
            if (key == Qt::Key_Delete) {
                if (BtExcluir->isEnabled())
                    BtExcluirClick();
                return true;
            }
            if (enter) {
                if (BtAlterar->isEnabled())
                    BtAlterarClick();
                return true;
            }
            const QString text = ke->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                Tecla_Grid(text);
                return true;
            }
            if (key == Qt::Key_Backspace)
                FUtil->Fecha_Combos(grid);
            return false;
        }
        if (enter && watched->property("CampoPesquisa").toBool()) {
            Atualiza_Lista();
            return true;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            FUtil->Fecha_Combos(qobject_cast<QWidget *>(watched));
        return false;
    });
}
