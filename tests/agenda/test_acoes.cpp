// The day view's commands on appointments: reserve, delete, cancel, confirm
// attendance and the next free slot, with their questions, messages, audit
// rows and what another workstation did meanwhile; and the rights that guard
// every path to a slot.
#include "core/shell/softlocks.h"
#include "acoes_fixture.h"
#include "agenda/acoes/comandos_agenda.h"
#include "patients/cad_pacientes.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/props.h"
#include <QRadioButton>
#include <QLineEdit>

namespace {

// The refusal shown when any selected slot is no longer free. The tests expect it whether the
// other booking was committed or is still uncommitted.
const QString kOcupados =
    QStringLiteral("Não foi possível reservar os horários, pois um ou mais horários selecionados já estão ocupados.");
const QString kExcluir = QStringLiteral("Você realmente deseja excluir esta consulta?");
// The second question of delete and cancel, about exam headers the appointment holds in the laudos
// database, which will be removed with it.
const QString kVorn = QStringLiteral("Este agendamento possui cadastro(s) dentro do Vorn que TAMBÉM SERÁ(ÃO) EXCLUÍDO(S). "
                                     "Certeza que desejas continuar?");
// Shown when the row the user saw was changed or is held by another transaction. Every test that
// expects it also checks that nothing was written.
const QString kAlterado =
    QStringLiteral("Este agendamento foi alterado em outro computador; nada foi gravado.");
// The refusal for a user without the booking right, including a right revoked after log-in.
const QString kSemPermissao = QStringLiteral("Você não possui permissão para realizar agendamentos.");

} // namespace

// ---------------------------------------------------------------- reserve

