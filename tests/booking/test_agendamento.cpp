// The booking's unit of work: one transaction per confirmation, the free slot
// claimed only while it is free, transfer and reschedule all or nothing, the
// pending exams private to their dialog until it confirms.
#include "booking_fixture.h"
#include "agenda/acoes/escritas_agenda.h"
#include "agenda/slots/gerador_horarios.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include <atomic>
#include <thread>

namespace {

using Resultado = TAgendamento::Resultado;

// Two workstations are two connections of this process (the database layer,
// like the program, runs on one thread): the second one books the same time
// at the worst moment for the first, after the first checked that the time
// was free and before it writes.
TEST_F(BookingTest, TwoWorkstationsConfirmingTheSameFreeSlotAtOnceExactlyOneWins)
{
    // The second connection plays the other workstation on this same thread.
    auto outro = testenv::secondConnection(path);
    // rodada % 2 chooses between a free slot and no row, and rodada % 4 < 2 chooses which
    // connection checks first, so each of the four pairings runs 6 times. For example, round 0 is
    // a free slot with a first, round 3 is no row with b first.
    for (int rodada = 0; rodada < 24; ++rodada) {
        SCOPED_TRACE(rodada);
        // Each round uses a later day, so rounds never share a time.
        const QDateTime quando = as(8).addDays(rodada);
        // Even rounds race for a free slot, odd ones for a time without one.
        const int slot = rodada % 2 == 0 ? livre(quando) : -1;
        TAgendamento a(&dm->Db), b(outro.get());
        // Who checks first alternates between the connections.
        TAgendamento &primeiro = rodada % 4 < 2 ? a : b;
        TAgendamento &segundo = rodada % 4 < 2 ? b : a;
        const QString nomePrimeiro = rodada % 4 < 2 ? QStringLiteral("A") : QStringLiteral("B");
        const QString nomeSegundo = rodada % 4 < 2 ? QStringLiteral("B") : QStringLiteral("A");
        // Inicia with -1 and an empty time opens a new booking with no row loaded.
        primeiro.Inicia(-1, medico, QDateTime(), 0, 0);
        segundo.Inicia(-1, medico, QDateTime(), 0, 0);
        // The first takes one exam and the second takes two, so the exam lists show whose booking
        // survived.
        primeiro.Inclui_Exame(ecg);
        segundo.Inclui_Exame(holter);
        segundo.Inclui_Exame(raiox);
        // Each books a patient and a plan of its own, unknown so far.
        auto dadosDe = [&](const QString &quem) {
            TDados_Consulta d = dados(quando, QStringLiteral("PACIENTE %1 %2").arg(quem).arg(rodada), false);
            d.planName = QStringLiteral("PLANO %1 %2").arg(quem).arg(rodada);
            return d;
        };
        Resultado rSegundo = Resultado::Desistiu;
        // Antes_De_Gravar runs inside the first's confirm, after its check and before its write.
        // The second confirms in full right there, so the first's write meets a time already
        // taken.
        primeiro.Antes_De_Gravar = [&] { rSegundo = segundo.Confirma(Modo_Consulta::Inserir, false, dadosDe(nomeSegundo), {}); };
        const Resultado rPrimeiro = primeiro.Confirma(Modo_Consulta::Inserir, false, dadosDe(nomePrimeiro), {});
        ASSERT_EQ(rSegundo, Resultado::Gravado);
        ASSERT_EQ(rPrimeiro, Resultado::Horario_Ocupado);

        // One row at that time (the free slot kept its key), holding the
        // winner; the loser wrote nothing and keeps its pending exam.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and data = '%2'").arg(medico).arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm")))), 1);
        if (slot > 0) {
            EXPECT_EQ(segundo.Codigo_Registro, slot);
        }
        EXPECT_EQ(scalar(QStringLiteral("select p.nome from agenda a join pacientes p on p.cod = a.cod_paciente where a.cod_agenda = %1").arg(segundo.Codigo_Registro)).toString(),
                  QStringLiteral("PACIENTE %1 %2").arg(nomeSegundo).arg(rodada));
        EXPECT_EQ(exames(segundo.Codigo_Registro), (QStringList{QStringLiteral("HOLTER"), QStringLiteral("RAIO X")}));
        // The first's new patient, new plan and log were all undone with its refused confirm; only
        // the winner's booking is logged.
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'PACIENTE %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE %1 %2'").arg(nomeSegundo).arg(rodada)), 1);
        // The refused dialog still holds its one exam, pending.
        EXPECT_EQ(primeiro.Exames_Pendentes(), 1);
        primeiro.Descarta(false);
        segundo.Descarta(false);
        // Once both dialogs are discarded, no exam row is left under a negative appointment key.
        EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda < 0")), 0);
    }
}

TEST_F(BookingTest, VoltarLeavesNoExamRowsWhateverElseCommitsMeanwhile)
{
    const int slot = livre(as(8));
    TAgendamento ag(&dm->Db);
    ag.Inicia(-1, medico, QDateTime(), 0, 0);
    ag.Inclui_Exame(ecg);
    ag.Inclui_Exame(holter);
    // The two pending exams are visible through the booking's own transaction.
    ag.Abre_Exames();
    ag.Qy_exames.fetchAll();
    EXPECT_EQ(ag.Qy_exames.fetchedCount(), 2);

    // On the same connection: a slot generation commits the shared unit of
    // work, the timer's refresh reopens the list and an in-use mark commits.
    {
        // Uses the shared update transaction of the same connection, as slot generation does;
        // committing it must not carry the dialog's pending exams along.
        db::Query gera(&DmDB->Trans_up2);
        gera.setSql(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (:m, :d, 0)"));
        gera.setParam(QStringLiteral("m"), medico);
        gera.setParam(QStringLiteral("d"), as(9));
        gera.execSql();
        DmDB->Trans_up2.commit();
        db::Query lista(&DmDB->Trans);
        lista.setSql(QStringLiteral("select * from agenda"));
        lista.open();
        lista.close();
        // Marking the slot in use commits on yet another transaction of this connection.
        FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("agenda"), QStringLiteral("ocupado"), QStringLiteral("S"), slot, &DmDB->Trans_Up);
    }
    // The pending exams are still in no committed state anyone else can read.
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);  // nobody else sees them
    ag.Descarta(false);
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
    // Two rows remain: the free slot and the generated 9:00 one.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1").arg(medico)), 2);
}

