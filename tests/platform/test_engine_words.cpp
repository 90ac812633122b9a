// Every error the engine raises reaches the user in the program's words; the
// engine's own text (English, naming constraints and tables) goes to the log.
#include "dbfixture.h"
#include "platform/db/dberror.h"
#include <functional>

using db::DbError;

namespace {

// Words that only the engine writes.
bool hasEngineWords(const QString &text)
{
    // The check is a case-insensitive substring match, so "error" also catches "Error" and "KEY"
    // catches "key". The list holds the fixture's table names (PAI, FILHO) and its constraint
    // prefixes (FK_, UQ_, CK_), so a message that names a table or constraint fails the test.
    static const char *const words[] = {"violation", "constraint", "FOREIGN", "PRIMARY", "UNIQUE", "KEY", "CHECK",
                                        "truncation", "conversion", "overflow", "validation", "error", "string",
                                        "Operation", "PAI", "FILHO", "FK_", "UQ_", "CK_", "SQL", "attempt", "table"};
    for (const char *w : words)
        if (text.contains(QString::fromLatin1(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// Each test starts from the same schema: a PAI row with ID 1 and a FILHO row pointing at it. The
// cases below are built against that state.
class EngineWords : public ScratchDb
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it provides the `database` that the DDL below
        // executes on.
        ScratchDb::SetUp();
        // FILHO is created after PAI because its foreign key references PAI. NOME is varchar(5),
        // which the too-long case relies on: 'ANA' plus eight X's is 11 characters.
        for (const char *ddl :
             {"create table PAI (ID integer not null primary key, NOME varchar(5) character set ISO8859_1,"
              " IDADE integer, constraint UQ_PAI_NOME unique (NOME), constraint CK_PAI_IDADE check (IDADE >= 0))",
              "create table FILHO (ID integer not null primary key, PAI integer,"
              " constraint FK_FILHO_PAI foreign key (PAI) references PAI (ID))"})
            database.executeImmediate(QString::fromLatin1(ddl));
        // The exception text is the trigger author's own sentence. It is the one case where the
        // engine's text is expected to reach the user unchanged.
        database.executeImmediate(QString::fromUtf8("create exception E_NOME 'Este nome foi recusado.'"));
        // The trigger fires only on update, and only when NOME becomes 'NAO', so inserts and other
        // updates pass it.
        database.executeImmediate(QStringLiteral("create trigger PAI_NOME for PAI before update as begin"
                                                 " if (new.NOME = 'NAO') then exception E_NOME; end"));
        // One parent and one child. The closing check expects 1 * 10 + 1 = 11.
        run(QStringLiteral("insert into PAI (ID, NOME, IDADE) values (1, 'ANA', 30)"));
        run(QStringLiteral("insert into FILHO (ID, PAI) values (1, 1)"));
    }

    // Each statement gets its own transaction, committed only when execSql returns. The closing
    // count relies on a statement that threw leaving nothing committed.
    void run(const QString &sql)
    {
        db::Transaction tr(&database);
        db::Query q(&tr);
        q.setSql(sql);
        q.execSql();
        tr.commit();
    }
};

} // namespace

TEST_F(EngineWords, EveryEngineErrorReadsInTheProgramsWordsAndLogsTheEngines)
{
    struct Caso
    {
        const char *nome;
        QString sql;
        QString mensagem;
        QString motor;  // a piece of the engine's own text, found in the log
        // Checks the classification flags the error carries. Cases with no specific flag only
        // check that a wrong flag is not set.
        std::function<bool(const DbError &)> tipo;
    };
    // For example, the primary-key case inserts a second ID 1 and expects the same unique message
    // as UQ_PAI_NOME. Its engine text is only expected to contain "PAI".
    const Caso casos[] = {
        {"a child pointing at a parent that is gone", QStringLiteral("insert into FILHO (ID, PAI) values (2, 99)"),
         DbError::foreignKeyTargetMessage(), QStringLiteral("FK_FILHO_PAI"),
         [](const DbError &e) { return e.isForeignKeyViolation() && e.isForeignKeyTargetMissing(); }},
        {"a child moved to a parent that is gone", QStringLiteral("update FILHO set PAI = 98 where ID = 1"),
         DbError::foreignKeyTargetMessage(), QStringLiteral("FK_FILHO_PAI"),
         [](const DbError &e) { return e.isForeignKeyTargetMissing(); }},
        {"a parent deleted while a child points at it", QStringLiteral("delete from PAI where ID = 1"),
         DbError::foreignKeyReferencedMessage(), QStringLiteral("FK_FILHO_PAI"),
         [](const DbError &e) { return e.isForeignKeyViolation() && e.isForeignKeyStillReferenced(); }},
        {"a unique key", QStringLiteral("insert into PAI (ID, NOME) values (2, 'ANA')"), DbError::uniqueMessage(),
         QStringLiteral("UQ_PAI_NOME"), [](const DbError &e) { return e.isUniqueViolation(); }},
        {"a primary key", QStringLiteral("insert into PAI (ID, NOME) values (1, 'BIA')"), DbError::uniqueMessage(),
         QStringLiteral("PAI"), [](const DbError &e) { return e.isUniqueViolation(); }},
        {"a check constraint", QStringLiteral("update PAI set IDADE = -1 where ID = 1"),
         QString::fromUtf8("Um valor informado não é aceito neste cadastro; nada foi gravado."),
         QStringLiteral("CK_PAI_IDADE"), [](const DbError &e) { return !e.isUniqueViolation(); }},
        {"a value too long", QStringLiteral("update PAI set NOME = NOME || 'XXXXXXXX' where ID = 1"),
         QString::fromUtf8("Um texto é longo demais para o seu campo; nada foi gravado."),
         QStringLiteral("truncation"), [](const DbError &e) { return !e.isForeignKeyViolation(); }},
        {"a value of the wrong kind", QStringLiteral("update PAI set IDADE = 'doze' where ID = 1"),
         QString::fromUtf8("Um valor não é do tipo que o seu campo aceita; nada foi gravado."),
         QStringLiteral("conversion"), [](const DbError &e) { return !e.isForeignKeyViolation(); }},
        {"a required value left empty", QStringLiteral("insert into PAI (ID) values (null)"),
         QString::fromUtf8("Um campo obrigatório ficou sem valor ou com um valor não aceito; nada foi gravado."),
         QStringLiteral("ID"), [](const DbError &e) { return !e.isUniqueViolation(); }},
        {"a division by zero", QStringLiteral("update PAI set IDADE = IDADE / 0 where ID = 1"),
         QString::fromUtf8("O banco de dados não conseguiu calcular um valor (um número fora da faixa ou uma divisão por "
                         "zero); nada foi gravado."), QStringLiteral("divide by zero"),
         [](const DbError &e) { return !e.isConnectionLost(); }},
        {"an exception the database's own trigger raises, in its author's words",
         QStringLiteral("update PAI set NOME = 'NAO' where ID = 1"), QStringLiteral("Este nome foi recusado."),
         QStringLiteral("E_NOME"), [](const DbError &e) { return !e.isConnectionLost(); }},
        {"anything else (a table that does not exist)", QStringLiteral("delete from NAO_EXISTE"),
         DbError::otherEngineErrorMessage(), QStringLiteral("NAO_EXISTE"),
         [](const DbError &e) { return !e.isConnectionLost(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            // If run returns without throwing, the engine accepted the statement. The case fails,
            // and continue skips the checks that need an error.
            run(c.sql);
            ADD_FAILURE() << "the engine took it";
            continue;
        } catch (const DbError &e) {
            // message() and what() must both carry the program's text. The log text is printed
            // only on failure, to show what the engine said.
            EXPECT_EQ(e.message(), c.mensagem) << e.logText().toStdString();
            EXPECT_EQ(QString::fromUtf8(e.what()), c.mensagem);
            EXPECT_FALSE(hasEngineWords(e.message())) << e.message().toStdString();
            // The engine's own text keeps the constraint, table or error words that the message
            // must not show.
            EXPECT_TRUE(e.engineText().contains(c.motor)) << e.engineText().toStdString();
            // The log must hold the whole engine text, not just a piece of it.
            EXPECT_TRUE(e.logText().contains(e.engineText())) << e.logText().toStdString();
            EXPECT_TRUE(c.tipo(e)) << e.logText().toStdString();
            // A screen that knows better says so, and the log still has the engine's words.
            const DbError tela = e.withMessage(QStringLiteral("O destinatário não existe mais."));
            // withMessage replaces only the message. The codes and the engine's text carry over
            // into the copy's log.
            EXPECT_EQ(tela.message(), QStringLiteral("O destinatário não existe mais."));
            EXPECT_EQ(tela.codes(), e.codes());
            EXPECT_TRUE(tela.logText().contains(c.motor)) << tela.logText().toStdString();
        }
    }
    // Nothing of any of them was written.
    db::Transaction tr(&database);
    db::Query q(&tr);
    // One query gives both counts: parents times 10 plus children. It detects an insert or delete
    // that slipped through, but not a changed value in an update. RDB$DATABASE is Firebird's
    // one-row system table.
    q.setSql(QStringLiteral("select (select count(*) from PAI) * 10 + (select count(*) from FILHO) from RDB$DATABASE"));
    q.open();
    // 11 means one PAI row and one FILHO row remain, exactly as SetUp left them.
    EXPECT_EQ(q.field(0).asInteger(), 11);
}

// A lost connection is still known as one by its codes, or, without any,
// by the engine's text; its message is the program's.
TEST(EngineWordsLost, ALostConnectionIsKnownByItsCodesOrTheEnginesText)
{
    // A network failure text whose words alone must be enough to identify the lost connection.
    const QString texto = QStringLiteral("Unable to complete network request to host \"srv\".\nError writing data");
    const DbError porCodigo = DbError::fromEngine(texto, {335544721L}, -902);  // isc_network_error
    // No codes and a zero SQL code, so isConnectionLost can only decide from the text.
    const DbError porTexto = DbError::fromEngine(texto, {}, 0);
    // Both paths must classify the error the same way, give the program's message, and keep the
    // engine text unchanged.
    for (const DbError *e : {&porCodigo, &porTexto}) {
        EXPECT_TRUE(e->isConnectionLost());
        EXPECT_EQ(e->message(), DbError::connectionLostMessage());
        EXPECT_EQ(e->engineText(), texto);
    }
}