TEST_F(AcoesTest, ReservingAsksWithTheCountAndWritesEverySlotWithItsAuditRow)
{
    // Three free rows (patient 0) at 8, 9 and 10 o'clock, all selected, so the question names 3
    // slots.
    for (int h : {8, 9, 10})
        consulta(as(h), 0);
    mostra(dia);
    frame->grid->selectAll();
    // The Yes queued here answers the reservation question.
    responder.answerYes();
    frame->BtReservar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você realmente deseja reserver os 3 horários selecionados?")});
    // Reserved rows get cod_paciente -2 and the logged user's code, which SetUp made the doctor's.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2 and cod_usuario = %1").arg(medico)), 3);
    EXPECT_EQ(logs(QStringLiteral("RESERVA")), 3);
    // min(registro) picks the 08:00 row's audit text, which holds the slot's date and time.
    EXPECT_EQ(scalar(QStringLiteral("select min(registro) from logs where operacao = 'RESERVA'")).toString(),
              QStringLiteral("DATA/HOTA: ") + as(8).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 08:00"));
    EXPECT_EQ(coluna(QStringLiteral("COD_PACIENTE")), (QStringList{"-2", "-2", "-2"}));  // the list reloaded

    // One slot: the question in the singular.
    consulta(as(11), 0);
    frame->Atualiza_Agenda();
    // The list is ordered by time, so last() lands on the new 11:00 row.
    DmAgenda->Qy_Lista.last();
    seleciona(DmAgenda->Qy_Lista.field(QStringLiteral("COD_AGENDA")).asInteger());
    responder.clear();
    responder.answerNo();
    frame->BtReservar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você realmente deseja reserver o horário selecionado?")});
    // Still 3: the No left the 11:00 row free.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2")), 3);  // No writes nothing
}

TEST_F(AcoesTest, ReservingNeverOverwritesWhatAnotherWorkstationBooked)
{
    // The other workstation either commits its booking before the click or keeps it uncommitted
    // while the click runs.
    struct Caso { const char *nome; bool commitOutra; };
    const Caso casos[] = {{"booked and committed there", true}, {"being written there right now", false}};
    int hora = 8;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int p = paciente(QStringLiteral("OUTRA %1").arg(hora));
        QList<int> livres;
        for (int i = 0; i < 3; ++i)
            livres << consulta(as(hora + i), 0);
        // Each case uses its own three hours, 8–10 and then 11–13, so the first case's rows are
        // not part of the second's selection.
        hora += 3;
        mostra(dia);
        frame->grid->clearSelection();
        for (int k : livres) {
            ASSERT_TRUE(DmAgenda->Qy_Lista.locate(QStringLiteral("COD_AGENDA"), k));
            frame->grid->selectionModel()->select(frame->grid->model()->index(DmAgenda->Qy_Lista.recNo() - 1, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // The list shows three free livres; the second one is booked elsewhere now.
        testenv::OtherWorkstation outra(path);
        // Books the middle one of the three selected rows through a separate connection.
        outra.execute(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(p).arg(livres[1]));
        if (c.commitOutra)
            outra.transaction.commit();
        responder.clear();
        responder.answerYes();
        frame->BtReservar->click();
        EXPECT_EQ(responder.last(), kOcupados);
        // The first and third rows were free, yet neither became -2.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2")), 0) << "all or nothing";
        EXPECT_EQ(logs(QStringLiteral("RESERVA")), 0);
        // The uncommitted case commits only after the checks, so the other booking outlives the
        // refused attempt; in both cases the row then holds the other patient.
        if (!c.commitOutra)
            outra.transaction.commit();
        EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(livres[1])).toInt(), p);
    }
}

TEST_F(AcoesTest, ReservingASelectionWithABookedRowRefusesItAll)
{
    // A row already booked when the list loads also blocks the whole selection, and the message is
    // shown as an error.
    consulta(as(8), 0);
    consulta(as(9), paciente(QStringLiteral("ZE")));
    consulta(as(10), 0);
    mostra(dia);
    frame->grid->selectAll();
    responder.answerYes();
    frame->BtReservar->click();
    EXPECT_EQ(responder.last(), kOcupados);
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = -2")), 0);
}

// ---------------------------------------------------------------- delete

TEST_F(AcoesTest, DeletingRemovesTheAppointmentAndItsExamsThenItsVornHeaders)
{
    // Three headers: two are linked to this appointment's exams and a third exam is unsent (-1),
    // so exactly one header must remain.
    const QList<int> l = vornComLaudos(3);
    const int c = consulta(as(9), paciente(QStringLiteral("ZE")));
    const int vizinha = consulta(as(10), 0);
    exameDaConsulta(c, l[0]);
    exameDaConsulta(c, l[1]);
    exameDaConsulta(c);
    mostra(dia);
    seleciona(c);
    // The first Yes confirms the delete; the second answers the warning about the linked headers.
    responder.answerYes();
    responder.answerYes();
    frame->BtExcluir->click();
    EXPECT_EQ(responder.texts(), (QStringList{kExcluir, kVorn, QStringLiteral("Registro excluído com sucesso.")}));
    EXPECT_EQ(responder.shown().at(1).type, ui::MsgType::Warning);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 0);
    EXPECT_EQ(laudos(), 1) << "only that appointment's headers go";
    // Unlike cancel, delete removes the row itself, so no 9:00 slot is left on the day.
    EXPECT_EQ(horarios(dia), QStringList{QStringLiteral("10:00")}) << "no slot is left at its time";
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(vizinha)), 1);
    // The delete's audit text adds the patient's name after the date and time.
    EXPECT_EQ(scalar(QStringLiteral("select registro from logs where operacao = 'EXCLUSÃO'")).toString(),
              QStringLiteral("DATA/HOTA: ") + as(9).toString(QStringLiteral("dd/MM/yyyy")) +
                  QStringLiteral(" 09:00 - PACIENTE: ZE"));
    EXPECT_EQ(coluna(QStringLiteral("COD_AGENDA")), QStringList{QString::number(vizinha)});
}