TEST_F(BookingTest, BookingFillsAFreeSlotOrMakesOneAndRefusesATakenTime)
{
    const int reservado = livre(as(10));
    // cod_paciente -2 turns this row into a reserved slot.
    exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(reservado));
    const int slot = livre(as(8));
    TAgendamento ag(&dm->Db);
    struct Caso { const char *nome; QDateTime quando; Resultado esperado; int chave; };
    // One dialog is reused: each case starts it again with Inicia and confirms at its own time. A
    // chave of 0 means any new key, since 11:15 had no row.
    const Caso casos[] = {
        {"horário livre", as(8), Resultado::Gravado, slot},
        {"mesmo horário, agora ocupado", as(8), Resultado::Horario_Ocupado, -1},
        {"horário reservado", as(10), Resultado::Horario_Ocupado, -1},
        {"sem horário", as(11, 15), Resultado::Gravado, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ag.Inicia(-1, medico, QDateTime(), 0, 0);
        ag.Inclui_Exame(raiox);
        // Each case's name is typed as the quick patient's name, so linha can tell the rows apart.
        EXPECT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, dados(c.quando, QString::fromLatin1(c.nome)), {}), c.esperado);
        if (c.esperado == Resultado::Gravado) {
            if (c.chave > 0) {
                EXPECT_EQ(ag.Codigo_Registro, c.chave);
            }
            // A quick booking reads -3 with its typed name, situation 0 and plan -1, and the typed
            // phone goes onto the appointment itself.
            EXPECT_EQ(linha(ag.Codigo_Registro), QStringLiteral("-3|%1|0|-1").arg(QString::fromLatin1(c.nome)));
            EXPECT_EQ(exames(ag.Codigo_Registro), QStringList{QStringLiteral("RAIO X")});
            EXPECT_EQ(scalar(QStringLiteral("select fone from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toString(), QStringLiteral("(41)999998888"));
        }
        ag.Descarta(false);
    }
    // Three rows are left (8:00, 10:00 and the new 11:15), with one exam row and one insert log
    // for each of the two bookings written.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1").arg(medico)), 3);
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 2);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'INSERÇÃO' and tabela = 'AGENDA'")), 2);
}

TEST_F(BookingTest, QuickAndCompleteBookingsNeverDuplicateAPatient)
{
    const int maria = paciente(QStringLiteral("MARIA"));
    const int antes = count(QStringLiteral("pacientes"));
    TAgendamento ag(&dm->Db);
    struct Caso { const char *nome; QString paciente; bool rapido; int novos; };
    const Caso casos[] = {
        {"rápido", QStringLiteral("JOAO SEM CADASTRO"), true, 0},
        {"completo, cadastrado", QStringLiteral("MARIA"), false, 0},
        {"completo, novo", QStringLiteral("PEDRO NOVO"), false, 1},
        {"completo, o mesmo novo outra vez", QStringLiteral("PEDRO NOVO"), false, 1},
    };
    int hora = 8;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ag.Inicia(-1, medico, QDateTime(), 0, 0);
        if (c.paciente == QLatin1String("MARIA")) {
            // Chosen in the dialog, which shows her fields as stored.
            ag.Paciente_Carregado = TAgendamento::Le_Paciente(dm->Trans, maria);
            ag.Nome_Carregado = c.paciente;
        }
        TDados_Consulta d = dados(as(hora++), c.paciente, c.rapido);
        // Every case types a phone, a plan and old phones, whether or not the booking is quick.
        d.phone = telefoneDigitado;
        d.planName = QStringLiteral("UNIMED");
        d.oldPhones = QStringLiteral("3333-0000");
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Gravado);
        EXPECT_EQ(count(QStringLiteral("pacientes")), antes + c.novos);
        const int cod = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toInt();
        if (c.rapido) {
            // A quick booking creates no patient and keeps -3 on the appointment.
            EXPECT_EQ(cod, -3);
        } else {
            EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(cod)).toString(), c.paciente);
            if (c.paciente == QLatin1String("MARIA")) {
                EXPECT_EQ(cod, maria);
            }
            // The patient takes the phones and plan typed in the dialog; the
            // appointment keeps none of them.
            EXPECT_EQ(scalar(QStringLiteral("select fone || '|' || fones_antigo || '|' || convenio from pacientes where cod = %1").arg(cod)).toString(),
                      QStringLiteral("(41)999998888|3333-0000|UNIMED"));
            // The appointment's name and phone concatenate to empty or null: neither stays on the
            // row.
            EXPECT_EQ(scalar(QStringLiteral("select paciente || fone from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toString(), QString());
        }
        ag.Descarta(false);
    }
    // The new patient's registry number follows the 7 given to MARIA.
    EXPECT_EQ(scalar(QStringLiteral("select num_registro from pacientes where nome = 'PEDRO NOVO'")).toString(), QStringLiteral("8"));
    // The UNIMED plan is created once across the three complete bookings.
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'UNIMED'")), 1);
}

TEST_F(BookingTest, ARefusedBookingLeavesNoNewPatientNorPlan)
{
    const int slot = livre(as(8));
    const int maria = paciente(QStringLiteral("MARIA"));
    // The slot is booked to MARIA directly, so the 8:00 time is taken when the dialog confirms.
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(slot));
    const int pacientes = count(QStringLiteral("pacientes")), convenios = count(QStringLiteral("convenios"));
    TAgendamento ag(&dm->Db);
    ag.Inicia(-1, medico, QDateTime(), 0, 0);
    ag.Inclui_Exame(ecg);
    TDados_Consulta d = dados(as(8), QStringLiteral("DESCONHECIDO"), false);
    d.planName = QStringLiteral("PLANO NOVO");
    // A complete booking for an unknown name with a new plan is refused at the taken time.
    EXPECT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Horario_Ocupado);
    EXPECT_EQ(count(QStringLiteral("pacientes")), pacientes);
    EXPECT_EQ(count(QStringLiteral("convenios")), convenios);
    // The refusal also leaves no log.
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    // Still open with its exam; booked at another time it takes it along.
    EXPECT_EQ(ag.Exames_Pendentes(), 1);
    // Only the time changes; the same dialog then books at 9:00, where there is no row.
    d.dateTime = as(9);
    ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Gravado);
    EXPECT_EQ(exames(ag.Codigo_Registro), QStringList{QStringLiteral("ECG")});
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'DESCONHECIDO'")), 1);
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO NOVO'")), 1);
}

// Sets up MARIA booked into origem at 8:00 with ECG and HOLTER through a normal Alterar confirm.
class Transferencia : public BookingTest
{
protected:
    void SetUp() override
    {
        BookingTest::SetUp();
        maria = paciente(QStringLiteral("MARIA"));
        origem = livre(as(8));
        TAgendamento ag(&dm->Db);
        ag.Inicia(origem, medico, as(8), 0, 0);
        ag.Inclui_Exame(ecg);
        ag.Inclui_Exame(holter);
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("MARIA"), false), {}), Resultado::Gravado);
        ag.Descarta(false);
        // cod_vorn 77 tags the ECG row, so a test can tell that row was carried over rather than
        // recreated.
        exec(QStringLiteral("update agenda_exames set cod_vorn = 77 where cod_exame = %1").arg(ecg));
        // Logs are cleared so each test counts only its own.
        exec(QStringLiteral("delete from logs"));
    }

    // Opens the appointment in transfer mode, as the day view does.
    std::unique_ptr<TAgendamento> abre()
    {
        // Opens the appointment with origem and MARIA loaded, as the day view does before a
        // transfer.
        auto ag = std::make_unique<TAgendamento>(&dm->Db);
        ag->Inicia(origem, medico, as(8), 0, maria);
        return ag;
    }

    int maria = 0, origem = 0;
};

