// Every command of the day and week views acts only on the row the user saw
// in the list: another workstation's write committed between the list and
// the command makes it refuse with its reason, write nothing and reload the
// list. A row freed by deleting a patient starts clean.
#include "acoes_fixture.h"
#include "app/liga_consultas.h"
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/gravacao_agenda.h"
#include "app/liga_pacientes.h"
#include "core/session/sessao.h"
#include "patients/frpacientes.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include <QLineEdit>

namespace {

const QString kAlterado = QStringLiteral("Este agendamento foi alterado em outro computador; nada foi gravado.");
const QString kHorarioOcupado = QStringLiteral("Já há um paciente marcado neste horário.");
const QString kOcupados =
    QStringLiteral("Não foi possível reservar os horários, pois um ou mais horários selecionados já estão ocupados.");

} // namespace

class LinhaVistaTest : public AcoesTest
{
protected:
    void SetUp() override
    {
        AcoesTest::SetUp();
        Liga_Acoes_Agenda();
        Agenda_Estado()->Define_Medico(medico);
    }
    void TearDown() override
    {
        TFrPacientes::Libera_Consultas = {};
        AcoesTest::TearDown();
    }

    // The row as the book holds it now.
    QString estado(int k)
    {
        return scalar(QStringLiteral("select cod_paciente || '|' || coalesce(paciente, '') || '|' || compareceu || '|' ||"
                                     " ocupado || '|' || data || '|' || cod_usuario from agenda where cod_agenda = %1")
                          .arg(k))
            .toString();
    }

    // The week view's grid that lists the row, on it; null when none does.
    ui::DataGrid *naSemana(int k)
    {
        for (ui::DataGrid *g : semana->Grades) {
            db::Query *q = g->query();
            if (q->active() && q->locate(QStringLiteral("COD_AGENDA"), k)) {
                g->syncFromQuery();
                return g;
            }
        }
        return nullptr;
    }

    // What a list shows of the row now: its name, or its time when it has none.
    QString listado(db::Query &q, int k)
    {
        if (!q.active() || !q.locate(QStringLiteral("COD_AGENDA"), k))
            return QStringLiteral("(not listed)");
        const QString nome = q.field(QStringLiteral("NOME")).asString();
        return nome.isEmpty() ? q.field(q.fieldIndex(QStringLiteral("DATA_HORA")) >= 0 ? QStringLiteral("DATA_HORA")
                                                                                       : QStringLiteral("HORA"))
                                    .asDateTime()
                                    .toString(QStringLiteral("HH:mm"))
                              : nome;
    }
};

