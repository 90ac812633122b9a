// A restore interrupted by the end of the process, at each point where that
// matters, and what the next start makes of it.
#include "tests/support/testenv.h"
#include "core/services/diario_restauracao.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/zip/archive.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

int countLogs(const QString &database)
{
    auto c = testenv::secondConnection(database);
    db::Transaction t(c.get());
    t.start();
    db::Query q(&t);
    q.setSql(QStringLiteral("select count(*) as n from logs where tabela = 'TESTE'"));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

// Every entry of a folder (folders end with "/") with the content of its
// files, the database left out (it is compared by its rows).
// One "name=content" a line, readable in a failure.
using Tree = QStringList;

Tree tree(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = root.relativeFilePath(p);
        if (rel == QLatin1String("base.fdb"))
            continue;
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            out << rel + QLatin1Char('/');
        } else {
            QFile f(p);
            out << rel + QLatin1Char('=') + QString::fromUtf8(f.open(QIODevice::ReadOnly) ? f.readAll() : "<link>");
        }
    }
    out.sort();
    return out;
}

// Two practices: the one in place (no test row, its own files) and the one in
// the archive being restored over it (one test row, a changed photograph, a
// photograph in a new folder and a new file).
class RestoreCrashTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        ASSERT_TRUE(fora.isValid());
        ASSERT_TRUE(pratica.isValid());
        const QString pasta = dir.path() + QLatin1Char('/');
        writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "antiga");
        writeFile(pasta + QStringLiteral("pc1_agenda.ini"), "[x]\n");
        ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, velha()), 2);
        dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'NOVA')"));
        writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "nova");
        writeFile(pasta + QStringLiteral("fotos/2/b.jpg"), "b");
        writeFile(pasta + QStringLiteral("novo.txt"), "n");
        QFile::remove(pasta + QStringLiteral("pc1_agenda.ini"));
        ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, nova()), 2);

        // The practice in place: the old archive restored into a folder of its own.
        responder.clear();
        responder.answerYes();
        ASSERT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), velha()), 2);
        antes = tree(pratica.path());
        depois = antes;
        depois.replaceInStrings(QStringLiteral("fotos/1/foto.jpg=antiga"), QStringLiteral("fotos/1/foto.jpg=nova"));
        depois << QStringLiteral("fotos/2/") << QStringLiteral("fotos/2/b.jpg=b") << QStringLiteral("novo.txt=n");
        depois.sort();
        responder.clear();
    }

    QString velha() const { return fora.filePath(QStringLiteral("velha.zip")); }
    QString nova() const { return fora.filePath(QStringLiteral("nova.zip")); }
    QString base() const { return pratica.filePath(QStringLiteral("base.fdb")); }
    QString diario() const { return pratica.filePath(QString::fromLatin1(restauracao::Nome_Diario)); }

    // Restores the new archive, the process "ending" where `cai` says.
    void restoreEndsAt(const std::function<bool(const QString &, int)> &cai)
    {
        util->Simula_Queda = cai;
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), nova()), 1);
        util->Simula_Queda = nullptr;
        responder.clear();
    }

    void isOld()
    {
        EXPECT_EQ(tree(pratica.path()), antes);
        EXPECT_EQ(countLogs(base()), 0);
    }
    void isNew()
    {
        EXPECT_EQ(tree(pratica.path()), depois);
        EXPECT_EQ(countLogs(base()), 1);
    }

    QTemporaryDir fora;
    QTemporaryDir pratica;
    Tree antes, depois;
};

