/*
 * Test fixture that puts the users' screens on top of the users database fixture. SetUp creates
 * the exams module, registers its query, builds a main window, links the users' data to it and
 * resets the agenda state. TearDown deletes the global forms a test may have created, then the
 * window and the exams module, before the base teardown. Helpers log a user in and read a stored
 * password.
 */
#pragma once
// The users' screens over a practice database, with a main window holding
// the logged-user state.
#include "usersfixture.h"
#include "clinical/dmexames.h"
#include "app/liga_usuarios.h"
#include "core/shell/agendastate.h"
#include "core/users/cad_usuarios.h"
#include "core/users/frlogs.h"
#include "core/users/frusuarios.h"
#include "core/users/login.h"
#include "core/users/opcoes.h"
#include "core/shell/principal.h"
#include "core/users/trocar_senha.h"
#include <QCoreApplication>

class ScreensTest : public UsersDbTest
{
protected:
    void SetUp() override
    {
        UsersDbTest::SetUp();
        exames = std::make_unique<TDmExames>();
        DmExames = exames.get();
        // DmExames must already point at the new module when its query is registered.
        FUtil->SQL_Add_Combo(QStringLiteral("exames"), &DmExames->Qy_Exames);
        principal = new TFPrincipal;
        Liga_Dados_Usuarios(principal);
        session().Configuracao = QStringList{path, QString(), dir.path() + QLatin1Char('/')};
        Agenda_Estado()->Reinicia();
    }
    void TearDown() override
    {
        delete FCad_usuarios;
        delete FrUsuarios;
        FrUsuarios = nullptr;
        delete FrLogs;
        FrLogs = nullptr;
        delete FLogin;
        delete FTrocar_Senha;
        delete FOpcoes;
        // The window goes after the forms that may hang on it, and before the exams module, whose
        // global pointer is then cleared.
        delete principal;
        exames.reset();
        DmExames = nullptr;
        UsersDbTest::TearDown();
    }

    // Logs a user in as the log-in's "Ok" does (the password checked).
    void logIn(int cod, const QString &nome, const QString &senha = QString())
    {
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on
        // after a failed log-in.
        ASSERT_TRUE(login::Efetua_Login(cod, nome, senha));
    }

    QString senhaDe(int cod)
    {
        // Returns the stored password value, not the typed one; tests compare it before and after
        // a save.
        return scalar(QStringLiteral("select senha from usuarios where cod_usuario = %1").arg(cod)).toString();
    }

    std::unique_ptr<TDmExames> exames;
    TFPrincipal *principal = nullptr;
};