TEST_F(AcoesTest, AFailedDeleteChangesNothingHereOrInVorn)
{
    const QList<int> l = vornComLaudos(2);
    // Each case makes the delete fail in its own way, then undoes that before the checks so the
    // counting queries are not obstructed.
    struct Caso
    {
        const char *nome;
        std::function<void(int)> falha;  // makes the delete of that appointment fail
        std::function<void()> desfaz;
        QString mensagem;                // how the message starts
    };
    std::unique_ptr<testenv::OtherWorkstation> outra;
    const Caso casos[] = {
        {"another workstation is writing the row",
         [&](int c) {
             // An uncommitted update from a second connection holds the row while the delete runs.
             outra = std::make_unique<testenv::OtherWorkstation>(path);
             outra->execute(QStringLiteral("update agenda set descricao = 'x' where cod_agenda = %1").arg(c));
         },
         [&] { outra.reset(); },
         kAlterado},
        {"the database refuses the delete",
         [&](int) {
             // A before-delete trigger that raises a user exception makes the database itself
             // refuse. The drops run in reverse order because the trigger uses the exception.
             exec(QStringLiteral("create exception e_recusa 'recusado'"));
             exec(QStringLiteral("create trigger t_recusa for agenda before delete as begin exception e_recusa; end"));
         },
         [&] {
             exec(QStringLiteral("drop trigger t_recusa"));
             exec(QStringLiteral("drop exception e_recusa"));
         },
         QStringLiteral("Não foi possível excluir esta consulta; nada foi alterado.")},
    };
    int hora = 8;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int c = consulta(as(hora++), paciente(QStringLiteral("ZE")));
        // Clears the exams of the previous case, so each appointment starts with exactly two
        // linked rows.
        exec(QStringLiteral("delete from agenda_exames"));
        exameDaConsulta(c, l[0]);
        exameDaConsulta(c, l[1]);
        mostra(dia);
        seleciona(c);
        caso.falha(c);
        responder.clear();
        responder.answerYes();
        responder.answerYes();
        frame->BtExcluir->click();
        caso.desfaz();
        EXPECT_TRUE(responder.last().startsWith(caso.mensagem)) << responder.last().toStdString();
        EXPECT_FALSE(responder.texts().contains(QStringLiteral("Registro excluído com sucesso.")));
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 1);
        EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 2);
        // Neither failure removed the two headers: they go only after the appointment's own delete
        // succeeds.
        EXPECT_EQ(laudos(), 2) << "Vorn untouched";
        EXPECT_EQ(logs(QStringLiteral("EXCLUSÃO")), 0);
    }
}

TEST_F(AcoesTest, NoToAQuestionOfTheDeleteWritesNothing)
{
    const QList<int> l = vornComLaudos(1);
    // ocupado = 'S' marks the row as in use elsewhere, which puts a question before the delete
    // question.
    const int c = consulta(as(9), paciente(QStringLiteral("ZE")), {{QStringLiteral("ocupado"), QStringLiteral("S")}});
    exameDaConsulta(c, l[0]);
    mostra(dia);
    const QString emUso =
        QStringLiteral("Esta consulta já está sendo visualizada em outro computador. Deseja continuar com esta operação?");
    // Each round answers Yes to all but the last question and No to that one, stopping at the
    // first, second and third question in turn. In every round the row and its header survive.
    const QList<QStringList> perguntas{{emUso}, {emUso, kExcluir}, {emUso, kExcluir, kVorn}};
    for (const QStringList &feitas : perguntas) {
        SCOPED_TRACE(feitas.last().toStdString());
        responder.clear();
        // Starting at 1 queues one Yes fewer than the number of questions, leaving the last
        // question for the No.
        for (int i = 1; i < feitas.size(); ++i)
            responder.answerYes();
        responder.answerNo();
        seleciona(c);
        frame->BtExcluir->click();
        EXPECT_EQ(responder.texts(), feitas);
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 1);
        EXPECT_EQ(laudos(), 1);
    }
}

// ---------------------------------------------------------------- cancel

