/*
 * Exercises db::Query against the fixture's scratch database: parsing and binding named
 * parameters, typed values and NULLs going in and coming back, moving over the buffered rows, lazy
 * fetching, calculated fields and field metadata seen through a QueryModel, and errors raised as
 * DbError. Most tests make their own Transaction and Query, set the SQL, bind parameters and then
 * open or execute. Results are read with field() on the current row, or with valueAt() by row and
 * column without moving. The last test opens a query past its first rows and checks that its own
 * statement reads them later.
 */
#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/db/querymodel.h"

using db::DbError;
using db::FieldType;

// The name :p appears twice but is listed once, in upper case, and one setParam with lower-case
// "p" binds both places; the list is rebuilt when a single line is replaced.
TEST_F(ScratchDb, NamedParametersMayRepeatAndBindAfterRewrite)
{
    insertNames({"ANA", "BRUNO", "CARLA", "ANA MARIA"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSqlLines({QStringLiteral("select NOME from T"), QStringLiteral(" where 1=1"), QStringLiteral(" order by NOME")});
    // Line indexes are zero-based, so index 1 replaces " where 1=1".
    q.setSqlLine(1, QStringLiteral(" where NOME starting with :p or NOME = :p || ' MARIA'"));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("P")});
    q.setParam(QStringLiteral("p"), QStringLiteral("ANA"));
    q.open();
    q.fetchAll();
    // With p = 'ANA', "starting with" matches ANA and ANA MARIA, and "= 'ANA MARIA'" matches ANA
    // MARIA again; the OR keeps that row once, so two rows.
    EXPECT_EQ(q.fetchedCount(), 2);
    // Field names match regardless of case, and after fetchAll the current row is still the first,
    // ANA.
    EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), QStringLiteral("ANA"));

    // A ':' inside a literal or a comment is no parameter.
    q.setSql(QStringLiteral("select ':x' as A from RDB$DATABASE -- :y\n where 1 = :z"));
    // Only :z counts: ':x' sits inside a string literal and :y inside a "--" comment.
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("Z")});
    // Binding a name the statement does not have throws; it is not ignored.
    EXPECT_THROW(q.setParam(QStringLiteral("x"), 1), DbError);
}

TEST_F(ScratchDb, BadLineIndexIsAClearError)
{
    // With no transaction, only the SQL text is set here; the statement has one line, so only
    // index 0 is valid.
    db::Query q;
    q.setSqlLines({QStringLiteral("select 1 from RDB$DATABASE")});
    EXPECT_THROW(q.setSqlLine(3, QStringLiteral("x")), DbError);
    EXPECT_THROW(q.setSqlLine(-1, QStringLiteral("x")), DbError);
    // A refused setSqlLine leaves the text as it was.
    EXPECT_EQ(q.sqlText(), QStringLiteral("select 1 from RDB$DATABASE"));
}

