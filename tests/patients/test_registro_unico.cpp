// A new patient registered once: the patient form holds what the register
// keeps unique (the name, one key however it is typed, the registration
// number, the RG, the CPF) in the transaction that writes him, checks it
// there, and takes the registration number when it writes him. The other
// workstation is a second connection registering as the program does: it
// holds what it registers, has written its row and commits once this
// workstation's save is over (or while that save waits for it).
#include "forma_fixture.h"
#include "agenda/gravacao_agenda.h"
#include "patients/nome_paciente.h"
#include "patients/registro_paciente.h"
#include "platform/db/database.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/maskedit.h"
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Another workstation halfway through registering a patient: what it holds
// is held, its row written, nothing committed yet.
struct Registrando
{
    Registrando(const QString &path, const QString &nome, const QString &numero = QString())
        : outra(path)
    {
        // The booking's way of holding a name, which the form shares.
        agenda::holdNewName(outra.transaction, nome);
        this->numero = numero;
        if (numero.isEmpty())
            this->numero = patients::takeRegistrationNumber(outra.transaction);
        else
            patients::holdValue(outra.transaction, QStringLiteral("NUM_REGISTRO"), numero);
        outra.execute(QStringLiteral("insert into pacientes (nome, num_registro, cod_medico, lista_negra) values (:n, :r, -1, 'N')"),
                      {{QStringLiteral("n"), patients::normalizedName(nome)}, {QStringLiteral("r"), this->numero}});
    }

    // Runs this workstation's save while the other one is still at it: the
    // other commits when the save is over, or after a while when the save
    // waits for it (well inside the hold's wait).
    void durante(const std::function<void()> &salva)
    {
        std::atomic<bool> fim{false};
        std::thread confirma([&] {
            for (int i = 0; i < 25 && !fim; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            outra.transaction.commit();
        });
        salva();
        fim = true;
        confirma.join();
    }

    testenv::OtherWorkstation outra;
    QString numero;
};

} // namespace

class RegistroUnicoTest : public FormaPacienteTest
{
protected:
    QString guardado(const QString &sql) { return scalar(sql).toString(); }
};

// The same patient at two workstations at once: one patient, and this one
// told in the form's words, everything typed kept; however the name is
// spaced or cased.
TEST_F(RegistroUnicoTest, TheSamePatientAtTwoWorkstationsAtOnceIsRegisteredOnce)
{
    struct Caso
    {
        const char *nome;       // what the other workstation registers
        const char *digitado;   // the name typed here
        const char *numero;     // typed here; the other registers it too when not empty
        const char *mensagem;
        const char *campo;
    };
    const Caso casos[] = {
        {"MARIA SOUZA", "MARIA SOUZA", "", "Nome do paciente já existente.", "ednome"},
        {"MARIA SOUZA", "  maria   souza ", "", "Nome do paciente já existente.", "ednome"},
        {"JOANA PRADO", "PEDRO ALVES", "77", "Nº de registro já existente.", "ednum_registro"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado);
        exec(QStringLiteral("delete from pacientes where cod > 0"));
        responder.clear();
        TFCad_Pacientes *f = novo();
        Registrando outra(path, QString::fromUtf8(c.nome), QString::fromUtf8(c.numero));
        f->ednome->setText(QString::fromUtf8(c.digitado));
        f->ednum_registro->setText(QString::fromUtf8(c.numero));
        f->EdFone->setText(QStringLiteral("(11)12345678"));
        f->edcidade->setText(QStringLiteral("SANTOS"));
        bool salvou = true;
        outra.durante([&] { salvou = f->salvar(false, false); });
        EXPECT_FALSE(salvou);
        EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(pacientesReais(), 1);
        // Refused before anything was written: the form stays with what was typed.
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);
        EXPECT_EQ(f->edcidade->text(), QStringLiteral("SANTOS"));
        EXPECT_EQ(f->ednum_registro->text(), QString::fromUtf8(c.numero));
        EXPECT_EQ(f->focusWidget(), f->findChild<QWidget *>(QString::fromLatin1(c.campo)));
        EXPECT_TRUE(f->BtConfirmar->isEnabled());
        f->hide();
    }
}

