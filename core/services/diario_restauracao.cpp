#include "core/services/diario_restauracao.h"
#include "platform/zip/archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    // A kept folder that a restore made and never used (it holds nothing)
    // goes too; one that holds anything stays.
    const QStringList guardadas = QDir(raiz).entryList({QLatin1String(Prefixo_Anteriores) + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &nome : guardadas)
        ::rmdir(nativo(raiz + QLatin1Char('/') + nome).constData());
}

struct Identidade
{
    bool existe = false;
    bool pasta = false;
    quint64 dev = 0, ino = 0;
};

Identidade identidade(const QString &caminho)
{
    struct stat st;
    Identidade id;
    if (::lstat(nativo(caminho).constData(), &st) != 0)
        return id;
    id.existe = true;
    id.pasta = S_ISDIR(st.st_mode);
    id.dev = quint64(st.st_dev);
    id.ino = quint64(st.st_ino);
    return id;
}

bool mesma(const Identidade &id, quint64 dev, quint64 ino)
{
    return id.existe && !id.pasta && id.dev == dev && id.ino == ino;
}

struct Item
{
    QString nome;
    quint64 novoDev = 0, novoIno = 0;
    bool antigo = false;
    quint64 antigoDev = 0, antigoIno = 0;
};

struct Conteudo
{
    char fase = kExtracao;
    QString novos;
    QString anteriores;
    QList<Item> itens;
    QStringList pastasNovas;
};

QByteArray linhaId(quint64 dev, quint64 ino) { return QByteArray::number(dev) + ':' + QByteArray::number(ino); }

bool leId(const QByteArray &texto, quint64 *dev, quint64 *ino)
{
    const int dois = texto.indexOf(':');
    bool ok1 = false, ok2 = false;
    if (dois <= 0)
        return false;
    *dev = texto.left(dois).toULongLong(&ok1);
    *ino = texto.mid(dois + 1).toULongLong(&ok2);
    return ok1 && ok2;
}

bool nomeSeguro(const QString &nome) { return ziparchive::isSafeEntryName(nome) && !nome.endsWith(QLatin1Char('/')); }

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
    // "f <restored copy> <replaced file or -> <name>" and "d <folder made>".
    for (int i = 3; i < linhas.size(); ++i) {
        const QByteArray &l = linhas.at(i);
        if (l.isEmpty())
            continue;
        if (l.startsWith("d ")) {
            const QString nome = QString::fromUtf8(l.mid(2));
            if (!nomeSeguro(nome))
                return false;
            c->pastasNovas << nome;
            continue;
        }
        const QList<QByteArray> partes = l.split(' ');
        if (!l.startsWith("f ") || partes.size() < 4)
            return false;
        Item item;
        if (!leId(partes.at(1), &item.novoDev, &item.novoIno))
            return false;
        item.antigo = partes.at(2) != "-";
        if (item.antigo && !leId(partes.at(2), &item.antigoDev, &item.antigoIno))
            return false;
        const int inicio = partes.at(0).size() + partes.at(1).size() + partes.at(2).size() + 3;
        item.nome = QString::fromUtf8(l.mid(inicio));
        if (!nomeSeguro(item.nome))
            return false;
        c->itens << item;
    }
    return true;
}

// One run of a recovery: counts its steps for a test that ends the process
// between two of them.
struct Passos
{
    const std::function<void(int)> &antes;
    int n = 0;
    void operator()()
    {
        if (antes)
            antes(n);
        ++n;
    }
};

bool moveContando(Passos &passo, const QString &de, const QString &para)
{
    passo();
    return Move(de, para);
}

