// The main window's creation (configuration and connection), the start-up
// sequence after the message loop starts, the change of user and the
// shut-down with the files it leaves behind.
#include "core/session/direitos.h"
#include "core/shell/principal.h"
#include "core/shell/principal_direitos.h"
#include "core/shell/dmdb.h"
#include "core/shell/softlocks.h"
#include "core/futil/futil.h"
#include "core/shell/startup.h"
#include "core/services/backup_base.h"
#include "core/session/pratica.h"
#include "core/services/diario_restauracao.h"
#include "platform/os/quietly.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/formstorage.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/screenfit.h"
#include "platform/ui/switches.h"
#include "platform/os/newfile.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

using namespace startup;

namespace {

QString texto_de(const QObject *o)
{
    if (!o)
        return QString();
    if (auto *spin = qobject_cast<const QSpinBox *>(o))
        return QString::number(spin->value());
    const QVariant v = o->property("text");
    if (v.isValid())
        return v.toString();
    return o->property("value").toString();
}

} // namespace

db::Query *TFPrincipal::opcoes() { return hooks.settingsRow(); }

db::Query *TFPrincipal::usuarios() { return hooks.usersList(); }

void TFPrincipal::configuraBanco()
{
    // The connection's before-connect handler reads the database name from
    // the first configuration line; lines 4 and 5 may give the login.
    DmDB->Caminho_Base = session().Caminho_Base();
    DmDB->Configura_Login(Usuario_Banco(session().Configuracao), Senha_Banco(session().Configuracao));
}

Q_LOGGING_CATEGORY(lcInicio, "salvora.startup", QtWarningMsg)

namespace {

// Why the last probe of the Vorn link failed, in a user's words.
QString &motivoVorn()
{
    static QString motivo;
    return motivo;
}

} // namespace

bool TFPrincipal::verificaVorn()
{
    db::Database vorn;
    vorn.setDatabaseName(LsConfig_Vorn.value(0).trimmed());
    vorn.setUserName(DmDB->Db.userName());
    const QString password = Senha_Banco(session().Configuracao);
    vorn.setPassword(password.isEmpty() ? QString::fromLatin1(TDmDB::DefaultPassword) : password);
    vorn.setCharset(QStringLiteral("ISO8859_1"));
    vorn.setSqlDialect(1);
    try {
        vorn.open();
        db::Transaction tr(&vorn);
        tr.setReadOnly(true);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select current_timestamp from rdb$database"));
        q.open();
        q.close();
        tr.rollback();
        vorn.close();
        return true;
    } catch (const db::DbError &e) {
        // The user is told the link failed; why goes to the log.
        qWarning("the Vorn link failed: %s", qPrintable(e.logText()));
        motivoVorn() = e.message();
        vorn.forceClose();
        return false;
    } catch (const std::exception &e) {
        qWarning("the Vorn link failed: %s", e.what());
        motivoVorn() = QString::fromLocal8Bit(e.what());
        vorn.forceClose();
        return false;
    }
}

bool TFPrincipal::recuperaRestauracao()
{
    const QString pasta = session().Pasta_Dados().trimmed();
    if (pasta.isEmpty())
        return true;
    const restauracao::Recuperacao r = restauracao::Recupera(pasta);
    switch (r.resultado) {
    case restauracao::Resultado::Nada:
        return true;
    case restauracao::Resultado::Extracao:
    case restauracao::Resultado::Desfeita:
    case restauracao::Resultado::Concluida:
        ui::Messages::information(r.mensagem);
        return true;
    case restauracao::Resultado::EmAndamento:
        ui::Messages::warning(r.mensagem);
        break;
    case restauracao::Resultado::Falhou:
        ui::Messages::error(r.mensagem);
        break;
    }
    Encerrar_Programa();
    return false;
}

