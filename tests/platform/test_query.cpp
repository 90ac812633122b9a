#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/db/querymodel.h"

using db::DbError;
using db::FieldType;

TEST_F(ScratchDb, NamedParametersMayRepeatAndBindAfterRewrite)
{
    insertNames({"ANA", "BRUNO", "CARLA", "ANA MARIA"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSqlLines({QStringLiteral("select NOME from T"), QStringLiteral(" where 1=1"), QStringLiteral(" order by NOME")});
    q.setSqlLine(1, QStringLiteral(" where NOME starting with :p or NOME = :p || ' MARIA'"));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("P")});
    q.setParam(QStringLiteral("p"), QStringLiteral("ANA"));
    q.open();
    q.fetchAll();
    EXPECT_EQ(q.fetchedCount(), 2);
    EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), QStringLiteral("ANA"));

    // A ':' inside a literal or a comment is no parameter.
    q.setSql(QStringLiteral("select ':x' as A from RDB$DATABASE -- :y\n where 1 = :z"));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("Z")});
    EXPECT_THROW(q.setParam(QStringLiteral("x"), 1), DbError);
}

TEST_F(ScratchDb, BadLineIndexIsAClearError)
{
    db::Query q;
    q.setSqlLines({QStringLiteral("select 1 from RDB$DATABASE")});
    EXPECT_THROW(q.setSqlLine(3, QStringLiteral("x")), DbError);
    EXPECT_THROW(q.setSqlLine(-1, QStringLiteral("x")), DbError);
    EXPECT_EQ(q.sqlText(), QStringLiteral("select 1 from RDB$DATABASE"));
}

TEST_F(ScratchDb, TypedValuesRoundTripWithNulls)
{
    db::Transaction tr(&database);
    db::Query ins(&tr);
    ins.setSql(QStringLiteral("insert into T (NOME, FIXO, VALOR, PRECO, GRANDE, DATA, MOMENTO, HORA, MEMO, FOTO)"
                              " values (:nome, :fixo, :valor, :preco, :grande, :data, :momento, :hora, :memo, :foto)"
                              " returning ID"));
    QByteArray photo;
    for (int i = 0; i < 100000; ++i)
        photo.append(char(i * 7));
    const QString memo = QStringLiteral("Linha 1 com acentuação: ÇÃÉ\nLinha 2 – “aspas”");
    ins.setParam(QStringLiteral("nome"), QStringLiteral("D'ÁVILA"));
    ins.setParam(QStringLiteral("fixo"), QStringLiteral("AB"));
    ins.setParam(QStringLiteral("valor"), 12.5);
    ins.setParam(QStringLiteral("preco"), QStringLiteral("1234.56"));
    ins.setParam(QStringLiteral("grande"), qint64(9000000000LL));
    ins.setParam(QStringLiteral("data"), QDate(1900, 1, 1));
    ins.setParam(QStringLiteral("momento"), QDateTime(QDate(2020, 3, 15), QTime(14, 30, 5)));
    ins.setParam(QStringLiteral("hora"), QTime(8, 15));
    ins.setParam(QStringLiteral("memo"), memo);
    ins.setParam(QStringLiteral("foto"), photo);
    ins.execSql();
    const int id = ins.field(QStringLiteral("ID")).asInteger();
    EXPECT_GT(id, 0);
    ins.setParam(QStringLiteral("nome"), QVariant());
    for (const char *n : {"fixo", "valor", "preco", "grande", "data", "momento", "hora", "memo", "foto"})
        ins.setParam(QString::fromLatin1(n), QVariant());
    ins.execSql();
    tr.commit();

    db::Query q(&tr);
    q.setSql(QStringLiteral("select * from T order by ID"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("D'ÁVILA"));
    EXPECT_EQ(q.field(QStringLiteral("FIXO")).asString(), QStringLiteral("AB"));  // CHAR padding trimmed
    EXPECT_EQ(q.field(QStringLiteral("FIXO")).size(), 5);
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("VALOR")).asFloat(), 12.5);
    EXPECT_EQ(q.field(QStringLiteral("VALOR")).asString(), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("PRECO")).asFloat(), 1234.56);
    EXPECT_EQ(q.field(QStringLiteral("PRECO")).dataType(), FieldType::Float);
    EXPECT_EQ(q.field(QStringLiteral("GRANDE")).asLargeInt(), 9000000000LL);
    EXPECT_EQ(q.field(QStringLiteral("DATA")).asDate(), QDate(1900, 1, 1));
    EXPECT_EQ(q.field(QStringLiteral("DATA")).asString(), QStringLiteral("01/01/1900"));
    EXPECT_EQ(q.field(QStringLiteral("MOMENTO")).asString(), QStringLiteral("15/03/2020 14:30:05"));
    EXPECT_EQ(q.field(QStringLiteral("HORA")).value().toTime(), QTime(8, 15));
    EXPECT_EQ(q.field(QStringLiteral("MEMO")).asString(), memo);
    EXPECT_EQ(q.field(QStringLiteral("MEMO")).dataType(), FieldType::TextBlob);
    EXPECT_EQ(q.field(QStringLiteral("FOTO")).asBytes(), photo);
    EXPECT_EQ(q.field(QStringLiteral("ATIVO")).asString(), QStringLiteral("S"));

    q.next();
    for (const char *n : {"NOME", "FIXO", "VALOR", "PRECO", "GRANDE", "DATA", "MOMENTO", "HORA", "MEMO", "FOTO"}) {
        const db::Field f = q.field(QString::fromLatin1(n));
        EXPECT_TRUE(f.isNull()) << n;
        EXPECT_EQ(f.asString(), QString()) << n;
        EXPECT_EQ(f.asInteger(), 0) << n;
        EXPECT_FALSE(f.asDateTime().isValid()) << n;
    }
    EXPECT_THROW(q.field(QStringLiteral("NO_SUCH_FIELD")), DbError);
}