// One table of every command that writes a listed row: each is pressed on a
// row that another workstation changed and committed after the list was read.
TEST_F(LinhaVistaTest, EveryCommandOnARowChangedElsewhereRefusesWritesNothingAndReloads)
{
    struct Caso
    {
        const char *nome;
        int paciente;           // the listed row: -3 "PEDRO", or 0 free
        const char *compareceu;
        bool semana;            // the command is the week view's
        // Another workstation's change of the row, committed (%1: the listed time).
        const char *mudanca;
        bool ocupaDestino;      // a patient is booked at the listed time + 30 minutes
        std::function<void(int)> comando;
        int sins;               // questions answered Yes before the write
        QString mensagem;
        const char *log;        // the audit row the command would have written
    };
    TFrAgenda2 *sem = abreSemana();
    auto semana = [&](int k, bool abrir) {
        ui::DataGrid *g = naSemana(k);
        ASSERT_NE(g, nullptr) << "row not in the week";
        abrir ? sem->Abrir(g) : sem->Excluir(g);
    };
    auto clica = [&](ui::BitBtn *b) { return [this, b](int k) { seleciona(k); b->click(); }; };
    // A quick booking cancelled and booked again under another quick name
    // keeps its patient code; only the name tells it apart.
    const char *renomeada = "paciente = 'JOAO'";
    const char *marcada = "cod_paciente = -3, paciente = 'JOAO'";
    const char *movida = "data = dateadd(30 minute to data)";
    const QList<Caso> casos = {
        {"Confirmar", -3, "N", false, renomeada, false, clica(frame->BtComparecer), 0, kAlterado, "CONFIRMAÇ"},
        {"Não Confirmou", -3, "S", false, renomeada, false, clica(frame->BtComparecer), 0, kAlterado, "CONFIRMAÇ"},
        {"Cancelar", -3, "N", false, renomeada, false, clica(frame->BtCancelar), 1, kAlterado, "CANCELAR"},
        {"Excluir", -3, "N", false, renomeada, false, clica(frame->BtExcluir), 1, kAlterado, "EXCLUSÃO"},
        {"Abrir", -3, "N", false, renomeada, false, clica(frame->BtAlterar), 0, kAlterado, "ALTERAÇÃO"},
        {"Tranferir", -3, "N", false, renomeada, false, clica(frame->BtTransferir), 0, kAlterado, "TRANSF"},
        {"Abrir on a free row booked meanwhile", 0, "N", false, marcada, false, clica(frame->BtAlterar), 0,
         kHorarioOcupado, "ALTERAÇÃO"},
        {"Reservar on a free row moved to another time", 0, "N", false, movida, false, clica(frame->BtReservar), 1,
         kOcupados, "RESERVA"},
        {"Reservar on a free row moved beside a booked one", 0, "N", false, movida, true, clica(frame->BtReservar), 1,
         kOcupados, "RESERVA"},
        {"week Abrir", -3, "N", true, renomeada, false, [&](int k) { semana(k, true); }, 0, kAlterado, "ALTERAÇÃO"},
        {"week Abrir on a free row booked meanwhile", 0, "N", true, marcada, false, [&](int k) { semana(k, true); }, 0,
         kHorarioOcupado, "ALTERAÇÃO"},
        {"week Excluir", -3, "N", true, renomeada, false, [&](int k) { semana(k, false); }, 1, kAlterado, "EXCLUSÃO"},
    };
    int hora = 7;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QDateTime visto = as(hora++);
        QVariantMap extra{{QStringLiteral("compareceu"), QString::fromLatin1(c.compareceu)}};
        if (c.paciente == -3)
            extra.insert(QStringLiteral("paciente"), QStringLiteral("PEDRO"));
        const int k = consulta(visto, c.paciente, extra);
        exameDaConsulta(k);
        if (c.ocupaDestino)
            consulta(visto.addSecs(30 * 60), paciente(QStringLiteral("ZE %1").arg(hora)));
        // Workstation A reads its list...
        mostra(dia);
        if (c.semana)
            sem->inicializa();
        // ...workstation B changes the row and commits...
        {
            testenv::OtherWorkstation b(path);
            b.execute(QStringLiteral("update agenda set %1 where cod_agenda = %2").arg(QString::fromLatin1(c.mudanca)).arg(k));
            b.transaction.commit();
        }
        const QString deB = estado(k);
        const int linhas = count(QStringLiteral("agenda"));
        // ...and A presses the command on what its list still shows.
        responder.clear();
        modais = 0;
        for (int i = 0; i < c.sins; ++i)
            responder.answerYes();
        c.comando(k);
        EXPECT_EQ(responder.last(), c.mensagem) << responder.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(responder.pendingAnswers(), 0);
        EXPECT_EQ(modais, 0) << "the booking dialog opened";
        EXPECT_FALSE(FCad_Consultas && FCad_Consultas->isVisible()) << "the booking dialog opened";
        EXPECT_EQ(estado(k), deB) << "the row was written";
        EXPECT_EQ(count(QStringLiteral("agenda")), linhas);
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2")), 0);
        EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k)), 1);
        EXPECT_EQ(logs(QString::fromUtf8(c.log)), 0);
        // A's list shows B's change.
        const QString esperado = c.mudanca == movida ? visto.addSecs(30 * 60).toString(QStringLiteral("HH:mm"))
                                                     : QStringLiteral("JOAO");
        if (c.semana) {
            ui::DataGrid *g = naSemana(k);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(listado(*g->query(), k), esperado);
        } else {
            EXPECT_EQ(listado(DmAgenda->Qy_Lista, k), esperado);
        }
        if (FCad_Consultas && FCad_Consultas->isVisible())
            FCad_Consultas->close();
    }
}

