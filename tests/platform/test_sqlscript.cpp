/*
 * Checks how the SQL script splitter cuts statements at the current terminator, which a SET TERM
 * line switches, and that a trailing statement with no terminator raises DbError.
 */
#include "platform/db/dberror.h"
#include "platform/db/sqlscript.h"
#include <gtest/gtest.h>

TEST(SqlScript, SplitsOnTheCurrentTerminator)
{
    const QString script = QStringLiteral(
        "-- a comment line\n"
        "create table A (X integer);\n"
        "\n"
        "insert into A values (1);\n"
        "SET TERM ^ ;\n"
        "create procedure P returns (Y integer) as\n"
        "begin\n"
        "  Y = 1; -- inner statements keep their semicolons\n"
        "  suspend;\n"
        "end^\n"
        "SET TERM ; ^\n"
        "insert into A values (2);\n");
    const QStringList stmts = db::splitSqlScript(script);
    // Four statements are expected: the create table, the first insert, the procedure and the last
    // insert. The comment line and both SET TERM lines therefore yield no statement of their own.
    ASSERT_EQ(stmts.size(), 4);
    EXPECT_EQ(stmts[0], QStringLiteral("create table A (X integer)"));
    EXPECT_TRUE(stmts[2].startsWith(QStringLiteral("create procedure P")));
    EXPECT_TRUE(stmts[2].contains(QStringLiteral("suspend;")));
    EXPECT_TRUE(stmts[2].endsWith(QStringLiteral("end")));
    EXPECT_EQ(stmts[3], QStringLiteral("insert into A values (2)"));
}

TEST(SqlScript, RefusesAnUnterminatedStatement)
{
    EXPECT_THROW(db::splitSqlScript(QStringLiteral("create table A (X integer);\ninsert into A values (1)\n")), db::DbError);
}