TEST_F(AcoesTest, CancellingFreesTheSlotAndRemovesItsExamsAndVornHeaders)
{
    const QList<int> l = vornComLaudos(1);
    // A booked, attended and priced appointment with a typed name and a user; cancelling must
    // reset each of these fields.
    const int c = consulta(as(9), paciente(QStringLiteral("ZE")),
                           {{QStringLiteral("compareceu"), QStringLiteral("S")},
                            {QStringLiteral("valor_consulta"), 150},
                            {QStringLiteral("paciente"), QStringLiteral("ZE RAPIDO")},
                            {QStringLiteral("cod_usuario"), medico}});
    exameDaConsulta(c, l[0]);
    mostra(dia);
    seleciona(c);
    responder.answerYes();
    responder.answerYes();
    frame->BtCancelar->click();
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Você realmente deseja cancelar esta consulta?"), kVorn}));
    // Cancel keeps the row but returns it to a free slot: patient 0, not attended, value 0, the
    // name cleared and user -1.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = 0 and compareceu = 'N' and "
                                   "valor_consulta = 0 and paciente = '' and cod_usuario = -1")
                        .arg(c)),
              1);
    EXPECT_EQ(horarios(dia), QStringList{QStringLiteral("09:00")}) << "the slot keeps its time";
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
    EXPECT_EQ(laudos(), 0);
    // One CANCELAR audit row, and the reloaded list shows the slot as free.
    EXPECT_EQ(logs(QStringLiteral("CANCELAR")), 1);
    EXPECT_EQ(coluna(QStringLiteral("COD_PACIENTE")), QStringList{QStringLiteral("0")});
}

TEST_F(AcoesTest, CancellingAnAppointmentChangedElsewhereWritesNothing)
{
    const int ze = paciente(QStringLiteral("ZE"));
    const int ana = paciente(QStringLiteral("ANA"));
    const int c = consulta(as(9), ze);
    exameDaConsulta(c);
    mostra(dia);
    seleciona(c);
    // Another workstation moved ZE away and booked ANA into the slot.
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(ana).arg(c));
    // The row was rebooked after the list loaded, so the list still shows ZE while the row holds
    // ANA.
    responder.answerYes();
    frame->BtCancelar->click();
    EXPECT_EQ(responder.last(), kAlterado);
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(c)).toInt(), ana);
    // The exam row stays with the rebooked slot.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(c)), 1);
    EXPECT_EQ(logs(QStringLiteral("CANCELAR")), 0);
}

// Delete and confirm attendance, like cancel, touch only the appointment the
// user saw: a slot another workstation rebooked meanwhile keeps its booking.
TEST_F(AcoesTest, DeletingOrConfirmingAnAppointmentRebookedElsewhereWritesNothing)
{
    // respostas is the number of Yes answers queued for the command: two for delete, none for
    // confirm on a row not in use.
    struct Caso { const char *nome; ui::BitBtn *botao; int respostas; const char *log; };
    const Caso casos[] = {
        {"excluir", frame->BtExcluir, 2, "EXCLUSÃO"},
        {"confirmar", frame->BtComparecer, 0, "CONFIRMAÇ"},
    };
    int hora = 9;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int ze = paciente(QStringLiteral("ZE %1").arg(hora));
        const int ana = paciente(QStringLiteral("ANA %1").arg(hora));
        const int k = consulta(as(hora++), ze);
        mostra(dia);
        seleciona(k);
        // Rebooked after selection, as another workstation would do; the exam added next must also
        // survive the refused command.
        exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(ana).arg(k));
        exameDaConsulta(k);
        responder.clear();
        for (int i = 0; i < c.respostas; ++i)
            responder.answerYes();
        c.botao->click();
        EXPECT_EQ(responder.last(), kAlterado);
        // Joining patient and compareceu checks both in one read: still ANA, still not attended.
        EXPECT_EQ(scalar(QStringLiteral("select cod_paciente || '|' || compareceu from agenda where cod_agenda = %1").arg(k)).toString(),
                  QStringLiteral("%1|N").arg(ana));
        EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k)), 1);
        EXPECT_EQ(logs(QString::fromUtf8(c.log)), 0);
    }
}

// ---------------------------------------------------------------- confirm