// Reserving while another workstation writes the doctor's book: the user reads
// that the book is being written, not that the slots are taken.
TEST_F(LinhaVistaTest, ReservingWhileTheBookIsWrittenElsewhereSaysSo)
{
    const int k = consulta(as(8), 0);
    mostra(dia);
    seleciona(k);
    testenv::OtherWorkstation b(path);
    // B is writing this doctor's book: its lock is held until B commits.
    b.execute(QStringLiteral("update usuarios set nome = nome where cod_usuario = %1").arg(medico));
    responder.answerYes();
    frame->BtReservar->click();
    b.transaction.commit();
    EXPECT_EQ(responder.last(), QStringLiteral("A agenda deste médico está sendo gravada em outro computador; "
                                               "nada foi gravado. Tente novamente."));
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2")), 0);
    EXPECT_EQ(logs(QStringLiteral("RESERVA")), 0);
}

// A patient deleted from the patient list frees his appointments: the slot
// is booked again with no trace of him, neither his exams nor his Vorn
// report headers, which no new booking rewrites.
TEST_F(LinhaVistaTest, ASlotFreedByDeletingAPatientIsBookedAgainWithNoTraceOfHim)
{
    Liga_Exclusao_Paciente();
    const int laudo = vornComLaudos(1).first();
    session().Vorn_Configurado = [] { return true; };
    const int ze = paciente(QStringLiteral("ZE"));
    const int k = consulta(as(9), ze,
                           {{QStringLiteral("descricao"), QStringLiteral("RETORNO DO ZE")},
                            {QStringLiteral("valor_consulta"), 300},
                            {QStringLiteral("compareceu"), QStringLiteral("S")},
                            {QStringLiteral("cod_usuario"), medico}});
    exameDaConsulta(k, laudo);
    // His exam is one that bookings send to Vorn.
    exec(QStringLiteral("update exames set agendar_vorn = 'S'"));
    mostra(dia);

    // The patient list deletes ZE.
    {
        TFrPacientes lista(janela.get());
        ASSERT_TRUE(lista.Exclui_Paciente(ze));
    }
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente || '|' || coalesce(descricao, '') || '|' || cast(valor_consulta as integer) || '|' ||"
                                    " compareceu || '|' || cod_usuario from agenda where cod_agenda = %1")
                         .arg(k))
                  .toString(),
              QStringLiteral("0||0|N|-1"));
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k)), 0);

    // The free slot is opened and booked for MARIA with no exam.
    frame->Atualiza_Agenda();
    int examesNoDialogo = -1;
    roteiro = [&](QDialog *d) {
        auto *f = static_cast<TFCad_Consultas *>(d);
        examesNoDialogo = f->Agendamento.Exames_Pendentes();
        f->EdPaciente_rapido->setText(QStringLiteral("MARIA"));
        f->BtConfirmarClick();
        return int(QDialog::Accepted);
    };
    seleciona(k);
    frame->BtAlterar->click();
    roteiro = {};
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(examesNoDialogo, 0);
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente || '|' || paciente from agenda where cod_agenda = %1").arg(k)).toString(),
              QStringLiteral("-3|MARIA"));
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k)), 0);
    // ZE's report header in Vorn is his still: nothing sent points at it.
    EXPECT_EQ(laudos(), 1);
    auto v = testenv::vornConnection(vornPath);
    db::Transaction t(v.get());
    db::Query q(&t);
    q.setSql(QStringLiteral("select coalesce(cod_paciente, 0), exame from laudos where cod = %1").arg(laudo));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field(0).asInteger(), 0);
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("ECG"));
    q.close();
    t.commit();
}