TEST_F(ScratchDb, TypedValuesRoundTripWithNulls)
{
    db::Transaction tr(&database);
    db::Query ins(&tr);
    // "returning ID" lets execSql hand back the new key through field().
    ins.setSql(QStringLiteral("insert into T (NOME, FIXO, VALOR, PRECO, GRANDE, DATA, MOMENTO, HORA, MEMO, FOTO)"
                              " values (:nome, :fixo, :valor, :preco, :grande, :data, :momento, :hora, :memo, :foto)"
                              " returning ID"));
    QByteArray photo;
    // 100000 bytes from i * 7 cut to a char, so the blob is large and covers the byte range.
    for (int i = 0; i < 100000; ++i)
        photo.append(char(i * 7));
    const QString memo = QStringLiteral("Linha 1 com acentuação: ÇÃÉ\nLinha 2 – “aspas”");
    ins.setParam(QStringLiteral("nome"), QStringLiteral("D'ÁVILA"));
    ins.setParam(QStringLiteral("fixo"), QStringLiteral("AB"));
    ins.setParam(QStringLiteral("valor"), 12.5);
    // PRECO is bound from a string and read back as a Float (see the check on its dataType).
    ins.setParam(QStringLiteral("preco"), QStringLiteral("1234.56"));
    // 9000000000 is above 2147483647, so it only fits a 64-bit value.
    ins.setParam(QStringLiteral("grande"), qint64(9000000000LL));
    ins.setParam(QStringLiteral("data"), QDate(1900, 1, 1));
    ins.setParam(QStringLiteral("momento"), QDateTime(QDate(2020, 3, 15), QTime(14, 30, 5)));
    ins.setParam(QStringLiteral("hora"), QTime(8, 15));
    ins.setParam(QStringLiteral("memo"), memo);
    ins.setParam(QStringLiteral("foto"), photo);
    ins.execSql();
    const int id = ins.field(QStringLiteral("ID")).asInteger();
    EXPECT_GT(id, 0);
    // The same prepared insert runs again with every parameter set to a null QVariant, which
    // stores a row of NULLs.
    ins.setParam(QStringLiteral("nome"), QVariant());
    for (const char *n : {"fixo", "valor", "preco", "grande", "data", "momento", "hora", "memo", "foto"})
        ins.setParam(QString::fromLatin1(n), QVariant());
    ins.execSql();
    tr.commit();

    db::Query q(&tr);
    q.setSql(QStringLiteral("select * from T order by ID"));
    q.open();
    // Ordered by ID, the typed row comes first and the NULL row second.
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("D'ÁVILA"));
    EXPECT_EQ(q.field(QStringLiteral("FIXO")).asString(), QStringLiteral("AB"));  // CHAR padding trimmed
    // The column size is 5 even though the padded value reads back as "AB".
    EXPECT_EQ(q.field(QStringLiteral("FIXO")).size(), 5);
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("VALOR")).asFloat(), 12.5);
    // asString formats numbers with a comma (12.5 gives "12,5") and dates as dd/MM/yyyy, with
    // hh:mm:ss for timestamps.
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
    // ATIVO is not among the inserted columns, yet it reads "S".
    EXPECT_EQ(q.field(QStringLiteral("ATIVO")).asString(), QStringLiteral("S"));

    q.next();
    for (const char *n : {"NOME", "FIXO", "VALOR", "PRECO", "GRANDE", "DATA", "MOMENTO", "HORA", "MEMO", "FOTO"}) {
        const db::Field f = q.field(QString::fromLatin1(n));
        // Every type reads a NULL as an empty string, 0, and an invalid date-time.
        EXPECT_TRUE(f.isNull()) << n;
        EXPECT_EQ(f.asString(), QString()) << n;
        EXPECT_EQ(f.asInteger(), 0) << n;
        EXPECT_FALSE(f.asDateTime().isValid()) << n;
    }
    // An unknown field name throws instead of giving a null field.
    EXPECT_THROW(q.field(QStringLiteral("NO_SUCH_FIELD")), DbError);
}

TEST_F(ScratchDb, NavigationOverTheRowBuffer)
{
    insertNames({"A", "B", "C"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    int scrolls = 0, opens = 0;
    // Opening fires afterOpen once and afterScroll once, for landing on the first row.
    q.afterOpen = [&](db::Query &) { ++opens; };
    q.afterScroll = [&](db::Query &) { ++scrolls; };
    q.setSql(QStringLiteral("select NOME from T order by NOME"));
    q.open();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    // Record numbers start at 1.
    EXPECT_EQ(q.recNo(), 1);

    QStringList seen;
    // next() on the last row only sets eof, so the loop ends with recNo still 3.
    while (!q.eof()) {
        seen << q.field(QStringLiteral("NOME")).asString();
        q.next();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(q.recNo(), 3);  // Next at the end does not move

    q.prior();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("B"));
    q.first();
    // prior() on row 1 sets bof and stays on row 1.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    q.last();
    // last() also sets eof.
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 3);

    // Out-of-range numbers are clamped, not refused: 99 goes to 3 and 0 goes to 1.
    EXPECT_TRUE(q.setRecNo(99));  // clamped
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_TRUE(q.setRecNo(0));
    EXPECT_EQ(q.recNo(), 1);

    EXPECT_TRUE(q.locate(QStringLiteral("NOME"), QStringLiteral("b"), db::LocateCaseInsensitive));
    EXPECT_EQ(q.recNo(), 2);
    // Without the case-insensitive flag, "b" does not match "B".
    EXPECT_FALSE(q.locate(QStringLiteral("NOME"), QStringLiteral("b")));
    EXPECT_EQ(q.recNo(), 2);  // a failed locate does not move
    // A field the query lacks has no value in any row.
    EXPECT_FALSE(q.valueAt(0, q.fieldIndex(QStringLiteral("SOBRENOME"))).isValid());

    q.close();
    // An empty result reads as eof with recNo 0 and NULL fields, and setRecNo(1) returns false.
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
    // Rows are N0 to N4999; the query below expects IDs 1 to 5000 in that order.
    database.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 5000) do begin"
        " insert into T (NOME) values ('N' || :i); i = i + 1; end end"));
    db::Query q(&tr);
    q.setSql(QStringLiteral("select ID, NOME from T order by ID"));
    q.open();
    // open reads only the first row.
    EXPECT_EQ(q.fetchedCount(), 1);
    EXPECT_FALSE(q.allFetched());
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), 100));
    // locate reads only as far as the match, so row 100 leaves exactly 100 rows fetched.
    EXPECT_EQ(q.fetchedCount(), 100);
    q.last();
    EXPECT_EQ(q.recNo(), 5000);
    EXPECT_TRUE(q.allFetched());
    // last() reads the rest; the 5000th row holds i = 4999.
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("N4999"));
}

