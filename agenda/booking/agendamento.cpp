#include "agenda/booking/agendamento.h"
#include "core/session/sessao.h"
#include "agenda/gravacao_agenda.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/futil/telefone.h"
#include "core/shell/softlocks.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/nome_paciente.h"
#include "patients/registro_paciente.h"
#include "patients/dmvorn.h"
#include "patients/nome_paciente.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include "platform/os/quietly.h"
#include <stdexcept>
#include <utility>

namespace {

const QStringList kParametros{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// The claimed time went to another workstation between the check and the write.
struct Horario_Tomado {};
// The free (or reserved) row the dialog opened to book is no longer so;
// whether the time typed is taken now.
struct Linha_Perdida
{
    bool tomada;
};
// The name typed is several patients': none of them is booked.
struct Homonimos_Encontrados {};
// The plan chosen in the list is gone (deleted, or merged into another).
struct Convenio_Sumiu {};

const QString kPacientes = QStringLiteral("PACIENTES");
const QString kEste_Paciente = QStringLiteral("Este paciente");

// The row this dialog loaded was changed or freed by another workstation.
[[noreturn]] void linhaAlterada()
{
    throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este agendamento"));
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

TAgendamento::~TAgendamento() { db::rollbackQuietly(Trans, "booking dialog closing"); }

void TAgendamento::exec(const QString &Sql, const QList<QPair<QString, QVariant>> &Params)
{
    db::Query q(&Trans);
    q.setSql(Sql);
    for (const auto &p : Params)
        q.setParam(p.first, p.second);
    q.execSql();
}

bool TAgendamento::Marca_Ocupado(int Cod_Agenda, bool Ocupado, const agenda::SeenSlot *Vista)
{
    if (Cod_Agenda <= 0)
        return true;
    if (session().Somente_Leitura) {
        // Nothing is marked on the read-only copy; what the user saw is
        // still checked.
        if (!Vista)
            return true;
        bool vale = false;
        db::commitOrRollback(Trans_Marca, true, "reading the appointment failed",
                             [&] { vale = agenda::rowHolds(Trans_Marca, Cod_Agenda, *Vista); });
        return vale;
    }
    int linhas = 0;
    db::commitOrRollback(Trans_Marca, true, "marking the appointment in use failed",
                         [&] { linhas = agenda::markInUse(Trans_Marca, Cod_Agenda, Ocupado, Vista); });
    if (linhas == 0 && Vista)
        return false;
    if (Ocupado)
        softlocks::held(softlocks::Table::Agenda, Cod_Agenda);
    else
        softlocks::released(softlocks::Table::Agenda, Cod_Agenda);
    return true;
}

agenda::SeenSlot TAgendamento::Linha_Carregada() const
{
    return {Paciente_Anterior, Cod_Medico_Anterior, Data_Anterior, Nome_Rapido_Anterior};
}

bool TAgendamento::Inicia(int Codigo, int Cod_Medico, const QDateTime &Data, int Situacao, int Cod_Paciente,
                          const QString &Nome_Rapido, const agenda::SeenSlot *Vista)
{
    db::rollbackQuietly(Trans, "booking dialog starting over");
    Codigo_Registro = Codigo > 0 ? Codigo : -1;
    Cod_Agenda_Anterior = Codigo_Registro;
    Cod_Medico_Anterior = Cod_Medico;
    Data_Anterior = Data;
    Situacao_Anterior = Codigo > 0 ? Situacao : 0;
    Paciente_Anterior = Codigo > 0 ? Cod_Paciente : 0;
    Nome_Rapido_Anterior = Codigo > 0 && Cod_Paciente == -3 ? Nome_Rapido : QString();
    Paciente_Carregado = db::LoadedRow();
    Nome_Carregado.clear();
    Paciente_Relido = {};
    m_exames.clear();
    m_incluidos.clear();
    if (Codigo_Registro <= 0)
        return true;
    // The row as read must be the row the user chose, and it is marked only
    // while it still is: otherwise the dialog does not open on it.
    bool igual = true;
    if (Vista) {
        const agenda::SeenSlot lida = Linha_Carregada();
        igual = lida.patientCode == Vista->patientCode && lida.doctorCode == Vista->doctorCode &&
                agenda::minuteOf(lida.dateTime) == agenda::minuteOf(Vista->dateTime) &&
                (lida.patientCode != -3 || lida.quickName == Vista->quickName);
    }
    if (igual && Marca_Ocupado(Codigo_Registro, true, Vista))
        return true;
    Codigo_Registro = -1;
    Cod_Agenda_Anterior = -1;
    return false;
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
    m_exames.clear();
    m_incluidos.clear();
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
    m_exames.clear();
    Qy_exames.setParam(QStringLiteral("cod_agenda"), Chave_Exames());
    Qy_exames.open();
    // Each row as the list shows it is what its change or delete holds to.
    const int recNo = Qy_exames.recNo();
    Qy_exames.fetchAll();
    if (!Qy_exames.isEmpty())
        Qy_exames.setRecNo(recNo);
    const int fc = Qy_exames.fieldIndex(QStringLiteral("COD")), fa = Qy_exames.fieldIndex(QStringLiteral("COD_AGENDA")),
              fe = Qy_exames.fieldIndex(QStringLiteral("COD_EXAME"));
    for (int r = 0; r < Qy_exames.fetchedCount(); ++r) {
        const int cod = Qy_exames.valueAt(r, fc).toInt();
        m_exames.insert(cod, agenda::loadedExam(cod, Qy_exames.valueAt(r, fa).toInt(), Qy_exames.valueAt(r, fe).toInt()));
    }
}

void TAgendamento::Inclui_Exame(int Cod_Exame)
{
    const int chave = Chave_Exames();
    m_incluidos << agenda::writeExam(Trans, false, -1, chave, Cod_Exame);
}

namespace {

// The exam row `Cod` as the list showed it.
db::LoadedRow &mostrado(QHash<int, db::LoadedRow> &Exames, int Cod)
{
    const auto it = Exames.find(Cod);
    if (it == Exames.end())
        throw std::logic_error("booking: exam row " + std::to_string(Cod) + " was not shown");
    return *it;
}

} // namespace

void TAgendamento::Altera_Exame(int Cod, int Cod_Exame)
{
    agenda::changeExam(Trans, mostrado(m_exames, Cod), Cod_Exame);
}

void TAgendamento::Exclui_Exame(int Cod)
{
    agenda::deleteExam(Trans, mostrado(m_exames, Cod));
    m_exames.remove(Cod);
    m_incluidos.removeAll(Cod);
}

void TAgendamento::soltaLinha()
{
    const int perdida = Cod_Agenda_Anterior;
    // The exams added here, as they stand now, in the order they were added.
    QList<int> exames;
    for (int k : std::as_const(m_incluidos)) {
        const QVariant e = db::firstValue(Trans, QStringLiteral("select cod_exame from agenda_exames where cod = :k"),
                                          {{QStringLiteral("k"), k}});
        if (!e.isNull())
            exames << e.toInt();
    }
    // Whatever else is pending was of that row, which is someone else's now.
    Trans.rollback();
    m_exames.clear();
    m_incluidos.clear();
    Codigo_Registro = -1;
    Cod_Agenda_Anterior = -1;
    Data_Anterior = QDateTime();
    Situacao_Anterior = 0;
    Paciente_Anterior = 0;
    Nome_Rapido_Anterior.clear();
    for (int e : exames)
        Inclui_Exame(e);
    // The mark only warns: a failure to clear it must not stop the booking.
    quietly("releasing the in-use mark of a slot taken elsewhere", [&] { Marca_Ocupado(perdida, false); });
}

int TAgendamento::Exames_Pendentes()
{
    db::Query q(&Trans);
    q.setSql(QStringLiteral("select count(*) from agenda_exames where cod_agenda = :k"));
    q.setParam(QStringLiteral("k"), Chave_Exames());
    q.open();
    return q.field(0).asInteger();
}

int TAgendamento::Cod_Carregado() const
{
    return Paciente_Carregado.key().isEmpty() ? 0 : Paciente_Carregado.key().value(0).second.toInt();
}

db::RowValues TAgendamento::Colunas_Paciente(const QString &Fones_Antigo, const QString &Fone, const QString &Celular,
                                             const QString &Convenio)
{
    TDados_Paciente p;
    p.FONES_ANTIGO = Fones_Antigo;
    p.FONE = Fone;
    p.CELULAR = Celular;
    p.CONVENIO = Convenio;
    // Named as the patient's writer names them; of them, those the dialog shows.
    static const QStringList mostradas{QStringLiteral("FONES_ANTIGO"), QStringLiteral("FONE"), QStringLiteral("CELULAR"),
                                       QStringLiteral("CONVENIO")};
    db::RowValues r;
    for (const auto &c : TDmPacientes::Colunas_Paciente(p, -1, QDateTime(), QDate()))
        if (mostradas.contains(c.first))
            r << c;
    return r;
}

db::LoadedRow TAgendamento::Le_Paciente(db::Transaction &Tr, int Cod, QString *Nome)
{
    db::LoadedRow p(kPacientes, {});
    if (Cod <= 0)
        return p;
    const db::RowValues colunas = Colunas_Paciente({}, {}, {}, {});
    QStringList nomes{QStringLiteral("NOME")};
    for (const auto &c : colunas)
        nomes << c.first;
    db::Query q(&Tr);
    q.setSql(QStringLiteral("select %1 from pacientes where cod = :k").arg(nomes.join(QStringLiteral(", "))));
    q.setParam(QStringLiteral("k"), Cod);
    q.open();
    if (!q.isEmpty()) {
        p.setKey({{QStringLiteral("COD"), Cod}});
        for (const auto &c : colunas)
            p.load(c.first, q.field(c.first).value());
        if (Nome)
            *Nome = q.field(QStringLiteral("NOME")).asString();
    }
    q.close();
    return p;
}

db::LoadedRow TAgendamento::Sem_Paciente(const db::RowValues &Campos)
{
    db::LoadedRow p(kPacientes, {});
    for (const auto &c : Campos)
        p.load(c.first, c.second);
    return p;
}

void TAgendamento::travaPaciente(int Cod)
{
    if (!agenda::lockPatient(Trans, Cod))
        throw db::ChangedElsewhere(db::RowWrite::Deleted, {}, kEste_Paciente);
}

bool TAgendamento::gravaPaciente(db::LoadedRow &Paciente)
{
    for (int vez = 0;; ++vez) {
        // The user's confirm: a field in conflict since his last one is his
        // to write, conditional on what he was shown as stored there.
        const db::RowWrite w = DmPacientes->Altera_Alterados(Paciente, db::LoadedRow::Intent::Deliberate, &Trans);
        if (w != db::RowWrite::ChangedElsewhere)
            return w == db::RowWrite::Written;
        // Locked here, the row read now is what every workstation committed.
        Paciente_Relido = Paciente.refresh(Trans);
        if (Paciente_Relido.deleted)
            throw db::ChangedElsewhere(db::RowWrite::Deleted, {}, kEste_Paciente);
        // A field typed here as it was stored there needs no decision: the
        // rest is written. One changed at both places refuses the whole.
        if (!Paciente_Relido.conflicts.isEmpty() || vez > 0)
            throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, Paciente_Relido.conflicts, kEste_Paciente);
    }
}

int TAgendamento::resolvePaciente(const TDados_Consulta &Dados)
{
    Paciente_Novo = false;
    const db::RowValues digitados = Colunas_Paciente(Dados.oldPhones, Dados.phone, Dados.mobile, Dados.planName);
    Paciente_Carregado.setCurrent(digitados);
    int cod = Cod_Carregado();
    // The patient the dialog shows is kept by his code: a rename elsewhere
    // changes nothing of the booking. Another name is the user's choice.
    if (cod > 0 && patients::normalizedName(Dados.patientName) == patients::normalizedName(Nome_Carregado)) {
        travaPaciente(cod);
        m_carregadoGravado = gravaPaciente(Paciente_Carregado);
        m_pacienteGravado = m_carregadoGravado;
    } else {
        // The look-up and a registration are one step for every
        // workstation: another one booking this name now waits here, then
        // finds the patient registered by the first. The name is one key
        // however it was typed: looked up and stored as the register keeps
        // names.
        const QString nome = agenda::nameKey(Dados.patientName);
        agenda::holdNewName(Trans, nome);
        cod = DmPacientes->Get_Cod_Paciente(nome, Dados.doctorCode, &Trans);
        // A name is never turned into one of the patients who bear it.
        if (cod == TDmPacientes::Homonimos)
            throw Homonimos_Encontrados();
        if (cod == TDmPacientes::Sem_Paciente) {
            // A name typed that nobody has: a new patient, in this
            // transaction, so a booking refused later leaves none behind;
            // his registration number is taken here, one nobody else gets.
            Paciente_Novo = true;
            TDados_Paciente p;
            p.NOME = nome;
            p.CONVENIO = Dados.planName;
            p.NUM_REGISTRO = patients::takeRegistrationNumber(Trans);
            p.FONE = Dados.phone;
            p.CELULAR = Dados.mobile;
            p.FONES_ANTIGO = Dados.oldPhones;
            Nome_Paciente = nome;
            return DmPacientes->Insere_Altera(false, false, false, false, -1, Dados.doctorCode, QDateTime(), QDate(), p,
                                              &Trans);
        }
        Paciente_Encontrado = cod;
        // The dialog never read this one's row: it showed nothing of his, so
        // each field counts as loaded empty (as his row stores nothing there,
        // when it does), and what the user changed is what was typed over it.
        travaPaciente(cod);
        const db::LoadedRow dele = Le_Paciente(Trans, cod);
        db::LoadedRow achado(kPacientes, {{QStringLiteral("COD"), cod}});
        for (const auto &c : digitados) {
            // A phone's mask left blank is his empty as he stores it; any
            // other empty is the empty text, which a null or blanks still hold.
            const QVariant guardado = dele.loaded(c.first);
            const QString texto = guardado.toString().trimmed();
            achado.load(c.first, futil::blankField(texto) && !texto.isEmpty() ? guardado : QVariant(QString()));
            if (Paciente_Carregado.isChanged(c.first))
                achado.setCurrent(c.first, c.second);
        }
        try {
            m_pacienteGravado = gravaPaciente(achado);
        } catch (const db::ChangedElsewhere &) {
            // Refused, he is the one the dialog shows from now on, as the
            // refusal found him.
            Paciente_Carregado = achado;
            Nome_Carregado = Dados.patientName;
            throw;
        }
    }
    Nome_Paciente = db::firstValue(Trans, QStringLiteral("select nome from pacientes where cod = :c"),
                                   {{QStringLiteral("c"), cod}})
                        .toString();
    return cod;
}

int TAgendamento::resolveConvenio(const TDados_Consulta &Dados)
{
    using Fonte = TDados_Consulta::PlanSource;
    Convenio_Novo = false;
    Nome_Convenio.clear();
    int cod = -1;
    switch (Dados.planSource) {
    case Fonte::Appointment:
        // Left as the appointment was loaded: the plan its row holds now.
        if (Cod_Agenda_Anterior > 0) {
            const QVariant v = db::firstValue(Trans, QStringLiteral("select cod_convenio from agenda where cod_agenda = :k"),
                                              {{QStringLiteral("k"), Cod_Agenda_Anterior}});
            cod = v.isValid() && !v.isNull() ? v.toInt() : -1;
        }
        break;
    case Fonte::Patient: {
        // Left as the patient's row filled it: the plan his row names now.
        // A name no plan bears is no plan: the user typed none.
        const QString nome = db::firstValue(Trans, QStringLiteral("select convenio from pacientes where cod = :k"),
                                            {{QStringLiteral("k"), Dados.planPatient}})
                                 .toString();
        if (!nome.trimmed().isEmpty())
            cod = DmConvenios->Codigo_Convenio(nome, &Trans);
        break;
    }
    case Fonte::Chosen: {
        // The plan the user chose, by its key: renamed, it is still his choice.
        const std::optional<QString> nome = DmConvenios->Nome_Convenio(Dados.planChosen, &Trans);
        if (!nome)
            throw Convenio_Sumiu();
        cod = Dados.planChosen;
        Nome_Convenio = *nome;
        break;
    }
    case Fonte::Typed:
        if (Dados.planName.trimmed().isEmpty())
            return -1;
        cod = DmConvenios->Codigo_Convenio(Dados.planName, &Trans);
        if (cod == -1) {
            // A plan the user typed that nobody has: registered with the booking.
            Convenio_Novo = true;
            Nome_Convenio = Dados.planName;
            return DmConvenios->Insere_Altera(false, false, false, -1, Dados.planName, TDmConvenios::Sem_Nome_Antigo,
                                              &Trans);
        }
        break;
    }
    if (cod >= 0 && Nome_Convenio.isEmpty())
        Nome_Convenio = DmConvenios->Nome_Convenio(cod, &Trans).value_or(QString());
    return cod;
}

int TAgendamento::ocupaHorario(const TDados_Consulta &Dados, int Cod_Situacao)
{
    // The doctor's book is locked until the commit, so the rule below and
    // the write that follows it are one step for every workstation.
    if (Antes_De_Gravar)
        Antes_De_Gravar();
    agenda::lockDoctor(Trans, Dados.doctorCode);
    const agenda::MinuteState minuto = agenda::readMinute(Trans, Dados.doctorCode, Dados.dateTime);
    if (minuto.taken)
        throw Horario_Tomado();
    const agenda::SlotValues v = valores(Dados, Cod_Situacao);
    const int livre = minuto.freeKey;
    if (livre < 0)
        return agenda::insertRow(Trans, v);
    // The free row at that time is taken, only while it is still free.
    const agenda::SeenSlot seLivre{0, Dados.doctorCode, Dados.dateTime};
    if (escreve([&] { return agenda::updateRow(Trans, livre, v, &seLivre); }) == 0)
        throw Horario_Tomado();
    return livre;
}

agenda::SlotValues TAgendamento::valores(const TDados_Consulta &Dados, int Cod_Situacao) const
{
    agenda::SlotValues v = Dados;
    v.patientCode = Cod_Paciente;
    v.planCode = Cod_Convenio;
    v.situationCode = Cod_Situacao;
    // A registered patient's name and phones live in the patient's row.
    if (!Dados.quick) {
        v.patientName.clear();
        v.oldPhones.clear();
        v.phone.clear();
        v.mobile.clear();
    }
    return v;
}

int TAgendamento::escreve(const std::function<int()> &Escrita)
{
    try {
        return Escrita();
    } catch (const db::DbError &e) {
        // Another workstation is writing this very row right now: it is no
        // longer what this dialog loaded.
        if (e.isLockConflict())
            return 0;
        throw;
    }
}

void TAgendamento::log(const QString &Operacao, const TDados_Consulta &Dados)
{
    exec(QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela)"
                        " values (:h, :u, :o, :r, 'AGENDA')"),
         {{QStringLiteral("h"), QDateTime::currentDateTime()},
          {QStringLiteral("u"), Dados.userCode},
          {QStringLiteral("o"), Operacao},
          {QStringLiteral("r"), QStringLiteral("DATA/HOTA: ") + Dados.dateTimeText + QStringLiteral(" - PACIENTE: ") +
                                    Nome_Paciente}});
}

