// The Vorn link: patients and report headers written to Vorn's own dialect-1
// database with the keys Vorn gave them, headers deleted, exam numbers, the
// viewer started with an argument list, and the connection at start-up.
#include "patients/dmvorn.h"
#include "core/session/sessao.h"
#include "core/shell/startup.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/responder.h"
#include "tests/support/testenv.h"
#include "tests/support/vornenv.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh Vorn database in its own temporary folder, a TDmVorn configured and
// connected to it and published as DmVorn, and a second connection `outro` that plays another
// workstation. Reads through `outro` see only what the module has committed.
class VornTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = testenv::freshVornDatabase(dir.path());
        vorn = std::make_unique<TDmVorn>();
        DmVorn = vorn.get();
        // The lines are database path, empty user and password; the last test shows an empty user
        // falls back to sysdba.
        vorn->Configura({path, QString(), testenv::kVornPassword}, QStringLiteral("outra"));
        ASSERT_TRUE(vorn->Conecta());
        // Opened after the module connects, on the same file, so its reads and writes come from
        // outside the module's transactions.
        outro = testenv::vornConnection(path);
    }

    void TearDown() override
    {
        // The outside connection closes before the module, and the global is nulled once the
        // module is gone.
        outro.reset();
        vorn.reset();
        DmVorn = nullptr;
    }

    // Runs a statement on Vorn's database as another workstation, committed.
    void exec(const QString &sql) { outro->executeImmediate(sql); }

    // The columns of one row as Vorn sees it now (empty when absent).
    QVariantMap row(const QString &sql)
    {
        // Each call runs and commits its own transaction, so the next call sees rows committed
        // since.
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(sql);
        q.open();
        QVariantMap out;
        // No row leaves the map empty, which scalar turns into an invalid QVariant.
        if (!q.isEmpty())
            for (int i = 0; i < q.fieldCount(); ++i)
                out.insert(q.field(i).fieldName(), q.field(i).value());
        q.close();
        tr.commit();
        return out;
    }
    // Meant for one-column queries: QVariantMap orders by column name, so first() is the selected
    // column only when there is just one.
    QVariant scalar(const QString &sql) { return row(sql).isEmpty() ? QVariant() : row(sql).first(); }

    // A code of -1 inserts; an existing code updates that row. The returned value is Vorn's key
    // for the row. The birth date is text in dd/MM/yyyy.
    int paciente(int codigo, const QString &nome, const QString &nascimento = QString(),
                 const QString &registro = QStringLiteral("42"))
    {
        return vorn->insere_altera_paciente(codigo, registro, nome, QStringLiteral("RUA A, 1"), QStringLiteral("CENTRO"),
                                            QStringLiteral("CURITIBA"), QStringLiteral("PR"), QStringLiteral("80000-000"),
                                            QStringLiteral("(41)33334444"), QStringLiteral("CASADO"),
                                            QStringLiteral("PROFESSOR"), QStringLiteral("B"), QStringLiteral("UNIMED"),
                                            QString(), QStringLiteral("PONTA GROSSA"), QStringLiteral("F"), nascimento,
                                            QStringLiteral("a@b.com"), QString(), QStringLiteral("N"));
    }

    int laudo(int codigo, int codPaciente, const QString &exame = QStringLiteral("ECOCARDIOGRAMA"),
              const QString &crm = QStringLiteral("1234"))
    {
        // Every header written here has the date 14/12/2026, the time 08:30 and the insurer UNIMED
        // unless a test writes its own.
        return vorn->insere_altera_laudo(codigo, crm, codPaciente, QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                                         QStringLiteral("08:30"), exame, QStringLiteral("UNIMED"));
    }

    // Declared before the connections, so the folder holding the database file is removed only
    // after both have closed.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDmVorn> vorn;
    std::unique_ptr<db::Database> outro;
    // Records every message the module shows; tests read it through texts() and shown().
    ScriptedResponder responder;
};

