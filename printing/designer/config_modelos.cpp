/*
 * Builds and runs the print-model designer: a menu, a tool bar, a stack of panels with one page
 * per object kind plus one for the margins, and the sheet widget Frimpressao1 that holds the
 * placed objects. Tool buttons set the sheet's current tool by their caption, and mostraPaineis
 * turns the stack to the selected object's kind and fills its fields. Edits in those fields go
 * back to the object through aplicaPainel and the sheet's Ajusta_* calls, while m_preenchendo
 * keeps a fill from being taken as an edit. abrir reads a model row and its object rows through
 * dmImpressao and keeps each object's stored state. Salvar writes only objects whose state
 * differs, and mostraRecusa reconciles a save that was refused because another workstation changed
 * the same rows.
 */
#include "printing/designer/config_modelos.h"
#include "core/session/pratica.h"
#include "core/session/sessao.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "printing/designer/abrir_modelo.h"
#include "printing/designer/frimpressao.h"
#include "printing/designer/objeto_folha.h"
#include "printing/dmimpressao.h"
#include "printing/models/campos_impressao.h"
#include "printing/models/qrimpressao.h"
#include "printing/preview/visualizacao.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/report/bandreport.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/rowbinding.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtDebug>
#include <QMenuBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <cmath>

// The one live designer. The constructor sets it, the destructor clears it only while it still
// points at that instance, and Abre_Designer_Modelos builds a new dialog only while it is null.
TFConfig_Modelos_Impressao *FConfig_Modelos_Impressao = nullptr;

// Gives the data folder used to find the empty-figure file. When unset, the constructor uses the
// file's bare name.
std::function<QString()> TFConfig_Modelos_Impressao::Pasta_Dados;

// Default font chooser, replaceable like Escolhe_Figura. It edits the model font in place and
// returns false on cancel, leaving the font untouched.
std::function<bool(report::Font &, QWidget *)> TFConfig_Modelos_Impressao::Escolhe_Fonte =
    [](report::Font &fonte, QWidget *pai) {
        bool ok = false;
        const QFont f = ui::chooseFont(&ok, report::qtFont(fonte), pai);
        if (!ok)
            return false;
        fonte.family = f.family();
        // QFont::pointSizeF is -1 for a font sized in pixels; such a choice keeps the old size.
        // For example, an old size of 10 with a pixel-sized pick stays 10.
        fonte.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : fonte.pointSize;
        fonte.bold = f.bold();
        fonte.italic = f.italic();
        fonte.underline = f.underline();
        fonte.strikeOut = f.strikeOut();
        return true;
    };

// Default picture chooser. BtAbrir_FiguraClick reads an empty path from it as a cancel.
std::function<QString(QWidget *)> TFConfig_Modelos_Impressao::Escolhe_Figura = [](QWidget *pai) {
    return ui::openFileName(pai, QStringLiteral("Localizar Figura"),
                            QStringLiteral("Figuras (*.jpg *.jpeg *.bmp *.png *.gif);;Todos os arquivos (*)"));
};

namespace {

// Shared by perguntaSalvar and FormClose, so the window asks the same question on every path that
// can drop changes.
const QString kSalvarAlteracoes = QStringLiteral("Você deseja salvar as alterações?");

// Creates an integer spin editor clamped to the given range. The range bounds every value a panel
// can hand to an object; for example, margins are 0 to 40 and positions are -2000 to 3000.
ui::SpinEdit *spin(const QString &nome, int minimo, int maximo)
{
    auto *s = new ui::SpinEdit;
    s->setObjectName(nome);
    s->setMinValue(minimo);
    s->setMaxValue(maximo);
    s->setFixedWidth(56);
    return s;
}

// Panel fields are filled from the object; setting what they already show
// would move the caret of the field being typed in.
void mostra(ui::SpinEdit *s, int v)
{
    // A field that was cleared is rewritten even when its number matches. For example, an empty
    // field reading 0 with the object at left 0 gets 0 shown again.
    if (s->asInteger() != v || s->text().isEmpty())
        s->setValue(v);
}

// Writes the text only when it differs, which leaves the caret of EdTexto in place while the user
// types.
void mostra(QLineEdit *e, const QString &t)
{
    if (e->text() != t)
        e->setText(t);
}

QLabel *rotulo(const QString &texto) { return new QLabel(texto); }

} // namespace

TFConfig_Modelos_Impressao::TFConfig_Modelos_Impressao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConfig_Modelos_Impressao"));
    setWindowTitle(QStringLiteral("Configuração do Modelo de Impressão"));
    // Set before any panel is built. The destructor undoes it only for this same instance.
    FConfig_Modelos_Impressao = this;

    // Zero margins let the menu bar, tool bar, panel stack, sheet and status line run edge to
    // edge, in the order they are added below.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    // Parented at once, so the dialog owns the sheet before the layout takes it.
    Frimpressao1 = new TFrImpressao;
    Frimpressao1->setParent(this);
    montaMenus();
    lay->setMenuBar(Menu);
    // montaBarra adds the tool bar to this layout itself. It must therefore run after the layout
    // exists and before the panel stack is added, so the bar sits above the panels.
    montaBarra();
    montaPaineis();
    lay->addWidget(Paineis);
    // Stretch factor 1 gives the sheet all the height the fixed-height rows leave.
    lay->addWidget(Frimpressao1, 1);
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFrameShape(QFrame::Panel);
    Status->setFrameShadow(QFrame::Sunken);
    lay->addWidget(Status);

    // Tools travel as button captions. BtSelecionarClick stores the caption in the sheet's
    // Ferramenta, and this maps a word from the sheet back to its button. Renaming a tool button
    // changes the tool word the sheet receives.
    Frimpressao1->Muda_Ferramenta = [this](const QString &palavra) {
        for (ui::SpeedButton *b : {BtSelecao, BtTexto, BtBanco, BtEspaco, BtLinha, BtFigura})
            if (b->text() == palavra)
                BtSelecionarClick(b);
    };
    // Gives the sheet the field a new database-text object starts with. When nothing is chosen it
    // picks the first entry; with an empty list it returns an empty string.
    Frimpressao1->Campo_Escolhido = [this] {
        if (CbCampo->currentText().isEmpty() && CbCampo->count() > 0)
            CbCampo->setCurrentIndex(0);
        return CbCampo->currentText();
    };
    // The data folder is joined to the file name as it is, so Pasta_Dados must return a path that
    // already ends in a separator.
    Frimpressao1->Arquivo_Figura_Vazia = (Pasta_Dados ? Pasta_Dados() : QString()) + QStringLiteral("figura_vazia.jpg");

    // Starts on the selection tool. This also calls mostraPaineis, which picks the first panel and
    // sets the enabled state of the align and delete actions.
    BtSelecionarClick(BtSelecao);
    setFixedSize(935, 522);
}

TFConfig_Modelos_Impressao::~TFConfig_Modelos_Impressao()
{
    if (FConfig_Modelos_Impressao == this)
        FConfig_Modelos_Impressao = nullptr;
}

// ---------------------------------------------------------------- layout

void TFConfig_Modelos_Impressao::montaBarra()
{
    // A plain widget with its own horizontal layout, inserted into the dialog's vertical layout at
    // the end of this method.
    auto *barra = new QWidget;
    barra->setObjectName(QStringLiteral("ToolBar1"));
    auto *h = new QHBoxLayout(barra);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(2);
    // Makes one bar button. Tool buttons are checkable and all go through BtSelecionarClick, which
    // keeps exactly one of them checked. Command buttons are connected one by one below.
    auto botao = [&](const char *nome, const QString &texto, const QString &dica, bool ferramenta) {
        auto *b = new ui::SpeedButton(texto);
        b->setObjectName(QString::fromLatin1(nome));
        b->setProperty("Hint", dica);
        b->setToolTip(dica);
        if (ferramenta) {
            b->setCheckable(true);
            connect(b, &QToolButton::clicked, this, ui::guarded([this, b] { BtSelecionarClick(b); }));
        }
        h->addWidget(b);
        return b;
    };
    // A 10-pixel gap between the groups of buttons.
    auto separa = [&] { h->addSpacing(10); };
    BtNovo = botao("BtNovo", QStringLiteral("Novo"), QStringLiteral("Novo"), false);
    BtAbrir = botao("BtAbrir", QStringLiteral("Abrir"), QStringLiteral("Abrir"), false);
    BtSalvar = botao("BtSalvar", QStringLiteral("Salvar"), QStringLiteral("Salvar"), false);
    BtVisualizar = botao("BtVisualizar", QStringLiteral("Visualizar"), QStringLiteral("Visualizar Impressão do Modelo"), false);
    separa();
    // The captions here, SELECAO through FIGURA, are the words the sheet uses for its tools.
    // Muda_Ferramenta matches them exactly.
    BtSelecao = botao("BtSelecao", QStringLiteral("SELECAO"), QStringLiteral("Selecionar"), true);
    BtTexto = botao("BtTexto", QStringLiteral("TEXTO"), QStringLiteral("Texto"), true);
    BtBanco = botao("BtBanco", QStringLiteral("BANCO"), QStringLiteral("Texto Vindo do Exame"), true);
    BtEspaco = botao("BtEspaco", QStringLiteral("ESPAÇO"), QStringLiteral("Espaço do médico "), true);
    BtLinha = botao("BtLinha", QStringLiteral("LINHA"), QStringLiteral("Linha Separadora"), true);
    BtFigura = botao("BtFigura", QStringLiteral("FIGURA"), QStringLiteral("Figura"), true);
    separa();
    BtEsq = botao("BtEsq", QStringLiteral("Esq."), QStringLiteral("Alinhar Objeto à Esquerda"), false);
    BtMeio = botao("BtMeio", QStringLiteral("Centro"), QStringLiteral("Centralizar Objeto"), false);
    BtDir = botao("BtDir", QStringLiteral("Dir."), QStringLiteral("Alinhar Objeto à Direita"), false);
    BtExcluir = botao("BtExcluir", QStringLiteral("Excluir"), QStringLiteral("Excluir Objeto"), false);
    // The stretch pushes Sair to the right end of the bar.
    h->addStretch(1);
    BtSair = botao("BtSair", QStringLiteral("Sair"), QStringLiteral("Sair"), false);

    // Command buttons call their handlers directly; each handler is wrapped with ui::guarded like
    // the tool buttons.
    connect(BtNovo, &QToolButton::clicked, this, ui::guarded([this] { BtNovoClick(); }));
    connect(BtAbrir, &QToolButton::clicked, this, ui::guarded([this] { BtAbrirClick(); }));
    connect(BtSalvar, &QToolButton::clicked, this, ui::guarded([this] { BtSalvarClick(); }));
    connect(BtVisualizar, &QToolButton::clicked, this, ui::guarded([this] { BtVisualizarClick(); }));
    connect(BtEsq, &QToolButton::clicked, this, ui::guarded([this] { BtEsqClick(); }));
    connect(BtMeio, &QToolButton::clicked, this, ui::guarded([this] { BtMeioClick(); }));
    connect(BtDir, &QToolButton::clicked, this, ui::guarded([this] { BtDirClick(); }));
    connect(BtExcluir, &QToolButton::clicked, this, ui::guarded([this] { BtExcluirClick(); }));
    connect(BtSair, &QToolButton::clicked, this, ui::guarded([this] { BtSairClick(); }));
    // The bar is added at this point, after the layout's menu bar and before the panel stack the
    // constructor adds next.
    static_cast<QVBoxLayout *>(layout())->addWidget(barra);
}