TAgendamento::Resultado TAgendamento::Confirma(Modo_Consulta Modo, bool Reagendar, const TDados_Consulta &Dados,
                                               const std::function<bool()> &Cria_Horario)
{
    if (Modo == Modo_Consulta::Alterar && Cod_Agenda_Anterior <= 0) {
        // No row loaded (the free row opened was let go of): the time typed
        // is booked as a new appointment.
        Modo = Modo_Consulta::Inserir;
        Reagendar = false;
    }
    const bool mover = Modo == Modo_Consulta::Transferir || (Modo == Modo_Consulta::Alterar && Reagendar);
    // Seconds never count: slots are kept to the minute.
    TDados_Consulta d = Dados;
    d.dateTime = agenda::minuteOf(Dados.dateTime);
    // The dialog refuses such values with its messages; nothing reaches the
    // book without a day and a time.
    if (!d.dateTime.isValid() || !d.arrival.isValid())
        throw db::DbError(QStringLiteral("Data ou hora inválida: nada foi gravado."));

    if (!Trans.active())
        Trans.start();
    if (mover) {
        // The question comes before anything is written; the rule is asked
        // again under the doctor's lock below.
        if (agenda::minuteTaken(Trans, d.doctorCode, d.dateTime))
            return Resultado::Horario_Ocupado;
        if (!agenda::minuteHasRow(Trans, d.doctorCode, d.dateTime) && !(Cria_Horario && Cria_Horario()))
            return Resultado::Desistiu;
    }

    Paciente_Novo = Convenio_Novo = false;
    m_pacienteGravado = m_carregadoGravado = false;
    Paciente_Encontrado = 0;
    Paciente_Relido = {};
    db::Savepoint confirma(Trans, QStringLiteral("confirma"));
    const int chaveExames = Chave_Exames();
    // What this dialog loaded: a write to that row holds only while the row
    // still is so.
    const agenda::SeenSlot carregada = Linha_Carregada();
    bool pacienteResolvido = false;
    try {
        Nome_Paciente = d.patientName;
        Cod_Convenio = resolveConvenio(d);
        // A plan the user chose or typed is, for the patient, the plan's name
        // as stored now; one the dialog filled and he left alone is no
        // change of his.
        TDados_Consulta doPaciente = d;
        if (d.planSource == TDados_Consulta::PlanSource::Typed || d.planSource == TDados_Consulta::PlanSource::Chosen)
            doPaciente.planName = Nome_Convenio;
        Cod_Paciente = d.quick ? -3 : resolvePaciente(doPaciente);
        pacienteResolvido = true;

        QString operacao;
        if (Modo == Modo_Consulta::Inserir) {
            Codigo_Registro = ocupaHorario(d, d.situationCode);
            agenda::moveExams(Trans, chaveExames, Codigo_Registro);
            operacao = QStringLiteral("INSERÇÃO");
        } else if (!mover) {
            // A free or reserved slot opened with "Abrir" is being booked.
            const bool reivindica = Paciente_Anterior == 0 || Paciente_Anterior == -2;
            const bool muda = d.doctorCode != Cod_Medico_Anterior || d.dateTime != agenda::minuteOf(Data_Anterior);
            if (Antes_De_Gravar)
                Antes_De_Gravar();
            if (reivindica || muda) {
                agenda::lockDoctor(Trans, d.doctorCode);
                // The free row opened is no longer this dialog's to take.
                if (reivindica && !agenda::rowHolds(Trans, Codigo_Registro, carregada))
                    throw Linha_Perdida{agenda::minuteTaken(Trans, d.doctorCode, d.dateTime)};
                if (agenda::minuteTaken(Trans, d.doctorCode, d.dateTime, Codigo_Registro))
                    throw Horario_Tomado();
            }
            if (muda) {
                // The row moves to the new time: a free row already there
                // gives way, so the time keeps one row.
                for (int livre; (livre = agenda::freeRow(Trans, d.doctorCode, d.dateTime, Codigo_Registro)) > 0;) {
                    const agenda::SeenSlot seLivre{0, d.doctorCode, d.dateTime};
                    if (escreve([&] { return agenda::deleteRow(Trans, livre, &seLivre); }) == 0)
                        throw Horario_Tomado();
                }
            }
            if (escreve([&] { return agenda::updateRow(Trans, Codigo_Registro, valores(d, d.situationCode), &carregada); }) == 0) {
                // A free row that now holds a patient (or whose time does) is
                // a time taken; one deleted or moved is a changed row.
                if (reivindica && agenda::minuteTaken(Trans, Cod_Medico_Anterior, Data_Anterior))
                    throw Horario_Tomado();
                linhaAlterada();
            }
            operacao = QStringLiteral("ALTERAÇÃO");
        } else {
            const int origem = Cod_Agenda_Anterior;
            Codigo_Registro = ocupaHorario(d, Reagendar ? 0 : d.situationCode);
            agenda::moveExams(Trans, origem, Codigo_Registro);
            if (Reagendar) {
                // The source keeps its patient and a copy of the exams, marked
                // as rescheduled; a free slot one hour later takes its place,
                // unless that time already has a row.
                agenda::copyExams(Trans, Codigo_Registro, origem);
                if (escreve([&] { return agenda::setSituation(Trans, origem, d.situationCode, &carregada); }) == 0)
                    linhaAlterada();
                const QDateTime depois = Data_Anterior.addSecs(3600);
                if (!agenda::minuteHasRow(Trans, Cod_Medico_Anterior, depois)) {
                    agenda::SlotValues livre = agenda::SlotValues::freeSlot(Cod_Medico_Anterior, depois);
                    livre.arrival = QDateTime(Data_Anterior.date(), QTime(0, 0));
                    agenda::insertRow(Trans, livre);
                }
            } else if (escreve([&] { return agenda::releaseRow(Trans, origem, carregada); }) == 0) {
                linhaAlterada();
            }
            operacao = QStringLiteral("TRANSF");
        }
        log(operacao, d);
        Trans.commit();
        confirma.release();
        // The exams are the appointment's now, and the list closed with the commit.
        m_exames.clear();
        m_incluidos.clear();
    } catch (const Linha_Perdida &perdida) {
        // Another workstation booked, moved or deleted the free (or reserved)
        // row: the user is told, for the time he typed when it is taken, and
        // the dialog lets go of the row, so that his next confirm books the
        // time then typed as a new appointment.
        confirma.rollback();
        soltaLinha();
        return perdida.tomada ? Resultado::Horario_Ocupado : Resultado::Alterado;
    } catch (const Horario_Tomado &) {
        confirma.rollback();
        Codigo_Registro = Cod_Agenda_Anterior;
        return Resultado::Horario_Ocupado;
    } catch (const Homonimos_Encontrados &) {
        confirma.rollback();
        Codigo_Registro = Cod_Agenda_Anterior;
        return Resultado::Homonimos;
    } catch (const Convenio_Sumiu &) {
        confirma.rollback();
        Codigo_Registro = Cod_Agenda_Anterior;
        return Resultado::Convenio_Alterado;
    } catch (const db::ChangedElsewhere &) {
        confirma.rollback();
        Codigo_Registro = Cod_Agenda_Anterior;
        // The patient's refusal goes on to the dialog, which shows what is
        // stored beside what was typed; the row's is a result.
        if (!pacienteResolvido)
            throw;
        return Resultado::Alterado;
    } catch (...) {
        // The guard rolls back to the savepoint as the error leaves.
        Codigo_Registro = Cod_Agenda_Anterior;
        throw;
    }
    // What follows the registers' own writes once they are committed.
    if (Paciente_Novo && DmPacientes)
        DmPacientes->Apos_Gravar(false, false, false, d.patientName);
    if (m_carregadoGravado)
        Paciente_Carregado.written(db::LoadedRow::Intent::Deliberate);
    // A plan written to the patient reaches the other workstations' patient
    // lookups as a timed save's does; the audit row is the appointment's.
    if (m_pacienteGravado && DmPacientes)
        DmPacientes->Apos_Gravar(true, false, true, Nome_Paciente);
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
