// The hold of "register this once": a (kind, key) held by one transaction
// is refused to every other until that transaction ends, however it ends;
// another workstation waits for it, and past the wait is told in its
// caller's words. The table the holds are claimed in is made when missing.
#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/db/registeronce.h"
#include "platform/db/unitofwork.h"
#include "schema/schema.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Another workstation: a connection of its own to the same file.
std::unique_ptr<db::Database> outra(const QString &path)
{
    auto d = std::make_unique<db::Database>();
    d->setDatabaseName(path);
    d->setPassword(QStringLiteral("x"));
    d->open();
    return d;
}

// One attempt at claiming the pair, as a hold makes it, without waiting:
// whether it was refused because another transaction holds it.
bool recusada(db::Database &d, const QString &kind, const QString &key)
{
    db::Transaction tr(&d);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    try {
        db::executeStatement(tr, QStringLiteral("insert into chaves_em_cadastro (tipo, chave) values (:t, :c)"),
                             {{QStringLiteral("t"), kind}, {QStringLiteral("c"), key}});
    } catch (const db::DbError &e) {
        tr.rollback();
        if (e.isLockConflict() || e.isUniqueViolation())
            return true;
        throw;
    }
    tr.rollback();
    return false;
}

int linhas(db::Database &d)
{
    db::Transaction tr(&d);
    const int n = db::firstValue(tr, QStringLiteral("select count(*) from chaves_em_cadastro"), {}).toInt();
    tr.rollback();
    return n;
}

} // namespace

class RegisterOnceTest : public ScratchDb
{
protected:
    void SetUp() override
    {
        ScratchDb::SetUp();
        tr.setDefaultDatabase(&database);
        tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    }
    db::Transaction tr;
};

TEST_F(RegisterOnceTest, APairIsHeldUntilItsTransactionEndsHoweverItEnds)
{
    enum class Fim { Commit, Rollback, Savepoint };
    const struct {
        const char *nome;
        Fim fim;
    } casos[] = {{"commit", Fim::Commit}, {"rollback", Fim::Rollback}, {"rollback to a savepoint", Fim::Savepoint}};
    auto segunda = outra(path);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        tr.start();
        std::optional<db::Savepoint> ponto;
        if (c.fim == Fim::Savepoint)
            ponto.emplace(tr, QStringLiteral("ANTES"));
        db::holdOnce(tr, QStringLiteral("PACIENTES.NOME"), QStringLiteral("MARIA SOUZA"));
        // Held: another workstation cannot claim it, and sees no row of it.
        EXPECT_TRUE(recusada(*segunda, QStringLiteral("PACIENTES.NOME"), QStringLiteral("MARIA SOUZA")));
        EXPECT_EQ(linhas(*segunda), 0);
        // Another key, or the same key of another kind, is not held.
        EXPECT_FALSE(recusada(*segunda, QStringLiteral("PACIENTES.NOME"), QStringLiteral("MARIA SOUSA")));
        EXPECT_FALSE(recusada(*segunda, QStringLiteral("EXAMES"), QStringLiteral("MARIA SOUZA")));
        // Held again by the same transaction: it already has it.
        EXPECT_NO_THROW(db::holdOnce(tr, QStringLiteral("PACIENTES.NOME"), QStringLiteral("MARIA SOUZA")));
        switch (c.fim) {
        case Fim::Commit: tr.commit(); break;
        case Fim::Rollback: tr.rollback(); break;
        case Fim::Savepoint: ponto->rollback(); break;
        }
        EXPECT_FALSE(recusada(*segunda, QStringLiteral("PACIENTES.NOME"), QStringLiteral("MARIA SOUZA")));
        EXPECT_EQ(linhas(*segunda), 0);
        if (tr.active())
            tr.rollback();
    }
}

// The second workstation's hold waits while the first holds the pair and
// has it as soon as the first ends.
TEST_F(RegisterOnceTest, AnotherWorkstationWaitsForTheHoldThenHasIt)
{
    auto segunda = outra(path);
    db::holdOnce(tr, QStringLiteral("EXAMES"), QStringLiteral("ECG"));
    std::atomic<bool> tentando{false};
    QString erro;
    bool teve = false;
    std::thread estacao([&] {
        db::Transaction dela(segunda.get());
        dela.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tentando = true;
        try {
            db::holdOnce(dela, QStringLiteral("EXAMES"), QStringLiteral("ECG"));
            teve = true;
        } catch (const db::DbError &e) {
            erro = e.message();
        }
        // Had by it now: the first workstation cannot claim it back.
        if (teve)
            teve = recusada(database, QStringLiteral("EXAMES"), QStringLiteral("ECG"));
        dela.rollback();
    });
    while (!tentando)
        std::this_thread::yield();
    // Well inside the wait of the other one.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * db::kHoldIntervalMs));
    tr.commit();
    estacao.join();
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(teve);
}

TEST_F(RegisterOnceTest, AHoldKeptPastTheWaitIsHeldElsewhereInTheCallersWords)
{
    auto segunda = outra(path);
    db::holdOnce(tr, QStringLiteral("EXAMES"), QStringLiteral("ECG"));
    db::Transaction dela(segunda.get());
    dela.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    const QString palavras = QStringLiteral("Este nome está sendo cadastrado em outro computador; nada foi gravado. Tente novamente.");
    try {
        db::holdOnce(dela, QStringLiteral("EXAMES"), QStringLiteral("ECG"), palavras);
        FAIL() << "held twice";
    } catch (const db::HeldElsewhere &e) {
        EXPECT_EQ(e.message(), palavras);
    }
    dela.rollback();
    tr.rollback();
}

// The table is made when missing, as the practice's definition has it; a
// key longer than it takes is refused in words, nothing held.
TEST_F(RegisterOnceTest, ThePracticeMadeBeforeGetsTheTableAsTheDefinitionHasIt)
{
    db::holdOnce(tr, QStringLiteral("SELECAO_EXAMES"), QStringLiteral("ROTINA"));
    tr.commit();
    db::Query q(&tr);
    q.setSql(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$character_length from rdb$relation_fields rf"
                            " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                            " where rf.rdb$relation_name = 'CHAVES_EM_CADASTRO' order by rf.rdb$field_position"));
    q.open();
    QStringList feita;
    for (; !q.eof(); q.next())
        feita << QStringLiteral("%1 %2 %3").arg(q.field(0).asString()).arg(q.field(1).asInteger() == 37 ? QStringLiteral("VARCHAR") : QStringLiteral("?"))
                     .arg(q.field(2).asInteger());
    q.close();
    QStringList definida;
    for (const schema::Column &c : schema::tableColumns().value(QStringLiteral("CHAVES_EM_CADASTRO")))
        definida << QStringLiteral("%1 %2 %3").arg(c.name, c.kind).arg(c.length);
    EXPECT_EQ(feita, definida);
    EXPECT_EQ(feita.size(), 2);

    try {
        db::holdOnce(tr, QStringLiteral("EXAMES"), QString(db::kHoldKeyLength + 1, QLatin1Char('A')));
        FAIL() << "a key longer than the table takes was held";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Um texto é longo demais para o seu campo; nada foi gravado."));
    }
    tr.rollback();
}
