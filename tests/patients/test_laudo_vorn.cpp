// The patient form's button that opens Vorn's report of an appointment exam.
#include "clinicas_fixture.h"
#include "core/session/sessao.h"
#include "core/shell/startup.h"
#include "patients/dmvorn.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/props.h"
#include "tests/support/vornenv.h"
#include <QDir>
#include <QFile>

// Fixture for the report button. It owns a TDmVorn for the test's length and publishes it through
// the global DmVorn. It points the program folder at a directory inside the test's temporary dir,
// so a fake viewer can be installed there. It answers the session's Vorn check from vornLigado, so
// a test can turn the link off between openings of the form.
class LaudoVornTest : public ClinicasTest
{
protected:
    void SetUp() override
    {
        ClinicasTest::SetUp();
        vorn = std::make_unique<TDmVorn>();
        DmVorn = vorn.get();
        programa = dir.path() + QStringLiteral("/programa");
        ASSERT_TRUE(QDir().mkpath(programa));
        Session::Define_Pasta_Programa(programa);
        // The lambda captures this, so it is cleared first in TearDown, before the fixture that
        // vornLigado lives in is destroyed.
        session().Vorn_Configurado = [this] { return vornLigado; };
    }
    void TearDown() override
    {
        session().Vorn_Configurado = {};
        ClinicasTest::TearDown();
        vorn.reset();
        // DmVorn only points into vorn, so it is nulled once vorn has been released.
        DmVorn = nullptr;
    }
    // Places the list on the row of the given origin and Vorn code.
    bool vaiPara(const QString &origem, int codVorn)
    {
        db::Query &q = DmPacientes->Qy_Lista_Exames;
        // Walks the whole list from its first row and stops on the first match, so with two equal
        // origin and code pairs only the earlier row is reached.
        for (q.first(); !q.eof(); q.next())
            if (q.field(QStringLiteral("ORIGEM")).asString().trimmed() == origem &&
                q.field(QStringLiteral("COD_VORN")).asInteger() == codVorn) {
                // The enabled state of the report button is checked right after this call, so the
                // list must announce that its current row moved.
                q.notifyScrolled();
                return true;
            }
        // No matching row leaves the list at its end; callers ASSERT on the result.
        return false;
    }
    std::unique_ptr<TDmVorn> vorn;
    QString programa;
    bool vornLigado = true;
};

TEST_F(LaudoVornTest, TheReportButtonStartsTheViewerOnASentAppointmentExamOnly)
{
    const int p = paciente(QStringLiteral("VORN"));
    const int ecg = insertReturningKey(QStringLiteral("insert into exames (nome) values ('ECG') returning cod_exame"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, %2, '2024-01-01', -1)")
             .arg(p).arg(ecg));
    const int ag = insertReturningKey(QStringLiteral("insert into agenda (cod_paciente, cod_medico, data) values (%1, -1, '2024-02-01') returning cod_agenda").arg(p));
    // 4711 is the Vorn code of the sent exam; the -1 below is the same exam on an appointment that
    // was never sent.
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame, cod_vorn) values (%1, %2, 4711)").arg(ag).arg(ecg));
    const int ag2 = insertReturningKey(QStringLiteral("insert into agenda (cod_paciente, cod_medico, data) values (%1, -1, '2024-03-01') returning cod_agenda").arg(p));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame, cod_vorn) values (%1, %2, -1)").arg(ag2).arg(ecg));
    testenv::installFakeViewer(programa);

    TFCad_Pacientes *f = abre(p);
    ui::BitBtn *bt = f->BtLaudo_Vorn;
    EXPECT_TRUE(bt->isVisible());
    EXPECT_EQ(bt->text(), QStringLiteral("Abrir Laudo do Vorn"));
    EXPECT_EQ(ui::hint(bt), QStringLiteral("Abrir laudo do exame criado no Vorn"));
    struct Caso { const char *nome; const char *origem; int codVorn; bool habilitado; };
    const Caso casos[] = {
        {"procedimento manual", "CAD MANUAL", -1, false},
        {"exame da agenda não enviado", "AGENDA", -1, false},
        {"exame da agenda enviado", "AGENDA", 4711, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(vaiPara(QString::fromLatin1(c.origem), c.codVorn));
        EXPECT_EQ(bt->isEnabled(), c.habilitado);
    }
    // The loop ended on the sent row, so the viewer gets that row's code, 4711, as its only
    // argument, and no message is shown.
    bt->click();
    EXPECT_EQ(testenv::fakeViewerArguments(programa), QStringList{QStringLiteral("4711")});
    EXPECT_TRUE(responder.texts().isEmpty());

    // With the viewer file gone from the program folder, the same click gives a message instead of
    // starting anything.
    QFile::remove(programa + QStringLiteral("/vorn_visualizador.exe"));
    bt->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Visualizador de laudos não encontrado.")});
    responder.answerNo();
    f->BtVoltar->click();

    // Without the Vorn link the button is not there at all.
    vornLigado = false;
    // The session check now answers false, so the freshly opened form hides the button.
    f = abre(p);
    EXPECT_FALSE(f->BtLaudo_Vorn->isVisible());
}
