// The main window shell: menus, toolbar, title band, hosted frames, status
// bar, timers and the handler of errors nobody else caught.
#include "core/session/direitos.h"
#include "core/shell/principal.h"
#include "core/shell/principal_direitos.h"
#include "core/shell/dmdb.h"
#include "core/shell/espera.h"
#include "core/futil/futil.h"
#include "core/futil/futil_frames.h"
#include "core/shell/sobre.h"
#include "core/shell/startup.h"
#include "core/shell/reconexao.h"
#include "core/services/backup_base.h"
#include "core/session/pratica.h"
#include "platform/os/quietly.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/formstorage.h"
#include "platform/ui/messages.h"
#include "platform/ui/pictures.h"
#include "platform/ui/props.h"
#include "platform/ui/screenfit.h"
#include "platform/ui/speedbutton.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// Set by the constructor and cleared by the destructor only while it still points to that window;
// TApplication::Trata_Erro sends errors through it when it is not null.
TFPrincipal *FPrincipal = nullptr;
// When true, FormResize moves the window to the top-left corner after every resize.
bool Primeiro_Layout = false;

// ---------------------------------------------------------------- status bar

TStatusPaineis::TStatusPaineis(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("Status"));
    setSizeGripEnabled(false);
    setFixedHeight(18);
}

void TStatusPaineis::setPanelText(int panel, const QString &text)
{
    m_texts[panel] = text;
    update();
}

QRect TStatusPaineis::panelRect(int panel) const
{
    // Panels are laid out from left to right, so panel i starts at the sum of the widths before
    // it. For example, widths of 100, 200 and 150 put panel 2 at x=300, 150 pixels wide.
    int x = 0;
    for (int i = 0; i < panel; ++i)
        x += Larguras[i];
    return QRect(x, 0, Larguras[panel], height());
}

int TStatusPaineis::panelAt(int x) const
{
    // The first panel whose right edge passes x owns the point. With widths of 100 and 200, x=150
    // falls in panel 1. Past the fourth panel the result is -1, and the click is ignored.
    int direita = 0;
    for (int i = 0; i < 4; ++i) {
        direita += Larguras[i];
        if (direita > x)
            return i;
    }
    return -1;
}

void TStatusPaineis::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < 4; ++i) {
        const QRect r = panelRect(i);
        p.save();
        // Clipped two pixels short, so nothing is drawn over the separator line at the panel's
        // right edge.
        p.setClipRect(r.adjusted(0, 0, -2, 0));
        // Panel 2 is owner-drawn when drawPanel is set; every other panel draws its stored text.
        if (i == 2 && drawPanel) {
            drawPanel(p, r);
        } else {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, m_texts[i]);
        }
        p.restore();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.right() - 1, 1, r.right() - 1, height() - 2);
    }
}

void TStatusPaineis::mouseReleaseEvent(QMouseEvent *e)
{
    // The click callback runs inside ui::deliverErrors, so an error it throws is handed there
    // instead of unwinding through the mouse event.
    ui::deliverErrors([&] {
        const int painel = panelAt(int(e->position().x()));
        if (painel >= 0 && clicked)
            clicked(painel);
        QStatusBar::mouseReleaseEvent(e);
    });
}

// ---------------------------------------------------------------- main window

TFPrincipal::TFPrincipal(QWidget *parent) : QMainWindow(parent)
{
    // Registers the compiled-in resources that the icons and status pictures below are read from.
    Q_INIT_RESOURCE(principal);
    setObjectName(QStringLiteral("FPrincipal"));
    // Set before anything else is built, so code run during construction that reads FPrincipal
    // already finds this window.
    FPrincipal = this;
    // A new main window starts with nobody logged in.
    session() = Session();
    // The utility service sits below the shell: it asks through this which
    // frame of the main window shows.
    TFUtil_Frames::hostedFrame = [](QWidget *Janela) -> std::optional<QWidget *> {
        // Only a TFPrincipal answers, with its visible frame (which may be null); any other window
        // gives nullopt, telling the caller it is not the main window.
        if (auto *p = qobject_cast<TFPrincipal *>(Janela))
            return p->Frame_Visivel();
        return std::nullopt;
    };

    // Hidden helpers of the window.
    auto *ocultos = new QWidget(this);
    // A hidden holder: these edits and memos carry values, such as the version that Versao reads,
    // and are never shown.
    ocultos->hide();
    EdAno = new QLineEdit(QString::fromLatin1(Ano), ocultos);
    EdAno->setObjectName(QStringLiteral("EdAno"));
    EdVersao = new QLineEdit(QString::fromLatin1(Numero_Versao), ocultos);
    EdVersao->setObjectName(QStringLiteral("EdVersao"));
    MeEmail = new QPlainTextEdit(ocultos);
    MeEmail->setObjectName(QStringLiteral("MeEmail"));
    Memo = new QPlainTextEdit(ocultos);
    Memo->setObjectName(QStringLiteral("Memo"));

    // Top band (toolbar), title band, client area.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    criaBarra();
    auto *faixa = new QWidget(central);
    faixa->setObjectName(QStringLiteral("PnTopo"));
    faixa->setFixedHeight(57);
    auto *faixaLayout = new QHBoxLayout(faixa);
    faixaLayout->setContentsMargins(4, 2, 4, 2);
    faixaLayout->setSpacing(2);
    // criaBarra made these buttons as children of the window; here they are moved into the band,
    // in this order.
    for (QToolButton *b : {BtPacientes, btagenda, Btremedios, bttexto, btexame, BtRecibos, BtSair, btaux}) {
        b->setParent(faixa);
        faixaLayout->addWidget(b);
    }
    // btaux is the checkable button for frames that have no button of their own. Hidden, it still
    // takes the exclusive check away from the visible ones.
    btaux->hide();
    faixaLayout->addStretch();
    layout->addWidget(faixa);

    LbTitulo = new QLabel(central);
    LbTitulo->setObjectName(QStringLiteral("LbTitulo"));
    LbTitulo->setFixedHeight(14);
    LbTitulo->setAutoFillBackground(true);
    QPalette pal = LbTitulo->palette();
    pal.setColor(QPalette::Window, QColor(0xDB, 0xDB, 0xDB));  // 14408667
    LbTitulo->setPalette(pal);
    QFont fonte = LbTitulo->font();
    fonte.setBold(true);
    LbTitulo->setFont(fonte);
    LbTitulo->setStyleSheet(QStringLiteral("padding-left: 6px;"));
    layout->addWidget(LbTitulo);

    PnCliente = new QWidget(central);
    PnCliente->setObjectName(QStringLiteral("PnCliente"));
    auto *grade = new QGridLayout(PnCliente);
    grade->setContentsMargins(0, 0, 0, 0);
    // Stretch 1: the client area takes all the height that the band and the title leave.
    layout->addWidget(PnCliente, 1);
    setCentralWidget(central);

    Status = new TStatusPaineis(this);
    setStatusBar(Status);
    // The status bar calls back into the window for panel 2's drawing and for every panel click.
    Status->drawPanel = [this](QPainter &p, const QRect &r) { StatusDrawPanel(p, r); };
    Status->clicked = [this](int painel) { StatusClick(painel); };

    criaMenus();
    FormStorage = new ui::FormStorage(this);

    Timer = new TTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1);
    connect(Timer, &TTimer::timeout, this, &TFPrincipal::TimerTimer);
    Timer_Lembrete = new TTimer(this);
    Timer_Lembrete->setObjectName(QStringLiteral("Timer_Lembrete"));
    Timer_Lembrete->setInterval(30000);
    connect(Timer_Lembrete, &TTimer::timeout, this, &TFPrincipal::Timer_LembreteTimer);
    Timer_Atualizacao_Automatica = new TTimer(this);
    Timer_Atualizacao_Automatica->setObjectName(QStringLiteral("Timer_Atualizacao_Automatica"));
    // The automatic refresh triggers the F5 action, so the timer and the key share one path.
    connect(Timer_Atualizacao_Automatica, &TTimer::timeout, this, [this] { Atualizarautomaticamente1->trigger(); });

    // A single, non-sizing border that can still be maximised; centred at first.
    setWindowFlags(windowFlags() & ~Qt::WindowFullscreenButtonHint);
    resize(1000, 680);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Enables only the commands whose screen or frame is already known, and disables the rest.
    atualizaComandos();
}