TEST_F(ScratchDb, CalculatedFieldsAndMetadataSurviveReopen)
{
    insertNames({"ANA", "BIA"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select ID, NOME from T order by ID"));
    // The calculated field is declared before open, and onCalcFields fills it for each row from
    // that row's NOME.
    q.addCalculatedField(QStringLiteral("ROTULO"));
    q.onCalcFields = [](db::Query &self) {
        self.setCalcValue(QStringLiteral("ROTULO"), self.field(QStringLiteral("NOME")).asString() + QStringLiteral("!"));
    };
    // Metadata set before open, by a name in either case, survives close and reopen.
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
    // ID is hidden, so the model shows NOME and ROTULO, with NOME headed by its displayLabel.
    ASSERT_EQ(model.columnCount(), 2);  // ID hidden: NOME and ROTULO
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // The model pulls rows from the query until canFetchMore reports none left.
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
    // An update returns no rows, so open refuses it; execSql runs it and touches no row, since 1 =
    // 0.
    EXPECT_THROW(q.open(), DbError);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 0);
    q.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
    // An unknown table is reported at open.
    EXPECT_THROW(q.open(), DbError);
}

// Text typed by a user reaches the database whole or not at all: the tests
// below search with it and store it. This value is as long as T.NOME allows
// and holds both wildcards.
static QString sixtyWithWildcards()
{
    // 58 'A's plus "%_" makes 60 characters.
    return QString(58, QLatin1Char('A')) + QStringLiteral("%_");
}

// A pattern longer than its column (wildcards and escapes included) still
// searches.
TEST_F(ScratchDb, TypedPatternsLongerThanTheirColumnStillSearch)
{
    const QString sessenta = sixtyWithWildcards();
    // insertNames takes char pointers, so the name is stored through its Latin-1 bytes.
    const QByteArray gravado = sessenta.toLatin1();
    insertNames({"OUTRO", gravado.constData()});
    auto escapado = [](QString s) {
        // '!' is doubled first, so the escapes added next for '%' and '_' are not doubled again.
        s.replace(QLatin1Char('!'), QStringLiteral("!!"));
        s.replace(QLatin1Char('%'), QStringLiteral("!%"));
        s.replace(QLatin1Char('_'), QStringLiteral("!_"));
        return s;
    };
    struct Busca
    {
        const char *nome;
        QString sql;
        QString padrao;
        int achados;
    };
    // Pattern lengths: 1 + 57 + 4 + 1 = 63 and 1 + 58 + 4 + 1 = 64, both past the 60-character
    // column, each matching only the long name; 72, 61 and 61 characters match nothing.
    const Busca buscas[] = {
        {"contains, 59 typed characters and escapes", QStringLiteral("select count(*) from T where NOME like :p escape '!'"),
         QLatin1Char('%') + escapado(sessenta.mid(1)) + QLatin1Char('%'), 1},
        {"contains, the whole name escaped", QStringLiteral("select count(*) from T where NOME LIKE :p ESCAPE '!'"),
         QLatin1Char('%') + escapado(sessenta) + QLatin1Char('%'), 1},
        {"longer than any name: no row", QStringLiteral("select count(*) from T where NOME like :p"),
         QLatin1Char('%') + QString(70, QLatin1Char('A')) + QLatin1Char('%'), 0},
        {"containing", QStringLiteral("select count(*) from T where NOME containing :p"), QString(61, QLatin1Char('a')), 0},
        {"starting with", QStringLiteral("select count(*) from T where NOME starting with :p"), sessenta + QStringLiteral("X"), 0},
    };
    for (const Busca &b : buscas) {
        SCOPED_TRACE(b.nome);
        db::Transaction tr(&database);
        db::Query q(&tr);
        q.setSql(b.sql);
        q.setParam(QStringLiteral("p"), b.padrao);
        // A parameter longer than its column must neither fail at open nor be cut short.
        ASSERT_NO_THROW(q.open());
        // field(0) reads the count by position.
        EXPECT_EQ(q.field(0).asInteger(), b.achados);
    }
}

// A value longer than its column, or with characters the database cannot
// hold, is refused with a message in words, never stored cut or as "?".
TEST_F(ScratchDb, TypedValuesAreStoredWholeOrRefusedInWords)
{
    const QString sessenta = sixtyWithWildcards();
    struct Gravacao
    {
        const char *nome;
        QString coluna;
        QString valor;
        QString mensagem;  // empty: stored as given
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // An empty message means the value is expected to be stored and read back unchanged.
    const Gravacao gravacoes[] = {
        {"61 characters", QStringLiteral("NOME"), sessenta + QStringLiteral("B"),
         QStringLiteral("Texto longo demais: 61 caracteres, e o campo aceita no máximo 60.")},
        {"60 characters and trailing blanks", QStringLiteral("NOME"), QString(60, QLatin1Char('C')) + QStringLiteral("   "), {}},
        {"an emoji in a name", QStringLiteral("NOME"), QStringLiteral("JOSÉ ") + emoji + QStringLiteral(" Ω ") + emoji,
         QStringLiteral("O banco de dados não aceita estes caracteres: ") + emoji + QStringLiteral(" Ω")},
        {"an emoji in a memo", QStringLiteral("MEMO"), QStringLiteral("retorno ") + emoji,
         QStringLiteral("O banco de dados não aceita estes caracteres: ") + emoji},
        {"Windows-1252 text", QStringLiteral("MEMO"), QStringLiteral("“ÇÃO” € …"), {}},
    };
    for (const Gravacao &g : gravacoes) {
        SCOPED_TRACE(g.nome);
        db::Transaction tr(&database);
        db::Query q(&tr);
        // The column name goes into the SQL text; only the value is a parameter.
        q.setSql(QStringLiteral("insert into T (%1) values (:v) returning ID").arg(g.coluna));
        q.setParam(QStringLiteral("v"), g.valor);
        if (g.mensagem.isEmpty()) {
            ASSERT_NO_THROW(q.execSql());
            const int id = q.field(0).asInteger();
            q.close();
            db::Query le(&tr);
            le.setSql(QStringLiteral("select %1 from T where ID = %2").arg(g.coluna).arg(id));
            le.open();
            // For NOME the three trailing blanks are not expected back, so 63 characters with
            // blanks fit a 60-character column.
            EXPECT_EQ(le.field(0).asString(), g.coluna == QLatin1String("NOME") ? g.valor.trimmed() : g.valor);
        } else {
            try {
                q.execSql();
                ADD_FAILURE() << "stored";
            } catch (const DbError &e) {
                EXPECT_EQ(e.message(), g.mensagem);
                // A refused value is never reported as a lost connection.
                EXPECT_FALSE(e.isConnectionLost());
            }
        }
        // Each case is rolled back, so no case sees another's row.
        tr.rollback();
    }
}

TEST_F(ScratchDb, ARowTheEngineFailsToProduceEndsTheReadingAndKeepsTheRowsThatCame)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    // n yields i = 1 to 10; 1 / (5 - i) divides by zero at i = 5, after four good rows.
    q.setSql(QStringLiteral(
        "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 10) "
        "select i, 1 / (5 - i) as X from n order by i"));
    q.open();
    // last() reads on until the engine fails on row 5 and throws.
    EXPECT_THROW(q.last(), DbError);
    // Asked again, the broken cursor is not: the reading is over.
    EXPECT_TRUE(q.allFetched());
    // The four rows read before the failure stay, and the reading counts as complete.
    EXPECT_EQ(q.fetchedCount(), 4);
    EXPECT_NO_THROW(q.last());
    EXPECT_EQ(q.recNo(), 4);
    EXPECT_EQ(q.field(QStringLiteral("I")).asInteger(), 4);
}

// A query opened with its first rows left unread: the rows from the split on
// come at once with their own record numbers; the rows above are read, by
// the query's own statement, the first time one of them is looked at, and
// the whole reads as the plain statement would (NULLs first, calculated
// fields and blobs included); a row deleted above before they are read
// brings the row after them once more, never an empty one.
TEST_F(ScratchDb, AQueryOpenedSkippingReadsItsFirstRowsOnlyWhenOneIsLookedAt)
{
    // IDs ascend with i: names 0 to 2 are NULL and the rest are N0003 to N2999, so sorted by NOME
    // with NULLs first, the zero-based row k holds N and k padded to four digits.
    database.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 3000) do begin"
        " insert into T (NOME, MEMO) values (case when :i < 3 then null else 'N' || lpad(:i, 4, '0') end, 'M' || :i);"
        " i = i + 1; end end"));
    db::Transaction tr(&database);
    const QStringList lines{QStringLiteral("select ID, NOME, MEMO from T"), QStringLiteral("where ID > 0"),
                            QStringLiteral("order by NOME")};
    QStringList rest = lines;
    // Only rows at or after the split name are selected.
    rest[1] += QStringLiteral(" and NOME >= :inicio");
    auto rotulo = [](db::Query &self) {
        self.setCalcValue(QStringLiteral("ROTULO"), self.field(QStringLiteral("NOME")).asString() + QStringLiteral("!"));
    };

    // plain is opened in the usual way and fully read, for comparison.
    db::Query plain(&tr);
    plain.setSqlLines(lines);
    plain.addCalculatedField(QStringLiteral("ROTULO"));
    plain.onCalcFields = rotulo;
    plain.open();
    plain.fetchAll();

    db::Query q(&tr);
    q.setSqlLines(lines);
    q.addCalculatedField(QStringLiteral("ROTULO"));
    q.onCalcFields = rotulo;
    q.openSkipping(2003, rest, {{QStringLiteral("inicio"), QStringLiteral("N2003")}});
    EXPECT_EQ(q.unreadCount(), 2003);
    // Skipping 2003 rows (zero-based 0 to 2002) puts the query on record 2004, which holds N2003.
    EXPECT_EQ(q.recNo(), 2004);
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("N2003"));
    EXPECT_EQ(q.field(QStringLiteral("MEMO")).asString(), QStringLiteral("M2003"));
    EXPECT_EQ(q.field(QStringLiteral("ROTULO")).asString(), QStringLiteral("N2003!"));
    // Fewer than 2303 rows counted, so the skipped rows were not read.
    EXPECT_LT(q.fetchedCount(), 2003 + 300);
    EXPECT_EQ(q.sqlLines(), lines);  // its own statement stays the whole list
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("N2004"));
    EXPECT_EQ(q.unreadCount(), 2003);  // rows below are read without those above

    // A grid painting a row above reads them all, once.
    EXPECT_EQ(q.valueAt(1500, q.fieldIndex(QStringLiteral("NOME"))).toString(), QStringLiteral("N1500"));
    EXPECT_EQ(q.unreadCount(), 0);
    q.fetchAll();
    ASSERT_EQ(q.fetchedCount(), plain.fetchedCount());
    // Every row, including MEMO blobs and the calculated ROTULO, must match the plain query.
    for (int r = 0; r < plain.fetchedCount(); ++r)
        for (const char *f : {"ID", "NOME", "MEMO", "ROTULO"}) {
            const int c = plain.fieldIndex(QString::fromLatin1(f));
            ASSERT_EQ(q.valueAt(r, c), plain.valueAt(r, c)) << "row " << r << ", " << f;
        }

    // Deleted at another workstation before the rows above are read.
    q.openSkipping(2003, rest, {{QStringLiteral("inicio"), QStringLiteral("N2003")}});
    {
        db::Transaction other(&database);
        db::Query del(&other);
        del.setSql(QStringLiteral("delete from T where NOME = 'N0010'"));
        del.execSql();
        // N0010 is deleted and committed before any row above the split is read.
        other.commit();
    }
    q.first();
    EXPECT_TRUE(q.field(QStringLiteral("NOME")).isNull());  // the NULL names come first
    // N0011 moves up to index 10, so index 2002 now holds N2003, which appears again at 2003 from
    // the rest.
    EXPECT_EQ(q.valueAt(10, q.fieldIndex(QStringLiteral("NOME"))).toString(), QStringLiteral("N0011"));
    EXPECT_EQ(q.valueAt(2002, q.fieldIndex(QStringLiteral("NOME"))).toString(), QStringLiteral("N2003"));
    EXPECT_EQ(q.valueAt(2003, q.fieldIndex(QStringLiteral("NOME"))).toString(), QStringLiteral("N2003"));

    // A rest that yields nothing: the query stands on the last row above it.
    q.openSkipping(2999, rest, {{QStringLiteral("inicio"), QStringLiteral("Z")}});
    EXPECT_EQ(q.recNo(), 2999);
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("N2999"));
}
