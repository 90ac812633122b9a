// A new patient registered by a booking: the typed name is one key however
// it is spaced or cased (looked up and stored as the register keeps names),
// and his registration number is taken when he is written, one no other
// workstation gets.
#include "booking_fixture.h"
#include "patients/registro_paciente.h"
#include <atomic>
#include <chrono>
#include <thread>

using Resultado = TAgendamento::Resultado;

TEST_F(BookingTest, ANameTypedWithOtherBlanksOrCaseBooksThePatientOfThatName)
{
    const int maria = paciente(QStringLiteral("MARIA SOUZA"));
    paciente(QStringLiteral("JOSE LIMA"));
    const struct {
        const char *digitado;
        const char *guardado;  // the name the booked patient has
        bool novo;
    } casos[] = {
        {"  maria   souza ", "MARIA SOUZA", false},
        {"Maria Souza", "MARIA SOUZA", false},
        {"  pedro   novo ", "PEDRO NOVO", true},
        {"pedro novo", "PEDRO NOVO", false},
        // Accents are kept as typed: another name.
        {"josé lima", "JOSÉ LIMA", true},
    };
    TAgendamento ag(&dm->Db);
    int hora = 8;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        const int antes = count(QStringLiteral("pacientes"));
        ag.Inicia(-1, medico, QDateTime(), 0, 0);
        ASSERT_EQ(ag.Confirma(Modo_Consulta::Inserir, false, dados(as(hora++), QString::fromUtf8(c.digitado), false), {}),
                  Resultado::Gravado);
        EXPECT_EQ(ag.Paciente_Novo, c.novo);
        EXPECT_EQ(count(QStringLiteral("pacientes")), antes + (c.novo ? 1 : 0));
        const int cod = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(ag.Codigo_Registro)).toInt();
        EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(cod)).toString(), QString::fromUtf8(c.guardado));
        if (QString::fromUtf8(c.guardado) == QLatin1String("MARIA SOUZA")) {
            EXPECT_EQ(cod, maria);
        }
        // The audit row names him as the register does.
        EXPECT_EQ(ag.Nome_Paciente, QString::fromUtf8(c.guardado));
        ag.Descarta(false);
    }
}

// Two workstations booking one new name at once, typed with other blanks
// and case at each: one patient, both bookings his.
TEST_F(BookingTest, TwoWorkstationsBookingOneNewNameTypedDifferentlyMakeOnePatient)
{
    auto outro = testenv::secondConnection(path);
    auto terceiro = testenv::secondConnection(path);
    for (int rodada = 0; rodada < 6; ++rodada) {
        SCOPED_TRACE(rodada);
        const int antes = count(QStringLiteral("pacientes"));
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
        const TDados_Consulta da = dados(as(8).addDays(rodada), QStringLiteral("PACIENTE NOVO %1").arg(rodada), false);
        const TDados_Consulta db_ = dados(as(9).addDays(rodada), QStringLiteral("  paciente  novo %1 ").arg(rodada), false);
        std::thread ta(estacao, &a, da, &ra, &erroA);
        std::thread tb(estacao, &b, db_, &rb, &erroB);
        ta.join();
        tb.join();
        ASSERT_TRUE(erroA.isEmpty()) << erroA.toStdString();
        ASSERT_TRUE(erroB.isEmpty()) << erroB.toStdString();
        EXPECT_EQ(ra, Resultado::Gravado);
        EXPECT_EQ(rb, Resultado::Gravado);
        EXPECT_EQ(count(QStringLiteral("pacientes")), antes + 1);
        const int cod = scalar(QStringLiteral("select cod from pacientes where nome = 'PACIENTE NOVO %1'").arg(rodada)).toInt();
        EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(cod)), 2);
        a.Descarta(false);
        b.Descarta(false);
    }
}

// Another workstation registering a patient has taken the next number and
// not committed yet: a booking that registers a new name meanwhile waits
// for it and takes the one after.
TEST_F(BookingTest, ANewNameBookedWhileAnotherRegistersTakesTheNextNumber)
{
    paciente(QStringLiteral("MARIA"));  // number 7
    testenv::OtherWorkstation outra(path);
    const QString dela = patients::takeRegistrationNumber(outra.transaction);
    ASSERT_EQ(dela, QStringLiteral("8"));
    outra.execute(QStringLiteral("insert into pacientes (nome, num_registro, cod_medico, lista_negra) values ('DA OUTRA', :r, -1, 'N')"),
                  {{QStringLiteral("r"), dela}});
    TAgendamento ag(&dm->Db);
    ag.Inicia(-1, medico, QDateTime(), 0, 0);
    std::atomic<bool> fim{false};
    std::thread confirma([&] {
        for (int i = 0; i < 25 && !fim; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        outra.transaction.commit();
    });
    Resultado r = Resultado::Desistiu;
    try {
        r = ag.Confirma(Modo_Consulta::Inserir, false, dados(as(8), QStringLiteral("PEDRO NOVO"), false), {});
    } catch (...) {
        fim = true;
        confirma.join();
        throw;
    }
    fim = true;
    confirma.join();
    ASSERT_EQ(r, Resultado::Gravado);
    ag.Descarta(false);
    EXPECT_EQ(scalar(QStringLiteral("select num_registro from pacientes where nome = 'DA OUTRA'")).toString(), QStringLiteral("8"));
    EXPECT_EQ(scalar(QStringLiteral("select num_registro from pacientes where nome = 'PEDRO NOVO'")).toString(), QStringLiteral("9"));
}
