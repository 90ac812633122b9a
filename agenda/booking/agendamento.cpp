#include "agenda/booking/agendamento.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/softlocks.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include <QThread>

namespace {

const QStringList kParametros{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// The claimed slot went to another workstation between the check and the write.
struct Horario_Tomado {};

const char *const kColunas =
    "cod_medico, cod_paciente, compareceu, primeira_vez, pago, data, data_chegada, descricao, valor_consulta,"
    " cod_forma_pagamento, cod_convenio, cod_situacao, paciente, fones_antigo, fone, celular, cod_usuario";

void quietly(const std::function<void()> &f)
{
    // Used only where a second failure must not hide the first one.
    try {
        f();
    } catch (const db::DbError &) {
    }
}

} // namespace

TAgendamento::TAgendamento(db::Database *Banco) : Trans(Banco), Trans_Marca(Banco), Qy_exames(&Trans), m_db(Banco)
{
    Trans.setParams(kParametros);
    Trans_Marca.setParams(kParametros);
    Qy_exames.setName(QStringLiteral("Qy_exames"));
    Qy_exames.setSqlLines({QStringLiteral("select ae.cod, ae.cod_agenda, ae.cod_exame, e.nome"),
                           QStringLiteral("from exames e, agenda_exames ae"),
                           QStringLiteral("where ae.cod_exame = e.cod_exame"),
                           QStringLiteral("and   ae.cod_agenda=:cod_agenda"),
                           QStringLiteral("order by e.nome")});
    Qy_exames.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Exame");
    for (const char *oculto : {"COD", "COD_AGENDA", "COD_EXAME"})
        Qy_exames.fieldMeta(QString::fromLatin1(oculto)).visible = false;
}

TAgendamento::~TAgendamento()
{
    quietly([this] {
        if (Trans.active())
            Trans.rollback();
    });
}

void TAgendamento::exec(const QString &Sql, const QList<QPair<QString, QVariant>> &Params)
{
    db::Query q(&Trans);
    q.setSql(Sql);
    for (const auto &p : Params)
        q.setParam(p.first, p.second);
    q.execSql();
}

void TAgendamento::Marca_Ocupado(int Cod_Agenda, bool Ocupado)
{
    if (Cod_Agenda <= 0)
        return;
    db::Query q(&Trans_Marca);
    q.setSql(QStringLiteral("update agenda set ocupado = :o where cod_agenda = :k"));
    q.setParam(QStringLiteral("o"), Ocupado ? QStringLiteral("S") : QStringLiteral("N"));
    q.setParam(QStringLiteral("k"), Cod_Agenda);
    try {
        q.execSql();
        Trans_Marca.commit();
        if (Ocupado)
            softlocks::held(softlocks::Table::Agenda, Cod_Agenda);
        else
            softlocks::released(softlocks::Table::Agenda, Cod_Agenda);
    } catch (const db::DbError &) {
        quietly([this] { Trans_Marca.rollback(); });
        throw;
    }
}

void TAgendamento::Inicia(int Codigo, int Cod_Medico, const QDateTime &Data, int Situacao, int Cod_Paciente)
{
    quietly([this] {
        if (Trans.active())
            Trans.rollback();
    });
    Codigo_Registro = Codigo > 0 ? Codigo : -1;
    Cod_Agenda_Anterior = Codigo_Registro;
    Cod_Medico_Anterior = Cod_Medico;
    Data_Anterior = Data;
    Situacao_Anterior = Codigo > 0 ? Situacao : 0;
    Paciente_Anterior = Codigo > 0 ? Cod_Paciente : 0;
    Marca_Ocupado(Codigo_Registro, true);
}

void TAgendamento::Descarta(bool Transferencia)
{
    // Every step runs even when an earlier one fails; the first failure is
    // the one reported.
    std::exception_ptr erro;
    auto passo = [&erro](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            if (!erro)
                erro = std::current_exception();
        }
    };
    passo([this] {
        if (Trans.active())
            Trans.rollback();
    });
    if (Transferencia && Cod_Agenda_Anterior != Codigo_Registro)
        passo([this] { Marca_Ocupado(Cod_Agenda_Anterior, false); });
    passo([this] { Marca_Ocupado(Codigo_Registro, false); });
    Codigo_Registro = -1;
    Cod_Agenda_Anterior = -1;
    if (erro)
        std::rethrow_exception(erro);
}

