// The week view's statements of the appointment book's data module.
#include "agenda/dmagenda.h"
#include "core/shell/dmdb.h"

namespace {

QStringList linhasDoDia()
{
    return {
        QStringLiteral("SELECT a.COD_AGENDA, a.COD_PACIENTE, a.cOD_MEDICO,  a.COMPARECEU, a.DATA as hora, case "
                       "cod_paciente when -3 then a.paciente else p.nome end || case s.nome when 'REAGENDOU' then ' - "
                       "REAGENDOU' else '' end as nome, a.paciente as nome_rapido"),
        QStringLiteral("FROM AGENDA a"),
        QStringLiteral("join pacientes p on a.cod_paciente=p.cod"),
        QStringLiteral("join agenda_situacoes s on s.cod_situacao=a.cod_situacao"),
        QStringLiteral("where a.cod_paciente=p.cod"),
        // The day as two bound moments: from its start to the next day's.
        QStringLiteral("and a.data>=:data_ini"),
        QStringLiteral("and a.data<:data_fim"),
        QStringLiteral("and a.cod_medico=:cod_medico"),
        QString(),
        QStringLiteral("order by a.data"),
    };
}

} // namespace

void TDmAgenda::criaSemana()
{
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    const QList<db::Query *> listas = Listas_Semana();
    const QList<db::QueryModel *> modelos = Modelos_Semana();
    for (int i = 0; i < listas.size(); ++i) {
        db::Query &q = *listas[i];
        const QString sufixo = i == 0 ? QString() : QString::number(i);
        q.setName(QStringLiteral("Qy_Aux") + sufixo);
        q.setTransaction(trans);
        q.setSqlLines(linhasDoDia());
        q.addCalculatedField(QStringLiteral("COMPARECEU2"));
        q.onCalcFields = [](db::Query &c) { c.setCalcValue(QStringLiteral("COMPARECEU2"), QString()); };
        for (const char *oculto : {"COD_AGENDA", "COD_PACIENTE", "COD_MEDICO", "NOME_RAPIDO"})
            q.fieldMeta(QString::fromLatin1(oculto)).visible = false;
        db::FieldMeta &nome = q.fieldMeta(QStringLiteral("NOME"));
        nome.displayLabel = QStringLiteral("Paciente");
        nome.displayWidth = 72;
        db::FieldMeta &veio = q.fieldMeta(QStringLiteral("COMPARECEU"));
        veio.displayLabel = QStringLiteral("Conf.");
        veio.visible = false;
        db::FieldMeta &hora = q.fieldMeta(QStringLiteral("HORA"));
        hora.displayLabel = QStringLiteral("Hora");
        hora.displayFormat = QStringLiteral("hh:nn");
        // A blank title: an empty label would show the field name.
        q.fieldMeta(QStringLiteral("COMPARECEU2")).displayLabel = QStringLiteral(" ");
        modelos[i]->setObjectName(QStringLiteral("Ds_Aux") + sufixo);
        modelos[i]->setQuery(&q);
    }

    Qy_agenda_medico.setName(QStringLiteral("Qy_agenda_medico"));
    Qy_agenda_medico.setTransaction(trans);
    Qy_agenda_medico.setSqlLines({
        QStringLiteral("select cast (a.data as date) as data, count(*) as horarios, sum( case a.cod_paciente when 0 then "
                       "1 else 0 end) as disponiveis"),
        QStringLiteral("from agenda a"),
        QStringLiteral("where a.cod_medico = :cod_medico"),
        // The period on the moment itself, from its first day's midnight to
        // the midnight after its last: the engine then reads the doctor's
        // rows of those days by its (doctor, moment) index, whatever the
        // length of his history. A date taken from each row would make it
        // read every row he ever had.
        QStringLiteral("and   a.data >= :data_inicial"),
        QStringLiteral("and   a.data < :data_final"),
        QString(),
        QStringLiteral("group by 1"),
        QStringLiteral("order by 1"),
    });
    Qy_agenda_medico.fieldMeta(QStringLiteral("DATA")).displayLabel = QStringLiteral("Data");
    Qy_agenda_medico.fieldMeta(QStringLiteral("DATA")).displayFormat = QStringLiteral("dd/mm/yyyy");
    Qy_agenda_medico.fieldMeta(QStringLiteral("HORARIOS")).displayLabel = QStringLiteral("Horários");
    Qy_agenda_medico.fieldMeta(QStringLiteral("DISPONIVEIS")).displayLabel = QStringLiteral("Disponíveis");
    Qy_agenda_medico.fieldMeta(QStringLiteral("HORARIOS")).alignment = Qt::AlignHCenter;
    Qy_agenda_medico.fieldMeta(QStringLiteral("DISPONIVEIS")).alignment = Qt::AlignHCenter;
    Ds_agenda_medico.setObjectName(QStringLiteral("Ds_agenda_medico"));
    Ds_agenda_medico.setQuery(&Qy_agenda_medico);
}

void TDmAgenda::Abre_Agenda_Medico(int Cod_Medico, const QDate &De, const QDate &Ate)
{
    Qy_agenda_medico.close();
    Qy_agenda_medico.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    Qy_agenda_medico.setParam(QStringLiteral("data_inicial"), QDateTime(De, QTime(0, 0)));
    Qy_agenda_medico.setParam(QStringLiteral("data_final"), QDateTime(Ate.addDays(1), QTime(0, 0)));
    Qy_agenda_medico.open();
}
