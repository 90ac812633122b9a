/*
 * Builds a practice database for the booking tests and gives them short ways to write and read it.
 * SetUp prepares the base database, runs the preparaBanco hook, creates the patient and plan
 * modules and publishes them through their globals, then inserts one doctor and three exams and
 * reads the REAGENDOU situation code. livre and paciente write rows straight by SQL. dados builds
 * the TDados_Consulta a confirm takes. linha and exames read a row back as one comparable string
 * or list. All times come from as(), on the fixed day dia, and TearDown clears the globals before
 * freeing their modules.
 */
#pragma once
// A practice database with one doctor, a few exams and free slots, and the
// booking unit of work of one or two workstations on it.
#include "agenda/acoes/escritas_agenda.h"
#include "agenda/booking/agendamento.h"
#include "core/shell/dmdb.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/testenv.h"
#include <QDateTime>
#include <memory>

class BookingTest : public testenv::DbTest
{
protected:
    // Order matters: the base test comes first, then preparaBanco, so a fixture that moves the
    // database does it before the modules below are made and before any row is inserted.
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        preparaBanco();
        pacientes = std::make_unique<TDmPacientes>();
        // Code under test reaches these modules through the globals DmPacientes and DmConvenios.
        // TearDown nulls each global before freeing its module, so no global is left pointing at a
        // freed one.
        DmPacientes = pacientes.get();
        convenios = std::make_unique<TDmConvenios>();
        DmConvenios = convenios.get();
        medico = insertReturningKey(QStringLiteral("insert into usuarios (nome, senha, descricao, crm, valor_consulta, acesso_agendar)"
                                                   " values ('DR CARLOS', 'x', 'M', '1234', 250, 'S') returning cod_usuario"));
        // ECG and HOLTER are inserted with agendar_vorn 'S', RAIO X with 'N'.
        ecg = insertReturningKey(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('ECG', 1, 'S', 'N') returning cod_exame"));
        holter = insertReturningKey(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('HOLTER', 1, 'S', 'N') returning cod_exame"));
        raiox = insertReturningKey(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('RAIO X', 1, 'N', 'N') returning cod_exame"));
        // The situation code that a reschedule sets on its source row.
        reagendou = scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = 'REAGENDOU'")).toInt();
        // A fixed day keeps expected times stable. Tests may move it, and as() follows it.
        dia = QDate(2026, 12, 14);
    }

    void TearDown() override
    {
        DmConvenios = nullptr;
        convenios.reset();
        DmPacientes = nullptr;
        pacientes.reset();
        testenv::DbTest::TearDown();
    }

    // Runs before anything is read or written: a fixture may move the
    // database elsewhere (behind a server) here.
    virtual void preparaBanco() {}

    QDateTime as(int h, int m = 0) const { return QDateTime(dia, QTime(h, m)); }

    // A free slot as the generators write it.
    int livre(const QDateTime &quando, int doutor = 0)
    {
        return insertReturningKey(QStringLiteral("insert into agenda (cod_medico, data, data_chegada, cod_paciente, ocupado) values (%1, '%2', '%3', 0, 'N')"
                                                 " returning cod_agenda")
                                      .arg(doutor ? doutor : medico)
                                      .arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), quando.date().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    int paciente(const QString &nome)
    {
        // Every patient made here gets num_registro '7' and the fixture's doctor.
        return insertReturningKey(QStringLiteral("insert into pacientes (nome, cod_medico, num_registro, fone, lista_negra) values ('%1', %2, '7', '(41)33334444', 'N') returning cod")
                                      .arg(nome)
                                      .arg(medico));
    }

    // Arrival is the day's midnight, as in a generated slot. rapido defaults to true, which means
    // a quick booking with no patient record.
    TDados_Consulta dados(const QDateTime &quando, const QString &nome, bool rapido = true) const
    {
        TDados_Consulta d;
        d.doctorCode = medico;
        d.dateTime = quando;
        d.arrival = QDateTime(quando.date(), QTime(0, 0));
        d.dateTimeText = quando.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        d.quick = rapido;
        d.patientName = nome;
        // A quick booking's phone is typed; a registered patient's fields
        // are his, and none is typed over them unless a test does.
        if (rapido)
            d.phone = telefoneDigitado;
        d.fee = 250;
        d.userCode = medico;
        return d;
    }

    // The row as a list shows it now: what the user sees before a command.
    agenda::Linha_Agenda vista(int cod_agenda)
    {
        // Each field is read by its own query at the moment of the call, so the row reflects
        // whatever has been committed by then.
        agenda::Linha_Agenda l;
        l.Cod_Agenda = cod_agenda;
        l.Cod_Paciente = scalar(QStringLiteral("select cod_paciente from agenda where cod_agenda = %1").arg(cod_agenda)).toInt();
        l.Cod_Medico = scalar(QStringLiteral("select cod_medico from agenda where cod_agenda = %1").arg(cod_agenda)).toInt();
        l.Data = scalar(QStringLiteral("select data from agenda where cod_agenda = %1").arg(cod_agenda)).toDateTime();
        l.Nome_Rapido = scalar(QStringLiteral("select paciente from agenda where cod_agenda = %1").arg(cod_agenda)).toString();
        return l;
    }

    QString linha(int cod_agenda)
    {
        // Gives cod_paciente|paciente|cod_situacao|cod_convenio, with a missing name turned into
        // an empty string so the whole text is not null. A free slot reads '0||0|-1' and a quick
        // booking '-3|NAME|0|-1'.
        return scalar(QStringLiteral("select cod_paciente || '|' || coalesce(paciente, '') || '|' || cod_situacao || '|' || cod_convenio"
                                     " from agenda where cod_agenda = %1").arg(cod_agenda)).toString();
    }

    QStringList exames(int cod_agenda)
    {
        // Uses its own transaction on the fixture's connection and orders by name, so tests
        // compare exam lists regardless of the order they were inserted.
        db::Transaction tr(&dm->Db);
        db::Query q(&tr);
        q.setSql(QStringLiteral("select e.nome from agenda_exames ae join exames e on e.cod_exame = ae.cod_exame where ae.cod_agenda = %1 order by e.nome").arg(cod_agenda));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }

    // The phone that dados puts into quick bookings, and that tests type into complete ones.
    const QString telefoneDigitado = QStringLiteral("(41)999998888");
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    int medico = 0, ecg = 0, holter = 0, raiox = 0, reagendou = 0;
    QDate dia;
};
