/*
 * Sets up the receipts code for each test: SetUp creates the users' and receipts' data modules,
 * publishes them through the globals DmUsuarios and DmRecibos, builds the main window and links
 * both modules to it. It then routes modal dialogs and report previews through the fixture's own
 * lambdas and inserts two doctors and a reception user. TearDown clears the hooks, deletes the
 * windows and frees the modules, nulling each global after its object goes. Helpers insert users,
 * patients and receipts, log a user in, show the receipts frame, and read back the payer list and
 * the PDF text of a previewed report.
 */
#pragma once
// Receipts on a practice database of the test's own: the users' and receipts'
// data modules, a main window holding the logged user, the receipts frame
// hosted in it, and modal dialogs answered by a script instead of exec().
#include "app/liga_recibos.h"
#include "app/liga_usuarios.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "core/users/dmusuarios.h"
#include "reports/receipts/cad_recibos.h"
#include "reports/receipts/dmrecibos.h"
#include "reports/receipts/frrecibos.h"
#include "reports/receipts/relatorios_recibos.h"
#include "platform/report/output.h"
#include <QProcess>
#include <vector>
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/testenv.h"
#include <QDialog>
#include <functional>
#include <stdexcept>
#include <memory>

class RecibosTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        usuarios = std::make_unique<TDmUsuarios>();
        // The unique_ptr owns the module and the global only borrows it; TearDown nulls the global
        // after resetting the pointer.
        DmUsuarios = usuarios.get();
        dmRecibos = std::make_unique<TDmRecibos>();
        DmRecibos = dmRecibos.get();
        // The combo query is registered here but opened only at the end of SetUp, after the
        // doctors have been inserted.
        FUtil->SQL_Add_Combo(QStringLiteral("usuarios"), &DmUsuarios->Qy_Medicos);
        principal = new TFPrincipal;
        Liga_Dados_Usuarios(principal);
        session().Configuracao = QStringList{path, QString(), dir.path() + QLatin1Char('/')};
        Liga_Recibos(principal);
        // Every modal dialog lands here instead of running exec(): it is counted in modais and
        // answered by roteiro, or rejected when a test sets no script.
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
        // Every report that would open in the preview is kept here instead.
        recibos::Define_Visualizador([this](const report::Document &d) {
            // While falhasDaVisualizacao is positive, each preview throws and counts it down
            // instead of recording, so a test can make its first N previews fail.
            if (falhasDaVisualizacao > 0) {
                --falhasDaVisualizacao;
                throw std::runtime_error("impressora fora do ar");
            }
            visualizados.push_back(d);
        });
        drJoao = medico(QStringLiteral("JOAO SILVA"), QStringLiteral("CRM 1234"), QStringLiteral("123.456.789-09"));
        drAna = medico(QStringLiteral("ANA COSTA"), QStringLiteral("CRM 777"), QStringLiteral("11.222.333/0001-81"));
        recepcao = usuario(QStringLiteral("MARIA"), QStringLiteral("S"), QString(), QString());
        FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    }

    void TearDown() override
    {
        // The hooks capture this, so they are cleared before the fixture's objects go.
        Define_Executor_Modal({});
        recibos::Define_Visualizador({});
        delete FCad_Recibos;
        delete principal;
        // Cleared so that no later code sees this test's frame pointer.
        FrRecibos = nullptr;
        dmRecibos.reset();
        DmRecibos = nullptr;
        usuarios.reset();
        DmUsuarios = nullptr;
        testenv::DbTest::TearDown();
    }

    int usuario(const QString &nome, const QString &descricao, const QString &crm, const QString &cpf)
    {
        // Returns the generated cod_usuario; descricao is "M" for doctors and "S" for the
        // reception user.
        return insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao, crm, cpf) values (:n, :d, :crm, :cpf) "
                                                 "returning cod_usuario"),
                                  {{QStringLiteral("n"), nome},
                                   {QStringLiteral("d"), descricao},
                                   {QStringLiteral("crm"), crm},
                                   {QStringLiteral("cpf"), cpf}});
    }
    int medico(const QString &nome, const QString &crm, const QString &cpf)
    {
        return usuario(nome, QStringLiteral("M"), crm, cpf);
    }

    int paciente(const QString &nome, const QString &cpf)
    {
        // New patients are stored as not busy ('N') with cod_medico −1, and the generated cod is
        // returned.
        return insertReturningKey(QStringLiteral("insert into pacientes (nome, cpf, ocupado, cod_medico)"
                                                 " values (:n, :cpf, 'N', -1) returning cod"),
                                  {{QStringLiteral("n"), nome}, {QStringLiteral("cpf"), cpf}});
    }

    // A receipt row written straight into the table.
    int recibo(int medico, const QDate &data, double valor, const QString &para,
               const QString &assinatura = QStringLiteral("ASSINA"), const QString &cidade = QStringLiteral("CIDADE"))
    {
        // The receipt is dated at midnight of the given day, and the method returns what
        // Insere_Altera returns.
        return DmRecibos->Insere_Altera(false, true, false, -1, -1, medico, valor, QDateTime(data, QTime(0, 0)),
                                        cidade, para, QStringLiteral("CONSULTA"), assinatura, QString());
    }

    void logIn(int cod)
    {
        // Fills the session's logged-in user from the usuarios row, formatting the integer cod
        // straight into the SQL.
        session().Usuario_Logado.Cod = cod;
        session().Usuario_Logado.Nome = scalar(QStringLiteral("select nome from usuarios where cod_usuario = %1").arg(cod)).toString();
        session().Usuario_Logado.Descricao =
            scalar(QStringLiteral("select descricao from usuarios where cod_usuario = %1").arg(cod)).toString();
    }

    void abreFrame()
    {
        ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrRecibos")));
    }

    QStringList pagadores()
    {
        QStringList out;
        db::Query *q = FrRecibos->Qy_Lista_Frame;
        // Returns an empty list when the frame has no query, or its query is closed or empty.
        if (!q || !q->active() || q->isEmpty())
            return out;
        // fetchAll() comes first so that fetchedCount() covers every row, not only the rows
        // fetched so far.
        q->fetchAll();
        for (int r = 0; r < q->fetchedCount(); ++r)
            out << q->valueAt(r, q->fieldIndex(QStringLiteral("PARA"))).toString();
        return out;
    }

    // The text pdftotext reads from the PDF of a report, blanks and line
    // breaks folded into single spaces.
    QString textoDoPdf(const report::Document &d)
    {
        // Each call overwrites the same file in the test directory; on a write or pdftotext
        // failure the test is marked failed and an empty string is returned.
        const QString arquivo = dir.filePath(QStringLiteral("leitura.pdf"));
        QString erro;
        if (!report::writePdf(d, arquivo, &erro)) {
            ADD_FAILURE() << erro.toStdString();
            return QString();
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), arquivo, QStringLiteral("-")});
        // Waits up to 30 s for pdftotext to finish.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed";
            return QString();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    int recibos_gravados() { return count(QStringLiteral("recibos")); }

    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmRecibos> dmRecibos;
    TFPrincipal *principal = nullptr;
    std::function<int(QDialog *)> roteiro;
    // Counts every modal dialog shown since SetUp, whether or not a script answered it.
    int modais = 0;
    std::vector<report::Document> visualizados;
    int falhasDaVisualizacao = 0;
    int drJoao = -1;
    int drAna = -1;
    int recepcao = -1;
};
