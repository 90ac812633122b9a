// The week view (its days generated, listed and navigated, open and delete
// from it) and the dialog of a doctor's working days.
#include "acoes_fixture.h"
#include "agenda/semana/agenda_medico.h"
#include "agenda/slots/gerador_horarios.h"
#include "core/futil/futil.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/props.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QThread>
#include <atomic>
#include <utility>
#include <thread>

namespace {

// The seven day names, Monday first and Sunday included, as modelo takes them. Giving Sunday a
// model too lets the tests show that the week leaves Sunday ungenerated even when a model exists
// for it.
const QStringList kDias{"SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO", "DOMINGO"};
// What a model from 8:00 to 9:00 every 30 minutes generates: the end time is included, so there
// are three slots, not two.
const QStringList kTres{"08:00", "08:30", "09:00"};

} // namespace

// Each test starts logged in through entra, with the fixture's doctor chosen in the shared agenda
// state. That doctor's book is the one the week reads and generates.
class SemanaTest : public AcoesTest
{
protected:
    void SetUp() override
    {
        AcoesTest::SetUp();
        entra();
        // The week opened later by semanaDe takes its doctor from this shared state.
        Agenda_Estado()->Define_Medico(medico);
    }

    // Every weekday, Sunday included, has 08:00 to 09:00 every 30 minutes.
    void modeloDaSemanaToda()
    {
        for (const QString &d : kDias)
            modelo(medico, d, 8, 0, 9, 0, 30);
    }

    // The date goes into the shared state first, because the week takes its Monday from it.
    // inicializa is what lists the days and generates the missing ones, so every test calls it
    // right after opening.
    TFrAgenda2 *semanaDe(const QDate &d)
    {
        Agenda_Estado()->Define_Data(d);
        TFrAgenda2 *s = abreSemana();
        s->inicializa();
        return s;
    }
};