// Puts the previous practice back, name by name, from what is found where:
// a restored copy (known by its identity) in a file's place goes back to the
// extraction folder; then a replaced file kept aside goes back into its
// place, which is empty by then. Nothing is ever renamed over anything, so a
// file that is neither of the two is left where it is and the name is
// reported as not put back. Running it again after any interruption goes on
// from there.
bool desfazItens(const QString &raiz, const Conteudo &c, Passos &passo)
{
    const QDir destino(raiz), novos(raiz + QLatin1Char('/') + c.novos), anteriores(raiz + QLatin1Char('/') + c.anteriores);
    bool tudo = true;
    for (int i = c.itens.size() - 1; i >= 0; --i) {
        const Item &item = c.itens.at(i);
        const QString lugar = destino.filePath(item.nome);
        if (mesma(identidade(lugar), item.novoDev, item.novoIno)) {
            if (!pastaReal(novos.path()) && !QDir().mkdir(novos.path()))
                tudo = false;
            if (!novos.mkpath(QFileInfo(item.nome).path()) || !moveContando(passo, lugar, novos.filePath(item.nome))) {
                tudo = false;
                continue;
            }
        }
        if (!item.antigo)
            continue;
        const Identidade agora = identidade(lugar);
        if (mesma(agora, item.antigoDev, item.antigoIno))
            continue;
        const QString guardado = anteriores.filePath(item.nome);
        if (agora.existe || !mesma(identidade(guardado), item.antigoDev, item.antigoIno) ||
            !moveContando(passo, guardado, lugar))
            tudo = false;
    }
    // The folders the restore made for files that had none before (a crash
    // can come between making one and moving a file in), deepest first; one
    // that holds anything stays.
    QStringList pastas = c.pastasNovas;
    std::sort(pastas.begin(), pastas.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &p : std::as_const(pastas))
        if (pastaReal(destino.filePath(p)))
            destino.rmdir(p);
    return tudo;
}

// Every name holds what it held before the restore began.
bool anteriorInteira(const QString &raiz, const Conteudo &c)
{
    const QDir destino(raiz);
    for (const Item &item : c.itens) {
        const Identidade agora = identidade(destino.filePath(item.nome));
        if (item.antigo ? !mesma(agora, item.antigoDev, item.antigoIno) : mesma(agora, item.novoDev, item.novoIno))
            return false;
    }
    return true;
}

// Every name holds its restored copy.
bool restauradaInteira(const QString &raiz, const Conteudo &c)
{
    const QDir destino(raiz);
    for (const Item &item : c.itens)
        if (!mesma(identidade(destino.filePath(item.nome)), item.novoDev, item.novoIno))
            return false;
    return true;
}

// Deletes, in a working folder, the files whose identity is one of `ids`,
// then its empty folders. A file not among them is kept, and so is the
// folder: false.
bool apagaProvados(const QString &pasta, const QSet<QPair<quint64, quint64>> &ids, Passos &passo)
{
    if (!existe(pasta))
        return true;
    if (!pastaReal(pasta))
        return false;
    bool tudo = true;
    QStringList pastas{pasta};
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const Identidade id = identidade(caminho);
        if (id.pasta) {
            pastas << caminho;
            continue;
        }
        if (!ids.contains({id.dev, id.ino})) {
            tudo = false;
            continue;
        }
        passo();
        if (::unlink(nativo(caminho).constData()) != 0 && errno != ENOENT)
            tudo = false;
    }
    std::sort(pastas.begin(), pastas.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &p : std::as_const(pastas))
        ::rmdir(nativo(p).constData());
    return tudo && !existe(pasta);
}

QSet<QPair<quint64, quint64>> idsNovos(const Conteudo &c)
{
    QSet<QPair<quint64, quint64>> ids;
    for (const Item &item : c.itens)
        ids.insert({item.novoDev, item.novoIno});
    return ids;
}