// Two different new patients at once, no number typed: each gets his own,
// one apart, both told success.
TEST_F(RegistroUnicoTest, TwoNewPatientsAtOnceGetNumbersOneApartWithoutTyping)
{
    paciente(QStringLiteral("ANTIGO"), QStringLiteral("num_registro"), QStringLiteral("'41'"));
    paciente(QStringLiteral("LETRAS"), QStringLiteral("num_registro"), QStringLiteral("'A99'"));
    TFCad_Pacientes *f = novo();
    // Nothing is this patient's number before he is written: the field is
    // empty and only hints at the next one.
    EXPECT_TRUE(f->ednum_registro->text().isEmpty());
    EXPECT_EQ(f->ednum_registro->placeholderText(), QString::fromUtf8("próximo: 42"));
    Registrando outra(path, QStringLiteral("OUTRO NOVO"));
    EXPECT_EQ(outra.numero, QStringLiteral("42"));
    f->ednome->setText(QStringLiteral("ESTE NOVO"));
    bool salvou = false;
    outra.durante([&] { salvou = f->salvar(false, false); });
    EXPECT_TRUE(salvou);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_EQ(guardado(QStringLiteral("select num_registro from pacientes where nome = 'OUTRO NOVO'")), QStringLiteral("42"));
    EXPECT_EQ(guardado(QStringLiteral("select num_registro from pacientes where nome = 'ESTE NOVO'")), QStringLiteral("43"));
    // Cleared for the next patient, the hint is the next number.
    EXPECT_EQ(f->ednum_registro->placeholderText(), QString::fromUtf8("próximo: 44"));
}

// A timed save of a new patient takes his number and shows it; the number
// is his from then on, and the next timed save writes nothing.
TEST_F(RegistroUnicoTest, ATimedSaveShowsTheNumberItTookAndKeepsIt)
{
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("AUTOMATICO"));
    ASSERT_TRUE(f->salvar(true, false));
    EXPECT_EQ(f->ednum_registro->text(), QStringLiteral("0"));
    EXPECT_EQ(guardado(QStringLiteral("select num_registro from pacientes where nome = 'AUTOMATICO'")), QStringLiteral("0"));
    EXPECT_EQ(f->LbErro->text(), QStringLiteral("Dados salvos automaticamente com sucesso."));
    const int logs = count(QStringLiteral("logs"));
    f->LbErro->clear();
    ASSERT_TRUE(f->salvar(true, false));
    EXPECT_TRUE(f->LbErro->text().isEmpty());
    EXPECT_EQ(count(QStringLiteral("logs")), logs);
    EXPECT_EQ(pacientesReais(), 1);
}

// One name, one key: stored trimmed, blanks collapsed, in upper case, with
// its accents; a name that differs only in blanks or case is the same
// patient, one that differs in an accent is another.
TEST_F(RegistroUnicoTest, ANameIsStoredAndComparedAsOneKey)
{
    paciente(QStringLiteral("MARIA SOUZA"));
    paciente(QStringLiteral("JOSE LIMA"));
    const struct {
        const char *digitado;
        const char *guardado;  // empty: refused as existing
    } casos[] = {
        {"  maria   souza ", ""},
        {"Maria Souza", ""},
        {"  joão   da  silva ", "JOÃO DA SILVA"},
        {"josé lima", "JOSÉ LIMA"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        responder.clear();
        const int antes = pacientesReais();
        TFCad_Pacientes *f = novo();
        f->ednome->setText(QString::fromUtf8(c.digitado));
        const bool novoNome = *c.guardado != 0;
        EXPECT_EQ(f->salvar(false, false), novoNome);
        if (novoNome) {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
            EXPECT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(QString::fromUtf8(c.guardado))), 1);
            EXPECT_EQ(pacientesReais(), antes + 1);
        } else {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Nome do paciente já existente.")});
            EXPECT_EQ(pacientesReais(), antes);
        }
        f->hide();
    }
}
