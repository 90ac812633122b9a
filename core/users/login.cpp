#include "core/users/login.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/os/newfile.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <functional>

TFLogin *FLogin = nullptr;

namespace login {

bool Identifica(int Cod_Usuario, const QString &Nome, const QString &Senha, QWidget *Campo_Usuario,
                QWidget *Campo_Senha)
{
    if (FUtil->Alerta(Cod_Usuario <= 0 || Nome.isEmpty(), QStringLiteral("Você deve informar o nome do usuário."),
                      ui::MsgType::Information, Campo_Usuario))
        return false;
    if (FUtil->Senha_Longa(Senha, Campo_Senha))
        return false;
    if (FUtil->Alerta(!DmUsuarios->Confere_Senha(Cod_Usuario, Senha), QStringLiteral("Senha atual incorreta"),
                      ui::MsgType::Information, Campo_Senha))
        return false;
    return true;
}

namespace {

// The daily note of the user who was logged in: remembered as open or not
// for his next log-in, then closed.
void passaRecado(int Anterior)
{
    TFPrincipal *p = FPrincipal;
    if (!p)
        return;
    const QString marcador = session().Arquivo_Por_Usuario(Anterior, QStringLiteral("_mostrar_recado.ini"));
    // A marker that cannot be written is removed, so the note is simply not
    // reopened at that user's next log-in; the log says why. An error of the
    // note's window itself goes on to the application's handler.
    const bool visivel = p->hooks.dailyNoteVisible && p->hooks.dailyNoteVisible();
    if (!visivel || !os::replaceFileContents(marcador, QByteArray())) {
        if (visivel)
            qWarning("the daily note's marker %s was not written; the note will not reopen at the next log-in",
                     qPrintable(marcador));
        QFile::remove(marcador);
    }
    if (p->hooks.closeDailyNote)
        p->hooks.closeDailyNote();
}

} // namespace

void Entra(int Cod_Usuario, const QString &Nome)
{
    TFPrincipal *p = FPrincipal;
    LoggedUser &user = session().Usuario_Logado;
    const int anterior = user.Cod;

    // Nothing is written to the local copy of read-only mode.
    if (!session().Somente_Leitura) {
        if (anterior != -1)
            DmUsuarios->Altera_Logado(anterior, false);
        DmUsuarios->Altera_Logado(Cod_Usuario, true);
    }

    passaRecado(anterior);

    db::Query *u = FUtil->SQL_Open_Registro(QStringLiteral("usuarios"), Cod_Usuario, &DmDB->Trans);
    const QString descricao = u->field(QStringLiteral("DESCRICAO")).asString();
    const bool admin = u->field(QStringLiteral("ADMINISTRADOR")).asString() == QLatin1String("S");
    const bool info = u->field(QStringLiteral("ACESSO_INFO_ADICIONAL")).asString() == QLatin1String("S");
    const bool agendar = u->field(QStringLiteral("ACESSO_AGENDAR")).asString() == QLatin1String("S");
    u->close();

    user.Descricao = descricao;
    user.Administrador = admin;
    user.Acesso_Info_Adicional = info;
    user.Acesso_Agendar = agendar;
    if (p) {
        if (p->Usuarios)
            p->Usuarios->setVisible(admin);
        if (p->MeConfiguracoes)
            p->MeConfiguracoes->setVisible(admin);
    }

    // At the first log-in the day view chooses its doctor itself.
    if (descricao == QLatin1String("M") && anterior != -1)
        Agenda_Estado()->Define_Medico(Cod_Usuario);

    user.Cod = Cod_Usuario;
    user.Nome = Nome;
    if (p && p->Status)
        p->Status->setPanelText(0, QStringLiteral("Usuário: ") + Nome);

    // The day view moves to today and to the logged doctor at its next
    // showing; logging in again as the same user leaves the agenda where it is.
    if (anterior != Cod_Usuario)
        Agenda_Estado()->Marca_Login();

    db::Query *op = FUtil->SQL_Open_Registro(QStringLiteral("opcoes"), 0, &DmDB->Trans);
    const int segundos = op->field(QStringLiteral("TEMPO_ATUALIZACAO")).asInteger();
    op->close();
    if (p && p->Timer_Atualizacao_Automatica) {
        p->Timer_Atualizacao_Automatica->setIntervalSeconds(segundos);
        p->Timer_Atualizacao_Automatica->setEnabled(segundos != 0);
    }
}

bool Efetua_Login(int Cod_Usuario, const QString &Nome, const QString &Senha, QWidget *Campo_Usuario,
                  QWidget *Campo_Senha)
{
    if (!Identifica(Cod_Usuario, Nome, Senha, Campo_Usuario, Campo_Senha))
        return false;
    Entra(Cod_Usuario, Nome);
    return true;
}

} // namespace login

// ---------------------------------------------------------------- dialog

namespace {
std::function<void()> &encerramento()
{
    static std::function<void()> e;
    return e;
}
} // namespace

void TFLogin::Define_Encerramento(std::function<void()> Encerrar) { encerramento() = std::move(Encerrar); }

TFLogin *Cria_FLogin()
{
    return Cria_Forma_Unica(FLogin);
}

void Mostra_Login() { Mostra_Modal(Cria_FLogin()); }

