// The users' data module: writer, administrator rule, passwords, delete.
#include "usersfixture.h"
#include "platform/db/dberror.h"
#include "platform/crypto/password.h"

namespace {

using UsersData = UsersDbTest;

// Each case expects true only when some user other than the one asked about, with a key above
// zero, is marked "S". Example: in "the only administrator" ANA is asked and only she has "S", so
// the answer is false. In "another administrator exists" BIA still has "S", so it is true.
TEST_F(UsersData, AdministratorRuleCountsOnlyOtherRealAdministrators)
{
    // Each case builds the users, then asks the rule for one of them
    // (-1: a user not written yet, as when the first user is created).
    struct Case
    {
        const char *name;
        // Pairs of user name and ADMINISTRADOR flag, written in this order by addUser.
        QList<QPair<QString, QString>> users;  // name, ADMINISTRADOR
        bool seedAdmin;                        // seed row -1 marked "S"
        // -1 is passed through unchanged; any other value picks the key that addUser returned for
        // that position.
        int ask;                               // index into users, or -1
        bool expected;
    };
    // The last two cases mark the seed row "S" and still expect false, so the seed row -1 must
    // never count as an administrator.
    const QList<Case> cases{
        {"first user of an empty system", {}, false, -1, false},
        {"the only administrator", {{"ANA", "S"}, {"BIA", "N"}}, false, 0, false},
        {"another administrator exists", {{"ANA", "S"}, {"BIA", "S"}}, false, 0, true},
        {"a non-administrator while one exists", {{"ANA", "S"}, {"BIA", "N"}}, false, 1, true},
        {"a seed row with S does not count", {{"ANA", "S"}}, true, 0, false},
        {"seed with S and nobody real", {}, true, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only rows with a positive key are cleared. The seed row -1 stays in place, and no user
        // from an earlier case can turn a later answer true.
        exec(QStringLiteral("delete from usuarios where cod_usuario > 0"));
        // The seed flag is set explicitly in every case. A case with seedAdmin true would
        // otherwise leave "S" on row -1 for the cases after it.
        exec(QStringLiteral("update usuarios set administrador = '%1' where cod_usuario = -1")
                 .arg(c.seedAdmin ? QStringLiteral("S") : QStringLiteral("N")));
        // Keys are appended in the same order as c.users, so c.ask indexes them directly.
        QList<int> keys;
        for (const auto &u : c.users)
            keys << addUser(u.first, QStringLiteral("M"), u.second);
        // With ask -1 the rule is asked about a key that belongs to no real user, so every real
        // administrator counts.
        EXPECT_EQ(DmUsuarios->existe_administrador(c.ask < 0 ? -1 : keys.at(c.ask)), c.expected);
    }
}

// Each case alters or deletes the first user with nothing checked beforehand. It expects the rule
// message only when no other user marked "S" would remain.
TEST_F(UsersData, TheWriterAndTheDeleteKeepTheLastAdministratorWhateverTheScreenChecked)
{
    // The screens check the rule first; the writer and the delete check it
    // again on what is committed when they write. Each case alters (takes the
    // right away) or deletes the first user.
    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> users;  // name, ADMINISTRADOR
        bool deletes;
        bool refused;
    };
    // Example: in the first case ANA is the only "S". Taking her right away would leave none, so
    // the write is refused and her flag stays "S". In the second case BIA keeps "S", so ANA ends
    // as "N".
    const QList<Case> cases{
        {"the last administrator loses the right", {{"ANA", "S"}, {"BIA", "N"}}, false, true},
        {"another administrator remains", {{"ANA", "S"}, {"BIA", "S"}}, false, false},
        {"a system with no administrator keeps its users editable", {{"ANA", "N"}}, false, false},
        {"the last administrator is deleted", {{"ANA", "S"}, {"BIA", "N"}}, true, true},
        {"an administrator is deleted while another remains", {{"ANA", "S"}, {"BIA", "S"}}, true, false},
    };
    // The exact message the writer and the delete raise when the rule refuses.
    const QString regra = QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows from the previous case are removed, so only this case's users decide the rule.
        exec(QStringLiteral("delete from usuarios where cod_usuario > 0"));
        QList<int> keys;
        for (const auto &u : c.users)
            keys << addUser(u.first, QStringLiteral("S"), u.second);
        // ana is always the first user written, and every case acts on her.
        const int ana = keys.first();
        // Her flag before the call, so a refused write can be shown to have changed nothing.
        const QString antes = scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(ana))
                                  .toString();
        // Stays empty when the call does not throw; the expected value for allowed cases is an
        // empty QString.
        QString erro;
        try {
            if (c.deletes)
                DmUsuarios->Exclui_Usuario(ana, nullptr);
            else
                DmUsuarios->Insere_Altera(false, true, true, ana, 0, {}, {}, {}, {}, QStringLiteral("ANA"),
                                          QStringLiteral("S"), {}, QStringLiteral("N"), QStringLiteral("N"),
                                          QStringLiteral("N"));
        } catch (const db::DbError &e) {
            // Only db::DbError is caught. Any other exception fails the test instead of being read
            // as a refusal.
            erro = e.message();
        }
        EXPECT_EQ(erro, c.refused ? regra : QString());
        // Whether the call succeeds or is refused, the shared write transaction must be closed
        // afterwards.
        EXPECT_FALSE(DmDB->Trans_Up.active());
        // For a deleted user the select finds no row, so scalar gives a null QVariant.
        const QVariant depois = scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(ana));
        if (c.refused)
            EXPECT_EQ(depois.toString(), antes);
        else if (c.deletes)
            EXPECT_TRUE(depois.isNull());
        else
            EXPECT_EQ(depois.toString(), QStringLiteral("N"));
    }
}