int TAgendamento::Chave_Exames()
{
    if (Codigo_Registro > 0)
        return Codigo_Registro;
    if (m_chaveTemporaria == 0) {
        // Unique among the connections open now, and never committed.
        db::Query q(&Trans);
        q.setSql(QStringLiteral("select current_connection from rdb$database"));
        q.open();
        m_chaveTemporaria = -1000000 - int(q.field(0).asLargeInt() % 1000000000);
        q.close();
    }
    return m_chaveTemporaria;
}

void TAgendamento::Abre_Exames()
{
    Qy_exames.close();
    Qy_exames.setParam(QStringLiteral("cod_agenda"), Chave_Exames());
    Qy_exames.open();
}

void TAgendamento::Inclui_Exame(int Cod_Exame)
{
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (:k, :e)"),
         {{QStringLiteral("k"), Chave_Exames()}, {QStringLiteral("e"), Cod_Exame}});
}

void TAgendamento::Altera_Exame(int Cod, int Cod_Exame)
{
    exec(QStringLiteral("update agenda_exames set cod_exame = :e where cod = :c"),
         {{QStringLiteral("c"), Cod}, {QStringLiteral("e"), Cod_Exame}});
}

void TAgendamento::Exclui_Exame(int Cod)
{
    exec(QStringLiteral("delete from agenda_exames where cod = :c"), {{QStringLiteral("c"), Cod}});
}

int TAgendamento::Exames_Pendentes()
{
    db::Query q(&Trans);
    q.setSql(QStringLiteral("select count(*) from agenda_exames where cod_agenda = :k"));
    q.setParam(QStringLiteral("k"), Chave_Exames());
    q.open();
    return q.field(0).asInteger();
}

TAgendamento::Horario TAgendamento::procuraHorario(int Cod_Medico, const QDateTime &Data, int Excluir)
{
    db::Query q(&Trans);
    q.setSql(QStringLiteral("select first 1 cod_agenda, cod_paciente from agenda where cod_medico = :m and data = :d"
                            " and cod_agenda <> :x order by cod_paciente desc, cod_agenda"));
    q.setParam(QStringLiteral("m"), Cod_Medico);
    q.setParam(QStringLiteral("d"), Data);
    q.setParam(QStringLiteral("x"), Excluir);
    q.open();
    Horario h;
    if (!q.isEmpty()) {
        h.cod = q.field(0).asInteger();
        h.paciente = q.field(1).asInteger();
    }
    return h;
}

void TAgendamento::travaMedico(int Cod_Medico)
{
    // Serialises the confirmations of one doctor's book, so a time without a
    // slot is never booked twice. The lock lasts until the commit, which
    // follows at once; a confirmation meeting it tries again for a while.
    db::Query q(&Trans);
    q.setSql(QStringLiteral("select cod_usuario from usuarios where cod_usuario = :m with lock"));
    q.setParam(QStringLiteral("m"), Cod_Medico);
    for (int tentativa = 0;; ++tentativa) {
        try {
            q.open();
            q.close();
            return;
        } catch (const db::DbError &e) {
            if (!e.isLockConflict())
                throw;
            if (tentativa >= 100)
                throw Horario_Tomado();
            QThread::msleep(20);
        }
    }
}

