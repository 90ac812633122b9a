// The booking's unit of work: one transaction per confirmation, the free slot
// claimed only while it is free, transfer and reschedule all or nothing, the
// pending exams private to their dialog until it confirms.
#include "booking_fixture.h"
#include "platform/db/dberror.h"

namespace {

using Resultado = TAgendamento::Resultado;

// Two workstations are two connections of this process (the database layer,
// like the program, runs on one thread): the second one books the same time
// at the worst moment for the first, after the first checked that the time
// was free and before it writes.
TEST_F(BookingTest, TwoWorkstationsConfirmingTheSameFreeSlotAtOnceExactlyOneWins)
{
    auto outro = testenv::secondConnection(path);
    for (int rodada = 0; rodada < 24; ++rodada) {
        SCOPED_TRACE(rodada);
        const QDateTime quando = as(8).addDays(rodada);
        // Even rounds race for a free slot, odd ones for a time without one.
        const int slot = rodada % 2 == 0 ? livre(quando) : -1;
        TAgendamento a(&dm->Db), b(outro.get());
        // Who checks first alternates between the connections.
        TAgendamento &primeiro = rodada % 4 < 2 ? a : b;
        TAgendamento &segundo = rodada % 4 < 2 ? b : a;
        const QString nomePrimeiro = rodada % 4 < 2 ? QStringLiteral("A") : QStringLiteral("B");
        const QString nomeSegundo = rodada % 4 < 2 ? QStringLiteral("B") : QStringLiteral("A");
        primeiro.Inicia(-1, medico, QDateTime(), 0, 0);
        segundo.Inicia(-1, medico, QDateTime(), 0, 0);
        primeiro.Inclui_Exame(ecg);
        segundo.Inclui_Exame(holter);
        segundo.Inclui_Exame(raiox);
        // Each books a patient and a plan of its own, unknown so far.
        auto dadosDe = [&](const QString &quem) {
            TDados_Consulta d = dados(quando, QStringLiteral("PACIENTE %1 %2").arg(quem).arg(rodada), false);
            d.Convenio = QStringLiteral("PLANO %1 %2").arg(quem).arg(rodada);
            return d;
        };
        Resultado rSegundo = Resultado::Desistiu;
        primeiro.Antes_De_Gravar = [&] { rSegundo = segundo.Confirma(Modo_Consulta::Inserir, false, dadosDe(nomeSegundo), {}); };
        const Resultado rPrimeiro = primeiro.Confirma(Modo_Consulta::Inserir, false, dadosDe(nomePrimeiro), {});
        ASSERT_EQ(rSegundo, Resultado::Gravado);
        ASSERT_EQ(rPrimeiro, Resultado::Horario_Ocupado);

        // One row at that time (the free slot kept its key), holding the
        // winner; the loser wrote nothing and keeps its pending exam.
        EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1 and data = '%2'").arg(medico).arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm")))), 1);
        if (slot > 0)
            EXPECT_EQ(segundo.Codigo_Registro, slot);
        EXPECT_EQ(scalar(QStringLiteral("select p.nome from agenda a join pacientes p on p.cod = a.cod_paciente where a.cod_agenda = %1").arg(segundo.Codigo_Registro)).toString(),
                  QStringLiteral("PACIENTE %1 %2").arg(nomeSegundo).arg(rodada));
        EXPECT_EQ(exames(segundo.Codigo_Registro), (QStringList{QStringLiteral("HOLTER"), QStringLiteral("RAIO X")}));
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'PACIENTE %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE %1 %2'").arg(nomePrimeiro).arg(rodada)), 0);
        EXPECT_EQ(count(QStringLiteral("logs where registro like '%PACIENTE %1 %2'").arg(nomeSegundo).arg(rodada)), 1);
        EXPECT_EQ(primeiro.Exames_Pendentes(), 1);
        primeiro.Descarta(false);
        segundo.Descarta(false);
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
    ag.Abre_Exames();
    ag.Qy_exames.fetchAll();
    EXPECT_EQ(ag.Qy_exames.fetchedCount(), 2);

    // On the same connection: a slot generation commits the shared unit of
    // work, the timer's refresh reopens the list and an in-use mark commits.
    {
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
        FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("agenda"), QStringLiteral("ocupado"), QStringLiteral("S"), slot, &DmDB->Trans_Up);
    }
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);  // nobody else sees them
    ag.Descarta(false);
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 0);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_medico = %1").arg(medico)), 2);
}