bool TFPrincipal::FormCreate()
{
    if (!FUtil) {
        FUtil = new TFUtil(qApp);
        // The dialogs' standard captions and buttons, in Portuguese.
        FUtil->Atualiza_Textos_Dialogos();
    }
    // Forms and frames ask the utility service for the read-only treatment.
    FUtil->Tratamento_Somente_Leitura = [this](QWidget *Form) { Carrega_Local_Config(Form); };
    const QString titulo = QStringLiteral("Salvora ") + QString::fromLatin1(Ano);
    QCoreApplication::setApplicationName(titulo);
    setWindowTitle(titulo);
    Status->setPanelText(3, QStringLiteral("  Versão ") + Versao());
    session().Usuario_Logado.Administrador = false;

    const QString config = Session::Arquivo_Programa(QStringLiteral("config.ini"));
    const QString localConfig = Session::Arquivo_Programa(QStringLiteral("local_config.ini"));
    const QString logDb = Session::Arquivo_Programa(QStringLiteral("log_db.txt"));

    if (QFile::exists(localConfig)) {
        // Read-only fallback configured: the server first, quietly.
        if (!Carrega_Arquivo_Config(session().Configuracao, config, true))
            return false;
        if (!Carrega_Arquivo_Config(lsconfig2, localConfig, false))
            return false;
        if (!recuperaRestauracao())
            return false;
        configuraBanco();
        if (!Verifica_Conexao_DB(DmDB->Db, QString(), false)) {
            if (!Carrega_Arquivo_Config(session().Configuracao, localConfig, true))
                return false;
            configuraBanco();
            if (!Verifica_Conexao_DB(DmDB->Db, QString(), true))
                return false;
            session().Somente_Leitura = true;
            setWindowTitle(windowTitle() + QStringLiteral(" (Somente Leitura)"));
            // Nothing is written to the local copy: every transaction on it,
            // of any screen, is read-only from here on.
            DmDB->Db.setReadOnly(true);
        }
        // The update copies the database file from the server's data folder;
        // it is offered on the server connection only.
        AtualizarDadosLocaiscomoServidor1->setEnabled(!session().Somente_Leitura && Verifica_Config(session().Configuracao, 2, false));
        atualizaComandos();
        Carrega_Local_Config(this);
    } else {
        if (!Carrega_Arquivo_Config(session().Configuracao, config, true))
            return false;
        // Before the check of the database file: a crash during a restore's
        // swap may have left it aside.
        if (!recuperaRestauracao())
            return false;
        if (!Verifica_Config(session().Configuracao, 2, true))
            return false;
        configuraBanco();
        if (!Verifica_Conexao_DB(DmDB->Db, logDb, true))
            return false;
    }
    if (!Verifica_Conexao_DB(DmDB->Db, logDb, true))
        return false;
    // The practice every screen of this run is loaded from.
    ui::deliverErrors([] { pratica::Adota_Identidade(DmDB->Db); });
    // A backup cut off on any workstation (its process ended, its connection
    // lost) left the database held still: the engine merges and ends it.
    if (!session().Somente_Leitura)
        ui::deliverErrors([] { Encerra_Backup_Pendente(&DmDB->Db); });

    const QString configVorn = Session::Arquivo_Programa(QStringLiteral("config_vorn.ini"));
    if (QFile::exists(configVorn)) {
        if (!Carrega_Arquivo_Config(LsConfig_Vorn, configVorn, true, 1))
            return false;
        motivoVorn().clear();
        if (!(hooks.connectVorn ? hooks.connectVorn() : verificaVorn())) {
            ui::Messages::error(QStringLiteral("Não foi possível fazer a conexão com o Vorn.") +
                                (motivoVorn().isEmpty() ? QString() : QStringLiteral("\n\n") + motivoVorn()));
            Encerrar_Programa();
            return false;
        }
    } else {
        LsConfig_Vorn.clear();
    }

    if (!session().Somente_Leitura && hooks.removeOrphanFiles)
        quietly("removing files left for rows never committed", [this] { hooks.removeOrphanFiles(); });

    registraCombos();

    if (QWidget *agenda = Frame_Criado(QStringLiteral("FrAgenda")))
        if (QWidget *termo = agenda->findChild<QWidget *>(QStringLiteral("GrConsentimento")))
            termo->setVisible(QFile::exists(Session::Arquivo_Programa(QStringLiteral("termo.rtf"))));

    // Everything this computer remembers lives in the data folder: one that
    // cannot be written is said once, instead of settings vanishing silently.
    if (!Pasta_Gravavel(session().Pasta_Dados()))
        ui::Messages::warning(Mensagem_Pasta_Nao_Gravavel(session().Pasta_Dados()));

    Arquivo_Posicao = session().Arquivo_Por_Computador(QStringLiteral("_form_principal.ini"));
    Normaliza_Form_Storage(Arquivo_Posicao);
    Primeiro_Layout = !QFile::exists(Arquivo_Posicao);
    FormStorage->setIniFileName(Arquivo_Posicao);
    FormStorage->restore(this);
    FormResize();
    // A placement kept for a bigger screen comes within this one.
    ui::fitToScreen(this);

    Timer->setEnabled(true);
    return true;
}