TEST_F(Transferencia, ATransferMovesThePatientAndExamsAndFreesTheSource)
{
    auto ag = abre();
    // Opening for transfer marks the source in use.
    EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(origem)).toString(), QStringLiteral("S"));
    int perguntas = 0;
    // The callback is counted and answers yes; here it is asked once for 9:30, where there is no
    // row.
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [&] { ++perguntas; return true; }),
              Resultado::Gravado);
    EXPECT_EQ(perguntas, 1);
    const int alvo = ag->Codigo_Registro;
    // The target is a new row.
    EXPECT_NE(alvo, origem);
    EXPECT_EQ(linha(alvo), QStringLiteral("%1||0|-1").arg(maria));
    EXPECT_EQ(exames(alvo), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn = 77 and cod_agenda = %1").arg(alvo)), 1);
    // The source becomes a free slot and keeps its 8:00 time; the patient and both exams, the
    // tagged ECG row included, move to the target.
    EXPECT_EQ(linha(origem), QStringLiteral("0||0|-1"));
    EXPECT_EQ(exames(origem), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(origem)).toDateTime(), as(8));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'TRANSF'")), 1);
    // Descarta(true) takes back the in-use mark set when the dialog opened.
    ag->Descarta(true);
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

TEST_F(Transferencia, ATransferRefusedOrAbandonedChangesNothing)
{
    const int ocupado = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'OUTRO' where cod_agenda = %1").arg(ocupado));
    struct Caso { const char *nome; QDateTime alvo; bool resposta; Resultado esperado; int perguntas; };
    // A taken target and the source's own time are refused without asking. A time with no row
    // asks, and answering no gives Desistiu.
    const Caso casos[] = {
        {"alvo ocupado", as(10), true, Resultado::Horario_Ocupado, 0},
        {"o próprio horário", as(8), true, Resultado::Horario_Ocupado, 0},
        {"sem horário, não cria", as(11), false, Resultado::Desistiu, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        auto ag = abre();
        int perguntas = 0;
        EXPECT_EQ(ag->Confirma(Modo_Consulta::Transferir, false, dados(c.alvo, QStringLiteral("MARIA"), false),
                               [&] { ++perguntas; return c.resposta; }),
                  c.esperado);
        EXPECT_EQ(perguntas, c.perguntas);
        ag->Descarta(true);
        EXPECT_EQ(linha(origem), QStringLiteral("%1||0|-1").arg(maria));
        EXPECT_EQ(exames(origem), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
        // Two rows remain in every case: origem and the taken 10:00 row.
        EXPECT_EQ(count(QStringLiteral("agenda")), 2);
        EXPECT_EQ(count(QStringLiteral("logs")), 0);
    }
}

TEST_F(Transferencia, AFailureMidwayThroughATransferChangesNothing)
{
    // The database refuses the last step: the source becoming a free slot.
    exec(QStringLiteral("create exception FALHA_TESTE 'falha forçada'"));
    // The trigger refuses any update that takes a row from a registered patient to a free slot
    // (0), which is the source's last step in a transfer.
    exec(QStringLiteral("create trigger AGENDA_FALHA for agenda active before update as begin "
                        "if (new.cod_paciente = 0 and old.cod_paciente > 0) then exception FALHA_TESTE; end"));
    auto ag = abre();
    ag->Inclui_Exame(raiox);  // pending in the dialog
    EXPECT_THROW(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [] { return true; }),
                 db::DbError);
    // The whole transfer is undone: no 9:30 row, the source with MARIA and both exams, and no log.
    EXPECT_EQ(count(QStringLiteral("agenda")), 1);
    EXPECT_EQ(linha(origem), QStringLiteral("%1||0|-1").arg(maria));
    EXPECT_EQ(exames(origem), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    // The dialog is back on its source row and still holds three exams: the two loaded ones plus
    // the pending RAIO X.
    EXPECT_EQ(ag->Codigo_Registro, origem);
    EXPECT_EQ(ag->Exames_Pendentes(), 3);  // the dialog keeps what it had

    exec(QStringLiteral("drop trigger AGENDA_FALHA"));
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [] { return true; }),
              Resultado::Gravado);
    // With the trigger dropped, the same dialog transfers all three exams.
    EXPECT_EQ(exames(ag->Codigo_Registro), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER"), QStringLiteral("RAIO X")}));
    EXPECT_EQ(linha(origem), QStringLiteral("0||0|-1"));
}

TEST_F(Transferencia, ARescheduleKeepsTheSourceAsRescheduledAndAddsAFreeSlotAnHourLater)
{
    const int alvoLivre = livre(as(14));
    auto ag = abre();
    TDados_Consulta d = dados(as(14), QStringLiteral("MARIA"), false);
    d.situationCode = reagendou;
    // An Alterar with the reschedule flag and the REAGENDOU situation goes into the free 14:00 row
    // and takes its key.
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Alterar, true, d, {}), Resultado::Gravado);
    EXPECT_EQ(ag->Codigo_Registro, alvoLivre);
    EXPECT_EQ(linha(alvoLivre), QStringLiteral("%1||0|-1").arg(maria));
    // The source keeps MARIA, now marked rescheduled, along with a copy of her exams.
    EXPECT_EQ(linha(origem), QStringLiteral("%1||%2|-1").arg(maria).arg(reagendou));
    EXPECT_EQ(exames(alvoLivre), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(exames(origem), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    // The cod_vorn 77 row ends up on the target; none of the source's exam rows keeps a cod_vorn
    // other than -1.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn = 77 and cod_agenda = %1").arg(alvoLivre)), 1);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn <> -1 and cod_agenda = %1").arg(origem)), 0);
    // A free row is added at 9:00, one hour after the source's 8:00.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = 0 and data = '%1'").arg(as(9).toString(QStringLiteral("yyyy-MM-dd hh:mm")))), 1);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'TRANSF'")), 1);
}

TEST_F(Transferencia, AChangeToAnotherTimeIsCheckedLikeABooking)
{
    const int outro = livre(as(10));
    // The 10:00 row is made reserved, so moving there is refused.
    exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(outro));
    auto ag = abre();
    EXPECT_EQ(ag->Confirma(Modo_Consulta::Alterar, false, dados(as(10), QStringLiteral("MARIA"), false), {}), Resultado::Horario_Ocupado);
    // The refusal leaves the row at 8:00.
    EXPECT_EQ(scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(origem)).toDateTime(), as(8));
    // To a free time the row itself moves.
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Alterar, false, dados(as(11), QStringLiteral("MARIA"), false), {}), Resultado::Gravado);
    EXPECT_EQ(scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(origem)).toDateTime(), as(11));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'ALTERAÇÃO'")), 1);
}

TEST_F(BookingTest, AFreeSlotOpenedWithAbrirIsBookedOnlyWhileStillFree)
{
    const int slot = livre(as(8));
    auto outro = testenv::secondConnection(path);
    TAgendamento a(&dm->Db), b(outro.get());
    // Both dialogs load the same free slot, one per connection; b confirms first.
    a.Inicia(slot, medico, as(8), 0, 0);
    b.Inicia(slot, medico, as(8), 0, 0);
    ASSERT_EQ(b.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("PRIMEIRO")), {}), Resultado::Gravado);
    EXPECT_EQ(a.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("SEGUNDO")), {}), Resultado::Horario_Ocupado);
    // The slot keeps the first workstation's booking.
    EXPECT_EQ(linha(slot), QStringLiteral("-3|PRIMEIRO|0|-1"));
    a.Descarta(false);
    b.Descarta(false);
}