TEST_F(AcoesTest, ConfirmingAttendanceTogglesWithTheButtonsCaption)
{
    const int c = consulta(as(9), paciente(QStringLiteral("ZE")));
    mostra(dia);
    seleciona(c);
    // The caption names the next action: Confirmar while not attended, Não Confirmou after.
    ASSERT_EQ(frame->BtComparecer->text(), QStringLiteral("Confirmar"));
    frame->BtComparecer->click();
    EXPECT_EQ(scalar(QStringLiteral("select compareceu from agenda where cod_agenda = %1").arg(c)).toString(), "S");
    EXPECT_EQ(frame->BtComparecer->text(), QStringLiteral("Não Confirmou"));
    frame->BtComparecer->click();
    EXPECT_EQ(scalar(QStringLiteral("select compareceu from agenda where cod_agenda = %1").arg(c)).toString(), "N");
    // Two toggles give two audit rows, and no question is asked while the row is not in use.
    EXPECT_EQ(logs(QStringLiteral("CONFIRMAÇ")), 2);
    EXPECT_TRUE(responder.texts().isEmpty());

    // In use elsewhere: asked first, and No leaves it.
    exec(QStringLiteral("update agenda set ocupado = 'S' where cod_agenda = %1").arg(c));
    // With ocupado = 'S' the in-use question comes first; No leaves compareceu at N and adds no
    // audit row.
    responder.answerNo();
    frame->BtComparecer->click();
    EXPECT_EQ(responder.texts().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select compareceu from agenda where cod_agenda = %1").arg(c)).toString(), "N");
    EXPECT_EQ(logs(QStringLiteral("CONFIRMAÇ")), 2);
}

// ---------------------------------------------------------------- next free slot

TEST_F(AcoesTest, NextFreeSlotTakesTheNextFreeRowOfTheList)
{
    const int ze = paciente(QStringLiteral("ZE"));
    // The 8 and 9 o'clock rows are booked and the 10 and 11 o'clock rows are free. From the 8:00
    // row the next free one is 10:00, third in the list; selectedRecNos counts from 1, as
    // seleciona's recNo() - 1 shows.
    const int primeira = consulta(as(8), ze);
    consulta(as(9), ze);
    const int livre = consulta(as(10), 0);
    consulta(as(11), 0);
    mostra(dia);
    seleciona(primeira);
    frame->BtProximo->click();
    EXPECT_EQ(frame->Cod_Agenda_Atual(), livre);
    EXPECT_EQ(frame->grid->selectedRecNos(), QList<int>{3});
    EXPECT_EQ(frame->Data(), dia);
    EXPECT_TRUE(responder.texts().isEmpty());
}

// A free row beside a booked or reserved one at the same time is no free
// time: the list and the later days pass it over.
TEST_F(AcoesTest, NextFreeSlotPassesOverAFreeRowAtATakenTime)
{
    const int ze = paciente(QStringLiteral("ZE"));
    const int primeira = consulta(as(8), ze);
    // -2 is a reservation and -3 with a name is a quick booking; a free row sharing a time with
    // either does not count as free.
    consulta(as(9), -2);
    consulta(as(9), 0);  // beside the reservation
    const int livre = consulta(as(10), 0);
    consulta(as(8, 0, 1), -3, {{QStringLiteral("paciente"), QStringLiteral("RAPIDO")}});
    consulta(as(8, 0, 1), 0);  // tomorrow, beside a quick booking
    const int amanha = consulta(as(9, 0, 1), 0);
    mostra(dia);
    seleciona(primeira);
    frame->BtProximo->click();
    EXPECT_EQ(frame->Cod_Agenda_Atual(), livre);
    // The second click finds nothing else today, moves to tomorrow, skips the 8:00 pair and lands
    // on 9:00.
    frame->BtProximo->click();
    EXPECT_EQ(frame->Data(), dia.addDays(1));
    EXPECT_EQ(frame->Cod_Agenda_Atual(), amanha);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(AcoesTest, NextFreeSlotGoesOnToLaterDaysGeneratingEmptyOnes)
{
    const int ze = paciente(QStringLiteral("ZE"));
    // Templates from 8:00 to 9:00 every 30 minutes on Thursday and Friday, the two days after the
    // Wednesday under test.
    for (const char *d : {"QUINTA-FEIRA", "SEXTA-FEIRA"})
        modelo(medico, QString::fromLatin1(d), 8, 0, 9, 0, 30);
    const int hoje = consulta(as(8), ze);
    consulta(as(8, 0, 1), ze);  // Thursday holds one booked row: nothing generated there
    mostra(dia);
    seleciona(hoje);
    frame->BtProximo->click();
    // Thursday already has a row, so no template rows are made there, and that row is booked.
    // Friday had none, so it gets 8:00, 8:30 and 9:00 (the end time included), and its first row
    // is selected.
    EXPECT_EQ(frame->Data(), dia.addDays(2));
    EXPECT_EQ(horarios(dia.addDays(1)), QStringList{QStringLiteral("08:00")});
    EXPECT_EQ(horarios(dia.addDays(2)), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(frame->Cod_Paciente_Atual(), 0);
    EXPECT_EQ(DmAgenda->Qy_Lista.recNo(), 1);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(AcoesTest, NextFreeSlotWithoutATemplateLooksOnlyAtTheRowsThereAre)
{
    const int ze = paciente(QStringLiteral("ZE"));
    const int hoje = consulta(as(8), ze);
    mostra(dia);
    seleciona(hoje);
    frame->BtProximo->click();
    // With no template and no free row, the search gives up with this message, stays on the day
    // and generates nothing.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Nenhum horário livre foi encontrado nos próximos 60 dias.")});
    EXPECT_EQ(frame->Data(), dia);
    EXPECT_EQ(count(QStringLiteral("agenda")), 1) << "nothing generated";

    // A slot made by hand within the range is found at once; one past it is not.
    consulta(as(8, 0, agenda::Dias_Proximo_Horario + 1), 0);
    // A free row one day past agenda::Dias_Proximo_Horario is not reached, so the message appears
    // again; the free row 20 days ahead, inside the range, is found and selected.
    responder.clear();
    frame->BtProximo->click();
    EXPECT_EQ(responder.texts().size(), 1);
    const int aMao = consulta(as(14, 0, 20), 0);
    responder.clear();
    frame->BtProximo->click();
    EXPECT_TRUE(responder.texts().isEmpty());
    EXPECT_EQ(frame->Data(), dia.addDays(20));
    EXPECT_EQ(frame->Cod_Agenda_Atual(), aMao);
}

TEST_F(AcoesTest, NextFreeSlotInSearchModeStaysWithinTheSearch)
{
    modelo(medico, QStringLiteral("QUINTA-FEIRA"), 8, 0, 9, 0, 30);
    const int ze = paciente(QStringLiteral("ZE"));
    consulta(as(8), ze);
    mostra(dia);
    // Search mode lists only rows of the typed patient, so the next-free search stays within that
    // list and does not generate Thursday from its template.
    frame->CkPesquisa->click();
    frame->EdPacientes->setText(QStringLiteral("ZE"));
    frame->Atualiza_Agenda();
    ASSERT_EQ(coluna(QStringLiteral("COD_PACIENTE")), QStringList{QString::number(ze)});
    const int linhas = count(QStringLiteral("agenda"));
    frame->BtProximo->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Não há outro horário livre nesta pesquisa.")});
    EXPECT_EQ(count(QStringLiteral("agenda")), linhas) << "no day generated";
    EXPECT_EQ(frame->Data(), dia);
}

// ---------------------------------------------------------------- rights

// Every path that books, reserves or deletes a slot, from either view, with
// and without the booking right, on the database and on the read-only copy.
TEST_F(AcoesTest, TheBookingRightAndTheReadOnlyCopyGuardEveryPathToASlot)
{
    // Pergunta: a question answered No. Dialogo: the slot's modal dialog opens. Recusa: only the
    // no-right message. Nada: nothing is shown at all.
    enum class Efeito { Pergunta, Dialogo, Recusa, Nada };
    struct Acao
    {
        const char *nome;
        int paciente;                             // of the row the action works on
        std::function<void(int cod_agenda)> faz;  // runs it on that row
        Efeito comDireito;                        // what the user meets with the right
        bool somenteLeituraBloqueia;              // nothing at all on the read-only copy
    };
    TFrAgenda2 *sem = nullptr;
    // Reloads the week view and runs its open or delete on the row, searching each day grid's
    // query for it; a row missing from every grid fails the test.
    auto naSemana = [&](int cod_agenda, bool abrir) {
        sem->inicializa();
        for (ui::DataGrid *g : sem->Grades) {
            db::Query *q = g->query();
            if (q->active() && q->locate(QStringLiteral("COD_AGENDA"), cod_agenda)) {
                g->syncFromQuery();
                abrir ? sem->Abrir(g) : sem->Excluir(g);
                return;
            }
        }
        ADD_FAILURE() << "row not in the week";
    };
    const int ze = paciente(QStringLiteral("ZE"));
    const Acao acoes[] = {
        {"reserve a free slot (day)", 0,
         [&](int c) {
             seleciona(c);
             frame->BtReservar->click();
         },
         Efeito::Pergunta, true},
        {"delete an appointment (day)", ze,
         [&](int c) {
             seleciona(c);
             frame->BtExcluir->click();
         },
         Efeito::Pergunta, true},
        {"open a free slot (day)", 0,
         [&](int c) {
             seleciona(c);
             Consultas_Abrir(agenda::Linha_Atual(frame));
         },
         Efeito::Dialogo, false},
        {"open a free slot (week)", 0, [&](int c) { naSemana(c, true); }, Efeito::Dialogo, false},
        {"open a reserved slot (week)", -2, [&](int c) { naSemana(c, true); }, Efeito::Pergunta, false},
        {"delete an appointment (week)", ze, [&](int c) { naSemana(c, false); }, Efeito::Pergunta, true},
    };
    // The week view is opened once, and the shared state is set to the doctor whose week it shows.
    sem = abreSemana();
    Agenda_Estado()->Define_Medico(medico);
    // Each of the 24 combinations (6 actions, with or without the right, on the database or the
    // read-only copy) gets a new row at the next hour.
    int hora = 7;
    for (const Acao &a : acoes) {
        for (bool direito : {true, false}) {
            for (bool somenteLeitura : {false, true}) {
                SCOPED_TRACE(std::string(a.nome) + (direito ? ", with the right" : ", without the right") +
                             (somenteLeitura ? ", read-only copy" : ""));
                const int c = consulta(as(hora++), a.paciente);
                logado.Acesso_Agendar = direito;
                // mostra loads the list with read-only off; the list is then reloaded with the
                // flag set, so the commands run on the read-only copy.
                session().Somente_Leitura = false;
                mostra(dia);
                session().Somente_Leitura = somenteLeitura;
                frame->Atualiza_Agenda();
                const int antes = count(QStringLiteral("agenda"));
                const int linhas = count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = %2").arg(c).arg(a.paciente));
                responder.clear();
                modais = 0;
                // Without the right, every action is refused in words. On the read-only copy, the
                // actions marked as blocked show nothing at all instead.
                Efeito esperado = direito ? a.comDireito : Efeito::Recusa;
                // Opening a booked or reserved row needs no right, only free livres do.
                if (somenteLeitura && a.somenteLeituraBloqueia)
                    esperado = Efeito::Nada;
                // Only an expected question gets a queued No, so pendingAnswers() == 0 below
                // proves that the question was actually asked.
                if (esperado == Efeito::Pergunta)
                    responder.answerNo();
                a.faz(c);
                switch (esperado) {
                case Efeito::Pergunta:
                    EXPECT_EQ(responder.shown().size(), 1);
                    EXPECT_EQ(modais, 0);
                    EXPECT_NE(responder.last(), kSemPermissao);
                    break;
                case Efeito::Dialogo:
                    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(" | ").toStdString();
                    EXPECT_EQ(modais, 1);
                    break;
                case Efeito::Recusa:
                    EXPECT_EQ(responder.texts(), QStringList{kSemPermissao});
                    EXPECT_EQ(modais, 0);
                    break;
                case Efeito::Nada:
                    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(" | ").toStdString();
                    EXPECT_EQ(modais, 0);
                    break;
                }
                EXPECT_EQ(responder.pendingAnswers(), 0);
                // On every path, no row is added or removed and the row keeps its patient.
                EXPECT_EQ(count(QStringLiteral("agenda")), antes);
                EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = %2").arg(c).arg(a.paciente)), linhas);
                responder.clear();
            }
        }
    }
    // No combination wrote an audit row.
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
}

// Another workstation takes the booking right away after the log-in read it:
// each day-view command that books, reserves or deletes reads it again from
// the user's row just before it writes, and refuses in words, writing
// nothing, without a new log-in.
TEST_F(AcoesTest, ABookingRightTakenAwayElsewhereRefusesTheWritingCommandsWithoutANewLogIn)
{
    struct Caso
    {
        const char *nome;
        int paciente;  // of the row the command works on
        QString pergunta;
        std::function<void()> clica;
    };
    const int ze = paciente(QStringLiteral("ZE"));
    const Caso casos[] = {
        {"reserve a free slot", 0, QStringLiteral("Você realmente deseja reserver o horário selecionado?"),
         [&] { frame->BtReservar->click(); }},
        {"delete an appointment", ze, kExcluir, [&] { frame->BtExcluir->click(); }},
    };
    // One connection of another workstation serves both cases; each case first restores the right,
    // both on the user's row and in the session.
    testenv::OtherWorkstation outra(path);
    int hora = 8;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("update usuarios set acesso_agendar = 'S' where cod_usuario = %1").arg(medico));
        logado.Acesso_Agendar = true;
        const int cod = consulta(as(hora++), c.paciente);
        mostra(dia);
        seleciona(cod);
        // Committed after log-in and after the list was read, so only a fresh read of the user's
        // row can see the revoked right.
        outra.execute(QStringLiteral("update usuarios set acesso_agendar = 'N' where cod_usuario = %1").arg(medico));
        outra.transaction.commit();
        const int antes = count(QStringLiteral("agenda"));
        responder.clear();
        responder.answerYes();
        c.clica();
        // The question still comes first; the right is read again after the Yes, the command is
        // refused in words, and the session's copy becomes false as well.
        EXPECT_EQ(responder.texts(), (QStringList{c.pergunta, kSemPermissao}));
        EXPECT_EQ(count(QStringLiteral("agenda")), antes);
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = %2").arg(cod).arg(c.paciente)), 1);
        EXPECT_FALSE(logado.Acesso_Agendar);
    }
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
}

TEST_F(AcoesTest, ThePatientButtonAsksFirstWhenThePatientIsOpenElsewhereAndNoLeavesIt)
{
    const int ze = paciente(QStringLiteral("ZE"));
    const int c = consulta(as(9), ze);
    // Another workstation has him open.
    auto outra = testenv::secondConnection(path);
    // softlocks::markPatient on a second connection marks ZE as open there, and the patient button
    // checks that before opening the form.
    softlocks::markPatient(*outra, ze);
    mostra(dia);
    seleciona(c);
    responder.answerNo();
    frame->BtPaciente->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Esta paciente já está sendo visualizada em outro computador. "
                                                            "Deseja continuar com esta operação?")});
    // The patient form was either never made or stays hidden.
    EXPECT_TRUE(!FCad_Pacientes || !FCad_Pacientes->isVisible());
}

