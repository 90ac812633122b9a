/*
 * Builds on testenv::DbTest's practice database, creating the users, options, logs and
 * agenda-options data modules in SetUp and publishing each through its global pointer for code
 * that reads the globals. SetUp also registers three of their queries with FUtil. TearDown
 * destroys the modules in reverse order and nulls every global before the base class tears down.
 * Tests seed users either as raw rows (addUser) or through the program's own writer (writeUser).
 */
#pragma once
// A practice database with the users' data modules on it.
#include "tests/support/testenv.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/shell/dmdb.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QVariant>
#include <memory>

class UsersDbTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        // Runs first, so every module below is built on the database it prepares.
        testenv::DbTest::SetUp();
        usuarios = std::make_unique<TDmUsuarios>();
        // The global only borrows the module owned by `usuarios`; TearDown nulls it after the
        // reset.
        DmUsuarios = usuarios.get();
        opcoes = std::make_unique<TDmOpcoes>();
        DmOpcoes = opcoes.get();
        logs = std::make_unique<TDmLogs>();
        DmLogs = logs.get();
        opcoesAgenda = std::make_unique<TDmOpcoes_Agenda>();
        DmOpcoes_Agenda = opcoesAgenda.get();
        // Both user queries are registered under the same key "usuarios".
        FUtil->SQL_Add_Combo(QStringLiteral("usuarios"), &DmUsuarios->Qy_Usuarios);
        FUtil->SQL_Add_Combo(QStringLiteral("usuarios"), &DmUsuarios->Qy_Medicos);
        FUtil->SQL_Add_Combo(QStringLiteral("opcoes"), &DmOpcoes->Qy_Lista);
    }
    void TearDown() override
    {
        // Destroyed in the reverse order of SetUp; the globals are nulled afterwards so nothing
        // keeps pointing at a freed module.
        opcoesAgenda.reset();
        logs.reset();
        opcoes.reset();
        usuarios.reset();
        DmOpcoes_Agenda = nullptr;
        DmLogs = nullptr;
        DmOpcoes = nullptr;
        DmUsuarios = nullptr;
        testenv::DbTest::TearDown();
    }

    // A user written directly, as a seed or an older version would have.
    int addUser(const QString &nome, const QString &descricao, const QString &admin,
                const QVariant &senhaPlana = QVariant())
    {
        // Bypasses the program's writer: `senha` is stored exactly as given, a default QVariant
        // becomes a null column, and the generated cod_usuario is returned.
        return insertReturningKey(QStringLiteral("insert into usuarios (nome, senha, descricao, administrador) "
                                                 "values (:nome, :senha, :descricao, :admin) returning cod_usuario"),
                                  {{QStringLiteral("nome"), nome},
                                   {QStringLiteral("senha"), senhaPlana},
                                   {QStringLiteral("descricao"), descricao},
                                   {QStringLiteral("admin"), admin}});
    }

    // A user through the program's writer.
    int writeUser(const QString &nome, const QString &descricao, bool admin, const QString &senha = QString())
    {
        // Only name, description, password and admin flag vary; admin becomes "S" or "N" and the
        // other arguments stay fixed.
        return DmUsuarios->Insere_Altera(false, true, false, -1, 0, QString(), senha, QString(), QString(), nome,
                                         descricao, QString(), admin ? QStringLiteral("S") : QStringLiteral("N"),
                                         QStringLiteral("N"), QStringLiteral("N"));
    }

    // These own the modules the global pointers refer to.
    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmOpcoes> opcoes;
    std::unique_ptr<TDmLogs> logs;
    std::unique_ptr<TDmOpcoes_Agenda> opcoesAgenda;
};