TFPrincipal::~TFPrincipal()
{
    if (FPrincipal == this) {
        FPrincipal = nullptr;
        // The session is reset only when this was the registered main window, so destroying any
        // other window leaves the session as it is.
        session() = Session();
    }
}

QString TFPrincipal::Versao() const { return EdVersao->text(); }

void TFPrincipal::criaBarra()
{
    m_grupoBotoes = new QButtonGroup(this);
    m_grupoBotoes->setExclusive(true);
    // The program's own small pictures, one size each: the style's standard
    // icons were each drawn at several sizes while the window was made.
    auto botao = [this](const QString &nome, const QString &texto, const QString &icone) {
        auto *b = new ui::SpeedButton(this);
        b->setObjectName(nome);
        b->setText(texto);
        if (!icone.isEmpty())
            b->setIcon(ui::resourceIcon(QStringLiteral(":/icones/") + icone + QStringLiteral(".png")));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(66, 52);
        return b;
    };
    BtPacientes = botao(QStringLiteral("BtPacientes"), QStringLiteral("Pacientes"), QStringLiteral("pacientes"));
    btagenda = botao(QStringLiteral("btagenda"), QStringLiteral("Agenda"), QStringLiteral("agenda"));
    Btremedios = botao(QStringLiteral("Btremedios"), QStringLiteral("Remédios"), QStringLiteral("remedios"));
    bttexto = botao(QStringLiteral("bttexto"), QStringLiteral("Textos"), QStringLiteral("textos"));
    btexame = botao(QStringLiteral("btexame"), QStringLiteral("Exames"), QStringLiteral("exames"));
    BtRecibos = botao(QStringLiteral("BtRecibos"), QStringLiteral("Recibos"), QStringLiteral("recibos"));
    BtSair = botao(QStringLiteral("BtSair"), QStringLiteral("Sair"), QStringLiteral("sair"));
    btaux = botao(QStringLiteral("btaux"), QString(), QString());
    // BtSair is left out: it is not checkable and not in the group, so pressing it never unchecks
    // a frame button.
    for (QToolButton *b : {BtPacientes, btagenda, Btremedios, bttexto, btexame, BtRecibos, btaux}) {
        b->setCheckable(true);
        m_grupoBotoes->addButton(b);
    }
    // A button acts however it is pressed: a click, the keyboard, or the
    // accessibility interface's "Toggle", which checks it without a click.
    // A click on the button already down shows its frame again. Its error
    // goes to the application's handler here, as a menu item's does.
    const std::pair<QToolButton *, std::function<void()>> acoes[] = {
        {BtPacientes, [this] { PacientesClick(); }},
        {btagenda, [this] { btagendaClick(); }},
        {Btremedios, [this] { Mostra_Frame(QStringLiteral("FrRemedios")); }},
        {bttexto, [this] { Mostra_Frame(QStringLiteral("FrTextos")); }},
        {btexame, [this] { Mostra_Frame(QStringLiteral("FrExames")); }},
        {BtRecibos, [this] { Mostra_Frame(QStringLiteral("FrRecibos")); }},
    };
    for (const auto &[botao, acao] : acoes) {
        QToolButton *b = botao;
        connect(b, &QToolButton::toggled, this, ui::guarded([this, b, acao = acao](bool marcado) {
            // m_mostrandoFrame is true while Mostra_Frame checks the button itself; acting then
            // would call Mostra_Frame again for the same showing.
            if (!marcado || m_mostrandoFrame)
                return;
            // The click that may follow belongs to this same press.
            m_alternado = b;
            // Cleared on the next pass of the event loop, so the clicked signal of this same press
            // is skipped while a later click still runs the action.
            QTimer::singleShot(0, this, [this] { m_alternado = nullptr; });
            acao();
        }));
        // Runs the action unless the toggled handler already ran it for this press.
        connect(b, &QToolButton::clicked, this, ui::guarded([this, b, acao = acao] {
            if (m_alternado == b) {
                m_alternado = nullptr;
                return;
            }
            acao();
        }));
    }
    // BtSair closes the main window, wrapped by ui::guarded like the other commands.
    connect(BtSair, &QToolButton::clicked, this, ui::guarded(this, &QWidget::close));

    // The fifteen hosted frames: name, title, the menu item that shows it and
    // the button pressed while it shows.
    const struct { const char *nome, *titulo, *acao; QToolButton *botao; } frames[] = {
        {"FrPacientes", "Pacientes", "Pacientes", BtPacientes},
        {"FrAgenda", "Agenda", "Agenda1", btagenda},
        {"FrAgenda2", "Agenda", "Agenda21", btaux},
        {"FrConvenios", "Convênios", "Convnios1", btaux},
        {"FrRemedios", "Remédios", "remedios", Btremedios},
        {"FrGrupos", "Grupos de Remédios", "Grupos1", btaux},
        {"FrTratamentos", "Tratamentos", "ratamentos1", btaux},
        {"FrTextos", "Textos", "Textos1", bttexto},
        {"FrModelos_Evolucoes", "Modelos Evoluções", "ModelosdeEvolues1", bttexto},
        {"FrExames", "Exames", "Exames1", btexame},
        {"FrSelecaoExames", "Seleção de Exames", "SeleodeExames1", btaux},
        {"FrLembretes", "Recados", "Lembretes1", btaux},
        {"FrRecibos", "Recibos", "Recibos1", BtRecibos},
        {"FrUsuarios", "Usuários", "Usuarios", btaux},
        {"FrLogs", "Log", "Log1", btaux},
    };
    // m_frames keeps this order, and info, Frame_Visivel and atualizaComandos all search it in
    // this order.
    for (const auto &f : frames)
        m_frames.append(FrameInfo{QString::fromUtf8(f.nome), QString::fromUtf8(f.titulo), QString::fromUtf8(f.acao),
                                  f.botao, nullptr, {}, {}, {}});
}