void TFPrincipal::TimerTimer()
{
    Timer->setEnabled(false);
    QCoreApplication::processEvents();

    // Each step before the log-in hands its error to the application's
    // handler (told, or the reconnection after a lost connection) and the
    // sequence goes on: the window is never left without a log-in.

    // The day's reminder e-mails, once per server date (never from the
    // read-only copy: they would mark the day on it).
    ui::deliverErrors([this] {
        db::Query *op = opcoes();
        FUtil->Reabre_Query(op);
        const QDate hoje = op->field(QStringLiteral("HOJE")).asDate();
        const QDate ultima = op->field(QStringLiteral("ULTIMA_VERIFICACAO")).asDate();
        if (!session().Somente_Leitura && (!ultima.isValid() || hoje > ultima) && hooks.sendDailyReminders)
            hooks.sendDailyReminders();
    });

    quietly("hiding the splash", [this] {
        if (Splash)
            Splash->hide();
    });
    Splash = nullptr;
    // The window was closed while the e-mails went: nobody is left to log in.
    if (m_fechado)
        return;

    session().Usuario_Logado.Cod = -1;
    db::Query *us = usuarios();
    // A reconnection reopens every lookup, the users among them: a list it
    // opened again serves as well as our own reading.
    const bool lidos = ui::deliverErrors([us] { FUtil->Reabre_Query(us); }) || us->active();
    // Only a list that was read can say this is the first start; otherwise
    // the log-in comes, and its dialog reads the users itself.
    if (lidos && ui::deliverErrors([us] { us->last(); }) && us->isEmpty()) {
        // For whoever watches the start (a benchmark, a test): the message is up.
        QTimer::singleShot(0, this, [] { qCInfo(lcInicio, "first-run message shown"); });
        ui::Messages::information(QStringLiteral("Esta é a primeira vez que você utiliza este sistema. Para começar você "
                                                 "deve cadastrar um usuário médico."));
        if (m_fechado || Encerramento_Pedido())
            return;
        btnovoClick();
        return;
    }

    // The log-in closes without a user only when the user chose to leave.
    // A reconnection keeps it open; one that finds another practice there
    // closes every form, the log-in too: it comes back. Closed without a user
    // in any other way, the program ends: the window is never left to nobody.
    while (hooks.showLogin) {
        const int reconexoes = m_reconexoes;
        hooks.showLogin();
        if (someoneLoggedIn() || Encerramento_Pedido() || m_fechado)
            break;
        if (m_reconexoes == reconexoes) {
            Encerrar_Programa(0);
            break;
        }
    }
    if (!someoneLoggedIn())
        return;

    Carrega_Querys();

    if (!QFile::exists(Session::Arquivo_Programa(QStringLiteral("aniversariantes_off.ini"))) && hooks.showBirthdays)
        hooks.showBirthdays();

    btagendaClick();
}

void TFPrincipal::Carrega_Querys()
{
    if (!session().Somente_Leitura)
        FUtil->Grava_Combos_Pendentes();
    FUtil->SQL_Open_Combos(QString());
    // Every lookup is fresh now: what the bookkeeping says is the baseline
    // for noticing another workstation's changes.
    FUtil->Reabre_Combos_Alterados();
    if (hooks.countMessages)
        hooks.countMessages();
    db::Query *op = opcoes();
    if (!op->active())
        FUtil->Reabre_Query(op);
    op->first();
    session().Opcao_Separar_Pacientes = op->field(QStringLiteral("SEPARAR_PACIENTES")).asString() == QLatin1String("S");
    session().Opcao_Separar_Info_Adicional = op->field(QStringLiteral("SEPARAR_INFO_ADICIONAL")).asString() == QLatin1String("S");
    if (QFile::exists(session().Arquivo_Por_Usuario(session().Usuario_Logado.Cod, QStringLiteral("_mostrar_recado.ini"))) && hooks.openDailyNote)
        hooks.openDailyNote();
    Timer_LembreteTimer();
    Timer_Lembrete->setEnabled(true);
}

void TFPrincipal::Carrega_Local_Config(QWidget *Form)
{
    if (!session().Somente_Leitura || !Form)
        return;
    // Every bitmap button that changes data (Tag 2), on the form and inside
    // the hosted frames; speed buttons and menu items stay as they are.
    for (QWidget *w : Form->findChildren<QWidget *>())
        if (startup::E_Botao_Bitmap(w) && ui::tag(w) == 2)
            ui::setOffFor(w, ui::kOffReadOnly, true);
}

void TFPrincipal::btnovoClick()
{
    for (;;) {
        // The program is ending (a signal, the window closed): every dialog
        // would return at once, for ever.
        if (m_fechado || Encerramento_Pedido())
            return;
        const bool salvou = hooks.createFirstUser && hooks.createFirstUser();
        if (m_fechado || Encerramento_Pedido())
            return;
        if (salvou) {
            Timer->setEnabled(true);
            return;
        }
        if (ui::Messages::confirm(QStringLiteral("Você realmente deseja sair do sistema?"))) {
            Encerrar_Programa(0);
            return;
        }
        // Without the users form there is nothing to reopen.
        if (!hooks.createFirstUser)
            return;
    }
}