int TAgendamento::resolvePaciente(const TDados_Consulta &Dados)
{
    const int cod = DmPacientes->Get_Cod_Paciente(Dados.Paciente, Dados.Cod_Medico);
    Paciente_Novo = cod == TDmPacientes::Sem_Paciente;
    if (!Paciente_Novo)
        return cod;
    // A new patient, in this transaction: a booking refused later leaves
    // no patient behind.
    TDados_Paciente p;
    p.NOME = Dados.Paciente;
    p.CONVENIO = Dados.Convenio;
    p.NUM_REGISTRO = DmPacientes->get_num_registro();
    p.FONE = Dados.Fone;
    p.CELULAR = Dados.Celular;
    p.FONES_ANTIGO = Dados.Fones_Antigo;
    return DmPacientes->Insere_Altera(false, false, false, false, -1, Dados.Cod_Medico, QDateTime(), QDate(), p, &Trans);
}

int TAgendamento::resolveConvenio(const QString &Convenio)
{
    Convenio_Novo = false;
    if (Convenio.trimmed().isEmpty())
        return -1;
    const int cod = DmConvenios->Codigo_Convenio(Convenio, &Trans);
    if (cod != -1)
        return cod;
    Convenio_Novo = true;
    return DmConvenios->Insere_Altera(false, false, false, -1, Convenio, TDmConvenios::Sem_Nome_Antigo, &Trans);
}

int TAgendamento::gravaAgenda(int Cod, bool So_Livre, const TDados_Consulta &Dados, int Cod_Situacao)
{
    const QStringList colunas = QString::fromLatin1(kColunas).split(QStringLiteral(", "));
    db::Query q(&Trans);
    if (Cod <= 0) {
        QStringList valores;
        for (const QString &c : colunas)
            valores << QLatin1Char(':') + c.trimmed();
        q.setSql(QStringLiteral("insert into agenda (") + QString::fromLatin1(kColunas) +
                 QStringLiteral(", ocupado) values (") + valores.join(QStringLiteral(", ")) +
                 QStringLiteral(", 'N') returning cod_agenda"));
    } else {
        QStringList sets;
        for (const QString &c : colunas)
            sets << c.trimmed() + QStringLiteral(" = :") + c.trimmed();
        q.setSql(QStringLiteral("update agenda set ") + sets.join(QStringLiteral(", ")) +
                 QStringLiteral(" where cod_agenda = :cod_agenda") +
                 (So_Livre ? QStringLiteral(" and cod_paciente = 0") : QString()));
        q.setParam(QStringLiteral("cod_agenda"), Cod);
    }
    const bool rapido = Dados.Rapido;
    q.setParam(QStringLiteral("cod_medico"), Dados.Cod_Medico);
    q.setParam(QStringLiteral("cod_paciente"), Cod_Paciente);
    q.setParam(QStringLiteral("compareceu"), Dados.Compareceu);
    q.setParam(QStringLiteral("primeira_vez"), Dados.Primeira_Vez);
    q.setParam(QStringLiteral("pago"), Dados.Pago);
    q.setParam(QStringLiteral("data"), Valor_Data(Dados.Data));
    q.setParam(QStringLiteral("data_chegada"), Valor_Data(Dados.Data_Chegada));
    q.setParam(QStringLiteral("descricao"), Dados.Descricao);
    q.setParam(QStringLiteral("valor_consulta"), Dados.Valor);
    q.setParam(QStringLiteral("cod_forma_pagamento"), Dados.Cod_Forma_Pag);
    q.setParam(QStringLiteral("cod_convenio"), Cod_Convenio);
    q.setParam(QStringLiteral("cod_situacao"), Cod_Situacao);
    q.setParam(QStringLiteral("paciente"), rapido ? Dados.Paciente : QString());
    q.setParam(QStringLiteral("fones_antigo"), rapido ? Dados.Fones_Antigo : QString());
    q.setParam(QStringLiteral("fone"), rapido ? Dados.Fone : QString());
    q.setParam(QStringLiteral("celular"), rapido ? Dados.Celular : QString());
    q.setParam(QStringLiteral("cod_usuario"), Dados.Cod_Usuario);
    try {
        q.execSql();
    } catch (const db::DbError &e) {
        // Another workstation is writing this very slot right now.
        if (So_Livre && e.isLockConflict())
            throw Horario_Tomado();
        throw;
    }
    if (Cod <= 0)
        return q.field(0).asInteger();
    if (q.rowsAffected() == 0) {
        if (So_Livre)
            throw Horario_Tomado();
        throw db::DbError(QStringLiteral("O agendamento não existe mais."));
    }
    return Cod;
}