QAction *TFPrincipal::item(QMenu *menu, const QString &nome, const QString &texto, const QKeySequence &atalho)
{
    auto *a = new QAction(texto, this);
    a->setObjectName(nome);
    // An application-wide shortcut: it fires while any window of the program is active, not only
    // the main window.
    if (!atalho.isEmpty()) {
        a->setShortcut(atalho);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (menu)
        menu->addAction(a);
    else
        addAction(a);  // hidden item: answers its shortcut only
    // Stored by object name. Acao and atualizaComandos find items through this map, and a repeated
    // name would replace the earlier entry.
    m_acoes.insert(nome, a);
    return a;
}

void TFPrincipal::criaMenus()
{
    QMenuBar *barra = menuBar();
    auto menu = [&](const QString &nome, const QString &texto) {
        QMenu *m = barra->addMenu(texto);
        m->setObjectName(nome);
        return m;
    };
    // Builds, for one frame name, a command that shows that frame.
    auto frame = [this](const QString &nome) { return [this, nome] { Mostra_Frame(nome); }; };
    auto liga = [this](QAction *acao, std::function<void()> comando) {
        // Each command is wrapped by ui::guarded before it is connected to its action's triggered
        // signal.
        connect(acao, &QAction::triggered, this, ui::guarded(std::move(comando)));
    };

    MenuAbrir = menu(QStringLiteral("Abrir1"), QStringLiteral("Abrir"));
    Usuarios = item(MenuAbrir, QStringLiteral("Usuarios"), QStringLiteral("Usuários"));
    liga(Usuarios, [this] { UsuariosClick(); });
    liga(item(MenuAbrir, QStringLiteral("Agenda1"), QStringLiteral("Agenda")), [this] { btagendaClick(); });
    Agenda21 = item(MenuAbrir, QStringLiteral("Agenda21"), QStringLiteral("Agenda 2"));
    // Agenda 2 is kept out of the menu, though it still carries its command.
    Agenda21->setVisible(false);
    liga(Agenda21, [this] { Agenda21Click(); });
    liga(item(MenuAbrir, QStringLiteral("Pacientes"), QStringLiteral("Pacientes")), [this] { PacientesClick(); });
    liga(item(MenuAbrir, QStringLiteral("Convnios1"), QStringLiteral("Convênios")),
         frame(QStringLiteral("FrConvenios")));
    liga(item(MenuAbrir, QStringLiteral("remedios"), QStringLiteral("Remédios")), frame(QStringLiteral("FrRemedios")));
    liga(item(MenuAbrir, QStringLiteral("Grupos1"), QStringLiteral("Grupos de Remédios")), [this] { Grupos1Click(); });
    liga(item(MenuAbrir, QStringLiteral("ratamentos1"), QStringLiteral("Tratamentos")),
         frame(QStringLiteral("FrTratamentos")));
    liga(item(MenuAbrir, QStringLiteral("Textos1"), QStringLiteral("Textos")), frame(QStringLiteral("FrTextos")));
    liga(item(MenuAbrir, QStringLiteral("ModelosdeEvolues1"), QStringLiteral("Modelos de Evoluções")),
         frame(QStringLiteral("FrModelos_Evolucoes")));
    liga(item(MenuAbrir, QStringLiteral("Exames1"), QStringLiteral("Exames")), frame(QStringLiteral("FrExames")));
    liga(item(MenuAbrir, QStringLiteral("SeleodeExames1"), QStringLiteral("Seleção de Exames")), [this] {
        // Does nothing before a log-in.
        if (!someoneLoggedIn())
            return;
        // The exams frame's "Seleções" button is the one way to the exam sets.
        if (QWidget *exames = Frame(QStringLiteral("FrExames")))
            for (QAbstractButton *b : exames->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("Seleções") && b->isEnabled()) {
                    // The first enabled button with that text is clicked; when none is found, the
                    // exam-selection frame is shown instead.
                    b->click();
                    return;
                }
        SelecaodeexamesClick();
    });
    liga(item(MenuAbrir, QStringLiteral("Lembretes1"), QStringLiteral("Recados")),
         frame(QStringLiteral("FrLembretes")));
    liga(item(MenuAbrir, QStringLiteral("Recibos1"), QStringLiteral("Recibos")), frame(QStringLiteral("FrRecibos")));
    liga(item(MenuAbrir, QStringLiteral("Log1"), QStringLiteral("Log")), frame(QStringLiteral("FrLogs")));

    MenuRelatorios = menu(QStringLiteral("Relatrios1"), QStringLiteral("Relatórios"));
    // Report items get their screens later through Define_Comando; until then atualizaComandos
    // keeps them disabled.
    item(MenuRelatorios, QStringLiteral("RelatriodeConsultas1"), QStringLiteral("Relatório de Consultas"));
    item(MenuRelatorios, QStringLiteral("PacientesdoMdico1"), QStringLiteral("Pacientes do Médico"));
    item(MenuRelatorios, QStringLiteral("ProcedimentosRealizados1"), QStringLiteral("Procedimentos Realizados"));

    MenuOpcoes = menu(QStringLiteral("Opes1"), QStringLiteral("Opções"));
    item(MenuOpcoes, QStringLiteral("VisualizarLembrete1"), QStringLiteral("Visualizar/Ocultar Lembrete"),
         QKeySequence(Qt::Key_F2));
    item(MenuOpcoes, QStringLiteral("EscreverRecado1"), QStringLiteral("Escrever Recado"), QKeySequence(Qt::Key_F3));
    ConfigurarModelosdeImpresso1 = item(MenuOpcoes, QStringLiteral("ConfigurarModelosdeImpresso1"),
                                        QStringLiteral("Configurar Modelos de Impressão"));
    item(MenuOpcoes, QStringLiteral("InformaesAdicionais1"), QStringLiteral("Informações Adicionais"));
    item(MenuOpcoes, QStringLiteral("ExamesLaboratoriais1"), QStringLiteral("Exames Laboratoriais"));
    item(MenuOpcoes, QStringLiteral("FazerCpiadeSegurana1"), QStringLiteral("Fazer Cópia de Segurança"),
         QKeySequence(Qt::Key_F9));
    item(MenuOpcoes, QStringLiteral("RestaurarCpiadeSegurana1"), QStringLiteral("Restaurar Cópia de Segurança"),
         QKeySequence(Qt::Key_F10));
    AtualizarDadosLocaiscomoServidor1 = item(MenuOpcoes, QStringLiteral("AtualizarDadosLocaiscomoServidor1"),
                                             QStringLiteral("Atualizar Dados Locais com o Servidor"));
    liga(AtualizarDadosLocaiscomoServidor1, [this] { AtualizarDadosLocaiscomoServidor1Click(); });
    item(MenuOpcoes, QStringLiteral("BuscarPoratulizaesnaInternet1"), QStringLiteral("Buscar por Atualizações na Internet"))
        ->setVisible(false);
    MeConfiguracoes = item(MenuOpcoes, QStringLiteral("MeConfiguracoes"), QStringLiteral("Configurações Gerais"));
    item(MenuOpcoes, QStringLiteral("ConfigurarWebcamPlacadeCaptura1"), QStringLiteral("Configurar Webcam / Placa de Captura"));
    item(MenuOpcoes, QStringLiteral("CorrigirCadastrodeConvnios1"), QStringLiteral("Corrigir Cadastro de Convênios"));
    item(MenuOpcoes, QStringLiteral("TrocarSenha1"), QStringLiteral("Trocar Senha"));

    MenuAjuda = menu(QStringLiteral("Ajuda1"), QStringLiteral("Ajuda"));
    liga(item(MenuAjuda, QStringLiteral("SobreoSalvora1"), QStringLiteral("Sobre o Salvora"), QKeySequence(Qt::Key_F1)),
         [this] {
             if (!someoneLoggedIn())
                 return;
             if (!FSobre)
                 new TFSobre(nullptr);
             // A TFSobre is built only while FSobre is null, and exec shows FSobre modally.
             FSobre->exec();
         });

    MenuSair = menu(QStringLiteral("Sair1"), QStringLiteral("Sair"));
    liga(item(MenuSair, QStringLiteral("LogOff1"), QStringLiteral("Trocar de Usuário")), [this] { LogOff1Click(); });
    liga(item(MenuSair, QStringLiteral("Sair3"), QStringLiteral("Sair")), [this] { Sair3Click(); });

    // The hidden commands answer their shortcuts only.
    MenuAtualizar = menu(QStringLiteral("Atualizar1"), QStringLiteral("Atualizar"));
    // The menu itself is hidden, but its items keep working through their shortcuts.
    MenuAtualizar->menuAction()->setVisible(false);
    Atualizarautomaticamente1 = item(MenuAtualizar, QStringLiteral("Atualizarautomaticamente1"),
                                     QStringLiteral("Atualizar automaticamente"), QKeySequence(Qt::Key_F5));
    // Also added to the window, so F5 still fires while the menu holding it is hidden.
    addAction(Atualizarautomaticamente1);
    liga(Atualizarautomaticamente1, [this] { Atualizarautomaticamente1Click(); });
    liga(item(nullptr, QStringLiteral("proximohorariolivre1"), QStringLiteral("proximo horario livre"),
              QKeySequence(Qt::CTRL | Qt::Key_P)),
         [this] {
             if (!someoneLoggedIn())
                 return;
             QWidget *foco = QApplication::focusWidget();
             // Walks up from the focused widget. Only when the focus is inside the agenda frame
             // (its name compared in lower case) are that frame's enabled BtProximo buttons
             // clicked.
             for (QWidget *w = foco; w; w = w->parentWidget())
                 if (w->objectName().toLower() == QLatin1String("fragenda")) {
                     for (QAbstractButton *b : w->findChildren<QAbstractButton *>(QStringLiteral("BtProximo")))
                         if (b->isEnabled())
                             b->click();
                     // Stops at the first agenda frame found, even when it had no enabled button.
                     return;
                 }
         });
    liga(item(nullptr, QStringLiteral("LimparPesquisa1"), QStringLiteral("Limpar Pesquisa"), QKeySequence(Qt::Key_F8)),
         [this] { Clica_Botao_Frame(QStringLiteral("btlimpar")); });
    liga(item(nullptr, QStringLiteral("InserirCadastro1"), QStringLiteral("Inserir Cadastro"),
              QKeySequence(Qt::CTRL | Qt::Key_N)),
         [this] { Clica_Botao_Frame(QStringLiteral("btinserir")); });
    liga(item(nullptr, QStringLiteral("Alterarcadastro1"), QStringLiteral("Alterar cadastro"),
              QKeySequence(Qt::CTRL | Qt::Key_A)),
         [this] { Clica_Botao_Frame(QStringLiteral("btalterar")); });

    // Commands whose screen is given later through Define_Comando.
    const char *const comandos[] = {
        "RelatriodeConsultas1", "PacientesdoMdico1", "ProcedimentosRealizados1", "VisualizarLembrete1",
        "EscreverRecado1", "ConfigurarModelosdeImpresso1", "InformaesAdicionais1", "ExamesLaboratoriais1",
        "FazerCpiadeSegurana1", "RestaurarCpiadeSegurana1", "BuscarPoratulizaesnaInternet1", "MeConfiguracoes",
        "ConfigurarWebcamPlacadeCaptura1", "CorrigirCadastrodeConvnios1", "TrocarSenha1"};
    for (const char *c : comandos) {
        const QString nome = QString::fromLatin1(c);
        // Each listed name was created above. At run time its command checks the log-in and, for
        // the administrative ones, the session's flag, then calls whatever screen Define_Comando
        // gave it.
        liga(m_acoes.value(nome), [this, nome] {
            if (!someoneLoggedIn())
                return;
            // Uses the administrator flag as last read into the session; nothing is re-read here.
            if (Comando_Administrativo(nome) && !session().Usuario_Logado.Administrador) {
                ui::Messages::information(QStringLiteral("Você não possui acesso a este módulo."));
                return;
            }
            // A command with no screen given yet does nothing.
            if (const auto acao = m_comandos.value(nome))
                acao();
        });
    }
    // Shown to administrators only, by the log-in.
    m_comandos.insert(QStringLiteral("BuscarPoratulizaesnaInternet1"), [this] { BuscarPoratulizaesnaInternet1Click(); });
    Usuarios->setVisible(false);
    MeConfiguracoes->setVisible(false);
    // atualizaComandos skips this item, so it stays disabled until it is enabled directly.
    AtualizarDadosLocaiscomoServidor1->setEnabled(false);
}

bool TFPrincipal::Comando_Administrativo(const QString &Nome) const
{
    // These commands refuse a non-administrator with a message even when they are enabled; the
    // reports, the notices and TrocarSenha1 are not in the list.
    static const QStringList admin{QStringLiteral("ConfigurarModelosdeImpresso1"), QStringLiteral("InformaesAdicionais1"),
                                   QStringLiteral("ExamesLaboratoriais1"),          QStringLiteral("FazerCpiadeSegurana1"),
                                   QStringLiteral("RestaurarCpiadeSegurana1"),      QStringLiteral("MeConfiguracoes"),
                                   QStringLiteral("ConfigurarWebcamPlacadeCaptura1"), QStringLiteral("CorrigirCadastrodeConvnios1")};
    return admin.contains(Nome);
}

QAction *TFPrincipal::Acao(const QString &Nome) const { return m_acoes.value(Nome); }

void TFPrincipal::Define_Comando(const QString &Nome, std::function<void()> Acao)
{
    m_comandos.insert(Nome, std::move(Acao));
    // Re-evaluates every command, so the one just given becomes enabled at once.
    atualizaComandos();
}

void TFPrincipal::atualizaComandos()
{
    // A command without its screen yet stays disabled.
    for (auto it = m_acoes.cbegin(); it != m_acoes.cend(); ++it) {
        const QString &nome = it.key();
        if (nome == QLatin1String("AtualizarDadosLocaiscomoServidor1"))
            continue;
        bool pronto = true;
        // Commands that have a screen, and those that the window handles itself, are always ready.
        if (m_comandos.contains(nome) || nome == QLatin1String("SobreoSalvora1") || nome == QLatin1String("LogOff1") ||
            nome == QLatin1String("Sair3") || nome == QLatin1String("Atualizarautomaticamente1") ||
            nome == QLatin1String("proximohorariolivre1") || nome == QLatin1String("LimparPesquisa1") ||
            nome == QLatin1String("InserirCadastro1") || nome == QLatin1String("Alterarcadastro1")) {
            pronto = true;
        } else if (nome == QLatin1String("Agenda1")) {
            // Agenda and exam selection are ready once their frame is made or has a factory
            // waiting.
            pronto = hospedado(QStringLiteral("FrAgenda"));
        } else if (nome == QLatin1String("SeleodeExames1")) {
            pronto = hospedado(QStringLiteral("FrSelecaoExames"));
        } else {
            // Any other item follows the frame whose acao names it: it is ready with a frame or a
            // factory, and an item that names no frame stays disabled.
            pronto = false;
            for (const FrameInfo &f : m_frames)
                if (f.acao == nome)
                    pronto = f.frame || f.cria;
        }
        // On the read-only copy the designer and the password change would
        // only fail at their first write.
        if ((nome == QLatin1String("ConfigurarModelosdeImpresso1") || nome == QLatin1String("TrocarSenha1")) &&
            session().Somente_Leitura)
            pronto = false;
        // On the read-only copy the designer and the password change stay disabled even when their
        // screens are given.
        it.value()->setEnabled(pronto);
    }
    for (QToolButton *b : {BtPacientes, btagenda, Btremedios, bttexto, btexame, BtRecibos}) {
        bool pronto = false;
        // ModelosdeEvolues1 does not count, so bttexto depends on FrTextos alone, although both
        // frames press it.
        for (const FrameInfo &f : m_frames)
            if (f.botao == b && (f.frame || f.cria) && f.acao != QLatin1String("ModelosdeEvolues1"))
                pronto = true;
        b->setEnabled(pronto);
    }
}

// ---------------------------------------------------------------- frames

TFPrincipal::FrameInfo *TFPrincipal::info(const QString &nome)
{
    // Compared without case: "fragenda" finds FrAgenda.
    for (FrameInfo &f : m_frames)
        if (f.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const TFPrincipal::FrameInfo *TFPrincipal::info(const QString &nome) const
{
    // The const_cast only reuses the lookup; nothing is written through the pointer it returns.
    return const_cast<TFPrincipal *>(this)->info(nome);
}

void TFPrincipal::Adiciona_Frame(QWidget *Frame, std::function<void()> Inicializa)
{
    // A frame whose object name matches no entry is ignored: it is neither hosted nor reparented.
    FrameInfo *f = Frame ? info(Frame->objectName()) : nullptr;
    if (!f)
        return;
    // The given frame replaces any waiting factory, so constroi never builds a second one.
    f->cria = nullptr;
    f->inicializa = std::move(Inicializa);
    hospeda(f, Frame);
    atualizaComandos();
}

void TFPrincipal::Adiciona_Frame(const QString &Nome, std::function<QWidget *()> Cria, std::function<void()> Inicializa)
{
    FrameInfo *f = info(Nome);
    if (!f || !Cria)
        return;
    f->inicializa = std::move(Inicializa);
    if (f->frame) {
        // Already made: the factory is not needed.
        atualizaComandos();
        return;
    }
    // Stored, not called: the frame is built on its first Frame or Mostra_Frame.
    f->cria = std::move(Cria);
    atualizaComandos();
}

void TFPrincipal::hospeda(FrameInfo *f, QWidget *Frame)
{
    f->frame = Frame;
    Frame->setParent(PnCliente);
    // Tag 1 marks a hosted frame; Frame_Visivel and Clica_Botao_Frame only consider widgets that
    // carry it.
    ui::setTag(Frame, 1);
    ui::setHint(Frame, f->titulo);
    // Every frame sits in the same grid cell; Mostra_Frame hides the one shown before it shows
    // another.
    static_cast<QGridLayout *>(PnCliente->layout())->addWidget(Frame, 0, 0);
    // Hidden at once, so a newly hosted frame never appears over the current one until
    // Mostra_Frame shows it.
    Frame->hide();
    // The day view's consent term shows only when its file is there.
    if (QWidget *termo = Frame->findChild<QWidget *>(QStringLiteral("GrConsentimento")))
        termo->setVisible(QFile::exists(Session::Arquivo_Programa(QStringLiteral("termo.rtf"))));
    // The queued actions are taken out before they run, so each one runs exactly once.
    const auto acoes = std::exchange(f->aoCriar, {});
    for (const auto &acao : acoes)
        acao(Frame);
    // A frame made on first use comes after the window's own read-only
    // treatment: its Tag 2 buttons get theirs now.
    Carrega_Local_Config(Frame);
}

bool TFPrincipal::constroi(FrameInfo *f)
{
    if (!f)
        return false;
    if (!f->frame && f->cria) {
        // The factory is cleared before it runs, so a factory that returns null is never tried
        // again and the frame stays unavailable.
        const auto cria = std::exchange(f->cria, nullptr);
        QWidget *frame = cria();
        if (!frame)
            return false;
        // The built widget takes the entry's name, so later lookups by object name find it.
        frame->setObjectName(f->nome);
        hospeda(f, frame);
    }
    return f->frame;
}

bool TFPrincipal::hospedado(const QString &nome) const
{
    const FrameInfo *f = info(nome);
    // Also true for a factory not run yet, so atualizaComandos can enable commands without
    // building their frames.
    return f && (f->frame || f->cria);
}

QWidget *TFPrincipal::Frame(const QString &Nome) const
{
    // Const only on the surface: the first request builds the frame.
    auto *self = const_cast<TFPrincipal *>(this);
    FrameInfo *f = self->info(Nome);
    return self->constroi(f) ? f->frame.data() : nullptr;
}

QWidget *TFPrincipal::Frame_Criado(const QString &Nome) const
{
    const FrameInfo *f = info(Nome);
    // Never builds anything: the result is null while the frame exists only as a factory.
    return f ? f->frame.data() : nullptr;
}

void TFPrincipal::Ao_Criar_Frame(const QString &Nome, std::function<void(QWidget *)> Acao)
{
    FrameInfo *f = info(Nome);
    if (!f || !Acao)
        return;
    // A frame that already exists runs the action now; otherwise hospeda runs it when the frame is
    // made.
    if (f->frame)
        Acao(f->frame);
    else
        f->aoCriar.append(std::move(Acao));
}

QWidget *TFPrincipal::Frame_Visivel() const
{
    // The first frame, in table order, that is shown and tagged 1; null when every frame is
    // hidden.
    for (const FrameInfo &f : m_frames)
        if (f.frame && !f.frame->isHidden() && ui::tag(f.frame) == 1)
            return f.frame;
    return nullptr;
}

bool TFPrincipal::Mostra_Frame(const QString &Nome)
{
    if (!someoneLoggedIn())
        return false;
    FrameInfo *f = info(Nome);
    // An entry with neither a frame nor a factory, or whose factory gave null, is not shown, and
    // the result is false.
    if (!constroi(f))
        return false;
    if (QWidget *atual = Frame_Visivel(); atual && atual != f->frame)
        atual->hide();
    f->frame->show();
    f->frame->raise();
    // The title band shows the title that hospeda stored as the frame's hint.
    LbTitulo->setText(ui::hint(f->frame));
    if (f->botao) {
        // The flag stops the button's toggled handler from calling Mostra_Frame again for this
        // same check.
        m_mostrandoFrame = true;
        // For a frame that shares btaux, checking that hidden button unchecks every visible one.
        f->botao->setChecked(true);
        m_mostrandoFrame = false;
    }
    // Runs on every showing, not only the first.
    if (f->inicializa)
        f->inicializa();
    // Whatever the frame asks for, the window stays on its screen.
    if (layout())
        layout()->activate();
    // Fitted only when the window has grown larger than the available area of its screen.
    if (QScreen *s = screen(); s && (width() > s->availableGeometry().width() || height() > s->availableGeometry().height()))
        ui::fitToScreen(this);
    return true;
}

void TFPrincipal::Clica_Botao_Frame(const QString &Nome)
{
    if (!someoneLoggedIn())
        return;
    // Button names are compared in lower case, and only inside frames that are shown and tagged 1.
    const QString nome = Nome.toLower();
    for (const FrameInfo &f : m_frames) {
        if (!f.frame || f.frame->isHidden() || ui::tag(f.frame) != 1)
            continue;
        for (QAbstractButton *b : f.frame->findChildren<QAbstractButton *>()) {
            // Only bitmap buttons, as startup::E_Botao_Bitmap judges them, that are also enabled;
            // the first match is fired and the search ends.
            if (startup::E_Botao_Bitmap(b) && b->isEnabled() && b->objectName().toLower() == nome) {
                // The button's command, as its click runs it. Its error goes
                // on to the menu command that asked for the click, which hands
                // it to the application's handler: a lost connection there
                // starts the reconnection like anywhere else. The signal is
                // emitted here rather than through QAbstractButton::click(),
                // whose code is built without exception support: an error
                // unwinding through it would skip its clean-up.
                emit b->clicked(b->isChecked());
                return;
            }
        }
    }
}

void TFPrincipal::btagendaClick() { Mostra_Frame(QStringLiteral("FrAgenda")); }
void TFPrincipal::PacientesClick() { Mostra_Frame(QStringLiteral("FrPacientes")); }
void TFPrincipal::Grupos1Click() { Mostra_Frame(QStringLiteral("FrGrupos")); }
void TFPrincipal::SelecaodeexamesClick() { Mostra_Frame(QStringLiteral("FrSelecaoExames")); }
void TFPrincipal::Agenda21Click() { Mostra_Frame(QStringLiteral("FrAgenda2")); }

void TFPrincipal::UsuariosClick()
{
    // Checked against the session's flag as last read.
    if (session().Usuario_Logado.Administrador)
        Mostra_Frame(QStringLiteral("FrUsuarios"));
}

void Aplica_Direitos(TFPrincipal &p)
{
    if (!p.someoneLoggedIn())
        return;
    const bool administrador = session().Usuario_Logado.Administrador;
    p.Usuarios->setVisible(administrador);
    p.MeConfiguracoes->setVisible(administrador);
    bool fechou = false;
    // Every window open that needs a right the user no longer holds.
    for (const QPointer<QWidget> w : QApplication::topLevelWidgets()) {
        if (!w || !w->isVisible())
            continue;
        const QString direito = w->property(direitos::Propriedade_Necessario).toString();
        // A window with no property needs no right. Tem answers from the rights as last read into
        // the session.
        if (direito.isEmpty() || direitos::Tem(direito))
            continue;
        qWarning("closing %s: the logged user no longer holds %s", qPrintable(w->objectName()), qPrintable(direito));
        // Dialogs are rejected rather than closed, so a running exec returns as cancelled.
        quietly("closing a screen whose right was taken away", [w] {
            if (auto *d = qobject_cast<QDialog *>(w.data()))
                d->reject();
            else
                w->close();
        });
        fechou = true;
    }
    // The users list is a hosted frame, not a top-level window, so it is checked apart, and the
    // agenda takes its place.
    if (p.Frame_Visivel() && p.Frame_Visivel()->objectName() == QLatin1String("FrUsuarios") && !administrador) {
        qWarning("closing the users list: the logged user is no administrator any more");
        p.btagendaClick();
        fechou = true;
    }
    // A single warning covers every screen closed in this pass.
    if (fechou)
        ui::Messages::warning(direitos::Mensagem_Acesso_Retirado());
}

void TFPrincipal::Atualizarautomaticamente1Click()
{
    // The user's rights as his row says now: another workstation may have
    // taken one away since the log-in.
    if (someoneLoggedIn() && ui::deliverErrors([] { direitos::Rele_Usuario(); }))
        Aplica_Direitos(*this);
    // Lookups whose table another workstation changed come back with the
    // refresh too.
    if (FUtil && someoneLoggedIn())
        FUtil->Reabre_Combos_Alterados();
    // Runs the shown frame's search button, as a click on it would.
    Clica_Botao_Frame(QStringLiteral("btpesquisar"));
}

// ---------------------------------------------------------------- status bar notice

void TFPrincipal::Timer_LembreteTimer()
{
    // A database file deleted or replaced under the running program (a copy
    // put over it, a restore from another computer) is a lost connection: the
    // engine would go on writing into a file nobody else sees.
    if (DmDB && DmDB->Db.fileChanged()) {
        // Handled as a lost connection, which starts the reconnection; the rest of this tick is
        // skipped.
        ApplicationEvents1Exception(QString(), true);
        return;
    }
    // The count hook runs when it is set; the repaint below then redraws the notice panel at once.
    if (hooks.countMessages)
        hooks.countMessages();
    if (FUtil && someoneLoggedIn())
        FUtil->Reabre_Combos_Alterados();
    Status->repaint();
}

void TFPrincipal::StatusClick(int Painel)
{
    if (!someoneLoggedIn())
        return;
    // Only panel 2, the notice panel, opens the messages.
    if (Painel == 2 && hooks.openMessages)
        hooks.openMessages();
}

QString TFPrincipal::Texto_Aviso_Recados() const
{
    // Zero or fewer messages give no notice; one gives the singular; three give "Você tem 3
    // recados".
    if (Qtd_Recados <= 0)
        return QString();
    if (Qtd_Recados == 1)
        return QStringLiteral("Você tem 1 recado");
    return QStringLiteral("Você tem ") + QString::number(Qtd_Recados) + QStringLiteral(" recados");
}

void TFPrincipal::StatusDrawPanel(QPainter &Painter, const QRect &Rect)
{
    // The panel's picture, then the notice beside it when there is unread mail.
    Painter.fillRect(Rect, Status->palette().window());
    // At most 16 pixels, and 2 fewer than the panel's height: on the 18-pixel bar that is exactly
    // 16.
    const int icone = qMin(16, Rect.height() - 2);
    const QString aviso = Texto_Aviso_Recados();
    const QString figura = aviso.isEmpty() ? QStringLiteral(":/imagens/recado.png") : QStringLiteral(":/imagens/recado_novo.png");
    // Centred vertically: on an 18-pixel panel with a 16-pixel icon, the top sits 1 pixel down.
    Painter.drawPixmap(QRect(Rect.left() + 2, Rect.top() + (Rect.height() - icone) / 2, icone, icone), ui::resourcePixmap(figura));
    if (aviso.isEmpty())
        return;
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(11);
    fonte.setUnderline(true);
    Painter.setFont(fonte);
    Painter.setPen(QColor(0x00, 0x00, 0x80));  // navy
    // The text starts 6 pixels past the icon's width, beside the picture.
    Painter.drawText(Rect.adjusted(icone + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, aviso);
}

// ---------------------------------------------------------------- window size and position

void TFPrincipal::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TFPrincipal::FormResize()
{
    // Only a window in its normal state is held to the minimum size.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    int largura = width();
    int altura = height();
    if (largura < 808)
        largura = 809;
    if (altura < 566)
        altura = 566;
    if (largura != width() || altura != height())
        resize(largura, altura);
    if (Primeiro_Layout)
        move(0, 0);
}

void TFPrincipal::moveEvent(QMoveEvent *e)
{
    QMainWindow::moveEvent(e);
    // Only positions in the normal state are passed on to startup::OnMove.
    if (!isMaximized() && !isMinimized())
        startup::OnMove(this);
}

// ---------------------------------------------------------------- errors

void TFPrincipal::ApplicationEvents1Exception(const QString &Texto, bool Conexao_Perdida)
{
    // Any error other than a lost connection is shown with its own text.
    if (!Conexao_Perdida) {
        ui::Messages::error(Texto);
        return;
    }
    // A lost connection seen again while reconnecting belongs to that attempt.
    if (m_reconectando)
        return;
    // m_reconexoes counts every reconnection attempt that was started.
    m_reconectando = true;
    ++m_reconexoes;
    // Fim's destructor clears m_reconectando on every way out, an exception included.
    struct Fim { bool &f; ~Fim() { f = false; } } fim{m_reconectando};

    ui::Messages::error(QStringLiteral("Perda da conexão com o servidor."));
    TFWait::Mostra();
    QString motivo;
    // True when the connection reopened; on failure motivo may hold a reason, which is added to
    // the message below.
    if (startup::Forca_Abertura_Com_Motivo(DmDB->Db, &motivo)) {
        TFWait::Fecha();
        ui::Messages::information(QStringLiteral("Conexão com o servidor restabelecida."));
        // Another practice may be there now: a backup restored by another
        // workstation while this one was away. What was open came from the
        // old one: nothing of it is written, and it all closes.
        bool mesma = true;
        // An error while reading the identity leaves mesma true, so the open screens stay as they
        // are.
        ui::deliverErrors([&mesma] { mesma = pratica::Confere_Apos_Reconexao(DmDB->Db); });
        if (!mesma) {
            ui::Messages::error(pratica::Mensagem_Base_Restaurada());
            startup::Fecha_Todos_Formularios();
        }
        // A form that chose, as it was asked during the outage, to save once
        // the connection is back does it now; nothing of the old practice.
        startup::reconnectionEnded(mesma);
        // A backup of this workstation cut off by the lost connection left
        // the database holding its file still: the engine merges and ends it.
        if (!session().Somente_Leitura)
            ui::deliverErrors([] { Encerra_Backup_Pendente(&DmDB->Db); });
        // The lookups are reloaded from whatever practice is there now.
        if (FUtil)
            FUtil->SQL_Open_Combos(QStringLiteral("todas"));
        // With nobody logged in (the log-in was open and has just been
        // closed) the log-in comes back instead of any screen.
        if (someoneLoggedIn()) {
            // The agenda button's click and the F5 refresh bring the shown frame and the user's
            // rights up to date.
            btagenda->click();
            Atualizarautomaticamente1->trigger();
        }
    } else {
        // The wait window does not outlive the attempt: the user is told, and
        // the next lost connection tries again.
        TFWait::Fecha();
        // Passing false means nothing held during the outage is saved.
        startup::reconnectionEnded(false);
        ui::Messages::error(QStringLiteral("Falha ao restabelecer a conexão com o servidor.") +
                            (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
    }
}
