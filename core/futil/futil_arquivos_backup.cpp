// Backup and restore of the shared data folder, and the other archive routines.
#include "core/futil/futil_arquivos.h"
#include "core/services/backup_base.h"
#include "core/services/diario_restauracao.h"
#include "schema/schema.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include "platform/zip/archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Filters are written in the "Description|patterns" form and converted by filtroQt, so this one
// becomes "Arquivo Compacto(.zip) (*.zip)" in the dialog.
const QString kFiltroZip = QStringLiteral("Arquivo Compacto(.zip)|*.zip");
const QString kTituloSalvar = QStringLiteral("Salvar Cópia de Segurança");
const QString kTituloAbrir = QStringLiteral("Abrir Cópia de Segurança");

// "Description|*.a;*.b|..." as the platform's dialog writes filters.
QString filtroQt(const QString &filtro)
{
    // Parts are taken in pairs of description and patterns. A trailing part with no pattern after
    // it is dropped, because the loop needs i + 1 to exist.
    const QStringList parts = filtro.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Patterns in the source form are separated by semicolons and Qt's are separated by
        // spaces, so "*.a;*.b" becomes "*.a *.b".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// An existing file is compared by its canonical path, which resolves links and "..". A file that
// does not exist yet, such as an archive about to be written, falls back to its absolute path.
bool mesmoArquivo(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

// The whole relative path is compared, case-insensitively, so "BASE.FDB" matches but
// "sub/base.fdb" does not.
bool ehArquivoDeBase(const QString &nome)
{
    return nome.compare(QLatin1String("base.fdb"), Qt::CaseInsensitive) == 0 ||
           nome.compare(QLatin1String("base.gdb"), Qt::CaseInsensitive) == 0;
}

// The restore's journal and working folders: never part of a practice.
bool ehDaRestauracao(const QString &relativo)
{
    // Only paths whose first component begins with the prefix match, so a nested folder of the
    // same name is still archived.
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
    // Hidden and system entries are included so dot-files are backed up too. Without
    // FollowSymlinks the iterator never descends into a linked folder.
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = root.relativeFilePath(file);
        // This also drops every file inside those folders, because their relative paths share the
        // prefix.
        if (ehDaRestauracao(rel))
            continue;
        // The link test comes before isFile, which follows the link and would accept a link to a
        // file.
        if (it.fileInfo().isSymLink()) {
            if (links)
                *links << rel;
            continue;
        }
        // Folders yield no entry of their own. The target archive is skipped so an archive written
        // inside the folder never holds itself.
        if (!it.fileInfo().isFile() || mesmoArquivo(file, alvo))
            continue;
        if (excluir && excluir(rel))
            continue;
        // The entry holds the source path first and the name inside the archive second.
        entries.append({file, rel});
    }
    return entries;
}

// Says which links of the folder the archive does not hold.
void avisaLinks(QStringList links)
{
    if (links.isEmpty())
        return;
    // Sorting makes the shown subset alphabetical. For example, 20 links show 15 names followed by
    // "... e mais 5".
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

QString TFUtil_Arquivos::Nome_Backup_Proposto(const QDate &Data) const
{
    return QStringLiteral("Backup_") + Titulo_Aplicacao + QLatin1Char('_') + Data.toString(QStringLiteral("dd_MM_yyyy")) +
           QStringLiteral(".zip");
}

// When the Escolhe_Arquivo hook is set, it answers every request and no dialog appears.
QString TFUtil_Arquivos::Escolhe(const Pedido_Arquivo &Pedido)
{
    if (Escolhe_Arquivo)
        return Escolhe_Arquivo(Pedido);
    if (Pedido.Salvar)
        return ui::saveFileName(nullptr, Pedido.Titulo, Pedido.Nome_Proposto, filtroQt(Pedido.Filtro), nullptr, false);
    return ui::openFileName(nullptr, Pedido.Titulo, filtroQt(Pedido.Filtro));
}

// Only an explicit Yes returns true; any other answer counts as a refusal.
bool TFUtil_Arquivos::Pergunta_Substituir(const QString &Arquivo)
{
    const QString texto = QStringLiteral("Já existe um arquivo chamado \"") + QFileInfo(Arquivo).fileName() +
                          QStringLiteral("\". Deseja substituir o arquivo existente?");
    return ui::Messages::show(texto, ui::MsgType::Warning, ui::BtnYes | ui::BtnNo) == ui::ModalResult::Yes;
}

int TFUtil_Arquivos::Outras_Conexoes(db::Database *Banco)
{
    db::Transaction tr(Banco);
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    // This counts user attachments to the database other than this connection, so the value is 0
    // when this program is alone.
    q.setSqlLines({QStringLiteral("select count(*) as outras from mon$attachments"),
                   QStringLiteral("where mon$attachment_id <> current_connection and mon$system_flag = 0")});
    q.open();
    // The unquoted alias is stored in upper case by the engine, hence "OUTRAS".
    const int n = q.field(QStringLiteral("OUTRAS")).asInteger();
    q.close();
    tr.commit();
    return n;
}

// The return is 0 when the user cancels, 1 after an error message and 2 after success. A given
// Arquivo is used as it is, with no overwrite question.
int TFUtil_Arquivos::Faz_Backup(db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo)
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

    // The live database's own file name, so a database not named base.fdb is still recognised and
    // copied under the engine's lock.
    const QString baseViva = Banco ? Nome_Arquivo_Base(Banco->databaseName()) : QString();
    auto ehBase = [&baseViva](const QString &nome) {
        return ehArquivoDeBase(nome) || (!baseViva.isEmpty() && nome.compare(baseViva, Qt::CaseInsensitive) == 0);
    };
    QStringList links;
    QList<ziparchive::Entry> entries = arquivosDaPasta(Pasta, alvo, [&](const QString &rel) {
        // chopped(6) removes ".delta", so "base.fdb.delta" is tested as "base.fdb". This side file
        // is never archived.
        if (rel.endsWith(QLatin1String(".delta"), Qt::CaseInsensitive) && ehBase(rel.chopped(6)))
            return true;  // the engine's side file while a copy is being taken
        // With So_Base, only files named exactly base.fdb or base.gdb at the top level remain.
        return So_Base && !ehArquivoDeBase(rel);
    }, &links);

    // The live database is copied under the engine's backup lock, outside the folder.
    QTemporaryDir copias;
    QString motivo;
    bool temBase = false;
    // If the temporary folder cannot be made, every copy is skipped and no archive is written.
    bool falhou = !copias.isValid();
    for (ziparchive::Entry &e : entries) {
        if (falhou || !ehBase(e.name))
            continue;
        // The element's index gives each copy a distinct name, such as "0.fdb" and "3.fdb" for two
        // database files at positions 0 and 3.
        const QString copia = copias.filePath(QString::number(&e - entries.data()) + QStringLiteral(".fdb"));
        QString erro;
        if (!baseViva.isEmpty() && e.name.compare(baseViva, Qt::CaseInsensitive) == 0) {
            if (!Copia_Base_Consistente(Banco, e.sourcePath, copia, &erro, Durante_Copia_Base, &motivo))
                falhou = true;
        } else if (!QFile::copy(e.sourcePath, copia)) {
            falhou = true;
        }
        // The entry now reads from the copy, while its name inside the archive stays the relative
        // path.
        e.sourcePath = copia;
        temBase = true;
    }

    bool ok = false;
    // A folder with no database file counts as a failure, so an archive without a database is
    // never produced.
    if (!falhou && temBase && !entries.isEmpty())
        ok = ziparchive::create(alvo, entries).ok;
    if (ok) {
        avisaLinks(links);
        ui::Messages::information(QStringLiteral("Cópia de segurança realizada com sucesso."));
        return 2;
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a cópia de segurança.") +
                        (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
    return 1;
}

// The return codes are the same as Faz_Backup's: 0 cancelled, 1 failed with a message, 2 restored.
int TFUtil_Arquivos::Restaurar_Backup(db::Database *Banco, const QString &Pasta, const QString &Arquivo)
{
    Extrai_ZipDll();
    QString origem = Arquivo.trimmed();
    if (origem.isEmpty()) {
        origem = Escolhe({false, kTituloAbrir, kFiltroZip, QStringLiteral("Backup_") + Titulo_Aplicacao + QStringLiteral(".zip")});
        if (origem.isEmpty())
            return 0;
    }
    // isFile rejects both missing paths and folders.
    if (!QFileInfo(origem).isFile()) {
        ui::Messages::error(QStringLiteral("Arquivo não encontrado."));
        return 0;
    }
    if (ui::Messages::show(QStringLiteral("Esta operação irá sobrescrever todos os dados existentes no sistema. "
                                          "Você realmente deseja realizar esta operação?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo) != ui::ModalResult::Yes)
        return 0;

    // Replacing the database under other workstations would corrupt it.
    if (Banco && Banco->connected()) {
        int outras = 0;
        try {
            outras = Outras_Conexoes(Banco);
        } catch (const db::DbError &) {
            // A failed query counts as others being connected, so the restore is refused whenever
            // the count is unknown.
            outras = -1;
        }
        if (outras != 0) {
            ui::Messages::error(QStringLiteral("Existem outros computadores conectados ao sistema. Feche o sistema "
                                               "nos outros computadores antes de restaurar a cópia de segurança."));
            return 0;
        }
    }

    // The archive must contain the live database's file name, or "base.fdb" when there is no open
    // connection.
    const QString nomeBase = Banco && !Banco->databaseName().isEmpty() ? Nome_Arquivo_Base(Banco->databaseName())
                                                                       : QStringLiteral("base.fdb");
    QString motivo;
    const bool ok = restauraTudoOuNada(Banco, Pasta, origem, nomeBase, &motivo);
    // The connection is reopened whether or not the restore succeeded. After a failure the old
    // files are back, so this returns to the previous database.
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
    if (ok) {
        ui::Messages::information(QStringLiteral("Cópia de segurança restaurada com sucesso."));
        return 2;
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a restauração da cópia de segurança.") +
                        (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
    return 1;
}

// The archive is extracted into a folder beside the data and checked as a database of this system.
// The connection is then closed, and each file is swapped in by rename, with the file it replaces
// moved into a kept folder. A journal records the swap so a later start can undo it. Any failure
// moves everything back.
bool TFUtil_Arquivos::restauraTudoOuNada(db::Database *Banco, const QString &Pasta, const QString &Origem,
                                         const QString &NomeBase, QString *Motivo)
{
    // The canonical form lets the containment check in the swap loop compare resolved paths. A
    // missing folder gives "" and a silent failure.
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
    // Until the swap begins the data folder is untouched, so refusing only removes the journal;
    // novos is deleted by its destructor.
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
    // Matching is case-insensitive, so an archive holding "BASE.FDB" is accepted for "base.fdb"
    // and renamed below. If several names match, the last one wins.
    for (const QString &f : r.files) {
        if (f.compare(NomeBase, Qt::CaseInsensitive) == 0)
            nomeNoArquivo = f;
        if (ehDaRestauracao(f))
            return recusa();  // would stand for this restore's own journal or folders
    }
    if (nomeNoArquivo.isEmpty())
        return recusa();
    QStringList arquivos = r.files;
    if (nomeNoArquivo != NomeBase) {
        // An archive holding both "Base.fdb" and "base.fdb" is ambiguous and is refused.
        if (arquivos.contains(NomeBase) ||
            !QFile::rename(novos.filePath(nomeNoArquivo), novos.filePath(NomeBase)))
            return recusa();
        arquivos.replace(arquivos.indexOf(nomeNoArquivo), NomeBase);
    }
    // A server reaches the folder under its own path: the extracted copy is
    // named as the live database is, with the file name replaced.
    const QString relativa = QFileInfo(novos.path()).fileName() + QLatin1Char('/') + NomeBase;
    // QTemporaryDir creates its folder readable by the owner only. Copying the data folder's
    // permissions lets the database server open the extracted file.
    QFile::setPermissions(novos.path(), QFileInfo(raiz).permissions());
    // The extracted database is checked before anything in the data folder changes.
    if (!abreBase(Banco, nomeParaBanco(Banco, novos.filePath(NomeBase), relativa), Motivo))
        return recusa();

    // The live file must not be open while it is moved aside. forceClose drops the connection when
    // an orderly close fails.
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
    // The database goes first, so when its swap fails no other file has moved.
    arquivos.prepend(NomeBase);
    // The journal names both folders and every file before the first rename, so a crash in the
    // middle can be undone. On failure the still-empty kept folder is removed.
    if (!diario.iniciaTroca(QFileInfo(novos.path()).fileName(), QFileInfo(guardados.path()).fileName(), arquivos)) {
        QDir(guardados.path()).removeRecursively();
        return recusa();
    }

    // One Passo per file records how far its swap got, so desfaz reverses exactly what happened.
    struct Passo
    {
        QString nome;
        bool guardado = false;  // the file it replaces is kept aside
        bool trocado = false;   // the new file is in place
    };
    QList<Passo> passos;
    QStringList pastasCriadas;
    const QDir destino(raiz);
    // Steps are reversed newest first: the new file goes back to novos, then the kept file returns
    // to its place. ::rename replaces its target in one step.
    auto desfaz = [&]() {
        bool tudo = true;
        for (int i = passos.size() - 1; i >= 0; --i) {
            const Passo &p = passos.at(i);
            const QByteArray atual = QFile::encodeName(destino.filePath(p.nome));
            if (p.trocado && ::rename(atual.constData(), QFile::encodeName(novos.filePath(p.nome)).constData()) != 0)
                tudo = false;
            if (p.guardado && ::rename(QFile::encodeName(guardados.filePath(p.nome)).constData(), atual.constData()) != 0)
                tudo = false;
        }
        // Created folders are removed newest first, which removes the deepest first. rmdir only
        // removes empty folders, so a folder still holding a file stays.
        for (int i = pastasCriadas.size() - 1; i >= 0; --i)
            destino.rmdir(pastasCriadas.at(i));
        // What could not go back stays in the kept folder, never deleted, and
        // the journal stays for the next start to try again.
        if (tudo) {
            QDir(guardados.path()).removeRecursively();
            diario.remove();
        } else {
            diario.abandona();
        }
        return false;
    };

    int movimentos = 0;
    for (const QString &nome : std::as_const(arquivos)) {
        if (Antes_De_Trocar && !Antes_De_Trocar(nome))
            return desfaz();
        const QString pasta = QFileInfo(nome).path();
        if (pasta != QLatin1String(".")) {
            const QStringList partes = pasta.split(QLatin1Char('/'));
            // For "docs/fotos/a.jpg", "docs" and then "docs/fotos" are created if missing, and
            // each is recorded for desfaz.
            for (int i = 1; i <= partes.size(); ++i) {
                const QString sub = partes.mid(0, i).join(QLatin1Char('/'));
                if (QFileInfo(destino.filePath(sub)).isDir())
                    continue;
                if (!destino.mkdir(sub))
                    return desfaz();
                pastasCriadas << sub;
            }
            // This also catches an existing folder that is a link leading outside the data folder.
            const QString c = QFileInfo(destino.filePath(pasta)).canonicalFilePath();
            if (!c.startsWith(raiz + QLatin1Char('/')))
                return desfaz();  // a linked folder leading elsewhere
        }
        Passo passo{nome};
        const QString atual = destino.filePath(nome);
        const QFileInfo info(atual);
        // isSymLink is needed because exists() follows the link and is false for a broken one. The
        // link itself is then moved aside.
        if (info.exists() || info.isSymLink()) {
            // Simulated crashes are offered before and after each rename, with movimentos counting
            // the renames already done.
            if (cai(QStringLiteral("troca"), movimentos))
                return false;
            // mkpath creates the nested parents inside the kept folder.
            if (!QDir(guardados.path()).mkpath(QFileInfo(nome).path()) ||
                ::rename(QFile::encodeName(atual).constData(), QFile::encodeName(guardados.filePath(nome)).constData()) != 0)
                return desfaz();
            ++movimentos;
            passo.guardado = true;
        }
        // The step is recorded before the new file's rename, so desfaz restores the kept file even
        // when that rename fails.
        passos << passo;
        if (cai(QStringLiteral("troca"), movimentos))
            return false;
        if (::rename(QFile::encodeName(novos.filePath(nome)).constData(), QFile::encodeName(atual).constData()) != 0)
            return desfaz();
        ++movimentos;
        passos.last().trocado = true;
    }
    if (cai(QStringLiteral("troca"), movimentos))
        return false;

    // Done only when the restored database opens where it now lies.
    bool aberta = false;
    // The connection's stored name points at the live path again, so reopening it tests the
    // restored file in place.
    if (Banco) {
        try {
            Banco->open();
            aberta = true;
        } catch (const db::DbError &) {
            aberta = false;
        }
    } else {
        aberta = abreBase(nullptr, destino.filePath(NomeBase));
    }
    // Antes_De_Trocar called with an empty name acts as a last check. Any failure here, even after
    // every file has moved, undoes the whole swap.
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
    // The journal is removed last, so a crash during cleanup still finds it.
    QDir(guardados.path()).removeRecursively();
    novos.remove();
    diario.remove();
    return true;
}

// For a server name such as "srv:/dados/base.fdb", the colon is at index 3 and the result is
// "srv:/dados/" plus Relativa. A drive letter puts the colon at index 1 and a plain path has none,
// so both get the local path.
QString TFUtil_Arquivos::nomeParaBanco(db::Database *Banco, const QString &Local, const QString &Relativa)
{
    if (!Banco)
        return Local;
    const QString vivo = Banco->databaseName();
    const int doisPontos = vivo.indexOf(QLatin1Char(':'));
    if (doisPontos <= 1)
        return Local;  // a path: this process's own engine opens it
    // Both separators are accepted, whichever the server's path uses.
    const int barra = qMax(vivo.lastIndexOf(QLatin1Char('/')), vivo.lastIndexOf(QLatin1Char('\\')));
    return vivo.left(barra + 1) + Relativa;
}

// A separate connection opened with the live credentials accepts the file only when every table in
// the schema exists and opcoes holds exactly one row. An engine error returns false and leaves
// Motivo unset.
bool TFUtil_Arquivos::abreBase(db::Database *Banco, const QString &Nome, QString *Motivo)
{
    db::Database teste;
    teste.setDatabaseName(Nome);
    if (Banco) {
        teste.setUserName(Banco->userName());
        teste.setPassword(Banco->password());
        teste.setCharset(Banco->charset());
        teste.setSqlDialect(Banco->sqlDialect());
    }
    try {
        teste.open();
        QStringList faltam;
        int opcoes = 0;
        {
            db::Transaction tr(&teste);
            tr.setReadOnly(true);
            tr.start();
            db::Query q(&tr);
            q.setSql(QStringLiteral("select trim(rdb$relation_name) as nome from rdb$relations "
                                    "where coalesce(rdb$system_flag, 0) = 0"));
            q.open();
            QSet<QString> tabelas;
            for (; !q.eof(); q.next())
                tabelas.insert(q.field(QStringLiteral("NOME")).asString().toUpper());
            q.close();
            for (const QString &t : schema::tableNames())
                if (!tabelas.contains(t))
                    faltam << t;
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
        // An options table with 0 or 2 rows is rejected as firmly as a missing table.
        if (!faltam.isEmpty() || opcoes != 1) {
            if (Motivo)
                *Motivo = QStringLiteral("O arquivo escolhido não é uma cópia de segurança deste sistema: a base "
                                         "de dados que ele contém não é a de um consultório. Nada foi alterado.");
            return false;
        }
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

// Everything in the folder is archived except files named base.fdb at any depth. When Silencioso
// is set, an existing target gives 0 without a question and no message is shown.
int TFUtil_Arquivos::Faz_Backup_Sem_Arq_Base(const QString &Pasta, const QString &Arquivo, bool Silencioso)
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
        // Only the file name is compared, so "sub/BASE.FDB" is excluded too, while base.gdb is
        // kept.
        return QFileInfo(rel).fileName().compare(QLatin1String("base.fdb"), Qt::CaseInsensitive) == 0;
    }, &links);
    // An empty folder reports a failure (1).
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

// The archive is flat: each file is stored under its file name alone. Blank lines, missing paths,
// folders and the target itself are skipped. Without Mensagens, no overwrite question is asked.
int TFUtil_Arquivos::Compactar_Arquivos(const QStringList &Arquivos, const QString &Arquivo, bool Mensagens)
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

int TFUtil_Arquivos::Compactar_Arquivos(QPlainTextEdit *Lista, const QString &Arquivo, bool Mensagens)
{
    // The text holds one path per line. A null editor gives an empty list and therefore a result
    // of 1.
    return Compactar_Arquivos(Lista ? Lista->toPlainText().split(QLatin1Char('\n')) : QStringList(), Arquivo, Mensagens);
}
