/*
 * Builds the agenda's named queries (day list, day count, exams, lookups, reports) on the session
 * transactions in its constructor, and sets the day list's field captions, widths, formats and
 * visibility from one static column table. Write methods pick a transaction (the caller's, or a
 * default one) and hand the change to agenda:: helpers inside a commit-or-rollback unit.
 * Insere_Altera and Novo_Codigo_Pendente work together: exams filed under a pending negative key
 * follow a newly inserted appointment. Regras_Botoes, Descricao_Curta and Fones_Juntos are static
 * rules that read no database.
 */
#include "agenda/dmagenda.h"
#include "agenda/gravacao_agenda.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"

TDmAgenda *DmAgenda = nullptr;

namespace {

// UTF-8, so the accented captions and SQL literals below keep their characters.
QString S(const char *text) { return QString::fromUtf8(text); }

// The SQL is kept as separate lines, and the empty lines left in several queries keep their places
// in that list.
void init(db::Query &q, const char *name, db::Transaction *tr, const QStringList &lines)
{
    q.setName(QString::fromLatin1(name));
    q.setTransaction(tr);
    q.setSqlLines(lines);
}

QStringList linhas(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

// Built once on first call. Tag 1 marks a column shown by default; Ordem is the sort expression
// for the field. A bare number sorts by that position in Qy_Lista's select list, so NOME sorts by
// "1", the built name, and USUARIO by "6", the user case expression.
const QList<TDmAgenda::Coluna> &TDmAgenda::Colunas_Lista()
{
    static const QList<Coluna> colunas = {
        {S("COMPARECEU2"), 1, S("C."), 0, {}, S("a.COMPARECEU"), 1, {}},
        {S("VALOR_CONSULTA"), 0, S("Valor"), 0, S("#,##0.00"), S("a.valor_consulta"), 10, {}},
        {S("DATA_HORA"), 0, S("Data Hora"), 16, S("dd/mm/yyyy hh:nn"), S("a.DATA"), 14, S("dd/mm/yy hh:nn")},
        {S("HORA"), 1, S("Hora"), 6, S("hh:nn"), S("A.DATA"), 6, S("hh:nn")},
        {S("HORA_CHEGADA"), 0, S("Chegada"), 7, S("hh:nn"), S("a.DATA_CHEGADA"), 7, S("hh:nn")},
        {S("NOME"), 1, S("Paciente"), 37, {}, S("1"), 20, {}},
        {S("CONVENIO"), 1, S("Convênio"), 27, {}, S("c.CONVENIO"), 25, {}},
        {S("PRIMEIRA_VEZ"), 1, S("1º Vez"), 0, {}, S("a.PRIMEIRA_VEZ"), 5, {}},
        {S("PAGO"), 1, S("Pag"), 0, {}, S("a.PAGO"), 4, {}},
        {S("CIDADE"), 0, S("Cidade"), 0, {}, S("p.CIDADE"), 40, {}},
        {S("CEP"), 0, S("CEP"), 0, {}, S("p.CEP"), 10, {}},
        {S("CPF"), 0, S("CPF"), 15, {}, S("p.CPF"), 15, {}},
        {S("RG"), 0, S("RG"), 10, {}, S("p.RG"), 10, {}},
        {S("FONE"), 0, S("Fone"), 0, {}, S("2"), 15, {}},
        {S("CELULAR"), 0, S("Celular"), 0, {}, S("3"), 15, {}},
        {S("NUM_REGISTRO"), 0, S("Nº Reg."), 7, {}, S("p.NUM_REGISTRO"), 7, {}},
        {S("PROFISSAO"), 0, S("Profissão"), 20, {}, S("p.PROFISSAO"), 20, {}},
        {S("DESCRICAO2"), 0, S("Descrição"), 40, {}, S("a.descricao"), 30, {}},
        {S("DATA"), 0, S("Data"), 11, S("dd/mm/yyyy"), S("a.DATA"), 11, S("dd/mm/yyyy")},
        {S("DIA_MES"), 0, S("Dia/Mês"), 6, S("dd/mm"), S("a.DATA"), 6, {}},
        {S("SITUACAO"), 0, S("Situação"), 37, {}, S("s.NOME"), 15, {}},
        {S("PROCEDIMENTOS_STR"), 0, S("Procedimentos"), 30, {}, S("5"), 30, {}},
        {S("PROCEDIMENTOS_PERMITIDOS"), 0, S("Procedimentos.Permitidos"), 30, {}, S("pp.procedimentos"), 30, {}},
        {S("USUARIO"), 0, S("Usuário"), 0, {}, S("6"), 30, {}},
        {S("DATA_NASC"), 0, S("Data Nasc."), 10, S("dd/mm/yy"), S("p.DATA_NASC"), 10, S("dd/mm/yyyy")},
        {S("FORMA_PAG"), 0, S("Forma Pag."), 10, {}, S("f.NOME"), 10, {}},
        {S("FONES_ANTIGO"), 0, S("Fone Antigo"), 30, {}, S("4"), 30, {}},
        {S("FONES"), 0, S("Fones"), 0, {}, S("3"), 27, {}},
    };
    return colunas;
}

// Field names compare without case, so "hora" returns "A.DATA"; a field that is not in the table
// returns an empty string.
QString TDmAgenda::Ordem_Do_Campo(const QString &Campo)
{
    for (const Coluna &c : Colunas_Lista())
        if (c.Campo.compare(Campo, Qt::CaseInsensitive) == 0)
            return c.Ordem;
    return QString();
}

TDmAgenda::TDmAgenda(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmAgenda"));
    // Without DmDB every query is built with a null transaction.
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    db::Transaction *up2 = DmDB ? &DmDB->Trans_up2 : nullptr;

    // The day list. The exam names of each appointment come from a
    // correlated sub-select rather than a join with a group by, so that a
    // row is one appointment without grouping every column (a blob among them).
    init(Qy_Lista, "Qy_Lista", trans,
         linhas({"SELECT case a.cod_paciente when -3 then a.paciente else p.nome end || case s.nome when 'REAGENDOU' "
                 "then ' - REAGENDOU' else '' end as nome, case a.cod_paciente when -3 then a.fone else p.fone end as "
                 "fone, case a.cod_paciente when -3 then a.celular else p.celular end as celular, case a.fones_antigo "
                 "when '' then p.fones_antigo else a.fones_antigo end as fones_antigo, (select list(e.nome) from "
                 "agenda_exames ae join exames e on ae.cod_exame = e.cod_exame where ae.cod_agenda = a.cod_agenda) as "
                 "procedimentos, case a.cod_usuario when -1 then '' else u.nome end as usuario, a.COD_AGENDA, "
                 "a.COD_PACIENTE, a.cOD_MEDICO, a.DATA as data_hora, a.COMPARECEU, a.PRIMEIRA_VEZ, a.pago, "
                 "a.DESCRICAO, c.convenio, p.cidade, p.cep, p.cpf, p.rg, p.num_registro, p.profissao, a.DATA as data, "
                 "a.DATA as hora, a.data_chegada as hora_chegada, a.valor_consulta, a.cod_convenio, p.cod_medico as "
                 "cod_medico1, a.data as dia_mes, s.nome as situacao, s.cor, f.nome as forma_pag, p.data_nasc, "
                 "pp.procedimentos as procedimentos_permitidos, a.paciente as nome_rapido",
                 "FROM AGENDA a",
                 "join pacientes p on a.cod_paciente=p.cod",
                 "join convenios c on c.cod_convenio=a.cod_convenio",
                 "join agenda_situacoes s on s.cod_situacao=a.cod_situacao",
                 "",
                 "",
                 "join usuarios u on a.cod_usuario = u.cod_usuario left join formas_pagamento f on "
                 "a.cod_forma_pagamento = f.cod_forma_pagamento",
                 "left join get_procedimentos_permitidos(a.cod_medico, a.data) pp on 1=1",
                 "where a.cod_agenda <> -123",
                 "",
                 "",
                 "order by 1"}));
    // These four have no SQL column; onCalcFields below fills them for each row.
    for (const char *c : {"COMPARECEU2", "DESCRICAO2", "PROCEDIMENTOS_STR", "FONES"})
        Qy_Lista.addCalculatedField(QString::fromLatin1(c));
    // Needed by code but never offered as grid columns; none of these names is in Colunas_Lista,
    // so the loop below does not show them again.
    for (const char *hidden : {"COD_CONVENIO", "COMPARECEU", "COD_AGENDA", "COD_PACIENTE", "COD_MEDICO", "COD_MEDICO1",
                               "DESCRICAO", "COR", "PROCEDIMENTOS", "NOME_RAPIDO"}) {
        db::FieldMeta &m = Qy_Lista.fieldMeta(QString::fromLatin1(hidden));
        m.tag = -1;
        m.visible = false;
    }
    for (const Coluna &c : Colunas_Lista()) {
        db::FieldMeta &m = Qy_Lista.fieldMeta(c.Campo);
        m.tag = c.Tag;
        m.displayLabel = c.Rotulo;
        m.displayWidth = c.Largura;
        m.displayFormat = c.Formato;
        // Only the six columns with Tag 1 start visible: COMPARECEU2, HORA, NOME, CONVENIO,
        // PRIMEIRA_VEZ and PAGO.
        m.visible = c.Tag == 1;
    }
    // COMPARECEU2 always gets an empty string; the other three derive from hidden columns. For
    // example FONE "1234" and CELULAR "9999" give FONES "1234 9999".
    Qy_Lista.onCalcFields = [](db::Query &q) {
        q.setCalcValue(QStringLiteral("COMPARECEU2"), QString());
        q.setCalcValue(QStringLiteral("DESCRICAO2"), Descricao_Curta(q.field(QStringLiteral("DESCRICAO")).asString()));
        q.setCalcValue(QStringLiteral("PROCEDIMENTOS_STR"), q.field(QStringLiteral("PROCEDIMENTOS")).asString());
        q.setCalcValue(QStringLiteral("FONES"),
                       Fones_Juntos(q.field(QStringLiteral("FONE")).asString(), q.field(QStringLiteral("CELULAR")).asString(),
                                    q.field(QStringLiteral("FONES_ANTIGO")).asString()));
    };
    Ds_Lista.setObjectName(QStringLiteral("Ds_Lista"));
    Ds_Lista.setQuery(&Qy_Lista);

    // ---- appointments
    // Line 3 holds the day as two bound moments, set once.
    init(Qy_Verifica_Dia, "Qy_Verifica_Dia", trans,
         linhas({"select count(cod_agenda) as total", "from agenda", "where  cod_medico=:cod_medico",
                 " and data>=:data_inicial and data<:data_final", "", "", "", ""}));
    // On Trans_up2 by default, but get_max reaches it through escrita, which moves it to the
    // caller's transaction so it sees rows that transaction inserted and has not committed.
    init(Qy_get_max, "Qy_get_max", up2,
         linhas({"select max(cod_agenda) as cod_agenda", "from agenda", "where  cod_paciente=:cod_paciente"}));
    init(Qy_get_dados, "Qy_get_dados", trans, linhas({"select *", "from agenda", "where cod_agenda=:cod_agenda"}));
    init(Qy_Ultimas_Consultas, "Qy_Ultimas_Consultas", trans,
         linhas({"select max (data), m.nome", "from agenda a", "join usuarios m on a.cod_medico=m.cod_usuario",
                 "where cod_paciente=:cod_paciente", "group by m.nome", "order by m.nome"}));
    // The unaliased max(data) column is named MAX, so its format is set under that name.
    Qy_Ultimas_Consultas.fieldMeta(QStringLiteral("MAX")).displayFormat = QStringLiteral("dd/mm/yy hh:nn");
    Ds_Ultimas_Consultas.setObjectName(QStringLiteral("Ds_Ultimas_Consultas"));
    Ds_Ultimas_Consultas.setQuery(&Qy_Ultimas_Consultas);

    // ---- exams of an appointment
    init(Qy_exames, "Qy_exames", up2,
         linhas({"select ae.cod, ae.cod_agenda, ae.cod_exame, e.nome", "from exames e, agenda_exames ae",
                 "where ae.cod_exame = e.cod_exame", "and   ae.cod_agenda=:cod_agenda", "order by e.nome"}));
    for (const char *hidden : {"COD", "COD_AGENDA", "COD_EXAME"})
        Qy_exames.fieldMeta(QString::fromLatin1(hidden)).visible = false;
    Qy_exames.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Exame");
    Ds_exames.setObjectName(QStringLiteral("Ds_exames"));
    Ds_exames.setQuery(&Qy_exames);
    init(Qy_get_exames_integrar, "Qy_get_exames_integrar", trans,
         linhas({"select ae.cod, ae.cod_agenda, ae.cod_exame, ae.cod_vorn, e.nome", "from exames e, agenda_exames ae",
                 "where ae.cod_exame = e.cod_exame", "and   ae.cod_agenda=:cod_agenda", "and   e.agendar_vorn='S'",
                 "order by e.nome"}));
    init(Qy_exames_vorn, "Qy_exames_vorn", trans,
         linhas({"select cod_vorn", "from agenda_exames", "where cod_agenda=:cod_agenda", "and     cod_vorn > 0"}));

    // ---- lookups
    init(Qy_Situacoes, "Qy_Situacoes", trans, linhas({"select cod_situacao, nome ", "from agenda_situacoes", "order by nome"}));
    Ds_Situacoes.setObjectName(QStringLiteral("Ds_Situacoes"));
    Ds_Situacoes.setQuery(&Qy_Situacoes);
    init(Qy_formas_pag, "Qy_formas_pag", trans,
         linhas({"select cod_forma_pagamento, nome ", "from formas_pagamento", "where cod_forma_pagamento > -1",
                 "order by nome"}));
    Ds_formas_pag.setObjectName(QStringLiteral("Ds_formas_pag"));
    Ds_formas_pag.setQuery(&Qy_formas_pag);

    criaSemana();

    // ---- reports
    init(Qy_Relatorio, "Qy_Relatorio", trans,
         linhas({"SELECT a.COD_AGENDA, a.COD_PACIENTE, a.cOD_MEDICO, a.DATA as data_hora, a.COMPARECEU, "
                 "a.PRIMEIRA_VEZ, a.DESCRICAO, c.convenio,p.cidade,p.cep,p.cpf,p.rg, p.fone || '   ' || p.celular as "
                 "fones, p.num_registro,p.profissao, case p.cod when -3 then a.paciente else p.nome end as nome, a.DATA "
                 "as data, a.DATA as hora, a.valor_consulta, u.nome as medico, a.cod_convenio",
                 "FROM AGENDA a, pacientes p, usuarios u, convenios c", "where a.cod_paciente=p.cod",
                 "and u.cod_usuario=a.cod_medico", "and a.cod_paciente<>0", "and c.cod_convenio=a.cod_convenio", "",
                 "order by 20,4, 16"}));
    // Rows in the four non-attendance situations collapse into one "NÃO COMPARECEU" group. Those
    // and RETORNO or NÃO ATENDIDO rows add 0 to total but still add to quantidade, and an empty
    // plan is shown as "SEM CONVÊNIO".
    init(Qy_resumo_convenios, "Qy_resumo_convenios", trans,
         linhas({"select case when s.nome in ('NÃO COMPARECEU', 'CANCELOU', 'FALTOU', 'REAGENDOU') then 'NÃO "
                 "COMPARECEU' else case c.convenio when '' then 'SEM CONVÊNIO' else c.convenio end end as convenio,",
                 "       sum(case when s.nome in ('NÃO COMPARECEU', 'CANCELOU', 'FALTOU', 'REAGENDOU', 'RETORNO', 'NÃO "
                 "ATENDIDO') then 0 else a.valor_consulta end) as total,",
                 "       count(*) as quantidade", "from agenda a, convenios c, agenda_situacoes s",
                 "where a.cod_convenio = c.cod_convenio", "and     a.cod_paciente <> 0",
                 "and     a.cod_situacao = s.cod_situacao", "", "group by 1", "order by 1"}));
    // Unlike the plan summary, this one leaves rows in the six excluded situations out entirely,
    // so they count in neither total nor quantidade.
    init(Qy_resumo_formas_pag, "Qy_resumo_formas_pag", trans,
         linhas({"select case f.nome when '' then 'NÃO INFORMADA' else f.nome end as forma_pagamento,",
                 "       sum(a.valor_consulta) as total,", "       count(*) as quantidade",
                 "from agenda a, convenios c, agenda_situacoes s, formas_pagamento f",
                 "where a.cod_convenio = c.cod_convenio", "and     a.cod_paciente <> 0",
                 "and     a.cod_situacao = s.cod_situacao", "and     a.cod_forma_pagamento = f.cod_forma_pagamento",
                 "and     s.nome not in ('NÃO COMPARECEU', 'CANCELOU', 'FALTOU', 'REAGENDOU', 'RETORNO', 'NÃO "
                 "ATENDIDO')",
                 "", "group by 1", "order by 1"}));
}

// The global is cleared only when it points at this instance, so a second module being destroyed
// leaves the live one reachable.
TDmAgenda::~TDmAgenda()
{
    if (DmAgenda == this)
        DmAgenda = nullptr;
}

// The caller's transaction wins; otherwise Trans_up2. With neither, it throws before any query
// runs.
db::Transaction *TDmAgenda::transacao(db::Transaction *Trans)
{
    db::Transaction *alvo = Trans ? Trans : (DmDB ? &DmDB->Trans_up2 : nullptr);
    if (!alvo)
        throw db::DbError(QStringLiteral("Sem conexão com o banco de dados."));
    return alvo;
}

// Rebinds only when the query is on another transaction.
db::Query &TDmAgenda::escrita(db::Query &q, db::Transaction *Trans)
{
    db::Transaction *alvo = transacao(Trans);
    if (q.transaction() != alvo)
        q.setTransaction(alvo);
    return q;
}

// Returns the appointment key: the given one on update, the new one on insert, or -2 when an
// update has no key. After the write unit, it optionally refreshes the frames and then reopens the
// combos tied to "agenda"; if the write throws, neither step runs. For example, an insert for
// patient 12 with Cod_Agenda_Pendente -1005 moves the exams filed under -1005 to the new key.
int TDmAgenda::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Cod_Agenda, int Cod_Paciente,
                             int Cod_Medico, int Cod_Convenio, int Cod_Forma_Pag, double Valor, const QDateTime &Data,
                             const QDateTime &Data_Chegada, const QString &Compareceu, const QString &Primeira_Vez,
                             const QString &Pago, const QString &Descricao, int Cod_Situacao, const QString &Paciente,
                             const QString &Fones_Antigo, const QString &Fone, const QString &Celular, int Cod_Usuario,
                             db::Transaction *Trans, int Cod_Agenda_Pendente)
{
    // Checked before the transaction is looked up, so a missing key returns -2 even without a
    // connection.
    if (Alterar && Cod_Agenda <= 0)
        return -2;
    db::Transaction *tr = transacao(Trans);
    agenda::SlotValues v;
    v.doctorCode = Cod_Medico;
    v.patientCode = Cod_Paciente;
    v.planCode = Cod_Convenio;
    v.paymentMethodCode = Cod_Forma_Pag;
    v.fee = Valor;
    v.dateTime = Data;
    v.arrival = Data_Chegada;
    v.attended = Compareceu;
    v.firstVisit = Primeira_Vez;
    v.paid = Pago;
    v.description = Descricao;
    v.situationCode = Cod_Situacao;
    v.patientName = Paciente;
    v.oldPhones = Fones_Antigo;
    v.phone = Fone;
    v.mobile = Celular;
    v.userCode = Cod_Usuario;
    db::commitOrRollback(*tr, Commit, "agenda write failed", [&] {
        if (Alterar) {
            agenda::updateRow(*tr, Cod_Agenda, v);
        } else {
            // Pending keys from Novo_Codigo_Pendente are -1000 or lower, so the test below never
            // matches the seed codes -1 to -3; patient 0 and the other negative codes move
            // nothing.
            Cod_Agenda = agenda::insertRow(*tr, v);
            // The exams this dialog added before the appointment existed, and
            // only those, follow it.
            if ((Cod_Paciente > 0 || Cod_Paciente == -3) && Cod_Agenda_Pendente < -3)
                agenda::moveExams(*tr, Cod_Agenda_Pendente, Cod_Agenda);
        }
    });
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    if (FUtil)
        FUtil->SQL_Open_Combos(QStringLiteral("agenda"));
    return Cod_Agenda;
}

// Runs through escrita, so with a caller's transaction it reads that transaction's own inserts.
int TDmAgenda::get_max(int Cod_Paciente, db::Transaction *Trans)
{
    db::Query &q = escrita(Qy_get_max, Trans);
    q.close();
    q.setParam(QStringLiteral("cod_paciente"), Cod_Paciente);
    q.open();
    const int v = q.field(QStringLiteral("COD_AGENDA")).asInteger();
    q.close();
    return v;
}

// Counts the doctor's rows in the half-open day: for 10/03 it takes data >= 10/03 00:00 and <
// 11/03 00:00, so 23:59:59 counts and midnight of the next day does not.
int TDmAgenda::Verifica_Dia(int Cod_Medico, const QDate &Dia)
{
    Qy_Verifica_Dia.close();
    Qy_Verifica_Dia.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    Qy_Verifica_Dia.setParam(QStringLiteral("data_inicial"), QDateTime(Dia, QTime(0, 0)));
    Qy_Verifica_Dia.setParam(QStringLiteral("data_final"), QDateTime(Dia.addDays(1), QTime(0, 0)));
    TFUtil::Abre(&Qy_Verifica_Dia);
    const int total = Qy_Verifica_Dia.field(QStringLiteral("TOTAL")).asInteger();
    Qy_Verifica_Dia.close();
    return total;
}

// Defaults to Trans_Up, not Trans_up2 like the other writes. With Commit true a database error
// returns false; with Commit false the error is rethrown, so the caller's unit can roll back.
bool TDmAgenda::Renovar_Dia(bool Commit, int Cod_Medico, const QDate &Dia, db::Transaction *Trans)
{
    db::Transaction *tr = Trans ? Trans : (DmDB ? &DmDB->Trans_Up : nullptr);
    try {
        // The exams of the appointments go with them, in the same unit of work.
        db::commitOrRollback(*tr, Commit, "agenda write failed", [&] { agenda::deleteDay(*tr, Cod_Medico, Dia); });
    } catch (const db::DbError &) {
        // A unit of its own answers false; a caller's larger unit decides.
        if (!Commit)
            throw;
        return false;
    }
    return true;
}

int TDmAgenda::Insere_Altera_Exame(bool Alterar, int Cod, int Cod_Agenda, int Cod_Exame, db::Transaction *Trans)
{
    // Through transacao, so it throws when there is neither a caller's transaction nor a
    // connection.
    return agenda::writeExam(*transacao(Trans), Alterar, Cod, Cod_Agenda, Cod_Exame);
}

void TDmAgenda::del_exames_agenda(int Cod_Agenda)
{
    // Always a committed unit of its own on Trans_Up; it takes no caller's transaction.
    db::Transaction *tr = DmDB ? &DmDB->Trans_Up : nullptr;
    db::commitOrRollback(*tr, true, "agenda write failed", [&] { agenda::deleteExams(*tr, Cod_Agenda); });
}

int TDmAgenda::Novo_Codigo_Pendente()
{
    // A short transaction of its own, committed at once, so taking a key does not wait on or join
    // the session's transactions.
    db::Transaction tr(DmDB ? &DmDB->Db : nullptr);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    q.setSql(QStringLiteral("select gen_id(gen_agenda_pendente, 1) as k from rdb$database"));
    q.open();
    const qint64 k = q.field(QStringLiteral("K")).asLargeInt();
    q.close();
    tr.commit();
    // Far below the seed codes (-1 to -3); wraps long before it could reach them.
    return -1000 - int(k % 1000000000);
}

// P is the row's patient code. For example P = -3 and not read-only gives Comparecer, Transferir,
// Cancelar and Alterar true but Paciente, Gerar_Recibo and Imprimir_Consentimento false. P = 0
// gives only Alterar, and P = -1 gives only Cancelar. Alterar, Paciente and Imprimir_Consentimento
// ignore the read-only mode.
TDmAgenda::Estado_Botoes TDmAgenda::Regras_Botoes(int P, const QString &Compareceu, bool Somente_Leitura,
                                                  bool Calendario)
{
    Estado_Botoes e;
    const bool paciente = P > 0 || P == -3;
    e.Comparecer = paciente && !Somente_Leitura;
    e.Transferir = paciente && !Somente_Leitura;
    e.Cancelar = P != 0 && !Somente_Leitura;
    e.Paciente = P > 0;
    e.Alterar = P >= 0 || P == -3;
    e.Gerar_Recibo = P > 0 && !Somente_Leitura;
    e.Renovar_Dia = Calendario && !Somente_Leitura;
    e.Imprimir_Consentimento = P > 0;
    // Only "N" gives the confirm caption; any other value, an empty one included, gives "Não
    // Confirmou".
    if (Compareceu == QLatin1String("N")) {
        e.Legenda_Comparecer = QStringLiteral("Confirmar");
        e.Dica_Comparecer = QStringLiteral("Confirmou Consulta");
    } else {
        e.Legenda_Comparecer = QStringLiteral("Não Confirmou");
        e.Dica_Comparecer = QStringLiteral("Não Confirmou Consulta");
    }
    return e;
}

QString TDmAgenda::Descricao_Curta(const QString &Descricao)
{
    if (Descricao.isEmpty())
        return QString();
    QString texto = Descricao;
    // CRLF and bare CR become LF first, so text saved with any line ending splits the same way.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList l = texto.split(QLatin1Char('\n'));
    // A first line of two or more characters stands alone: "Retorno\nx" gives "Retorno". A shorter
    // one is joined to the second, so "A\nexame" gives "A exame", and a single short line such as
    // "x" gives an empty string.
    if (l.value(0).size() > 1)
        return l.value(0);
    if (l.size() < 2)
        return QString();
    return l.value(0) + QLatin1Char(' ') + l.value(1);
}

QString TDmAgenda::Fones_Juntos(const QString &Fone, const QString &Celular, const QString &Fones_Antigo)
{
    // For example " 1234 " with "(  )" gives "1234", since that mobile value counts as none.
    QString r = Fone.trimmed();
    const QString cel = Celular.trimmed();
    if (!cel.isEmpty() && cel != QLatin1String("(  )")) {
        if (!r.isEmpty())
            r += QLatin1Char(' ');
        r += cel;
    }
    // Only when both trimmed numbers are empty does the old phones text stand in, untrimmed.
    if (r.isEmpty())
        r = Fones_Antigo;
    return r;
}