TEST_F(BookingTest, BookingFillsAFreeSlotOrMakesOneAndRefusesATakenTime)
{
    const int reservado = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(reservado));
    const int slot = livre(as(8));
    TAgendamento ag(&dm->Db);
    struct Caso { const char *nome; QDateTime quando; Resultado esperado; int chave; };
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
        EXPECT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, dados(c.quando, QString::fromLatin1(c.nome)), {}), c.esperado);
        if (c.esperado == Resultado::Gravado) {
            if (c.chave > 0)
                EXPECT_EQ(ag.Codigo_Registro, c.chave);
            EXPECT_EQ(linha(ag.Codigo_Registro), QStringLiteral("-3|%1|0|-1").arg(QString::fromLatin1(c.nome)));
            EXPECT_EQ(exames(ag.Codigo_Registro), QStringList{QStringLiteral("RAIO X")});
            EXPECT_EQ(scalar(QStringLiteral("select fone from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toString(), QStringLiteral("(41)999998888"));
        }
        ag.Descarta(false);
    }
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
        TDados_Consulta d = dados(as(hora++), c.paciente, c.rapido);
        d.Convenio = QStringLiteral("UNIMED");
        d.Fones_Antigo = QStringLiteral("3333-0000");
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Gravado);
        EXPECT_EQ(count(QStringLiteral("pacientes")), antes + c.novos);
        const int cod = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toInt();
        if (c.rapido) {
            EXPECT_EQ(cod, -3);
        } else {
            EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(cod)).toString(), c.paciente);
            if (c.paciente == QLatin1String("MARIA"))
                EXPECT_EQ(cod, maria);
            // The patient takes the phones and plan typed in the dialog; the
            // appointment keeps none of them.
            EXPECT_EQ(scalar(QStringLiteral("select fone || '|' || fones_antigo || '|' || convenio from pacientes where cod = %1").arg(cod)).toString(),
                      QStringLiteral("(41)999998888|3333-0000|UNIMED"));
            EXPECT_EQ(scalar(QStringLiteral("select paciente || fone from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toString(), QString());
        }
        ag.Descarta(false);
    }
    EXPECT_EQ(scalar(QStringLiteral("select num_registro from pacientes where nome = 'PEDRO NOVO'")).toString(), QStringLiteral("8"));
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'UNIMED'")), 1);
}

TEST_F(BookingTest, ARefusedBookingLeavesNoNewPatientNorPlan)
{
    const int slot = livre(as(8));
    const int maria = paciente(QStringLiteral("MARIA"));
    exec(QStringLiteral("update agenda set cod_paciente = %1 where cod_agenda = %2").arg(maria).arg(slot));
    const int pacientes = count(QStringLiteral("pacientes")), convenios = count(QStringLiteral("convenios"));
    TAgendamento ag(&dm->Db);
    ag.Inicia(-1, medico, QDateTime(), 0, 0);
    ag.Inclui_Exame(ecg);
    TDados_Consulta d = dados(as(8), QStringLiteral("DESCONHECIDO"), false);
    d.Convenio = QStringLiteral("PLANO NOVO");
    EXPECT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Horario_Ocupado);
    EXPECT_EQ(count(QStringLiteral("pacientes")), pacientes);
    EXPECT_EQ(count(QStringLiteral("convenios")), convenios);
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    // Still open with its exam; booked at another time it takes it along.
    EXPECT_EQ(ag.Exames_Pendentes(), 1);
    d.Data = as(9);
    ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, d, {}), Resultado::Gravado);
    EXPECT_EQ(exames(ag.Codigo_Registro), QStringList{QStringLiteral("ECG")});
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'DESCONHECIDO'")), 1);
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO NOVO'")), 1);
}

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
        exec(QStringLiteral("update agenda_exames set cod_vorn = 77 where cod_exame = %1").arg(ecg));
        exec(QStringLiteral("delete from logs"));
    }

    // Opens the appointment in transfer mode, as the day view does.
    std::unique_ptr<TAgendamento> abre()
    {
        auto ag = std::make_unique<TAgendamento>(&dm->Db);
        ag->Inicia(origem, medico, as(8), 0, maria);
        return ag;
    }

    int maria = 0, origem = 0;
};

TEST_F(Transferencia, ATransferMovesThePatientAndExamsAndFreesTheSource)
{
    auto ag = abre();
    EXPECT_EQ(scalar(QStringLiteral("select ocupado from agenda where cod_agenda = %1").arg(origem)).toString(), QStringLiteral("S"));
    int perguntas = 0;
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [&] { ++perguntas; return true; }),
              Resultado::Gravado);
    EXPECT_EQ(perguntas, 1);
    const int alvo = ag->Codigo_Registro;
    EXPECT_NE(alvo, origem);
    EXPECT_EQ(linha(alvo), QStringLiteral("%1||0|-1").arg(maria));
    EXPECT_EQ(exames(alvo), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn = 77 and cod_agenda = %1").arg(alvo)), 1);
    EXPECT_EQ(linha(origem), QStringLiteral("0||0|-1"));
    EXPECT_EQ(exames(origem), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(origem)).toDateTime(), as(8));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'TRANSF'")), 1);
    ag->Descarta(true);
    EXPECT_EQ(count(QStringLiteral("agenda where ocupado = 'S'")), 0);
}