void TFConfig_Modelos_Impressao::montaMenus()
{
    // Kept in Menu so the constructor can hand it to the layout with setMenuBar.
    Menu = new QMenuBar(this);
    Menu->setObjectName(QStringLiteral("MainMenu1"));
    // Each action is also added to the dialog, so its shortcut works while the menu is closed, but
    // only inside this window. Actions with no key sequence get no shortcut.
    auto item = [this](QMenu *m, const char *nome, const QString &texto, const QKeySequence &atalho = {}) {
        QAction *a = m->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        if (!atalho.isEmpty()) {
            a->setShortcut(atalho);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        return a;
    };
    QMenu *arquivo = Menu->addMenu(QStringLiteral("Arquivo"));
    miNovo = item(arquivo, "miNovo", QStringLiteral("Novo"));
    miAbrir = item(arquivo, "miAbrir", QStringLiteral("Abrir"));
    miSalvar = item(arquivo, "miSalvar", QStringLiteral("Salvar"));
    miSalvar_Como = item(arquivo, "miSalvar_Como", QStringLiteral("Salvar Como"));
    miVisualizar = item(arquivo, "miVisualizar", QStringLiteral("Visualizar Impressão"));
    arquivo->addSeparator();
    miSair = item(arquivo, "miSair", QStringLiteral("Sair"));
    QMenu *editar = Menu->addMenu(QStringLiteral("Editar"));
    mibanco = item(editar, "mibanco", QStringLiteral("Inserir Texto do Banco"));
    miTexto = item(editar, "miTexto", QStringLiteral("Inserir Texto"));
    miLinha = item(editar, "miLinha", QStringLiteral("Inserir Linha"));
    miFigura = item(editar, "miFigura", QStringLiteral("Inserir Figura"));
    editar->addSeparator();
    miEsq = item(editar, "miEsq", QStringLiteral("Alinhar Objeto à Esquerda"));
    miMeio = item(editar, "miMeio", QStringLiteral("Centralizar Objeto"));
    miDir = item(editar, "miDir", QStringLiteral("Alinhar Objeto à Direita"));
    // Del, Ctrl+C and Ctrl+V act on sheet objects. miCopiarClick and miColarClick step aside while
    // an edit field has the focus.
    miExcluir = item(editar, "miExcluir", QStringLiteral("Excluir Objeto"), QKeySequence(Qt::Key_Delete));
    editar->addSeparator();
    miCopiar = item(editar, "miCopiar", QStringLiteral("Copiar"), QKeySequence(Qt::CTRL | Qt::Key_C));
    miColar = item(editar, "miColar", QStringLiteral("Colar"), QKeySequence(Qt::CTRL | Qt::Key_V));

    // The Novo item and the insert items click the bar buttons. The insert items therefore take
    // the checkable path through BtSelecionarClick, exactly as a mouse click does.
    connect(miNovo, &QAction::triggered, this, ui::guarded([this] { BtNovo->click(); }));
    connect(miAbrir, &QAction::triggered, this, ui::guarded([this] { BtAbrirClick(); }));
    connect(miSalvar, &QAction::triggered, this, ui::guarded([this] { BtSalvarClick(); }));
    // Salvar Como exists only in the menu. It asks for a name even when the open model could be
    // saved in place.
    connect(miSalvar_Como, &QAction::triggered, this, ui::guarded([this] { salva_como(); }));
    connect(miVisualizar, &QAction::triggered, this, ui::guarded([this] { BtVisualizarClick(); }));
    connect(miSair, &QAction::triggered, this, ui::guarded([this] { BtSairClick(); }));
    connect(mibanco, &QAction::triggered, this, ui::guarded([this] { BtBanco->click(); }));
    connect(miTexto, &QAction::triggered, this, ui::guarded([this] { BtTexto->click(); }));
    connect(miLinha, &QAction::triggered, this, ui::guarded([this] { BtLinha->click(); }));
    connect(miFigura, &QAction::triggered, this, ui::guarded([this] { BtFigura->click(); }));
    connect(miEsq, &QAction::triggered, this, ui::guarded([this] { BtEsqClick(); }));
    connect(miMeio, &QAction::triggered, this, ui::guarded([this] { BtMeioClick(); }));
    connect(miDir, &QAction::triggered, this, ui::guarded([this] { BtDirClick(); }));
    connect(miExcluir, &QAction::triggered, this, ui::guarded([this] { BtExcluirClick(); }));
    connect(miCopiar, &QAction::triggered, this, ui::guarded([this] { miCopiarClick(); }));
    connect(miColar, &QAction::triggered, this, ui::guarded([this] { miColarClick(); }));
}

void TFConfig_Modelos_Impressao::montaPaineis()
{
    // One page per panel; mostraPaineis switches between them by widget pointer.
    Paineis = new QStackedWidget;
    Paineis->setObjectName(QStringLiteral("Paineis"));
    Paineis->setFixedHeight(56);
    // Each panel becomes a page of the stack and returns its page widget together with the row
    // layout that its fields go into.
    auto painel = [this](const char *nome) {
        auto *p = new QGroupBox;
        p->setObjectName(QString::fromLatin1(nome));
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(6, 4, 6, 4);
        h->setSpacing(4);
        Paineis->addWidget(p);
        return std::make_pair(static_cast<QWidget *>(p), h);
    };
    auto posicao = [](QHBoxLayout *h, ui::SpinEdit *x, ui::SpinEdit *y) {
        h->addWidget(rotulo(QStringLiteral("Posição (X,Y):")));
        h->addWidget(x);
        h->addWidget(y);
    };
    auto formato = [](const char *nome) {
        auto *b = new ui::BitBtn(QStringLiteral("Formato"));
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };

    // Margins.
    {
        auto [p, h] = painel("PnMargens");
        PnMargens = p;
        // Margins run from 0 to 40 mm, and copies from 1 to 5.
        EdMargem_Folha_Esq = spin(QStringLiteral("EdMargem_Folha_Esq"), 0, 40);
        EdMargem_Folha_Sup = spin(QStringLiteral("EdMargem_Folha_Sup"), 0, 40);
        EdMargem_Folha_Dir = spin(QStringLiteral("EdMargem_Folha_Dir"), 0, 40);
        EdMargem_Folha_Inf = spin(QStringLiteral("EdMargem_Folha_Inf"), 0, 40);
        EdVias = spin(QStringLiteral("EdVias"), 1, 5);
        h->addWidget(rotulo(QStringLiteral("Margens da Folha (mm):")));
        h->addWidget(rotulo(QStringLiteral("Esquerda:")));
        h->addWidget(EdMargem_Folha_Esq);
        h->addWidget(rotulo(QStringLiteral("Superior:")));
        h->addWidget(EdMargem_Folha_Sup);
        h->addWidget(rotulo(QStringLiteral("Direita:")));
        h->addWidget(EdMargem_Folha_Dir);
        h->addWidget(rotulo(QStringLiteral("Inferior:")));
        h->addWidget(EdMargem_Folha_Inf);
        rbinteira = new QRadioButton(QStringLiteral("Folha Inteira"));
        rbinteira->setObjectName(QStringLiteral("rbinteira"));
        rbmeia = new QRadioButton(QStringLiteral("Meia Folha"));
        rbmeia->setObjectName(QStringLiteral("rbmeia"));
        rbinteira->setChecked(true);
        h->addWidget(rbinteira);
        h->addWidget(rbmeia);
        h->addWidget(rotulo(QStringLiteral("Nº Vias:")));
        h->addWidget(EdVias);
        h->addStretch(1);
        // Each spin box gets its default, 10 mm for the margins and 1 for copies, before it is
        // connected, so the defaults never reach the handler. Every margin field, the copies field
        // and both sheet-size buttons feed the one handler, which sends all four margins and the
        // half-sheet flag to the sheet together.
        for (ui::SpinEdit *s : {EdMargem_Folha_Esq, EdMargem_Folha_Sup, EdMargem_Folha_Dir, EdMargem_Folha_Inf, EdVias}) {
            s->setValue(s == EdVias ? 1 : 10);
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { EdMargem_Folha_EsqChange(); }));
        }
        for (QRadioButton *r : {rbinteira, rbmeia})
            connect(r, &QRadioButton::clicked, this, ui::guarded([this] { EdMargem_Folha_EsqChange(); }));
    }
    // TEXTO.
    {
        auto [p, h] = painel("PnTexto");
        PnTexto = p;
        // Positions accept negative values, down to -2000, as well as values up to 3000.
        EdX_Texto = spin(QStringLiteral("EdX_Texto"), -2000, 3000);
        EdY_Texto = spin(QStringLiteral("EdY_Texto"), -2000, 3000);
        posicao(h, EdX_Texto, EdY_Texto);
        h->addWidget(rotulo(QStringLiteral("Texto:")));
        EdTexto = new QLineEdit;
        EdTexto->setObjectName(QStringLiteral("EdTexto"));
        // What a stored object may hold: a longer text could not be opened
        // again.
        EdTexto->setMaxLength(Limite_Texto_Objeto);
        h->addWidget(EdTexto, 1);
        BtFormata_Texto = formato("BtFormata_Texto");
        h->addWidget(BtFormata_Texto);
        // Any change to X, Y or the text resends all three values through ajusta_Texto.
        for (ui::SpinEdit *s : {EdX_Texto, EdY_Texto})
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { ajusta_Texto(); }));
        connect(EdTexto, &QLineEdit::textChanged, this, ui::guarded([this] { ajusta_Texto(); }));
        connect(BtFormata_Texto, &QPushButton::clicked, this, ui::guarded([this] { BtFormata_TextoClick(); }));
    }
    // BANCO.
    {
        auto [p, h] = painel("PnBanco");
        PnBanco = p;
        EdX_banco = spin(QStringLiteral("EdX_banco"), -2000, 3000);
        EdY_banco = spin(QStringLiteral("EdY_banco"), -2000, 3000);
        posicao(h, EdX_banco, EdY_banco);
        h->addWidget(rotulo(QStringLiteral("Campo:")));
        CbCampo = new QComboBox;
        CbCampo->setObjectName(QStringLiteral("CbCampo"));
        CbCampo->setMinimumWidth(220);
        h->addWidget(CbCampo);
        BtFormata_Banco = formato("BtFormata_Banco");
        h->addWidget(BtFormata_Banco);
        h->addStretch(1);
        for (ui::SpinEdit *s : {EdX_banco, EdY_banco})
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { ajusta_banco(); }));
        // Index changes, including those caused by Atualiza_Dados_Banco and Preenche_Campos, reach
        // ajusta_banco. It ignores them while m_preenchendo is set.
        connect(CbCampo, &QComboBox::currentIndexChanged, this, ui::guarded([this] { ajusta_banco(); }));
        connect(BtFormata_Banco, &QPushButton::clicked, this, ui::guarded([this] { BtFormata_BancoClick(); }));
    }
    // LINHA.
    {
        auto [p, h] = painel("PnLinha");
        PnLinha = p;
        EdX_Linha = spin(QStringLiteral("EdX_Linha"), -2000, 3000);
        EdY_Linha = spin(QStringLiteral("EdY_Linha"), -2000, 3000);
        // A line length can be 0 but not negative.
        EdTamanho_Linha = spin(QStringLiteral("EdTamanho_Linha"), 0, 3000);
        posicao(h, EdX_Linha, EdY_Linha);
        h->addWidget(rotulo(QStringLiteral("Tamanho:")));
        h->addWidget(EdTamanho_Linha);
        h->addStretch(1);
        for (ui::SpinEdit *s : {EdX_Linha, EdY_Linha, EdTamanho_Linha})
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { ajusta_linha(); }));
    }
    // FIGURA.
    {
        auto [p, h] = painel("PnFigura");
        PnFigura = p;
        EdX_Figura = spin(QStringLiteral("EdX_Figura"), -2000, 3000);
        EdY_Figura = spin(QStringLiteral("EdY_Figura"), -2000, 3000);
        // The scale is a percent from 1 to 10000. ajusta_figura also floors it at 1.
        EdTamanho_Figura = spin(QStringLiteral("EdTamanho_Figura"), 1, 10000);
        posicao(h, EdX_Figura, EdY_Figura);
        h->addWidget(rotulo(QStringLiteral("Tamanho (%):")));
        h->addWidget(EdTamanho_Figura);
        BtAbrir_Figura = new ui::BitBtn(QStringLiteral("Localizar Figura"));
        BtAbrir_Figura->setObjectName(QStringLiteral("BtAbrir_Figura"));
        h->addWidget(BtAbrir_Figura);
        h->addStretch(1);
        for (ui::SpinEdit *s : {EdX_Figura, EdY_Figura, EdTamanho_Figura})
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { ajusta_figura(); }));
        connect(BtAbrir_Figura, &QPushButton::clicked, this, ui::guarded([this] { BtAbrir_FiguraClick(); }));
    }
    // ESPAÇO.
    {
        auto [p, h] = painel("PnLaudo");
        PnLaudo = p;
        EdX_Laudo = spin(QStringLiteral("EdX_Laudo"), -2000, 3000);
        EdY_Laudo = spin(QStringLiteral("EdY_Laudo"), -2000, 3000);
        // Width and height of the Espaco block, from 0 to 3000 each.
        EdLargura_Laudo = spin(QStringLiteral("EdLargura_Laudo"), 0, 3000);
        EdAltura_Laudo = spin(QStringLiteral("EdAltura_Laudo"), 0, 3000);
        posicao(h, EdX_Laudo, EdY_Laudo);
        h->addWidget(rotulo(QStringLiteral("Largura:")));
        h->addWidget(EdLargura_Laudo);
        h->addWidget(rotulo(QStringLiteral("Altura:")));
        h->addWidget(EdAltura_Laudo);
        BtFormato_Laudo = formato("BtFormato_Laudo");
        h->addWidget(BtFormato_Laudo);
        h->addStretch(1);
        for (ui::SpinEdit *s : {EdX_Laudo, EdY_Laudo, EdLargura_Laudo, EdAltura_Laudo})
            connect(s, &QDoubleSpinBox::valueChanged, this, ui::guarded([this] { ajusta_laudo(); }));
        connect(BtFormato_Laudo, &QPushButton::clicked, this, ui::guarded([this] { BtFormato_LaudoClick(); }));
    }
}

