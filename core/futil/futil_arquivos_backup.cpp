// Backup and restore of the shared data folder, and the other archive routines.
#include "core/futil/futil_arquivos.h"
#include "core/services/backup_base.h"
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
#include <QTemporaryDir>

namespace {

const QString kFiltroZip = QStringLiteral("Arquivo Compacto(.zip)|*.zip");
const QString kTituloSalvar = QStringLiteral("Salvar Cópia de Segurança");
const QString kTituloAbrir = QStringLiteral("Abrir Cópia de Segurança");

// "Description|*.a;*.b|..." as the platform's dialog writes filters.
QString filtroQt(const QString &filtro)
{
    const QStringList parts = filtro.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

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

// Every file under `pasta` with its name relative to it, leaving out the
// archive being written and what `excluir` refuses.
QList<ziparchive::Entry> arquivosDaPasta(const QString &pasta, const QString &alvo,
                                         const std::function<bool(const QString &relativo)> &excluir)
{
    QList<ziparchive::Entry> entries;
    const QDir root(pasta);
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (mesmoArquivo(file, alvo))
            continue;
        const QString rel = root.relativeFilePath(file);
        if (excluir && excluir(rel))
            continue;
        entries.append({file, rel});
    }
    return entries;
}

} // namespace

QString TFUtil_Arquivos::Nome_Backup_Proposto(const QDate &Data) const
{
    return QStringLiteral("Backup_") + Titulo_Aplicacao + QLatin1Char('_') + Data.toString(QStringLiteral("dd_MM_yyyy")) +
           QStringLiteral(".zip");
}

QString TFUtil_Arquivos::Escolhe(const Pedido_Arquivo &Pedido)
{
    if (Escolhe_Arquivo)
        return Escolhe_Arquivo(Pedido);
    if (Pedido.Salvar)
        return ui::saveFileName(nullptr, Pedido.Titulo, Pedido.Nome_Proposto, filtroQt(Pedido.Filtro), nullptr, false);
    return ui::openFileName(nullptr, Pedido.Titulo, filtroQt(Pedido.Filtro));
}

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
    q.setSqlLines({QStringLiteral("select count(*) as outras from mon$attachments"),
                   QStringLiteral("where mon$attachment_id <> current_connection and mon$system_flag = 0")});
    q.open();
    const int n = q.field(QStringLiteral("OUTRAS")).asInteger();
    q.close();
    tr.commit();
    return n;
}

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

    const QString baseViva = Banco ? Nome_Arquivo_Base(Banco->databaseName()) : QString();
    auto ehBase = [&baseViva](const QString &nome) {
        return ehArquivoDeBase(nome) || (!baseViva.isEmpty() && nome.compare(baseViva, Qt::CaseInsensitive) == 0);
    };
    QList<ziparchive::Entry> entries = arquivosDaPasta(Pasta, alvo, [&](const QString &rel) {
        if (rel.endsWith(QLatin1String(".delta"), Qt::CaseInsensitive) && ehBase(rel.chopped(6)))
            return true;  // the engine's side file while a copy is being taken
        return So_Base && !ehArquivoDeBase(rel);
    });

    // The live database is copied under the engine's backup lock, outside the folder.
    QTemporaryDir copias;
    bool temBase = false;
    bool falhou = !copias.isValid();
    for (ziparchive::Entry &e : entries) {
        if (falhou || !ehBase(e.name))
            continue;
        const QString copia = copias.filePath(QString::number(&e - entries.data()) + QStringLiteral(".fdb"));
        QString erro;
        if (!baseViva.isEmpty() && e.name.compare(baseViva, Qt::CaseInsensitive) == 0) {
            if (!Copia_Base_Consistente(Banco, e.sourcePath, copia, &erro, Durante_Copia_Base))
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
        ui::Messages::information(QStringLiteral("Cópia de segurança realizada com sucesso."));
        return 2;
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a cópia de segurança."));
    return 1;
}

int TFUtil_Arquivos::Restaurar_Backup(db::Database *Banco, const QString &Pasta, const QString &Arquivo)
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
    const bool ok = restauraTudoOuNada(Banco, Pasta, origem, nomeBase);
    if (Banco && !Banco->connected()) {
        try {
            Banco->open();
        } catch (const db::DbError &) {
            // The next query reconnects.
        }
    }
    if (ok) {
        ui::Messages::information(QStringLiteral("Cópia de segurança restaurada com sucesso."));
        return 2;
    }
    ui::Messages::error(QStringLiteral("Erro ao realizar a restauração da cópia de segurança."));
    return 1;
}