TEST_F(SemanaTest, ShowingAWeekGeneratesMondayToSaturdayAndNeverSunday)
{
    modeloDaSemanaToda();
    // segunda() is 03/03/2031 here, as the labels checked below show. The week is opened on its
    // Wednesday.
    const QDate segunda_ = segunda();
    TFrAgenda2 *s = semanaDe(segunda_.addDays(2));
    // Wednesday 05/03 leads back to Monday 03/03.
    EXPECT_EQ(s->primeiro_dia_semana, segunda_);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(horarios(segunda_.addDays(i)), kTres);
        // A day's grid counts as listed when it has fetched rows or still has rows to fetch, so
        // the check holds without fetching everything.
        EXPECT_EQ(s->Grades[i]->query()->fetchedCount() > 0 || !s->Grades[i]->query()->allFetched(), true);
        EXPECT_FALSE(s->Grades[i]->isHidden());
        // With rows present, each day shows its grid and hides its text box.
        EXPECT_TRUE(s->Memos[i]->isHidden());
    }
    // Sunday 02/03 and Sunday 09/03 both have a model, yet nothing is written for either.
    EXPECT_TRUE(horarios(segunda_.addDays(-1)).isEmpty()) << "the Sunday before";
    EXPECT_TRUE(horarios(segunda_.addDays(6)).isEmpty()) << "the Sunday after";
    // Labels are numbered like the days: Lb is Monday and Lb5 is Saturday, each shown as date and
    // day name. Lb2, Wednesday, keeps its plain date in its hint.
    EXPECT_EQ(s->Lb->text(), QStringLiteral("03/03/2031 - SEGUNDA-FEIRA"));
    EXPECT_EQ(s->Lb5->text(), QStringLiteral("08/03/2031 - SÁBADO"));
    EXPECT_EQ(ui::hint(s->Lb2), QStringLiteral("05/03/2031"));
    // A generation that succeeds tells the user nothing.
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(SemanaTest, TheWeekShownIsTheOneOfTheDayViewsDate)
{
    // Only the Sunday case differs from "the Monday on or before": 02/03/2031 shows the week of
    // 03/03, not the week of 24/02.
    const struct { const char *nome; QDate dia; QDate segunda; } casos[] = {
        {"a Sunday shows the following week", QDate(2031, 3, 2), QDate(2031, 3, 3)},
        {"a Wednesday shows its own week", QDate(2031, 3, 5), QDate(2031, 3, 3)},
        {"a Monday", QDate(2031, 3, 10), QDate(2031, 3, 10)},
        {"a Saturday", QDate(2031, 3, 15), QDate(2031, 3, 10)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(semanaDe(c.dia)->primeiro_dia_semana, c.segunda);
    }
}

TEST_F(SemanaTest, ADayWithoutRowsShowsItsTextInsteadOfItsList)
{
    // Only Tuesday has a row and no model exists, so nothing is generated. Monday stays empty and
    // Tuesday holds the one appointment.
    const int c = consulta(QDateTime(segunda().addDays(1), QTime(9, 0)), paciente(QStringLiteral("ZE")));
    TFrAgenda2 *s = semanaDe(segunda());
    // grid is Monday's list. Empty, it is hidden, and Monday's text box shows Sem_Resultados in
    // its place.
    EXPECT_TRUE(s->grid->isHidden());
    EXPECT_FALSE(s->Memos[0]->isHidden());
    EXPECT_EQ(s->Memos[0]->toPlainText(), TFrAgenda2::Sem_Resultados);
    EXPECT_FALSE(s->Grid1->isHidden());
    // The grid's valueAt counts rows from 1: the day's single row is row 1.
    EXPECT_EQ(s->Grid1->valueAt(1, QStringLiteral("COD_AGENDA")).toInt(), c);
    EXPECT_EQ(s->Grid1->valueAt(1, QStringLiteral("NOME")).toString(), QStringLiteral("ZE"));
}

// The week waits for another workstation that is generating the same
// doctor's book, then sees the day that one wrote and leaves it alone.
TEST_F(SemanaTest, GenerationWaitsForAnotherWorkstationAndWritesOneSetOfSlots)
{
    modeloDaSemanaToda();
    const QDate quinta = segunda().addDays(3);
    // The other thread sets travado once it holds the doctor's row lock, so the week is opened
    // only while that lock is held.
    std::atomic<bool> travado{false};
    // The other workstation runs on its own connection with a waiting read-committed transaction.
    // It holds the doctor's usuarios row locked for 400 ms, then inserts a Thursday 13:00 row and
    // commits it in the same transaction as the lock.
    std::thread outra([&] {
        auto banco = testenv::secondConnection(path);
        db::Transaction t(banco.get());
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
        t.start();
        db::Query q(&t);
        // with lock takes the doctor's row. The week's generation is expected to wait on it, so it
        // cannot judge Thursday empty before this commit.
        q.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
        q.setParam(QStringLiteral("m"), medico);
        q.open();
        q.close();
        travado = true;
        // The pause keeps the lock held long enough for the week to reach it and wait.
        QThread::msleep(400);
        db::Query ins(&t);
        ins.setSql(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (:m, :d, 0)"));
        ins.setParam(QStringLiteral("m"), medico);
        ins.setParam(QStringLiteral("d"), QDateTime(quinta, QTime(13, 0)));
        ins.execSql();
        t.commit();
    });
    // Without this wait the week could generate Thursday before the lock is taken, and Thursday
    // would then get the three model slots.
    while (!travado)
        QThread::msleep(5);
    TFrAgenda2 *s = semanaDe(segunda());
    // Joined after semanaDe returns, which it can only do after the other thread commits if it
    // waited.
    outra.join();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Thursday (i == 3) keeps only the other workstation's 13:00 row; no model slot is added
        // beside it.
        EXPECT_EQ(horarios(segunda().addDays(i)), i == 3 ? QStringList{QStringLiteral("13:00")} : kTres);
    }
    // Thursday's list is left positioned on its first record.
    EXPECT_EQ(s->Grid3->query()->recNo(), 1);
}

TEST_F(SemanaTest, TwoWorkstationsShowingTheSameWeekWriteOneSetOfSlots)
{
    modeloDaSemanaToda();
    std::atomic<int> falhas{0};
    // The second workstation generates the same six days on its own connection while this one
    // opens the week. An exception is counted instead of thrown, since one escaping a std::thread
    // would end the process.
    std::thread outra([&] {
        try {
            auto banco = testenv::secondConnection(path);
            agenda::Gerador_Horarios g(banco.get());
            for (int i = 0; i < 6; ++i)
                g.Gera_Dia_Se_Vazio(medico, segunda().addDays(i));
        } catch (const std::exception &) {
            ++falhas;
        }
    });
    semanaDe(segunda());
    outra.join();
    EXPECT_EQ(falhas, 0);
    // Each day ends with the three slots exactly once, whichever side wrote them.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(horarios(segunda().addDays(i)), kTres) << "day " << i;
}

// A day of the week that cannot be generated looks empty: the user is told
// which and why; a lost connection goes on to the reconnection instead.
TEST_F(SemanaTest, ADayThatCannotBeGeneratedIsToldAndALostConnectionGoesOn)
{
    modeloDaSemanaToda();
    struct Caso
    {
        const char *nome;
        QString texto;
        bool perdida;
    };
    // The plain error must come back as a message to the user. The lost-connection text is one
    // that db::DbError recognises through isConnectionLost; it must leave semanaDe as an
    // exception, with nothing shown.
    const Caso casos[] = {
        {"a plain error", QStringLiteral("Falha de teste."), false},
        {"a lost connection", QStringLiteral("Unable to complete network request to host \"srv\"."), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        // The check query throws for every day, so all six days fail. The hook captures the loop's
        // case by reference, which stays alive through the semanaDe call, and it is cleared right
        // after so later cases and tests check days normally.
        DmAgenda->Qy_Verifica_Dia.beforeOpen = [&c](db::Query &) { throw db::DbError(c.texto); };
        bool perdida = false;
        try {
            semanaDe(segunda());
        } catch (const db::DbError &e) {
            perdida = e.isConnectionLost();
        }
        DmAgenda->Qy_Verifica_Dia.beforeOpen = {};
        EXPECT_EQ(perdida, c.perdida);
        if (c.perdida) {
            EXPECT_TRUE(responder.texts().isEmpty());
        } else {
            // A single message lists the six failed dates from Monday 03/03 to Saturday 08/03,
            // joined by comma and space, followed by a carriage return and the database's own
            // text.
            EXPECT_EQ(responder.texts(),
                      QStringList{TFrAgenda2::Msg_Falha_Geracao.arg(QStringLiteral(
                                      "03/03/2031, 04/03/2031, 05/03/2031, 06/03/2031, 07/03/2031, 08/03/2031")) +
                                  QStringLiteral("\rFalha de teste.")});
        }
        // Monday stays without slots in both cases: a failed check writes nothing.
        EXPECT_TRUE(horarios(segunda()).isEmpty());
    }
}

TEST_F(SemanaTest, ArrowsMoveAWeekAndGenerateIt)
{
    modeloDaSemanaToda();
    TFrAgenda2 *s = semanaDe(segunda());
    // Forward moves primeiro_dia_semana 7 days to 10/03 and generates that week: its Friday
    // (Monday + 11) has the three slots.
    s->BtProximo->click();
    EXPECT_EQ(s->primeiro_dia_semana, segunda().addDays(7));
    EXPECT_EQ(horarios(segunda().addDays(11)), kTres);
    EXPECT_EQ(s->Lb->text(), QStringLiteral("10/03/2031 - SEGUNDA-FEIRA"));
    // Two steps back from 10/03 land on 24/02, which is generated as well.
    s->BtAnterior->click();
    s->BtAnterior->click();
    EXPECT_EQ(s->primeiro_dia_semana, segunda().addDays(-7));
    EXPECT_EQ(horarios(segunda().addDays(-7)), kTres);
}

TEST_F(SemanaTest, TheReadOnlyCopyIsNeverGenerated)
{
    modeloDaSemanaToda();
    // In a read-only session the week lists its days but writes no slot, even though every day has
    // a model.
    session().Somente_Leitura = true;
    semanaDe(segunda());
    EXPECT_EQ(count(QStringLiteral("agenda")), 0);
}

TEST_F(SemanaTest, ADaysDateShowsThatDayInTheDayView)
{
    TFrAgenda2 *s = semanaDe(segunda());
    // The label reacts to a left-button release at a point inside it. Lb4 is Friday's date label.
    QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(s->Lb4, &clique);
    // The click puts Friday into both the shared state and the day frame, and returns to the day
    // view once; clicking CkDia returns a second time.
    EXPECT_EQ(Agenda_Estado()->Data(), segunda().addDays(4));
    EXPECT_EQ(frame->Data(), segunda().addDays(4));
    EXPECT_EQ(voltasAoDia, 1);
    s->CkDia->click();
    EXPECT_EQ(voltasAoDia, 2);
    // Without the main window's week view the day view stays, on one day.
    frame->CkSemana->click();
    // CkSemana's click is undone: the day view stays checked and the date stays Friday.
    EXPECT_TRUE(frame->CkDia->isChecked());
    EXPECT_FALSE(frame->CkSemana->isChecked());
    EXPECT_EQ(Agenda_Estado()->Data(), segunda().addDays(4));
}

TEST_F(SemanaTest, DeletingFromTheWeekAsksAsTheDayViewAndWritesTheAuditRow)
{
    // ocupado = 'S' marks the Tuesday appointment as open elsewhere, which adds a question before
    // the usual one.
    const int c = consulta(QDateTime(segunda().addDays(1), QTime(9, 0)), paciente(QStringLiteral("ZE")),
                           {{QStringLiteral("ocupado"), QStringLiteral("S")}});
    TFrAgenda2 *s = semanaDe(segunda());
    // Two yes answers are queued and consumed in order: first the in-use warning, then the delete
    // confirmation. The success notice takes no answer.
    responder.answerYes();
    responder.answerYes();
    s->Excluir(s->Grid1);
    EXPECT_EQ(responder.texts(),
              (QStringList{QStringLiteral("Esta consulta já está sendo visualizada em outro computador. Deseja continuar "
                                          "com esta operação?"),
                           QStringLiteral("Você realmente deseja excluir esta consulta?"),
                           QStringLiteral("Registro excluído com sucesso.")}));
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 0);
    // Exactly one audit row is written for the deletion.
    EXPECT_EQ(logs(QStringLiteral("EXCLUSÃO")), 1);
    // Tuesday is empty after the reload, so its list hides.
    EXPECT_TRUE(s->Grid1->isHidden()) << "the week reloaded";
}

TEST_F(SemanaTest, OpeningAReservedSlotAsksFirst)
{
    // cod_paciente -2 is the reserved mark that Abrir asks about before opening.
    consulta(QDateTime(segunda(), QTime(9, 0)), -2);
    TFrAgenda2 *s = semanaDe(segunda());
    const QString reservado = QStringLiteral("Este horário está reservado. Deseja continuar com esta operação?");
    // With "no", the question is shown and no modal dialog opens; with "yes", exactly one opens.
    responder.answerNo();
    s->Abrir(s->grid);
    EXPECT_EQ(responder.texts(), QStringList{reservado});
    EXPECT_EQ(modais, 0);
    responder.answerYes();
    s->Abrir(s->grid);
    EXPECT_EQ(modais, 1);
}

TEST_F(SemanaTest, OpeningAFreeRowBesideATakenOneIsRefused)
{
    // Two rows share Monday 9:00: a free one (0) and a quick booking (-3) named RAPIDO.
    const int livre = consulta(QDateTime(segunda(), QTime(9, 0)), 0);
    consulta(QDateTime(segunda(), QTime(9, 0)), -3, {{QStringLiteral("paciente"), QStringLiteral("RAPIDO")}});
    TFrAgenda2 *s = semanaDe(segunda());
    // The grid is moved onto the free row, so Abrir acts on it rather than on the quick booking.
    ASSERT_TRUE(s->grid->query()->locate(QStringLiteral("COD_AGENDA"), livre));
    s->Abrir(s->grid);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Já há um paciente marcado neste horário.")});
    EXPECT_EQ(modais, 0);
    // The refusal leaves no row marked in use.
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

// ---------------------------------------------------------------- working days

TEST_F(SemanaTest, WorkingDaysListTheDatesWithSlotsOverTheNextThreeMonths)
{
    // The dialog's default period runs from today to three months on, so every row is placed
    // relative to today's date.
    const QDate hoje = QDate::currentDate();
    const int ze = paciente(QStringLiteral("ZE"));
    // 18 slots, 5 of them free, in five days; two booked slots in ten.
    for (int i = 0; i < 18; ++i)
        consulta(QDateTime(hoje.addDays(5), QTime(8, 0).addSecs(600 * i)), i < 5 ? 0 : ze);
    // A reserved slot (-2) counts among the day's slots but not among its free ones: day 10 reads
    // 2 slots and 0 free, while day 5 reads 18 and 5.
    consulta(QDateTime(hoje.addDays(10), QTime(8, 0)), ze);
    consulta(QDateTime(hoje.addDays(10), QTime(9, 0)), -2);
    consulta(QDateTime(hoje.addMonths(3).addDays(1), QTime(8, 0)), 0);  // past the period
    consulta(QDateTime(hoje.addDays(-1), QTime(8, 0)), 0);              // before it
    const int outro = usuario(QStringLiteral("DR OUTRO"), QStringLiteral("M"), QStringLiteral("N"));
    consulta(QDateTime(hoje.addDays(7), QTime(8, 0)), 0, {}, outro);    // another doctor's

    // Ao_Mostrar fills the default period and lists it. For this doctor, only day 5 and day 10
    // fall within it.
    TFAgenda_Medico *d = Cria_FAgenda_Medico();
    d->Ao_Mostrar();
    EXPECT_EQ(d->EdData1->date(), hoje);
    EXPECT_EQ(d->EdData2->date(), hoje.addMonths(3));
    db::Query &q = DmAgenda->Qy_agenda_medico;
    q.fetchAll();
    // Rows come in date order: row 0 is day 5, row 1 is day 10. The other doctor's day and the two
    // days outside the period are absent.
    ASSERT_EQ(q.fetchedCount(), 2);
    const int data = q.fieldIndex(QStringLiteral("DATA")), h = q.fieldIndex(QStringLiteral("HORARIOS")),
              l = q.fieldIndex(QStringLiteral("DISPONIVEIS"));
    EXPECT_EQ(q.valueAt(0, data).toDate(), hoje.addDays(5));
    EXPECT_EQ(q.valueAt(0, h).toInt(), 18);
    EXPECT_EQ(q.valueAt(0, l).toInt(), 5);
    EXPECT_EQ(q.valueAt(1, data).toDate(), hoje.addDays(10));
    EXPECT_EQ(q.valueAt(1, h).toInt(), 2);
    EXPECT_EQ(q.valueAt(1, l).toInt(), 0);
    // The counts stand centred under their titles; the date to the left.
    const QAbstractItemModel *m = d->grid->model();
    ASSERT_NE(m, nullptr);
    for (const auto &[campo, alinhamento] : {std::pair{QStringLiteral("DATA"), int(Qt::AlignLeft | Qt::AlignVCenter)},
                                             std::pair{QStringLiteral("HORARIOS"), int(Qt::AlignCenter)},
                                             std::pair{QStringLiteral("DISPONIVEIS"), int(Qt::AlignCenter)}}) {
        SCOPED_TRACE(campo.toStdString());
        const int coluna = d->grid->columnOfField(campo);
        ASSERT_GE(coluna, 0);
        EXPECT_EQ(m->index(0, coluna).data(Qt::TextAlignmentRole).toInt(), alinhamento);
    }

    // A chosen date goes to the day view, which does not generate it.
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje.addDays(10)), 8, 0, 9, 0, 30);
    // Record numbers count from 1: record 2 is day 10.
    q.setRecNo(2);
    d->Mostra_Data();
    EXPECT_EQ(Agenda_Estado()->Data(), hoje.addDays(10));
    EXPECT_EQ(horarios(hoje.addDays(10)).size(), 2);

    // A later showing keeps the period; a period date that is not a date is refused.
    d->EdData2->setDate(hoje.addDays(7));
    d->Ao_Mostrar();
    EXPECT_EQ(d->EdData2->date(), hoje.addDays(7));
    q.fetchAll();
    EXPECT_EQ(q.fetchedCount(), 1);
    // An empty QDate is not a valid date: Lista returns false and shows one error message.
    d->EdData1->setDate(QDate());
    EXPECT_FALSE(d->Lista());
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Data inválida")});
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);
    delete FAgenda_Medico;
}