void TFPrincipal::LogOff1Click()
{
    if (!someoneLoggedIn())
        return;
    const int anterior = session().Usuario_Logado.Cod;
    if (hooks.showLogin)
        hooks.showLogin();
    if (session().Usuario_Logado.Cod != anterior) {
        Carrega_Querys();
        btagendaClick();
    }
    // Back in as himself after a right was taken away: the screens he had
    // open still need it.
    if (someoneLoggedIn() && ui::deliverErrors([] { direitos::Rele_Usuario(); }))
        Aplica_Direitos(*this);
}

void TFPrincipal::Sair3Click() { BtSair->click(); }

void TFPrincipal::AtualizarDadosLocaiscomoServidor1Click()
{
    // The server's database, found as the start-up check finds it.
    QString origem;
    for (const QString &nome : {QStringLiteral("base.gdb"), QStringLiteral("base.fdb")})
        if (origem.isEmpty() && QFileInfo(session().Pasta_Dados() + nome).isFile())
            origem = session().Pasta_Dados() + nome;
    // The file the read-only fallback opens: line 1 of "local_config.ini".
    const QString destino = lsconfig2.value(0).trimmed();
    bool copiou = false;
    if (!origem.isEmpty() && !destino.isEmpty() && QFileInfo(destino).absoluteDir().exists()) {
        // Written beside the local copy under a name nobody can foresee, then
        // renamed over it: the old copy stays whole until the new one is.
        QTemporaryFile temporario(QFileInfo(destino).absolutePath() + QStringLiteral("/.salvora-atualizacao-XXXXXX"));
        if (temporario.open()) {
            temporario.close();
            QString erro;
            // Other workstations keep writing: the copy is taken as the backup
            // takes it, with the engine holding the file still.
            if (Copia_Base_Consistente(&DmDB->Db, origem, temporario.fileName(), &erro) &&
                ::rename(QFile::encodeName(temporario.fileName()).constData(), QFile::encodeName(destino).constData()) == 0) {
                temporario.setAutoRemove(false);
                copiou = true;
            }
        }
    }
    ui::Messages::information(copiou ? QStringLiteral("Atualização finalizada com sucesso.")
                                     : QStringLiteral("Não foi possível fazer a atualização."));
}

void TFPrincipal::closeEvent(QCloseEvent *e)
{
    // A failure while closing is shown, and the program closes all the same.
    ui::deliverErrors([&] { FormClose(); });
    QMainWindow::closeEvent(e);
    // Only a running message loop is asked to end: asked with none running,
    // the request would stay pending and end the next loop at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TFPrincipal::FormClose()
{
    if (m_fechado)
        return;
    m_fechado = true;

    // The logged user leaves (never written on the read-only copy). A
    // failure here must not keep the program from closing.
    if (!session().Somente_Leitura && hooks.markLoggedOut)
        quietly("marking the user logged out", [this] { hooks.markLoggedOut(session().Usuario_Logado.Cod); });
    // Rows a form still open holds in use (a patient, an appointment) are
    // free again for the other workstations: the form itself never closes.
    if (!session().Somente_Leitura && DmDB)
        quietly("releasing the rows held in use", [] { softlocks::releaseAll(DmDB->Db); });

    // A day view never shown has no sort of its own: the file stays as it is.
    QWidget *agenda = Frame_Criado(QStringLiteral("FrAgenda"));
    quietly("saving the day view's columns", [this] {
        if (hooks.saveDayViewColumns)
            hooks.saveDayViewColumns(session().Arquivo_Por_Computador(QStringLiteral("_tamanho.ini")));
    });

    const QString marcador = session().Arquivo_Por_Usuario(session().Usuario_Logado.Cod, QStringLiteral("_mostrar_recado.ini"));
    quietly("writing the daily note's marker", [this, &marcador] {
        if (hooks.dailyNoteVisible && hooks.dailyNoteVisible()) {
            if (!os::replaceFileContents(marcador, QByteArray()))
                QFile::remove(marcador);
        } else {
            QFile::remove(marcador);
        }
    });
    quietly("closing the daily note", [this] {
        if (hooks.closeDailyNote)
            hooks.closeDailyNote();
    });

    // The day view's sort column and direction.
    QString coluna = QStringLiteral("0");
    QString direcao;
    if (agenda) {
        if (QObject *c = agenda->findChild<QObject *>(QStringLiteral("EdColuna_order")))
            coluna = texto_de(c);
        if (QObject *d = agenda->findChild<QObject *>(QStringLiteral("EdAsc_Desc")))
            direcao = texto_de(d);
    }
    if (agenda || !hospedado(QStringLiteral("FrAgenda")))
        os::replaceFileContents(session().Arquivo_Por_Computador(QStringLiteral("_fragenda.ini")),
                                (coluna + QLatin1Char('\n') + direcao + QLatin1Char('\n')).toUtf8());

    if (!Arquivo_Posicao.isEmpty())
        FormStorage->save(this);
}
