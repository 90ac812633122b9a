// The database the program expects, as a new practice gets it.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "tests/support/testenv.h"

using testenv::DbTest;

namespace {
// Rewinds q and collects one trimmed value per row until eof, leaving the cursor at eof. Firebird
// stores names in padded fixed-width columns, so without trimming the comparisons would fail.
QStringList column(db::Query &q, const char *field)
{
    QStringList out;
    q.first();
    while (!q.eof()) {
        out << q.field(QString::fromLatin1(field)).asString().trimmed();
        q.next();
    }
    return out;
}
} // namespace

TEST_F(DbTest, NewDatabaseHasEveryTableAndTheProcedure)
{
    db::Query q(&dm->Trans);
    // A system flag of zero or null keeps only user tables, and a null view BLR leaves views out.
    // The sort makes the result comparable with a fixed list.
    q.setSql(QStringLiteral("select RDB$RELATION_NAME as N from RDB$RELATIONS"
                            " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null order by 1"));
    q.open();
    // This list must change whenever a table is added or dropped. The names stay as the database
    // spells them.
    const QStringList expected{
        "AGENDA", "AGENDA_EXAMES", "AGENDA_SITUACOES", "ARQUIVOS", "ATESTADOS", "ATUALIZACOES_COMBOS", "CHAVES_EM_CADASTRO", "CONVENIOS",
        "EXAMES", "EXAMES_DA_SELECAO_DE_EXAMES", "EXAMES_PACIENTES", "FISICOS", "FISICOS_PACIENTES", "FORMAS_PAGAMENTO",
        "FOTOS", "GRUPO_REMEDIOS", "INFO_ADICIONAIS", "LABORATORIAIS", "LABORATORIAIS_PACIENTES", "LEMBRETES",
        "LEMBRETES_PACIENTES", "LOGS", "MODELOS", "MODELOS_EVOLUCOES", "OBEJETOS_MODELOS", "OBS", "OPCOES",
        "OPCOES_AGENDA", "OPCOES_AGENDA_EXAMES", "OPCOES_INFO_ADICIONAIS", "PACIENTES", "PAGINAS", "RASCUNHOS_INFO_ADICIONAIS",
        "RECADOS_USUARIOS",
        "RECIBOS", "RELATORIO_EVOLUCAO", "REMEDIOS", "SELECAO_EXAMES", "TRATAMENTOS", "TRATAMENTOS_REMEDIOS",
        "USUARIOS"};
    EXPECT_EQ(column(q, "N"), expected);

    // Exactly one user procedure is expected.
    q.setSql(QStringLiteral("select RDB$PROCEDURE_NAME as N, RDB$PROCEDURE_TYPE as T from RDB$PROCEDURES"
                            " where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    EXPECT_EQ(column(q, "N"), QStringList{QStringLiteral("GET_PROCEDIMENTOS_PERMITIDOS")});
    EXPECT_EQ(q.field(QStringLiteral("T")).asInteger(), 1);  // selectable
}

TEST_F(DbTest, SeedRowsWithFixedMeaning)
{
    struct Case { const char *sql; QString expected; };
    // Each result is read back as a string, counts included. PACIENTES holds the keys -3, -2 and 0
    // at or below zero, USUARIOS has only -1 and no positive key, and OPCOES holds one row with
    // key 0.
    const Case cases[] = {
        {"select list(COD, ',') from (select COD from PACIENTES where COD <= 0 order by COD)", "-3,-2,0"},
        {"select count(*) from USUARIOS where COD_USUARIO = -1", "1"},
        {"select count(*) from USUARIOS where COD_USUARIO > 0", "0"},
        {"select count(*) from CONVENIOS where COD_CONVENIO = -1", "1"},
        {"select count(*) from FORMAS_PAGAMENTO where COD_FORMA_PAGAMENTO = -1", "1"},
        {"select count(*) from AGENDA_SITUACOES where COD_SITUACAO = 0", "1"},
        {"select NOME from EXAMES where COD_EXAME = 1", "CONSULTA"},
        {"select count(*) from OPCOES", "1"},
        {"select COD_OPCAO from OPCOES", "0"},
        {"select count(*) from SELECAO_EXAMES where COD_SELECAO = 0", "1"},
        {"select NOME from MODELOS where COD_MODELO = 0", "MODELO"},
    };
    // One query object is reused for every case; it is closed after each read so the next
    // statement can be set.
    db::Query q(&dm->Trans);
    for (const Case &c : cases) {
        q.setSql(QString::fromLatin1(c.sql));
        q.open();
        EXPECT_EQ(q.field(0).asString(), c.expected) << c.sql;
        q.close();
    }
}

TEST_F(DbTest, KeysAreAssignedByTheDatabasePastTheSeedRows)
{
    // Inserts never name the key column; a new row never takes a seed's key.
    struct Case { const char *insert; int highestSeed; };
    // Each insert runs twice. The first key must exceed both zero and the highest seed key (for
    // EXAMES, 1), and the second must be exactly one more than the first, so new rows never
    // collide with seed rows.
    const Case cases[] = {
        {"insert into PACIENTES (NOME) values ('A') returning COD", 0},
        {"insert into USUARIOS (NOME) values ('A') returning COD_USUARIO", -1},
        {"insert into EXAMES (NOME) values ('A') returning COD_EXAME", 1},
        {"insert into CONVENIOS (CONVENIO) values ('A') returning COD_CONVENIO", -1},
        {"insert into SELECAO_EXAMES (EXAME) values ('A') returning COD_SELECAO", 0},
        {"insert into MODELOS (NOME) values ('A') returning COD_MODELO", 0},
        {"insert into OPCOES_AGENDA (COD_MEDICO) values (-1) returning COD", 0},
    };
    db::Query q(&dm->Trans_Up);
    for (const Case &c : cases) {
        q.setSql(QString::fromLatin1(c.insert));
        q.execSql();
        const int first = q.field(0).asInteger();
        q.execSql();
        const int second = q.field(0).asInteger();
        EXPECT_GT(first, c.highestSeed) << c.insert;
        EXPECT_GT(first, 0) << c.insert;
        EXPECT_EQ(second, first + 1) << c.insert;
    }
    dm->Trans_Up.commit();
}

TEST_F(DbTest, OptionsTableHoldsOneRowOnly)
{
    // A second OPCOES row must be refused with a DbError. The rollback discards the failed
    // transaction.
    db::Query q(&dm->Trans_Up);
    q.setSql(QStringLiteral("insert into OPCOES (COD_OPCAO) values (1)"));
    EXPECT_THROW(q.execSql(), db::DbError);
    dm->Trans_Up.rollback();
}

TEST_F(DbTest, DailyNoteIsOnePerUserAndDate)
{
    // The same statement runs twice. The second run must fail as a unique violation on user and
    // date, not just as any database error.
    db::Query q(&dm->Trans_Up);
    q.setSql(QStringLiteral("insert into RECADOS_USUARIOS (COD_USUARIO, DATA) values (-1, '2026-12-12')"));
    q.execSql();
    try {
        q.execSql();
        FAIL() << "a second note for the same user and day was accepted";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    // The rollback also undoes the first, successful insert.
    dm->Trans_Up.rollback();
}