TEST_F(RestoreCrashTest, AfterACrashInAnyPhaseTheNextStartLeavesOnePracticeWholeAndSaysWhich)
{
    // The new archive swaps base.fdb (2 moves), fotos/1/foto.jpg (2), and
    // brings fotos/2/b.jpg and novo.txt (1 each): 6 moves.
    struct Case
    {
        const char *name;
        QString etapa;
        int movimentos;
        restauracao::Resultado esperado;
    };
    QList<Case> cases = {{"during the extraction", QStringLiteral("extracao"), 0, restauracao::Resultado::Extracao}};
    for (int n = 0; n <= 6; ++n)
        cases.append({"during the swap", QStringLiteral("troca"), n, restauracao::Resultado::Desfeita});
    cases.append({"after the restored database opened", QStringLiteral("concluida"), 6, restauracao::Resultado::Concluida});
    bool chegou = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.movimentos) + " moves");
        chegou = false;
        restoreEndsAt([&](const QString &etapa, int movimentos) {
            chegou = chegou || (etapa == c.etapa && movimentos == c.movimentos);
            return etapa == c.etapa && movimentos == c.movimentos;
        });
        ASSERT_TRUE(chegou);
        ASSERT_TRUE(QFile::exists(diario()));
        if (c.etapa == QLatin1String("troca") && c.movimentos == 1) {
            EXPECT_FALSE(QFile::exists(base()));  // the crash the start-up check alone would stop at
        }

        const restauracao::Recuperacao r = restauracao::Recupera(pratica.path() + QLatin1Char('/'));
        EXPECT_EQ(r.resultado, c.esperado);
        if (c.esperado == restauracao::Resultado::Concluida) {
            EXPECT_EQ(r.mensagem, QStringLiteral("A última restauração de cópia de segurança foi interrompida ao "
                                                 "terminar. A restauração foi concluída: os dados são os da cópia de "
                                                 "segurança."));
            isNew();
            // Back to the old practice for the next case.
            responder.answerYes();
            ASSERT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), velha()), 2);
            QDir(pratica.filePath(QStringLiteral("fotos/2"))).removeRecursively();
            QFile::remove(pratica.filePath(QStringLiteral("novo.txt")));
            responder.clear();
        } else if (c.esperado == restauracao::Resultado::Desfeita) {
            EXPECT_EQ(r.mensagem, QStringLiteral("A última restauração de cópia de segurança foi interrompida antes "
                                                 "de terminar. Os dados de antes dela foram recolocados: a cópia de "
                                                 "segurança não foi restaurada."));
            isOld();
        } else {
            EXPECT_EQ(r.mensagem, QStringLiteral("A última restauração de cópia de segurança foi interrompida antes "
                                                 "de alterar os dados. Nada foi alterado: os dados continuam os mesmos "
                                                 "de antes dela."));
            isOld();
        }
        // Put right once: the next start finds nothing to do.
        EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, restauracao::Resultado::Nada);
    }
    // And a restore runs again from there.
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), nova()), 2);
    isNew();
}