TEST_F(ScratchDb, NavigationOverTheRowBuffer)
{
    insertNames({"A", "B", "C"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    int scrolls = 0, opens = 0;
    q.afterOpen = [&](db::Query &) { ++opens; };
    q.afterScroll = [&](db::Query &) { ++scrolls; };
    q.setSql(QStringLiteral("select NOME from T order by NOME"));
    q.open();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);

    QStringList seen;
    while (!q.eof()) {
        seen << q.field(QStringLiteral("NOME")).asString();
        q.next();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(q.recNo(), 3);  // Next at the end does not move

    q.prior();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("B"));
    q.first();
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 3);

    EXPECT_TRUE(q.setRecNo(99));  // clamped
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_TRUE(q.setRecNo(0));
    EXPECT_EQ(q.recNo(), 1);

    EXPECT_TRUE(q.locate(QStringLiteral("NOME"), QStringLiteral("b"), db::LocateCaseInsensitive));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_FALSE(q.locate(QStringLiteral("NOME"), QStringLiteral("b")));
    EXPECT_EQ(q.recNo(), 2);  // a failed locate does not move

    q.close();
    q.setSql(QStringLiteral("select NOME from T where 1=0"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_TRUE(q.field(QStringLiteral("NOME")).isNull());
    EXPECT_FALSE(q.setRecNo(1));
}

TEST_F(ScratchDb, RowsAreFetchedAsNeeded)
{
    db::Transaction tr(&database);
    database.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 5000) do begin"
        " insert into T (NOME) values ('N' || :i); i = i + 1; end end"));
    db::Query q(&tr);
    q.setSql(QStringLiteral("select ID, NOME from T order by ID"));
    q.open();
    EXPECT_EQ(q.fetchedCount(), 1);
    EXPECT_FALSE(q.allFetched());
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), 100));
    EXPECT_EQ(q.fetchedCount(), 100);
    q.last();
    EXPECT_EQ(q.recNo(), 5000);
    EXPECT_TRUE(q.allFetched());
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("N4999"));
}

TEST_F(ScratchDb, CalculatedFieldsAndMetadataSurviveReopen)
{
    insertNames({"ANA", "BIA"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select ID, NOME from T order by ID"));
    q.addCalculatedField(QStringLiteral("ROTULO"));
    q.onCalcFields = [](db::Query &self) {
        self.setCalcValue(QStringLiteral("ROTULO"), self.field(QStringLiteral("NOME")).asString() + QStringLiteral("!"));
    };
    q.fieldMeta(QStringLiteral("nome")).displayLabel = QStringLiteral("Nome");
    q.fieldMeta(QStringLiteral("ID")).visible = false;
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("ROTULO")).asString(), QStringLiteral("ANA!"));
    EXPECT_TRUE(q.field(QStringLiteral("ROTULO")).isCalculated());
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("ROTULO")).asString(), QStringLiteral("BIA!"));
    q.close();
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).displayLabel(), QStringLiteral("Nome"));

    db::QueryModel model(&q);
    ASSERT_EQ(model.columnCount(), 2);  // ID hidden: NOME and ROTULO
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    while (model.canFetchMore({}))
        model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("BIA"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("BIA!"));
    EXPECT_EQ(q.recNo(), 1);  // the model fetches without moving the current row
}

TEST_F(ScratchDb, OpenOfAStatementWithoutRowsIsRefused)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("update T set NOME = 'X' where 1 = 0"));
    EXPECT_THROW(q.open(), DbError);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 0);
    q.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
    EXPECT_THROW(q.open(), DbError);
}