TEST_F(VornTest, APatientIsInsertedWithVornsKeyAndUpdatedInPlace)
{
    const int cod = paciente(-1, QStringLiteral("MARIA DA SILVA"), QStringLiteral("05/03/1980"));
    ASSERT_GT(cod, 0);
    QVariantMap r = row(QStringLiteral("select * from PACIENTES where COD = %1").arg(cod));
    EXPECT_EQ(r.value(QStringLiteral("NOME")).toString(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(r.value(QStringLiteral("NUM_REGISTRO")).toInt(), 42);
    EXPECT_EQ(r.value(QStringLiteral("FONES")).toString(), QStringLiteral("(41)33334444"));
    EXPECT_EQ(r.value(QStringLiteral("NATURALDE")).toString(), QStringLiteral("PONTA GROSSA"));
    EXPECT_EQ(r.value(QStringLiteral("MARCADO")).toString(), QStringLiteral("N"));
    EXPECT_EQ(r.value(QStringLiteral("TRANSMITIR")).toString(), QStringLiteral("S"));
    // "05/03/1980" is read day first, giving 5 March 1980.
    EXPECT_EQ(r.value(QStringLiteral("DATA_NASC")).toDateTime().date(), QDate(1980, 3, 5));
    EXPECT_TRUE(r.value(QStringLiteral("ULTIMA_ALTERACAO")).toDateTime().isValid());
    // After the call the module's transaction is closed, so the row above is already visible from
    // the other connection.
    EXPECT_FALSE(vorn->Trans_Up.active());  // committed

    // Updating with the same code returns that code; an empty birth date clears DATA_NASC to null.
    EXPECT_EQ(paciente(cod, QStringLiteral("MARIA DA SILVA SANTOS"), QString(), QStringLiteral("43")), cod);
    r = row(QStringLiteral("select * from PACIENTES where COD = %1").arg(cod));
    EXPECT_EQ(r.value(QStringLiteral("NOME")).toString(), QStringLiteral("MARIA DA SILVA SANTOS"));
    EXPECT_EQ(r.value(QStringLiteral("NUM_REGISTRO")).toInt(), 43);
    EXPECT_TRUE(r.value(QStringLiteral("DATA_NASC")).isNull());
    // One row in all proves the update did not insert a second patient.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PACIENTES")).toInt(), 1);
}

TEST_F(VornTest, ABirthDateThatIsNotADateIsStoredAsNull)
{
    struct Caso { const char *texto; QDate esperada; };
    // Only day/month/year text that forms a real date is kept: Feb 31, a word, an empty string and
    // the ISO form become null, while the leap day 29/02/2024 is stored.
    const Caso casos[] = {{"", QDate()}, {"31/02/2020", QDate()}, {"ontem", QDate()}, {"1980-03-05", QDate()},
                          {"29/02/2024", QDate(2024, 2, 29)}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const int cod = paciente(-1, QStringLiteral("X"), QString::fromUtf8(c.texto));
        const QVariant v = scalar(QStringLiteral("select DATA_NASC from PACIENTES where COD = %1").arg(cod));
        EXPECT_EQ(v.toDateTime().date(), c.esperada);
        EXPECT_EQ(v.isNull(), !c.esperada.isValid());
    }
}

TEST_F(VornTest, APatientVornNoLongerHoldsIsSentAgainInsteadOfUpdatingNothing)
{
    const int cod = paciente(-1, QStringLiteral("JOSE"));
    // Removed by another workstation, so the module's stored key no longer names a row.
    exec(QStringLiteral("delete from PACIENTES where COD = %1").arg(cod));
    // Both the vanished key and 0 lead to a fresh insert with a new key.
    for (int antigo : {cod, 0}) {
        SCOPED_TRACE(antigo);
        const int novo = paciente(antigo, QStringLiteral("JOSE"));
        EXPECT_NE(novo, antigo);
        EXPECT_EQ(scalar(QStringLiteral("select NOME from PACIENTES where COD = %1").arg(novo)).toString(), QStringLiteral("JOSE"));
    }
}

TEST_F(VornTest, AHomonymCommittedDuringTheInsertIsNeverTakenForTheNewPatient)
{
    // Another transaction commits a patient of the same name, with a higher
    // key, between this insert and its commit.
    exec(QStringLiteral("create trigger PACIENTES_GEMEO for PACIENTES active after insert position 1 as "
                        "begin if (new.OBS is distinct from 'GEMEO') then in autonomous transaction do "
                        "insert into PACIENTES (NOME, OBS) values (new.NOME, 'GEMEO'); end"));
    const int cod = paciente(-1, QStringLiteral("ANA SOUZA"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PACIENTES where NOME = 'ANA SOUZA'")).toInt(), 2);
    // The returned key is below the twin's, so the module did not pick the highest key for that
    // name.
    EXPECT_LT(cod, scalar(QStringLiteral("select max(COD) from PACIENTES where NOME = 'ANA SOUZA'")).toInt());
    // The row returned has no OBS, so it is the program's own insert, not the twin.
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(OBS, '') from PACIENTES where COD = %1").arg(cod)).toString(), QString());
}

TEST_F(VornTest, AReportOfTheSamePatientCommittedMeanwhileIsNeverTakenForTheNewHeader)
{
    const int pac = paciente(-1, QStringLiteral("ANA SOUZA"));
    // Same race for headers: the twin has exam 'OUTRO'. The `<>` test works on the program's
    // header because OBS is written as an empty string, not null, as the next test checks.
    exec(QStringLiteral("create trigger LAUDOS_GEMEO for LAUDOS active after insert position 1 as "
                        "begin if (new.OBS <> 'GEMEO') then in autonomous transaction do "
                        "insert into LAUDOS (COD_PACIENTE, EXAME, OBS) values (new.COD_PACIENTE, 'OUTRO', 'GEMEO'); end"));
    const int cod = laudo(-1, pac);
    EXPECT_EQ(scalar(QStringLiteral("select EXAME from LAUDOS where COD = %1").arg(cod)).toString(), QStringLiteral("ECOCARDIOGRAMA"));
    EXPECT_LT(cod, scalar(QStringLiteral("select max(COD) from LAUDOS where COD_PACIENTE = %1").arg(pac)).toInt());
}

TEST_F(VornTest, AReportHeaderIsWrittenWithItsFixedValuesAndTheDoctorFoundByCrm)
{
    exec(QStringLiteral("insert into MEDICOS (COD, NOME, CRM) values (7, 'DR CARLOS', '1234')"));
    const int pac = paciente(-1, QStringLiteral("ANA"));
    struct Caso { const char *crm; int medico; };
    // CRM 1234 matches doctor 7; an unknown or empty CRM leaves COD_MEDICO at 0.
    for (const Caso &c : {Caso{"1234", 7}, Caso{"9999", 0}, Caso{"", 0}}) {
        SCOPED_TRACE(c.crm);
        const int cod = laudo(-1, pac, QStringLiteral("HOLTER"), QString::fromLatin1(c.crm));
        const QVariantMap r = row(QStringLiteral("select * from LAUDOS where COD = %1").arg(cod));
        EXPECT_EQ(r.value(QStringLiteral("COD_MEDICO")).toInt(), c.medico);
        EXPECT_EQ(r.value(QStringLiteral("COD_PACIENTE")).toInt(), pac);
        EXPECT_EQ(r.value(QStringLiteral("DATA")).toDateTime().date(), QDate(2026, 12, 14));
        EXPECT_EQ(r.value(QStringLiteral("HORA")).toString(), QStringLiteral("08:30"));
        EXPECT_EQ(r.value(QStringLiteral("EXAME")).toString(), QStringLiteral("HOLTER"));
        EXPECT_EQ(r.value(QStringLiteral("CONVENIO")).toString(), QStringLiteral("UNIMED"));
        EXPECT_EQ(r.value(QStringLiteral("TRANSMITIR")).toString(), QStringLiteral("S"));
        EXPECT_EQ(r.value(QStringLiteral("COD_MODELO")).toInt(), -1);
        for (const char *zero : {"COD_MEDICO_REQUISITANTE", "VALOR_CONVENIO", "VALOR_PACIENTE"})
            EXPECT_EQ(r.value(QString::fromLatin1(zero)).toDouble(), 0.0) << zero;
        // These text columns are written as empty strings, never null.
        for (const char *vazio : {"ANESTESISTA", "APARELHO", "INDICACAO_CLINICA", "PREPARO", "LAUDO", "MEDICACAO",
                                  "ANOTACOES", "OBS", "MATRICULA_CONVENIO"}) {
            EXPECT_FALSE(r.value(QString::fromLatin1(vazio)).isNull()) << vazio;
            EXPECT_EQ(r.value(QString::fromLatin1(vazio)).toString(), QString()) << vazio;
        }
    }
}

TEST_F(VornTest, ExamNumbersContinueFromTheHighestNumberOfAtMostEightDigits)
{
    const int pac = paciente(-1, QStringLiteral("ANA"));
    // With no headers the next number is "0", and the first header takes it.
    EXPECT_EQ(vorn->get_num_exame_sequencial(), QStringLiteral("0"));
    const int primeiro = laudo(-1, pac);
    EXPECT_EQ(scalar(QStringLiteral("select NUM_EXAME from LAUDOS where COD = %1").arg(primeiro)).toString(), QStringLiteral("0"));
    exec(QStringLiteral("delete from LAUDOS"));
    // An empty number made the whole statement fail before (and every new
    // header got "0"); it is skipped like the other numbers that do not count.
    for (const char *n : {"00000123", "ABC", "123456789", "", "12A", " 99", "-500"})
        exec(QStringLiteral("insert into LAUDOS (NUM_EXAME) values ('%1')").arg(QString::fromLatin1(n)));
    exec(QStringLiteral("insert into LAUDOS (NUM_EXAME) values (null)"));
    EXPECT_EQ(vorn->get_num_exame_sequencial(), QStringLiteral("124"));
    const int cod = laudo(-1, pac);
    // Reading the number reserves nothing: the header takes the same 124, and only then does the
    // next become 125.
    EXPECT_EQ(scalar(QStringLiteral("select NUM_EXAME from LAUDOS where COD = %1").arg(cod)).toString(), QStringLiteral("124"));
    EXPECT_EQ(vorn->get_num_exame_sequencial(), QStringLiteral("125"));
}

TEST_F(VornTest, AnExamNumberThatCannotBeReadIsAFailureNotZero)
{
    // Vorn's table no longer has the column the number is read from.
    exec(QStringLiteral("alter table LAUDOS alter column NUM_EXAME to NUMERO"));
    EXPECT_THROW(vorn->get_num_exame_sequencial(), db::DbError);
    const int pac = paciente(-1, QStringLiteral("ANA"));
    // The module turns that failure into EVornError and leaves no header behind.
    EXPECT_THROW(laudo(-1, pac), EVornError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LAUDOS")).toInt(), 0);
}

TEST_F(VornTest, AnUpdatedHeaderKeepsItsNumberAndAMissingOneIsMadeAgain)
{
    const int pac = paciente(-1, QStringLiteral("ANA"));
    exec(QStringLiteral("insert into LAUDOS (NUM_EXAME) values ('500')"));
    const int cod = laudo(-1, pac, QStringLiteral("HOLTER"));
    // Changes from another workstation that an update from this program must keep.
    exec(QStringLiteral("update LAUDOS set COD_MODELO = 3, LAUDO = 'TEXTO DO LAUDO' where COD = %1").arg(cod));
    EXPECT_EQ(vorn->insere_altera_laudo(cod, QString(), pac, QDateTime(QDate(2026, 12, 20), QTime()),
                                        QStringLiteral("10:00"), QStringLiteral("MAPA"), QStringLiteral("PARTICULAR")),
              cod);
    QVariantMap r = row(QStringLiteral("select * from LAUDOS where COD = %1").arg(cod));
    // The header was first written when the highest number was 500, so it got 501 and keeps it
    // through the update.
    EXPECT_EQ(r.value(QStringLiteral("NUM_EXAME")).toString(), QStringLiteral("501"));
    EXPECT_EQ(r.value(QStringLiteral("COD_MODELO")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("LAUDO")).toString(), QStringLiteral("TEXTO DO LAUDO"));
    EXPECT_EQ(r.value(QStringLiteral("EXAME")).toString(), QStringLiteral("MAPA"));
    EXPECT_EQ(r.value(QStringLiteral("HORA")).toString(), QStringLiteral("10:00"));
    EXPECT_EQ(r.value(QStringLiteral("DATA")).toDateTime().date(), QDate(2026, 12, 20));

    // Deleted in Vorn meanwhile: a new header with a new number, not a
    // success that changed nothing.
    exec(QStringLiteral("delete from LAUDOS where COD = %1").arg(cod));
    // Updating a header Vorn no longer holds inserts a new one. The "500" row is still the
    // highest, so the number is again 501.
    const int novo = laudo(cod, pac, QStringLiteral("HOLTER"));
    EXPECT_NE(novo, cod);
    r = row(QStringLiteral("select * from LAUDOS where COD = %1").arg(novo));
    EXPECT_EQ(r.value(QStringLiteral("EXAME")).toString(), QStringLiteral("HOLTER"));
    EXPECT_EQ(r.value(QStringLiteral("NUM_EXAME")).toString(), QStringLiteral("501"));
}

TEST_F(VornTest, AFailedStepIsRolledBackAndThrownAndTheNextOneWorks)
{
    const int pac = paciente(-1, QStringLiteral("ANA"));
    const int antes = scalar(QStringLiteral("select count(*) from LAUDOS")).toInt();
    // The exam name is longer than Vorn's column.
    EXPECT_THROW(laudo(-1, pac, QString(80, QLatin1Char('X'))), EVornError);
    // The failure rolled back and closed the transaction, leaving the header count unchanged.
    EXPECT_FALSE(vorn->Trans_Up.active());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LAUDOS")).toInt(), antes);
    try {
        paciente(-1, QStringLiteral("ANA"), QString(), QStringLiteral("12A"));
        ADD_FAILURE() << "a registration number that is not a number was accepted";
    } catch (const EVornError &e) {
        // The refusal names the rejected value, and no second patient is written.
        EXPECT_TRUE(e.message().contains(QStringLiteral("12A")));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PACIENTES")).toInt(), 1);
    // After two failures the module still writes normally.
    EXPECT_GT(laudo(-1, pac), 0);
    // A patient whose update fails keeps its former row.
    EXPECT_THROW(paciente(pac, QString(70, QLatin1Char('N'))), EVornError);
    EXPECT_EQ(scalar(QStringLiteral("select NOME from PACIENTES where COD = %1").arg(pac)).toString(), QStringLiteral("ANA"));
}

TEST_F(VornTest, DeletingAHeaderRemovesThatHeaderOnly)
{
    const int pac = paciente(-1, QStringLiteral("ANA"));
    const int a = laudo(-1, pac), b = laudo(-1, pac);
    vorn->del_laudo(a);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LAUDOS where COD = %1").arg(a)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LAUDOS where COD = %1").arg(b)).toInt(), 1);
    // Deleting a missing key or -1 changes nothing and shows no message.
    vorn->del_laudo(a);  // no longer there: nothing happens
    vorn->del_laudo(-1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LAUDOS")).toInt(), 1);
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(VornTest, TheViewerGetsTheReportCodeAsItsOnlyArgumentWithoutAShell)
{
    // A folder name a shell would split and run.
    const QString pasta = dir.path() + QStringLiteral("/Pasta do programa; touch injetado");
    ASSERT_TRUE(QDir().mkpath(pasta));
    Session::Define_Pasta_Programa(pasta);
    testenv::installFakeViewer(pasta);
    EXPECT_TRUE(vorn->Abre_Visualizador(4711));
    // The viewer receives exactly one argument, the report code, and neither "touch" nor
    // "injetado" is created.
    EXPECT_EQ(testenv::fakeViewerArguments(pasta), QStringList{QStringLiteral("4711")});
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/touch")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("injetado"))));
    EXPECT_TRUE(responder.shown().isEmpty());

    QFile::remove(pasta + QStringLiteral("/vorn_visualizador.exe"));
    // Without the viewer's executable the call returns false and shows one Custom message.
    EXPECT_FALSE(vorn->Abre_Visualizador(4711));
    ASSERT_EQ(responder.texts(), QStringList{QStringLiteral("Visualizador de laudos não encontrado.")});
    EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Custom);
}

TEST_F(VornTest, TheDatabaseAndUserComeFromTheVornSettingsWithSysdbaAsDefault)
{
    struct Caso { const char *nome; QStringList linhas; QString usuario; };
    // Spaces around the path and user are trimmed; a missing or empty user line falls back to
    // sysdba.
    const Caso casos[] = {
        {"só a base", {QStringLiteral(" ") + path + QStringLiteral(" ")}, QStringLiteral("sysdba")},
        {"usuário e senha", {path, QStringLiteral(" VORN "), QStringLiteral("s3")}, QStringLiteral("VORN")},
        {"usuário vazio", {path, QString(), QStringLiteral("s3")}, QStringLiteral("sysdba")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A module separate from the fixture's, configured from each case's lines alone.
        TDmVorn d;
        d.Configura(c.linhas, QStringLiteral("principal"));
        EXPECT_EQ(d.Db.userName(), c.usuario);
        ASSERT_TRUE(d.Conecta());
        EXPECT_EQ(d.Db.databaseName(), path);
    }
}

} // namespace