bool TFUtil_Arquivos::restauraTudoOuNada(db::Database *Banco, const QString &Pasta, const QString &Origem,
                                         const QString &NomeBase)
{
    const QString raiz = QFileInfo(Pasta).canonicalFilePath();
    if (raiz.isEmpty())
        return false;
    // Beside the files it replaces, so that each one moves in by a rename.
    QTemporaryDir novos(raiz + QStringLiteral("/.salvora-restauracao-XXXXXX"));
    if (!novos.isValid())
        return false;
    const ziparchive::Result r = ziparchive::extract(Origem, novos.path(), Limites_Restauracao);
    if (!r.ok)
        return false;
    QString nomeNoArquivo;
    for (const QString &f : r.files)
        if (f.compare(NomeBase, Qt::CaseInsensitive) == 0)
            nomeNoArquivo = f;
    if (nomeNoArquivo.isEmpty())
        return false;
    QStringList arquivos = r.files;
    if (nomeNoArquivo != NomeBase) {
        if (arquivos.contains(NomeBase) ||
            !QFile::rename(novos.filePath(nomeNoArquivo), novos.filePath(NomeBase)))
            return false;
        arquivos.replace(arquivos.indexOf(nomeNoArquivo), NomeBase);
    }
    // A server reaches the folder under its own path: the extracted copy is
    // named as the live database is, with the file name replaced.
    const QString relativa = QFileInfo(novos.path()).fileName() + QLatin1Char('/') + NomeBase;
    QFile::setPermissions(novos.path(), QFileInfo(raiz).permissions());
    if (!abreBase(Banco, nomeParaBanco(Banco, novos.filePath(NomeBase), relativa)))
        return false;

    if (Banco && Banco->connected()) {
        try {
            Banco->close();
        } catch (const db::DbError &) {
            Banco->forceClose();
        }
    }

    QTemporaryDir guardados(raiz + QStringLiteral("/.salvora-anteriores-XXXXXX"));
    if (!guardados.isValid())
        return false;
    guardados.setAutoRemove(false);  // removed only once nothing in it is needed
    struct Passo
    {
        QString nome;
        bool guardado = false;  // the file it replaces is kept aside
        bool trocado = false;   // the new file is in place
    };
    QList<Passo> passos;
    QStringList pastasCriadas;
    const QDir destino(raiz);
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
        for (int i = pastasCriadas.size() - 1; i >= 0; --i)
            destino.rmdir(pastasCriadas.at(i));
        // What could not go back stays in the kept folder, never deleted.
        if (tudo)
            QDir(guardados.path()).removeRecursively();
        return false;
    };

    // The database first: nothing else is worth swapping when it cannot be.
    arquivos.removeAll(NomeBase);
    arquivos.prepend(NomeBase);
    for (const QString &nome : std::as_const(arquivos)) {
        if (Antes_De_Trocar && !Antes_De_Trocar(nome))
            return desfaz();
        const QString pasta = QFileInfo(nome).path();
        if (pasta != QLatin1String(".")) {
            const QStringList partes = pasta.split(QLatin1Char('/'));
            for (int i = 1; i <= partes.size(); ++i) {
                const QString sub = partes.mid(0, i).join(QLatin1Char('/'));
                if (QFileInfo(destino.filePath(sub)).isDir())
                    continue;
                if (!destino.mkdir(sub))
                    return desfaz();
                pastasCriadas << sub;
            }
            const QString c = QFileInfo(destino.filePath(pasta)).canonicalFilePath();
            if (!c.startsWith(raiz + QLatin1Char('/')))
                return desfaz();  // a linked folder leading elsewhere
        }
        Passo passo{nome};
        const QString atual = destino.filePath(nome);
        const QFileInfo info(atual);
        if (info.exists() || info.isSymLink()) {
            if (!QDir(guardados.path()).mkpath(QFileInfo(nome).path()) ||
                ::rename(QFile::encodeName(atual).constData(), QFile::encodeName(guardados.filePath(nome)).constData()) != 0)
                return desfaz();
            passo.guardado = true;
        }
        passos << passo;
        if (::rename(QFile::encodeName(novos.filePath(nome)).constData(), QFile::encodeName(atual).constData()) != 0)
            return desfaz();
        passos.last().trocado = true;
    }

    // Done only when the restored database opens where it now lies.
    bool aberta = false;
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
    if (!aberta || (Antes_De_Trocar && !Antes_De_Trocar(QString()))) {
        if (Banco && Banco->connected()) {
            try {
                Banco->close();
            } catch (const db::DbError &) {
                Banco->forceClose();
            }
        }
        return desfaz();
    }
    QDir(guardados.path()).removeRecursively();
    return true;
}

QString TFUtil_Arquivos::nomeParaBanco(db::Database *Banco, const QString &Local, const QString &Relativa)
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

bool TFUtil_Arquivos::abreBase(db::Database *Banco, const QString &Nome)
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
        {
            db::Transaction tr(&teste);
            tr.setReadOnly(true);
            tr.start();
            db::Query q(&tr);
            q.setSql(QStringLiteral("select count(*) as n from rdb$relations"));
            q.open();
            q.close();
            tr.commit();
        }
        teste.close();
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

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
    const QList<ziparchive::Entry> entries = arquivosDaPasta(Pasta, alvo, [](const QString &rel) {
        return QFileInfo(rel).fileName().compare(QLatin1String("base.fdb"), Qt::CaseInsensitive) == 0;
    });
    const bool ok = !entries.isEmpty() && ziparchive::create(alvo, entries).ok;
    if (!Silencioso) {
        if (ok)
            ui::Messages::information(QStringLiteral("Cópia de segurança realizada com sucesso."));
        else
            ui::Messages::error(QStringLiteral("Erro ao realizar a cópia de segurança."));
    }
    return ok ? 2 : 1;
}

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
    return Compactar_Arquivos(Lista ? Lista->toPlainText().split(QLatin1Char('\n')) : QStringList(), Arquivo, Mensagens);
}