TFLogin::TFLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Identificação do Usuário"));
    auto *layout = new QVBoxLayout(this);
    LbTexto = new QLabel(QStringLiteral("Você deve se identificar antes de entrar no sistema."), this);
    LbTexto->setObjectName(QStringLiteral("LbTexto"));
    layout->addWidget(LbTexto);

    auto *form = new QFormLayout;
    EdNome = new ui::LookupCombo(this);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    if (DmUsuarios)
        EdNome->setLookupSource(&DmUsuarios->Qy_Usuarios, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    EdNome->setDropDownCount(8);
    form->addRow(QStringLiteral("Nome:"), EdNome);
    EdSenha = new QLineEdit(this);
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    TFUtil::Configura_Caixa_Senha(EdSenha);
    // Kept when the form is cleared by the form-wide keys (own key handler).
    ui::setTag(EdSenha, -1);
    EdSenha->installEventFilter(this);
    form->addRow(QStringLiteral("Senha:"), EdSenha);
    layout->addLayout(form);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btok = new ui::BitBtn(QStringLiteral("Ok"), this);
    btok->setObjectName(QStringLiteral("btok"));
    ui::setHint(btok, QStringLiteral("Confirma Identificação do Usuário e Entra no Programa"));
    btok->setToolTip(ui::hint(btok));
    btok->setAutoDefault(false);
    btcancelar = new ui::BitBtn(QStringLiteral("Cancelar"), this);
    btcancelar->setObjectName(QStringLiteral("btcancelar"));
    ui::setHint(btcancelar, QStringLiteral("Cancela Operação e Sai do Programa"));
    btcancelar->setToolTip(ui::hint(btcancelar));
    btcancelar->setAutoDefault(false);
    botoes->addWidget(btok);
    botoes->addWidget(btcancelar);
    layout->addLayout(botoes);

    connect(btok, &QPushButton::clicked, this, ui::guarded(this, &TFLogin::btokClick));
    // A reconnection leaves the log-in open with what was typed: its list
    // of users is reopened by the reconnection itself, and the "Ok" that
    // found the connection lost goes on with the log-in once it is back.
    setProperty(startup::Propriedade_Mantem_Na_Reconexao, true);
    connect(btcancelar, &QPushButton::clicked, this, ui::guarded(this, &TFLogin::btcancelarClick));
}

namespace {
// Off unless QT_LOGGING_RULES turns it on: the start-up benchmark waits for it.
Q_LOGGING_CATEGORY(lcStartup, "salvora.startup", QtWarningMsg)
} // namespace

void TFLogin::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        if (event->spontaneous())
            return;
        QTimer::singleShot(0, this, [] { qCInfo(lcStartup, "log-in dialog shown"); });
        if (DmUsuarios && !DmUsuarios->Qy_Usuarios.active())
            FUtil->Reabre_Query(&DmUsuarios->Qy_Usuarios);
        EdNome->refresh();
        FUtil->Limpa_Form(this);
        EdNome->clear();
        EdSenha->clear();
        FUtil->Configura_Teclado_Form(this);
        FUtil->Focus_Component(EdNome);
    });
}

bool TFLogin::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (watched == EdSenha && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                btok->click();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

void TFLogin::keyPressEvent(QKeyEvent *event)
{
    ui::deliverErrors([&] {
        if (event->key() == Qt::Key_Escape) {
            btcancelarClick();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

void TFLogin::btokClick()
{
    const int cod = EdNome->keyValue().toInt();
    const QString nome = EdNome->displayText();
    const QString senha = EdSenha->text();
    bool entrou = false;
    try {
        entrou = login::Efetua_Login(cod, nome, senha, EdNome, EdSenha);
    } catch (const db::DbError &e) {
        // The connection lost while the program sat idle (a server
        // restarted) is found by this very "Ok": the reconnection runs now,
        // in words, with the dialog and what was typed kept open, and the
        // log-in goes on once the connection is back. Every other error goes
        // to the application's handler as it is.
        if (!e.isConnectionLost())
            throw;
        btok->setEnabled(false);
        struct Reabilita { ui::BitBtn *b; ~Reabilita() { b->setEnabled(true); } } reabilita{btok};
        ui::handleError(std::current_exception());
        // Closed by the reconnection (another practice found there), or not
        // reconnected: the handler has said so, and the user tries again.
        if (!isVisible() || !DmDB || !DmDB->Db.connected())
            return;
        entrou = login::Efetua_Login(cod, nome, senha, EdNome, EdSenha);
    }
    if (!entrou)
        return;
    m_fechandoPorLogin = true;
    accept();
    m_fechandoPorLogin = false;
}

bool TFLogin::podeFechar()
{
    if (!FPrincipal || session().Usuario_Logado.logged())
        return true;
    if (!ui::Messages::confirm(QStringLiteral("Você realmente deseja sair do sistema?"), this))
        return false;
    if (encerramento())
        encerramento()();
    else
        startup::Encerrar_Programa(0);
    return true;
}

void TFLogin::btcancelarClick()
{
    if (podeFechar())
        reject();
}

void TFLogin::closeEvent(QCloseEvent *event)
{
    // A close that fails keeps the window, and what it holds, open.
    if (!ui::deliverErrors([&] {
            if (m_fechandoPorLogin || podeFechar())
                event->accept();
            else
                event->ignore();
        }))
        event->ignore();
}
