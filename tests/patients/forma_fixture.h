/*
 * Builds on the patient-register fixture. It wires the patient screens into the main window, opens
 * the users combo and makes the logged user an administrator. novo() and abre() create the form
 * with Cria_FCad_Pacientes and load it for an insert or for editing a key. TearDown deletes the
 * global form before the base teardown. Other helpers set the autosave interval and count
 * committed patients. falhaEm installs a trigger that raises an exception on a chosen table and
 * event.
 */
#pragma once
// The patient form on a practice database of the test's own, with the
// patient screens wired and an administrator logged in.
#include "pacientes_fixture.h"
#include "core/shell/principal.h"
#include "patients/cad_pacientes.h"
#include "patients/frpacientes.h"
#include "app/liga_pacientes.h"

class FormaPacienteTest : public PacientesTest
{
protected:
    void SetUp() override
    {
        PacientesTest::SetUp();
        // The screens need principal, which exists only after the base SetUp.
        Liga_Pacientes(principal);
        FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
        session().Usuario_Logado.Administrador = true;
    }
    void TearDown() override
    {
        delete FCad_Pacientes;
        FrPacientes = nullptr;
        PacientesTest::TearDown();
    }
    TFCad_Pacientes *novo(bool externo = false)
    {
        TFCad_Pacientes *f = Cria_FCad_Pacientes();
        f->Carrega_Campos(externo, true, true, 0, QStringLiteral("Inserir"));
        f->show();
        return f;
    }
    TFCad_Pacientes *abre(int cod)
    {
        TFCad_Pacientes *f = Cria_FCad_Pacientes();
        f->Carrega_Campos(false, false, false, cod, QStringLiteral("Alterar"));
        f->show();
        return f;
    }
    void tempo(int segundos) { exec(QStringLiteral("update opcoes set tempo_salvar_paciente = %1").arg(segundos)); }
    // Rows of a table as the other workstations see them.
    int pacientesReais() { return count(QStringLiteral("pacientes where cod > 0")); }
    void falhaEm(const QString &tabela, const QString &evento)
    {
        DmDB->Db.executeImmediate(QStringLiteral("create exception E_TESTE 'falha forcada'"));
        DmDB->Db.executeImmediate(QStringLiteral("create trigger T_FALHA for %1 active before %2 position 0 as begin exception E_TESTE; end").arg(tabela, evento));
    }
};