TEST_F(UsersData, AlteringAUserWhoIsNoAdministratorDoesNotWaitOnTheAdministrators)
{
    // ANA is the administrator whose row the other workstation will hold.
    const int ana = addUser(QStringLiteral("ANA"), QStringLiteral("M"), QStringLiteral("S"));
    const int bia = addUser(QStringLiteral("BIA"), QStringLiteral("S"), QStringLiteral("N"));
    // Another workstation is writing the administrator's row right now.
    testenv::OtherWorkstation outra(path);
    // The update is not committed here (the transaction is rolled back explicitly elsewhere in
    // this file), so ANA's row stays held while BIA is altered.
    outra.execute(QStringLiteral("update usuarios set email = 'ana@x' where cod_usuario = %1").arg(ana));
    // BIA is not an administrator, so the call must return her key without waiting on the held
    // row.
    EXPECT_EQ(DmUsuarios->Insere_Altera(false, true, true, bia, 0, {}, {}, {}, {}, QStringLiteral("BIA SOUZA"),
                                        QStringLiteral("S"), {}, QStringLiteral("N"), QStringLiteral("N"),
                                        QStringLiteral("N")),
              bia);
    // Her new name must actually be committed, not just returned.
    EXPECT_EQ(scalar(QStringLiteral("select nome from usuarios where cod_usuario = %1").arg(bia)).toString(),
              QStringLiteral("BIA SOUZA"));
}

