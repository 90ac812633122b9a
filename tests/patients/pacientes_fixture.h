/*
 * Creates the exam, patient and health-plan data modules and publishes each through its global
 * pointer. Registers the patient and plan queries as combos. Builds the main window and points the
 * session at a fresh data folder. Every modal dialog goes to a hook that counts it in modais and
 * answers with roteiro, or with Rejected when no script is set. TearDown undoes this in reverse,
 * removing the hook first.
 */
#pragma once
// The patient register on a practice database of the test's own: the users'
// data modules, a main window holding the logged-user state and the data
// folder, the patient and health-plan data modules, and modal dialogs run by
// a script instead of exec().
#include "users/usersfixture.h"
#include "clinical/dmexames.h"
#include "app/liga_usuarios.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "platform/db/dberror.h"
#include <QDir>
#include <functional>

class PacientesTest : public UsersDbTest
{
protected:
    void SetUp() override
    {
        UsersDbTest::SetUp();
        exames = std::make_unique<TDmExames>();
        DmExames = exames.get();
        pacientes = std::make_unique<TDmPacientes>();
        DmPacientes = pacientes.get();
        convenios = std::make_unique<TDmConvenios>();
        DmConvenios = convenios.get();
        // The combos are registered under these names so the forms can open them later.
        FUtil->SQL_Add_Combo(QStringLiteral("Pacientes"), &DmPacientes->Qy_Pacientes);
        FUtil->SQL_Add_Combo(QStringLiteral("Convenios"), &DmConvenios->Qy_Convenios);
        principal = new TFPrincipal;
        Liga_Dados_Usuarios(principal);
        // pasta ends with a slash, so file names can be appended directly. Its "arquivos"
        // subfolder is created up front.
        pasta = dir.path() + QStringLiteral("/dados/");
        QDir().mkpath(pasta + QStringLiteral("arquivos"));
        // The session configuration holds the database path, an empty entry and the data folder.
        session().Configuracao = QStringList{path, QString(), pasta};
        // The main window shows frames only while someone is logged in.
        session().Usuario_Logado.Cod = 1;
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // Removed before the modules go, so no dialog can reach the lambda that captures this.
        Define_Executor_Modal({});
        delete principal;
        principal = nullptr;
        convenios.reset();
        DmConvenios = nullptr;
        pacientes.reset();
        DmPacientes = nullptr;
        exames.reset();
        DmExames = nullptr;
        UsersDbTest::TearDown();
    }

    // A patient row written directly; returns its key.
    int paciente(const QString &nome, const QString &extra = QString(), const QString &valores = QString())
    {
        const QString cols = QStringLiteral("nome") + (extra.isEmpty() ? QString() : QStringLiteral(", ") + extra);
        // Single quotes in the name are doubled. For example, O'BRIEN becomes 'O''BRIEN'. extra
        // and valores are raw SQL and must list matching columns and values.
        const QString vals = QStringLiteral("'") + QString(nome).replace(QLatin1Char('\''), QStringLiteral("''")) +
                             QStringLiteral("'") + (valores.isEmpty() ? QString() : QStringLiteral(", ") + valores);
        return insertReturningKey(QStringLiteral("insert into pacientes (%1) values (%2) returning cod").arg(cols, vals));
    }
    int convenio(const QString &nome)
    {
        // The name is bound as the parameter :n instead of being spliced into the SQL.
        return insertReturningKey(QStringLiteral("insert into convenios (convenio) values (:n) returning cod_convenio"),
                                  {{QStringLiteral("n"), nome}});
    }
    void separar(bool sim)
    {
        exec(QStringLiteral("update opcoes set separar_pacientes = '%1'").arg(sim ? QLatin1Char('S') : QLatin1Char('N')));
        session().Opcao_Separar_Pacientes = sim;
    }
    // Returns an empty list for a closed query. fetchAll makes fetchedCount cover every row, not
    // only those fetched so far.
    static QStringList valores(db::Query &q, const QString &campo)
    {
        QStringList out;
        if (!q.active())
            return out;
        q.fetchAll();
        const int f = q.fieldIndex(campo);
        for (int r = 0; r < q.fetchedCount(); ++r)
            out << q.valueAt(r, f).toString();
        return out;
    }

    std::unique_ptr<TDmExames> exames;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    TFPrincipal *principal = nullptr;
    QString pasta;
    // The current test's answer to each modal dialog. When it is empty, every dialog is rejected.
    std::function<int(QDialog *)> roteiro;
    int modais = 0;
};