// Two workstations opened the same free (or reserved) row with "Abrir"; the
// other one booked it first. The loser is told (the hour taken, or the slot
// changed when it had typed another hour) and its dialog lets go of that
// row: the hour it types is booked at its next confirm, in a free row there
// or a new one, with the exam added in the dialog; an hour taken is refused
// for that hour, and the next free one typed is booked. The winner's booking
// keeps its own.
TEST_F(BookingTest, TheLoserOfARaceForAFreeSlotBooksTheHourItTypesNext)
{
    auto outro = testenv::secondConnection(path);
    struct Caso
    {
        const char *nome;
        // A value of -2 also makes the loaded patient code passed to Inicia.
        int reservado;             // the row opened: 0 free, -2 reserved
        QList<int> horas;          // the loser's confirms, one hour each
        QList<Resultado> esperado;
        bool semLinha = false;     // the last hour has no row
    };
    const QList<Caso> casos = {
        {"a mesma hora, depois uma hora livre", 0, {8, 9}, {Resultado::Horario_Ocupado, Resultado::Gravado}},
        {"outra hora livre já no primeiro confirm", 0, {9, 9}, {Resultado::Alterado, Resultado::Gravado}},
        {"a mesma hora, depois uma hora sem linha", 0, {8, 11}, {Resultado::Horario_Ocupado, Resultado::Gravado}, true},
        {"a mesma hora, uma hora tomada, depois uma livre", 0, {8, 10, 9},
         {Resultado::Horario_Ocupado, Resultado::Horario_Ocupado, Resultado::Gravado}},
        {"um horário reservado, depois uma hora livre", -2, {8, 9}, {Resultado::Horario_Ocupado, Resultado::Gravado}},
    };
    // Each case runs a week after the previous one, so cases never share a time. semana is
    // incremented before the name is built, which makes the names PERDEDOR 1, PERDEDOR 2 and so
    // on.
    int semana = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dia = QDate(2026, 12, 14).addDays(7 * semana++);
        // The rows are the contested 8:00 row, a free 9:00 row and a 10:00 row given to the quick
        // patient PEDRO.
        const int disputado = livre(as(8));
        if (c.reservado)
            exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(c.reservado).arg(disputado));
        const int nove = livre(as(9));
        const int tomado = livre(as(10));
        exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'PEDRO' where cod_agenda = %1").arg(tomado));

        TAgendamento perdedor(&dm->Db), vencedor(outro.get());
        ASSERT_TRUE(perdedor.Inicia(disputado, medico, as(8), 0, c.reservado));
        ASSERT_TRUE(vencedor.Inicia(disputado, medico, as(8), 0, c.reservado));
        perdedor.Inclui_Exame(ecg);
        vencedor.Inclui_Exame(raiox);
        // The winner confirms at 8:00 before the loser tries.
        ASSERT_EQ(vencedor.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("VENCEDOR")), {}), Resultado::Gravado);
        vencedor.Descarta(false);

        const QString nome = QStringLiteral("PERDEDOR %1").arg(semana);
        Resultado r = Resultado::Desistiu;
        for (int i = 0; i < c.horas.size(); ++i) {
            SCOPED_TRACE(c.horas[i]);
                // For example, with {8, 9} the loser is refused at 8:00 and then booked into the
                // free 9:00 row; with {9, 9} its first confirm at a different hour reports
                // Alterado, because its loaded row changed, and the second confirm books.
                r = perdedor.Confirma(Modo_Consulta::Alterar, false, dados(as(c.horas[i]), nome), {});
            EXPECT_EQ(r, c.esperado[i]);
            if (r != Resultado::Gravado) {
                // Nothing written, the exam still pending in the dialog.
                EXPECT_EQ(count(QStringLiteral("agenda where paciente = '%1'").arg(nome)), 0);
                EXPECT_EQ(perdedor.Exames_Pendentes(), 1);
            }
        }
        ASSERT_EQ(r, Resultado::Gravado);
        const QDateTime hora = as(c.horas.last());
        const int k = perdedor.Codigo_Registro;
        EXPECT_EQ(scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(k)).toDateTime(), hora);
        // With {8, 11} there is no 11:00 row, so the booking makes a new row instead of using
        // nove.
        if (c.semLinha)
            EXPECT_NE(k, nove);
        else
            EXPECT_EQ(k, nove);
        EXPECT_EQ(linha(k), QStringLiteral("-3|%1|0|-1").arg(nome));
        EXPECT_EQ(exames(k), QStringList{QStringLiteral("ECG")});
        EXPECT_EQ(linha(disputado), QStringLiteral("-3|VENCEDOR|0|-1"));
        EXPECT_EQ(exames(disputado), QStringList{QStringLiteral("RAIO X")});
        EXPECT_EQ(linha(tomado), QStringLiteral("-3|PEDRO|0|-1"));
        EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and data = '%2'")
                            .arg(medico)
                            .arg(hora.toString(QStringLiteral("yyyy-MM-dd hh:mm")))),
                  1);
        // The loser's booking is logged exactly once, whatever it was refused before.
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE: ") + nome + QStringLiteral("'")), 1);
        perdedor.Descarta(false);
        EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
        // After discard, no row is left in use and no exam row is left without its appointment.
        EXPECT_EQ(count(QStringLiteral("agenda_exames ae where not exists (select 1 from agenda a where a.cod_agenda = ae.cod_agenda)")), 0);
    }
}