TEST_F(UsersData, OnTheReadOnlyCopyTakingTheRightAwayIsRefusedAsAnyWrite)
{
    const int ana = addUser(QStringLiteral("ANA"), QStringLiteral("S"), QStringLiteral("S"));
    addUser(QStringLiteral("BIA"), QStringLiteral("S"), QStringLiteral("S"));
    // Read-only is switched on for the shared database only for the duration of this call.
    DmDB->Db.setReadOnly(true);
    QString erro;
    try {
        DmUsuarios->Insere_Altera(false, true, true, ana, 0, {}, {}, {}, {}, QStringLiteral("ANA"), QStringLiteral("S"),
                                  {}, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
    } catch (const db::DbError &e) {
        erro = e.message();
    }
    // Read-only is switched off before the checks, so a failed expectation cannot leave later code
    // on a read-only database.
    DmDB->Db.setReadOnly(false);
    // The refusal must carry the read-only message, not the administrator rule message.
    EXPECT_EQ(erro, db::DbError::readOnlyMessage());
    EXPECT_EQ(scalar(QStringLiteral("select administrador from usuarios where cod_usuario = %1").arg(ana)).toString(),
              QStringLiteral("S"));
}

TEST_F(UsersData, InsertTakesItsKeyFromTheInsertNotTheHighestKey)
{
    // Another workstation has written a user with a far higher key.
    auto other = testenv::secondConnection(path);
    // The row with key 1000 is written through a second connection, outside this fixture's
    // transaction.
    other->executeImmediate(QStringLiteral(
        "insert into usuarios (cod_usuario, nome, descricao, administrador) values (1000, 'OUTRO', 'S', 'N')"));
    // The fourth argument is the password written for the new user.
    const int cod = writeUser(QStringLiteral("NOVO"), QStringLiteral("M"), true, QStringLiteral("abc"));
    EXPECT_GT(cod, 0);
    // The new key must not be 1000, the key of the row the other connection wrote.
    EXPECT_NE(cod, 1000);
    EXPECT_EQ(scalar(QStringLiteral("select nome from usuarios where cod_usuario = %1").arg(cod)).toString(),
              QStringLiteral("NOVO"));
    // Insert defaults and the hashed password.
    EXPECT_EQ(scalar(QStringLiteral("select logado || cod_ultimo_modelo || cod_modelo_padrao_exame || "
                                    "cod_modelo_padrao_remedio || cod_modelo_padrao_texto from usuarios where cod_usuario = %1")
                         .arg(cod))
                  .toString(),
              QStringLiteral("N0000"));
    // The concatenation above must read N0000: LOGADO "N" followed by four model codes of 0. The
    // stored password must then be a hash that verifies "abc".
    const QString stored = scalar(QStringLiteral("select senha from usuarios where cod_usuario = %1").arg(cod)).toString();
    EXPECT_TRUE(crypto::isPasswordHash(stored));
    EXPECT_TRUE(crypto::verifyPassword(stored, QStringLiteral("abc")));
    // The doctor lookup was reloaded by the writer.
    ASSERT_TRUE(DmUsuarios->Qy_Medicos.active());
    // The new key must already be in the doctor lookup without reopening it in this test.
    EXPECT_TRUE(DmUsuarios->Qy_Medicos.locate(QStringLiteral("COD_USUARIO"), cod));
}

TEST_F(UsersData, AlterationKeepsOrReplacesThePassword)
{
    const int cod = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, QStringLiteral("um"));
    const QString before = scalar(QStringLiteral("select senha from usuarios where cod_usuario = %1").arg(cod)).toString();
    // Every field but the password and the name is fixed, so each call differs from the last only
    // in those two.
    auto alter = [&](const QString &senha, const QString &nome) {
        return DmUsuarios->Insere_Altera(false, true, true, cod, 150.5, QStringLiteral("123"), senha, QStringLiteral("CRM1"),
                                         QStringLiteral("CLINICA"), nome, QStringLiteral("M"), QStringLiteral("a@b"),
                                         QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("N"));
    };
    // An empty password leaves the stored hash exactly as it was.
    EXPECT_EQ(alter(QString(), QStringLiteral("ANA MARIA")), cod);
    EXPECT_EQ(scalar(QStringLiteral("select senha from usuarios where cod_usuario = %1").arg(cod)).toString(), before);
    // NOME, CRM and the two access flags are joined into one string. The alteration must leave
    // "ANA MARIA|CRM1|SN".
    EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || crm || '|' || acesso_info_adicional || acesso_agendar "
                                    "from usuarios where cod_usuario = %1").arg(cod)).toString(),
              QStringLiteral("ANA MARIA|CRM1|SN"));
    // The consultation value 150.5 must come back as that double.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor_consulta from usuarios where cod_usuario = %1").arg(cod)).toDouble(),
                     150.5);
    // A non-empty password replaces the hash: "dois" now opens and "um" no longer does.
    EXPECT_EQ(alter(QStringLiteral("dois"), QStringLiteral("ANA MARIA")), cod);
    EXPECT_TRUE(DmUsuarios->Confere_Senha(cod, QStringLiteral("dois")));
    EXPECT_FALSE(DmUsuarios->Confere_Senha(cod, QStringLiteral("um")));
    // No key, nothing written.
    EXPECT_EQ(DmUsuarios->Insere_Altera(false, true, true, 0, 0, {}, {}, {}, {}, QStringLiteral("X"), QStringLiteral("S"),
                                        {}, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")),
              -2);
    // The call with key 0 above must return -2 and write no row named X.
    EXPECT_EQ(count(QStringLiteral("usuarios where nome = 'X'")), 0);
    // A password past the limit is refused before anything is written.
    EXPECT_THROW(alter(QString(crypto::MaxPasswordLength + 1, QLatin1Char('x')), QStringLiteral("NUNCA")),
                 std::length_error);
    // The over-long password above must throw std::length_error before anything is written, so no
    // row is named NUNCA.
    EXPECT_EQ(count(QStringLiteral("usuarios where nome = 'NUNCA'")), 0);
}