int TAgendamento::ocupaHorario(const TDados_Consulta &Dados, int Cod_Situacao)
{
    Horario h = procuraHorario(Dados.Cod_Medico, Dados.Data, -1);
    if (h.existe() && h.paciente != 0)
        throw Horario_Tomado();
    if (Antes_De_Gravar)
        Antes_De_Gravar();
    if (!h.existe()) {
        // No slot at that time: the doctor's book is locked while the row
        // is made, so two workstations never make one time twice.
        travaMedico(Dados.Cod_Medico);
        h = procuraHorario(Dados.Cod_Medico, Dados.Data, -1);
        if (h.existe() && h.paciente != 0)
            throw Horario_Tomado();
    }
    // A free slot is claimed only while it is still free.
    return gravaAgenda(h.existe() ? h.cod : -1, h.existe(), Dados, Cod_Situacao);
}

void TAgendamento::horarioLivre(int Cod, int Cod_Medico, const QDateTime &Data)
{
    const QList<QPair<QString, QVariant>> p{{QStringLiteral("m"), Cod_Medico},
                                           {QStringLiteral("d"), Valor_Data(Data)},
                                           {QStringLiteral("c"), Valor_Data(QDateTime(Data.date(), QTime(0, 0)))}};
    const QString valores = QStringLiteral(
        "cod_medico = :m, data = :d, data_chegada = :c, cod_paciente = 0, cod_convenio = -1,"
        " cod_forma_pagamento = -1, cod_situacao = 0, cod_usuario = -1, valor_consulta = 0, compareceu = 'N',"
        " primeira_vez = 'N', pago = 'N', descricao = '', paciente = '', fones_antigo = '', fone = '', celular = ''");
    if (Cod > 0) {
        auto q = p;
        q.append({QStringLiteral("k"), Cod});
        exec(QStringLiteral("update agenda set ") + valores + QStringLiteral(" where cod_agenda = :k"), q);
    } else {
        exec(QStringLiteral("insert into agenda (cod_medico, data, data_chegada, cod_paciente, cod_convenio,"
                            " cod_forma_pagamento, cod_situacao, cod_usuario, valor_consulta, compareceu, primeira_vez,"
                            " pago, descricao, paciente, fones_antigo, fone, celular, ocupado) values (:m, :d, :c, 0,"
                            " -1, -1, 0, -1, 0, 'N', 'N', 'N', '', '', '', '', '', 'N')"),
             p);
    }
}

void TAgendamento::moveExames(int De, int Para)
{
    exec(QStringLiteral("update agenda_exames set cod_agenda = :para where cod_agenda = :de"),
         {{QStringLiteral("de"), De}, {QStringLiteral("para"), Para}});
}

void TAgendamento::log(const QString &Operacao, const TDados_Consulta &Dados)
{
    exec(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela)"
                        " values (:h, :u, :o, :r, 'AGENDA')"),
         {{QStringLiteral("h"), QDateTime::currentDateTime()},
          {QStringLiteral("u"), Dados.Cod_Usuario},
          {QStringLiteral("o"), Operacao},
          {QStringLiteral("r"), QStringLiteral("DATA/HOTA: ") + Dados.Data_Hora_Texto + QStringLiteral(" - PACIENTE: ") +
                                    Dados.Paciente}});
}