// Two workstations have one appointment open, each showing its exams. The
// other one changes, deletes or moves an exam row and confirms; this one then
// changes or deletes that row as its list showed it: refused in words,
// nothing written, the other's row kept. A row nobody else touched is
// changed as always, and the confirm keeps it.
TEST_F(BookingTest, AnExamRowChangedOrDeletedElsewhereIsRefusedNeverWrittenOver)
{
    auto outro = testenv::secondConnection(path);
    const QString alterado = QStringLiteral("Este exame foi alterado em outro computador; nada foi gravado.");
    const QString excluido = QStringLiteral("Este exame foi excluído em outro computador; nada foi gravado.");
    struct Caso
    {
        const char *nome;
        // %2 is the HOLTER exam code, so a "changed" case turns the ECG row into a second HOLTER.
        QString outra;       // what the other workstation commits on the ECG row (%1 its key, %2 HOLTER)
        bool exclui;         // this dialog deletes the row; otherwise changes it to RAIO X
        QString esperado;    // the refusal
        QStringList ficam;   // the appointment's exams in the end
    };
    const QList<Caso> casos = {
        {"alterado lá, alterado aqui", QStringLiteral("update agenda_exames set cod_exame = %2 where cod = %1"), false, alterado,
         {QStringLiteral("HOLTER"), QStringLiteral("HOLTER")}},
        {"alterado lá, excluído aqui", QStringLiteral("update agenda_exames set cod_exame = %2 where cod = %1"), true, alterado,
         {QStringLiteral("HOLTER"), QStringLiteral("HOLTER")}},
        {"excluído lá, alterado aqui", QStringLiteral("delete from agenda_exames where cod = %1"), false, excluido,
         {QStringLiteral("HOLTER")}},
        {"excluído lá, excluído aqui", QStringLiteral("delete from agenda_exames where cod = %1"), true, excluido,
         {QStringLiteral("HOLTER")}},
        {"movido lá para outro agendamento, alterado aqui",
         QStringLiteral("update agenda_exames set cod_agenda = (select max(cod_agenda) from agenda) where cod = %1"), false,
         excluido, {QStringLiteral("HOLTER")}},
    };
    int semana = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dia = QDate(2026, 12, 14).addDays(7 * semana++);
        const int k = livre(as(8));
        exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'MARIA' where cod_agenda = %1").arg(k));
        // The 9:00 row is the latest insert, so it is the max(cod_agenda) that the "moved" case
        // sends the exam row to.
        livre(as(9));
        const int ex = insertReturningKey(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2) returning cod").arg(k).arg(ecg));
        const int outroExame = insertReturningKey(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2) returning cod").arg(k).arg(holter));

        TAgendamento ag(&dm->Db);
        ASSERT_TRUE(ag.Inicia(k, medico, as(8), 0, -3, QStringLiteral("MARIA")));
        // The dialog lists the exam rows as they are now, before the other workstation commits.
        ag.Abre_Exames();
        {
            db::Transaction t(outro.get());
            // The other workstation commits its change to the ECG row on its own connection.
            db::executeStatement(t, c.outra.arg(QString::number(ex), QString::number(holter)), {});
            t.commit();
        }
        try {
            if (c.exclui)
                ag.Exclui_Exame(ex);
            else
                ag.Altera_Exame(ex, raiox);
            // Reaching this line means the stale row was written.
            ADD_FAILURE() << "the exam row was written over";
        } catch (const db::ChangedElsewhere &e) {
            // The message tells changed from deleted. A row moved to another appointment reads as
            // deleted from this one.
            EXPECT_EQ(e.message(), c.esperado);
        }
        // A row nobody else touched goes as the user chose.
        ag.Altera_Exame(outroExame, raiox);
        // The expected list: the HOLTER row that was changed here to RAIO X is swapped
        // accordingly. For "excluído lá", {HOLTER} becomes {RAIO X}.
        QStringList ficam = c.ficam;
        ficam.removeOne(QStringLiteral("HOLTER"));
        ficam << QStringLiteral("RAIO X");
        ficam.sort();
        TDados_Consulta d = dados(as(8), QStringLiteral("MARIA"));
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, d, {}), Resultado::Gravado);
        EXPECT_EQ(exames(k), ficam);
        ag.Descarta(false);
    }
}

// Two workstations on two threads, each with its own connection, confirm the
// same time at the same moment, round after round: with one free row, with
// no row, with two free rows at that time, and both having opened the same
// free row with "Abrir". Exactly one books; the other is told; nothing is
// left behind.
TEST_F(BookingTest, TwoWorkstationsOnTwoThreadsRacingForOneTimeBookItOnce)
{
    enum Variante { UmaLinha, SemLinha, DuasLinhas, AbrirMesmaLinha, Variantes };
    const char *nomes[] = {"uma linha livre", "sem linha", "duas linhas livres", "as duas abriram a mesma linha"};
    auto outro = testenv::secondConnection(path);
    // Both workstations use connections of their own, apart from the fixture's, so they can run on
    // two threads.
    auto terceiro = testenv::secondConnection(path);
    // With four variants cycled, 32 rounds run each variant 8 times.
    constexpr int rodadas = 32;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        const Variante v = Variante(rodada % Variantes);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(rodada).arg(QString::fromLatin1(nomes[v])).toStdString());
        const QDateTime quando = as(8).addDays(rodada);
        int slot = -1;
        if (v != SemLinha)
            slot = livre(quando);
        if (v == DuasLinhas)
            livre(quando);
        TAgendamento a(outro.get()), b(terceiro.get());
        // In AbrirMesmaLinha both load the same slot and use Alterar; otherwise both start a new
        // booking with Inserir.
        const int carregado = v == AbrirMesmaLinha ? slot : -1;
        a.Inicia(carregado, medico, quando, 0, 0);
        b.Inicia(carregado, medico, quando, 0, 0);
        a.Inclui_Exame(ecg);
        b.Inclui_Exame(holter);
        const Modo_Consulta modo = v == AbrirMesmaLinha ? Modo_Consulta::Alterar : Modo_Consulta::Inserir;

        std::atomic<int> prontos{0};
        Resultado ra = Resultado::Desistiu, rb = Resultado::Desistiu;
        QString erroA, erroB;
        auto estacao = [&](TAgendamento *ag, const QString &nome, Resultado *r, QString *erro) {
            // A barrier: each thread counts itself in and spins until both have arrived, so the
            // two confirms start as close together as possible.
            ++prontos;
            while (prontos < 2)
                std::this_thread::yield();
            try {
                *r = ag->Confirma(modo, false, dados(quando, nome), {});
            } catch (const db::DbError &e) {
                *erro = e.message().isEmpty() ? QStringLiteral("(erro vazio)") : e.message();
            }
        };
        std::thread ta(estacao, &a, QStringLiteral("A%1").arg(rodada), &ra, &erroA);
        std::thread tb(estacao, &b, QStringLiteral("B%1").arg(rodada), &rb, &erroB);
        ta.join();
        tb.join();
        ASSERT_TRUE(erroA.isEmpty()) << erroA.toStdString();
        ASSERT_TRUE(erroB.isEmpty()) << erroB.toStdString();
        // Exactly one thread books and exactly one is told the time is taken, in every variant.
        EXPECT_EQ(int(ra == Resultado::Gravado) + int(rb == Resultado::Gravado), 1);
        EXPECT_EQ(int(ra == Resultado::Horario_Ocupado) + int(rb == Resultado::Horario_Ocupado), 1);
        TAgendamento &vencedor = ra == Resultado::Gravado ? a : b;
        const QString minuto = QStringLiteral("cod_medico = %1 and data = '%2'").arg(medico).arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        // One patient at that time, in the free row when there was one; the
        // winner's exam with it, and the loser's nowhere.
        EXPECT_EQ(count(QStringLiteral("agenda where ") + minuto + QStringLiteral(" and cod_paciente <> 0")), 1);
        // When a free row existed, the winner used it; without one, only one row exists at that
        // minute.
        if (slot > 0)
            EXPECT_EQ(vencedor.Codigo_Registro, slot);
        else
            EXPECT_EQ(count(QStringLiteral("agenda where ") + minuto), 1);
        EXPECT_EQ(exames(vencedor.Codigo_Registro).size(), 1);
        a.Descarta(false);
        b.Descarta(false);
        EXPECT_EQ(count(QStringLiteral("agenda_exames ae where not exists (select 1 from agenda a where a.cod_agenda = ae.cod_agenda)")), 0);
        EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
        // The log count grows by exactly one per round, the winner's.
        EXPECT_EQ(count(QStringLiteral("logs where operacao = 'INSERÇÃO' or operacao = 'ALTERAÇÃO'")), rodada + 1);
    }
}