TEST_F(UsersData, PasswordsLegacyRowsAreUpgradedOnce)
{
    // stored is written raw as the legacy password, and a null QVariant writes SQL NULL. typed is
    // what the user enters.
    struct Case { const char *name; QVariant stored; QString typed; bool ok; };
    // Comparison is case-sensitive: "Abc1" does not open with "abc1". Both NULL and empty stored
    // values open only with an empty password.
    const QList<Case> cases{
        {"legacy plain text", QStringLiteral("Abc1"), QStringLiteral("Abc1"), true},
        {"legacy in other letter case", QStringLiteral("Abc1"), QStringLiteral("abc1"), false},
        {"legacy empty", QString(), QString(), true},
        {"legacy NULL", QVariant(), QString(), true},
        {"legacy NULL, typed text", QVariant(), QStringLiteral("x"), false},
        {"legacy word null", QStringLiteral("null"), QStringLiteral("null"), true},
    };
    // n gives each case a distinct user name, U1, U2 and so on.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth addUser argument puts the password column in as-is, bypassing hashing.
        const int cod = addUser(QStringLiteral("U%1").arg(++n), QStringLiteral("S"), QStringLiteral("N"), c.stored);
        EXPECT_EQ(DmUsuarios->Confere_Senha(cod, c.typed), c.ok);
        const QVariant after = scalar(QStringLiteral("select senha from usuarios where cod_usuario = %1").arg(cod));
        // A successful check replaces the legacy value with a hash that still accepts the same
        // text.
        if (c.ok) {
            EXPECT_TRUE(crypto::isPasswordHash(after.toString())) << "upgraded to a hash";
            EXPECT_TRUE(DmUsuarios->Confere_Senha(cod, c.typed)) << "the same password still opens";
        } else {
            // A failed check leaves the column exactly as stored, NULL included.
            EXPECT_EQ(after, c.stored) << "a failed log-in changes nothing";
        }
    }
    // A key with no row returns false and does not throw.
    EXPECT_FALSE(DmUsuarios->Confere_Senha(9999, QString())) << "unknown user";
}

TEST_F(UsersData, PasswordChangeStoresAHashAndNullIsAPassword)
{
    const int cod = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, QStringLiteral("velha"));
    // The word "null" is stored as a hash of that text, so neither an empty password nor "NULL"
    // matches it afterwards.
    DmUsuarios->Altera_Senha(cod, QStringLiteral("null"));
    EXPECT_TRUE(DmUsuarios->Confere_Senha(cod, QStringLiteral("null")));
    EXPECT_FALSE(DmUsuarios->Confere_Senha(cod, QString()));
    EXPECT_FALSE(DmUsuarios->Confere_Senha(cod, QStringLiteral("NULL")));
    // Exactly MaxPasswordLength characters is accepted. One more throws std::length_error.
    const QString longest(crypto::MaxPasswordLength, QLatin1Char('z'));
    DmUsuarios->Altera_Senha(cod, longest);
    EXPECT_TRUE(DmUsuarios->Confere_Senha(cod, longest));
    EXPECT_THROW(DmUsuarios->Altera_Senha(cod, longest + QLatin1Char('z')), std::length_error);
    // The refused change left the previous hash in place.
    EXPECT_TRUE(DmUsuarios->Confere_Senha(cod, longest));
}

