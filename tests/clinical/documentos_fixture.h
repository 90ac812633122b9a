#pragma once
// The document dialogs over the clinical catalogues, with the patient and
// print-model lookups, a logged user of the test's choice, and the renderer's
// hand-over recorded instead of printed.
#include "clinica_fixture.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/gerar_exames.h"
#include "clinical/document_dialogs/gerar_receita.h"
#include "clinical/document_dialogs/gerar_texto.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/session/sessao.h"
#include "printing/dmimpressao.h"
#include "patients/dmpacientes.h"

class DocumentosTest : public ClinicaTest
{
protected:
    void SetUp() override
    {
        ClinicaTest::SetUp();
        session() = Session();
        DmPacientes = new TDmPacientes;
        dmImpressao = new TdmImpressao;
        FUtil->SQL_Add_Combo(QStringLiteral("Pacientes"), &DmPacientes->Qy_Pacientes);
        // What app/ hands the document dialogs: the patient register's search.
        paineis::patientSearch = [] { return TDmPacientes::Busca_Pacientes(); };
        FUtil->SQL_Add_Combo(QStringLiteral("modelos"), &dmImpressao->qy_modelos);
        usuario.Cod = insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao, administrador) values ('DRA ANA', 'M', 'S')"
                                                           " returning cod_usuario"));
        usuario.Administrador = true;
        usuario.Descricao = QStringLiteral("M");
        documento::Entrega = [this](const PrintRequest &l) { entregues.append(l); };
    }

    void TearDown() override
    {
        delete FGerar_Exames;
        delete FGerar_Texto;
        delete FGerar_Receita_Remedio;
        documento::Entrega = {};
        placeholderSource() = {};
        paineis::patientSearch = {};
        session() = Session();
        delete dmImpressao;
        delete DmPacientes;
        ClinicaTest::TearDown();
    }

    int paciente(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into pacientes (nome) values (:n) returning cod"),
                                  {{QStringLiteral("n"), nome}});
    }
    int modelo(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into modelos (nome) values ('%1') returning cod_modelo").arg(nome));
    }

    // The session's logged user, which the dialogs read.
    LoggedUser &usuario = session().Usuario_Logado;
    QList<PrintRequest> entregues;
};