TAgendamento::Resultado TAgendamento::Confirma(Modo_Consulta Modo, bool Reagendar, const TDados_Consulta &Dados,
                                               const std::function<bool()> &Cria_Horario)
{
    const bool mover = Modo == Modo_Consulta::Transferir || (Modo == Modo_Consulta::Alterar && Reagendar);
    // Seconds never count: slots are kept to the minute.
    TDados_Consulta d = Dados;
    d.Data = QDateTime(Dados.Data.date(), QTime(Dados.Data.time().hour(), Dados.Data.time().minute()));

    if (mover) {
        // The question comes before anything is written; the check is made
        // again under the lock below.
        const Horario h = procuraHorario(d.Cod_Medico, d.Data, -1);
        if (h.existe() && h.paciente != 0)
            return Resultado::Horario_Ocupado;
        if (!h.existe() && !(Cria_Horario && Cria_Horario()))
            return Resultado::Desistiu;
    }

    Paciente_Novo = Convenio_Novo = false;
    if (!Trans.active())
        Trans.start();
    m_db->executeImmediate(QStringLiteral("savepoint confirma"), &Trans);
    const int chaveExames = Chave_Exames();
    try {
        Cod_Paciente = d.Rapido ? -3 : resolvePaciente(d);
        if (!d.Rapido)
            exec(QStringLiteral("update pacientes set fones_antigo = :fa, fone = :f, celular = :c, convenio = :cv"
                                " where cod = :p"),
                 {{QStringLiteral("fa"), d.Fones_Antigo}, {QStringLiteral("f"), d.Fone}, {QStringLiteral("c"), d.Celular},
                  {QStringLiteral("cv"), d.Convenio}, {QStringLiteral("p"), Cod_Paciente}});
        Cod_Convenio = resolveConvenio(d.Convenio);

        QString operacao;
        if (Modo == Modo_Consulta::Inserir) {
            Codigo_Registro = ocupaHorario(d, d.Cod_Situacao);
            moveExames(chaveExames, Codigo_Registro);
            operacao = QStringLiteral("INSERÇÃO");
        } else if (!mover) {
            // A change to another time or doctor is checked like a booking.
            if (d.Cod_Medico != Cod_Medico_Anterior || d.Data != Data_Anterior) {
                const Horario h = procuraHorario(d.Cod_Medico, d.Data, Codigo_Registro);
                if (h.existe() && h.paciente != 0)
                    throw Horario_Tomado();
            }
            // A free slot opened with "Abrir" is booked only while still free.
            gravaAgenda(Codigo_Registro, Paciente_Anterior == 0, d, d.Cod_Situacao);
            operacao = QStringLiteral("ALTERAÇÃO");
        } else {
            const int origem = Cod_Agenda_Anterior;
            Codigo_Registro = ocupaHorario(d, Reagendar ? 0 : d.Cod_Situacao);
            moveExames(origem, Codigo_Registro);
            if (Reagendar) {
                // The source keeps its patient and a copy of the exams, marked
                // as rescheduled; a free slot one hour later takes its place.
                exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame)"
                                    " select :origem, cod_exame from agenda_exames where cod_agenda = :alvo"),
                     {{QStringLiteral("origem"), origem}, {QStringLiteral("alvo"), Codigo_Registro}});
                exec(QStringLiteral("update agenda set cod_situacao = :s where cod_agenda = :k"),
                     {{QStringLiteral("s"), d.Cod_Situacao}, {QStringLiteral("k"), origem}});
                horarioLivre(-1, Cod_Medico_Anterior, Data_Anterior.addSecs(3600));
            } else {
                horarioLivre(origem, Cod_Medico_Anterior, Data_Anterior);
            }
            operacao = QStringLiteral("TRANSF");
        }
        log(operacao, d);
        Trans.commit();
    } catch (const Horario_Tomado &) {
        m_db->executeImmediate(QStringLiteral("rollback to savepoint confirma"), &Trans);
        Codigo_Registro = Cod_Agenda_Anterior;
        return Resultado::Horario_Ocupado;
    } catch (...) {
        quietly([this] { m_db->executeImmediate(QStringLiteral("rollback to savepoint confirma"), &Trans); });
        Codigo_Registro = Cod_Agenda_Anterior;
        throw;
    }
    // What follows the registers' own writes once they are committed.
    if (Paciente_Novo && DmPacientes)
        DmPacientes->Apos_Gravar(false, false, false, d.Paciente);
    if (Convenio_Novo && FUtil)
        FUtil->Combo_Alterado(QStringLiteral("convenios"));
    return Resultado::Gravado;
}

