#pragma once
// The day view with its commands on appointments and the week view, on a
// database of the test's own; Vorn's side when a test asks for it.
#include "agenda/acoes/acoes_dia.h"
#include "app/liga_acoes_dia.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/semana/fragenda2.h"
#include "core/session/sessao.h"
#include "dayview_fixture.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include "platform/db/database.h"
#include "tests/support/vornenv.h"
#include <QCalendarWidget>

class AcoesTest : public DayViewTest
{
protected:
    void SetUp() override
    {
        DayViewTest::SetUp();
        dmPacientes = std::make_unique<TDmPacientes>();
        DmPacientes = dmPacientes.get();
        session().Vorn_Configurado = [] { return false; };
        Liga_Acoes_Dia(frame);
        dia = segunda().addDays(2);  // a Wednesday
    }

    void TearDown() override
    {
        delete FCad_Consultas;
        semana.reset();
        session().Vorn_Configurado = {};
        if (vorn) {
            DmVorn = nullptr;
            vorn.reset();
        }
        DmPacientes = nullptr;
        dmPacientes.reset();
        DayViewTest::TearDown();
    }

    QDateTime as(int h, int m = 0, int dias = 0) const { return QDateTime(dia.addDays(dias), QTime(h, m)); }

    // The day view showing the doctor's `d`.
    void mostra(const QDate &d)
    {
        entra();
        frame->Calendario->setSelectedDate(d);
        frame->Atualiza_Agenda();
    }

    // Puts the list on the row of that appointment.
    void seleciona(int cod_agenda)
    {
        ASSERT_TRUE(DmAgenda->Qy_Lista.locate(QStringLiteral("COD_AGENDA"), cod_agenda));
        frame->grid->syncFromQuery();
        frame->grid->clearSelection();
        frame->grid->selectRow(DmAgenda->Qy_Lista.recNo() - 1);
    }

    // Vorn's database, connected, with `n` report headers; returns their codes.
    QList<int> vornComLaudos(int n)
    {
        vornPath = testenv::freshVornDatabase(dir.path());
        vorn = std::make_unique<TDmVorn>();
        DmVorn = vorn.get();
        vorn->Configura({vornPath, QString(), testenv::kVornPassword}, QStringLiteral("outra"));
        EXPECT_TRUE(vorn->Conecta());
        QList<int> codigos;
        auto b = testenv::vornConnection(vornPath);
        for (int i = 0; i < n; ++i)
            codigos << testenv::insertReturningKey(
                *b, QStringLiteral("insert into laudos (num_exame, exame) values ('%1', 'ECG') returning cod").arg(i + 1));
        return codigos;
    }

    int laudos()
    {
        auto b = testenv::vornConnection(vornPath);
        db::Transaction t(b.get());
        db::Query q(&t);
        q.setSql(QStringLiteral("select count(*) from laudos"));
        q.open();
        const int n = q.field(0).asInteger();
        q.close();
        t.commit();
        return n;
    }

    // An exam row of the appointment, held in Vorn under `cod_vorn` (-1: not sent).
    void exameDaConsulta(int cod_agenda, int cod_vorn = -1)
    {
        const int e = exame(QStringLiteral("ECG %1").arg(cod_vorn));
        exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame, cod_vorn) values (%1, %2, %3)")
                 .arg(cod_agenda)
                 .arg(e)
                 .arg(cod_vorn));
    }

    int logs(const QString &operacao) { return count(QStringLiteral("logs where operacao = '%1'").arg(operacao)); }

    // The week view in the same stand-in window.
    TFrAgenda2 *abreSemana()
    {
        semana = std::make_unique<TFrAgenda2>(janela.get());
        semana->Mostra_Agenda = [this] { ++voltasAoDia; };
        semana->resize(900, 600);
        semana->show();
        return semana.get();
    }

    std::unique_ptr<TDmPacientes> dmPacientes;
    std::unique_ptr<TDmVorn> vorn;
    std::unique_ptr<TFrAgenda2> semana;
    QString vornPath;
    QDate dia;
    int voltasAoDia = 0;
};
