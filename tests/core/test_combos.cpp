// The lookup registry.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "tests/support/testenv.h"

// Fixture that counts how many times each lookup query is opened. The count goes into a map keyed
// by the query's address, so a test can tell which lookups a registry call reopened.
class Combos : public testenv::DbTest
{
protected:
    // Builds a query on dm->Trans whose afterOpen hook bumps its own counter in opens. The
    // registry only gets the raw pointer from get(), so each test keeps the returned unique_ptr
    // alive for as long as the query stays registered.
    std::unique_ptr<db::Query> lookup(const char *sql)
    {
        auto q = std::make_unique<db::Query>(&dm->Trans);
        q->setSql(QString::fromLatin1(sql));
        q->afterOpen = [this](db::Query &self) { ++opens[&self]; };
        return q;
    }
    // Reads the bookkeeping table through a transaction of its own. The names come back sorted, so
    // tests can compare them with a sorted list whatever order they were inserted in.
    QStringList recorded()
    {
        db::Transaction tr(&dm->Db);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select TABELA from ATUALIZACOES_COMBOS order by TABELA"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }
    // Reading a query that was never opened through operator[] inserts it at 0, so the
    // expectations can read counts without checking whether a key exists.
    std::map<db::Query *, int> opens;
};

TEST_F(Combos, ReopensByNameInAnyCaseOrAll)
{
    auto users = lookup("select COD_USUARIO, NOME from USUARIOS");
    auto doctors = lookup("select COD_USUARIO, NOME from USUARIOS where DESCRICAO = 'M'");
    auto exams = lookup("select COD_EXAME, NOME from EXAMES");
    // The next call registers "Usuarios", which differs only in case. It joins the same entry as a
    // second query, which is why the registry ends up with two entries and not three.
    util->SQL_Add_Combo(QStringLiteral("usuarios"), users.get());
    util->SQL_Add_Combo(QStringLiteral("Usuarios"), doctors.get());
    util->SQL_Add_Combo(QStringLiteral("exames"), exams.get());
    ASSERT_EQ(util->Combos().size(), 2);
    // The first spelling registered is the name the entry keeps.
    EXPECT_EQ(util->Combos()[0].Tabela, QStringLiteral("usuarios"));

    // Each spelling reopens both USUARIOS queries exactly once and leaves the EXAMES query closed.
    for (const char *name : {"USUARIOS", "usuarios", "Usuarios"}) {
        opens.clear();
        util->SQL_Open_Combos(QString::fromLatin1(name));
        EXPECT_EQ(opens[users.get()], 1) << name;
        EXPECT_EQ(opens[doctors.get()], 1) << name;
        EXPECT_EQ(opens[exams.get()], 0) << name;
    }
    // "todas", an empty name and a blank name each reopen every registered query: three opens in
    // total.
    for (const char *name : {"todas", "", "  "}) {
        opens.clear();
        util->SQL_Open_Combos(QString::fromLatin1(name));
        EXPECT_EQ(opens[users.get()] + opens[doctors.get()] + opens[exams.get()], 3) << name;
    }
    opens.clear();
    // A name with no entry opens nothing and raises nothing.
    util->SQL_Open_Combos(QStringLiteral("FOTOS"));
    EXPECT_EQ(opens[users.get()] + opens[doctors.get()] + opens[exams.get()], 0);

    // A delete reopens the lookups of its table.
    const QVariant before = users->isEmpty() ? QVariant() : users->field(0).value();
    // The new row is committed before the delete, so SQL_Del works on a row every transaction can
    // see.
    db::Query ins(&dm->Trans_Up);
    ins.setSql(QStringLiteral("insert into USUARIOS (NOME) values ('ANA') returning COD_USUARIO"));
    ins.execSql();
    const int key = ins.field(0).asInteger();
    dm->Trans_Up.commit();
    opens.clear();
    // No refresh action is passed. The reopening comes only from the registry reacting to a delete
    // on USUARIOS.
    EXPECT_TRUE(util->SQL_Del(true, QStringLiteral("USUARIOS"), key, nullptr, &dm->Trans_Up, true, false));
    EXPECT_EQ(opens[users.get()], 1);
    EXPECT_EQ(opens[exams.get()], 0);
}

TEST_F(Combos, BookkeepingTableIsCreatedWhenMissingAndNamesRecordedOnce)
{
    // With the bookkeeping table dropped, the first registration has to create it again before it
    // records any name.
    dm->Db.executeImmediate(QStringLiteral("drop table ATUALIZACOES_COMBOS"));
    auto a = lookup("select 1 from RDB$DATABASE");
    auto b = lookup("select 2 from RDB$DATABASE");
    util->SQL_Add_Combo(QStringLiteral("Pacientes"), a.get());
    util->SQL_Add_Combo(QStringLiteral("agenda"), b.get());
    // "AGENDA" repeats "agenda" in another case. Names are stored in upper case, so it adds no
    // second row.
    util->SQL_Add_Combo(QStringLiteral("AGENDA"), a.get());
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("AGENDA"), QStringLiteral("PACIENTES")}));

    // The next start finds the table and the names: nothing new, no error.
    TFUtil again;
    // A second registry stands for the next start. PACIENTES already has a row, so only EXAMES is
    // added, and the empty responder shows that no error message appeared.
    again.SQL_Add_Combo(QStringLiteral("pacientes"), a.get());
    again.SQL_Add_Combo(QStringLiteral("exames"), b.get());
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("AGENDA"), QStringLiteral("EXAMES"), QStringLiteral("PACIENTES")}));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(Combos, ABatchRecordsEachNewNameOnceAndKnownNamesKeepTheirDate)
{
    // PACIENTES is seeded with a fixed DATA so the test can later show that the batch did not
    // rewrite an existing row.
    dm->Db.executeImmediate(QStringLiteral(
        "insert into ATUALIZACOES_COMBOS (TABELA, DATA) values ('PACIENTES', '2001-02-03 04:05:06')"));
    auto a = lookup("select 1 from RDB$DATABASE");
    auto b = lookup("select 2 from RDB$DATABASE");
    auto c = lookup("select 3 from RDB$DATABASE");
    // Four pairs, with EXAMES given twice in different case. They give three entries, and the two
    // EXAMES queries share one entry in batch order.
    util->SQL_Add_Combos({qMakePair(QStringLiteral("Pacientes"), a.get()), qMakePair(QStringLiteral("exames"), b.get()),
                          qMakePair(QStringLiteral("EXAMES"), c.get()), qMakePair(QStringLiteral("agenda"), a.get())});
    // Registered at once, recorded when asked.
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("PACIENTES")});
    // Writes the names the batch left pending. Before this call only the seeded row exists.
    util->Grava_Combos_Pendentes();
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("AGENDA"), QStringLiteral("EXAMES"), QStringLiteral("PACIENTES")}));
    ASSERT_EQ(util->Combos().size(), 3);
    // Entries keep registration order: PACIENTES, then EXAMES with b followed by c, then AGENDA.
    EXPECT_EQ(util->Combos()[1].Querys, (QList<db::Query *>{b.get(), c.get()}));
    db::Transaction tr(&dm->Db);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select DATA from ATUALIZACOES_COMBOS where TABELA = 'PACIENTES'"));
    q.open();
    EXPECT_EQ(q.field(0).asDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(Combos, ACommittedWriteReopensTheOtherWorkstationsLookupsAtTheirNextLook)
{
    // This workstation: the registry of the test. The other: a registry of its
    // own over a second connection to the same database.
    auto models = lookup("select NOME from MODELOS order by NOME");
    util->SQL_Add_Combo(QStringLiteral("modelos"), models.get());
    // A second connection to the same database file stands for another workstation.
    auto outraBase = testenv::secondConnection(path);
    db::Transaction outraTrans(outraBase.get());
    // With read_committed and rec_version, a reopened query on this long-lived transaction sees
    // rows committed after the transaction began. nowait makes a lock conflict fail at once.
    outraTrans.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    outraTrans.setReadOnly(true);
    db::Query outra(&outraTrans);
    outra.setSql(QStringLiteral("select NOME from MODELOS order by NOME"));
    int reaberturas = 0;
    outra.afterOpen = [&](db::Query &) { ++reaberturas; };
    TFUtil outroUtil;
    outroUtil.SQL_Add_Combo(QStringLiteral("modelos"), &outra);
    outroUtil.SQL_Open_Combos(QString());
    outroUtil.Reabre_Combos_Alterados();  // the baseline
    // Fetches every row and collects column 0, so the contents can be checked after a reopen.
    auto nomes = [](db::Query &q) {
        QStringList out;
        q.fetchAll();
        for (int r = 0; r < q.fetchedCount(); ++r)
            out << q.valueAt(r, 0).toString();
        return out;
    };
    ASSERT_EQ(nomes(outra), QStringList{QStringLiteral("MODELO")});

    {
        SCOPED_TRACE("nothing changed: nothing reopens");
        reaberturas = 0;
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(reaberturas, 0);
    }
    {
        SCOPED_TRACE("a model committed here: this lookup at once, the other's at its next look, once");
        dm->Db.executeImmediate(QStringLiteral("insert into MODELOS (NOME, SOMENTE_LEITURA, VIAS) values ('TESTE', 'N', 1)"));
        opens.clear();
        // Combo_Alterado reopens the local MODELOS lookup at once, and the new row shows up in it.
        util->Combo_Alterado(QStringLiteral("MODELOS"));
        EXPECT_EQ(opens[models.get()], 1);
        EXPECT_EQ(nomes(*models), (QStringList{QStringLiteral("MODELO"), QStringLiteral("TESTE")}));
        // The other registry sees the change at its next check and reopens once. The check after
        // that reopens nothing, so one change is picked up only once.
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(reaberturas, 1);
        EXPECT_EQ(nomes(outra), (QStringList{QStringLiteral("MODELO"), QStringLiteral("TESTE")}));
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(reaberturas, 1);
    }
    {
        SCOPED_TRACE("this workstation's own change is no news to it");
        opens.clear();
        // Called twice to show that neither call treats the workstation's own change as news.
        util->Reabre_Combos_Alterados();
        util->Reabre_Combos_Alterados();
        EXPECT_EQ(opens[models.get()], 0);
    }
    {
        SCOPED_TRACE("on the read-only copy nothing is written, the local lookup still reopens");
        // While the database is read-only, Combo_Alterado still reopens the local lookup but
        // leaves no change for the other registry to find.
        dm->Db.setReadOnly(true);
        opens.clear();
        util->Combo_Alterado(QStringLiteral("MODELOS"));
        dm->Db.setReadOnly(false);
        EXPECT_EQ(opens[models.get()], 1);
        reaberturas = 0;
        outroUtil.Reabre_Combos_Alterados();
        EXPECT_EQ(reaberturas, 0);
    }
    // Ends the other workstation's long-running read transaction.
    outraTrans.commit();
}