TEST_F(UsersData, LoggedFlag)
{
    // A user written by writeUser starts with LOGADO "N".
    const int cod = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true);
    EXPECT_FALSE(DmUsuarios->Logado(cod));
    DmUsuarios->Altera_Logado(cod, true);
    EXPECT_TRUE(DmUsuarios->Logado(cod));
    // Logado reads the LOGADO column, and setting it true stores "S".
    EXPECT_EQ(scalar(QStringLiteral("select logado from usuarios where cod_usuario = %1").arg(cod)).toString(),
              QStringLiteral("S"));
    DmUsuarios->Altera_Logado(cod, false);
    EXPECT_FALSE(DmUsuarios->Logado(cod));
}

// A doctor owning rows in every table the delete touches, and a colleague
// whose rows must survive.
class UserDelete : public UsersDbTest
{
protected:
    // Gives both users one row in each table the delete touches, so each count in rowsOf starts at
    // 1.
    void SetUp() override
    {
        UsersDbTest::SetUp();
        // The doctor is not an administrator and the colleague is, so deleting the doctor never
        // meets the administrator rule.
        doctor = addUser(QStringLiteral("DR CASCATA"), QStringLiteral("M"), QStringLiteral("N"));
        colleague = addUser(QStringLiteral("DR FICA"), QStringLiteral("M"), QStringLiteral("S"));
        for (int who : {doctor, colleague}) {
            const QString w = QString::number(who);
            // o is the other user, so each reminder links both users through cod_usuario and
            // cod_usuario2.
            const QString o = QString::number(who == doctor ? colleague : doctor);
            exec(QStringLiteral("insert into opcoes_agenda (cod_medico, dia, tipo, hora_inicial, min_inicial, hora_final, "
                                "min_final, intervalo) values (%1, 'SEGUNDA-FEIRA', 1, 8, 0, 12, 0, 30)").arg(w));
            exec(QStringLiteral("insert into lembretes (data, cod_usuario, cod_usuario2) values (current_timestamp, %1, %2)")
                     .arg(w, o));
            exec(QStringLiteral("insert into pacientes (nome, cod_medico) values ('PAC %1', %1)").arg(w));
            // The patient just inserted for this user, used as the agenda row's patient.
            const int pac = scalar(QStringLiteral("select max(cod) from pacientes where cod_medico = %1").arg(w)).toInt();
            exec(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (%1, current_timestamp, %2)")
                     .arg(w).arg(pac));
            exec(QStringLiteral("insert into recados_usuarios (cod_usuario, data) values (%1, current_date)").arg(w));
            exec(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela) "
                                "values (current_timestamp, %1, 'INCLUSÃO', 'NOME: X', 'PACIENTES')").arg(w));
        }
    }

    // Rows of `who` in each table the delete touches.
    QList<int> rowsOf(int who)
    {
        const QString w = QString::number(who);
        // The tests compare these eight counts by position: agenda options, reminders sent,
        // reminders received, agenda, patients, messages, logs, user row.
        return {count(QStringLiteral("opcoes_agenda where cod_medico = ") + w),
                count(QStringLiteral("lembretes where cod_usuario = ") + w),
                count(QStringLiteral("lembretes where cod_usuario2 = ") + w),
                count(QStringLiteral("agenda where cod_medico = ") + w),
                count(QStringLiteral("pacientes where cod_medico = ") + w),
                count(QStringLiteral("recados_usuarios where cod_usuario = ") + w),
                count(QStringLiteral("logs where cod_usuario = ") + w),
                count(QStringLiteral("usuarios where cod_usuario = ") + w)};
    }

    int doctor = 0;
    int colleague = 0;
};