// Each date counts the slots from its midnight to its last second: slots at
// 00:00 and at 23:59 belong to their own date, and one a minute outside the
// period to no row, for a period of a week, of one day or of days apart.
TEST_F(SemanaTest, WorkingDaysCountEachDateFromItsMidnightToItsLastSecond)
{
    const QDate seg = segunda();
    const int ze = paciente(QStringLiteral("ZE"));
    consulta(QDateTime(seg.addDays(-1), QTime(23, 59)), 0);      // the Sunday before, its last minute
    consulta(QDateTime(seg, QTime(0, 0)), 0);                    // Monday's first minute, free
    consulta(QDateTime(seg, QTime(23, 59)), ze);                 // its last, booked
    consulta(QDateTime(seg.addDays(3), QTime(12, 0)), 0);
    consulta(QDateTime(seg.addDays(6), QTime(23, 59, 59)), ze);  // Sunday's last second
    consulta(QDateTime(seg.addDays(7), QTime(0, 0)), 0);         // the next Monday's first minute
    consulta(QDateTime(seg.addDays(20), QTime(9, 0)), -2);       // a day outside the week
    const int outro = usuario(QStringLiteral("DR OUTRO"), QStringLiteral("M"), QStringLiteral("N"));
    consulta(QDateTime(seg.addDays(1), QTime(8, 0)), 0, {}, outro);

    // Each row: its date, its slots and its free slots.
    struct Caso
    {
        const char *nome;
        QDate de, ate;
        QStringList dias;
    };
    // Monday has 00:00 free and 23:59 booked, giving 2 1. Thursday's noon slot is free (1 1) and
    // Sunday's 23:59:59 is booked (1 0). The next Monday's 00:00 is free (1 1) and day 20 is
    // reserved (1 0). Tuesday to Wednesday gives nothing, since Tuesday's slot belongs to another
    // doctor.
    const Caso casos[] = {
        {"the week", seg, seg.addDays(6), {"03/03/2031 2 1", "06/03/2031 1 1", "09/03/2031 1 0"}},
        {"its Monday alone", seg, seg, {"03/03/2031 2 1"}},
        {"its Sunday alone", seg.addDays(6), seg.addDays(6), {"09/03/2031 1 0"}},
        {"the Sunday before", seg.addDays(-1), seg.addDays(-1), {"02/03/2031 1 1"}},
        {"from the next Monday", seg.addDays(7), seg.addDays(30), {"10/03/2031 1 1", "23/03/2031 1 0"}},
        {"days without slots", seg.addDays(1), seg.addDays(2), {}},
    };
    // One dialog serves every case; each case sets both period dates and lists again.
    TFAgenda_Medico *d = Cria_FAgenda_Medico();
    db::Query &q = DmAgenda->Qy_agenda_medico;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        d->EdData1->setDate(c.de);
        d->EdData2->setDate(c.ate);
        ASSERT_TRUE(d->Lista());
        q.fetchAll();
        QStringList dias;
        // Each row is turned into "date slots free", so a case compares as one list.
        for (int r = 0; r < q.fetchedCount(); ++r)
            dias << QStringLiteral("%1 %2 %3")
                        .arg(q.valueAt(r, q.fieldIndex(QStringLiteral("DATA"))).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                        .arg(q.valueAt(r, q.fieldIndex(QStringLiteral("HORARIOS"))).toInt())
                        .arg(q.valueAt(r, q.fieldIndex(QStringLiteral("DISPONIVEIS"))).toInt());
        EXPECT_EQ(dias, c.dias);
    }
    // No case showed any message.
    EXPECT_TRUE(responder.shown().isEmpty());
    delete FAgenda_Medico;
}

