/*
 * Holds the startup and reconnection steps of the shell. It reads and checks the configuration
 * file and data folders, opens the database with messages for the user, and records a requested
 * program exit rather than only quitting. The reconnection closes open forms, then retries closing
 * and reopening the database with a pause between attempts. During that retry it processes only
 * non-input events, so the window repaints without starting user commands. Forms that asked to act
 * after the reconnection are queued with a guard on their owner and run only when
 * reconnectionEnded reports the same practice. Process-wide state lives in function-local statics:
 * the exit request, the optional pause function, the closing counter and the queued actions.
 */
#include "core/shell/startup.h"
#include "core/session/pratica.h"
#include "core/shell/reconexao.h"
#include "platform/os/regularfile.h"
#include "platform/os/quietly.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/messages.h"
#include "platform/os/newfile.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <utility>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>

namespace startup {

namespace {

const QString CR = QStringLiteral("\r");

// The exit request. pedido and codigo stay set until Limpa_Encerramento, so code that runs after
// the call can still see that an exit was asked for; acao, when set, replaces
// QCoreApplication::exit.
struct Encerramento
{
    bool pedido = false;
    int codigo = 0;
    std::function<void(int)> acao;
};

Encerramento &encerramento()
{
    static Encerramento e;
    return e;
}

std::function<void(int)> &pausaReconexao()
{
    // Empty by default, so the reconnection waits in its own event loop; when set, it is called
    // with the pause length in milliseconds instead.
    static std::function<void(int)> pausa;
    return pausa;
}

void processaMensagens() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The reconnection keeps the window painted, but starts nothing the user
// clicks meanwhile: a command run under it (the log-in of "Trocar de
// Usuário", shown modally) would hold the reconnection until it closed, and
// its own reads would meet the connection still lost, unheard.
void processaNaReconexao() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Waits without freezing the window: the reconnection keeps the screen alive.
void esperaProcessando(int ms)
{
    // A local loop ended by a single-shot timer that the loop owns, so the wait returns after ms
    // while timers and painting keep running.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The fourth and fifth configuration lines (indexes 3 and 4); value() gives an empty string when
// the file is shorter. The user is trimmed, while the password is kept exactly as written.
QString Usuario_Banco(const QStringList &config) { return config.value(3).trimmed(); }
QString Senha_Banco(const QStringList &config) { return config.value(4); }

// ---- ending the program

void Encerrar_Programa(int codigo)
{
    Encerramento &e = encerramento();
    // Recorded before acting, so the action or a caller can check Encerramento_Pedido; with no
    // action set, the Qt event loop is asked to exit with the code.
    e.pedido = true;
    e.codigo = codigo;
    if (e.acao)
        e.acao(codigo);
    else
        QCoreApplication::exit(codigo);
}

bool Encerramento_Pedido() { return encerramento().pedido; }
int Codigo_Encerramento() { return encerramento().codigo; }

void Limpa_Encerramento()
{
    encerramento().pedido = false;
    encerramento().codigo = 0;
}

void Define_Encerramento(std::function<void(int)> acao) { encerramento().acao = std::move(acao); }

// ---- configuration files

const char *const Mensagem_Config_Ausente = "Não foi encontrado o arquivo de configuração.";

QString Mensagem_Config_Incompleta(const QString &Arquivo, int Linhas_Minimas)
{
    // Only the file's name is shown, shortened by Encurta, not its folder.
    return QStringLiteral("O arquivo de configuração \"%1\" está incompleto: ele deve ter pelo menos %2 linhas "
                          "(1ª base de dados, 2ª pasta de cópia do fluxograma, 3ª pasta de dados).")
        .arg(Encurta(QFileInfo(Arquivo).fileName()))
        .arg(Linhas_Minimas);
}

bool Carrega_Arquivo_Config(QStringList &Lista, const QString &Arquivo, bool Mostrar, int Linhas_Minimas)
{
    // Read only as a regular file within its budget: a FIFO in its place
    // would keep the start waiting for ever before any window, a device
    // would never end.
    QByteArray dados;
    QString erro;
    // Every result but Ok ends the program, whether or not it is shown. NotRegular and TooLarge
    // get messages of their own; every other failure is reported as a missing file.
    const os::FileRead lido = os::readRegularFile(Arquivo, Limite_Arquivo_Config, &dados, &erro);
    if (lido != os::FileRead::Ok) {
        if (!erro.isEmpty())
            qWarning("settings file: %s", qPrintable(erro));
        if (Mostrar) {
            if (lido == os::FileRead::NotRegular)
                ui::Messages::error(QString::fromUtf8("O arquivo de configuração \"%1\" não é um arquivo comum "
                                                      "e não pode ser lido.")
                                        .arg(Encurta(QFileInfo(Arquivo).fileName())));
            else if (lido == os::FileRead::TooLarge)
                ui::Messages::error(QString::fromUtf8("O arquivo de configuração \"%1\" é grande demais para ser "
                                                      "lido (o limite é de %2 KB).")
                                        .arg(Encurta(QFileInfo(Arquivo).fileName()))
                                        .arg(Limite_Arquivo_Config / 1024));
            else
                ui::Messages::error(QString::fromUtf8(Mensagem_Config_Ausente));
        }
        Encerrar_Programa();
        return false;
    }
    QStringList linhas;
    QTextStream in(&dados);
    // Split with QTextStream::readLine, which accepts both \n and \r\n endings and drops them.
    while (!in.atEnd())
        linhas << in.readLine();
    // Lista gets the lines even when there are too few, so the caller sees what was read.
    Lista = linhas;
    if (linhas.size() < Linhas_Minimas) {
        // Every reader of the third line would fail later: stop here and say why.
        ui::Messages::error(Mensagem_Config_Incompleta(Arquivo, Linhas_Minimas));
        Encerrar_Programa();
        return false;
    }
    return true;
}

// Maps stat and opendir errors to short reasons for the user. An empty result means either that
// the folder can be listed or that the error has no reason mapped here.
QString Motivo_Pasta(const QString &Pasta)
{
    if (Pasta.trimmed().isEmpty())
        return QStringLiteral("Pasta não encontrada");
    const QByteArray nome = QFile::encodeName(Pasta);
    struct stat st;
    if (::stat(nome.constData(), &st) != 0) {
        switch (errno) {
        case ENOENT: case ENOTDIR: case ENAMETOOLONG:
            return QStringLiteral("Pasta não encontrada");
        case EACCES: case EPERM:
            return QStringLiteral("Acesso negado");
        case ENOMEM:
            return QStringLiteral("Sem memória");
        case ENODEV: case ENXIO: case ENOMEDIUM:
            return QStringLiteral("Partição não encontrada");
        case ELOOP: case EFAULT: case EINVAL:
            return QStringLiteral("Acesso inválido");
        case EIO: case ETIMEDOUT: case EHOSTDOWN: case EHOSTUNREACH: case ENOTCONN: case ECONNREFUSED:
        case ESTALE: case ENETDOWN: case ENETUNREACH: case ECONNRESET:
            return QStringLiteral("Falha ao estabelecer conexão");
        case EREMOTE: case ENOLINK: case EREMOTEIO:
            return QStringLiteral("Erro no compartilhamento");
        default:
            return QString();
        }
    }
    // An existing path that is not a directory reads as not found.
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("Pasta não encontrada");
    // Opening the folder checks that it can be listed, which stat alone does not test.
    DIR *d = ::opendir(nome.constData());
    if (!d) {
        switch (errno) {
        case EACCES: case EPERM: return QStringLiteral("Acesso negado");
        case ENOMEM: return QStringLiteral("Sem memória");
        case EIO: case ETIMEDOUT: case ENOTCONN: case ESTALE: return QStringLiteral("Falha ao estabelecer conexão");
        default: return QString();
        }
    }
    ::closedir(d);
    return QString();
}

QString Mensagem_Servidor_Arquivos(const QStringList &Lista, int Linha, const QString &Motivo)
{
    // Linha is zero-based and the message names it one-based: Linha 2 gives "3ª linha".
    const QString pasta = Lista.value(Linha);
    const QString n = QString::number(Linha + 1);
    const QString recuo = QStringLiteral("                  ");
    QString m = QStringLiteral("Erro ao estabelecer a conexão com o servidor de arquivos.");
    if (!Motivo.isEmpty())
        m += CR + QLatin1Char('(') + Motivo + QLatin1Char(')');
    // Lines are joined with CR only. The shortened folder is followed directly by base.gdb, so the
    // configured folder is expected to end with its separator.
    m += CR + CR + QStringLiteral("Não foi encontrado a base de dados no caminho indicado pela ") + n +
         QStringLiteral("ª linha do arquivo de configuração.") + CR + QStringLiteral("(\"") + Encurta(pasta) +
         QStringLiteral("base.gdb\")") + CR + CR + QStringLiteral("Possíveis causas:") + CR + recuo +
         QStringLiteral("1- ") + QStringLiteral("O servidor de arquivos do sistema não está acessível.") + CR + recuo +
         QStringLiteral("2- ") + QStringLiteral("O usuário não tem permissão de acesso ao servidor.") + CR + recuo +
         QStringLiteral("3- ") + QStringLiteral("A pasta de armazenamento não está compartilhada.") + CR + recuo +
         QStringLiteral("4- ") + n + QStringLiteral("ª linha do arquivo de configuração do sistema é inválida.");
    return m;
}

bool Verifica_Config(const QStringList &Lista, int Linha, bool Mostrar)
{
    const QString pasta = Lista.value(Linha);
    // An out-of-range Linha fails at once, before the empty folder value could match a base.gdb in
    // the current directory. Either file name, .gdb or .fdb, is accepted.
    if (Linha >= 0 && Linha < Lista.size() &&
        (QFileInfo(pasta + QStringLiteral("base.gdb")).isFile() || QFileInfo(pasta + QStringLiteral("base.fdb")).isFile()))
        return true;
    // Without Mostrar the caller just gets false, with no message and no exit request.
    if (Mostrar) {
        ui::Messages::error(Mensagem_Servidor_Arquivos(Lista, Linha, Motivo_Pasta(pasta)));
        Encerrar_Programa();
    }
    return false;
}

QString Mensagem_Conexao_DB()
{
    const QString marca = QStringLiteral("              » ");
    const QStringList causas{
        QStringLiteral("O sistema gerenciador de banco de dados, Firebird, não está ativo."),
        QStringLiteral("O servidor de banco de dados do sistema não está acessível."),
        QStringLiteral("Firewall do servidor está bloqueando a comunicação. Você deve liberar a porta TCP nº 3050."),
        QStringLiteral("Você está utilizando uma versão antiga do Firebird."),
        QStringLiteral("Há mais de uma versão do Firebird instalada ou sua dll (gds32.dll) está na pasta do sistema."),
        QStringLiteral("1ª linha do arquivo de configuração do sistema é inválida."),
    };
    QString m = QStringLiteral("Não foi possível estabelecer conexão com a base de dados.") + CR + CR +
                QStringLiteral("Possíveis causas:") + CR;
    for (const QString &c : causas)
        m += marca + c + CR;
    m += CR + CR + CR + QStringLiteral("*Para fazer o download do Firebird acesse https://firebirdsql.org/en/downloads/");
    return m;
}

bool Pasta_Gravavel(const QString &Pasta)
{
    QFile teste;
    const QString nome = os::createUniqueFile(Pasta, QStringLiteral(".salvora-teste-"), &teste);
    // An empty name means the test file could not be created. Success also needs the file to be
    // removed again, so a folder that allows creating but not deleting counts as not writable.
    if (nome.isEmpty())
        return false;
    teste.close();
    return QFile::remove(nome);
}

QString Mensagem_Pasta_Nao_Gravavel(const QString &Pasta)
{
    return QStringLiteral("Não é possível gravar na pasta de dados (\"") + Encurta(Pasta) +
           QStringLiteral("\"). As configurações deste computador e dos usuários (posição das janelas, colunas, "
                          "marcadores) não serão salvas. Verifique as permissões da pasta.");
}

QString Encurta(const QString &Valor, int Maximo)
{
    if (Valor.size() <= Maximo)
        return Valor;
    // Keeps both ends around "...": for Maximo 20, 8 characters come from the start and 9 from the
    // end.
    const int cabeca = (Maximo - 3) / 2;
    const int cauda = Maximo - 3 - cabeca;
    return Valor.left(cabeca) + QStringLiteral("...") + Valor.right(cauda);
}

QString Mensagem_Base_Em_Uso(const QString &Banco)
{
    return QStringLiteral("A base de dados está aberta em outro programa neste computador.") + CR +
           QStringLiteral("(\"") + Encurta(Banco) + QStringLiteral("\")") + CR + CR +
           QStringLiteral("Sem o servidor Firebird, só um programa por vez pode usar a base de dados. Feche o outro "
                          "programa, ou, para usar o sistema em várias estações ao mesmo tempo, instale o servidor "
                          "Firebird como explica o README.");
}

bool Verifica_Conexao_DB(db::Database &Banco, const QString &Arquivo_Log, bool Mostrar)
{
    QString erro;
    bool emUso = false;
    // Success returns at once without touching the log.
    try {
        Banco.open();
        return true;
    } catch (const db::DbError &e) {
        // The log is for whoever repairs the connection: the engine's own text.
        erro = e.engineText();
        emUso = e.isOpenedElsewhere();
    } catch (const std::exception &e) {
        erro = QString::fromLocal8Bit(e.what());
    }
    if (!Arquivo_Log.isEmpty()) {
        // The log file is rewritten with this failure's text only.
        os::replaceFileContents(Arquivo_Log, erro.toUtf8());
    }
    if (Mostrar) {
        // The in-use message appears only when the engine reported the file opened elsewhere; any
        // other failure gets the general list of causes.
        ui::Messages::error(emUso ? Mensagem_Base_Em_Uso(Banco.databaseName()) : Mensagem_Conexao_DB());
        Encerrar_Programa();
    }
    return false;
}

void Normaliza_Form_Storage(const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const QString texto = QString::fromUtf8(f.readAll());
    f.close();
    QString novo = texto;
    // Every ShowCmd=2, in any case, becomes ShowCmd=1; the file is rewritten only when something
    // changed.
    novo.replace(QRegularExpression(QStringLiteral("ShowCmd=2"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("ShowCmd=1"));
    if (novo == texto)
        return;
    os::replaceFileContents(Arquivo, novo.toUtf8());
}

// ---- lost connection

void Define_Pausa_Reconexao(std::function<void(int)> pausa) { pausaReconexao() = std::move(pausa); }

namespace {

void fechaFormularios(bool Todos)
{
    // Guarded before the first close: closing one form may delete another
    // (its child window, or one deleted on close), and a guard made from a
    // deleted window's address would read freed memory.
    QList<QPointer<QWidget>> janelas;
    for (QWidget *w : QApplication::topLevelWidgets())
        janelas << w;
    for (const QPointer<QWidget> &w : janelas) {
        if (!w || !w->isVisible() || qobject_cast<QMainWindow *>(w))
            continue;
        // Only the plain forms of the program: message boxes, menus and
        // stay-on-top windows are left alone.
        const QMetaObject *mo = w->metaObject();
        // A form here is a window whose class name does not start with 'Q' and whose direct base
        // is QDialog or QWidget; deeper subclasses are skipped.
        const bool formulario = !QByteArray(mo->className()).startsWith('Q') &&
                                (mo->superClass() == &QDialog::staticMetaObject ||
                                 mo->superClass() == &QWidget::staticMetaObject);
        if (!formulario || (w->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        const QString nome = w->objectName().toLower();
        // Compared in lower case, so object names such as FWait and FPrincipal match.
        if (nome == QLatin1String("fwait") || nome == QLatin1String("fprincipal"))
            continue;
        // A form that holds what the user typed and can write it again on
        // the new connection (the booking dialog) stays open with it.
        if (!Todos && w->property(Propriedade_Mantem_Na_Reconexao).toBool())
            continue;
        // One form that fails to close must not keep the others open.
        quietly("closing a form for the reconnection", [w] {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        // Events run after each close so deletions and repaints settle before the next window is
        // checked; the QPointer list skips windows deleted meanwhile.
        processaNaReconexao();
    }
}

} // namespace

namespace {

int &fechandoNaReconexao()
{
    static int n = 0;
    return n;
}

std::vector<std::pair<QPointer<QObject>, std::function<void()>>> &depoisDaReconexao()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> acoes;
    return acoes;
}

} // namespace

void Fecha_Formularios_Abertos()
{
    // A counter rather than a flag, decremented by the guard's destructor even when an exception
    // leaves, so nested calls keep closingForReconnection true until the outermost one ends.
    struct Fechando { Fechando() { ++fechandoNaReconexao(); } ~Fechando() { --fechandoNaReconexao(); } } fechando;
    fechaFormularios(false);
}

bool closingForReconnection() { return fechandoNaReconexao() > 0; }

void afterReconnection(QObject *Owner, std::function<void()> Action)
{
    // Owner is held by a QPointer, so an action whose owner was deleted before the end is skipped;
    // a null Owner means the action never runs.
    depoisDaReconexao().emplace_back(QPointer<QObject>(Owner), std::move(Action));
}

void reconnectionEnded(bool BackOnSamePractice)
{
    // Taken first: an action may close a form whose own closing asks again.
    auto acoes = std::move(depoisDaReconexao());
    // The moved-from vector is cleared so it is empty whatever state std::move left it in; actions
    // queued while these run wait for the next reconnection.
    depoisDaReconexao().clear();
    if (!BackOnSamePractice)
        return;
    for (auto &a : acoes)
        if (a.first)
            a.second();
}

void Fecha_Todos_Formularios()
{
    // The guard spans every close made here, kept forms included.
    pratica::Descarte descarte;
    fechaFormularios(true);
}

bool Forca_Abertura_Base_De_Dados(db::Database &Banco) { return Forca_Abertura_Com_Motivo(Banco, nullptr); }

bool Forca_Abertura_Com_Motivo(db::Database &Banco, QString *Motivo)
{
    // Forms are closed before the first attempt, whether or not an attempt then succeeds.
    Fecha_Formularios_Abertos();
    // Every attempt, the first included, pauses first and then closes the old connection, falling
    // back to forceClose when a normal close throws.
    for (int tentativa = 0; tentativa < Tentativas_Reconexao; ++tentativa) {
        processaNaReconexao();
        if (pausaReconexao())
            pausaReconexao()(Pausa_Reconexao_Ms);
        else
            esperaProcessando(Pausa_Reconexao_Ms);
        processaNaReconexao();
        try {
            Banco.close();
        } catch (...) {
            Banco.forceClose();
        }
        processaNaReconexao();
        // The first open that succeeds returns true at once; Motivo still holds the reason of the
        // last failure before it, if any.
        try {
            Banco.open();
            return true;
        } catch (...) {
            // Each attempt's reason goes to the log; the last one is the
            // user's when every attempt failed.
            QString motivo;
            try {
                // Rethrown inside a nested try to sort the caught exception by type. Engine errors
                // log their full text and give the user their message, other standard exceptions
                // give what(), and anything else leaves the reason empty.
                throw;
            } catch (const db::DbError &e) {
                qWarning("reconnection attempt %d of %d failed: %s", tentativa + 1, Tentativas_Reconexao,
                         qPrintable(e.logText()));
                motivo = e.message();
            } catch (const std::exception &e) {
                qWarning("reconnection attempt %d of %d failed: %s", tentativa + 1, Tentativas_Reconexao, e.what());
                motivo = QString::fromLocal8Bit(e.what());
            } catch (...) {
                qWarning("reconnection attempt %d of %d failed for an unknown reason", tentativa + 1, Tentativas_Reconexao);
            }
            if (Motivo)
                *Motivo = motivo;
            try {
                // The failed connection is closed before the next pause, so each attempt starts
                // from a closed connection.
                Banco.close();
            } catch (...) {
                Banco.forceClose();
            }
            processaNaReconexao();
        }
    }
    return false;
}

void OnMove(QWidget *Form)
{
    if (!Form)
        return;
    QScreen *tela = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    // Uses the virtual geometry of the form's screen, falling back to the primary screen when the
    // form has none.
    const QRect area = tela->virtualGeometry();
    const int largura = area.width();
    const int altura = area.height();
    // Left, Top and Width of the whole window, frame included (what move() places).
    auto janela = [Form] { return Form->frameGeometry(); };
    // Keeps at least 150 pixels of the window reachable. On a 1920-wide desktop a frame at x 1900
    // moves to 1770, and a 600-wide frame at x -500 moves to -450.
    if (janela().x() > largura - 150) {
        Form->move(largura - 150, janela().y());
        // Events are processed after each move, so the next frameGeometry read reflects it.
        processaMensagens();
    }
    if (janela().y() > altura - 150) {
        Form->move(janela().x(), altura - 150);
        processaMensagens();
    }
    if (janela().x() < 150 - janela().width()) {
        Form->move(150 - janela().width(), janela().y());
        processaMensagens();
    }
    // The frame's top edge is never left above the desktop.
    if (janela().y() < 0) {
        Form->move(janela().x(), 0);
        processaMensagens();
    }
}

bool E_Botao_Bitmap(const QObject *o)
{
    // Exactly the bitmap-button class: speed buttons and any other kind of
    // button are not touched.
    return o && o->metaObject() == &ui::BitBtn::staticMetaObject;
}

} // namespace startup