// A day list a moment old still names a patient another workstation deleted
// since: the patient button says so and opens no empty form.
TEST_F(AcoesTest, ThePatientButtonOnAPatientDeletedElsewhereSaysSoAndOpensNothing)
{
    const int ze = paciente(QStringLiteral("ZE"));
    const int c = consulta(as(9), ze);
    mostra(dia);
    seleciona(c);
    auto outra = testenv::secondConnection(path);
    // As the patient list's delete does: his row freed, then he goes.
    outra->executeImmediate(QStringLiteral("update agenda set cod_paciente = 0 where cod_agenda = %1").arg(c));
    // The day list loaded earlier still shows ZE in the 9:00 row.
    outra->executeImmediate(QStringLiteral("delete from pacientes where cod = %1").arg(ze));
    frame->BtPaciente->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Este paciente foi excluído em outro computador.")});
    EXPECT_TRUE(!FCad_Pacientes || !FCad_Pacientes->isVisible());
}

TEST_F(AcoesTest, WriteCommandsAreDisabledOnTheReadOnlyCopy)
{
    consulta(as(9), paciente(QStringLiteral("ZE")));
    session().Somente_Leitura = true;
    mostra(dia);
    // Every writing command is disabled on the read-only copy, including next free slot, which can
    // generate days.
    for (ui::BitBtn *b : {frame->BtExcluir, frame->BtReservar, frame->BtProximo, frame->BtCancelar, frame->BtComparecer})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Looking up the patient and the attendance days write nothing, so these stay enabled.
    EXPECT_TRUE(frame->BtPaciente->isEnabled());
    EXPECT_TRUE(frame->BtDias_Atendimento->isEnabled());
}