// What the list reads is the doctor's slots of the period, whatever the
// length of his history: two years of six slots a day before the week are
// never read to show it.
TEST_F(SemanaTest, WorkingDaysReadOnlyThePeriodsSlots)
{
    const QDate seg = segunda();
    // Writes two years of history before the week: 4380 rows, six a day from 8:00 to 13:00 by
    // mod(i, 6), over 730 days. Row i falls on the day 1 + i / 6 before Monday, with its arrival
    // at that day's midnight.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 4380) do begin"
                        " insert into agenda (cod_medico, data, cod_paciente, data_chegada) values (%1,"
                        " dateadd(minute, 60 * mod(:i, 6), dateadd(-1 - :i / 6 day to timestamp '%2 08:00:00')), 0,"
                        " dateadd(-1 - :i / 6 day to timestamp '%2 00:00:00')); i = i + 1; end end")
             .arg(medico)
             .arg(seg.toString(Qt::ISODate)));
    // The week itself: 21 rows, three a day at 8:00, 9:00 and 10:00.
    for (int dia = 0; dia < 7; ++dia)
        for (int h = 8; h < 11; ++h)
            consulta(QDateTime(seg.addDays(dia), QTime(h, 0)), 0);
    ASSERT_EQ(count(QStringLiteral("agenda where cod_medico = %1").arg(medico)), 4380 + 21);
    // Counts the AGENDA records this connection has read, sequentially or through an index, from
    // the monitoring tables. The difference taken around Lista is what the listing read.
    auto lidas = [this] {
        return scalar(QStringLiteral(
                          "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a"
                          " join mon$table_stats t on t.mon$stat_id = a.mon$stat_id"
                          " join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id"
                          " where a.mon$attachment_id = current_connection and t.mon$table_name = 'AGENDA'"))
            .toLongLong();
    };
    TFAgenda_Medico *d = Cria_FAgenda_Medico();
    d->EdData1->setDate(seg);
    d->EdData2->setDate(seg.addDays(6));
    const qint64 antes = lidas();
    ASSERT_TRUE(d->Lista());
    db::Query &q = DmAgenda->Qy_agenda_medico;
    q.fetchAll();
    const qint64 lidos = lidas() - antes;
    EXPECT_EQ(q.fetchedCount(), 7);
    // 21 is the week's own rows: listing 7 days must not read into the 4380 older ones.
    EXPECT_LE(lidos, 21);
    delete FAgenda_Medico;
}