// ---------------------------------------------------------------- panels

void TFConfig_Modelos_Impressao::BtSelecionarClick(ui::SpeedButton *Botao)
{
    // Only the previous tool is unchecked. Clicking the current tool unchecks it through its own
    // toggle, and the next line checks it again, so a tool is never left with nothing checked.
    if (Ferramenta_Atual && Ferramenta_Atual != Botao)
        Ferramenta_Atual->setChecked(false);
    Ferramenta_Atual = Botao;
    Botao->setChecked(true);
    Frimpressao1->Ferramenta = Botao->text();
    // Ends with mostraPaineis, so picking a tool also refreshes the panel for any object still
    // selected.
    mostraPaineis();
}

void TFConfig_Modelos_Impressao::mostraPaineis()
{
    // Shows the panel of the selected object's kind and fills it from the object. With nothing
    // selected, the margins page shows.
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    if (o) {
        switch (o->tipo()) {
        case TipoObjeto::Texto: Paineis->setCurrentWidget(PnTexto); Atualiza_Dados_Texto(); break;
        case TipoObjeto::Banco: Paineis->setCurrentWidget(PnBanco); Atualiza_Dados_Banco(); break;
        case TipoObjeto::Linha: Paineis->setCurrentWidget(PnLinha); Atualiza_Dados_Linha(); break;
        case TipoObjeto::Figura: Paineis->setCurrentWidget(PnFigura); Atualiza_Dados_Figura(); break;
        case TipoObjeto::Espaco: Paineis->setCurrentWidget(PnLaudo); Atualiza_Dados_Laudo(); break;
        }
    } else {
        Paineis->setCurrentWidget(PnMargens);
    }
    // Align and delete, on the bar and in the menu, are enabled only while an object is selected.
    for (ui::SpeedButton *b : {BtEsq, BtMeio, BtDir, BtExcluir})
        b->setEnabled(o != nullptr);
    for (QAction *a : {miEsq, miMeio, miDir, miExcluir})
        a->setEnabled(o != nullptr);
}

// Returns the selection only when it is of the asked kind, and null otherwise. The fill and apply
// helpers go through it, so a panel never reads or writes an object of another kind.
TObjetoFolha *TFConfig_Modelos_Impressao::selecionado(TipoObjeto tipo) const
{
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    return o && o->tipo() == tipo ? o : nullptr;
}

// Fills a panel from the selected object with m_preenchendo raised. The change handlers that the
// fill fires then skip their write-back. Nothing happens when the selection is absent or of
// another kind.
void TFConfig_Modelos_Impressao::preenche(TipoObjeto tipo, const std::function<void(const ObjetoModelo &)> &campos)
{
    const TObjetoFolha *o = selecionado(tipo);
    if (!o)
        return;
    m_preenchendo = true;
    campos(o->dados);
    m_preenchendo = false;
}

void TFConfig_Modelos_Impressao::Atualiza_Dados_Texto()
{
    preenche(TipoObjeto::Texto, [this](const ObjetoModelo &d) {
        mostra(EdX_Texto, d.left);
        mostra(EdY_Texto, d.top);
        mostra(EdTexto, d.caption);
    });
}

