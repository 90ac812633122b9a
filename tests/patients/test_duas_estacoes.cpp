// Two workstations on one patient: a save writes only what its form changed,
// on condition that it still holds what the form loaded, so another
// workstation's saved work is never undone without a word; the in-use mark
// belongs to the connection that set it.
#include "clinicas_fixture.h"
#include "core/shell/softlocks.h"
#include "platform/os/quietly.h"
#include "platform/db/database.h"
#include "platform/ui/bitbtn.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <functional>

namespace {

const QString kAlterada = QString::fromUtf8("Este paciente foi alterado em outro computador; nada foi gravado.");
// The box a save asks before it writes over a value stored at another
// workstation that its user was never shown; %1 names the field and that value.
const QString kSubstituir = QString::fromUtf8(
    "Alterado também em outro computador: %1. Gravar o que você digitou no lugar do que está gravado lá? "
    "Não: nada é gravado, e o que você digitou continua marcado na tela.");

QString celula(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *i = g->item(r, c);
    return i ? i->text() : QString();
}

int linhaDe(const QTableWidget *g, const QString &nome)
{
    for (int r = 1; r < g->rowCount(); ++r)
        if (celula(g, r, 0) == nome)
            return r;
    return -1;
}

} // namespace

class DuasEstacoesTest : public ClinicasTest
{
protected:
    void SetUp() override
    {
        ClinicasTest::SetUp();
        // A doctor with the clinical pages.
        usuario(false, true, true);
    }
    // Another workstation's committed change, between this form's load and its save.
    void outra(const QString &sql)
    {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    }
    QString guardado(const QString &sql) { return scalar(sql).toString(); }
};