// The same end, by the system: this test program is started again to run the
// restore alone, and it is killed (SIGKILL) at the chosen point, so nothing of
// it runs afterwards, not even a destructor.
TEST(RestoreKilledChild, RestoresUntilKilled)
{
    const QString pasta = qEnvironmentVariable("SALVORA_QUEDA_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started only by RestoreCrashTest.AProcessKilledInAnyPhaseIsPutRightAtTheNextStart";
    const QString etapa = qEnvironmentVariable("SALVORA_QUEDA_ETAPA");
    const int movimentos = qEnvironmentVariableIntValue("SALVORA_QUEDA_MOVIMENTOS");
    TFUtil util;
    util.Simula_Queda = [&](const QString &e, int m) {
        if (e == etapa && m == movimentos)
            std::raise(SIGKILL);
        return false;
    };
    ScriptedResponder responder;
    responder.answerYes();
    util.Restaurar_Backup(nullptr, pasta, qEnvironmentVariable("SALVORA_QUEDA_ARQUIVO"));
    FAIL() << "the restore ran to its end";
}

TEST_F(RestoreCrashTest, AProcessKilledInAnyPhaseIsPutRightAtTheNextStart)
{
    struct Case
    {
        QString etapa;
        int movimentos;
        restauracao::Resultado esperado;
    };
    const Case cases[] = {
        {QStringLiteral("extracao"), 0, restauracao::Resultado::Extracao},
        {QStringLiteral("troca"), 1, restauracao::Resultado::Desfeita},
        {QStringLiteral("troca"), 5, restauracao::Resultado::Desfeita},
        {QStringLiteral("concluida"), 6, restauracao::Resultado::Concluida},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.etapa + QLatin1Char(' ') + QString::number(c.movimentos)).toStdString());
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SALVORA_QUEDA_PASTA"), pratica.path());
        env.insert(QStringLiteral("SALVORA_QUEDA_ARQUIVO"), nova());
        env.insert(QStringLiteral("SALVORA_QUEDA_ETAPA"), c.etapa);
        env.insert(QStringLiteral("SALVORA_QUEDA_MOVIMENTOS"), QString::number(c.movimentos));
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RestoreKilledChild.*")});
        ASSERT_TRUE(filho.waitForFinished(120000));
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAll().toStdString();
        ASSERT_TRUE(QFile::exists(diario()));

        EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, c.esperado);
        if (c.esperado == restauracao::Resultado::Concluida) {
            isNew();
        } else {
            isOld();
        }
        EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, restauracao::Resultado::Nada);
    }
}

