// The data-access routines over table and column names.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/testenv.h"
#include <QAction>

using testenv::DbTest;

// Fixture for TFUtil's SQL helpers, with a committed-write helper and a group-row builder.
class FUtilSql : public DbTest
{
protected:
    // Runs a statement, committed; the key an INSERT ... RETURNING gave.
    int write(const QString &sql)
    {
        // Runs on dm->Trans_Up and commits at once, so the rows it writes are visible to the
        // routines under test.
        db::Query q(&dm->Trans_Up);
        q.setSql(sql);
        q.execSql();
        // The key is read only when execution left the query active, as an INSERT ... RETURNING
        // does. Otherwise the helper returns 0.
        const int key = q.active() ? q.field(0).asInteger() : 0;
        dm->Trans_Up.commit();
        return key;
    }
    int newGroup(const char *name)
    {
        // Returns the COD_GRUPO of the new group row.
        return write(QStringLiteral("insert into GRUPO_REMEDIOS (GRUPO) values ('%1') returning COD_GRUPO").arg(QLatin1String(name)));
    }
};

TEST(FUtilText, NormalizaSqlAndBoolToStr)
{
    TFUtil u;
    struct Case { QString in; bool curinga; QString out; };
    // Apostrophes are always doubled. '*' becomes '%' only when curinga is true. For example,
    // "a*b'c*" with curinga gives "a%b''c%", and a null string stays null.
    const Case cases[] = {
        {QStringLiteral("D'ÁVILA"), false, QStringLiteral("D''ÁVILA")},
        {QStringLiteral("a*b'c*"), true, QStringLiteral("a%b''c%")},
        {QStringLiteral("a*b"), false, QStringLiteral("a*b")},
        {QString(), true, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u.Normaliza_Sql(c.in, c.curinga), c.out) << c.in.toStdString();
    // Booleans map to the single letters the schema stores, "S" and "N".
    EXPECT_EQ(TFUtil::BoolToStr(true), QStringLiteral("S"));
    EXPECT_EQ(TFUtil::BoolToStr(false), QStringLiteral("N"));
}

TEST_F(FUtilSql, PrimaryKeyAndRecordByKey)
{
    // Table names are matched in any case. PAGINAS has no one-column primary key, so the result is
    // an empty string.
    EXPECT_EQ(util->SQL_Get_PK(QStringLiteral("exames"), &dm->Trans), QStringLiteral("COD_EXAME"));
    EXPECT_EQ(util->SQL_Get_PK(QStringLiteral("PAGINAS"), &dm->Trans), QString());

    db::Query *r = util->SQL_Open_Registro(QStringLiteral("exames"), 1, &dm->Trans);
    ASSERT_FALSE(r->isEmpty());
    EXPECT_EQ(r->field(QStringLiteral("NOME")).asString(), QStringLiteral("CONSULTA"));
    r = util->SQL_Open_Registro(QStringLiteral("PACIENTES"), TFUtil::TodosRegistros, &dm->Trans);
    r->fetchAll();
    EXPECT_EQ(r->fetchedCount(), 3);
    // A key with no row gives an empty result, not an error.
    r = util->SQL_Open_Registro(QStringLiteral("EXAMES"), 999, &dm->Trans);
    EXPECT_TRUE(r->isEmpty());
    // A table without a one-column key cannot be addressed by key.
    EXPECT_THROW(util->SQL_Open_Registro(QStringLiteral("PAGINAS"), 1, &dm->Trans), db::DbError);
    // A table name carrying extra statement text is rejected with DbError.
    EXPECT_THROW(util->SQL_Open_Registro(QStringLiteral("EXAMES; drop table X"), 1, &dm->Trans), db::DbError);
}

TEST_F(FUtilSql, HighestKey)
{
    // An empty table gives 0. Table and column names are accepted in lower case.
    EXPECT_EQ(util->SQL_Get_Max(QStringLiteral("LOGS"), QStringLiteral("COD_LOG"), &dm->Trans), 0);
    EXPECT_EQ(util->SQL_Get_Max(QStringLiteral("exames"), QStringLiteral("cod_exame"), &dm->Trans), 1);
    const int key = write(QStringLiteral("insert into EXAMES (NOME) values ('ECG') returning COD_EXAME"));
    // After a committed insert, the maximum equals the key that RETURNING handed back.
    EXPECT_EQ(util->SQL_Get_Max(QStringLiteral("EXAMES"), QStringLiteral("COD_EXAME"), &dm->Trans), key);
}

TEST_F(FUtilSql, DeleteByKey)
{
    const int group = newGroup("ANTIBIOTICOS");
    const int free = newGroup("LIVRE");
    write(QStringLiteral("insert into REMEDIOS (NOME, COD_GRUPO) values ('AMOXICILINA', %1)").arg(group));
    // The action stands for a list's refresh command. Counting its triggered signal shows whether
    // SQL_Del clicked it.
    QAction refresh(nullptr);
    int refreshed = 0;
    QObject::connect(&refresh, &QAction::triggered, [&] { ++refreshed; });

    // Seed rows and the all-rows codes are never deleted; nothing is shown.
    for (int code : {0, -1, TFUtil::TodosRegistros}) {
        // Each refused code returns false before anything is touched.
        EXPECT_FALSE(util->SQL_Del(true, QStringLiteral("USUARIOS"), code, &refresh, &dm->Trans_Up, true, true));
    }
    // The single user row in the fixture is still there.
    EXPECT_EQ(count(QStringLiteral("USUARIOS")), 1);
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(refreshed, 0);

    // A row another row refers to: the message, a rollback, the row kept.
    EXPECT_FALSE(util->SQL_Del(true, QStringLiteral("grupo_remedios"), group, &refresh, &dm->Trans_Up, true, true));
    // A foreign-key violation is turned into this message, and Trans_Up is rolled back.
    EXPECT_EQ(responder.last(), QStringLiteral(
        "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
    EXPECT_EQ(count(QStringLiteral("GRUPO_REMEDIOS where COD_GRUPO = %1").arg(group)), 1);
    EXPECT_FALSE(dm->Trans_Up.active());
    EXPECT_EQ(refreshed, 0);

    // A free row goes, the refresh command is clicked, the message shown.
    EXPECT_TRUE(util->SQL_Del(true, QStringLiteral("grupo_remedios"), free, &refresh, &dm->Trans_Up, true, true));
    // Only a successful delete shows this message and triggers the refresh action.
    EXPECT_EQ(responder.last(), QStringLiteral("Registro excluído com sucesso."));
    EXPECT_EQ(count(QStringLiteral("GRUPO_REMEDIOS where COD_GRUPO = %1").arg(free)), 0);
    EXPECT_EQ(refreshed, 1);

    // A disabled refresh command is not clicked; no message without Mensagem.
    const int another = newGroup("OUTRO");
    // QAction::trigger does nothing on a disabled action, so the count stays at 1 even though the
    // delete succeeds.
    refresh.setEnabled(false);
    responder.clear();
    // With the last flag false, no message is shown either on success.
    EXPECT_TRUE(util->SQL_Del(true, QStringLiteral("GRUPO_REMEDIOS"), another, &refresh, &dm->Trans_Up, false, false));
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(responder.shown().isEmpty());

    // Any other error reaches the caller.
    EXPECT_THROW(util->SQL_Del(true, QStringLiteral("PAGINAS"), 5, nullptr, &dm->Trans_Up, false, true), db::DbError);

    // A row another workstation deleted since the list was read: nothing
    // was deleted here, and the user is told so, never "success"; the list
    // reloads to show it gone.
    const int gone = newGroup("EXCLUIDO LA");
    // The row is deleted and committed before SQL_Del runs, so the delete below finds no row.
    write(QStringLiteral("delete from GRUPO_REMEDIOS where COD_GRUPO = %1").arg(gone));
    refresh.setEnabled(true);
    responder.clear();
    // It returns false and shows only the "deleted elsewhere" text. The refresh still fires,
    // bringing the count to 2, and Trans_Up ends rolled back.
    EXPECT_FALSE(util->SQL_Del(true, QStringLiteral("grupo_remedios"), gone, &refresh, &dm->Trans_Up, true, true));
    EXPECT_EQ(responder.texts(),
              QStringList{QString::fromUtf8("Este registro foi excluído em outro computador; nada foi gravado.")});
    EXPECT_EQ(refreshed, 2);
    EXPECT_FALSE(dm->Trans_Up.active());
}

TEST_F(FUtilSql, DeleteByValuesWithADayRange)
{
    const int doctor = write(QStringLiteral("insert into USUARIOS (NOME, DESCRICAO) values ('DR A', 'M') returning COD_USUARIO"));
    const int other = write(QStringLiteral("insert into USUARIOS (NOME, DESCRICAO) values ('DR B', 'M') returning COD_USUARIO"));
    // Each doctor gets four slots: two inside the target day and one on each neighbouring day.
    for (int d : {doctor, other})
        for (const char *when : {"2026-12-11 18:00", "2026-12-12 08:00", "2026-12-12 23:59:59", "2026-12-13 00:00"})
            write(QStringLiteral("insert into AGENDA (COD_MEDICO, DATA) values (%1, '%2')").arg(d).arg(QLatin1String(when)));

    // For the "**" column this text is appended to the condition as it stands, which restricts the
    // delete to the one day.
    const QString dayRange = QStringLiteral(" and data >= '12/12/2026 00:00:00 ' and data <= '12/12/2026 23:59:59 '");
    EXPECT_TRUE(util->SQL_Del_Lixo(true, QStringLiteral("agenda"), {QStringLiteral("cod_medico"), QStringLiteral("**")},
                                   {QString::number(doctor), dayRange}, &dm->Trans_Up));
    // Of the doctor's four slots, the two inside the day are deleted and two remain. The other
    // doctor keeps all four.
    EXPECT_EQ(count(QStringLiteral("AGENDA where COD_MEDICO = %1").arg(doctor)), 2);
    EXPECT_EQ(count(QStringLiteral("AGENDA where COD_MEDICO = %1").arg(other)), 4);

    // A typed value is a value, never SQL.
    EXPECT_TRUE(util->SQL_Del_Lixo(true, QStringLiteral("AGENDA"), {QStringLiteral("PACIENTE")},
                                   {QStringLiteral("x' or '1'='1")}, &dm->Trans_Up));
    // The apostrophe-laden value is compared as a literal, so it matches no row and all six slots
    // stay.
    EXPECT_EQ(count(QStringLiteral("AGENDA")), 6);

    // A failure rolls back what was pending on the transaction, silently.
    db::Query pending(&dm->Trans_Up);
    // This insert is left uncommitted on Trans_Up, so the test can show that the failure below
    // discards it.
    pending.setSql(QStringLiteral("insert into EXAMES (NOME) values ('PENDENTE')"));
    pending.execSql();
    // An unknown column makes the delete fail. The call returns false, rolls Trans_Up back with
    // the pending insert, and shows nothing.
    EXPECT_FALSE(util->SQL_Del_Lixo(false, QStringLiteral("AGENDA"), {QStringLiteral("NO_SUCH_COLUMN")},
                                    {QStringLiteral("1")}, &dm->Trans_Up));
    EXPECT_FALSE(dm->Trans_Up.active());
    EXPECT_EQ(count(QStringLiteral("EXAMES where NOME = 'PENDENTE'")), 0);
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(FUtilSql, DuplicateCheck)
{
    // The HOLTER row inserted next is expected to get key + 1, which the cases below rely on.
    const int key = write(QStringLiteral("insert into EXAMES (NOME) values ('D''ÁVILA') returning COD_EXAME"));
    write(QStringLiteral("insert into EXAMES (NOME, SMS) values ('HOLTER', 2)"));
    struct Case { QStringList campos, valores; int codigo; bool found; int encontrado; };
    // codigo -1 excludes no row. Passing a row's own key excludes that row. Codigo_Encontrado is
    // -1 whenever no duplicate is found.
    const Case cases[] = {
        {{"NOME"}, {"D'ÁVILA"}, -1, true, key},                       // apostrophe found as a duplicate
        {{"NOME"}, {"D'ÁVILA"}, key, false, -1},                      // the row being edited is not its own duplicate
        {{"NOME"}, {"d'ávila"}, -1, false, -1},                       // exact comparison
        {{"NOME", "SMS"}, {"HOLTER", "1"}, -1, false, -1},
        {{"NOME", "SMS"}, {"HOLTER", "2"}, -1, true, key + 1},
        {{"NOME", "SMS"}, {"HOLTER", " "}, -1, true, key + 1},        // a blank pair is skipped
        {{"NOME"}, {"X' or '1'='1"}, -1, false, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(util->SQL_Check_Campo_Duplicado(QStringLiteral("exames"), c.campos, c.valores, c.codigo, &dm->Trans),
                  c.found) << c.valores.join('|').toStdString();
        EXPECT_EQ(util->Codigo_Encontrado, c.encontrado) << c.valores.join('|').toStdString();
    }
}

TEST_F(FUtilSql, ColumnTypes)
{
    struct Case { const char *table, *column, *type; };
    // Names are accepted in any case. A column that does not exist gives an empty string.
    const Case cases[] = {
        {"usuarios", "cod_usuario", "INTEGER"}, {"USUARIOS", "NOME", "VARCHAR"}, {"USUARIOS", "DESCRICAO", "VARCHAR"},
        {"USUARIOS", "VALOR_CONSULTA", "DOUBLE"}, {"AGENDA", "DATA", "TIMESTAMP"}, {"OBS", "DATA", "DATE"},
        {"OBS", "OBS", "VARCHAR"}, {"EXAMES", "NO_SUCH", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(util->SQL_Get_Tipo_Campo(QString::fromLatin1(c.table), QString::fromLatin1(c.column), &dm->Trans),
                  QString::fromLatin1(c.type)) << c.table << "." << c.column;
}

TEST_F(FUtilSql, UpdateOneColumnTypedByTheColumn)
{
    const int user = write(QStringLiteral("insert into USUARIOS (NOME, VALOR_CONSULTA) values ('ANA', 10) returning COD_USUARIO"));
    const int obs = write(QStringLiteral("insert into OBS (COD_MEDICO, DATA) values (1, '2026-01-01') returning COD_OBS"));
    const int slot = write(QStringLiteral("insert into AGENDA (COD_MEDICO, DATA) values (1, '2026-01-01 08:00') returning COD_AGENDA"));
    struct Case { const char *table, *column, *valor; int key; QVariant expected; };
    // The text is converted by the column's type. "NULL" in any case stores null. "1.234,5" reads
    // '.' as the thousands separator and ',' as the decimal one, giving 1234.5. Dates are
    // day/month/year. Some dates, an impossible day among them, are expected to store null.
    const Case cases[] = {
        {"USUARIOS", "SENHA", "it's 'quoted'", user, QStringLiteral("it's 'quoted'")},
        {"USUARIOS", "SENHA", "NULL", user, QVariant()},
        {"USUARIOS", "SENHA", "null", user, QVariant()},
        {"USUARIOS", "COD_ULTIMO_MODELO", "7", user, 7},
        {"USUARIOS", "COD_ULTIMO_MODELO", "Null", user, QVariant()},
        {"USUARIOS", "VALOR_CONSULTA", "1.234,5", user, 1234.5},
        {"OBS", "DATA", "01/01/1900", obs, QDate(1900, 1, 1)},
        {"OBS", "DATA", "31/12/1899", obs, QVariant()},
        {"OBS", "DATA", "15/03/2020", obs, QDate(2020, 3, 15)},
        {"OBS", "DATA", "30/12/1899", obs, QVariant()},
        {"OBS", "DATA", "31/02/2020", obs, QVariant()},
        {"AGENDA", "DATA", "15/03/2020 14:30:00", slot, QDateTime(QDate(2020, 3, 15), QTime(14, 30))},
        {"AGENDA", "DATA", "NULL", slot, QVariant()},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        // Each case writes one column of the chosen row, then reads it back through the table's
        // primary key.
        util->SQL_Up_Campo_Especifico(true, table, column, QString::fromUtf8(c.valor), c.key, &dm->Trans_Up);
        const QString pk = util->SQL_Get_PK(table, &dm->Trans);
        const QVariant v = scalar(QStringLiteral("select %1 from %2 where %3 = %4").arg(column, table, pk).arg(c.key));
        // Nullness is compared first, and the value only when one is expected.
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << c.table << "." << c.column << " <- " << c.valor;
        if (!c.expected.isNull()) {
            EXPECT_EQ(v, c.expected) << c.table << "." << c.column << " <- " << c.valor;
        }
    }
    // Text that is not a number, written to an integer column, throws.
    EXPECT_THROW(util->SQL_Up_Campo_Especifico(true, QStringLiteral("USUARIOS"), QStringLiteral("COD_ULTIMO_MODELO"),
                                               QStringLiteral("abc"), user, &dm->Trans_Up), std::exception);
}

TEST_F(FUtilSql, UpdateOneColumnRowSelection)
{
    const int user = write(QStringLiteral("insert into USUARIOS (NOME) values ('ANA') returning COD_USUARIO"));
    write(QStringLiteral("insert into USUARIOS (NOME) values ('BIA')"));
    // Counts rows with LOGADO = 'S' that also meet the extra condition.
    auto logged = [&](const QString &where) { return count(QStringLiteral("USUARIOS where LOGADO = 'S' and ") + where); };

    // A single code touches that row only, and never a seed row.
    util->SQL_Up_Campo_Especifico(true, QStringLiteral("usuarios"), QStringLiteral("logado"), QStringLiteral("S"), user, &dm->Trans_Up);
    // Only the row with that code changes.
    EXPECT_EQ(logged(QStringLiteral("1=1")), 1);
    // A negative single code updates nothing, so the seed row keeps its value.
    util->SQL_Up_Campo_Especifico(true, QStringLiteral("USUARIOS"), QStringLiteral("LOGADO"), QStringLiteral("S"), -1, &dm->Trans_Up);
    EXPECT_EQ(logged(QStringLiteral("COD_USUARIO = -1")), 0);
    // Every positive key.
    util->SQL_Up_Campo_Especifico(true, QStringLiteral("USUARIOS"), QStringLiteral("LOGADO"), QStringLiteral("S"),
                                  TFUtil::TodosRegistrosPositivos, &dm->Trans_Up);
    EXPECT_EQ(logged(QStringLiteral("1=1")), 2);
    // Every key above -10: the seed rows too.
    util->SQL_Up_Campo_Especifico(true, QStringLiteral("USUARIOS"), QStringLiteral("LOGADO"), QStringLiteral("S"),
                                  TFUtil::TodosRegistros, &dm->Trans_Up);
    EXPECT_EQ(logged(QStringLiteral("1=1")), 3);
    // No one-column key: refused instead of updating every row.
    write(QStringLiteral("insert into PAGINAS (NUMERO, COD_USUARIO) values (1, 1)"));
    // The call throws and no PAGINAS row gets 9.
    EXPECT_THROW(util->SQL_Up_Campo_Especifico(true, QStringLiteral("PAGINAS"), QStringLiteral("NUMERO"),
                                               QStringLiteral("9"), 1, &dm->Trans_Up), db::DbError);
    EXPECT_EQ(count(QStringLiteral("PAGINAS where NUMERO = 9")), 0);
}

TEST_F(FUtilSql, ForeignKeyRewriteSparesSeedRows)
{
    write(QStringLiteral("insert into PACIENTES (NOME, CONVENIO) values ('ANA', 'UNIMED')"));
    write(QStringLiteral("insert into PACIENTES (NOME, CONVENIO) values ('BIA', 'unimed')"));
    // The seed row with COD -2 is given the old value, to show the rewrite leaves it alone.
    write(QStringLiteral("update PACIENTES set CONVENIO = 'UNIMED' where COD = -2"));
    // The old and new values are upper-cased. "unimed" then matches only the first patient's
    // 'UNIMED', and that row becomes SUL'AMERICA. The lower-case row and the seed row keep their
    // values.
    util->SQL_Up_Foreign_Key(true, QStringLiteral("pacientes"), QStringLiteral("convenio"), QStringLiteral("unimed"),
                             QStringLiteral("Sul'America"), &dm->Trans_Up);
    EXPECT_EQ(count(QStringLiteral("PACIENTES where CONVENIO = 'SUL''AMERICA'")), 1);
    EXPECT_EQ(count(QStringLiteral("PACIENTES where CONVENIO = 'unimed'")), 1);  // exact match only
    EXPECT_EQ(scalar(QStringLiteral("select CONVENIO from PACIENTES where COD = -2")).toString(), QStringLiteral("UNIMED"));
}

TEST_F(FUtilSql, NowaitConflictWithAnotherWorkstation)
{
    const int user = write(QStringLiteral("insert into USUARIOS (NOME) values ('ANA') returning COD_USUARIO"));
    // The other workstation keeps an uncommitted update on the same row, so the row stays locked.
    testenv::OtherWorkstation other(path);
    other.execute(QStringLiteral("update USUARIOS set NOME = 'OUTRA' where COD_USUARIO = %1").arg(user));

    // Trans_Up does not wait for the lock. The write has to fail at once with a lock conflict.
    try {
        util->SQL_Up_Campo_Especifico(true, QStringLiteral("USUARIOS"), QStringLiteral("NOME"), QStringLiteral("MINHA"),
                                      user, &dm->Trans_Up);
        FAIL() << "the conflicting write waited or succeeded";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        // What the user reads is the program's own words; the engine's
        // English goes to the log.
        EXPECT_EQ(e.message(), QString::fromUtf8("Este registro está sendo gravado em outro computador; nada foi "
                                                 "gravado. Tente novamente."));
        EXPECT_NE(e.engineText(), e.message());
    }
    // Discards this side's failed work. The other side then commits, and its value is the one that
    // stays.
    dm->Trans_Up.rollback();
    other.transaction.commit();
    EXPECT_EQ(scalar(QStringLiteral("select NOME from USUARIOS where COD_USUARIO = %1").arg(user)).toString(),
              QStringLiteral("OUTRA"));
}
