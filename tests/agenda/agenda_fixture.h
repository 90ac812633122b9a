/*
 * Builds the base for appointment-book tests on top of testenv::DbTest's database. It creates the
 * agenda data modules, publishes them through the global pointers the production code reads, and
 * makes one doctor user whose key is kept in medico. The helpers write rows directly with SQL and
 * return the generated keys, so tests can arrange templates, patients, appointments and exams
 * without going through the screens. horarios reads back the times a day holds. SetUp must run
 * before any helper, since they all rely on the database and on medico.
 */
#pragma once
// A practice database with the appointment book's data modules on it, a
// doctor and helpers that write template rows, patients and appointments
// straight into the tables.
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/testenv.h"
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>

class AgendaDbTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        // Each global pointer is set right after its module is made, because production code
        // reaches the modules only through these globals.
        dmAgenda = std::make_unique<TDmAgenda>();
        DmAgenda = dmAgenda.get();
        dmOpcoes = std::make_unique<TDmOpcoes_Agenda>();
        DmOpcoes_Agenda = dmOpcoes.get();
        // The doctor is an administrator with description "M". Like every user this helper makes,
        // he gets acesso_agendar = 'S', the booking right.
        medico = usuario(QStringLiteral("DR HOUSE"), QStringLiteral("M"), QStringLiteral("S"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, clearing each global along with its module so that no
        // later test sees a pointer to a destroyed module.
        dmOpcoes.reset();
        DmOpcoes_Agenda = nullptr;
        dmAgenda.reset();
        DmAgenda = nullptr;
        testenv::DbTest::TearDown();
    }

    int usuario(const QString &nome, const QString &descricao, const QString &admin)
    {
        return insertReturningKey(QStringLiteral("insert into usuarios (nome, descricao, administrador, acesso_agendar) values "
                                                 "(:n, :d, :a, 'S') returning cod_usuario"),
                                  {{QStringLiteral("n"), nome}, {QStringLiteral("d"), descricao}, {QStringLiteral("a"), admin}});
    }

    // One template row: "SEGUNDA-FEIRA" 8:00 to 12:00 every 30 ...
    int modelo(int cod_medico, const QString &dia, int h1, int m1, int h2, int m2, int intervalo,
               const QString &obs = QString())
    {
        // tipo comes from TDmOpcoes_Agenda::Tipo_Dia applied to the day name, so the row carries
        // the same type the module itself would derive. A null obs is bound as an empty QVariant
        // rather than as a string.
        return insertReturningKey(QStringLiteral("insert into opcoes_agenda (cod_medico, dia, tipo, hora_inicial, min_inicial, "
                                                 "hora_final, min_final, intervalo, obs) values (:m, :dia, :tipo, :h1, :m1, :h2, "
                                                 ":m2, :i, :obs) returning cod"),
                                  {{QStringLiteral("m"), cod_medico},
                                   {QStringLiteral("dia"), dia},
                                   {QStringLiteral("tipo"), TDmOpcoes_Agenda::Tipo_Dia(dia)},
                                   {QStringLiteral("h1"), h1},
                                   {QStringLiteral("m1"), m1},
                                   {QStringLiteral("h2"), h2},
                                   {QStringLiteral("m2"), m2},
                                   {QStringLiteral("i"), intervalo},
                                   {QStringLiteral("obs"), obs.isNull() ? QVariant() : QVariant(obs)}});
    }

    int paciente(const QString &nome, const QVariantMap &extra = {})
    {
        // Each key of extra becomes both a column name and a named parameter, so keys must be
        // columns of pacientes. A key k turns the statement into "insert into pacientes (nome,k)
        // values (:nome,:k)".
        QString cols = QStringLiteral("nome");
        QString vals = QStringLiteral(":nome");
        QVariantMap params{{QStringLiteral("nome"), nome}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            cols += QLatin1Char(',') + it.key();
            vals += QStringLiteral(",:") + it.key();
            params.insert(it.key(), it.value());
        }
        return insertReturningKey(QStringLiteral("insert into pacientes (%1) values (%2) returning cod").arg(cols, vals), params);
    }

    // An appointment row of the doctor at that moment.
    int consulta(const QDateTime &quando, int cod_paciente, const QVariantMap &extra = {}, int cod_medico = 0)
    {
        // data_chegada is set to midnight of the appointment's day, and a cod_medico of 0 means
        // the fixture's doctor. Keys of extra are appended after these four fixed columns, in the
        // same way as in paciente.
        QString cols = QStringLiteral("cod_medico, data, cod_paciente, data_chegada");
        QString vals = QStringLiteral(":cod_medico, :data, :cod_paciente, :chegada");
        QVariantMap params{{QStringLiteral("cod_medico"), cod_medico ? cod_medico : medico},
                           {QStringLiteral("data"), quando},
                           {QStringLiteral("cod_paciente"), cod_paciente},
                           {QStringLiteral("chegada"), QDateTime(quando.date(), QTime(0, 0))}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            cols += QLatin1Char(',') + it.key();
            vals += QStringLiteral(",:") + it.key();
            params.insert(it.key(), it.value());
        }
        return insertReturningKey(QStringLiteral("insert into agenda (%1) values (%2) returning cod_agenda").arg(cols, vals), params);
    }

    int exame(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into exames (nome) values (:n) returning cod_exame"), {{QStringLiteral("n"), nome}});
    }

    // The times (hh:mm) of the doctor's rows on a day, in order.
    QStringList horarios(const QDate &dia, int cod_medico = 0)
    {
        db::Transaction tr(&DmDB->Db);
        tr.setReadOnly(true);
        db::Query q(&tr);
        // The half-open range from the day's 00:00 up to the next day's 00:00 takes every time of
        // that day and none of the next.
        q.setSql(QStringLiteral("select data from agenda where cod_medico = :m and data >= :a and data < :b order by data"));
        q.setParam(QStringLiteral("m"), cod_medico ? cod_medico : medico);
        q.setParam(QStringLiteral("a"), QDateTime(dia, QTime(0, 0)));
        q.setParam(QStringLiteral("b"), QDateTime(dia.addDays(1), QTime(0, 0)));
        QStringList out;
        // Times are formatted as HH:mm, so two rows at the same minute show up as two equal
        // entries.
        for (q.open(); !q.eof(); q.next())
            out << q.field(0).asDateTime().toString(QStringLiteral("HH:mm"));
        q.close();
        tr.commit();
        return out;
    }

    // A Monday far from today, so no test depends on the calendar.
    static QDate segunda() { return QDate(2031, 3, 3); }

    // These own the modules whose raw pointers SetUp publishes globally.
    std::unique_ptr<TDmAgenda> dmAgenda;
    std::unique_ptr<TDmOpcoes_Agenda> dmOpcoes;
    // Key of the doctor created in SetUp; the helpers use it when they are given 0.
    int medico = 0;
};
