// The utility service's routines that reach the desktop and the system: the
// system's settings, file associations, barcodes, the clock, the firewall,
// mail and the instance check.
#include "core/futil/futil_sistema.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <unistd.h>
#include <zint.h>

namespace {

// Writes a whole text file or nothing.
bool gravaTexto(const QString &arquivo, const QString &texto)
{
    // Creates the missing parent folders first. QSaveFile then replaces the file only on commit,
    // so a failure leaves the old content.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(texto.toUtf8());
    return f.commit();
}

// A value of a launcher file: one line, backslashes escaped.
QString valorDesktop(QString v)
{
    // Line breaks become spaces so the value stays on its key's line in the launcher file, and
    // backslashes are doubled.
    v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// One argument of a launcher's Exec line: quoted, with the characters that
// are special inside quotes escaped, and "%" doubled (it starts a field code).
QString argumentoExec(QString a)
{
    // Puts a backslash before ", `, $ and \, and doubles %. For example, /opt/a b/app becomes
    // "/opt/a b/app", and 50% becomes "50%%".
    QString out;
    for (QChar c : a) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Sets Chave=Valor in a section of an ini-like file, keeping every other line.
QString defineEntrada(const QString &conteudo, const QString &secao, const QString &chave, const QString &valor)
{
    // A missing section is appended at the end. A key already in the section is replaced in place
    // (the first match only). Otherwise the key goes at the end of its section, before the next
    // header. The result always ends with one newline.
    QStringList linhas = conteudo.split(QLatin1Char('\n'));
    // Trailing blank lines are dropped so appended lines don't follow a gap.
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    const QString cabecalho = QLatin1Char('[') + secao + QLatin1Char(']');
    int inicio = linhas.indexOf(cabecalho);
    if (inicio < 0) {
        linhas << cabecalho << chave + QLatin1Char('=') + valor;
        return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    int fim = inicio + 1;
    // The section ends at the next line that starts with "[", or at the end of the file.
    while (fim < linhas.size() && !linhas.at(fim).startsWith(QLatin1Char('[')))
        ++fim;
    for (int i = inicio + 1; i < fim; ++i)
        if (linhas.at(i).section(QLatin1Char('='), 0, 0).trimmed() == chave) {
            linhas[i] = chave + QLatin1Char('=') + valor;
            return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    linhas.insert(fim, chave + QLatin1Char('=') + valor);
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Escapes the description for the MIME package's comment element; & is replaced first so the
// entities added afterwards are not escaped again.
QString escapaXml(QString t)
{
    return t.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
}

} // namespace

// ---------------------------------------------------------------- system settings

struct TFUtil_Sistema::InstanceLock
{
    // Holds the QLockFile behind a pointer member. The lock is held for as long as m_instanceLock
    // keeps this object alive.
    explicit InstanceLock(const QString &path) : lock(path) {}
    QLockFile lock;
};

bool TFUtil_Sistema::Nao_Abrir_2_Vezes()
{
    // Once this object holds the lock, later calls report no other copy.
    if (m_instanceLock)
        return false;
    // The lock file is named after the application title with spaces turned into underscores, and
    // lives in the temporary folder.
    QString nome = QStringLiteral("InstanciaIniciada") + Titulo_Aplicacao;
    nome.replace(QLatin1Char(' '), QLatin1Char('_'));
    auto lock = std::make_shared<InstanceLock>(QDir::temp().filePath(nome + QStringLiteral(".lock")));
    lock->lock.setStaleLockTime(0);
    // A zero timeout tries once without waiting. True tells the caller that another copy already
    // holds the lock.
    if (!lock->lock.tryLock(0))
        return true;
    m_instanceLock = lock;
    return false;
}

int TFUtil_Sistema::Get_Altura_Barra_de_Tarefas()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    // The height the desktop reserves on the primary screen: 1080 total minus 1040 available gives
    // 40. A panel placed on the side gives 0, as does having no screen.
    return screen->geometry().height() - screen->availableGeometry().height();
}

QString TFUtil_Sistema::Get_Windows_Language()
{
    // Gives Qt's name for the system locale's language, such as "Portuguese".
    return QLocale::languageToString(QLocale::system().language());
}

QString TFUtil_Sistema::get_variavel_ambiente(const QString &Nome)
{
    return qEnvironmentVariable(Nome.toLocal8Bit().constData());
}

// ---------------------------------------------------------------- commands

os::RunResult TFUtil_Sistema::executa(const QString &Programa, const QStringList &Argumentos, bool Aguardar)
{
    // An installed Executa_Comando takes over every program run by these routines.
    if (Executa_Comando)
        return Executa_Comando(Programa, Argumentos, Aguardar);
    // A waited run uses the temporary folder as its working directory, with a 60000 ms limit.
    if (Aguardar)
        return os::runProgram(Programa, Argumentos, QDir::tempPath(), 60000);
    os::RunResult r;
    r.started = os::startDetached(Programa, Argumentos, QDir::tempPath());
    // A detached start has no exit status: finished mirrors started and the exit code is 0 or -1.
    // Callers that check finished and exitCode therefore treat a started program as success.
    r.finished = r.started;
    r.exitCode = r.started ? 0 : -1;
    return r;
}

QString TFUtil_Sistema::localiza(const QString &Programa) const
{
    if (Localiza_Comando)
        return Localiza_Comando(Programa);
    // PATH comes first. The system folders are then searched because tools such as
    // update-mime-database or nft may live in sbin folders absent from a user's PATH.
    QString caminho = QStandardPaths::findExecutable(Programa);
    if (caminho.isEmpty())
        caminho = QStandardPaths::findExecutable(Programa, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                            QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return caminho;
}

// ---------------------------------------------------------------- file association

bool TFUtil_Sistema::Registrar_Extensao(const QString &Extensao, const QString &Descricao, const QString &Programa,
                                        const QString &Executavel)
{
    QString ext = Extensao.trimmed();
    // ".abc" and "abc" give the same extension.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // The extension names files of the user's data folder: a plain name only.
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_+-]{1,32}$"));
    if (!simples.match(ext).hasMatch()) {
        ui::Messages::error(QStringLiteral("Extensão inválida: \"") + Extensao + QStringLiteral("\"."));
        return false;
    }
    // For "abc": type Arquivoabc, file names arquivoabc.xml and arquivoabc.desktop, and MIME type
    // application/x-arquivoabc.
    const QString tipo = QStringLiteral("Arquivo") + ext;      // the file type's name
    const QString nome = tipo.toLower();                       // its files' names
    const QString mime = QStringLiteral("application/x-") + nome;
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString pastaMime = dados + QStringLiteral("/mime");
    const QString pastaAplicacoes = dados + QStringLiteral("/applications");
    const QString lancador = nome + QStringLiteral(".desktop");

    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>%2</comment>\n"
                       "    <glob pattern=\"*.%3\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(mime, escapaXml(Descricao), ext);
    // NoDisplay keeps the launcher out of menus while it still serves as the handler for its MIME
    // type.
    QString entrada = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entrada += QStringLiteral("Name=") + valorDesktop(QStringLiteral("Abrir com ") + Programa) + QLatin1Char('\n');
    entrada += QStringLiteral("Comment=") + valorDesktop(Descricao) + QLatin1Char('\n');
    entrada += QStringLiteral("Exec=") + valorDesktop(argumentoExec(Executavel) + QStringLiteral(" %f")) + QLatin1Char('\n');
    entrada += QStringLiteral("Path=") + valorDesktop(QFileInfo(Executavel).absolutePath()) + QLatin1Char('\n');
    entrada += QStringLiteral("MimeType=") + mime + QStringLiteral(";\nNoDisplay=true\n");

    // A missing or unreadable mimeapps.list starts from an empty text, so a new file is written.
    QFile atual(config + QStringLiteral("/mimeapps.list"));
    QString associacoes;
    if (atual.open(QIODevice::ReadOnly))
        associacoes = QString::fromUtf8(atual.readAll());
    atual.close();
    associacoes = defineEntrada(associacoes, QStringLiteral("Default Applications"), mime, lancador);

    // The three files are written in order, and the first failure stops the rest; files already
    // written stay in place.
    if (!gravaTexto(pastaMime + QStringLiteral("/packages/") + nome + QStringLiteral(".xml"), xml) ||
        !gravaTexto(pastaAplicacoes + QLatin1Char('/') + lancador, entrada) ||
        !gravaTexto(config + QStringLiteral("/mimeapps.list"), associacoes)) {
        ui::Messages::error(QStringLiteral("Não foi possível registrar a extensão \"") + ext + QStringLiteral("\"."));
        return false;
    }
    // Tell the desktop: its caches are rebuilt where the tools exist.
    if (const QString p = localiza(QStringLiteral("update-mime-database")); !p.isEmpty())
        executa(p, {pastaMime});
    if (const QString p = localiza(QStringLiteral("update-desktop-database")); !p.isEmpty())
        executa(p, {pastaAplicacoes});
    return true;
}

// ---------------------------------------------------------------- barcode

QString TFUtil_Sistema::Criar_Imagem_Codigo_Barras(const QString &Texto, int Tipo, bool Mostrar_Texto)
{
    // The two images go to Pasta_Programa, or to the executable's folder when that is empty.
    const QDir pasta(Pasta_Programa.isEmpty() ? QCoreApplication::applicationDirPath() : Pasta_Programa);
    const QString primeiro = pasta.filePath(QStringLiteral("cod_barra_temp.bmp"));
    const QString segundo = pasta.filePath(QStringLiteral("cod_barra_temp2.bmp"));
    zint_symbol *simbolo = ZBarcode_Create();
    if (!simbolo)
        return QString();
    // Tipo is passed straight to zint as its symbology number.
    simbolo->symbology = Tipo;
    simbolo->input_mode = UNICODE_MODE;
    simbolo->whitespace_width = 2;
    simbolo->show_hrt = Mostrar_Texto ? 1 : 0;
    const QByteArray dados = Texto.toUtf8();
    const int erro = ZBarcode_Encode_and_Buffer(simbolo, reinterpret_cast<const unsigned char *>(dados.constData()),
                                                dados.size(), 0);
    QImage imagem;
    // Results below ZINT_ERROR are warnings and still give an image. The bitmap is RGB at 3 bytes
    // per pixel, and is copied because ZBarcode_Delete frees it.
    if (erro < ZINT_ERROR && simbolo->bitmap)
        imagem = QImage(simbolo->bitmap, simbolo->bitmap_width, simbolo->bitmap_height, simbolo->bitmap_width * 3,
                        QImage::Format_RGB888)
                     .copy();
    // zint's error text is read before the symbol is deleted.
    const QString motivo = QString::fromLatin1(simbolo->errtxt);
    ZBarcode_Delete(simbolo);
    if (imagem.isNull() || !imagem.save(primeiro, "BMP") || !imagem.save(segundo, "BMP")) {
        ui::Messages::error(QStringLiteral("Não foi possível gerar o código de barras de \"") + Texto +
                            QStringLiteral("\".") + (motivo.isEmpty() ? QString() : QLatin1Char('\n') + motivo));
        return QString();
    }
    // The first file is saved again with 6 pixels cut from each side, while the second keeps the
    // full image. A 100-pixel-wide code becomes 88 wide. Images 12 pixels wide or narrower keep
    // the full width in both files.
    if (imagem.width() > 12 && !imagem.copy(6, 0, imagem.width() - 12, imagem.height()).save(primeiro, "BMP"))
        return QString();
    return primeiro;
}

// ---------------------------------------------------------------- clock and firewall

bool TFUtil_Sistema::Setar_Horario_Windows(const QDateTime &Data_Hora)
{
    if (!Data_Hora.isValid() || Data_Hora.date().day() == QDate::currentDate().day())
        return true;
    // Seconds are written as 00, so the clock is set to the start of the given minute.
    const QString valor = Data_Hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
    // Administrador_Sistema, when installed, decides; otherwise an effective uid of 0 counts as
    // administrator.
    const bool administrador = Administrador_Sistema ? Administrador_Sistema() : ::geteuid() == 0;
    QString programa;
    QStringList argumentos;
    // An administrator sets the clock with date. Any other user goes through timedatectl, and
    // without that tool a warning is shown instead.
    if (administrador && !(programa = localiza(QStringLiteral("date"))).isEmpty()) {
        argumentos = {QStringLiteral("--set=") + valor};
    } else if (!(programa = localiza(QStringLiteral("timedatectl"))).isEmpty()) {
        // The system's policy decides whether this user may; never a password prompt.
        argumentos = {QStringLiteral("--no-ask-password"), QStringLiteral("set-time"), valor};
    } else {
        ui::Messages::warning(QStringLiteral("Este usuário não tem permissão para acertar o relógio do computador."));
        return false;
    }
    const os::RunResult r = executa(programa, argumentos);
    // A run that did not finish or exited nonzero is reported with the tool's file name.
    if (!r.finished || r.exitCode != 0) {
        ui::Messages::warning(QStringLiteral("O relógio do computador não foi acertado: o sistema recusou o pedido (") +
                              QFileInfo(programa).fileName() + QStringLiteral(")."));
        return false;
    }
    return true;
}

bool TFUtil_Sistema::AddFirewall3050()
{
    struct Ferramenta { QString nome; QList<QStringList> comandos; };
    // Tools are tried in this order. The first one found is the only one used, even if its
    // commands fail.
    const QList<Ferramenta> ferramentas{
        {QStringLiteral("ufw"), {{QStringLiteral("allow"), QStringLiteral("3050/tcp"), QStringLiteral("comment"), QStringLiteral("firebird")}}},
        {QStringLiteral("firewall-cmd"),
         {{QStringLiteral("--permanent"), QStringLiteral("--add-port=3050/tcp")}, {QStringLiteral("--reload")}}},
        {QStringLiteral("nft"),
         {{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("filter"),
           QStringLiteral("input"), QStringLiteral("tcp"), QStringLiteral("dport"), QStringLiteral("3050"),
           QStringLiteral("accept"), QStringLiteral("comment"), QStringLiteral("\"firebird\"")}}},
    };
    for (const Ferramenta &f : ferramentas) {
        const QString programa = localiza(f.nome);
        if (programa.isEmpty())
            continue;
        // Each of a tool's commands must exit 0. For firewall-cmd, the permanent rule is added and
        // then reloaded, and a failure at either step stops the call.
        for (const QStringList &argumentos : f.comandos) {
            const os::RunResult r = executa(programa, argumentos);
            if (!r.finished || r.exitCode != 0) {
                ui::Messages::error(QStringLiteral("O firewall (") + f.nome +
                                    QStringLiteral(") recusou abrir a porta 3050: é preciso ser administrador do sistema."));
                return false;
            }
        }
        return true;
    }
    ui::Messages::warning(QStringLiteral("Nenhum firewall (ufw, firewall-cmd ou nft) foi encontrado neste computador: "
                                         "a porta 3050 não foi aberta."));
    return false;
}

// ---------------------------------------------------------------- mail

bool TFUtil_Sistema::enviarEmailViaOutlook(const QString &Assunto, const QString &Corpo, const QString &Nome,
                                           const QString &Email, const QString &Anexo)
{
    // The mail program shows the address; a display name has no place in it here.
    Q_UNUSED(Nome)
    const QString programa = localiza(QStringLiteral("xdg-email"));
    int codigo = 0;
    if (programa.isEmpty()) {
        // A code of -1 means the mail tool was not found or did not start.
        codigo = -1;
    } else if (!Anexo.isEmpty() && !QFileInfo(Anexo).isFile()) {
        codigo = 11;  // the mail system's "attachment not found"
    } else {
        QStringList argumentos{QStringLiteral("--utf8"), QStringLiteral("--subject"), Assunto,
                               QStringLiteral("--body"), Corpo};
        if (!Anexo.isEmpty())
            argumentos << QStringLiteral("--attach") << QFileInfo(Anexo).absoluteFilePath();
        if (!Email.trimmed().isEmpty())
            argumentos << Email.trimmed();
        // The mail program may stay open: it is started, not waited for.
        const os::RunResult r = executa(programa, argumentos, false);
        // Started without waiting, so a started tool reports exit code 0 and counts as success.
        codigo = !r.started ? -1 : r.exitCode;
    }
    if (codigo != 0) {
        ui::Messages::error(QStringLiteral("Erro ao enviar e-mail (") + QString::number(codigo) + QStringLiteral(")."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- instance check

struct TFUtil_Sistema::InstanceServer
{
    // The form is held as a QPointer, so a destroyed window reads as null instead of dangling.
    QLocalServer server;
    QPointer<QWidget> form;
};

QString TFUtil_Sistema::Nome_Instancia(const QString &Titulo, const QString &Banco)
{
    // Per user: the socket lives in the user's own runtime folder. Per
    // database: its canonical path is part of the name.
    const QString banco = QFileInfo(Banco).exists() ? QFileInfo(Banco).canonicalFilePath() : Banco;
    const QByteArray chave = (Titulo + QLatin1Char('\n') + banco).toUtf8();
    // The first 16 hex digits of the SHA-1 of title, newline and database path.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(chave, QCryptographicHash::Sha1).toHex().left(16));
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty())
        return QStringLiteral("salvora-") + QString::number(::getuid()) + QLatin1Char('-') + hash;
    return pasta + QStringLiteral("/salvora-") + hash;
}

bool TFUtil_Sistema::Verifica_Sistema_Rodando(const QString &Titulo, QWidget *Form, bool Mensagem, const QString &Banco)
{
    const QString nome = Nome_Instancia(Titulo, Banco);
    const QString titulo = QApplication::applicationName();
    const QString legenda = Form ? Form->windowTitle() : QString();
    // While it searches, this copy's window cannot be mistaken for the other one.
    const QString busca = QStringLiteral("Salvora: verificando outra cópia");
    // The application name and the form's caption are switched for the duration of the check and
    // restored by restaura on both paths.
    QApplication::setApplicationName(busca);
    if (Form)
        Form->setWindowTitle(busca);
    auto restaura = [&] {
        QApplication::setApplicationName(titulo);
        if (Form)
            Form->setWindowTitle(legenda);
    };

    QLocalSocket outro;
    outro.connectToServer(nome);
    // A copy that answers within 500 ms is sent "mostrar" so it brings its window forward. True
    // tells the caller that it is already running.
    if (outro.waitForConnected(500)) {
        outro.write("mostrar\n");
        outro.waitForBytesWritten(1000);
        outro.disconnectFromServer();
        restaura();
        if (Mensagem)
            ui::Messages::information(QStringLiteral("Este sistema já está aberto."));
        return true;
    }

    auto servidor = std::make_shared<InstanceServer>();
    servidor->form = Form;
    // Only processes of the same user may connect to the socket.
    servidor->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!servidor->server.listen(nome)) {
        // Nobody answered: the name was left by a copy that did not end cleanly.
        QLocalServer::removeServer(nome);
        servidor->server.listen(nome);
    }
    InstanceServer *s = servidor.get();
    // The server is the connection's context, so the handler stops running once the server is
    // destroyed. s therefore stays valid while m_instanceServer holds it.
    QObject::connect(&s->server, &QLocalServer::newConnection, &s->server, ui::guarded([s] {
        while (QLocalSocket *c = s->server.nextPendingConnection()) {
            // Each client socket deletes itself once the other copy disconnects.
            QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
            QObject::connect(c, &QLocalSocket::readyRead, c, ui::guarded([s, c] {
                // Ignores any message without "mostrar", and does nothing once the form is gone.
                if (!c->readAll().contains("mostrar") || !s->form)
                    return;
                QWidget *w = s->form;
                // The minimized flag is cleared before show, raise and activate, so the window
                // comes back on screen.
                if (w->isMinimized())
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
            }));
        }
    }));
    // Keeping the server in the member keeps it listening for this copy's lifetime. False tells
    // the caller that no other copy was found.
    m_instanceServer = servidor;
    restaura();
    return false;
}
