#include "agenda/gravacao_agenda.h"
#include "core/family/insere_altera.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QThread>

namespace agenda {

namespace {

using Params = db::RowValues;
using db::executeStatement;

// The doctor's minute as bound parameters :m, :d0, :d1 (and :x excluded).
const char *const kNoMinuto = "cod_medico = :m and data >= :d0 and data < :d1 and cod_agenda <> :x";

Params minuto(int Cod_Medico, const QDateTime &Data, int Excluir)
{
    const QDateTime inicio = Minuto(Data);
    return {{QStringLiteral("m"), Cod_Medico},
            {QStringLiteral("d0"), inicio},
            {QStringLiteral("d1"), inicio.addSecs(60)},
            {QStringLiteral("x"), Excluir}};
}

// An appointment's time is never written empty: a value that did not parse
// is refused here, whatever the caller checked.
QVariant dataExigida(const QDateTime &Data, const char *Campo)
{
    if (!Data.isValid())
        throw db::DbError(QStringLiteral("Data inválida em %1: nada foi gravado.").arg(QString::fromLatin1(Campo)));
    return Valor_Data(Data);
}

const char *const kColunas[] = {"cod_medico", "cod_paciente", "compareceu", "primeira_vez", "pago", "data",
                                "data_chegada", "descricao", "valor_consulta", "cod_forma_pagamento",
                                "cod_convenio", "cod_situacao", "paciente", "fones_antigo", "fone", "celular",
                                "cod_usuario"};

Params valores(const Valores_Agenda &v)
{
    if (v.Data.isValid() && Valor_Data(v.Data).isNull())
        throw db::DbError(QStringLiteral("Data inválida em DATA: nada foi gravado."));
    return {{QStringLiteral("cod_medico"), v.Cod_Medico},
            {QStringLiteral("cod_paciente"), v.Cod_Paciente},
            {QStringLiteral("compareceu"), v.Compareceu},
            {QStringLiteral("primeira_vez"), v.Primeira_Vez},
            {QStringLiteral("pago"), v.Pago},
            {QStringLiteral("data"), dataExigida(Minuto(v.Data), "DATA")},
            {QStringLiteral("data_chegada"), dataExigida(v.Data_Chegada, "DATA_CHEGADA")},
            {QStringLiteral("descricao"), v.Descricao},
            {QStringLiteral("valor_consulta"), v.Valor},
            {QStringLiteral("cod_forma_pagamento"), v.Cod_Forma_Pag},
            {QStringLiteral("cod_convenio"), v.Cod_Convenio},
            {QStringLiteral("cod_situacao"), v.Cod_Situacao},
            {QStringLiteral("paciente"), v.Paciente},
            {QStringLiteral("fones_antigo"), v.Fones_Antigo},
            {QStringLiteral("fone"), v.Fone},
            {QStringLiteral("celular"), v.Celular},
            {QStringLiteral("cod_usuario"), v.Cod_Usuario}};
}

// " and cod_paciente = :se_p and cod_medico = :se_m and data = :se_d", with its parameters.
QString condicao(const Linha_Carregada *Se, Params *p)
{
    if (!Se)
        return QString();
    p->append({QStringLiteral("se_p"), Se->Cod_Paciente});
    p->append({QStringLiteral("se_m"), Se->Cod_Medico});
    p->append({QStringLiteral("se_d"), Minuto(Se->Data)});
    p->append({QStringLiteral("se_d1"), Minuto(Se->Data).addSecs(60)});
    QString sql = QStringLiteral(" and cod_paciente = :se_p and cod_medico = :se_m and data >= :se_d and data < :se_d1");
    if (Se->Confere_Nome) {
        p->append({QStringLiteral("se_n"), Se->Nome_Rapido});
        sql += QStringLiteral(" and coalesce(paciente, '') = :se_n");
    }
    return sql;
}

// The columns of a free slot apart from its doctor, time, patient and user.
const char *const kLivre =
    "cod_convenio = -1, cod_forma_pagamento = -1, cod_situacao = 0, valor_consulta = 0, compareceu = 'N',"
    " primeira_vez = 'N', pago = 'N', descricao = '', paciente = '', fones_antigo = '', fone = '', celular = ''";

} // namespace

Valores_Agenda Valores_Agenda::Livre(int Cod_Medico, const QDateTime &Data)
{
    Valores_Agenda v;
    v.Cod_Medico = Cod_Medico;
    v.Data = Data;
    v.Data_Chegada = QDateTime(Data.date(), QTime(0, 0));
    return v;
}

QDateTime Minuto(const QDateTime &Data)
{
    if (!Data.isValid())
        return Data;
    return QDateTime(Data.date(), QTime(Data.time().hour(), Data.time().minute()));
}

Estado_Minuto Le_Minuto(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir)
{
    // A taken row sorts first; otherwise the free row of the lowest key.
    db::Query q(&Trans);
    q.setSql(QStringLiteral("select first 1 cod_agenda, cod_paciente from agenda where ") + QString::fromLatin1(kNoMinuto) +
             QStringLiteral(" order by iif(cod_paciente <> 0, 0, 1), cod_agenda"));
    for (const auto &p : minuto(Cod_Medico, Data, Excluir))
        q.setParam(p.first, p.second);
    q.open();
    Estado_Minuto e;
    if (!q.isEmpty()) {
        e.Ocupado = q.field(1).asInteger() != 0;
        if (!e.Ocupado)
            e.Livre = q.field(0).asInteger();
    }
    return e;
}

bool Minuto_Ocupado(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir)
{
    return !db::firstValue(Trans,
                     QStringLiteral("select first 1 cod_agenda from agenda where ") + QString::fromLatin1(kNoMinuto) +
                         QStringLiteral(" and cod_paciente <> 0"),
                     minuto(Cod_Medico, Data, Excluir))
                .isNull();
}

QString Sql_Livre(const QString &A)
{
    return QStringLiteral("%1.cod_paciente = 0 and not exists (select 1 from agenda o where o.cod_medico = %1.cod_medico"
                          " and o.data >= %1.data and o.data < dateadd(1 minute to %1.data) and o.cod_paciente <> 0)")
        .arg(A);
}

int Linha_Livre(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir)
{
    const QVariant k = db::firstValue(Trans,
                                QStringLiteral("select first 1 cod_agenda from agenda where ") +
                                    QString::fromLatin1(kNoMinuto) + QStringLiteral(" and cod_paciente = 0 order by cod_agenda"),
                                minuto(Cod_Medico, Data, Excluir));
    return k.isNull() ? -1 : k.toInt();
}

bool Minuto_Existe(db::Transaction &Trans, int Cod_Medico, const QDateTime &Data, int Excluir)
{
    return !db::firstValue(Trans, QStringLiteral("select first 1 cod_agenda from agenda where ") + QString::fromLatin1(kNoMinuto),
                     minuto(Cod_Medico, Data, Excluir))
                .isNull();
}

bool Trava_Medico(db::Transaction &Trans, int Cod_Medico)
{
    for (int tentativa = 1;; ++tentativa) {
        // A fresh statement each time: a failed attempt leaves nothing open.
        db::Query q(&Trans);
        q.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
        q.setParam(QStringLiteral("m"), Cod_Medico);
        try {
            q.open();
            return !q.isEmpty();
        } catch (const db::DbError &e) {
            if (!e.isLockConflict())
                throw;
            if (tentativa >= Tentativas_Trava)
                throw db::DbError(QStringLiteral("A agenda deste médico está sendo gravada em outro computador; "
                                                 "nada foi gravado. Tente novamente."),
                                  e.codes(), e.sqlCode());
        }
        QThread::msleep(Intervalo_Trava_Ms);
    }
}

void Prepara_Insere_Agenda(db::Query &Consulta)
{
    QStringList colunas, nomes;
    for (const char *c : kColunas) {
        colunas << QString::fromLatin1(c);
        nomes << QLatin1Char(':') + QString::fromLatin1(c);
    }
    Consulta.setSql(QStringLiteral("insert into agenda (") + colunas.join(QStringLiteral(", ")) +
                    QStringLiteral(", ocupado) values (") + nomes.join(QStringLiteral(", ")) +
                    QStringLiteral(", 'N') returning cod_agenda"));
}

int Insere_Agenda(db::Query &Preparada, const Valores_Agenda &Valores)
{
    Preparada.close();
    for (const auto &p : valores(Valores))
        Preparada.setParam(p.first, p.second);
    Preparada.execSql();
    return Preparada.field(0).asInteger();
}

int Insere_Agenda(db::Transaction &Trans, const Valores_Agenda &Valores)
{
    db::Query q(&Trans);
    Prepara_Insere_Agenda(q);
    return Insere_Agenda(q, Valores);
}

int Altera_Agenda(db::Transaction &Trans, int Cod_Agenda, const Valores_Agenda &Valores, const Linha_Carregada *Se)
{
    QStringList sets;
    for (const char *c : kColunas)
        sets << QString::fromLatin1(c) + QStringLiteral(" = :") + QString::fromLatin1(c);
    Params p = valores(Valores);
    p.append({QStringLiteral("cod_agenda"), Cod_Agenda});
    const QString se = condicao(Se, &p);
    return executeStatement(Trans,
                   QStringLiteral("update agenda set ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" where cod_agenda = :cod_agenda") + se,
                   p);
}

int Altera_Situacao(db::Transaction &Trans, int Cod_Agenda, int Cod_Situacao, const Linha_Carregada *Se)
{
    Params p{{QStringLiteral("s"), Cod_Situacao}, {QStringLiteral("k"), Cod_Agenda}};
    const QString se = condicao(Se, &p);
    return executeStatement(Trans, QStringLiteral("update agenda set cod_situacao = :s where cod_agenda = :k") + se, p);
}

int Libera_Agenda(db::Transaction &Trans, int Cod_Agenda, const Linha_Carregada &Se)
{
    Params p{{QStringLiteral("k"), Cod_Agenda},
             {QStringLiteral("c"), dataExigida(QDateTime(Se.Data.date(), QTime(0, 0)), "DATA_CHEGADA")}};
    const QString se = condicao(&Se, &p);
    const int n = executeStatement(Trans,
                          QStringLiteral("update agenda set cod_paciente = 0, cod_usuario = -1, data_chegada = :c, ") +
                              QString::fromLatin1(kLivre) + QStringLiteral(" where cod_agenda = :k") + se,
                          p);
    if (n > 0)
        Apaga_Exames(Trans, Cod_Agenda);
    return n;
}

int Altera_Compareceu(db::Transaction &Trans, int Cod_Agenda, bool Compareceu, const Linha_Carregada *Se)
{
    Params p{{QStringLiteral("c"), Compareceu ? QStringLiteral("S") : QStringLiteral("N")}, {QStringLiteral("k"), Cod_Agenda}};
    const QString se = condicao(Se, &p);
    return executeStatement(Trans, QStringLiteral("update agenda set compareceu = :c where cod_agenda = :k") + se, p);
}

int Reserva_Agenda(db::Transaction &Trans, int Cod_Agenda, int Cod_Usuario, const QDate &Dia)
{
    return executeStatement(Trans,
                   QStringLiteral("update agenda set cod_paciente = -2, cod_usuario = :u, data_chegada = :c, ") +
                       QString::fromLatin1(kLivre) + QStringLiteral(" where cod_agenda = :k and cod_paciente = 0"),
                   {{QStringLiteral("k"), Cod_Agenda},
                    {QStringLiteral("u"), Cod_Usuario},
                    {QStringLiteral("c"), dataExigida(QDateTime(Dia, QTime(0, 0)), "DATA_CHEGADA")}});
}

int Apaga_Dia(db::Transaction &Trans, int Cod_Medico, const QDate &Dia)
{
    const Params p{{QStringLiteral("m"), Cod_Medico},
                   {QStringLiteral("a"), QDateTime(Dia, QTime(0, 0))},
                   {QStringLiteral("b"), QDateTime(Dia.addDays(1), QTime(0, 0))}};
    executeStatement(Trans,
            QStringLiteral("delete from agenda_exames where cod_agenda in (select cod_agenda from agenda where"
                           " cod_medico = :m and data >= :a and data < :b)"),
            p);
    return executeStatement(Trans, QStringLiteral("delete from agenda where cod_medico = :m and data >= :a and data < :b"), p);
}

int Apaga_Agenda(db::Transaction &Trans, int Cod_Agenda, const Linha_Carregada *Se)
{
    Params p{{QStringLiteral("k"), Cod_Agenda}};
    const QString se = condicao(Se, &p);
    const int n = executeStatement(Trans, QStringLiteral("delete from agenda where cod_agenda = :k") + se, p);
    if (n > 0)
        Apaga_Exames(Trans, Cod_Agenda);
    return n;
}

int Grava_Exame(db::Transaction &Trans, bool Alterar, int Cod, int Cod_Agenda, int Cod_Exame)
{
    if (Alterar) {
        executeStatement(Trans, QStringLiteral("update agenda_exames set cod_agenda = :a, cod_exame = :e where cod = :c"),
                {{QStringLiteral("a"), Cod_Agenda}, {QStringLiteral("e"), Cod_Exame}, {QStringLiteral("c"), Cod}});
        return Cod;
    }
    db::Query q(&Trans);
    q.setSql(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (:a, :e) returning cod"));
    q.setParam(QStringLiteral("a"), Cod_Agenda);
    q.setParam(QStringLiteral("e"), Cod_Exame);
    q.execSql();
    return q.field(0).asInteger();
}

void Exclui_Exame(db::Transaction &Trans, int Cod)
{
    executeStatement(Trans, QStringLiteral("delete from agenda_exames where cod = :c"), {{QStringLiteral("c"), Cod}});
}

void Apaga_Exames(db::Transaction &Trans, int Cod_Agenda)
{
    executeStatement(Trans, QStringLiteral("delete from agenda_exames where cod_agenda = :k"), {{QStringLiteral("k"), Cod_Agenda}});
}

void Move_Exames(db::Transaction &Trans, int De, int Para)
{
    executeStatement(Trans, QStringLiteral("update agenda_exames set cod_agenda = :para where cod_agenda = :de"),
            {{QStringLiteral("de"), De}, {QStringLiteral("para"), Para}});
}

void Copia_Exames(db::Transaction &Trans, int De, int Para)
{
    executeStatement(Trans,
            QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) select :para, cod_exame from agenda_exames"
                           " where cod_agenda = :de"),
            {{QStringLiteral("de"), De}, {QStringLiteral("para"), Para}});
}

} // namespace agenda
