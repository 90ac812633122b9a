#include "patients/fotos/pendentes.h"
#include "core/session/sessao.h"
#include "patients/dmpacientes.h"
#include "patients/fotos/dmfotos.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/os/folders.h"
#include "platform/os/newfile.h"
#include "platform/os/process.h"
#include "platform/os/regularfile.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendentes {

namespace {

struct Registro
{
    Tipo tipo;
    int codigo;
    QString caminho;
};

QList<Registro> &registros()
{
    static QList<Registro> r;
    return r;
}

QString pastaDados() { return session().Pasta_Dados(); }

// Two practices may share this user's configuration folder: each keeps its
// records under a key of its own data folder (its real path), and a start
// reads only its own practice's records.
QString chavePratica()
{
    const QString pasta = pastaDados();
    QString real = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty())
        real = QDir::cleanPath(QDir(pasta).absolutePath());
    return QString::fromLatin1(QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString prefixo() { return os::hostName().toLower() + QLatin1Char('-') + chavePratica() + QLatin1Char('-'); }

QString arquivoDoProcesso()
{
    return Pasta_Registros() + prefixo() + QString::number(::getpid()) + QStringLiteral(".txt");
}

bool grava()
{
    QByteArray texto;
    for (const Registro &r : std::as_const(registros()))
        texto += (r.tipo == Tipo::Foto ? "foto\t" : "anexo\t") + QByteArray::number(r.codigo) + '\t' +
                 r.caminho.toUtf8() + '\n';
    QDir().mkpath(Pasta_Registros());
    if (registros().isEmpty()) {
        QFile::remove(arquivoDoProcesso());
        return true;
    }
    QString erro;
    if (!os::replaceFileContents(arquivoDoProcesso(), texto, &erro)) {
        qWarning("pending files: the record could not be written: %s", qPrintable(erro));
        return false;
    }
    return true;
}

// The name the program gives to that row's file in the data folder now; a
// record naming anything else is not ours to remove.
bool nomeDaLinha(const Registro &r)
{
    if (r.tipo == Tipo::Foto)
        return r.caminho == TDmFotos::Arquivo_Foto(r.codigo);
    const QString nome = QFileInfo(r.caminho).fileName();
    const QString numero = QString::number(r.codigo);
    if (!nome.startsWith(numero))
        return false;
    const QString extensao = nome.mid(numero.size());
    return (extensao.isEmpty() || extensao.startsWith(QLatin1Char('.'))) && TDmPacientes::Extensao_Valida(extensao) &&
           r.caminho == TDmPacientes::Arquivo_Anexo(r.codigo, extensao);
}

bool linhaExiste(db::Transaction &tr, const Registro &r)
{
    db::Query q(&tr);
    q.setName(QStringLiteral("orphan files"));
    q.setSql(r.tipo == Tipo::Foto ? QStringLiteral("select count(*) from FOTOS where COD = :cod")
                                  : QStringLiteral("select count(*) from ARQUIVOS where COD_ARQUIVO = :cod"));
    q.setParam(QStringLiteral("cod"), r.codigo);
    q.open();
    return q.field(0).asInteger() > 0;
}

// A file being written when the program was killed: the new file beside the
// target that os::placeNewFile makes (a dot, the name, a dot and twelve
// random letters and digits).
QStringList meiasEscritas(const QString &caminho)
{
    const QFileInfo info(caminho);
    const QRegularExpression nome(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName()) +
                                  QStringLiteral("\\.[A-Za-z0-9]{12}$"));
    QStringList out;
    const QStringList candidatos =
        QDir(info.absolutePath()).entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &c : candidatos)
        if (nome.match(c).hasMatch())
            out << info.absolutePath() + QLatin1Char('/') + c;
    return out;
}