void Envia_Vorn(db::Database *Banco, TDmVorn *Vorn, int Cod_Agenda, int Cod_Paciente, int Cod_Medico,
                const QDate &Data, const QString &Hora, const QString &Convenio)
{
    db::Transaction tr(Banco);
    tr.setParams(kParametros);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select ae.cod, ae.cod_vorn, e.nome from exames e, agenda_exames ae"
                            " where ae.cod_exame = e.cod_exame and ae.cod_agenda = :k and e.agendar_vorn = 'S'"
                            " order by e.nome"));
    q.setParam(QStringLiteral("k"), Cod_Agenda);
    q.open();
    struct Exame { int cod; int vorn; QString nome; };
    QList<Exame> exames;
    for (; !q.eof(); q.next())
        exames.append({q.field(0).asInteger(), q.field(1).isNull() ? -1 : q.field(1).asInteger(), q.field(2).asString()});
    q.close();
    if (exames.isEmpty()) {
        tr.commit();
        return;
    }
    auto grava = [&](const QString &sql, int valor, int chave) {
        db::Query up(&tr);
        up.setSql(sql);
        up.setParam(QStringLiteral("v"), valor);
        up.setParam(QStringLiteral("k"), chave);
        up.execSql();
        tr.commit();
    };

    int vornPaciente = -3;
    if (Cod_Paciente > 0) {
        q.setSql(QStringLiteral("select * from pacientes where cod = :k"));
        q.setParam(QStringLiteral("k"), Cod_Paciente);
        q.open();
        auto t = [&q](const char *c) { return q.field(QString::fromLatin1(c)).asString(); };
        const QDate nasc = q.field(QStringLiteral("DATA_NASC")).asDate();
        const int atual = q.field(QStringLiteral("COD_VORN")).isNull() ? -1 : q.field(QStringLiteral("COD_VORN")).asInteger();
        vornPaciente = Vorn->insere_altera_paciente(
            atual, QString::number(Cod_Paciente), t("NOME"), t("ENDERECO"), t("BAIRRO"), t("CIDADE"), t("ESTADO"),
            t("CEP"), t("FONE"), t("ESTADO_CIVIL"), t("PROFISSAO"), t("COR"), t("CONVENIO"), QString(), t("NATURALDE"),
            t("SEXO"), nasc.isValid() ? nasc.toString(QStringLiteral("dd/MM/yyyy")) : QString(), t("EMAIL"), QString(),
            QStringLiteral("N"));
        q.close();
        grava(QStringLiteral("update pacientes set cod_vorn = :v where cod = :k"), vornPaciente, Cod_Paciente);
    }
    q.setSql(QStringLiteral("select crm from usuarios where cod_usuario = :k"));
    q.setParam(QStringLiteral("k"), Cod_Medico);
    q.open();
    const QString crm = q.isEmpty() ? QString() : q.field(0).asString();
    q.close();
    for (const Exame &e : exames) {
        const int laudo = Vorn->insere_altera_laudo(e.vorn, crm, vornPaciente, QDateTime(Data, QTime(0, 0)), Hora,
                                                    e.nome, Convenio);
        grava(QStringLiteral("update agenda_exames set cod_vorn = :v where cod = :k"), laudo, e.cod);
    }
    if (tr.active())
        tr.commit();
}