void TFConfig_Modelos_Impressao::Atualiza_Dados_Banco()
{
    preenche(TipoObjeto::Banco, [this](const ObjetoModelo &d) {
        mostra(EdX_banco, d.left);
        mostra(EdY_banco, d.top);
        // findText returns -1 for a field not in the list, and index -1 leaves the combo with no
        // current item.
        CbCampo->setCurrentIndex(CbCampo->findText(d.caption));
    });
}

void TFConfig_Modelos_Impressao::Atualiza_Dados_Linha()
{
    preenche(TipoObjeto::Linha, [this](const ObjetoModelo &d) {
        mostra(EdX_Linha, d.left);
        mostra(EdY_Linha, d.top);
        mostra(EdTamanho_Linha, d.width);
    });
}

void TFConfig_Modelos_Impressao::Atualiza_Dados_Figura()
{
    preenche(TipoObjeto::Figura, [this](const ObjetoModelo &d) {
        mostra(EdX_Figura, d.left);
        mostra(EdY_Figura, d.top);
        // The figure's scale percent is kept in helpContext, which BtAbrir_FiguraClick reads and
        // writes too.
        mostra(EdTamanho_Figura, d.helpContext);
    });
}

void TFConfig_Modelos_Impressao::Atualiza_Dados_Laudo()
{
    preenche(TipoObjeto::Espaco, [this](const ObjetoModelo &d) {
        mostra(EdX_Laudo, d.left);
        mostra(EdY_Laudo, d.top);
        mostra(EdLargura_Laudo, d.width);
        mostra(EdAltura_Laudo, d.height);
    });
}

// The way back from a panel to the sheet. It passes the object's tag to ajusta, and the sheet's
// Ajusta_* calls receive it as their first argument. It then selects the object again on the
// sheet.
void TFConfig_Modelos_Impressao::aplicaPainel(TipoObjeto tipo, const std::function<void(int indice)> &ajusta)
{
    // Filling the panel from the object is not an edit of it.
    TObjetoFolha *o = m_preenchendo ? nullptr : selecionado(tipo);
    if (!o)
        return;
    ajusta(o->dados.tag);
    Frimpressao1->Seleciona(o);
}

void TFConfig_Modelos_Impressao::ajusta_Texto()
{
    aplicaPainel(TipoObjeto::Texto, [this](int i) {
        // Every change sends all three fields, so typing one letter into EdTexto also resends the
        // unchanged position.
        Frimpressao1->Ajusta_Texto(i, EdX_Texto->asInteger(), EdY_Texto->asInteger(), EdTexto->text());
    });
}

void TFConfig_Modelos_Impressao::ajusta_banco()
{
    aplicaPainel(TipoObjeto::Banco, [this](int i) {
        Frimpressao1->Ajusta_Banco(i, EdX_banco->asInteger(), EdY_banco->asInteger(), CbCampo->currentText());
    });
}

void TFConfig_Modelos_Impressao::ajusta_linha()
{
    aplicaPainel(TipoObjeto::Linha, [this](int i) {
        Frimpressao1->Ajusta_Linha(i, EdX_Linha->asInteger(), EdY_Linha->asInteger(), EdTamanho_Linha->asInteger());
    });
}

void TFConfig_Modelos_Impressao::ajusta_figura()
{
    aplicaPainel(TipoObjeto::Figura, [this](int i) {
        // A scale below 1 is sent as 1. For example, a field read as 0 while the user is clearing
        // it sends 1.
        Frimpressao1->Ajusta_Figura(i, EdX_Figura->asInteger(), EdY_Figura->asInteger(),
                                    std::max(1, EdTamanho_Figura->asInteger()));
    });
}

void TFConfig_Modelos_Impressao::ajusta_laudo()
{
    // The Espaco call takes no index. abrir loads only the first Espaco row, and miColarClick
    // refuses a second one.
    aplicaPainel(TipoObjeto::Espaco, [this](int) {
        Frimpressao1->Ajusta_Laudo(EdX_Laudo->asInteger(), EdY_Laudo->asInteger(), EdLargura_Laudo->asInteger(),
                                   EdAltura_Laudo->asInteger());
    });
}

// Works on a copy of the font, so a cancelled chooser leaves the object as it was. On accept, it
// marks the font as chosen, redraws the object through aplica, marks the sheet changed and selects
// the object again.
void TFConfig_Modelos_Impressao::aplicaFonte(TObjetoFolha *o)
{
    if (!o || !Escolhe_Fonte)
        return;
    report::Font f = o->dados.fonte;
    if (!Escolhe_Fonte(f, this))
        return;
    o->dados.fonte = f;
    o->dados.fonteEscolhida = true;
    o->aplica();
    // A new font changes what prints: closing must ask.
    Frimpressao1->Alterado = true;
    Frimpressao1->Seleciona(o);
}

// All three format buttons act on whatever object is selected; the kind is not checked here.
void TFConfig_Modelos_Impressao::BtFormata_TextoClick() { aplicaFonte(Frimpressao1->Objeto_Selecionado); }
void TFConfig_Modelos_Impressao::BtFormata_BancoClick() { aplicaFonte(Frimpressao1->Objeto_Selecionado); }
void TFConfig_Modelos_Impressao::BtFormato_LaudoClick() { aplicaFonte(Frimpressao1->Objeto_Selecionado); }

void TFConfig_Modelos_Impressao::BtAbrir_FiguraClick()
{
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    // Acts only on a selected Figura and only when a chooser is set. A cancelled chooser changes
    // nothing.
    if (!o || o->tipo() != TipoObjeto::Figura || !Escolhe_Figura)
        return;
    const QString arquivo = Escolhe_Figura(this);
    if (arquivo.isEmpty())
        return;
    try {
        // escala starts at the current percent. Figura_Do_Arquivo may hand back another value
        // through the pointer, and the panel is refreshed with it below.
        int escala = o->dados.helpContext;
        const QByteArray figura = Figura_Do_Arquivo(arquivo, &escala);
        // Within the pictures' budgets with this one in place of the old.
        ObjetoModelo nova = o->dados;
        nova.defineFigura(figura);
        nova.helpContext = escala;
        // Pixels are checked first, and bytes only when the pixels pass, so the user sees one
        // refusal at a time.
        QString recusa = Recusa_Pixels_Figuras(Frimpressao1->Pixels_Figuras(o) + nova.pixelsImpressao());
        if (recusa.isEmpty())
            recusa = Recusa_Bytes_Figuras(Frimpressao1->Bytes_Figuras(o) + Bytes_Figura(nova));
        // The refusal leaves through the same handler as a failed read, before the object has been
        // touched.
        if (!recusa.isEmpty())
            throw ErroEstado(recusa);
        // The object itself changes only here, after both budgets have passed.
        o->dados.defineFigura(figura);
        o->dados.helpContext = escala;
    } catch (const ErroEstado &e) {
        // The figure keeps the picture it had.
        ui::Messages::error(e.texto());
        return;
    }
    // The chosen file's path is kept in helpKeyword.
    o->dados.helpKeyword = arquivo;
    o->aplica();
    Frimpressao1->Alterado = true;
    // A picture kept reduced carries a larger scale: the panel shows it.
    Atualiza_Dados_Figura();
    ajusta_figura();
}

// modo 0 aligns left, 1 centres and any other value aligns right, all against the width of
// PaFolha. Centring truncates: with an area of 700 and a width of 201, left becomes trunc(350 -
// 100.5) = 249, and aligning right gives 499. An object wider than the area gets a negative left.
void TFConfig_Modelos_Impressao::alinha(int modo)
{
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    if (!o)
        return;
    const int area = Frimpressao1->PaFolha->width();
    if (modo == 0)
        o->dados.left = 0;
    else if (modo == 1)
        o->dados.left = int(std::trunc(area / 2.0 - o->dados.width / 2.0));
    else
        o->dados.left = area - o->dados.width;
    o->aplica();
    // The object moved: that is a change to save.
    Frimpressao1->Alterado = true;
    Frimpressao1->Seleciona(o);
}

void TFConfig_Modelos_Impressao::BtEsqClick() { alinha(0); }
void TFConfig_Modelos_Impressao::BtMeioClick() { alinha(1); }
void TFConfig_Modelos_Impressao::BtDirClick() { alinha(2); }