TEST_F(Transferencia, ATransferRefusedOrAbandonedChangesNothing)
{
    const int ocupado = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'OUTRO' where cod_agenda = %1").arg(ocupado));
    struct Caso { const char *nome; QDateTime alvo; bool resposta; Resultado esperado; int perguntas; };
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
        EXPECT_EQ(count(QStringLiteral("agenda")), 2);
        EXPECT_EQ(count(QStringLiteral("logs")), 0);
    }
}

TEST_F(Transferencia, AFailureMidwayThroughATransferChangesNothing)
{
    // The database refuses the last step: the source becoming a free slot.
    exec(QStringLiteral("create exception FALHA_TESTE 'falha forçada'"));
    exec(QStringLiteral("create trigger AGENDA_FALHA for agenda active before update as begin "
                        "if (new.cod_paciente = 0 and old.cod_paciente > 0) then exception FALHA_TESTE; end"));
    auto ag = abre();
    ag->Inclui_Exame(raiox);  // pending in the dialog
    EXPECT_THROW(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [] { return true; }),
                 db::DbError);
    EXPECT_EQ(count(QStringLiteral("agenda")), 1);
    EXPECT_EQ(linha(origem), QStringLiteral("%1||0|-1").arg(maria));
    EXPECT_EQ(exames(origem), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
    EXPECT_EQ(ag->Codigo_Registro, origem);
    EXPECT_EQ(ag->Exames_Pendentes(), 3);  // the dialog keeps what it had

    exec(QStringLiteral("drop trigger AGENDA_FALHA"));
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Transferir, false, dados(as(9, 30), QStringLiteral("MARIA"), false), [] { return true; }),
              Resultado::Gravado);
    EXPECT_EQ(exames(ag->Codigo_Registro), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER"), QStringLiteral("RAIO X")}));
    EXPECT_EQ(linha(origem), QStringLiteral("0||0|-1"));
}

TEST_F(Transferencia, ARescheduleKeepsTheSourceAsRescheduledAndAddsAFreeSlotAnHourLater)
{
    const int alvoLivre = livre(as(14));
    auto ag = abre();
    TDados_Consulta d = dados(as(14), QStringLiteral("MARIA"), false);
    d.Cod_Situacao = reagendou;
    ASSERT_EQ(ag->Confirma(Modo_Consulta::Alterar, true, d, {}), Resultado::Gravado);
    EXPECT_EQ(ag->Codigo_Registro, alvoLivre);
    EXPECT_EQ(linha(alvoLivre), QStringLiteral("%1||0|-1").arg(maria));
    EXPECT_EQ(linha(origem), QStringLiteral("%1||%2|-1").arg(maria).arg(reagendou));
    EXPECT_EQ(exames(alvoLivre), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(exames(origem), (QStringList{QStringLiteral("ECG"), QStringLiteral("HOLTER")}));
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn = 77 and cod_agenda = %1").arg(alvoLivre)), 1);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_vorn <> -1 and cod_agenda = %1").arg(origem)), 0);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = 0 and data = '%1'").arg(as(9).toString(QStringLiteral("yyyy-MM-dd hh:mm")))), 1);
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'TRANSF'")), 1);
}

TEST_F(Transferencia, AChangeToAnotherTimeIsCheckedLikeABooking)
{
    const int outro = livre(as(10));
    exec(QStringLiteral("update agenda set cod_paciente = -2 where cod_agenda = %1").arg(outro));
    auto ag = abre();
    EXPECT_EQ(ag->Confirma(Modo_Consulta::Alterar, false, dados(as(10), QStringLiteral("MARIA"), false), {}), Resultado::Horario_Ocupado);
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
    a.Inicia(slot, medico, as(8), 0, 0);
    b.Inicia(slot, medico, as(8), 0, 0);
    ASSERT_EQ(b.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("PRIMEIRO")), {}), Resultado::Gravado);
    EXPECT_EQ(a.Confirma(Modo_Consulta::Alterar, false, dados(as(8), QStringLiteral("SEGUNDO")), {}), Resultado::Horario_Ocupado);
    EXPECT_EQ(linha(slot), QStringLiteral("-3|PRIMEIRO|0|-1"));
    a.Descarta(false);
    b.Descarta(false);
}

} // namespace
