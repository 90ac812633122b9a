// Backup and restore of the shared data folder, and the other archive routines.
#include "core/futil/futil_backup.h"
#include "core/session/direitos.h"
#include "core/services/backup_base.h"
#include "core/services/diario_restauracao.h"
#include "core/session/pratica.h"
#include "core/session/sessao.h"
#include "schema/schema.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"
#include "platform/zip/archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFiltroZip = QStringLiteral("Arquivo Compacto(.zip)|*.zip");
const QString kTituloSalvar = QStringLiteral("Salvar Cópia de Segurança");
const QString kTituloAbrir = QStringLiteral("Abrir Cópia de Segurança");

bool mesmoArquivo(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

bool ehArquivoDeBase(const QString &nome)
{
    return nome.compare(QLatin1String("base.fdb"), Qt::CaseInsensitive) == 0 ||
           nome.compare(QLatin1String("base.gdb"), Qt::CaseInsensitive) == 0;
}

// The side file the engine writes beside a database while a backup holds it
// ("base.fdb.delta"): no part of a practice. On a server it lies in the data
// folder, and one left there makes the server refuse every later backup.
// The name is judged by its first part: a folder of that name, with all it
// holds, is no part of a practice either, and blocks the server the same.
// `baseViva` is the live database's own file name.
bool ehLateralDeBase(const QString &relativo, const QString &baseViva)
{
    const QString primeiro = relativo.section(QLatin1Char('/'), 0, 0);
    if (!primeiro.endsWith(QLatin1String(".delta"), Qt::CaseInsensitive))
        return false;
    const QString base = primeiro.chopped(6);
    return ehArquivoDeBase(base) || (!baseViva.isEmpty() && base.compare(baseViva, Qt::CaseInsensitive) == 0);
}

// Says which entries of an archive named like the side file were left out.
QString mensagemLateraisDeixadas(const QStringList &deixados)
{
    const QString motivo = QStringLiteral("que o servidor do banco de dados cria durante uma cópia de segurança e que "
                                          "impediria as próximas cópias");
    if (deixados.size() == 1) {
        const QString nome = deixados.first();
        if (!nome.endsWith(QLatin1Char('/')))
            return QStringLiteral("A cópia de segurança contém o arquivo \"%1\", %2: ele não foi restaurado. Os "
                                  "demais arquivos foram restaurados.")
                .arg(nome, motivo);
        return QStringLiteral("A cópia de segurança contém a pasta \"%1\", com o nome do arquivo %2: ela não foi "
                              "restaurada, nem o que há nela. Os demais arquivos foram restaurados.")
            .arg(nome.chopped(1), motivo);
    }
    constexpr int kMostrados = 15;
    QString lista = deixados.mid(0, kMostrados).join(QLatin1Char('\n'));
    if (deixados.size() > kMostrados)
        lista += QStringLiteral("\n... e mais %1").arg(deixados.size() - kMostrados);
    return QStringLiteral("A cópia de segurança contém arquivos ou pastas com o nome do arquivo %1; eles não foram "
                          "restaurados, nem o que há nas pastas. Os demais arquivos foram restaurados. Ficaram de "
                          "fora:\n")
               .arg(motivo) +
           lista;
}

// The restore's journal and working folders: never part of a practice.
bool ehDaRestauracao(const QString &relativo)
{
    return relativo.startsWith(QLatin1String(".salvora-"));
}

// Every file under `pasta` with its name relative to it, leaving out the
// archive being written and what `excluir` refuses. A link is never followed
// (its target may be any file this user can read, outside the folder): it is
// left out and named in `links`. Only plain files are taken.
QList<ziparchive::Entry> arquivosDaPasta(const QString &pasta, const QString &alvo,
                                         const std::function<bool(const QString &relativo)> &excluir,
                                         QStringList *links = nullptr)
{
    QList<ziparchive::Entry> entries;
    const QDir root(pasta);
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = root.relativeFilePath(file);
        if (ehDaRestauracao(rel))
            continue;
        if (it.fileInfo().isSymLink()) {
            if (links)
                *links << rel;
            continue;
        }
        if (!it.fileInfo().isFile() || mesmoArquivo(file, alvo))
            continue;
        if (excluir && excluir(rel))
            continue;
        entries.append({file, rel});
    }
    return entries;
}