// Calls the sheet's delete for the selected object's kind. With no selection nothing happens.
void TFConfig_Modelos_Impressao::BtExcluirClick()
{
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    if (!o)
        return;
    try {
        switch (o->tipo()) {
        case TipoObjeto::Espaco: Frimpressao1->Exclui_Laudo(); break;
        case TipoObjeto::Texto: Frimpressao1->Exclui_Texto(); break;
        case TipoObjeto::Banco: Frimpressao1->Exclui_Banco(); break;
        case TipoObjeto::Linha: Frimpressao1->Exclui_Linha(); break;
        case TipoObjeto::Figura: Frimpressao1->Exclui_Figura(); break;
        }
    } catch (const db::DbError &e) {
        // A lost connection is the program's to tell and mend.
        if (e.isConnectionLost())
            throw;
        ui::Messages::error(QStringLiteral("Erro ao excluir objeto: %1").arg(e.message()));
    } catch (const std::exception &e) {
        ui::Messages::error(QStringLiteral("Erro ao excluir objeto: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Returns false while a line edit, spin box or combo box inside the dialog holds the focus.
bool TFConfig_Modelos_Impressao::focoNaJanela() const
{
    // Copy, paste and Del belong to the edit field while one has the focus.
    const QWidget *f = QApplication::focusWidget();
    // Walks up from the focused widget toward the dialog. An edit field found on the way claims
    // the keys; for example, Ctrl+C inside EdTexto copies text, not the object. With no focus
    // widget the loop does not run and the result is true.
    for (const QWidget *w = f; w && w != this; w = w->parentWidget())
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
            qobject_cast<const QComboBox *>(w))
            return false;
    return true;
}

void TFConfig_Modelos_Impressao::miCopiarClick()
{
    TObjetoFolha *o = Frimpressao1->Objeto_Selecionado;
    // Needs a selected object, and keys that are not an edit field's.
    if (!o || !focoNaJanela())
        return;
    // The state carries the name "copia", so that a paste into this same
    // model never meets a name in use; the object itself keeps its name.
    ObjetoModelo copia = o->dados;
    copia.nome = QStringLiteral("copia");
    try {
        // The object's state and its kind word go to dmImpressao, which keeps them for
        // miColarClick. A database error is shown, and nothing else changes.
        dmImpressao->Copiar_Objeto(Estado_Objeto(copia), Palavra_Tipo(copia.tipo));
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
    }
}

void TFConfig_Modelos_Impressao::miColarClick()
{
    if (!focoNaJanela())
        return;
    // Filled by Le_Copia: the stored state, its kind word and its size. A false result means there
    // is nothing to paste.
    QByteArray estado;
    QString palavra;
    qint64 tamanho = 0;
    try {
        if (!dmImpressao->Le_Copia(&estado, &palavra, &tamanho))
            return;
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
        return;
    }
    TipoObjeto tipo;
    // An unknown or empty kind word means nothing usable was copied, so the paste returns without
    // a message.
    if (!Tipo_Da_Palavra(palavra.trimmed(), &tipo))
        return;  // nothing copied yet
    // The size is checked against TdmImpressao::Limite_Estado before any state is read.
    if (tamanho > TdmImpressao::Limite_Estado) {
        ui::Messages::error(QStringLiteral("Não foi possível colar o objeto: %1.").arg(TdmImpressao::Recusa_Tamanho(tamanho)));
        return;
    }
    // A model may hold at most one Espaco.
    if (tipo == TipoObjeto::Espaco && Frimpressao1->Qtd_Laudo > 0) {
        ui::Messages::error(QStringLiteral("Não é permitido utilizar mais de um espaço em um mesmo modelo."));
        return;
    }
    // When Cria_Objeto returns null, the paste ends without a message.
    TObjetoFolha *o = Frimpressao1->Cria_Objeto(tipo, true);
    if (!o)
        return;
    // A pasted Espaco gets 200 x 100 as its starting size, ahead of the stored state being loaded
    // over it.
    if (tipo == TipoObjeto::Espaco) {
        o->dados.width = 200;
        o->dados.height = 100;
    }
    // The name and tag that the sheet gave the new object are kept and restored after the load, so
    // the copied state's name "copia" and its old tag never reach the sheet.
    const QString nome = o->dados.nome;
    const int tag = o->dados.tag;
    try {
        Carrega_Objeto(estado, o->dados);
    } catch (const ErroEstado &e) {
        // A state that cannot be read removes the object that was just created, so a failed paste
        // leaves no blank object behind.
        Frimpressao1->Remove(o);
        ui::Messages::error(QStringLiteral("Não foi possível colar o objeto: %1").arg(e.texto()));
        return;
    }
    o->dados.nome = nome;
    o->dados.tag = tag;
    o->aplica();
    Frimpressao1->Alterado = true;
    Frimpressao1->Seleciona(o);
}

void TFConfig_Modelos_Impressao::EdMargem_Folha_EsqChange()
{
    // Skipped during fills. Code that fills on purpose, such as abrir, BtNovoClick and
    // mostraDoModelo, calls it once afterwards to send all the values together.
    if (m_preenchendo)
        return;
    Frimpressao1->setaMargens(EdMargem_Folha_Esq->asInteger(), EdMargem_Folha_Sup->asInteger(),
                              EdMargem_Folha_Dir->asInteger(), EdMargem_Folha_Inf->asInteger(), rbmeia->isChecked());
}

// Drops the loaded object rows and the model row, so the next Salvar has nothing left of the
// previous model to compare with. It then empties the sheet and its selection. Margins, code and
// name are left to the caller.
void TFConfig_Modelos_Impressao::inicializa_editor()
{
    m_carregados.clear();
    m_modelo = db::LoadedRow();
    Frimpressao1->Limpa();
    Frimpressao1->Limpa_Selecao();
}

// Lists the placeholders for database-text objects: patient ones, then doctor ones, then those
// from the pages opened for the logged-in user. The fill flag keeps the combo's index changes from
// being applied to a selected object.
void TFConfig_Modelos_Impressao::Preenche_Campos()
{
    m_preenchendo = true;
    CbCampo->clear();
    auto oferece = [this](const Placeholders &campos) {
        for (const Placeholder &c : campos)
            CbCampo->addItem(c.tag);
    };
    // The placeholders the renderer fills documents from, from the same
    // source; only the placeholders are wanted, not anybody's values.
    try {
        const PlaceholderSource &fonte = placeholderSource();
        // Each list function is optional and is called with no record.
        if (fonte.patient)
            oferece(fonte.patient(std::nullopt));
        if (fonte.doctor)
            oferece(fonte.doctor(std::nullopt));
        dmImpressao->Abre_Paginas(session().Usuario_Logado.Cod);
        oferece(placeholdersOf(dmImpressao->Qy_paginas));
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
    }
    if (CbCampo->count() > 0)
        CbCampo->setCurrentIndex(0);
    m_preenchendo = false;
}

// ---------------------------------------------------------------- models

void TFConfig_Modelos_Impressao::showEvent(QShowEvent *e)
{
    // FormShow runs on the first show only, inside ui::deliverErrors.
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        if (!m_mostrado)
            FormShow();
    });
}

void TFConfig_Modelos_Impressao::FormShow()
{
    // Set before anything that can throw, so a FormShow that fails partway is not repeated on the
    // next show.
    m_mostrado = true;
    const int usuario = session().Usuario_Logado.Cod;
    {
        db::Query q(&DmDB->Trans);
        q.setSql(QStringLiteral("select cod_ultimo_modelo from usuarios where cod_usuario = :u"));
        q.setParam(QStringLiteral("u"), usuario);
        q.open();
        // No row or NULL: the standard model.
        Cod_Modelo_Aberto = q.isEmpty() ? 0 : q.field(0).asInteger();
    }
    // The placeholders are listed before the model opens, so the combo already holds the fields of
    // loaded objects when their panel is filled.
    Preenche_Campos();
    BtSelecionarClick(BtSelecao);
    // Opens the user's last model, or code 0 when none is recorded.
    abrir(Cod_Modelo_Aberto);
}

void TFConfig_Modelos_Impressao::nome_status(const QString &Texto) { Status->setText(Texto); }

void TFConfig_Modelos_Impressao::abrir(int Cod_Modelo)
{
    // Starts from an empty sheet, so a model refused below leaves a blank one.
    inicializa_editor();
    db::Query &q = dmImpressao->Qy_get_dados;
    q.close();
    q.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
    q.open();
    const bool existe = !q.isEmpty();
    // A missing row or a NULL column gives the default. For example, MARGEM_ESQUERDA NULL shows 0,
    // and VIAS NULL shows 1.
    auto valor = [&](const char *campo, int padrao) {
        return existe && !q.field(QString::fromLatin1(campo)).isNull() ? q.field(QString::fromLatin1(campo)).asInteger() : padrao;
    };
    // Raised around the margins so each setValue skips EdMargem_Folha_EsqChange. The sheet gets
    // the margins in one call further down.
    m_preenchendo = true;
    EdMargem_Folha_Esq->setValue(valor("MARGEM_ESQUERDA", 0));
    EdMargem_Folha_Sup->setValue(valor("MARGEM_SUPERIOR", 0));
    EdMargem_Folha_Dir->setValue(valor("MARGEM_DIREITA", 0));
    EdMargem_Folha_Inf->setValue(valor("MARGEM_INFERIOR", 0));
    // Copies below 1 show as 1; comoMostrado applies the same rule.
    EdVias->setValue(std::max(1, valor("VIAS", 1)));
    // Only a trimmed "M" means half sheet. Any other value, or no row at all, means full sheet.
    const bool meia = existe && q.field(QStringLiteral("TAM_FOLHA")).asString().trimmed() == QLatin1String("M");
    (meia ? rbmeia : rbinteira)->setChecked(true);
    m_preenchendo = false;
    // Takes the requested code even when no row exists. BtSalvarClick sends codes below 1 to
    // salva_como, and Salvar handles a missing row at a higher code.
    Cod_Modelo_Aberto = Cod_Modelo;
    Nome_Modelo_Aberto = existe ? q.field(QStringLiteral("NOME")).asString() : QString();
    // Read-only only when the trimmed column is "S".
    Modelo_Somente_Leitura = existe && q.field(QStringLiteral("SOMENTE_LEITURA")).asString().trimmed() == QLatin1String("S");
    // The row as stored, and as the panels show it (a margin stored as
    // nothing shows 0): what the user changes counts from there.
    m_modelo = db::LoadedRow(QStringLiteral("MODELOS"), {{QStringLiteral("COD_MODELO"), Cod_Modelo}});
    if (existe) {
        // When no row exists, m_modelo keeps only its table name and key.
        m_modelo.loadFrom(q);
        for (const auto &v : valoresDoModelo())
            m_modelo.shown(v.first, v.second);
    }
    q.close();

    // What the pictures cost decoded is known from their headers before any
    // is decoded: a model beyond the budget is not opened (the sheet stays
    // a new, empty one), never opened with pictures missing that a save
    // would then lose.
    // What they come to stored is known, as the database counts it, before
    // any is fetched.
    QString recusa = Recusa_Bytes_Figuras(dmImpressao->Bytes_Figuras(Cod_Modelo));
    std::vector<TdmImpressao::Linha_Objeto> figuras;
    if (recusa.isEmpty()) {
        // Figure rows are fetched once here and reused by the object loop below.
        figuras = dmImpressao->Objetos_Do_Modelo(Cod_Modelo, Palavra_Tipo(TipoObjeto::Figura));
        qint64 pixels = 0;
        for (const auto &linha : figuras) {
            // Rows marked grande, and states that cannot be read, are not counted here. The loop
            // below leaves both out and counts them.
            if (linha.grande())
                continue;
            ObjetoModelo f = ObjetoModelo::Novo(TipoObjeto::Figura);
            try {
                Carrega_Objeto(linha.ini, f);
            } catch (const ErroEstado &) {
                continue;  // left out below, and told
            }
            pixels += f.pixelsImpressao();
        }
        recusa = Recusa_Pixels_Figuras(pixels);
    }
    // On a refusal the model is not opened. The blank sheet becomes the new model NOVO, with code
    // -1, not read-only and unchanged. The margin panel keeps the values filled above, and those
    // values are sent to the sheet.
    if (!recusa.isEmpty()) {
        // The message names the refused model before the name is replaced by NOVO.
        ui::Messages::error(QStringLiteral("O modelo \"%1\" não pode ser aberto. %2").arg(Nome_Modelo_Aberto.trimmed(), recusa));
        m_modelo = db::LoadedRow();
        Cod_Modelo_Aberto = -1;
        Nome_Modelo_Aberto = QStringLiteral("NOVO");
        Modelo_Somente_Leitura = false;
        nome_status(Nome_Modelo_Aberto);
        EdMargem_Folha_EsqChange();
        Frimpressao1->Alterado = false;
        return;
    }

    nome_status(Nome_Modelo_Aberto);
    EdMargem_Folha_EsqChange();

    // Objects, kind after kind; one that cannot be read is left out, and the
    // user is told once.
    int ignorados = 0;
    // Each kind's rows are read in turn. Figure rows come from the earlier fetch, and the other
    // kinds are fetched here.
    for (TipoObjeto tipo : {TipoObjeto::Texto, TipoObjeto::Espaco, TipoObjeto::Banco, TipoObjeto::Linha, TipoObjeto::Figura}) {
        for (const auto &linha : tipo == TipoObjeto::Figura ? figuras
                                                             : dmImpressao->Objetos_Do_Modelo(Cod_Modelo, Palavra_Tipo(tipo))) {
            // Only the first Espaco row is loaded. Later ones are neither shown nor counted as
            // left out.
            if (tipo == TipoObjeto::Espaco && Frimpressao1->Qtd_Laudo > 0)
                break;  // the first block only
            // Rows marked grande go to the debug log with the reason from recusa, and are counted
            // in the warning below.
            if (linha.grande()) {
                qWarning().noquote() << QStringLiteral("Modelo %1, objeto %2 deixado de fora: %3")
                                            .arg(Cod_Modelo).arg(linha.cod_objeto).arg(linha.recusa());
                ++ignorados;
                continue;
            }
            TObjetoFolha *o = Frimpressao1->Cria_Objeto(tipo, false);
            if (!o) {
                ++ignorados;
                continue;
            }
            // The name and tag that the sheet assigned are kept before the state loads, then
            // written back over whatever the state holds.
            const QString nome = o->dados.nome;
            const int tag = o->dados.tag;
            try {
                Carrega_Objeto(linha.ini, o->dados);
            } catch (const ErroEstado &) {
                // A state that cannot be read removes its object, so a half-loaded object never
                // stays on the sheet.
                Frimpressao1->Remove(o);
                ++ignorados;
                continue;
            }
            // Name and Tag follow the index, whatever the state says.
            o->dados.nome = nome;
            o->dados.tag = tag;
            o->aplica();
            // What the object is as loaded: a save writes its row only once
            // it differs, so an object left alone keeps its stored bytes.
            o->cod_objeto = linha.cod_objeto;
            o->estado_gravado = Estado_Objeto(o->dados);
            // m_carregados keeps one loaded copy per object row, holding the state as read and the
            // state as shown. Salvar and mostraRecusa go through it to see what changed on each
            // side.
            m_carregados.push_back(TdmImpressao::loadedObject(Cod_Modelo, linha.cod_objeto, linha.ini, o->estado_gravado));
        }
    }
    // Cleared after every object is placed, so the loaded model opens with no selection and counts
    // as unchanged.
    Frimpressao1->Limpa_Selecao();
    Frimpressao1->Alterado = false;
    // One warning covers every object left out, whatever the reason.
    if (ignorados > 0)
        ui::Messages::warning(
            QStringLiteral("%1 objeto(s) deste modelo não puderam ser abertos e foram deixados de fora. "
                           "Eles continuam guardados no modelo: salvar não os altera nem os exclui, e \"Salvar Como\" "
                           "os copia para o novo modelo.").arg(ignorados));
}

// Returns true when the caller may go on: nothing changed, the practice is being discarded, the
// user declined, the save succeeded, or its name dialog was cancelled. Only a failed save returns
// false. For example, a cancelled Salvar Como lets BtNovoClick clear the sheet.
bool TFConfig_Modelos_Impressao::perguntaSalvar()
{
    // Nothing to ask when nothing changed, nor when the practice the model was
    // loaded from was replaced: nothing of it can be saved.
    if (!Frimpressao1->Alterado || pratica::Descartando())
        return true;
    if (!ui::Messages::confirm(kSalvarAlteracoes))
        return true;
    // Reset before saving, so only a cancel during this save counts.
    m_cancelou = false;
    // A save that failed stops what the user asked for; a name dialog he
    // cancelled does not.
    return BtSalvarClick() || m_cancelou;
}

void TFConfig_Modelos_Impressao::BtNovoClick()
{
    if (!perguntaSalvar())
        return;
    // Sets code -1 and the name NOVO, so the next save goes through salva_como. The four margins
    // are reset to 10 under the fill flag and then sent to the sheet in one call.
    inicializa_editor();
    Cod_Modelo_Aberto = -1;
    Nome_Modelo_Aberto = QStringLiteral("NOVO");
    nome_status(Nome_Modelo_Aberto);
    m_preenchendo = true;
    for (ui::SpinEdit *s : {EdMargem_Folha_Esq, EdMargem_Folha_Sup, EdMargem_Folha_Dir, EdMargem_Folha_Inf})
        s->setValue(10);
    rbinteira->setChecked(true);
    m_preenchendo = false;
    EdMargem_Folha_EsqChange();
}

void TFConfig_Modelos_Impressao::BtAbrirClick()
{
    if (!perguntaSalvar())
        return;
    // Cria_Forma_Unica is given the global FAbrir_Modelo. Designer links that list back to this
    // window before it shows modally.
    Cria_Forma_Unica(FAbrir_Modelo);
    FAbrir_Modelo->Designer = this;
    Mostra_Modal(FAbrir_Modelo);
}

bool TFConfig_Modelos_Impressao::BtSalvarClick()
{
    // Names are compared trimmed, so a model stored as "NOVO " also goes to salva_como.
    const QString nome = Nome_Modelo_Aberto.trimmed();
    // The standard model and protected models are never written over, nor
    // is a sheet whose code has no model row.
    if (nome == QLatin1String("NOVO") || Modelo_Somente_Leitura || nome == QLatin1String("MODELO") || Cod_Modelo_Aberto < 1)
        return salva_como();
    // A false return means the save failed. The Salvar Como path sets m_cancelou when its name
    // dialog is cancelled, so callers can tell the two apart.
    return Salvar(false);
}

bool TFConfig_Modelos_Impressao::salva_como()
{
    // Cleared first, so a cancel is reported only for this call.
    m_cancelou = false;
    Cria_Forma_Unica(FSalvar_Como);
    // Loops until a free name is given or the dialog is cancelled. A name already taken shows a
    // notice and opens the dialog again with the user's text.
    for (;;) {
        Mostra_Modal(FSalvar_Como);
        if (FSalvar_Como->Cancelado) {
            m_cancelou = true;
            return false;
        }
        const QString nome = FSalvar_Como->EdNome->text().trimmed();
        // The check covers every row of modelos, the open model's own row included.
        if (FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("modelos"), {QStringLiteral("nome")}, {nome},
                                             TFUtil::TodosRegistros, &DmDB->Trans)) {
            ui::Messages::information(QStringLiteral("O nome informado já pertence a outro modelo."));
            continue;
        }
        // The name is set before Salvar(true), because Salvar writes Nome_Modelo_Aberto. On
        // failure the old name comes back for the status line and the next save.
        const QString anterior = Nome_Modelo_Aberto;
        Nome_Modelo_Aberto = nome;
        if (!Salvar(true)) {
            Nome_Modelo_Aberto = anterior;
            return false;
        }
        nome_status(Nome_Modelo_Aberto);
        return true;
    }
}