// A recovery that cannot put one file back (something is in the way of it):
// it moves nothing over anything and deletes nothing, says it could not; once
// the obstacle is gone the next start ends with the old practice whole,
// every file that went back before included.
TEST_F(RestoreCrashTest, ARecoveryThatFailsOnceLeavesEverythingAndTheNextOneEndsWithTheOldPractice)
{
    struct Case
    {
        const char *name;
        QString bloqueado;  // a folder with a file stands where this file goes back
    };
    const Case cases[] = {
        {"the database set aside", QStringLiteral("base.fdb")},
        {"the database swapped, the photograph set aside", QStringLiteral("fotos/1/foto.jpg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The restore ends just after the file was set aside, before the
        // restored one is in its place.
        restoreEndsAt([&](const QString &etapa, int) {
            return etapa == QLatin1String("troca") && !QFileInfo::exists(pratica.filePath(c.bloqueado));
        });
        ASSERT_FALSE(QFile::exists(pratica.filePath(c.bloqueado)));
        writeFile(pratica.filePath(c.bloqueado + QStringLiteral("/obstaculo.txt")), "o");

        const restauracao::Recuperacao falhou = restauracao::Recupera(pratica.path());
        EXPECT_EQ(falhou.resultado, restauracao::Resultado::Falhou);
        EXPECT_TRUE(falhou.mensagem.contains(QStringLiteral("Nenhum arquivo foi apagado")));
        EXPECT_TRUE(QFile::exists(diario()));
        EXPECT_EQ(tree(pratica.filePath(c.bloqueado)), QStringList({QStringLiteral("obstaculo.txt=o")}));

        QDir(pratica.filePath(c.bloqueado)).removeRecursively();
        const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
        EXPECT_EQ(r.resultado, restauracao::Resultado::Desfeita);
        EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Os dados de antes dela foram recolocados")));
        isOld();
        EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, restauracao::Resultado::Nada);
        EXPECT_EQ(QDir(pratica.path()).entryList({QStringLiteral(".salvora-*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// The undo the restore runs itself when it gives up half-way, failing on one
// file: what it could not put back is left for the next start, which finishes
// the undo with nothing of the old practice lost.
TEST_F(RestoreCrashTest, AnUndoThatFailsHalfWayIsFinishedByTheNextStart)
{
    // Every file swapped; then the restore gives up, and the restored
    // photograph cannot go back into the extraction folder.
    QString extraida;
    util->Antes_De_Trocar = [&](const QString &nome) {
        if (!nome.isEmpty())
            return true;
        const QStringList pastas = QDir(pratica.path()).entryList({QStringLiteral(".salvora-restauracao-*")},
                                                                  QDir::Dirs | QDir::Hidden);
        EXPECT_EQ(pastas.size(), 1);
        extraida = pratica.filePath(pastas.value(0) + QStringLiteral("/fotos/1/foto.jpg"));
        writeFile(extraida + QStringLiteral("/obstaculo.txt"), "o");
        return false;
    };
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), nova()), 1);
    util->Antes_De_Trocar = nullptr;
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Erro ao realizar a restauração da cópia de segurança.")));
    EXPECT_TRUE(QFile::exists(diario()));
    EXPECT_EQ(countLogs(base()), 0);  // the database went back at once

    QDir(extraida).removeRecursively();
    const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
    EXPECT_EQ(r.resultado, restauracao::Resultado::Desfeita);
    isOld();
    EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, restauracao::Resultado::Nada);
}

// The recovery itself, run by this test program started again, killed
// (SIGKILL) before its step number SALVORA_RECUPERA_PASSO.
TEST(RecoveryKilledChild, RecoversUntilKilled)
{
    const QString pasta = qEnvironmentVariable("SALVORA_RECUPERA_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started only by RestoreCrashTest.ARecoveryKilledAgainAndAgainEndsWithOnePracticeWhole";
    const int passo = qEnvironmentVariableIntValue("SALVORA_RECUPERA_PASSO");
    restauracao::Recupera(pasta, [passo](int n) {
        if (n == passo)
            std::raise(SIGKILL);
    });
}

TEST_F(RestoreCrashTest, ARecoveryKilledAgainAndAgainEndsWithOnePracticeWhole)
{
    struct Case
    {
        QString etapa;
        int movimentos;
        restauracao::Resultado esperado;
    };
    const Case cases[] = {
        {QStringLiteral("troca"), 1, restauracao::Resultado::Desfeita},
        {QStringLiteral("troca"), 3, restauracao::Resultado::Desfeita},
        {QStringLiteral("troca"), 5, restauracao::Resultado::Desfeita},
        {QStringLiteral("concluida"), 6, restauracao::Resultado::Concluida},
    };
    // True when the recovery was killed, false when it ran to its end.
    auto recuperaAte = [&](int passo) {
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SALVORA_RECUPERA_PASTA"), pratica.path());
        env.insert(QStringLiteral("SALVORA_RECUPERA_PASSO"), QString::number(passo));
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RecoveryKilledChild.*")});
        EXPECT_TRUE(filho.waitForFinished(120000));
        EXPECT_TRUE(filho.exitStatus() == QProcess::CrashExit || filho.exitCode() == 0) << filho.readAll().toStdString();
        return filho.exitStatus() == QProcess::CrashExit;
    };
    for (const Case &c : cases) {
        bool morreu = true;
        for (int passo = 0; morreu; ++passo) {
            SCOPED_TRACE((c.etapa + QLatin1Char(' ') + QString::number(c.movimentos) + QStringLiteral(", recovery killed at step ") +
                          QString::number(passo))
                             .toStdString());
            restoreEndsAt([&c](const QString &etapa, int n) { return etapa == c.etapa && n == c.movimentos; });
            ASSERT_TRUE(QFile::exists(diario()));
            // Killed, and killed again at the same step of its own next run.
            morreu = recuperaAte(passo);
            if (morreu)
                recuperaAte(passo);

            // The run that ends the journal is the one that says which.
            const bool pendente = QFile::exists(diario());
            const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
            if (pendente) {
                EXPECT_EQ(r.resultado, c.esperado);
            }
            if (c.esperado == restauracao::Resultado::Concluida) {
                isNew();
                responder.answerYes();
                ASSERT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), velha()), 2);
                QDir(pratica.filePath(QStringLiteral("fotos/2"))).removeRecursively();
                QFile::remove(pratica.filePath(QStringLiteral("novo.txt")));
                responder.clear();
            } else {
                isOld();
            }
            EXPECT_EQ(restauracao::Recupera(pratica.path()).resultado, restauracao::Resultado::Nada);
            ASSERT_LT(passo, 100);
        }
    }
}

TEST_F(RestoreCrashTest, ARestoreRunningElsewhereIsLeftAloneAndASecondOneRefused)
{
    restauracao::Diario emCurso;
    ASSERT_TRUE(emCurso.cria(pratica.path(), nullptr));
    const QString extraindo = pratica.filePath(QStringLiteral(".salvora-restauracao-abc123"));
    writeFile(extraindo + QStringLiteral("/base.fdb"), "meio");

    const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
    EXPECT_EQ(r.resultado, restauracao::Resultado::EmAndamento);
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Uma restauração de cópia de segurança está em andamento")));
    EXPECT_TRUE(QFile::exists(extraindo + QStringLiteral("/base.fdb")));
    EXPECT_TRUE(QFile::exists(diario()));

    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(nullptr, pratica.path(), nova()), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("Já existe uma restauração de cópia de segurança em andamento")));
    EXPECT_TRUE(QFile::exists(diario()));
    EXPECT_TRUE(QFile::exists(extraindo + QStringLiteral("/base.fdb")));
    EXPECT_EQ(countLogs(base()), 0);
    EXPECT_TRUE(tree(pratica.path()).contains(QStringLiteral("fotos/1/foto.jpg=antiga")));
}