// Says which links of the folder the archive does not hold.
void avisaLinks(QStringList links)
{
    if (links.isEmpty())
        return;
    links.sort();
    constexpr int kMostrados = 15;
    QString lista = links.mid(0, kMostrados).join(QLatin1Char('\n'));
    if (links.size() > kMostrados)
        lista += QStringLiteral("\n... e mais %1").arg(links.size() - kMostrados);
    ui::Messages::warning(QStringLiteral("Atalhos (links) da pasta de dados não são copiados para a cópia de segurança: "
                                         "o conteúdo deles pode estar fora da pasta. Ficaram de fora:\n") +
                          lista);
}

} // namespace

QString TFUtil_Backup::Nome_Backup_Proposto(const QDate &Data) const
{
    return QStringLiteral("Backup_") + Titulo_Aplicacao + QLatin1Char('_') + Data.toString(QStringLiteral("dd_MM_yyyy")) +
           QStringLiteral(".zip");
}

int TFUtil_Backup::Outras_Conexoes(db::Database *Banco)
{
    db::Transaction tr(Banco);
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    q.setSqlLines({QStringLiteral("select count(*) as outras from mon$attachments"),
                   QStringLiteral("where mon$attachment_id <> current_connection and mon$system_flag = 0")});
    q.open();
    const int n = q.field(QStringLiteral("OUTRAS")).asInteger();
    q.close();
    tr.commit();
    return n;
}