bool TFConfig_Modelos_Impressao::Salvar(bool Novo)
{
    // Only what the sheet holds is written, each object over the row it was
    // read from and only when it changed; rows of objects the sheet did not
    // show stay as they are. Saved under a new name, the model is copied
    // whole: those rows come along as stored.
    const std::vector<TObjetoFolha *> naFolha = Frimpressao1->Objetos_Em_Ordem();
    // Built in sheet order. Salvar later pairs it with naFolha and with the codes returned in
    // chaves.
    std::vector<TdmImpressao::Objeto> objetos;
    for (TObjetoFolha *o : naFolha) {
        TdmImpressao::Objeto obj{Palavra_Tipo(o->tipo()), Estado_Objeto(o->dados)};
        // Saving as new gives every object code 0, so every object counts as changed.
        obj.cod_objeto = Novo ? 0 : o->cod_objeto;
        // An object counts as changed when it has no row yet, or when its current state differs
        // from estado_gravado. For example, a line moved since the load is written; an object left
        // alone is not.
        obj.alterado = obj.cod_objeto == 0 || obj.ini != o->estado_gravado;
        objetos.push_back(std::move(obj));
    }
    int cod = -1;
    std::vector<int> chaves;
    try {
        // The margins go in the order left, bottom, top, right, which differs from the panel
        // order. Saving as new passes -1 as the model code and the old code as the last-but-one
        // argument. chaves receives one object code for each entry of objetos.
        cod = dmImpressao->Salva_Modelo(Novo ? -1 : Cod_Modelo_Aberto, EdMargem_Folha_Esq->asInteger(),
                                        EdMargem_Folha_Inf->asInteger(), EdMargem_Folha_Sup->asInteger(),
                                        EdMargem_Folha_Dir->asInteger(), EdVias->asInteger(), Nome_Modelo_Aberto,
                                        rbmeia->isChecked() ? QStringLiteral("M") : QStringLiteral("I"), objetos,
                                        &m_carregados, &chaves, Novo ? Cod_Modelo_Aberto : -1, &m_modelo);
    } catch (const Modelo_Inexistente &) {
        // Written under a code without a row, the objects would be lost.
        if (ui::Messages::confirm(db::changedElsewhereText(db::RowWrite::Deleted, Modelo_Inexistente::Assunto()) +
                                  QStringLiteral(" Deseja salvá-lo com um novo nome?")))
            return salva_como();
        return false;
    } catch (const ObjectsChangedElsewhere &recusa) {
        mostraRecusa(recusa);
        return false;
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
        return false;
    }
    // The code returned by the save, which is new when saving as new.
    Cod_Modelo_Aberto = cod;
    // The sheet now stands for the rows just written (and so do the loaded
    // copies); what was in conflict is settled.
    for (size_t i = 0; i < naFolha.size() && i < chaves.size(); ++i) {
        naFolha[i]->cod_objeto = chaves[i];
        naFolha[i]->estado_gravado = objetos[i].ini;
        ui::clearConflict(naFolha[i]);
        naFolha[i]->update();
    }
    // Conflict marks on the margin fields and the sheet-size buttons go too.
    for (QWidget *campo : std::initializer_list<QWidget *>{EdMargem_Folha_Esq, EdMargem_Folha_Sup, EdMargem_Folha_Dir,
                                                          EdMargem_Folha_Inf, EdVias, rbinteira, rbmeia})
        ui::clearConflict(campo);
    // What another workstation changed meanwhile in a column of the row this
    // user left alone was kept by the save; the panels show it now.
    {
        // A separate read-only transaction rereads the model row and is rolled back whether or not
        // the read succeeds.
        db::Transaction leitura(&DmDB->Db);
        leitura.setReadOnly(true);
        try {
            const db::LoadedRow::Refresh r = m_modelo.refresh(leitura);
            db::rollbackQuietly(leitura, "the reading of a saved print model");
            // Shows only the columns that the refresh reports as taken from the stored row.
            mostraDoModelo(r.taken);
        } catch (const db::DbError &e) {
            db::rollbackQuietly(leitura, "the reading of a saved print model");
            ui::Messages::error(e.message());
        }
    }
    // A saved model counts as unchanged and writable, including one that was read-only and has
    // just been saved as new.
    Modelo_Somente_Leitura = false;
    Frimpressao1->Alterado = false;
    // The model this user saw last opens first next time.
    const int usuario = session().Usuario_Logado.Cod;
    try {
        // A failure here only shows a message. The model is already saved, and the method still
        // returns true.
        dmImpressao->Grava_Ultimo_Modelo(usuario, cod);
    } catch (const db::DbError &e) {
        ui::Messages::error(e.message());
    }
    return true;
}