TEST_F(RestoreCrashTest, LeftoversOfAnExtractionAreRemovedAndLinksAmongThemNeverFollowed)
{
    QTemporaryDir alheia;
    writeFile(alheia.filePath(QStringLiteral("x.txt")), "alheio");
    writeFile(pratica.filePath(QStringLiteral(".salvora-restauracao-Ab12Cd/fotos/9/f.jpg")), "meio");
    ASSERT_TRUE(QFile::link(alheia.path(), pratica.filePath(QStringLiteral(".salvora-restauracao-link"))));
    ASSERT_TRUE(QFile::link(alheia.filePath(QStringLiteral("x.txt")), diario()));

    const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
    EXPECT_EQ(r.resultado, restauracao::Resultado::Nada);
    EXPECT_TRUE(r.mensagem.isEmpty());
    isOld();
    EXPECT_EQ(QFile(alheia.filePath(QStringLiteral("x.txt"))).size(), 6);
}

TEST_F(RestoreCrashTest, AJournalThatCannotBePutRightStopsTheStartAndTouchesNothing)
{
    QTemporaryDir alheia;
    writeFile(alheia.filePath(QStringLiteral("x.txt")), "alheio");
    struct Case
    {
        const char *name;
        QByteArray journal;
    };
    const Case cases[] = {
        {"a kept folder outside", "fase=T\nnovos=.salvora-restauracao-a\nanteriores=../fora\nbase.fdb\n"},
        {"a name outside", "fase=T\nnovos=.salvora-restauracao-a\nanteriores=.salvora-anteriores-b\n../x.txt\n"},
        {"the kept folder missing", "fase=T\nnovos=.salvora-restauracao-a\nanteriores=.salvora-anteriores-b\nbase.fdb\n"},
        {"an unknown phase", "fase=Z\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(diario(), c.journal);
        const restauracao::Recuperacao r = restauracao::Recupera(pratica.path());
        EXPECT_EQ(r.resultado, restauracao::Resultado::Falhou);
        EXPECT_TRUE(r.mensagem.contains(QStringLiteral("não foi possível desfazê-la")));
        EXPECT_TRUE(QFile::exists(diario()));
        EXPECT_EQ(tree(alheia.path()), QStringList({QStringLiteral("x.txt=alheio")}));
        QFile::remove(diario());
        isOld();
    }
}

} // namespace