TEST_F(UserDelete, RemovesEverythingOfTheUserKeepsTheAuditRows)
{
    // Total audit rows before the delete; the delete must neither add nor remove any.
    const int logsBefore = count(QStringLiteral("logs"));
    EXPECT_TRUE(DmUsuarios->Exclui_Usuario(doctor, nullptr));
    // Everything of the doctor goes but his audit rows, which keep his code.
    EXPECT_EQ(rowsOf(doctor), (QList<int>{0, 0, 0, 0, 0, 0, 1, 0}));
    // The colleague keeps his own rows; the messages he exchanged with the
    // deleted doctor went with the doctor.
    EXPECT_EQ(rowsOf(colleague), (QList<int>{1, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(count(QStringLiteral("logs")), logsBefore);
    // Audit rows keep the deleted doctor's code rather than being moved to row -1.
    EXPECT_EQ(count(QStringLiteral("logs where cod_usuario = -1")), 0);
    // The audit list still shows them.
    DmLogs->Qy_lista.close();
    DmLogs->Qy_lista.open();
    ASSERT_TRUE(DmLogs->Qy_lista.locate(QStringLiteral("COD_USUARIO"), doctor));
    // A code that no longer has a user row is shown under this fixed name.
    EXPECT_EQ(DmLogs->Qy_lista.field(QStringLiteral("NOME")).asString(), QStringLiteral("USUÁRIO EXCLUÍDO"));
    EXPECT_EQ(responder.last(), QStringLiteral("Registro excluído com sucesso."));
}

TEST_F(UserDelete, ARefusedStepLeavesEverythingInPlaceAndIsShown)
{
    // The doctor's patient has a photograph: the database refuses to delete
    // the patient, late in the cascade, after earlier steps already ran.
    const int pac = scalar(QStringLiteral("select max(cod) from pacientes where cod_medico = %1").arg(doctor)).toInt();
    // The photograph references the doctor's patient, so deleting that patient is refused.
    exec(QStringLiteral("insert into fotos (cod_paciente) values (%1)").arg(pac));
    // Counts taken before the delete; after the refusal every one must match.
    const QList<int> before = rowsOf(doctor);
    // The refusal is reported by a false return, not by an exception.
    EXPECT_FALSE(DmUsuarios->Exclui_Usuario(doctor, nullptr));
    EXPECT_EQ(rowsOf(doctor), before);
    EXPECT_EQ(responder.last(), QStringLiteral(
        "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
    EXPECT_FALSE(DmDB->Trans_Up.active()) << "nothing left pending on the shared write transaction";
}

TEST_F(UserDelete, AFailureOfTheUserRowRollsBackTheCascade)
{
    // A reference the cascade does not clear (a procedure the doctor made on
    // the colleague's patient) refuses the user row itself, the last step.
    const int pac = scalar(QStringLiteral("select max(cod) from pacientes where cod_medico = %1").arg(colleague)).toInt();
    // The procedure sits on the colleague's patient, so deleting the doctor's patients does not
    // remove it. The user row then cannot be deleted.
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, cod_medico) values (%1, 1, %2)")
             .arg(pac).arg(doctor));
    const QList<int> before = rowsOf(doctor);
    EXPECT_FALSE(DmUsuarios->Exclui_Usuario(doctor, nullptr));
    // Steps already done in the cascade are undone too, so every count matches the snapshot.
    EXPECT_EQ(rowsOf(doctor), before);
    EXPECT_EQ(responder.last(), QStringLiteral(
        "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
}

TEST_F(UserDelete, ALockHeldByAnotherWorkstationIsReportedAndRolledBack)
{
    // Another workstation is editing the doctor's daily note: the delete meets
    // its lock (nowait) and must neither half-delete nor pretend success.
    testenv::OtherWorkstation other(path);
    // The update holds the doctor's message row until this workstation rolls back.
    other.execute(QStringLiteral("update recados_usuarios set recado = 'x' where cod_usuario = %1").arg(doctor));
    const QList<int> before = rowsOf(doctor);
    // Unlike a refused step, a held lock reaches the caller as a DbError.
    EXPECT_THROW(DmUsuarios->Exclui_Usuario(doctor, nullptr), db::DbError);
    // The other workstation's lock is released before the counts are read.
    other.transaction.rollback();
    EXPECT_EQ(rowsOf(doctor), before);
    // After the exception the shared write transaction must not be left open.
    EXPECT_FALSE(DmDB->Trans_Up.active());
}

} // namespace