namespace {

// An object as its user finds it on the sheet.
QString descreve(const ObjetoModelo &o)
{
    switch (o.tipo) {
    case TipoObjeto::Texto: return QStringLiteral("texto \"%1\"").arg(o.caption);
    case TipoObjeto::Banco: return QStringLiteral("campo %1").arg(o.caption);
    case TipoObjeto::Espaco: return QStringLiteral("espaço do médico");
    case TipoObjeto::Linha: return QStringLiteral("linha %1").arg(o.tag + 1);
    case TipoObjeto::Figura: return QStringLiteral("figura %1").arg(o.tag + 1);
    }
    return QString();
}

// What another workstation stored for an object, beside the user's own.
QString descreveGravado(const ObjetoModelo &la, const ObjetoModelo &aqui)
{
    QString t = QStringLiteral("em %1, %2").arg(la.left).arg(la.top);
    if (la.caption != aqui.caption && la.tipo != TipoObjeto::Espaco)
        t += QStringLiteral(", \"%1\"").arg(la.caption);
    const bool rotulo = la.tipo == TipoObjeto::Texto || la.tipo == TipoObjeto::Banco;
    if (!rotulo && (la.width != aqui.width || la.height != aqui.height))
        t += QStringLiteral(", %1 x %2").arg(la.width).arg(la.height);
    return t;
}

// A stored state as the sheet would show it at the object's index.
bool leEstado(const QByteArray &estado, const TObjetoFolha *o, ObjetoModelo &saida)
{
    // Starts from a new object of o's kind; an Espaco also gets its default caption. The state is
    // loaded over it, and o's name and tag are put back, as abrir does. Returns false when the
    // state cannot be read.
    saida = ObjetoModelo::Novo(o->tipo());
    if (o->tipo() == TipoObjeto::Espaco)
        saida.caption = QStringLiteral("Espaço que será digitado pelo médico para Exames/Remédios/Textos.");
    try {
        Carrega_Objeto(estado, saida);
    } catch (const ErroEstado &) {
        return false;
    }
    saida.nome = o->dados.nome;
    saida.tag = o->dados.tag;
    return true;
}

} // namespace

// The model row's columns as the panels show them now, passed in the same order as in Salvar.
// abrir and mostraDoModelo record them as shown on m_modelo.
db::RowValues TFConfig_Modelos_Impressao::valoresDoModelo() const
{
    return TdmImpressao::Valores_Modelo(EdMargem_Folha_Esq->asInteger(), EdMargem_Folha_Inf->asInteger(),
                                        EdMargem_Folha_Sup->asInteger(), EdMargem_Folha_Dir->asInteger(),
                                        EdVias->asInteger(), Nome_Modelo_Aberto,
                                        rbmeia->isChecked() ? QStringLiteral("M") : QStringLiteral("I"));
}

// Maps a column name, in any case, to its panel widget. TAM_FOLHA maps to whichever radio button
// is checked. NOME and unknown columns give null, so a conflict on them marks no field.
QWidget *TFConfig_Modelos_Impressao::campoDoModelo(const QString &Coluna) const
{
    const QString c = Coluna.toUpper();
    if (c == QLatin1String("MARGEM_ESQUERDA"))
        return EdMargem_Folha_Esq;
    if (c == QLatin1String("MARGEM_SUPERIOR"))
        return EdMargem_Folha_Sup;
    if (c == QLatin1String("MARGEM_DIREITA"))
        return EdMargem_Folha_Dir;
    if (c == QLatin1String("MARGEM_INFERIOR"))
        return EdMargem_Folha_Inf;
    if (c == QLatin1String("VIAS"))
        return EdVias;
    if (c == QLatin1String("TAM_FOLHA"))
        return rbmeia->isChecked() ? static_cast<QWidget *>(rbmeia) : rbinteira;
    return nullptr;
}

namespace {

// A column of the model's row as its user reads it on the panels.
QString legendaDoModelo(const QString &Coluna)
{
    const QString c = Coluna.toUpper();
    if (c == QLatin1String("MARGEM_ESQUERDA"))
        return QStringLiteral("Margem esquerda");
    if (c == QLatin1String("MARGEM_SUPERIOR"))
        return QStringLiteral("Margem superior");
    if (c == QLatin1String("MARGEM_DIREITA"))
        return QStringLiteral("Margem direita");
    if (c == QLatin1String("MARGEM_INFERIOR"))
        return QStringLiteral("Margem inferior");
    if (c == QLatin1String("VIAS"))
        return QStringLiteral("Nº Vias");
    if (c == QLatin1String("TAM_FOLHA"))
        return QStringLiteral("Folha");
    if (c == QLatin1String("NOME"))
        return QStringLiteral("Nome");
    return Coluna;
}

// A stored value of the model's row as the panels show it: a margin stored
// as nothing is 0, copies are at least one, any sheet size but the half
// sheet is the full one.
QVariant comoMostrado(const QString &Coluna, const QVariant &Gravado)
{
    const QString c = Coluna.toUpper();
    if (c == QLatin1String("NOME"))
        return Gravado.toString();
    if (c == QLatin1String("TAM_FOLHA"))
        return Gravado.toString().trimmed() == QLatin1String("M") ? QStringLiteral("M") : QStringLiteral("I");
    const int v = Gravado.isNull() ? 0 : Gravado.toInt();
    return c == QLatin1String("VIAS") ? std::max(1, v) : v;
}

// The same as its user reads it in words.
QString textoDoModelo(const QString &Coluna, const QVariant &Gravado)
{
    const QVariant v = comoMostrado(Coluna, Gravado);
    if (Coluna.toUpper() == QLatin1String("TAM_FOLHA"))
        return v.toString() == QLatin1String("M") ? QStringLiteral("Meia Folha") : QStringLiteral("Folha Inteira");
    return v.toString().trimmed();
}

} // namespace