// The folder a row's file is placed in, opened from the practice's data
// folder without following a link on the way (an "arquivos" that is a link
// leads wherever its maker wanted: nothing is removed through it). -1 when
// there is no such folder.
int abrePasta(Tipo tipo)
{
    const QString dados = pastaDados();
    if (dados.isEmpty())
        return -1;
    const int raiz = ::open(QFile::encodeName(dados).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raiz < 0 || tipo == Tipo::Foto)
        return raiz;
    const int sub = ::openat(raiz, "arquivos", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(raiz);
    return sub;
}

// A regular file of that name in the folder opened (a link is no file of ours).
bool arquivoComum(int pasta, const QByteArray &nome)
{
    struct stat st;
    return ::fstatat(pasta, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool processoVivo(qint64 pid)
{
    if (pid <= 0 || pid == ::getpid())
        return pid == ::getpid();
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QList<Registro> le(const QString &arquivo)
{
    QByteArray texto;
    QList<Registro> out;
    if (os::readRegularFile(arquivo, 4 * 1024 * 1024, &texto) != os::FileRead::Ok)
        return out;
    for (const QByteArray &linha : texto.split('\n')) {
        const QList<QByteArray> partes = linha.split('\t');
        if (partes.size() != 3)
            continue;
        bool ok = false;
        const int codigo = partes[1].toInt(&ok);
        if (!ok || codigo <= 0)
            continue;
        if (partes[0] == "foto")
            out.append({Tipo::Foto, codigo, QString::fromUtf8(partes[2])});
        else if (partes[0] == "anexo")
            out.append({Tipo::Anexo, codigo, QString::fromUtf8(partes[2])});
    }
    return out;
}

} // namespace

QString Pasta_Registros() { return os::configFolder() + QStringLiteral("arquivos_pendentes/"); }

bool Registra(Tipo Tipo_Arquivo, int Codigo, const QString &Caminho)
{
    registros().append({Tipo_Arquivo, Codigo, Caminho});
    if (grava())
        return true;
    registros().removeLast();
    return false;
}

void Esquece(const QString &Caminho)
{
    const qsizetype antes = registros().size();
    registros().removeIf([&](const Registro &r) { return r.caminho == Caminho; });
    if (registros().size() != antes)
        grava();
}

int Remove_Orfaos(db::Database &Banco)
{
    int removidos = 0;
    const QDir pasta(Pasta_Registros());
    const QStringList arquivos = pasta.entryList({prefixo() + QStringLiteral("*.txt")}, QDir::Files);
    for (const QString &nome : arquivos) {
        bool ok = false;
        const qint64 pid = nome.mid(prefixo().size()).chopped(4).toLongLong(&ok);
        if (!ok || processoVivo(pid))
            continue;
        const QString arquivo = pasta.filePath(nome);
        try {
            db::Transaction tr(&Banco);
            tr.setReadOnly(true);
            for (const Registro &r : le(arquivo)) {
                if (!nomeDaLinha(r)) {
                    qWarning("pending files: %s is not the name of row %d any more; left alone",
                             qPrintable(r.caminho), r.codigo);
                    continue;
                }
                // Every removal below is of a name in this folder, never
                // of a path that a link could lead elsewhere.
                const int pasta = abrePasta(r.tipo);
                if (pasta < 0) {
                    qWarning("pending files: the folder of %s is not the practice's own (a link?); left alone",
                             qPrintable(r.caminho));
                    continue;
                }
                struct Fecha { int fd; ~Fecha() { ::close(fd); } } fecha{pasta};
                for (const QString &meia : meiasEscritas(r.caminho)) {
                    const QByteArray nome = QFile::encodeName(QFileInfo(meia).fileName());
                    if (arquivoComum(pasta, nome))
                        ::unlinkat(pasta, nome.constData(), 0);
                }
                const QByteArray nome = QFile::encodeName(QFileInfo(r.caminho).fileName());
                if (!arquivoComum(pasta, nome) || linhaExiste(tr, r))
                    continue;
                if (::unlinkat(pasta, nome.constData(), 0) == 0)
                    ++removidos;
                else
                    qWarning("pending files: %s could not be removed", qPrintable(r.caminho));
            }
            tr.commit();
            QFile::remove(arquivo);
        } catch (const db::DbError &e) {
            // The record stays for the next start.
            qWarning("pending files: %s", qPrintable(e.logText()));
        }
    }
    return removidos;
}

} // namespace pendentes
