#include "core/services/diario_restauracao.h"
#include "platform/zip/archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace restauracao {

const char *const Nome_Diario = ".salvora-diario-restauracao";
const char *const Prefixo_Novos = ".salvora-restauracao-";
const char *const Prefixo_Anteriores = ".salvora-anteriores-";

namespace {

// "fase=E\n": the phase is the one byte at this offset, rewritten in place.
constexpr qint64 kOffsetFase = 5;
constexpr char kExtracao = 'E';
constexpr char kTroca = 'T';
constexpr char kConcluida = 'C';
// A journal lists every file of a practice: tens of thousands of short names.
constexpr qint64 kMaxDiario = qint64(256) << 20;

QByteArray nativo(const QString &caminho) { return QFile::encodeName(caminho); }

bool existe(const QString &caminho)
{
    struct stat st;
    return ::lstat(nativo(caminho).constData(), &st) == 0;
}

bool pastaReal(const QString &caminho)
{
    struct stat st;
    return ::lstat(nativo(caminho).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sincronizaPasta(const QString &pasta)
{
    const int fd = ::open(nativo(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Everything written to the file system that holds the folder, the renames
// of the swap included.
bool sincronizaTudo(const QString &pasta)
{
    const int fd = ::open(nativo(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool escreveTudo(int fd, const QByteArray &bytes)
{
    qint64 feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + feito, size_t(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}

// An exclusive lock that only a live process holds: it goes with the
// process, however it ends.
bool trava(int fd)
{
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// A working folder named in the journal: a plain name of this folder with the
// expected prefix, never a path.
bool nomeDePasta(const QString &nome, const char *prefixo)
{
    return nome.startsWith(QLatin1String(prefixo)) && nome.size() > int(qstrlen(prefixo)) &&
           !nome.contains(QLatin1Char('/')) && ziparchive::isSafeEntryName(nome);
}

// Removes what a crash during an extraction left: the extraction folders.
// A link under such a name is removed as a link, never followed.
void removeSobras(const QString &raiz)
{
    const QStringList sobras = QDir(raiz).entryList({QLatin1String(Prefixo_Novos) + QLatin1Char('*')},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : sobras) {
        const QString caminho = raiz + QLatin1Char('/') + nome;
        if (pastaReal(caminho))
            QDir(caminho).removeRecursively();
        else
            ::unlink(nativo(caminho).constData());
    }
}

struct Conteudo
{
    char fase = kExtracao;
    QString novos;
    QString anteriores;
    QStringList nomes;
};

bool le(int fd, Conteudo *c)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxDiario)
        return false;
    QByteArray bytes(int(st.st_size), '\0');
    qint64 lido = 0;
    while (lido < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + lido, size_t(bytes.size() - lido), lido);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        lido += n;
    }
    // The first line is written and made durable before anything else
    // happens: a journal cut short there is one of an extraction.
    if (bytes.size() <= kOffsetFase || !bytes.startsWith("fase=")) {
        c->fase = kExtracao;
        return bytes.isEmpty() || QByteArray("fase=").startsWith(bytes.left(5));
    }
    c->fase = bytes.at(int(kOffsetFase));
    if (c->fase == kExtracao)
        return true;
    if (c->fase != kTroca && c->fase != kConcluida)
        return false;
    const QList<QByteArray> linhas = bytes.split('\n');
    if (linhas.size() < 3 || !linhas.at(1).startsWith("novos=") || !linhas.at(2).startsWith("anteriores="))
        return false;
    c->novos = QString::fromUtf8(linhas.at(1).mid(6));
    c->anteriores = QString::fromUtf8(linhas.at(2).mid(11));
    if (!nomeDePasta(c->novos, Prefixo_Novos) || !nomeDePasta(c->anteriores, Prefixo_Anteriores))
        return false;
    for (int i = 3; i < linhas.size(); ++i) {
        if (linhas.at(i).isEmpty())
            continue;
        const QString nome = QString::fromUtf8(linhas.at(i));
        if (!ziparchive::isSafeEntryName(nome) || nome.endsWith(QLatin1Char('/')))
            return false;
        c->nomes << nome;
    }
    return true;
}

// Puts every replaced file back and takes every restored one out again. A
// name tells its own state: its old file still kept aside goes back over
// whatever is in place; with no old file, a restored file no longer in the
// extraction folder is the one in place and goes back there.
bool desfaz(const QString &raiz, const Conteudo &c)
{
    const QDir destino(raiz), novos(raiz + QLatin1Char('/') + c.novos), anteriores(raiz + QLatin1Char('/') + c.anteriores);
    bool tudo = true;
    QStringList pastas;
    for (int i = c.nomes.size() - 1; i >= 0; --i) {
        const QString &nome = c.nomes.at(i);
        const QString lugar = destino.filePath(nome);
        if (existe(anteriores.filePath(nome))) {
            if (::rename(nativo(anteriores.filePath(nome)).constData(), nativo(lugar).constData()) != 0)
                tudo = false;
            continue;
        }
        if (!existe(novos.filePath(nome)) && existe(lugar) &&
            (!novos.mkpath(QFileInfo(nome).path()) ||
             ::rename(nativo(lugar).constData(), nativo(novos.filePath(nome)).constData()) != 0))
            tudo = false;
        for (QString p = QFileInfo(nome).path(); p != QLatin1String("."); p = QFileInfo(p).path())
            pastas << p;
    }
    // The folders the restore may have made for files that had none before
    // (a crash can come between making one and moving a file in), deepest
    // first; one that holds anything of the practice stays.
    std::sort(pastas.begin(), pastas.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    pastas.removeDuplicates();
    for (const QString &p : std::as_const(pastas))
        destino.rmdir(p);
    return tudo;
}

QString texto(Resultado r, const QString &anteriores)
{
    switch (r) {
    case Resultado::Extracao:
        return QStringLiteral("A última restauração de cópia de segurança foi interrompida antes de alterar os dados. "
                              "Nada foi alterado: os dados continuam os mesmos de antes dela.");
    case Resultado::Desfeita:
        return QStringLiteral("A última restauração de cópia de segurança foi interrompida antes de terminar. "
                              "Os dados de antes dela foram recolocados: a cópia de segurança não foi restaurada.");
    case Resultado::Concluida:
        return QStringLiteral("A última restauração de cópia de segurança foi interrompida ao terminar. "
                              "A restauração foi concluída: os dados são os da cópia de segurança.");
    case Resultado::EmAndamento:
        return QStringLiteral("Uma restauração de cópia de segurança está em andamento em outro computador. "
                              "Aguarde o seu término e abra o sistema novamente.");
    case Resultado::Falhou:
        return QStringLiteral("A última restauração de cópia de segurança foi interrompida e não foi possível "
                              "desfazê-la. Nenhum arquivo foi apagado%1. Não use o sistema antes de chamar o "
                              "suporte técnico.")
            .arg(anteriores.isEmpty() ? QString()
                                      : QStringLiteral(": os dados de antes dela estão na pasta \"%1\" da pasta de dados")
                                            .arg(anteriores));
    case Resultado::Nada:
        break;
    }
    return QString();
}

Recuperacao resultado(Resultado r, const QString &anteriores = QString())
{
    return {r, texto(r, anteriores)};
}

} // namespace

Diario::~Diario()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Diario::cria(const QString &pasta, QString *error)
{
    m_pasta = pasta;
    m_caminho = pasta + QLatin1Char('/') + QLatin1String(Nome_Diario);
    m_fd = ::open(nativo(m_caminho).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (m_fd < 0) {
        if (error)
            *error = errno == EEXIST ? QStringLiteral("exists") : QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (!trava(m_fd) || !escreveTudo(m_fd, QByteArrayLiteral("fase=E\n")) || ::fsync(m_fd) != 0 ||
        !sincronizaPasta(pasta)) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        remove();
        return false;
    }
    return true;
}

bool Diario::gravaFase(char fase)
{
    return m_fd >= 0 && ::pwrite(m_fd, &fase, 1, kOffsetFase) == 1 && ::fsync(m_fd) == 0;
}

bool Diario::iniciaTroca(const QString &novos, const QString &anteriores, const QStringList &nomes)
{
    if (m_fd < 0)
        return false;
    QByteArray bytes = "novos=" + novos.toUtf8() + "\nanteriores=" + anteriores.toUtf8() + '\n';
    for (const QString &n : nomes)
        bytes += n.toUtf8() + '\n';
    // The list is on disk before the phase says it counts.
    return ::lseek(m_fd, 0, SEEK_END) >= 0 && escreveTudo(m_fd, bytes) && ::fsync(m_fd) == 0 && gravaFase(kTroca);
}

bool Diario::conclui()
{
    return sincronizaTudo(m_pasta) && gravaFase(kConcluida);
}

void Diario::remove()
{
    if (m_fd < 0)
        return;
    ::unlink(nativo(m_caminho).constData());
    sincronizaPasta(m_pasta);
    ::close(m_fd);
    m_fd = -1;
}

void Diario::abandona()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Recuperacao Recupera(const QString &pasta)
{
    const QString raiz = QFileInfo(pasta).canonicalFilePath();
    if (raiz.isEmpty())
        return resultado(Resultado::Nada);  // no folder: the start-up checks say so
    const QString caminho = raiz + QLatin1Char('/') + QLatin1String(Nome_Diario);
    struct stat st;
    if (::lstat(nativo(caminho).constData(), &st) != 0) {
        removeSobras(raiz);
        return resultado(Resultado::Nada);
    }
    if (!S_ISREG(st.st_mode)) {
        // Never made by a restore (it makes a plain file): something planted.
        ::unlink(nativo(caminho).constData());
        removeSobras(raiz);
        return resultado(Resultado::Nada);
    }
    const int fd = ::open(nativo(caminho).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return resultado(Resultado::Falhou);
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    if (!trava(fd))
        return resultado(errno == EAGAIN || errno == EACCES ? Resultado::EmAndamento : Resultado::Falhou);

    Conteudo c;
    if (!le(fd, &c))
        return resultado(Resultado::Falhou);
    auto termina = [&](Resultado r) {
        ::unlink(nativo(caminho).constData());
        sincronizaPasta(raiz);
        removeSobras(raiz);
        return resultado(r);
    };
    if (c.fase == kExtracao)
        return termina(Resultado::Extracao);

    const QString anteriores = raiz + QLatin1Char('/') + c.anteriores;
    if (!pastaReal(anteriores) || (existe(raiz + QLatin1Char('/') + c.novos) && !pastaReal(raiz + QLatin1Char('/') + c.novos)))
        return resultado(Resultado::Falhou, c.anteriores);
    if (c.fase == kConcluida) {
        QDir(anteriores).removeRecursively();
        return termina(Resultado::Concluida);
    }
    if (!desfaz(raiz, c) || !sincronizaTudo(raiz))
        return resultado(Resultado::Falhou, c.anteriores);
    QDir(anteriores).removeRecursively();
    return termina(Resultado::Desfeita);
}

} // namespace restauracao