// Only a registered patient's row gets the attendance square: green when he
// came, red otherwise; free slots and quick bookings stay plain.
TEST_F(SemanaTest, TheAttendanceSquareMarksRegisteredPatientsOnly)
{
    const int ze = paciente(QStringLiteral("ZE"));
    // In time order the rows are: 8:00 ze came, 9:00 ze did not come, 10:00 quick booking RAPIDO,
    // 11:00 free.
    consulta(QDateTime(segunda(), QTime(8, 0)), ze, {{QStringLiteral("compareceu"), QStringLiteral("S")}});
    consulta(QDateTime(segunda(), QTime(9, 0)), ze);
    consulta(QDateTime(segunda(), QTime(10, 0)), -3, {{QStringLiteral("paciente"), QStringLiteral("RAPIDO")}});
    consulta(QDateTime(segunda(), QTime(11, 0)), 0);
    TFrAgenda2 *s = semanaDe(segunda());
    // Gives the background of one cell, by 0-based model row and field name. A cell with no
    // background gives an invalid QColor.
    auto fundo = [s](int linha, const char *campo) {
        const int col = s->grid->columnOfField(QString::fromLatin1(campo));
        return s->grid->model()->data(s->grid->model()->index(linha, col), Qt::BackgroundRole).value<QColor>();
    };
    const struct { const char *nome; int linha; QColor quadrado; } casos[] = {
        {"came", 0, QColor(Qt::green)},
        {"did not come", 1, QColor(Qt::red)},
        {"quick booking", 2, QColor()},
        {"free slot", 3, QColor()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(fundo(c.linha, "COMPARECEU2"), c.quadrado);
        // Only the attendance column is coloured; the time and name cells keep no background.
        EXPECT_FALSE(fundo(c.linha, "HORA").isValid());
        EXPECT_FALSE(fundo(c.linha, "NOME").isValid());
    }
    // Unlike the model index, the grid's valueAt counts from 1: row 3 is the 10:00 quick booking,
    // whose name is its typed paciente.
    EXPECT_EQ(s->grid->valueAt(3, QStringLiteral("NOME")).toString(), QStringLiteral("RAPIDO"));
}