int TFUtil_Backup::Faz_Backup(db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo)
{
    Extrai_ZipDll();
    QString alvo = Arquivo.trimmed();
    if (alvo.isEmpty()) {
        alvo = Escolhe({true, kTituloSalvar, kFiltroZip, Nome_Backup_Proposto(QDate::currentDate())});
        if (alvo.isEmpty())
            return 0;
        if (QFileInfo::exists(alvo) && !Pergunta_Substituir(alvo))
            return 0;
    }
    if (session().Usuario_Logado.logged() && !direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        ui::Messages::information(direitos::Mensagem_Sem_Acesso());
        return 0;
    }

    const QString baseViva = Banco ? Nome_Arquivo_Base(Banco->databaseName()) : QString();
    auto ehBase = [&baseViva](const QString &nome) {
        return ehArquivoDeBase(nome) || (!baseViva.isEmpty() && nome.compare(baseViva, Qt::CaseInsensitive) == 0);
    };
    QStringList links;
    QList<ziparchive::Entry> entries = arquivosDaPasta(Pasta, alvo, [&](const QString &rel) {
        if (ehLateralDeBase(rel, baseViva))
            return true;  // the engine's side file while a copy is being taken
        return So_Base && !ehArquivoDeBase(rel);
    }, &links);

    // The live database is copied under the engine's backup lock, outside the folder.
    QTemporaryDir copias;
    QString motivo;
    bool temBase = false;
    bool falhou = !copias.isValid();
    for (ziparchive::Entry &e : entries) {
        if (falhou || !ehBase(e.name))
            continue;
        const QString copia = copias.filePath(QString::number(&e - entries.data()) + QStringLiteral(".fdb"));
        QString erro;
        if (!baseViva.isEmpty() && e.name.compare(baseViva, Qt::CaseInsensitive) == 0) {
            if (!Copia_Base_Consistente(Banco, e.sourcePath, copia, &erro, Durante_Copia_Base, &motivo))
                falhou = true;
        } else if (!QFile::copy(e.sourcePath, copia)) {
            falhou = true;
        }
        e.sourcePath = copia;
        temBase = true;
    }

    bool ok = false;
    if (!falhou && temBase && !entries.isEmpty())
        ok = ziparchive::create(alvo, entries).ok;
    if (ok) {
        avisaLinks(links);
        ui::Messages::information(QStringLiteral("Cópia de segurança realizada com sucesso."));
        return 2;
    }
    if (motivo.isEmpty() && !temBase) {
        for (const QString &l : std::as_const(links))
            if (ehBase(l))
                motivo = QStringLiteral("Na pasta de dados, a base de dados \"%1\" é um atalho (link). A cópia de "
                                        "segurança não segue atalhos, para não copiar arquivos de fora da pasta: "
                                        "coloque na pasta de dados o próprio arquivo da base de dados e faça a cópia "
                                        "novamente.")
                             .arg(l);
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a cópia de segurança.") +
                        (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
    return 1;
}

int TFUtil_Backup::Restaurar_Backup(db::Database *Banco, const QString &Pasta, const QString &Arquivo)
{
    Extrai_ZipDll();
    QString origem = Arquivo.trimmed();
    if (origem.isEmpty()) {
        origem = Escolhe({false, kTituloAbrir, kFiltroZip, QStringLiteral("Backup_") + Titulo_Aplicacao + QStringLiteral(".zip")});
        if (origem.isEmpty())
            return 0;
    }
    if (!QFileInfo(origem).isFile()) {
        ui::Messages::error(QStringLiteral("Arquivo não encontrado."));
        return 0;
    }
    if (ui::Messages::show(QStringLiteral("Esta operação irá sobrescrever todos os dados existentes no sistema. "
                                          "Você realmente deseja realizar esta operação?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo) != ui::ModalResult::Yes)
        return 0;
    // The administrator's right as his row says now: it may have been taken
    // away elsewhere while the questions were open.
    if (session().Usuario_Logado.logged() && !direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        ui::Messages::information(direitos::Mensagem_Sem_Acesso());
        return 0;
    }

    // Replacing the database under other workstations would corrupt it.
    if (Banco && Banco->connected()) {
        int outras = 0;
        try {
            outras = Outras_Conexoes(Banco);
        } catch (const db::DbError &) {
            outras = -1;
        }
        if (outras != 0) {
            ui::Messages::error(QStringLiteral("Existem outros computadores conectados ao sistema. Feche o sistema "
                                               "nos outros computadores antes de restaurar a cópia de segurança."));
            return 0;
        }
    }

    const QString nomeBase = Banco && !Banco->databaseName().isEmpty() ? Nome_Arquivo_Base(Banco->databaseName())
                                                                       : QStringLiteral("base.fdb");
    QString motivo;
    QStringList deixados;
    const bool ok = restauraTudoOuNada(Banco, Pasta, origem, nomeBase, &motivo, &deixados);
    if (Banco && !Banco->connected()) {
        try {
            Banco->open();
        } catch (const db::DbError &e) {
            // The restore's own message follows either way; the next query
            // that needs the database meets the lost connection and the
            // application's reconnection takes over. The log keeps the cause.
            qWarning("the database did not reopen after the restore: %s", qPrintable(e.logText()));
        }
    }
    if (ok && Banco && Banco->connected()) {
        // This workstation's screens reload from the restored practice: it is
        // theirs now (the other workstations find it changed).
        try {
            pratica::Adota_Identidade(*Banco);
        } catch (const db::DbError &e) {
            qWarning("the restored practice's identity could not be read: %s", qPrintable(e.logText()));
        }
    }
    if (ok) {
        if (!deixados.isEmpty())
            ui::Messages::warning(mensagemLateraisDeixadas(deixados));
        ui::Messages::information(QStringLiteral("Cópia de segurança restaurada com sucesso."));
        return 2;
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a restauração da cópia de segurança.") +
                        (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
    return 1;
}

namespace {

// A connection to `Nome` with the practice's own login and character set,
// to look at a database before it takes the practice's place.
void comoBanco(db::Database &teste, const db::Database *Banco, const QString &Nome)
{
    teste.setDatabaseName(Nome);
    if (Banco) {
        teste.setUserName(Banco->userName());
        teste.setPassword(Banco->password());
        teste.setCharset(Banco->charset());
        teste.setSqlDialect(Banco->sqlDialect());
    }
}

// The server opens the file under its own account: one it can read and not
// write (the live file's mode, 0640 say) is a permission to mend, not a
// damaged archive.
QString mensagemServidorSemEscrita()
{
    return QStringLiteral("O servidor do banco de dados não tem permissão para gravar na base de dados extraída da "
                          "cópia de segurança (ela recebe o dono, o grupo e as permissões da base de dados atual): "
                          "verifique se o servidor tem permissão de leitura e escrita na pasta de dados e no arquivo "
                          "da base de dados. Nada foi alterado.");
}

// The restored practice must take writes: a database marked read-only, shut
// down or held for a backup would be called restored and then refuse every
// save. Refused here, before anything moves; otherwise it gets its new
// identity of practice, the write that proves it takes writes, so every
// workstation that was away knows it is another practice.
bool aceitaEscrita(db::Database *Banco, const QString &Nome, QString *Motivo)
{
    db::Database teste;
    comoBanco(teste, Banco, Nome);
    const bool servidor = Nome.indexOf(QLatin1Char(':')) > 1;
    try {
        teste.open();
        QString estado;
        {
            db::Transaction tr(&teste);
            tr.setReadOnly(true);
            tr.start();
            db::Query q(&tr);
            q.setSql(QStringLiteral("select mon$read_only, mon$shutdown_mode, mon$backup_state from mon$database"));
            q.open();
            if (q.field(0).asInteger() != 0)
                estado = QStringLiteral("A base de dados da cópia de segurança está marcada como somente leitura, "
                                        "e nada poderia ser gravado nela.");
            else if (q.field(1).asInteger() != 0)
                estado = QStringLiteral("A base de dados da cópia de segurança está desligada (shutdown) e não "
                                        "pode ser usada pelo sistema.");
            else if (q.field(2).asInteger() != 0)
                estado = QStringLiteral("A base de dados da cópia de segurança ficou em modo de cópia (backup) "
                                        "e não pode ser usada pelo sistema.");
            q.close();
            tr.rollback();
        }
        if (!estado.isEmpty()) {
            teste.close();
            qWarning("restore: the archive's database cannot be written: %s", qPrintable(estado));
            if (Motivo)
                *Motivo = estado + QStringLiteral(" Nada foi alterado.");
            return false;
        }
        pratica::Grava_Nova_Identidade(teste);
        teste.close();
        return true;
    } catch (const db::DbError &e) {
        qWarning("restore: the archive's database takes no write: %s", qPrintable(e.logText()));
        teste.forceClose();
        if (Motivo)
            *Motivo = servidor
                          ? mensagemServidorSemEscrita()
                          : QStringLiteral("A base de dados da cópia de segurança não pode ser gravada (somente leitura "
                                           "ou sem permissão de escrita). Nada foi alterado.");
        return false;
    }
}

} // namespace

bool TFUtil_Backup::restauraTudoOuNada(db::Database *Banco, const QString &Pasta, const QString &Origem,
                                       const QString &NomeBase, QString *Motivo, QStringList *Deixados)
{
    const QString raiz = QFileInfo(Pasta).canonicalFilePath();
    if (raiz.isEmpty())
        return false;
    // Written before anything else, so a start elsewhere never mistakes this
    // restore's folders for leftovers, and the next start can put right what
    // a crash interrupts.
    restauracao::Diario diario;
    QString erro;
    if (!diario.cria(raiz, &erro)) {
        if (Motivo)
            *Motivo = erro == QLatin1String("exists")
                          ? QStringLiteral("Já existe uma restauração de cópia de segurança em andamento ou interrompida "
                                           "nesta pasta de dados. Feche o sistema em todos os computadores e abra-o "
                                           "novamente antes de restaurar.")
                          : QString();
        return false;
    }
    // Beside the files it replaces, so that each one moves in by a rename.
    QTemporaryDir novos(raiz + QLatin1Char('/') + QLatin1String(restauracao::Prefixo_Novos) + QStringLiteral("XXXXXX"));
    auto recusa = [&diario]() {
        diario.remove();
        return false;
    };
    // A test stands for the end of the process here: nothing is cleaned up.
    auto cai = [&](const QString &etapa, int movimentos) {
        if (!Simula_Queda || !Simula_Queda(etapa, movimentos))
            return false;
        novos.setAutoRemove(false);
        diario.abandona();
        return true;
    };
    if (!novos.isValid())
        return recusa();
    const ziparchive::Result r = ziparchive::extract(Origem, novos.path(), Limites_Restauracao);
    if (!r.ok)
        return recusa();
    if (cai(QStringLiteral("extracao"), 0))
        return false;
    QString nomeNoArquivo;
    for (const QString &f : r.files) {
        if (f.compare(NomeBase, Qt::CaseInsensitive) == 0)
            nomeNoArquivo = f;
        if (ehDaRestauracao(f))
            return recusa();  // would stand for this restore's own journal or folders
    }
    if (nomeNoArquivo.isEmpty())
        return recusa();
    QStringList arquivos = r.files;
    // A side file of the server, or a folder of its name with whatever it
    // holds, is never put into the data folder: the restored database does
    // not use it (one held for a backup is refused below), and there it would
    // stop every later backup. It goes with the extraction folder, and the
    // user is told (a folder by its name followed by "/").
    const QFileInfoList extraidos = QDir(novos.path()).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &e : extraidos) {
        if (!ehLateralDeBase(e.fileName(), NomeBase))
            continue;
        const bool pasta = e.isDir() && !e.isSymLink();
        if (!(pasta ? QDir(e.filePath()).removeRecursively() : QFile::remove(e.filePath())))
            return recusa();
        if (Deixados)
            *Deixados << e.fileName() + (pasta ? QStringLiteral("/") : QString());
    }
    arquivos.erase(std::remove_if(arquivos.begin(), arquivos.end(),
                                  [&NomeBase](const QString &f) { return ehLateralDeBase(f, NomeBase); }),
                   arquivos.end());
    if (nomeNoArquivo != NomeBase) {
        if (arquivos.contains(NomeBase) ||
            !QFile::rename(novos.filePath(nomeNoArquivo), novos.filePath(NomeBase)))
            return recusa();
        arquivos.replace(arquivos.indexOf(nomeNoArquivo), NomeBase);
    }
    // A server reaches the folder under its own path: the extracted copy is
    // named as the live database is, with the file name replaced.
    const QString relativa = QFileInfo(novos.path()).fileName() + QLatin1Char('/') + NomeBase;
    QFile::setPermissions(novos.path(), QFileInfo(raiz).permissions());
    // The restored database takes the place of the live one: a server running
    // under its own account reads and writes it through the live file's
    // group and mode, which a file this user just extracted does not have.
    {
        struct stat vivo;
        const QByteArray extraida = QFile::encodeName(novos.filePath(NomeBase));
        if (::lstat(QFile::encodeName(QDir(raiz).filePath(NomeBase)).constData(), &vivo) == 0 && S_ISREG(vivo.st_mode)) {
            if (::chown(extraida.constData(), uid_t(-1), vivo.st_gid) != 0)
                qWarning("restore: the restored database cannot take the group of the live one: %s", strerror(errno));
            if (::chmod(extraida.constData(), vivo.st_mode & 07777) != 0)
                qWarning("restore: the restored database cannot take the mode of the live one: %s", strerror(errno));
        }
    }
    if (!abreBase(Banco, nomeParaBanco(Banco, novos.filePath(NomeBase), relativa), Motivo) ||
        !aceitaEscrita(Banco, nomeParaBanco(Banco, novos.filePath(NomeBase), relativa), Motivo))
        return recusa();

    // What is in the data folder must be of the kind the archive says at
    // every name it holds: a file never takes the place of a folder (which
    // would go with everything in it), nor a folder that of a file. Checked
    // before anything moves; the folders the swap makes are listed.
    QStringList pastasNovas;
    {
        QSet<QString> vistas;
        for (const QString &nome : std::as_const(arquivos)) {
            const QString pasta = QFileInfo(nome).path();
            if (pasta != QLatin1String(".")) {
                const QStringList partes = pasta.split(QLatin1Char('/'));
                bool falta = false;
                for (int i = 1; i <= partes.size(); ++i) {
                    const QString sub = partes.mid(0, i).join(QLatin1Char('/'));
                    if (vistas.contains(sub) || falta) {
                        if (!vistas.contains(sub)) {
                            vistas.insert(sub);
                            pastasNovas << sub;
                        }
                        continue;
                    }
                    vistas.insert(sub);
                    const QFileInfo info(QDir(raiz).filePath(sub));
                    if (!info.exists() && !info.isSymLink()) {
                        falta = true;
                        pastasNovas << sub;
                    } else if (!info.isDir()) {
                        if (Motivo)
                            *Motivo = QStringLiteral("A cópia de segurança tem a pasta \"%1\", mas na pasta de dados "
                                                     "\"%1\" é um arquivo. Nada foi alterado.")
                                          .arg(sub);
                        return recusa();
                    } else if (!info.canonicalFilePath().startsWith(raiz + QLatin1Char('/'))) {
                        return recusa();  // a linked folder leading elsewhere
                    }
                }
            }
            const QFileInfo info(QDir(raiz).filePath(nome));
            if (info.isDir() && !info.isSymLink()) {
                if (Motivo)
                    *Motivo = QStringLiteral("A cópia de segurança tem o arquivo \"%1\", mas na pasta de dados "
                                             "\"%1\" é uma pasta, que não seria mantida. Nada foi alterado.")
                                  .arg(nome);
                return recusa();
            }
        }
    }

    if (Banco && Banco->connected()) {
        try {
            Banco->close();
        } catch (const db::DbError &) {
            Banco->forceClose();
        }
    }

    QTemporaryDir guardados(raiz + QLatin1Char('/') + QLatin1String(restauracao::Prefixo_Anteriores) +
                            QStringLiteral("XXXXXX"));
    if (!guardados.isValid())
        return recusa();
    guardados.setAutoRemove(false);  // removed only once nothing in it is needed
    // The database first: nothing else is worth swapping when it cannot be.
    arquivos.removeAll(NomeBase);
    arquivos.prepend(NomeBase);
    if (!diario.iniciaTroca(QFileInfo(novos.path()).fileName(), QFileInfo(guardados.path()).fileName(), arquivos,
                            pastasNovas)) {
        QDir(guardados.path()).removeRecursively();
        return recusa();
    }
    // From here on the journal says what to undo and the extraction folder
    // holds restored copies: both go only by the journal's own steps.
    novos.setAutoRemove(false);

    const QString nomeGuardados = QFileInfo(guardados.path()).fileName();
    auto desfaz = [&]() {
        const restauracao::Recuperacao r = diario.desfaz();
        if (r.resultado == restauracao::Resultado::Falhou && Motivo)
            *Motivo = QStringLiteral("Não foi possível recolocar todos os dados de antes da restauração. Nenhum "
                                     "arquivo foi apagado: os que não voltaram ao lugar estão na pasta \"%1\" da pasta "
                                     "de dados. Feche o sistema e abra-o novamente; se esta mensagem voltar, não use "
                                     "o sistema antes de chamar o suporte técnico.")
                          .arg(nomeGuardados);
        return false;
    };

    const QDir destino(raiz);
    int movimentos = 0;
    for (int i = 0; i < arquivos.size(); ++i) {
        const QString &nome = arquivos.at(i);
        if (Antes_De_Trocar && !Antes_De_Trocar(nome))
            return desfaz();
        const QString pasta = QFileInfo(nome).path();
        if (pasta != QLatin1String(".")) {
            const QStringList partes = pasta.split(QLatin1Char('/'));
            for (int j = 1; j <= partes.size(); ++j) {
                const QString sub = partes.mid(0, j).join(QLatin1Char('/'));
                if (pastasNovas.contains(sub) && !QFileInfo(destino.filePath(sub)).isDir() && !destino.mkdir(sub))
                    return desfaz();
            }
        }
        const QString atual = destino.filePath(nome);
        if (diario.temAntigo(i)) {
            if (cai(QStringLiteral("troca"), movimentos))
                return false;
            if (!QDir(guardados.path()).mkpath(QFileInfo(nome).path()) || !diario.antigoIntacto(i) ||
                !restauracao::Move(atual, guardados.filePath(nome)))
                return desfaz();
            ++movimentos;
        }
        if (cai(QStringLiteral("troca"), movimentos))
            return false;
        if (!restauracao::Move(novos.filePath(nome), atual))
            return desfaz();
        ++movimentos;
    }
    if (cai(QStringLiteral("troca"), movimentos))
        return false;

    // Done only when the restored database opens where it now lies.
    bool aberta = false;
    if (Banco) {
        try {
            Banco->open();
            aberta = true;
        } catch (const db::DbError &e) {
            qWarning("restore: the restored database does not open in place: %s", qPrintable(e.logText()));
            aberta = false;
        }
    } else {
        aberta = abreBase(nullptr, destino.filePath(NomeBase));
    }
    if (!aberta || (Antes_De_Trocar && !Antes_De_Trocar(QString())) || !diario.conclui()) {
        if (Banco && Banco->connected()) {
            try {
                Banco->close();
            } catch (const db::DbError &) {
                Banco->forceClose();
            }
        }
        return desfaz();
    }
    if (cai(QStringLiteral("concluida"), movimentos))
        return false;
    removeLateralSobrando(Banco, destino.filePath(NomeBase));
    // The restore stands; what it replaced goes (a failure here leaves the
    // journal for the next start to finish).
    diario.finaliza();
    return true;
}

void TFUtil_Backup::removeLateralSobrando(db::Database *Banco, const QString &Base)
{
    // Beside the restored database, a side file is a leftover: the restored
    // database was not held for a backup (refused otherwise), and the one it
    // replaced is gone. Left there, it makes the server refuse every later
    // backup ("Na pasta de dados existe o arquivo..."). Only a backup holding
    // the database at this moment (a workstation that began one since it
    // reopened) makes it the engine's own again, and then it stays.
    const QString lateral = Base + QStringLiteral(".delta");
    const QFileInfo info(lateral);
    if (!info.exists() && !info.isSymLink())
        return;
    // A folder at that name is never the engine's (it writes a file there):
    // a leftover of an archive restored before, which would stop every
    // server backup. It goes with what it holds (a link in it is removed,
    // never followed).
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(lateral).removeRecursively())
            qWarning("restore: the leftover folder \"%s\" beside the database could not be removed",
                     qPrintable(lateral));
        return;
    }
    if (Backup_Em_Andamento())
        return;
    if (Banco && Banco->connected()) {
        try {
            if (Base_Retida_Para_Copia(Banco))
                return;
        } catch (const db::DbError &e) {
            qWarning("restore: whether a backup holds the database is unknown; its side file stays: %s",
                     qPrintable(e.logText()));
            return;
        }
    }
    if (!QFile::remove(lateral))
        qWarning("restore: the leftover side file \"%s\" could not be removed", qPrintable(lateral));
}

QString TFUtil_Backup::nomeParaBanco(db::Database *Banco, const QString &Local, const QString &Relativa)
{
    if (!Banco)
        return Local;
    const QString vivo = Banco->databaseName();
    const int doisPontos = vivo.indexOf(QLatin1Char(':'));
    if (doisPontos <= 1)
        return Local;  // a path: this process's own engine opens it
    const int barra = qMax(vivo.lastIndexOf(QLatin1Char('/')), vivo.lastIndexOf(QLatin1Char('\\')));
    return vivo.left(barra + 1) + Relativa;
}

bool TFUtil_Backup::abreBase(db::Database *Banco, const QString &Nome, QString *Motivo)
{
    db::Database teste;
    comoBanco(teste, Banco, Nome);
    try {
        teste.open();
        QStringList faltam;
        int opcoes = 0;
        {
            db::Transaction tr(&teste);
            tr.setReadOnly(true);
            tr.start();
            db::Query q(&tr);
            // Every column the program reads, by name and type: a database
            // with the right table names and other columns would answer the
            // program's first query with an engine error.
            q.setSqlLines({QStringLiteral("select trim(rf.rdb$relation_name) as tabela, trim(rf.rdb$field_name) as coluna,"),
                           QStringLiteral("  f.rdb$field_type as tipo, coalesce(f.rdb$field_sub_type, 0) as subtipo,"),
                           QStringLiteral("  coalesce(f.rdb$field_scale, 0) as escala, coalesce(f.rdb$character_length, 0) as tamanho"),
                           QStringLiteral("from rdb$relation_fields rf"),
                           QStringLiteral("join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"),
                           QStringLiteral("join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"),
                           QStringLiteral("where coalesce(r.rdb$system_flag, 0) = 0")});
            q.open();
            QHash<QString, QPair<QString, int>> colunas;  // "TABELA.COLUNA" -> kind, length
            for (; !q.eof(); q.next()) {
                const int escala = q.field(QStringLiteral("ESCALA")).asInteger();
                QString tipo;
                switch (q.field(QStringLiteral("TIPO")).asInteger()) {
                case 7: tipo = escala < 0 ? QStringLiteral("NUMERIC") : QStringLiteral("SMALLINT"); break;
                case 8: tipo = escala < 0 ? QStringLiteral("NUMERIC") : QStringLiteral("INTEGER"); break;
                case 16: tipo = escala < 0 ? QStringLiteral("NUMERIC") : QStringLiteral("BIGINT"); break;
                case 10: tipo = QStringLiteral("FLOAT"); break;
                case 27: tipo = QStringLiteral("DOUBLE"); break;
                case 12: tipo = QStringLiteral("DATE"); break;
                case 13: tipo = QStringLiteral("TIME"); break;
                case 35: tipo = QStringLiteral("TIMESTAMP"); break;
                case 14: tipo = QStringLiteral("CHAR"); break;
                case 37: tipo = QStringLiteral("VARCHAR"); break;
                case 261:
                    tipo = q.field(QStringLiteral("SUBTIPO")).asInteger() == 1 ? QStringLiteral("TEXT") : QStringLiteral("BLOB");
                    break;
                default: tipo = QStringLiteral("?"); break;
                }
                colunas.insert(q.field(QStringLiteral("TABELA")).asString().toUpper() + QLatin1Char('.') +
                                   q.field(QStringLiteral("COLUNA")).asString().toUpper(),
                               {tipo, q.field(QStringLiteral("TAMANHO")).asInteger()});
            }
            q.close();
            const QMap<QString, QList<schema::Column>> esperadas = schema::tableColumns();
            for (auto t = esperadas.cbegin(); t != esperadas.cend(); ++t) {
                // A table the program makes when missing may be absent, never different.
                const auto temTabela = [&colunas](const QString &tabela) {
                    for (auto c = colunas.cbegin(); c != colunas.cend(); ++c)
                        if (c.key().startsWith(tabela + QLatin1Char('.')))
                            return true;
                    return false;
                };
                if (schema::madeWhenMissing(t.key()) && !temTabela(t.key()))
                    continue;
                for (const schema::Column &c : t.value()) {
                    const auto achada = colunas.constFind(t.key() + QLatin1Char('.') + c.name);
                    // Text may be wider than declared, never narrower; a
                    // fixed-width text must be exactly as wide.
                    const bool serve = achada != colunas.cend() && achada->first == c.kind &&
                                       (c.kind == QLatin1String("VARCHAR") ? achada->second >= c.length
                                                                           : achada->second == c.length || c.length == 0);
                    if (!serve)
                        faltam << t.key() + QLatin1Char('.') + c.name;
                }
            }
            if (!faltam.isEmpty())
                qWarning("restore: the archive's database lacks or differs in %s",
                         qPrintable(faltam.mid(0, 20).join(QStringLiteral(", "))));
            // The options row the whole program reads at start.
            if (faltam.isEmpty()) {
                q.setSql(QStringLiteral("select count(*) as n from opcoes"));
                q.open();
                opcoes = q.field(QStringLiteral("N")).asInteger();
                q.close();
            }
            tr.commit();
        }
        teste.close();
        if (!faltam.isEmpty() || opcoes != 1) {
            if (Motivo)
                *Motivo = QStringLiteral("O arquivo escolhido não é uma cópia de segurança deste sistema: a base "
                                         "de dados que ele contém não é a de um consultório. Nada foi alterado.");
            return false;
        }
        return true;
    } catch (const db::DbError &e) {
        qWarning("restore: the archive's database does not open: %s", qPrintable(e.logText()));
        teste.forceClose();
        const int doisPontos = Nome.indexOf(QLatin1Char(':'));
        constexpr long kErroDeEntradaSaida = 335544344;
        // "no permission for read-write access to database": the server's
        // account may read the file and not write it.
        constexpr long kSemPermissao = 335544352;
        if (Motivo && doisPontos > 1 &&
            (e.isFileError() || e.isReadOnlyWrite() || e.hasCode(kErroDeEntradaSaida) || e.hasCode(kSemPermissao))) {
            *Motivo = mensagemServidorSemEscrita();
        } else if (Motivo && doisPontos <= 1 && (e.isFileError() || e.isReadOnlyWrite())) {
            *Motivo = QStringLiteral("A base de dados da cópia de segurança não pode ser gravada (somente leitura "
                                     "ou sem permissão de escrita). Nada foi alterado.");
        } else if (Motivo && doisPontos > 1) {
            *Motivo = QStringLiteral("O servidor do banco de dados não conseguiu abrir a base de dados da cópia de "
                                     "segurança: o arquivo está danificado ou não é uma base de dados que ele "
                                     "possa abrir. Nada foi alterado.");
        }
        return false;
    }
}

int TFUtil_Backup::Faz_Backup_Sem_Arq_Base(const QString &Pasta, const QString &Arquivo, bool Silencioso)
{
    QString alvo = Arquivo.trimmed();
    if (alvo.isEmpty()) {
        alvo = Escolhe({true, kTituloSalvar, kFiltroZip, Nome_Backup_Proposto(QDate::currentDate())});
        if (alvo.isEmpty())
            return 0;
    }
    if (QFileInfo::exists(alvo) && (Silencioso || !Pergunta_Substituir(alvo)))
        return 0;
    QStringList links;
    const QList<ziparchive::Entry> entries = arquivosDaPasta(Pasta, alvo, [](const QString &rel) {
        return QFileInfo(rel).fileName().compare(QLatin1String("base.fdb"), Qt::CaseInsensitive) == 0 ||
               ehLateralDeBase(rel, QString());
    }, &links);
    const bool ok = !entries.isEmpty() && ziparchive::create(alvo, entries).ok;
    if (!Silencioso) {
        if (ok)
            avisaLinks(links);
        if (ok)
            ui::Messages::information(QStringLiteral("Cópia de segurança realizada com sucesso."));
        else
            ui::Messages::error(QStringLiteral("Erro ao realizar a cópia de segurança."));
    }
    return ok ? 2 : 1;
}

int TFUtil_Backup::Compactar_Arquivos(const QStringList &Arquivos, const QString &Arquivo, bool Mensagens)
{
    if (Mensagens && QFileInfo::exists(Arquivo) && !Pergunta_Substituir(Arquivo))
        return 0;
    QDir().mkpath(QFileInfo(Arquivo).absolutePath());
    QList<ziparchive::Entry> entries;
    for (const QString &a : Arquivos) {
        const QString f = a.trimmed();
        if (!f.isEmpty() && QFileInfo(f).isFile() && !mesmoArquivo(f, Arquivo))
            entries.append({f, QFileInfo(f).fileName()});
    }
    const bool ok = !entries.isEmpty() && ziparchive::create(Arquivo, entries).ok;
    if (Mensagens) {
        if (ok)
            ui::Messages::information(QStringLiteral("Compactação realizada com sucesso."));
        else
            ui::Messages::error(QStringLiteral("Erro ao realizar compactação."));
    }
    return ok ? 2 : 1;
}

int TFUtil_Backup::Compactar_Arquivos(QPlainTextEdit *Lista, const QString &Arquivo, bool Mensagens)
{
    return Compactar_Arquivos(Lista ? Lista->toPlainText().split(QLatin1Char('\n')) : QStringList(), Arquivo, Mensagens);
}