// Two workstations on two threads, each with its own connection, book the
// same name nobody has at the same moment, each at a time of its own, round
// after round: one patient of that name is registered, and both bookings
// are his. One of them typed no phone, and the other's is stored.
TEST_F(BookingTest, TwoWorkstationsRegisteringOneNewNameAtOnceMakeOnePatient)
{
    auto outro = testenv::secondConnection(path);
    auto terceiro = testenv::secondConnection(path);
    constexpr int rodadas = 12;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        SCOPED_TRACE(rodada);
        const QString nome = QStringLiteral("PACIENTE NOVO %1").arg(rodada);
        TAgendamento a(outro.get()), b(terceiro.get());
        a.Inicia(-1, medico, QDateTime(), 0, 0);
        b.Inicia(-1, medico, QDateTime(), 0, 0);
        std::atomic<int> prontos{0};
        Resultado ra = Resultado::Desistiu, rb = Resultado::Desistiu;
        QString erroA, erroB;
        auto estacao = [&](TAgendamento *ag, const TDados_Consulta &d, Resultado *r, QString *erro) {
            ++prontos;
            while (prontos < 2)
                std::this_thread::yield();
            try {
                *r = ag->Confirma(Modo_Consulta::Inserir, false, d, {});
            } catch (const db::DbError &e) {
                *erro = e.message().isEmpty() ? QStringLiteral("(erro vazio)") : e.message();
            }
        };
        TDados_Consulta da = dados(as(8).addDays(rodada), nome, false);
        TDados_Consulta db_ = dados(as(9).addDays(rodada), nome, false);
        // Who types the phone alternates.
        (rodada % 2 ? da : db_).phone = telefoneDigitado;
        std::thread ta(estacao, &a, da, &ra, &erroA);
        std::thread tb(estacao, &b, db_, &rb, &erroB);
        ta.join();
        tb.join();
        ASSERT_TRUE(erroA.isEmpty()) << erroA.toStdString();
        ASSERT_TRUE(erroB.isEmpty()) << erroB.toStdString();
        EXPECT_EQ(ra, Resultado::Gravado);
        EXPECT_EQ(rb, Resultado::Gravado);
        // Both confirms registered one patient between them, and both bookings point to him.
        ASSERT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(nome)), 1);
        const int cod = scalar(QStringLiteral("select cod from pacientes where nome = '%1'").arg(nome)).toInt();
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(cod)), 2);
        // The typed phone is stored whichever station typed it.
        EXPECT_EQ(scalar(QStringLiteral("select fone from pacientes where cod = %1").arg(cod)).toString(),
                  QStringLiteral("(41)999998888"));
        // Exactly one station reports that it registered the patient.
        EXPECT_EQ(int(a.Paciente_Novo) + int(b.Paciente_Novo), 1);
        a.Descarta(false);
        b.Descarta(false);
    }
    // Nothing of the names' hold is left behind.
    EXPECT_EQ(count(QStringLiteral("chaves_em_cadastro")), 0);
}

// A practice made before the booking held a new patient's name lacks the
// table of holds, or has the former table of names held: the first booking
// of a new name makes it (as the definition has it) and registers the
// patient; nothing is left in either.
TEST_F(BookingTest, APracticeMadeBeforeTheNameHoldsGetsThemAtItsFirstNewName)
{
    // The second pass drops the table the first pass recreated, then also adds the former table of
    // names.
    for (bool antiga : {false, true}) {
        SCOPED_TRACE(antiga ? "with the former table of names" : "without any");
        exec(QStringLiteral("drop table chaves_em_cadastro"));
        if (antiga)
            exec(QStringLiteral("create table nomes_em_cadastro (nome varchar(60) not null,"
                                " constraint pk_nomes_em_cadastro primary key (nome))"));
        // Different names and times keep the two passes from meeting each other's rows.
        const QString nome = antiga ? QStringLiteral("JOAO NOVO") : QStringLiteral("PEDRO NOVO");
        TAgendamento ag(&dm->Db);
        ag.Inicia(-1, medico, QDateTime(), 0, 0);
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, dados(as(antiga ? 9 : 8), nome, false), {}), Resultado::Gravado);
        ag.Descarta(false);
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(nome)), 1);
        EXPECT_EQ(count(QStringLiteral("chaves_em_cadastro")), 0);
        if (antiga)
            EXPECT_EQ(count(QStringLiteral("nomes_em_cadastro")), 0);
        // The recreated table has the TIPO and CHAVE columns.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'CHAVES_EM_CADASTRO'"
                                        " and rdb$field_name in ('TIPO', 'CHAVE')")).toInt(), 2);
    }
}

