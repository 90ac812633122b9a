/*
 * Extends the patient-form fixture with a clinical evolution-models data module and a logged-in
 * user's name. Adds helpers that insert information options and texts and read them back. SetUp
 * publishes the module through the global DmModelos_Evolucoes pointer. TearDown deletes the form's
 * dialogs that are made on first use, runs the base teardown, then drops the module and clears the
 * global. usuario() sets the session's rights and writes the same rights into the user's row, so
 * the session and the database agree.
 */
#pragma once
// The patient form with its clinical pages: information options and texts,
// laboratory tests, the row dialogs and the pickers, all made per test.
#include "forma_fixture.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "patients/info/dminfo.h"
#include "patients/info/modelo_evolucao.h"
#include "patients/info/opcoes_info.h"
#include "patients/info/paginas_info.h"
#include "patients/procedimentos/aniversariantes.h"
#include "patients/procedimentos/procedimentos.h"
#include "patients/valores/grade_valores.h"
#include "patients/valores/laboratoriais.h"
#include <QPlainTextEdit>
#include <QTabWidget>

class ClinicasTest : public FormaPacienteTest
{
protected:
    void SetUp() override
    {
        FormaPacienteTest::SetUp();
        modelos = std::make_unique<TDmModelos_Evolucoes>();
        // The form's code reaches the module through this global, so it must be set before any
        // form is made.
        DmModelos_Evolucoes = modelos.get();
        session().Usuario_Logado.Nome = QStringLiteral("DRA ANA");
    }
    void TearDown() override
    {
        // The dialogs made on first use point into this test's data modules.
        delete FProcedimentos;
        delete FCad_Lembretes_Pacientes;
        delete FAniversariantes;
        delete FOpcoes_Informacoes_Adicionais;
        delete FLaboratoriais;
        delete FModelo_Evolucao;
        FormaPacienteTest::TearDown();
        // The module is released only after the base teardown has deleted the forms that use it.
        // The global is then nulled so it does not point at freed memory.
        modelos.reset();
        DmModelos_Evolucoes = nullptr;
    }
    int opcao(const QString &descricao)
    {
        // Returns the new option's key through the "returning cod" clause.
        return insertReturningKey(QStringLiteral("insert into opcoes_info_adicionais (descricao) values ('%1') returning cod").arg(descricao));
    }
    // automatico defaults to empty, so texto_auto_salvar is stored as ''.
    int texto(int opcao, int paciente, int medico, const QString &texto, const QString &automatico = QString())
    {
        return insertReturningKey(QStringLiteral("insert into info_adicionais (cod_opcao, cod_paciente, cod_medico, texto, texto_auto_salvar) "
                                                 "values (%1, %2, %3, '%4', '%5') returning cod")
                                      .arg(opcao).arg(paciente).arg(medico).arg(texto, automatico));
    }
    // Reads one column of the unique text for option, patient and doctor. The column defaults to
    // texto and can be texto_auto_salvar instead.
    QString textoDe(int opcao, int paciente, int medico, const char *coluna = "texto")
    {
        return scalar(QStringLiteral("select %1 from info_adicionais where cod_opcao = %2 and cod_paciente = %3 and cod_medico = %4")
                          .arg(QString::fromLatin1(coluna))
                          .arg(opcao)
                          .arg(paciente)
                          .arg(medico))
            .toString();
    }
    // The form's page of an option, or null.
    static const TPaginas_Info::Pagina *pagina(TFCad_Pacientes *f, int opcao)
    {
        // A linear search by Cod over the form's pages. The first match wins.
        for (const TPaginas_Info::Pagina &p : f->Info->Paginas())
            if (p.Cod == opcao)
                return &p;
        return nullptr;
    }
    void usuario(bool admin, bool medico, bool acesso, bool separar = false, bool leitura = false, int cod = 1)
    {
        session().Usuario_Logado.Administrador = admin;
        // "M" marks a doctor and "S" anyone else. cod defaults to user 1, the user the base
        // fixture logs in.
        session().Usuario_Logado.Descricao = medico ? QStringLiteral("M") : QStringLiteral("S");
        session().Usuario_Logado.Acesso_Info_Adicional = acesso;
        session().Opcao_Separar_Info_Adicional = separar;
        session().Somente_Leitura = leitura;
        session().Usuario_Logado.Cod = cod;
        // His row says the same: a save reads his rights again from it.
        exec(QStringLiteral("update usuarios set administrador = '%1', descricao = '%2', acesso_info_adicional = '%3' "
                            "where cod_usuario = %4")
                 .arg(admin ? QStringLiteral("S") : QStringLiteral("N"), session().Usuario_Logado.Descricao,
                      acesso ? QStringLiteral("S") : QStringLiteral("N"))
                 .arg(cod));
    }

    std::unique_ptr<TDmModelos_Evolucoes> modelos;
};