QSet<QPair<quint64, quint64>> idsAntigos(const Conteudo &c)
{
    QSet<QPair<quint64, quint64>> ids;
    for (const Item &item : c.itens)
        if (item.antigo)
            ids.insert({item.antigoDev, item.antigoIno});
    return ids;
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

bool Diario::iniciaTroca(const QString &novos, const QString &anteriores, const QStringList &nomes,
                         const QStringList &pastasNovas)
{
    if (m_fd < 0)
        return false;
    m_novos = novos;
    m_anteriores = anteriores;
    m_pastasNovas = pastasNovas;
    m_itens.clear();
    QByteArray bytes = "novos=" + novos.toUtf8() + "\nanteriores=" + anteriores.toUtf8() + '\n';
    const QDir raiz(m_pasta), extraidos(m_pasta + QLatin1Char('/') + novos);
    for (const QString &n : nomes) {
        const Identidade novo = identidade(extraidos.filePath(n));
        const Identidade antigo = identidade(raiz.filePath(n));
        if (!novo.existe || novo.pasta || antigo.pasta)
            return false;
        Item item{n, novo.dev, novo.ino, antigo.existe, antigo.dev, antigo.ino};
        m_itens << item;
        bytes += "f " + linhaId(novo.dev, novo.ino) + ' ' + (antigo.existe ? linhaId(antigo.dev, antigo.ino) : "-") +
                 ' ' + n.toUtf8() + '\n';
    }
    for (const QString &p : pastasNovas)
        bytes += "d " + p.toUtf8() + '\n';
    // The list is on disk before the phase says it counts.
    return ::lseek(m_fd, 0, SEEK_END) >= 0 && escreveTudo(m_fd, bytes) && ::fsync(m_fd) == 0 && gravaFase(kTroca);
}

bool Diario::temAntigo(int i) const { return m_itens.value(i).antigo; }

bool Diario::antigoIntacto(int i) const
{
    const Item item = m_itens.value(i);
    const Identidade agora = identidade(m_pasta + QLatin1Char('/') + item.nome);
    return item.antigo ? mesma(agora, item.antigoDev, item.antigoIno) : !agora.existe;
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

bool Move(const QString &de, const QString &para)
{
    const QByteArray a = nativo(de), b = nativo(para);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename (some network shares):
    // the same, checked just before.
    if (existe(para)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.constData(), b.constData()) == 0;
}

namespace {

// Ends a recovery whose journal is read and locked (`fd`), for the phase it
// is in: proven copies go, the journal goes last, once the practice is
// proven whole.
Recuperacao encerra(const QString &raiz, const QString &caminho, const Conteudo &c,
                    const std::function<void(int)> &antesDeMover)
{
    Passos passo{antesDeMover};
    auto termina = [&](Resultado r) {
        removeSobras(raiz);
        passo();
        ::unlink(nativo(caminho).constData());
        sincronizaPasta(raiz);
        return resultado(r);
    };
    if (c.fase == kExtracao)
        return termina(Resultado::Extracao);

    const QString novos = raiz + QLatin1Char('/') + c.novos;
    const QString anteriores = raiz + QLatin1Char('/') + c.anteriores;
    if ((existe(anteriores) && !pastaReal(anteriores)) || (existe(novos) && !pastaReal(novos)))
        return resultado(Resultado::Falhou, c.anteriores);
    if (c.fase == kConcluida) {
        // Finished only when every restored file is proven in its place;
        // only then are the files it replaced deleted.
        if (!restauradaInteira(raiz, c) || !apagaProvados(anteriores, idsAntigos(c), passo) ||
            !apagaProvados(novos, idsNovos(c), passo))
            return resultado(Resultado::Falhou, c.anteriores);
        return termina(Resultado::Concluida);
    }
    if (!desfazItens(raiz, c, passo) || !sincronizaTudo(raiz) || !anteriorInteira(raiz, c))
        return resultado(Resultado::Falhou, c.anteriores);
    // Nothing of the practice is left in the kept folder (only its empty
    // folders go); the extraction folder loses only restored copies.
    if (!apagaProvados(anteriores, {}, passo) || !apagaProvados(novos, idsNovos(c), passo))
        return resultado(Resultado::Falhou, c.anteriores);
    return termina(Resultado::Desfeita);
}

} // namespace

Recuperacao Diario::desfaz()
{
    if (m_fd < 0)
        return resultado(Resultado::Falhou, m_anteriores);
    return encerraNaFase(m_itens.isEmpty() && m_novos.isEmpty() ? kExtracao : kTroca);
}

Recuperacao Diario::finaliza() { return encerraNaFase(kConcluida); }

Recuperacao Diario::encerraNaFase(char fase)
{
    Conteudo c;
    c.fase = fase;
    c.novos = m_novos;
    c.anteriores = m_anteriores;
    c.pastasNovas = m_pastasNovas;
    for (const Item &i : std::as_const(m_itens))
        c.itens << restauracao::Item{i.nome, i.novoDev, i.novoIno, i.antigo, i.antigoDev, i.antigoIno};
    const Recuperacao r = encerra(m_pasta, m_caminho, c, {});
    if (r.resultado == Resultado::Falhou) {
        abandona();  // the next start tries again
    } else {
        ::close(m_fd);
        m_fd = -1;
    }
    return r;
}

Recuperacao Recupera(const QString &pasta, const std::function<void(int)> &antesDeMover)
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
    return encerra(raiz, caminho, c, antesDeMover);
}

} // namespace restauracao