// Times that hold two rows, and rows changed by another workstation after a
// dialog loaded them: each case ends with one patient per time and nothing
// of anyone else's lost.
TEST_F(BookingTest, EveryPathKeepsOnePatientPerTimeAndLosesNoBooking)
{
    auto outro = testenv::secondConnection(path);
    const int maria = paciente(QStringLiteral("MARIA"));
    const QString aHora = QStringLiteral("yyyy-MM-dd hh:mm");
    auto noMinuto = [&](const QDateTime &q) {
        // Counts the rows at that minute that are not free.
        return count(QStringLiteral("agenda where cod_medico = %1 and data = '%2' and cod_paciente <> 0").arg(medico).arg(q.toString(aHora)));
    };
    // Books MARIA (complete) at a time, with an exam.
    auto marcaMaria = [&](const QDateTime &q) {
        // Books MARIA into a new free slot at that time, through Alterar, with ECG.
        const int k = livre(q);
        TAgendamento ag(&dm->Db);
        ag.Inicia(k, medico, q, 0, 0);
        ag.Inclui_Exame(ecg);
        EXPECT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, dados(q, QStringLiteral("MARIA"), false), {}), Resultado::Gravado);
        ag.Descarta(false);
        return k;
    };
    // Another workstation cancels the appointment and books JOAO (with an exam) in its slot.
    auto outroRemarca = [&](int k, const QDateTime &q, int pacienteVisto, const QString &nomeVisto = QString()) {
        // Cancels the row as the caller saw it (its key, patient and quick name), then books JOAO
        // with RAIO X at the same time. The new booking is expected to land in the cancelled row's
        // key.
        agenda::Escritas_Agenda escritas(outro.get());
        agenda::Linha_Agenda l;
        l.Cod_Agenda = k;
        l.Cod_Paciente = pacienteVisto;
        l.Cod_Medico = medico;
        l.Data = q;
        l.Nome_Rapido = nomeVisto;
        EXPECT_EQ(escritas.Cancela(l, medico), agenda::Escritas_Agenda::Resultado::Feito);
        TAgendamento ag(outro.get());
        ag.Inicia(-1, medico, QDateTime(), 0, 0);
        ag.Inclui_Exame(raiox);
        EXPECT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, dados(q, QStringLiteral("JOAO")), {}), Resultado::Gravado);
        EXPECT_EQ(ag.Codigo_Registro, k);
        ag.Descarta(false);
    };
    auto ehJoao = [&](int k) {
        EXPECT_EQ(linha(k), QStringLiteral("-3|JOAO|0|-1"));
        EXPECT_EQ(exames(k), QStringList{QStringLiteral("RAIO X")});
    };

    struct Caso { const char *nome; std::function<void(const QDateTime &)> roda; };
    const QList<Caso> casos = {
        {"reagendar e depois Novo no horário uma hora depois",
         [&](const QDateTime &q) {
             const int k = marcaMaria(q);
             const int rapido = livre(q.addSecs(3600));
             exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'RAPIDO' where cod_agenda = %1").arg(rapido));
             TAgendamento ag(&dm->Db);
             ag.Inicia(k, medico, q, 0, maria);
             // Reschedules MARIA five hours later. The hour after her source is taken by a quick
             // booking, so no free row is added there.
             TDados_Consulta d = dados(q.addSecs(5 * 3600), QStringLiteral("MARIA"), false);
             d.situationCode = reagendou;
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Alterar, true, d, [] { return true; }), Resultado::Gravado);
             ag.Descarta(true);
             // No free row was added beside the quick booking.
             EXPECT_EQ(count(QStringLiteral("agenda where data = '%1'").arg(q.addSecs(3600).toString(aHora))), 1);
             TAgendamento novo(&dm->Db);
             novo.Inicia(-1, medico, QDateTime(), 0, 0);
             EXPECT_EQ(novo.Confirma(Modo_Consulta::Inserir, false, dados(q.addSecs(3600), QStringLiteral("INTRUSO")), {}),
                       Resultado::Horario_Ocupado);
             EXPECT_EQ(noMinuto(q.addSecs(3600)), 1);
             EXPECT_EQ(linha(rapido), QStringLiteral("-3|RAPIDO|0|-1"));
         }},
        {"Abrir na segunda linha de um horário reservado",
         [&](const QDateTime &q) {
             const int reservado = livre(q);
             exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(reservado));
             const int segunda = livre(q);
             TAgendamento ag(&dm->Db);
             // Opening the second row at a reserved time and booking it is refused, because the
             // time already holds a patient-side mark.
             ag.Inicia(segunda, medico, q, 0, 0);
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, dados(q, QStringLiteral("INTRUSO")), {}), Resultado::Horario_Ocupado);
             ag.Descarta(false);
             EXPECT_EQ(noMinuto(q), 1);
             EXPECT_EQ(linha(segunda), QStringLiteral("0||0|-1"));
         }},
        {"Alterar para um horário livre e depois Novo nele",
         [&](const QDateTime &q) {
             const int k = marcaMaria(q);
             const int livreDepois = livre(q.addSecs(3 * 3600));
             TAgendamento ag(&dm->Db);
             ag.Inicia(k, medico, q, 0, maria);
             // Moving MARIA three hours later lands in her own row: the free row at that time is
             // deleted, not filled.
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, dados(q.addSecs(3 * 3600), QStringLiteral("MARIA"), false), {}),
                       Resultado::Gravado);
             ag.Descarta(false);
             // The free row gave way: one row at that time, MARIA's, with her exam.
             EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(livreDepois)), 0);
             EXPECT_EQ(count(QStringLiteral("agenda where data = '%1'").arg(q.addSecs(3 * 3600).toString(aHora))), 1);
             EXPECT_EQ(exames(k), QStringList{QStringLiteral("ECG")});
             TAgendamento novo(&dm->Db);
             novo.Inicia(-1, medico, QDateTime(), 0, 0);
             EXPECT_EQ(novo.Confirma(Modo_Consulta::Inserir, false, dados(q.addSecs(3 * 3600), QStringLiteral("INTRUSO")), {}),
                       Resultado::Horario_Ocupado);
             EXPECT_EQ(noMinuto(q.addSecs(3 * 3600)), 1);
         }},
        {"horários de um dia gerados duas vezes e dois Novo",
         [&](const QDateTime &q) {
             agenda::Gerador_Horarios g(&dm->Db);
             // A range from the hour to the half hour, every 30 minutes. Gera_Faixa reports 2 both
             // times it runs.
             const agenda::Faixa f{q.time().hour(), 0, q.time().hour(), 30, 30};
             EXPECT_EQ(g.Gera_Faixa(medico, q.date(), f), 2);
             EXPECT_EQ(g.Gera_Faixa(medico, q.date(), f), 2);
             Resultado r[2];
             for (int i = 0; i < 2; ++i) {
                 TAgendamento novo(&dm->Db);
                 novo.Inicia(-1, medico, QDateTime(), 0, 0);
                 r[i] = novo.Confirma(Modo_Consulta::Inserir, false, dados(q, QStringLiteral("NOVO %1").arg(i)), {});
             }
             EXPECT_EQ(r[0], Resultado::Gravado);
             // Only one of the two new bookings gets the time; the other is refused.
             EXPECT_EQ(r[1], Resultado::Horario_Ocupado);
             EXPECT_EQ(noMinuto(q), 1);
             // Nor can the free row beside it be reserved.
             const int sobra = scalar(QStringLiteral("select cod_agenda from agenda where cod_paciente = 0 and data = '%1'").arg(q.toString(aHora))).toInt();
             agenda::Linha_Agenda l;
             l.Cod_Agenda = sobra;
             l.Cod_Medico = medico;
             l.Data = q;
             // Reserving a free row that is left at a booked time is refused too.
             EXPECT_FALSE(agenda::Escritas_Agenda(&dm->Db).Reserva({l}, medico));
             EXPECT_EQ(noMinuto(q), 1);
         }},
        {"transferência aberta enquanto outro computador remarca a origem",
         [&](const QDateTime &q) {
             const int k = marcaMaria(q);
             TAgendamento ag(&dm->Db);
             ag.Inicia(k, medico, q, 0, maria);
             outroRemarca(k, q, maria);
             // The source was cancelled and rebooked to JOAO under the dialog, so the transfer
             // reports Alterado and writes nothing at 10:00.
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Transferir, false, dados(q.addSecs(2 * 3600), QStringLiteral("MARIA"), false),
                                   [] { return true; }),
                       Resultado::Alterado);
             ag.Descarta(true);
             ehJoao(k);
             EXPECT_EQ(count(QStringLiteral("agenda where data = '%1'").arg(q.addSecs(2 * 3600).toString(aHora))), 0);
         }},
        {"Alterar aberto enquanto outro computador remarca o horário",
         [&](const QDateTime &q) {
             const int k = marcaMaria(q);
             TAgendamento ag(&dm->Db);
             ag.Inicia(k, medico, q, 0, maria);
             ag.Inclui_Exame(holter);
             outroRemarca(k, q, maria);
             TDados_Consulta d = dados(q, QStringLiteral("MARIA"), false);
             d.description = QStringLiteral("mudou");
             // Here the dialog also has HOLTER pending; JOAO's row keeps only RAIO X.
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Alterar, false, d, {}), Resultado::Alterado);
             ag.Descarta(false);
             ehJoao(k);
         }},
        {"transferência de um encaixe rápido cujo horário outro computador deu a outro nome rápido",
         [&](const QDateTime &q) {
             const int k = livre(q);
             exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'PEDRO' where cod_agenda = %1").arg(k));
             TAgendamento ag(&dm->Db);
             ag.Inicia(k, medico, q, 0, -3, QStringLiteral("PEDRO"));
             outroRemarca(k, q, -3, QStringLiteral("PEDRO"));
             // The other workstation gave the slot to JOAO, a different quick name, so the
             // transfer reports Alterado.
             EXPECT_EQ(ag.Confirma(Modo_Consulta::Transferir, false, dados(q.addSecs(2 * 3600), QStringLiteral("PEDRO")),
                                   [] { return true; }),
                       Resultado::Alterado);
             ag.Descarta(true);
             ehJoao(k);
             EXPECT_EQ(count(QStringLiteral("agenda where data = '%1'").arg(q.addSecs(2 * 3600).toString(aHora))), 0);
         }},
        {"horário reservado aberto em dois computadores",
         [&](const QDateTime &q) {
             const int k = livre(q);
             exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(k));
             TAgendamento a(&dm->Db), b(outro.get());
             a.Inicia(k, medico, q, 0, -2);
             b.Inicia(k, medico, q, 0, -2);
             b.Inclui_Exame(raiox);
             // b books the reserved row first, so a's confirm on the same row is refused.
             EXPECT_EQ(b.Confirma(Modo_Consulta::Alterar, false, dados(q, QStringLiteral("JOAO")), {}), Resultado::Gravado);
             EXPECT_EQ(a.Confirma(Modo_Consulta::Alterar, false, dados(q, QStringLiteral("OUTRA")), {}), Resultado::Horario_Ocupado);
             a.Descarta(false);
             b.Descarta(false);
             ehJoao(k);
         }},
    };
    // This counter shadows the fixture's dia inside the loop only; as() still builds times on the
    // fixture's date, and each case runs one day later than the last.
    int dia = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int logs = count(QStringLiteral("logs"));
        c.roda(as(8).addDays(++dia));
        // After every case: no orphan exam rows, no row left in use, no row without a time or
        // arrival, and no log lost.
        EXPECT_EQ(count(QStringLiteral("agenda_exames ae where not exists (select 1 from agenda a where a.cod_agenda = ae.cod_agenda)")), 0);
        EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
        EXPECT_EQ(count(QStringLiteral("agenda where data is null or data_chegada is null")), 0);
        EXPECT_GE(count(QStringLiteral("logs")), logs);
    }
}

