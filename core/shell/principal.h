#pragma once
#include "core/session/sessao.h"
#include "platform/ui/timer.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
namespace db { class DbError; class Query; }
namespace ui { class FormStorage; }

// The status bar of the main window: four fixed panels; the third one is drawn
// by the main window (the unread-message notice) and answers clicks.
class TStatusPaineis : public QStatusBar
{
    Q_OBJECT
public:
    explicit TStatusPaineis(QWidget *parent = nullptr);
    static constexpr int Larguras[4] = {250, 288, 150, 500};
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const { return m_texts[panel]; }
    QRect panelRect(int panel) const;
    // The panel under x, -1 past the last one.
    int panelAt(int x) const;

    std::function<void(QPainter &, const QRect &)> drawPanel;  // panel 2
    std::function<void(int panel)> clicked;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_texts[4];
};

// The program-wide flag: the main window's placement file did not exist at
// start-up (first start on this computer). Never reset while the program runs.
extern bool Primeiro_Layout;

// The main window: menus, toolbar, the hosted list frames, the logged-user
// state every screen reads, the timers, start-up and shut-down.
class TFPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *Ano = "2019";
    static constexpr const char *Numero_Versao = "1.30.05";

    explicit TFPrincipal(QWidget *parent = nullptr);
    ~TFPrincipal() override;

    // ---- logged-user state: the logged user, his rights, the read-only mode
    // and the practice's options are the session's (core/session/sessao.h),
    // which a new main window starts afresh; only the unread count is kept
    // here.
    int Qtd_Recados = 0;
    // Somebody is logged in. No command of this window runs otherwise: the
    // frames, menu commands, shortcuts and status-bar notice all wait for a
    // log-in (only leaving the program is always possible).
    bool someoneLoggedIn() const { return session().Usuario_Logado.logged(); }

    // ---- configuration lines and hidden helpers
    // The configuration lines ("config.ini", or "local_config.ini" in
    // read-only mode) are the session's: session().Configuracao.
    QStringList lsconfig2;      // "local_config.ini"
    QStringList LsConfig_Vorn;  // "config_vorn.ini"; empty: no Vorn link
    QStringList LsRecado;
    QStringList lscaminho;
    QPlainTextEdit *MeEmail;    // body of the reminder e-mail
    QPlainTextEdit *Memo;       // scratch memo lent to the appointment data module
    QLineEdit *EdAno;
    QLineEdit *EdVersao;

    // Where the workstation is (its data folder and its files there) is the
    // session's: core/session/sessao.h.
    QString Versao() const;
    // The placement file of this window on this computer, and its keeper.
    QString Arquivo_Posicao;
    ui::FormStorage *FormStorage;

    // ---- what screens built elsewhere provide; each stays empty (and its
    // command disabled) until the screen exists.
    struct Hooks
    {
        std::function<bool()> createFirstUser;      // users form, insert; true when it saved
        std::function<void()> showLogin;            // log-in dialog, modal
        std::function<void()> sendDailyReminders;   // the day's reminder e-mails (when due)
        std::function<void()> countMessages;        // recount of unread messages into Qtd_Recados
        std::function<void()> openMessages;         // unread-messages window (status-bar click)
        std::function<void()> openDailyNote;        // the daily note
        std::function<bool()> dailyNoteVisible;
        std::function<void()> closeDailyNote;       // closes (and saves) the daily note
        std::function<void()> showBirthdays;        // birthdays dialog, when it has something to show
        std::function<void(const QString &file)> saveDayViewColumns;  // only with more than one column
        // Opens the Vorn link once "config_vorn.ini" is loaded into
        // LsConfig_Vorn; false when it cannot connect. Unset: the connection
        // is only probed.
        std::function<bool()> connectVorn;
        // The users room sits above the shell: its data modules reach the
        // start-up through these (set by Liga_Dados_Usuarios).
        std::function<db::Query *()> settingsRow;        // the OPCOES row (HOJE, ULTIMA_VERIFICACAO...)
        std::function<db::Query *()> usersList;          // every user
        std::function<void(int cod)> markLoggedOut;      // at shut-down (not on the read-only copy)
        // Files a program killed on this computer left in the data folder
        // for rows it never committed (at start, not on the read-only copy).
        std::function<void()> removeOrphanFiles;
    } hooks;

    // ---- creation, start-up and shut-down
    // The creation steps; false when the program must end (already told).
    bool FormCreate();
    void TimerTimer();
    void Carrega_Querys();
    void Carrega_Local_Config(QWidget *Form);
    void btnovoClick();
    void LogOff1Click();
    void Sair3Click();
    void AtualizarDadosLocaiscomoServidor1Click();
    // The updater window (its menu item stays invisible) and the file that
    // tells the update program where this program lives.
    void BuscarPoratulizaesnaInternet1Click();
    static QString Arquivo_Caminho_Programa();
    // The shut-down writes (done when the window closes).
    void FormClose();

    // The splash window, hidden by the first start-up sequence.
    QPointer<QWidget> Splash;

    // ---- lookups registered at start-up, in the order they are given
    void Adiciona_Combo(const QString &Tabela, db::Query *Query);

    // ---- hosted list frames
    // Hosts a list frame (its objectName is one of the fifteen frame names);
    // `inicializa` is the frame's Inicializa.
    void Adiciona_Frame(QWidget *Frame, std::function<void()> Inicializa);
    // Hosts a list frame made by Cria the first time it is shown or asked
    // for (Frame), so nothing of it is built before it is needed. Cria gives
    // a frame named Nome; Inicializa runs on each show.
    void Adiciona_Frame(const QString &Nome, std::function<QWidget *()> Cria, std::function<void()> Inicializa);
    // The hosted frame, made now when it is still to be made.
    QWidget *Frame(const QString &Nome) const;
    // The hosted frame when it has been made, never making it.
    QWidget *Frame_Criado(const QString &Nome) const;
    // Runs Acao on the frame when it is made (at once when it already is).
    void Ao_Criar_Frame(const QString &Nome, std::function<void(QWidget *)> Acao);
    // Shows a hosted frame over the client area with its title, presses its
    // toolbar button and initialises it. False when the frame is not hosted.
    bool Mostra_Frame(const QString &Nome);
    QWidget *Frame_Visivel() const;
    // Clicks the enabled button of that name on the visible frame.
    void Clica_Botao_Frame(const QString &Nome);

