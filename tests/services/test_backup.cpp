// Backup and restore of the shared data folder.
#include "tests/support/testenv.h"
#include "core/services/backup.h"
#include "core/services/backup_base.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/zip/archive.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString &archive)
{
    QStringList names;
    ziparchive::entryNames(archive, &names, nullptr);
    names.sort();
    return names;
}

int countLogs(db::Database *banco)
{
    db::Transaction t(banco);
    t.start();
    db::Query q(&t);
    q.setSql(QStringLiteral("select count(*) as n from logs where tabela = 'TESTE'"));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

class BackupTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        pasta = dir.path() + QLatin1Char('/');
        writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "jpeg bytes");
        writeFile(pasta + QStringLiteral("pc1_agenda.ini"), "[x]\n");
        util->Escolhe_Arquivo = [this](const Pedido_Arquivo &p) {
            pedidos << p;
            return escolha;
        };
    }

    QString pasta;
    QString escolha;
    QList<Pedido_Arquivo> pedidos;
    QTemporaryDir fora;
};

TEST_F(BackupTest, ProposedNameCarriesTheTitleAndTheDate)
{
    EXPECT_EQ(util->Nome_Backup_Proposto(QDate(2024, 3, 5)), QStringLiteral("Backup_Salvora 2019_05_03_2024.zip"));
}

TEST_F(BackupTest, TheSaveDialogProposesTheNameAndAnExistingFileIsReplacedOnlyAfterYes)
{
    escolha = fora.filePath(QStringLiteral("copia.zip"));
    writeFile(escolha, "old");

    responder.answerNo();
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 0);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].Salvar);
    EXPECT_EQ(pedidos[0].Titulo, QStringLiteral("Salvar Cópia de Segurança"));
    EXPECT_EQ(pedidos[0].Filtro, QStringLiteral("Arquivo Compacto(.zip)|*.zip"));
    EXPECT_EQ(pedidos[0].Nome_Proposto, util->Nome_Backup_Proposto(QDate::currentDate()));
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral(
                                     "Já existe um arquivo chamado \"copia.zip\". Deseja substituir o arquivo existente?")}));
    EXPECT_EQ(responder.shown().at(0).type, ui::MsgType::Warning);
    EXPECT_EQ(readFile(escolha), QByteArray("old"));

    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
    EXPECT_EQ(entries(escolha), QStringList({QStringLiteral("base.fdb"), QStringLiteral("fotos/1/foto.jpg"),
                                             QStringLiteral("pc1_agenda.ini")}));

    responder.clear();
    escolha.clear();  // cancelled
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 0);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(BackupTest, AnArchiveInsideTheFolderNeverHoldsItselfAndOnlyTheBaseWhenAsked)
{
    const QString alvo = pasta + QStringLiteral("copia.zip");
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, alvo), 2);
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, alvo), 2);
    EXPECT_FALSE(entries(alvo).contains(QStringLiteral("copia.zip")));
    EXPECT_EQ(entries(alvo).size(), 3);

    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, true, alvo), 2);
    EXPECT_EQ(entries(alvo), QStringList({QStringLiteral("base.fdb")}));
}

TEST_F(BackupTest, AFolderWithoutTheDatabaseIsAFailure)
{
    QTemporaryDir semBase;
    writeFile(semBase.filePath(QStringLiteral("a.txt")), "a");
    const QString alvo = fora.filePath(QStringLiteral("x.zip"));
    EXPECT_EQ(util->Faz_Backup(&dm->Db, semBase.path() + QLatin1Char('/'), false, alvo), 1);
    EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a cópia de segurança."));
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST_F(BackupTest, TheMenuCommandsAreForAdministratorsAndCloseTheWaitWindowAlways)
{
    QStringList eventos;
    Comando_Backup c;
    c.Util = util.get();
    c.Banco = &dm->Db;
    c.Pasta_Dados = pasta;
    c.Mostra_Espera = [&] { eventos << QStringLiteral("mostra"); };
    c.Fecha_Espera = [&] { eventos << QStringLiteral("fecha"); };
    c.Recarrega = [&] { eventos << QStringLiteral("recarrega"); };
    EXPECT_EQ(FazerCopiaDeSeguranca(c), -1);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Você não possui acesso a este módulo.")}));
    EXPECT_TRUE(eventos.isEmpty());

    c.Administrador = true;
    escolha.clear();
    EXPECT_EQ(FazerCopiaDeSeguranca(c), 0);
    EXPECT_EQ(eventos, QStringList({QStringLiteral("mostra"), QStringLiteral("fecha")}));
    eventos.clear();
    c.Arquivo = fora.filePath(QStringLiteral("m.zip"));
    EXPECT_EQ(FazerCopiaDeSeguranca(c), 2);
    EXPECT_EQ(eventos, QStringList({QStringLiteral("mostra"), QStringLiteral("recarrega"), QStringLiteral("fecha")}));
}

TEST_F(BackupTest, RestoreAsksFirstThenReplacesTheFolderAndReconnects)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'DEPOIS')"));
    writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "changed");
    responder.clear();

    // Missing file, the dialog cancelled, the question answered no: nothing changes.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, fora.filePath(QStringLiteral("nada.zip"))), 0);
    EXPECT_EQ(responder.last(), QStringLiteral("Arquivo não encontrado."));
    escolha.clear();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta), 0);
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_FALSE(pedidos.last().Salvar);
    EXPECT_EQ(pedidos.last().Titulo, QStringLiteral("Abrir Cópia de Segurança"));
    EXPECT_EQ(pedidos.last().Nome_Proposto, QStringLiteral("Backup_Salvora 2019.zip"));
    responder.clear();
    responder.answerNo();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 0);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral(
                                     "Esta operação irá sobrescrever todos os dados existentes no sistema. "
                                     "Você realmente deseja realizar esta operação?")}));
    EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("changed"));
    EXPECT_EQ(countLogs(&dm->Db), 1);

    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança restaurada com sucesso."));
    EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("jpeg bytes"));
    ASSERT_TRUE(dm->Db.connected());
    EXPECT_EQ(countLogs(&dm->Db), 0);
}