// Another workstation deletes the appointment while this confirm's write is
// waiting on it: the engine meets the row erased under the write ("cannot
// update erased record"). That is the row changed elsewhere, told as such,
// with nothing written, never a database failure.
TEST_F(BookingTest, ARowErasedUnderTheConfirmsWriteIsTheRowChanged)
{
    const int k = livre(as(8));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'PEDRO' where cod_agenda = %1").arg(k));
    TAgendamento ag(&dm->Db);
    ag.Inicia(k, medico, as(8), 0, -3, QStringLiteral("PEDRO"));
    // A write that waits for the other workstation instead of failing at once.
    db::rollbackQuietly(ag.Trans, "test");
    ag.Trans.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
    testenv::OtherWorkstation outra(path);
    // The delete is left uncommitted, so it holds the row.
    outra.execute(QStringLiteral("delete from agenda where cod_agenda = %1").arg(k));

    TDados_Consulta d = dados(as(8), QStringLiteral("PEDRO"));
    d.description = QStringLiteral("mudou");
    Resultado r = Resultado::Gravado;
    std::string erro;
    std::atomic<bool> feito{false};
    std::thread confirma([&] {
        try {
            // The confirm runs on its own thread because its update blocks until the delete
            // commits.
            r = ag.Confirma(Modo_Consulta::Alterar, false, d, {});
        } catch (const std::exception &e) {
            erro = e.what();
        }
        feito = true;
    });
    // Once the confirm's write is waiting on the row, the delete commits.
    auto observador = testenv::secondConnection(path);
    // Polls until another attachment has an active "update agenda set" statement, or until the
    // confirm has already finished. Each pass takes a new transaction, because Firebird's
    // monitoring tables keep one snapshot per transaction.
    for (bool esperando = false; !esperando && !feito;) {
        db::Transaction t(observador.get());
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        esperando = db::firstValue(t,
                                   QStringLiteral("select count(*) from mon$statements s join mon$attachments a"
                                                  " on a.mon$attachment_id = s.mon$attachment_id where s.mon$state = 1"
                                                  " and s.mon$sql_text starting with 'update agenda set'"
                                                  " and a.mon$attachment_id <> current_connection"),
                                   {})
                        .toInt() > 0;
        t.commit();
    }
    // The delete commits only while the update waits on it, so the engine finds the row erased
    // under the update.
    outra.transaction.commit();
    confirma.join();
    EXPECT_EQ(erro, std::string());
    // The confirm reports Alterado, with no exception, no row and no log.
    EXPECT_EQ(r, Resultado::Alterado);
    EXPECT_EQ(count(QStringLiteral("agenda")), 0);
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    ag.Descarta(false);
}

// A refused confirm leaves its dialog open; the doctor's lock it took must
// not stay with it, or every other workstation would wait on that doctor.
TEST_F(BookingTest, ARefusedConfirmLetsGoOfTheDoctorsLock)
{
    const int ocupado = livre(as(8));
    // The 8:00 row is reserved, so the booking below is refused.
    exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(ocupado));
    TAgendamento recusado(&dm->Db);
    recusado.Inicia(-1, medico, QDateTime(), 0, 0);
    recusado.Inclui_Exame(ecg);
    ASSERT_EQ(recusado.Confirma(Modo_Consulta::Inserir, false, dados(as(8), QStringLiteral("RECUSADO")), {}), Resultado::Horario_Ocupado);
    // The refused dialog keeps its transaction open.
    ASSERT_TRUE(recusado.Trans.active());  // still open, with its pending exam

    testenv::OtherWorkstation outro(path);
    db::Query q(&outro.transaction);
    q.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = %1 with lock").arg(medico));
    // The other workstation can lock the doctor's row, so the refused confirm no longer holds it.
    EXPECT_NO_THROW(q.open());
    outro.transaction.rollback();
    TAgendamento outra(outro.database.get());
    outra.Inicia(-1, medico, QDateTime(), 0, 0);
    // The other workstation then books 9:00 in full, while the refused dialog keeps its pending
    // exam.
    EXPECT_EQ(outra.Confirma(Modo_Consulta::Inserir, false, dados(as(9), QStringLiteral("OUTRA")), {}), Resultado::Gravado);
    EXPECT_EQ(recusado.Exames_Pendentes(), 1);
    recusado.Descarta(false);
    outra.Descarta(false);
}

} // namespace