public slots:
    // Frames call these by name (the exam frame's "Seleções" button).
    void btagendaClick();
    void PacientesClick();
    void UsuariosClick();
    void Grupos1Click();
    void SelecaodeexamesClick();
    void Agenda21Click();

public:

    // ---- menu commands
    QAction *Acao(const QString &Nome) const;
    // Gives a menu command its screen; administrative commands check the
    // right first.
    void Define_Comando(const QString &Nome, std::function<void()> Acao);
    bool Comando_Administrativo(const QString &Nome) const;

    void Atualizarautomaticamente1Click();
    void Timer_LembreteTimer();
    void StatusClick(int Painel);
    QString Texto_Aviso_Recados() const;
    void StatusDrawPanel(QPainter &Painter, const QRect &Rect);

    // ---- errors not handled anywhere else
    void ApplicationEvents1Exception(const QString &Texto, bool Conexao_Perdida);
    bool Reconectando() const { return m_reconectando; }

    // ---- components other screens reach by name
    QMenu *MenuAbrir, *MenuRelatorios, *MenuOpcoes, *MenuAjuda, *MenuSair, *MenuAtualizar;
    QAction *Usuarios;
    QAction *MeConfiguracoes;
    QAction *Atualizarautomaticamente1;
    QAction *Agenda21;
    QAction *ConfigurarModelosdeImpresso1;
    QAction *AtualizarDadosLocaiscomoServidor1;
    QToolButton *BtPacientes, *btagenda, *Btremedios, *bttexto, *btexame, *BtRecibos, *BtSair, *btaux;
    QLabel *LbTitulo;
    QWidget *PnCliente;
    TStatusPaineis *Status;
    TTimer *Timer;
    TTimer *Timer_Lembrete;
    TTimer *Timer_Atualizacao_Automatica;

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    struct FrameInfo
    {
        QString nome;
        QString titulo;
        QString acao;        // menu item that shows it
        QToolButton *botao;  // toolbar button pressed while it shows
        QPointer<QWidget> frame;
        std::function<void()> inicializa;
        std::function<QWidget *()> cria;                 // still to be made when set
        QList<std::function<void(QWidget *)>> aoCriar;  // run once it is made
    };
    // Makes a frame given by its factory; true when it exists afterwards.
    bool constroi(FrameInfo *f);
    void hospeda(FrameInfo *f, QWidget *Frame);
    bool hospedado(const QString &nome) const;
    void criaMenus();
    void criaBarra();
    QAction *item(QMenu *menu, const QString &nome, const QString &texto, const QKeySequence &atalho = {});
    FrameInfo *info(const QString &nome);
    const FrameInfo *info(const QString &nome) const;
    void atualizaComandos();
    void configuraBanco();
    bool verificaVorn();
    // Puts right a restore of the data folder that a crash interrupted, before
    // anything opens the database, and says what was done; false when the
    // program must end (a restore running elsewhere, or one that could not be
    // put right).
    bool recuperaRestauracao();
    void registraCombos();
    db::Query *opcoes();
    db::Query *usuarios();
    void FormResize();

    QList<FrameInfo> m_frames;
    QList<QPair<QString, db::Query *>> m_combosIniciais;
    QMap<QString, QAction *> m_acoes;
    QMap<QString, std::function<void()>> m_comandos;
    QButtonGroup *m_grupoBotoes;
    bool m_reconectando = false;
    int m_reconexoes = 0;  // lost connections handled so far
    bool m_mostrandoFrame = false;       // the window itself presses a button
    QToolButton *m_alternado = nullptr;  // checked by a press whose click is still to come
    bool m_fechado = false;
};

extern TFPrincipal *FPrincipal;