TEST_F(BackupTest, RestoreKeepsTheCurrentFolderAndRefusesWhileAnotherWorkstationIsConnected)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    const QString antes = QDir::currentPath();
    {
        auto outra = testenv::secondConnection(path);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 0);
        EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Existem outros computadores conectados")));
        EXPECT_TRUE(dm->Db.connected());
    }
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(QDir::currentPath(), antes);
}

TEST_F(BackupTest, AnArchiveWithAnEntryOutsideTheFolderIsRefusedWhole)
{
    const QString arquivo = fora.filePath(QStringLiteral("mau.zip"));
    writeFile(fora.filePath(QStringLiteral("src/a.txt")), "inside");
    writeFile(fora.filePath(QStringLiteral("src/b.txt")), "outside");
    struct Case { const char *evil; };
    const Case cases[] = {{"../fora.txt"}, {"fotos/../../fora.txt"}, {"/tmp/fora.txt"}, {"C:/fora.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.evil);
        ASSERT_TRUE(ziparchive::create(arquivo, {{fora.filePath(QStringLiteral("src/a.txt")), QStringLiteral("novo.txt")},
                                                 {fora.filePath(QStringLiteral("src/b.txt")), QString::fromLatin1(c.evil)}})
                        .ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança."));
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("novo.txt")));
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../fora.txt")));
        EXPECT_TRUE(dm->Db.connected());
    }
    // A folder of the target that links elsewhere is refused as well.
    QTemporaryDir alheia;
    ASSERT_TRUE(QFile::link(alheia.path(), pasta + QStringLiteral("link")));
    ASSERT_TRUE(ziparchive::create(arquivo, {{fora.filePath(QStringLiteral("src/b.txt")), QStringLiteral("link/x.txt")}}).ok);
    const ziparchive::Result r = ziparchive::extract(arquivo, pasta);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(alheia.filePath(QStringLiteral("x.txt"))));
}

// A second workstation keeps writing while the copy is taken; the restored
// database opens and holds every row committed before the backup.
TEST_F(BackupTest, ABackupTakenWhileAnotherWorkstationWritesRestoresEveryCommittedRow)
{
    auto outra = testenv::secondConnection(path);
    auto insere = [&outra](int n, bool commit) {
        auto t = std::make_unique<db::Transaction>(outra.get());
        t->start();
        for (int i = 0; i < n; ++i)
            outra->executeImmediate(QStringLiteral("insert into logs (tabela, operacao, registro) values ('TESTE', 'I', '%1')")
                                        .arg(QString(100, QLatin1Char('x'))),
                                    t.get());
        if (commit)
            t->commit();
        return t;
    };
    insere(500, true);
    auto pendente = insere(50, false);  // never committed
    util->Durante_Copia_Base = [&] { insere(300, true); };

    const QString arquivo = fora.filePath(QStringLiteral("vivo.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    pendente->rollback();
    EXPECT_EQ(countLogs(outra.get()), 800);  // the writes made during the copy were merged back

    QTemporaryDir vazia;
    responder.clear();
    responder.answerYes();
    ASSERT_EQ(util->Restaurar_Backup(nullptr, vazia.path(), arquivo), 2);
    auto restaurada = testenv::secondConnection(vazia.filePath(QStringLiteral("base.fdb")));
    EXPECT_EQ(countLogs(restaurada.get()), 500);
    // And it takes writes again.
    restaurada->executeImmediate(QStringLiteral("insert into logs (tabela) values ('TESTE')"));
    EXPECT_EQ(countLogs(restaurada.get()), 501);
}

} // namespace