// For each kind of thing the form writes in place (the patient's row, a value
// cell), three workstation stories: the other changed another field
// (both kept), the same field (refused in words, nothing written, what was
// typed stays and a second save writes it), and a timed save with nothing
// typed here (writes nothing, says nothing).
TEST_F(DuasEstacoesTest, ASaveNeverUndoesAnotherWorkstationsSavedWork)
{
    const int gl = insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICEMIA', 1) returning cod_laboratorial"));
    const int col = insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('COLESTEROL', 2) returning cod_laboratorial"));

    struct Tipo
    {
        const char *nome;
        std::function<void(int p)> prepara;
        std::function<void(TFCad_Pacientes *)> digita;           // the user's change to field X
        std::function<QString(int p)> sqlMesmo, sqlOutro;         // the other's change to X, to Y
        std::function<QString(int p)> leX, leY;                  // stored X and Y
        QString xDigitado, xOutro, yOutro, xDepoisDeDois;        // X as typed here, X and Y as the other saved them,
                                                                 // X after the second, deliberate save
        std::function<QString(TFCad_Pacientes *)> xNoForm;       // X as the form shows it
        QString xTela;                                           // ... what the user typed
        const char *legenda;                                     // how the refusal names X
    };
    const Tipo tipos[] = {
        {"linha da paciente", [](int) {}, [](TFCad_Pacientes *f) { f->edcidade->setText(QStringLiteral("CAMPINAS")); },
         [](int p) { return QStringLiteral("update pacientes set cidade = 'SANTOS' where cod = %1").arg(p); },
         [](int p) { return QStringLiteral("update pacientes set bairro = 'CENTRO' where cod = %1").arg(p); },
         [this](int p) { return guardado(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)); },
         [this](int p) { return guardado(QStringLiteral("select bairro from pacientes where cod = %1").arg(p)); },
         QStringLiteral("CAMPINAS"), QStringLiteral("SANTOS"), QStringLiteral("CENTRO"), QStringLiteral("CAMPINAS"),
         [](TFCad_Pacientes *f) { return f->edcidade->text(); }, QStringLiteral("CAMPINAS"), "Cidade"},
        {"valor laboratorial",
         [&](int p) {
             exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
             exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '180', '2024-03-10')").arg(p).arg(col));
         },
         [](TFCad_Pacientes *f) {
             QTableWidget *g = f->Laboratoriais->Grade;
             g->item(linhaDe(g, QStringLiteral("GLICEMIA")), 1)->setText(QStringLiteral("100"));
         },
         [&](int p) { return QStringLiteral("update laboratoriais_pacientes set valor = '105' where cod_paciente = %1 and cod_laboratorial = %2").arg(p).arg(gl); },
         [&](int p) { return QStringLiteral("update laboratoriais_pacientes set valor = '190' where cod_paciente = %1 and cod_laboratorial = %2").arg(p).arg(col); },
         [&](int p) { return guardado(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1 and cod_laboratorial = %2").arg(p).arg(gl)); },
         [&](int p) { return guardado(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1 and cod_laboratorial = %2").arg(p).arg(col)); },
         QStringLiteral("100"), QStringLiteral("105"), QStringLiteral("190"), QStringLiteral("100"),
         [](TFCad_Pacientes *f) {
             QTableWidget *g = f->Laboratoriais->Grade;
             return celula(g, linhaDe(g, QStringLiteral("GLICEMIA")), 1);
         },
         QStringLiteral("100"), "GLICEMIA"},
    };
    int n = 0;
    for (const Tipo &t : tipos) {
        SCOPED_TRACE(t.nome);
        {
            SCOPED_TRACE("the other changed another field: both are kept");
            tempo(0);
            const int p = paciente(QStringLiteral("OUTRO CAMPO %1").arg(++n));
            t.prepara(p);
            TFCad_Pacientes *f = abre(p);
            t.digita(f);
            outra(t.sqlOutro(p));
            responder.clear();
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_TRUE(f->Salvou);
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(t.leX(p), t.xDigitado);
            EXPECT_EQ(t.leY(p), t.yOutro);
        }
        {
            SCOPED_TRACE("the other changed the same field: refused, typed text kept");
            tempo(0);
            const int p = paciente(QStringLiteral("MESMO CAMPO %1").arg(++n));
            t.prepara(p);
            TFCad_Pacientes *f = abre(p);
            t.digita(f);
            const QString antes = t.leY(p);
            outra(t.sqlMesmo(p));
            responder.clear();
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts().size(), 1);
            const QString aviso = responder.texts().value(0);
            EXPECT_TRUE(aviso.startsWith(kAlterada)) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QString::fromUtf8(t.legenda))) << aviso.toStdString();
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(f->Salvou);
            EXPECT_EQ(t.leX(p), t.xOutro);
            EXPECT_EQ(t.leY(p), antes);
            EXPECT_EQ(t.xNoForm(f), t.xTela);
            // Seen and confirmed: the second save writes it on purpose.
            if (f->isVisible()) {
                responder.clear();
                f->BtConfirmarClick();
                EXPECT_EQ(responder.texts(), QStringList());
                EXPECT_FALSE(f->isVisible());
                EXPECT_EQ(t.leX(p), t.xDepoisDeDois);
            }
        }
        {
            SCOPED_TRACE("a timed save with nothing typed writes nothing");
            tempo(60);
            const int p = paciente(QStringLiteral("NADA DIGITADO %1").arg(++n));
            t.prepara(p);
            TFCad_Pacientes *f = abre(p);
            outra(t.sqlMesmo(p));
            outra(t.sqlOutro(p));
            f->Timer_SalvarTimer();
            EXPECT_EQ(f->LbErro->text(), QString());
            EXPECT_EQ(t.leX(p), t.xOutro);
            EXPECT_EQ(t.leY(p), t.yOutro);
            responder.clear();
            f->reject();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// A refusal holds: the value the other workstation stored stays stored however
// many timed saves run, while the form keeps the user's value marked and says
// so until he decides: his own save writes it once he answers the box that
// names it, or he takes the stored one. The timed saves go on writing
// everything else meanwhile.
TEST_F(DuasEstacoesTest, ARefusedValueIsNeverWrittenByTheTimedSave)
{
    const int gl = insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICEMIA', 1) returning cod_laboratorial"));
    struct Tipo
    {
        const char *nome;
        std::function<void(int p)> prepara;
        std::function<void(TFCad_Pacientes *, const QString &)> digita;
        std::function<QString(int p)> sqlOutra;
        std::function<QString(int p)> le;
        std::function<QString(TFCad_Pacientes *)> naTela;
        const char *legenda;  // how the box names it
    };
    auto celulaGl = [](TFCad_Pacientes *f) -> QTableWidgetItem * {
        QTableWidget *g = f->Laboratoriais->Grade;
        return g->item(linhaDe(g, QStringLiteral("GLICEMIA")), 1);
    };
    const Tipo tipos[] = {
        {"Cidade", [](int) {}, [](TFCad_Pacientes *f, const QString &v) { f->edcidade->setText(v); },
         [](int p) { return QStringLiteral("update pacientes set cidade = 'SANTOS' where cod = %1").arg(p); },
         [this](int p) { return guardado(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)); },
         [](TFCad_Pacientes *f) { return f->edcidade->text(); }, "Cidade"},
        {"GLICEMIA",
         [&](int p) {
             exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
         },
         [&](TFCad_Pacientes *f, const QString &v) { celulaGl(f)->setText(v); },
         [&](int p) { return QStringLiteral("update laboratoriais_pacientes set valor = 'SANTOS' where cod_paciente = %1").arg(p); },
         [&](int p) { return guardado(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1").arg(p)); },
         [&](TFCad_Pacientes *f) { return celulaGl(f)->text(); }, "Exames Laboratoriais (GLICEMIA 10/03/2024)"},
    };
    int n = 0;
    for (const Tipo &t : tipos) {
        for (const bool tomaOGravado : {false, true}) {
            SCOPED_TRACE(t.nome);
            SCOPED_TRACE(tomaOGravado ? "then takes the stored value" : "then saves his own on purpose");
            tempo(5);
            const int p = paciente(QStringLiteral("RECUSA %1").arg(++n));
            t.prepara(p);
            TFCad_Pacientes *f = abre(p);
            t.digita(f, QStringLiteral("GUARUJA"));
            outra(t.sqlOutra(p));
            f->Timer_SalvarTimer();
            EXPECT_TRUE(f->LbErro->text().contains(kAlterada)) << f->LbErro->text().toStdString();
            EXPECT_TRUE(f->PaConflito->isVisibleTo(f));
            EXPECT_TRUE(f->LbConflito->text().contains(QString::fromUtf8(t.nome)));
            EXPECT_TRUE(f->LbConflito->text().contains(QStringLiteral("SANTOS")));
            // Later ticks, with another field changed meanwhile: that field
            // is saved, the refused one never.
            f->edbairro->setText(QStringLiteral("GONZAGA"));
            for (int tick = 0; tick < 3; ++tick) {
                f->Timer_SalvarTimer();
                f->Timer_Retira_MensagemTimer();
            }
            EXPECT_EQ(t.le(p), QStringLiteral("SANTOS"));
            EXPECT_EQ(guardado(QStringLiteral("select bairro from pacientes where cod = %1").arg(p)), QStringLiteral("GONZAGA"));
            EXPECT_EQ(t.naTela(f), QStringLiteral("GUARUJA"));
            // The words stay where the message line clears.
            EXPECT_TRUE(f->PaConflito->isVisibleTo(f));
            responder.clear();
            if (tomaOGravado) {
                f->BtUsar_Gravado->click();
                EXPECT_EQ(t.naTela(f), QStringLiteral("SANTOS"));
                EXPECT_FALSE(f->PaConflito->isVisibleTo(f));
                f->Timer_SalvarTimer();
                EXPECT_EQ(t.le(p), QStringLiteral("SANTOS"));
                f->BtConfirmarClick();
                EXPECT_EQ(responder.texts(), QStringList());
            } else {
                responder.answerYes();
                f->BtConfirmarClick();
                EXPECT_EQ(t.le(p), QStringLiteral("GUARUJA"));
                EXPECT_EQ(responder.texts(),
                          QStringList{kSubstituir.arg(QString::fromUtf8(t.legenda) + QStringLiteral(" (gravado lá: SANTOS)"))});
            }
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// The timer's refusal tells nobody: a status line and a banner are no box.
// The user's next save, by "Alterar" or by "Sim" to "Salvar paciente
// aberto?", asks in a box naming the field with what the other workstation
// stored; "Não" writes nothing and keeps what he typed, marked, the form open;
// "Sim" writes his value.
TEST_F(DuasEstacoesTest, ASaveOverAValueItsUserWasNeverShownAsksFirst)
{
    const int gl = insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICEMIA', 1) returning cod_laboratorial"));
    auto celulaGl = [](TFCad_Pacientes *f) -> QTableWidgetItem * {
        QTableWidget *g = f->Laboratoriais->Grade;
        return g->item(linhaDe(g, QStringLiteral("GLICEMIA")), 1);
    };
    struct Campo
    {
        const char *nome;
        std::function<void(int p)> prepara;
        std::function<void(TFCad_Pacientes *)> digita;  // GUARUJA
        std::function<QString(int p)> sqlOutra;          // SANTOS
        std::function<QString(int p)> le;
        std::function<QString(TFCad_Pacientes *)> naTela;
        const char *legenda;
    };
    const Campo campos[] = {
        {"Cidade", [](int) {}, [](TFCad_Pacientes *f) { f->edcidade->setText(QStringLiteral("GUARUJA")); },
         [](int p) { return QStringLiteral("update pacientes set cidade = 'SANTOS' where cod = %1").arg(p); },
         [this](int p) { return guardado(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)); },
         [](TFCad_Pacientes *f) { return f->edcidade->text(); }, "Cidade"},
        {"GLICEMIA",
         [&](int p) {
             exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
         },
         [&](TFCad_Pacientes *f) { celulaGl(f)->setText(QStringLiteral("GUARUJA")); },
         [&](int p) { return QStringLiteral("update laboratoriais_pacientes set valor = 'SANTOS' where cod_paciente = %1").arg(p); },
         [&](int p) { return guardado(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1").arg(p)); },
         [&](TFCad_Pacientes *f) { return celulaGl(f)->text(); }, "Exames Laboratoriais (GLICEMIA 10/03/2024)"},
    };
    int n = 0;
    for (const Campo &c : campos) {
        for (const bool peloFechar : {false, true}) {
            for (const bool sim : {false, true}) {
                SCOPED_TRACE(c.nome);
                SCOPED_TRACE(peloFechar ? "\"Sim\" to \"Salvar paciente aberto?\"" : "\"Alterar\"");
                SCOPED_TRACE(sim ? "answers \"Sim\"" : "answers \"Não\"");
                tempo(5);
                const int p = paciente(QStringLiteral("NUNCA VISTO %1").arg(++n));
                c.prepara(p);
                TFCad_Pacientes *f = abre(p);
                c.digita(f);
                outra(c.sqlOutra(p));
                responder.clear();
                f->Timer_SalvarTimer();
                EXPECT_EQ(responder.texts(), QStringList());
                EXPECT_TRUE(f->PaConflito->isVisibleTo(f));
                QStringList esperado;
                if (peloFechar) {
                    responder.answerYes();
                    esperado << QStringLiteral("Salvar paciente aberto?");
                }
                responder.answer(sim ? ui::ModalResult::Yes : ui::ModalResult::No);
                esperado << kSubstituir.arg(QString::fromUtf8(c.legenda) + QStringLiteral(" (gravado lá: SANTOS)"));
                if (peloFechar) {
                    f->reject();
                    f->Timer_Salvar2Timer();
                } else {
                    f->BtConfirmarClick();
                }
                EXPECT_EQ(responder.texts(), esperado);
                EXPECT_EQ(c.le(p), sim ? QStringLiteral("GUARUJA") : QStringLiteral("SANTOS"));
                EXPECT_EQ(f->isVisible(), !sim);
                if (!sim) {
                    // What he typed stays, still marked and said.
                    EXPECT_EQ(c.naTela(f), QStringLiteral("GUARUJA"));
                    EXPECT_TRUE(f->PaConflito->isVisibleTo(f));
                    responder.clear();
                    responder.answerNo();
                    f->reject();
                    EXPECT_FALSE(f->isVisible());
                }
            }
        }
    }
}

// What another workstation stores after a refusal is what the user is told
// of and what he takes: a refused deliberate save names the newer value, and
// "Usar o gravado lá" puts the newest on screen.
TEST_F(DuasEstacoesTest, ARefusalAfterAThirdChangeNamesAndTakesTheNewestValue)
{
    const int gl = insertReturningKey(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICEMIA', 1) returning cod_laboratorial"));
    auto celulaGl = [](TFCad_Pacientes *f) -> QTableWidgetItem * {
        QTableWidget *g = f->Laboratoriais->Grade;
        return g->item(linhaDe(g, QStringLiteral("GLICEMIA")), 1);
    };
    struct Campo
    {
        const char *nome;
        std::function<void(int p)> prepara;
        std::function<void(TFCad_Pacientes *)> digita;  // 100
        std::function<QString(int p, const QString &)> sqlOutra;
        std::function<QString(int p)> le;
        std::function<QString(TFCad_Pacientes *)> naTela;
        const char *legenda;
    };
    const Campo campos[] = {
        {"Cidade", [](int) {}, [](TFCad_Pacientes *f) { f->edcidade->setText(QStringLiteral("100")); },
         [](int p, const QString &v) { return QStringLiteral("update pacientes set cidade = '%1' where cod = %2").arg(v).arg(p); },
         [this](int p) { return guardado(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)); },
         [](TFCad_Pacientes *f) { return f->edcidade->text(); }, "Cidade"},
        {"GLICEMIA",
         [&](int p) {
             exec(QStringLiteral("insert into laboratoriais_pacientes (cod_paciente, cod_laboratorial, valor, data) values (%1, %2, '99', '2024-03-10')").arg(p).arg(gl));
         },
         [&](TFCad_Pacientes *f) { celulaGl(f)->setText(QStringLiteral("100")); },
         [&](int p, const QString &v) { return QStringLiteral("update laboratoriais_pacientes set valor = '%1' where cod_paciente = %2").arg(v).arg(p); },
         [&](int p) { return guardado(QStringLiteral("select valor from laboratoriais_pacientes where cod_paciente = %1").arg(p)); },
         [&](TFCad_Pacientes *f) { return celulaGl(f)->text(); }, "Exames Laboratoriais (GLICEMIA 10/03/2024)"},
    };
    int n = 0;
    for (const Campo &c : campos) {
        SCOPED_TRACE(c.nome);
        const QString legenda = QString::fromUtf8(c.legenda);
        {
            SCOPED_TRACE("a deliberate save refused again");
            tempo(0);
            const int p = paciente(QStringLiteral("TERCEIRA %1").arg(++n));
            c.prepara(p);
            TFCad_Pacientes *f = abre(p);
            c.digita(f);
            outra(c.sqlOutra(p, QStringLiteral("105")));
            responder.clear();
            f->BtConfirmarClick();
            ASSERT_EQ(responder.texts().size(), 1);
            EXPECT_TRUE(responder.texts().value(0).contains(legenda + QStringLiteral(" (gravado lá: 105)")))
                << responder.texts().value(0).toStdString();
            outra(c.sqlOutra(p, QStringLiteral("110")));
            responder.clear();
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts(),
                      QStringList{kAlterada + QString::fromUtf8(" Alterado nos dois computadores: ") + legenda +
                                  QString::fromUtf8(" (gravado lá: 110). O que você digitou continua marcado na tela, ao "
                                                    "lado do que foi gravado lá; confirme de novo para gravar o seu, ou "
                                                    "fique com o que foi gravado lá.")});
            EXPECT_EQ(c.le(p), QStringLiteral("110"));
            EXPECT_EQ(c.naTela(f), QStringLiteral("100"));
            responder.clear();
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_EQ(c.le(p), QStringLiteral("100"));
            EXPECT_FALSE(f->isVisible());
        }
        {
            SCOPED_TRACE("\"Usar o gravado lá\" after a third change");
            tempo(5);
            const int p = paciente(QStringLiteral("TERCEIRA %1").arg(++n));
            c.prepara(p);
            TFCad_Pacientes *f = abre(p);
            c.digita(f);
            outra(c.sqlOutra(p, QStringLiteral("105")));
            f->Timer_SalvarTimer();
            ASSERT_TRUE(f->PaConflito->isVisibleTo(f));
            outra(c.sqlOutra(p, QStringLiteral("110")));
            responder.clear();
            f->BtUsar_Gravado->click();
            EXPECT_EQ(c.naTela(f), QStringLiteral("110"));
            EXPECT_FALSE(f->PaConflito->isVisibleTo(f));
            f->BtConfirmarClick();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_EQ(c.le(p), QStringLiteral("110"));
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// A refusal with nothing to decide is no refusal: the other workstation
// stored the very value typed here, and the other field typed is written at
// once, with no box.
TEST_F(DuasEstacoesTest, TheSameValueAtBothPlacesWritesTheRestWithoutAWord)
{
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "the timer's save" : "\"Alterar\"");
        tempo(automatico ? 5 : 0);
        const int p = paciente(automatico ? QStringLiteral("MESMO VALOR A") : QStringLiteral("MESMO VALOR M"));
        TFCad_Pacientes *f = abre(p);
        f->edcidade->setText(QStringLiteral("SANTOS"));
        f->edbairro->setText(QStringLiteral("GONZAGA"));
        outra(QStringLiteral("update pacientes set cidade = 'SANTOS' where cod = %1").arg(p));
        responder.clear();
        if (automatico)
            f->Timer_SalvarTimer();
        else
            f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_EQ(guardado(QStringLiteral("select bairro from pacientes where cod = %1").arg(p)), QStringLiteral("GONZAGA"));
        EXPECT_EQ(guardado(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)), QStringLiteral("SANTOS"));
        if (automatico) {
            EXPECT_EQ(f->LbErro->text(), QStringLiteral("Dados salvos automaticamente com sucesso."));
            EXPECT_FALSE(f->PaConflito->isVisibleTo(f));
            f->reject();
        }
        EXPECT_FALSE(f->isVisible());
    }
}

// An entry added to a page's history is an append: two workstations adding
// entries to one page both reach it, in the order saved, and nothing typed is
// lost. A draft a timed save keeps is its workstation's and user's own: one
// never overwrites, clears or refills another's.
TEST_F(DuasEstacoesTest, EntriesOfTwoWorkstationsBothReachTheHistory)
{
    const int evolucao = opcao(QString::fromUtf8("EVOLUÇÃO"));
    const QString rascunhoDeB = QStringLiteral("select texto from rascunhos_info_adicionais where cod_paciente = %1 and estacao = 'estacao-b'");
    for (const bool aSalvaPrimeiro : {false, true}) {
        SCOPED_TRACE(aSalvaPrimeiro ? "A saves first" : "B saves first");
        tempo(5);
        const int p = paciente(aSalvaPrimeiro ? QStringLiteral("ENTRADAS A") : QStringLiteral("ENTRADAS B"));
        texto(evolucao, p, -1, QStringLiteral("NOTA 1"));
        TFCad_Pacientes *f = abre(p);
        pagina(f, evolucao)->Entrada->setPlainText(QStringLiteral("NOTA DE A"));
        // B's timer keeps B's entry as B's draft; A's timer keeps A's.
        outra(QStringLiteral("insert into rascunhos_info_adicionais (cod_paciente, cod_opcao, cod_medico, cod_usuario, estacao, texto) "
                             "values (%1, %2, -1, 1, 'estacao-b', 'NOTA DE B')").arg(p).arg(evolucao));
        f->Timer_SalvarTimer();
        EXPECT_EQ(guardado(rascunhoDeB.arg(p)), QStringLiteral("NOTA DE B"));
        EXPECT_EQ(count(QStringLiteral("rascunhos_info_adicionais where cod_paciente = %1").arg(p)), 2);
        const QString appendDeB = QStringLiteral("update info_adicionais set texto = 'NOTA DE B' || ascii_char(13) || ascii_char(10) || texto "
                                                 "where cod_paciente = %1 and cod_opcao = %2").arg(p).arg(evolucao);
        if (!aSalvaPrimeiro)
            outra(appendDeB);
        responder.clear();
        f->BtConfirmarClick();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_FALSE(f->isVisible());
        if (aSalvaPrimeiro)
            outra(appendDeB);
        EXPECT_EQ(textoDe(evolucao, p, -1),
                  aSalvaPrimeiro ? QStringLiteral("NOTA DE B\r\nNOTA DE A\r\nNOTA 1") : QStringLiteral("NOTA DE A\r\nNOTA DE B\r\nNOTA 1"));
        // A's save ended A's draft only.
        EXPECT_EQ(count(QStringLiteral("rascunhos_info_adicionais where cod_paciente = %1").arg(p)), 1);
        EXPECT_EQ(guardado(rascunhoDeB.arg(p)), QStringLiteral("NOTA DE B"));
    }
}

// Two copies of the program on one computer (or two computers of one cloned
// image, which share its name): the draft a timed save kept for copy A is
// never opened by copy B while A runs, B's own draft is apart from it, and
// each note reaches the history once. Once A has ended, its draft is offered
// back at that computer.
TEST_F(DuasEstacoesTest, TwoCopiesOnOneComputerNeverShareADraft)
{
    const int evolucao = opcao(QString::fromUtf8("EVOLUÇÃO"));
    tempo(5);
    const int p = paciente(QStringLiteral("DUAS COPIAS"));
    texto(evolucao, p, -1, QStringLiteral("NOTA 1"));
    const QString rascunhos = QStringLiteral("rascunhos_info_adicionais where cod_paciente = %1").arg(p);
    const QString original = softlocks::copyIdentity();
    struct Volta
    {
        QString id;
        ~Volta()
        {
            softlocks::setCopyIdentity(id);
            quietly("giving the test's connection its identity back", [] { softlocks::markCopy(DmDB->Db); });
        }
    } volta{original};
    const auto entrada = [&](TFCad_Pacientes *f) { return pagina(f, evolucao)->Entrada->toPlainText(); };

    // Copy A: this program under A's identity keeps a draft and closes.
    softlocks::setCopyIdentity(QStringLiteral("COPIAA"));
    softlocks::markCopy(DmDB->Db);
    TFCad_Pacientes *f = abre(p);
    pagina(f, evolucao)->Entrada->setPlainText(QStringLiteral("NOTA DE A"));
    f->Timer_SalvarTimer();
    responder.answerNo();  // "Salvar paciente aberto?"
    f->close();
    ASSERT_EQ(count(rascunhos), 1);

    // A still runs (its connection stays attached) when copy B, on the same
    // computer, opens the patient.
    auto a = testenv::secondConnection(path);
    softlocks::markCopy(*a);
    softlocks::setCopyIdentity(QStringLiteral("COPIAB"));
    softlocks::markCopy(DmDB->Db);
    f = abre(p);
    EXPECT_EQ(entrada(f), QString());
    pagina(f, evolucao)->Entrada->setPlainText(QStringLiteral("NOTA DE B"));
    f->Timer_SalvarTimer();
    EXPECT_EQ(count(rascunhos), 2);
    responder.clear();
    f->BtConfirmarClick();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_EQ(textoDe(evolucao, p, -1), QStringLiteral("NOTA DE B\r\nNOTA 1"));
    EXPECT_EQ(count(rascunhos), 1);
    EXPECT_EQ(guardado(QStringLiteral("select texto from ") + rascunhos), QStringLiteral("NOTA DE A"));
    // Opened again while A runs: still nothing of A's.
    f = abre(p);
    EXPECT_EQ(entrada(f), QString());
    f->close();

    // A ends: at this computer its draft comes back, to B now, and reaches
    // the history once.
    a.reset();
    f = abre(p);
    EXPECT_EQ(entrada(f), QStringLiteral("NOTA DE A"));
    f->BtConfirmarClick();
    EXPECT_EQ(textoDe(evolucao, p, -1), QStringLiteral("NOTA DE A\r\nNOTA DE B\r\nNOTA 1"));
    EXPECT_EQ(count(rascunhos), 0);
}

// The in-use mark is its connection's: one workstation closing the patient
// leaves another's mark, and a mark whose connection ended (a program
// killed with the patient open) counts as free.
TEST_F(DuasEstacoesTest, TheInUseMarkBelongsToTheConnectionThatHoldsIt)
{
    const QString pergunta = QString::fromUtf8("Esta paciente já está sendo visualizada em outro computador. Deseja "
                                               "continuar com esta operação?");
    const int p = paciente(QStringLiteral("DUAS MARCAS"));
    {
        testenv::OtherWorkstation b(path);
        // This workstation shows her, then B too.
        TFCad_Pacientes *f = abre(p);
        EXPECT_TRUE(softlocks::patientHeldElsewhere(*b.database, p));
        softlocks::markPatient(*b.database, p);
        responder.clear();
        f->reject();
        EXPECT_FALSE(f->isVisible());
        // B still has her open: a third workstation (this one again) is warned.
        responder.answerNo();
        EXPECT_FALSE(Pergunta_Paciente_Em_Uso(p));
        EXPECT_EQ(responder.texts(), QStringList{pergunta});
        {
            testenv::OtherWorkstation c(path);
            EXPECT_TRUE(softlocks::patientHeldElsewhere(*c.database, p));
        }
        // B closes her: only B's own mark goes.
        softlocks::unmarkPatient(*b.database, p);
        responder.clear();
        EXPECT_TRUE(Pergunta_Paciente_Em_Uso(p));
        EXPECT_EQ(responder.texts(), QStringList());
        softlocks::markPatient(*b.database, p);
        // B's program ends without closing the form.
    }
    responder.clear();
    EXPECT_TRUE(Pergunta_Paciente_Em_Uso(p));
    EXPECT_EQ(responder.texts(), QStringList());
    // A leftover flag of the row from before counts for nothing either.
    exec(QStringLiteral("update pacientes set ocupado = 'S' where cod = %1").arg(p));
    EXPECT_TRUE(Pergunta_Paciente_Em_Uso(p));
    EXPECT_EQ(responder.texts(), QStringList());
}

// "Novo" starts at the name, so what is typed at once lands there; closing a
// form in which nothing was changed asks nothing, one with a change asks.
TEST_F(DuasEstacoesTest, NovoFocusesTheNameAndAnUnchangedFormClosesWithoutAsking)
{
    tempo(0);
    const int evolucao = opcao(QString::fromUtf8("EVOLUÇÃO"));
    const int p = paciente(QStringLiteral("SO LEITURA"));
    texto(evolucao, p, -1, QStringLiteral("NOTA"));
    {
        TFCad_Pacientes *f = novo();
        QApplication::processEvents();
        EXPECT_EQ(f->focusWidget(), f->ednome);
        responder.clear();
        f->reject();
    }
    struct Caso
    {
        const char *nome;
        std::function<TFCad_Pacientes *()> abre;
        std::function<void(TFCad_Pacientes *)> faz;
        bool pergunta;
    };
    const Caso casos[] = {
        {"only read", [&] { return abre(p); }, [](TFCad_Pacientes *) {}, false},
        {"pages looked at", [&] { return abre(p); }, [&](TFCad_Pacientes *f) { f->Pcontrol->setCurrentWidget(pagina(f, evolucao)->Aba); }, false},
        {"a new form left empty", [&] { return novo(); }, [](TFCad_Pacientes *) {}, false},
        {"a new form typed in", [&] { return novo(); }, [](TFCad_Pacientes *f) { f->ednome->setText(QStringLiteral("NOVA")); }, true},
        {"a field changed", [&] { return abre(p); }, [](TFCad_Pacientes *f) { f->edbairro->setText(QStringLiteral("CENTRO")); }, true},
        {"an entry typed", [&] { return abre(p); },
         [&](TFCad_Pacientes *f) { pagina(f, evolucao)->Entrada->setPlainText(QStringLiteral("NOVA NOTA")); }, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TFCad_Pacientes *f = c.abre();
        c.faz(f);
        responder.clear();
        if (c.pergunta)
            responder.answerNo();
        f->reject();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(responder.texts(), c.pergunta ? QStringList{QStringLiteral("Salvar paciente aberto?")} : QStringList());
    }
    EXPECT_EQ(guardado(QStringLiteral("select coalesce(bairro, '') from pacientes where cod = %1").arg(p)), QString());
}