// Puts the stored values of the given columns on the panels under the fill flag. A changed NOME
// also renames the model in the status line. An empty list does nothing.
void TFConfig_Modelos_Impressao::mostraDoModelo(const QStringList &Colunas)
{
    if (Colunas.isEmpty())
        return;
    m_preenchendo = true;
    for (const QString &coluna : Colunas) {
        const QVariant v = comoMostrado(coluna, m_modelo.current(coluna));
        const QString c = coluna.toUpper();
        if (c == QLatin1String("NOME")) {
            Nome_Modelo_Aberto = v.toString();
            nome_status(Nome_Modelo_Aberto);
        } else if (c == QLatin1String("TAM_FOLHA")) {
            (v.toString() == QLatin1String("M") ? rbmeia : rbinteira)->setChecked(true);
        } else if (auto *campo = qobject_cast<ui::SpinEdit *>(campoDoModelo(coluna))) {
            campo->setValue(v.toInt());
        }
    }
    m_preenchendo = false;
    // As the panels show them now (a spin box keeps within its range).
    for (const auto &v : valoresDoModelo())
        if (Colunas.contains(v.first, Qt::CaseInsensitive))
            m_modelo.shown(v.first, v.second);
    // Sending the margins to the sheet must not count as a user change, so Alterado is saved
    // before the call and restored after it.
    const bool alterado = Frimpressao1->Alterado;
    EdMargem_Folha_EsqChange();
    Frimpressao1->Alterado = alterado;
}

void TFConfig_Modelos_Impressao::mostraRecusa(const ObjectsChangedElsewhere &Recusa)
{
    // What the user did stays on the sheet; what only the other workstation
    // changed is shown as it stored it; an object changed at both places is
    // marked with what is stored there, and the user's next save writes his.
    const QString estado = TdmImpressao::stateColumn();
    // Finds the loaded copy for an object code, or returns null.
    auto copia = [this](int k) -> db::LoadedRow * {
        for (db::LoadedRow &row : m_carregados)
            if (TdmImpressao::loadedObjectKey(row) == k)
                return &row;
        return nullptr;
    };
    QStringList conflitos, excluidos;
    // The model's own row: what only the other changed shows; a column
    // changed at both places keeps the user's value, marked.
    mostraDoModelo(Recusa.modelo.taken);
    for (const QString &coluna : Recusa.modelo.conflicts) {
        const QString texto = textoDoModelo(coluna, m_modelo.storedElsewhere(coluna));
        if (QWidget *campo = campoDoModelo(coluna))
            ui::markConflict(campo, texto);
        conflitos << ui::storedThere(legendaDoModelo(coluna), texto);
    }
    std::vector<TObjetoFolha *> sairam;
    // Each reread row is matched with the sheet object that has the same code. o stays null when
    // the user has deleted that object here.
    for (const ObjectsChangedElsewhere::Row &lido : Recusa.reread) {
        TObjetoFolha *o = nullptr;
        for (TObjetoFolha *x : Frimpressao1->Objetos_Em_Ordem())
            if (x->cod_objeto == lido.cod_objeto)
                o = x;
        if (lido.refresh.deleted) {
            if (!o)
                continue;  // deleted at both places
            // Deleted there and unchanged here, the object leaves the sheet. Changed here, it
            // stays with its code cleared, is marked and is named in the message.
            if (Estado_Objeto(o->dados) == o->estado_gravado) {
                sairam.push_back(o);
                continue;
            }
            // Kept as the user left it; his next save stores it anew.
            o->cod_objeto = 0;
            ui::markConflict(o, QStringLiteral("excluído"));
            o->update();
            excluidos << descreve(o->dados);
            continue;
        }
        db::LoadedRow *row = copia(lido.cod_objeto);
        if (!row)
            continue;
        ObjetoModelo la;
        // Taken columns mean only the other side changed the state. The object takes that state,
        // and both estado_gravado and the loaded copy's shown state follow it.
        if (o && !lido.refresh.taken.isEmpty()) {
            if (!leEstado(row->current(estado).toByteArray(), o, la)) {
                // Stored there in a state this sheet cannot show: left out,
                // as a load leaves it, and never written by this designer.
                sairam.push_back(o);
                // The offset from data() is valid because copia returned a pointer into this same
                // vector.
                m_carregados.erase(m_carregados.begin() + (row - m_carregados.data()));
                continue;
            }
            o->dados = la;
            o->aplica();
            o->estado_gravado = Estado_Objeto(o->dados);
            row->shown(estado, o->estado_gravado);
        }
        if (lido.refresh.conflicts.isEmpty())
            continue;
        // An object changed on both sides is marked with what is stored there. When that state
        // cannot be read, the mark carries an empty text.
        const QByteArray gravado = row->storedElsewhere(estado).toByteArray();
        if (o) {
            const QString texto = leEstado(gravado, o, la) ? descreveGravado(la, o->dados) : QString();
            ui::markConflict(o, texto);
            o->update();
            conflitos << ui::storedThere(descreve(o->dados), texto);
        } else {
            // Deleted here, changed there: named by what is stored there (a
            // state that cannot be read is just "um objeto").
            ObjetoModelo d = ObjetoModelo::Novo(TipoObjeto::Texto);
            QString nome = QStringLiteral("um objeto"), texto = QStringLiteral("alterado");
            TipoObjeto tipo;
            try {
                Carrega_Objeto(gravado, d);
                if (Tipo_Da_Palavra(d.hint.trimmed(), &tipo)) {
                    d.tipo = tipo;
                    nome = descreve(d);
                }
                texto = QStringLiteral("em %1, %2").arg(d.left).arg(d.top);
            } catch (const ErroEstado &) {
            }
            conflitos << QStringLiteral("%1 (excluído aqui; gravado lá: %2)").arg(nome, texto);
        }
    }
    // Removed only after the loop, so every later row can still find its object while matching by
    // code.
    for (TObjetoFolha *o : sairam)
        Frimpressao1->Remove(o);
    // Marked changed, so closing asks and the next save writes the user's version.
    Frimpressao1->Alterado = true;
    // When there are only deletions and no conflicts, a single deletion warning names one object
    // or lists several.
    if (conflitos.isEmpty() && !excluidos.isEmpty()) {
        const QString assunto = excluidos.size() == 1
                                    ? QStringLiteral("O objeto %1 deste modelo").arg(excluidos[0])
                                    : QStringLiteral("Mais de um objeto deste modelo (%1)").arg(excluidos.join(QStringLiteral(", ")));
        ui::Messages::warning(db::changedElsewhereText(db::RowWrite::Deleted, assunto), this);
        return;
    }
    // Otherwise the deletions join the conflict list with their own suffix, in one warning.
    for (const QString &e : excluidos)
        conflitos << QStringLiteral("%1 (excluído lá)").arg(e);
    ui::Messages::warning(db::changedElsewhereText(db::RowWrite::ChangedElsewhere, Modelo_Inexistente::Assunto(), conflitos),
                          this);
    // Named in the box: the user's next save writes his objects and the
    // model's own columns over them.
    for (db::LoadedRow &row : m_carregados)
        for (const QString &c : row.conflicts())
            row.told(c);
    for (const QString &c : m_modelo.conflicts())
        m_modelo.told(c);
}

TFVisualizacao *TFConfig_Modelos_Impressao::BtVisualizarClick()
{
    // The preview receives only the model code, so unsaved changes must be saved first. Declining,
    // or a failed or cancelled save, returns null and shows no preview.
    if (Frimpressao1->Alterado) {
        if (!ui::Messages::confirm(
                QStringLiteral("Você precisa salvar as alterações para poder visualizar o modelo, deseja salva-las?")))
            return nullptr;
        if (!BtSalvarClick())
            return nullptr;
    }
    return Visualiza_Modelo(Cod_Modelo_Aberto);
}

// Goes through closeEvent, so the usual save question applies.
void TFConfig_Modelos_Impressao::BtSairClick() { close(); }

// Like perguntaSalvar, but without the practice check. It returns false only when a save was
// attempted and failed.
bool TFConfig_Modelos_Impressao::FormClose()
{
    if (!Frimpressao1->Alterado)
        return true;
    if (!ui::Messages::confirm(kSalvarAlteracoes))
        return true;
    m_cancelou = false;
    return BtSalvarClick() || m_cancelou;
}

void TFConfig_Modelos_Impressao::closeEvent(QCloseEvent *e)
{
    // A close that fails keeps the window, and what it holds, open.
    if (!ui::deliverErrors([&] {
            if (!FormClose()) {
                e->ignore();
                return;
            }
            QDialog::closeEvent(e);
        }))
        e->ignore();
}

void TFConfig_Modelos_Impressao::keyPressEvent(QKeyEvent *e)
{
    ui::deliverErrors([&] {
        // Esc closes through the same question as the close box.
        if (e->key() == Qt::Key_Escape) {
            // close goes through closeEvent and FormClose, so Esc never drops changes without the
            // question.
            close();
            return;
        }
        // Other keys go to QDialog, whose own Esc handling is never reached because of the branch
        // above.
        QDialog::keyPressEvent(e);
    });
}

void Abre_Designer_Modelos()
{
    // Reuses the live designer when there is one. A new one deletes itself on close, and its
    // destructor clears the global, so the next call builds a fresh window.
    if (!FConfig_Modelos_Impressao) {
        auto *f = new TFConfig_Modelos_Impressao;
        f->setAttribute(Qt::WA_DeleteOnClose);
    }
    Mostra_Modal(FConfig_Modelos_Impressao);
}
