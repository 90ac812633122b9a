/*
 * Keeps a second database connection, to Vorn's database, and sends patients and report headers to
 * it. The constructor builds every statement once: reads run on the read-only Trans, and writes
 * run on Trans_Up. Configura sets the path, user and password, and Conecta opens the link;
 * DbBeforeConnect hands the path to the database just before each connect. Every write goes
 * through Escrita, which runs one step through db::commitOrRollback on Trans_Up and turns any
 * engine failure into an EVornError worded by the program. insere_altera_laudo calls medico and
 * get_num_exame_sequencial inside its own step, and Abre_Visualizador starts the separate viewer
 * process on a report code.
 */
#include "patients/dmvorn.h"
#include "core/shell/dmdb.h"
#include "core/session/sessao.h"
#include "platform/db/dberror.h"
#include "platform/os/process.h"
#include "platform/ui/messages.h"
#include <QDate>
#include <QFile>
#include "platform/db/unitofwork.h"

// The single shared instance; the destructor resets it only when it still points at the object
// being destroyed.
TDmVorn *DmVorn = nullptr;

// Db is declared before Trans and Trans_Up in the class, so it is already built when both
// transactions take its address.
TDmVorn::TDmVorn(QObject *parent) : QObject(parent), Trans(&Db), Trans_Up(&Db)
{
    setObjectName(QStringLiteral("DmVorn"));
    // These are defaults only; Configura replaces the user and password from the configuration
    // lines.
    Db.setUserName(QString::fromLatin1(DefaultUser));
    Db.setPassword(QString::fromLatin1(TDmDB::DefaultPassword));
    Db.setCharset(QStringLiteral("ISO8859_1"));
    Db.setSqlDialect(1);
    // The hook runs before every connect, so a Caminho_Base changed by Configura after
    // construction is used on the next open.
    Db.beforeConnect = [this](db::Database &d) { DbBeforeConnect(d); };
    // With nowait, a row locked by another workstation fails at once instead of blocking, and
    // Escrita reports that case as its own message.
    const QStringList params{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    Trans.setParams(params);
    Trans.setReadOnly(true);
    Trans_Up.setParams(params);

    // Names a query, binds it to one of the two transactions and sets its SQL, so each statement
    // below is one call.
    auto define = [](db::Query &q, db::Transaction *tr, const char *nome, const QStringList &linhas) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(tr);
        q.setSqlLines(linhas);
    };
    // A trivial read whose only job is to prove, in Conecta, that the server really answers.
    define(Qy_conexao, &Trans, "Qy_conexao", {QStringLiteral("select current_timestamp from rdb$database")});

    // The seventeen text columns, the registration number and the birth date,
    // the same on insert and update. Keys come back from the insert itself:
    // a homonym saved meanwhile by another workstation is never taken for ours.
    const QStringList texto{QStringLiteral("NOME"), QStringLiteral("ENDERECO"), QStringLiteral("BAIRRO"),
                            QStringLiteral("CIDADE"), QStringLiteral("ESTADO"), QStringLiteral("CEP"),
                            QStringLiteral("FONES"), QStringLiteral("ESTADO_CIVIL"), QStringLiteral("PROFISSAO"),
                            QStringLiteral("COR"), QStringLiteral("CONVENIO"), QStringLiteral("MATRICULA_CONVENIO"),
                            QStringLiteral("NATURALDE"), QStringLiteral("SEXO"), QStringLiteral("EMAIL"),
                            QStringLiteral("OBS"), QStringLiteral("MARCADO")};
    // Worked example: colunas ends up as NUM_REGISTRO, the 17 text columns and DATA_NASC (19
    // entries), and valores holds :num_registro, :nome … :data_nasc in the same order. The
    // parameter names are the lowered column names, which the parameter list in
    // insere_altera_paciente relies on.
    QStringList colunas{QStringLiteral("NUM_REGISTRO")}, valores{QStringLiteral(":num_registro")}, sets;
    for (const QString &c : texto) {
        colunas << c;
        valores << QLatin1Char(':') + c.toLower();
    }
    colunas << QStringLiteral("DATA_NASC");
    valores << QStringLiteral(":data_nasc");
    // Both lists are built in step, so index i pairs a column with its own parameter, e.g. "NOME =
    // :nome".
    for (int i = 0; i < colunas.size(); ++i)
        sets << colunas[i] + QStringLiteral(" = ") + valores[i];
    // Each insert stamps ULTIMA_ALTERACAO and TRANSMITIR itself, and returning COD gives the new
    // key without a second select.
    define(Qy_ins_paciente, &Trans_Up, "Qy_ins_paciente",
           {QStringLiteral("insert into PACIENTES (ULTIMA_ALTERACAO, TRANSMITIR, ") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("values (current_timestamp, 'S', ") + valores.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("returning COD")});
    define(Qy_up_paciente, &Trans_Up, "Qy_up_paciente",
           {QStringLiteral("update PACIENTES set ULTIMA_ALTERACAO = current_timestamp, TRANSMITIR = 'S',"),
            sets.join(QStringLiteral(", ")), QStringLiteral("where COD = :cod")});

    // Columns this program does not manage get fixed constants: model -1, requesting doctor 0,
    // zero values and empty texts.
    define(Qy_ins_laudo, &Trans_Up, "Qy_ins_laudo",
           {QStringLiteral("insert into LAUDOS (ULTIMA_ALTERACAO, NUM_EXAME, EXAME, COD_MEDICO, COD_PACIENTE, DATA, HORA,"
                           " CONVENIO, TRANSMITIR, COD_MODELO, COD_MEDICO_REQUISITANTE, VALOR_CONVENIO, VALOR_PACIENTE,"
                           " ANESTESISTA, APARELHO, INDICACAO_CLINICA, PREPARO, LAUDO, MEDICACAO, ANOTACOES, OBS,"
                           " MATRICULA_CONVENIO)"),
            QStringLiteral("values (current_timestamp, :num_exame, :exame, :cod_medico, :cod_paciente, :data, :hora,"
                           " :convenio, 'S', -1, 0, 0, 0, '', '', '', '', '', '', '', '', '')"),
            QStringLiteral("returning COD")});
    // The update leaves NUM_EXAME alone, so an exam keeps its number across edits.
    define(Qy_up_laudo, &Trans_Up, "Qy_up_laudo",
           {QStringLiteral("update LAUDOS set ULTIMA_ALTERACAO = current_timestamp, EXAME = :exame,"
                           " COD_MEDICO = :cod_medico, COD_PACIENTE = :cod_paciente, DATA = :data, HORA = :hora,"
                           " CONVENIO = :convenio, TRANSMITIR = 'S'"),
            QStringLiteral("where COD = :cod")});

    // Numbers of one to eight digits only: longer or non-numeric numbers are
    // Vorn's business, and an empty one would make the cast fail.
    define(Qy_get_num_exame_sequencial, &Trans_Up, "Qy_get_num_exame_sequencial",
           {QStringLiteral("select max(cast(NUM_EXAME as integer)) + 1 as NUM_EXAME"),
            QStringLiteral("from LAUDOS"),
            QStringLiteral("where NUM_EXAME similar to '[0-9]{1,8}'")});
    define(Qy_get_medico, &Trans, "Qy_get_medico", {QStringLiteral("select COD from MEDICOS where CRM = :crm")});
    define(Qy_del_laudo, &Trans_Up, "Qy_del_laudo", {QStringLiteral("delete from LAUDOS where COD = :cod")});
}

TDmVorn::~TDmVorn()
{
    // Another instance may have replaced the global meanwhile; that one is left untouched.
    if (DmVorn == this)
        DmVorn = nullptr;
    // Close can throw on a broken link; forceClose then drops it, so no exception leaves the
    // destructor.
    try {
        Db.close();
    } catch (const db::DbError &) {
        Db.forceClose();
    }
}

void TDmVorn::DbBeforeConnect(db::Database &database) { database.setDatabaseName(Caminho_Base); }

void TDmVorn::Configura(const QStringList &Linhas, const QString &Senha_Principal)
{
    // value() gives an empty string for a missing line, so a one-line file yields the default user
    // and fallback password.
    Caminho_Base = Linhas.value(0).trimmed();
    const QString usuario = Linhas.value(1).trimmed();
    // Unlike the path and user, the password is not trimmed, so spaces in it are kept.
    const QString senha = Linhas.value(2);
    Db.setUserName(usuario.isEmpty() ? QString::fromLatin1(DefaultUser) : usuario);
    // Precedence: Vorn's own password, then the practice's, then the default. For example, lines
    // {path, "", ""} with Senha_Principal "x" give user sysdba and password "x".
    Db.setPassword(!senha.isEmpty() ? senha
                                    : !Senha_Principal.isEmpty() ? Senha_Principal
                                                                 : QString::fromLatin1(TDmDB::DefaultPassword));
}

bool TDmVorn::Conecta()
{
    // Cleared first, so Motivo_Falha() is empty after a success.
    m_motivoFalha.clear();
    try {
        // Opens only when disconnected, so this also reconnects after an earlier forceClose.
        if (!Db.connected())
            Db.open();
        // The probe runs even on an open connection, so a link that died silently is caught here
        // rather than in the next write.
        Qy_conexao.close();
        Qy_conexao.open();
        Qy_conexao.close();
        return true;
    } catch (const db::DbError &e) {
        // Vorn's database is not the practice's: its failure, a lost
        // connection included, is no reason to reconnect the practice. The
        // caller tells the user why, in the program's words; the log has the
        // engine's.
        qWarning("Vorn, connecting: %s", qPrintable(e.logText()));
        m_motivoFalha = e.message();
        // Leaving Db fully closed means the next Conecta starts from a fresh open.
        Db.forceClose();
        return false;
    }
}

template <typename F>
auto TDmVorn::Escrita(const char *Operacao, const QString &Acao, F passo) -> decltype(passo())
{
    // Default-constructed, and returned only when the step finished without a throw.
    decltype(passo()) resultado{};
    try {
        // The lambda writes into resultado by reference, because commitOrRollback takes a step
        // with no return value.
        db::commitOrRollback(Trans_Up, true, "sibling database write failed", [&] { resultado = passo(); });
    } catch (const db::DbError &e) {
        // The user reads the program's words; what Vorn's engine said goes
        // to the log.
        qWarning("Vorn, %s: %s", Operacao, qPrintable(e.logText()));
        // Checked in this order: a lost connection first, then a nowait lock conflict, and
        // otherwise a refusal naming Acao.
        if (e.isConnectionLost())
            throw EVornError(QStringLiteral("A conexão com o Vorn foi perdida."));
        if (e.isLockConflict())
            throw EVornError(QStringLiteral("O registro do Vorn está sendo gravado em outro computador."));
        throw EVornError(QStringLiteral("O Vorn recusou %1.").arg(Acao));
    }
    return resultado;
}

int TDmVorn::insere_altera_paciente(int Codigo, const QString &Num_Registro, const QString &Nome,
                                    const QString &Endereco, const QString &Bairro, const QString &Cidade,
                                    const QString &Estado, const QString &CEP, const QString &Fones,
                                    const QString &Estado_Civil, const QString &Profissao, const QString &Cor,
                                    const QString &Convenio, const QString &Matricula_Convenio,
                                    const QString &Naturalde, const QString &Sexo, const QString &Data_Nasc,
                                    const QString &Email, const QString &Obs, const QString &Marcado)
{
    bool ok = false;
    // Trimmed before parsing: " 123 " gives 123, while "12a" throws here, before anything touches
    // the database.
    const int numRegistro = Num_Registro.trimmed().toInt(&ok);
    if (!ok)
        throw EVornError(QStringLiteral("O número de registro \"%1\" do paciente não é um número.").arg(Num_Registro));
    // An empty or malformed date gives an invalid QDate, which is sent as NULL below.
    const QDate nascimento = QDate::fromString(Data_Nasc.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QList<QPair<QString, QString>> textos{
        {QStringLiteral("nome"), Nome}, {QStringLiteral("endereco"), Endereco}, {QStringLiteral("bairro"), Bairro},
        {QStringLiteral("cidade"), Cidade}, {QStringLiteral("estado"), Estado}, {QStringLiteral("cep"), CEP},
        {QStringLiteral("fones"), Fones}, {QStringLiteral("estado_civil"), Estado_Civil},
        {QStringLiteral("profissao"), Profissao}, {QStringLiteral("cor"), Cor}, {QStringLiteral("convenio"), Convenio},
        {QStringLiteral("matricula_convenio"), Matricula_Convenio}, {QStringLiteral("naturalde"), Naturalde},
        {QStringLiteral("sexo"), Sexo}, {QStringLiteral("email"), Email}, {QStringLiteral("obs"), Obs},
        {QStringLiteral("marcado"), Marcado}};
    // Shared by the update and the insert, so both send the same 19 values.
    auto preenche = [&](db::Query &q) {
        q.close();
        q.setParam(QStringLiteral("num_registro"), numRegistro);
        for (const auto &t : textos)
            q.setParam(t.first, t.second);
        q.setParam(QStringLiteral("data_nasc"), nascimento.isValid() ? QVariant(nascimento) : QVariant());
    };
    return Escrita("insere_altera_paciente", QStringLiteral("o cadastro do paciente"), [&]() -> int {
        // -1 means a patient Vorn has never received; any other code tries the update first.
        if (Codigo != -1) {
            preenche(Qy_up_paciente);
            Qy_up_paciente.setParam(QStringLiteral("cod"), Codigo);
            Qy_up_paciente.execSql();
            // A patient Vorn no longer holds is sent again, so the reports
            // that follow never point at nobody.
            if (Qy_up_paciente.rowsAffected() > 0)
                return Codigo;
        }
        preenche(Qy_ins_paciente);
        Qy_ins_paciente.execSql();
        // The key comes from the insert's returning clause.
        const int novo = Qy_ins_paciente.field(QStringLiteral("COD")).asInteger();
        Qy_ins_paciente.close();
        return novo;
    });
}

int TDmVorn::medico(const QString &CRM)
{
    Qy_get_medico.close();
    Qy_get_medico.setParam(QStringLiteral("crm"), CRM);
    Qy_get_medico.open();
    // 0 when no doctor has that CRM; the header is then sent with doctor 0.
    const int cod = Qy_get_medico.isEmpty() ? 0 : Qy_get_medico.field(QStringLiteral("COD")).asInteger();
    Qy_get_medico.close();
    return cod;
}

QString TDmVorn::get_num_exame_sequencial()
{
    // Runs inside the caller's step; its failure is the caller's failure
    // (never a silent "0" that would repeat exam number 0).
    Qy_get_num_exame_sequencial.close();
    Qy_get_num_exame_sequencial.open();
    const db::Field f = Qy_get_num_exame_sequencial.field(QStringLiteral("NUM_EXAME"));
    // No qualifying number gives NULL, so "0"; a highest number of 41 gives "42". asLargeInt holds
    // the eight-digit range.
    const QString numero = f.isNull() ? QStringLiteral("0") : QString::number(f.asLargeInt());
    Qy_get_num_exame_sequencial.close();
    return numero;
}

int TDmVorn::insere_altera_laudo(int Codigo, const QString &CRM, int Cod_Paciente, const QDateTime &Data,
                                 const QString &Hora, const QString &Exame, const QString &Convenio)
{
    return Escrita("insere_altera_laudo", QStringLiteral("o cadastro do laudo"), [&]() -> int {
        // Looked up inside the step, so a failure here rolls back the whole write like any other.
        const int codMedico = medico(CRM);
        auto preenche = [&](db::Query &q) {
            q.close();
            q.setParam(QStringLiteral("cod_medico"), codMedico);
            q.setParam(QStringLiteral("cod_paciente"), Cod_Paciente);
            q.setParam(QStringLiteral("data"), Data.isValid() ? QVariant(Data) : QVariant());
            q.setParam(QStringLiteral("hora"), Hora);
            q.setParam(QStringLiteral("exame"), Exame);
            q.setParam(QStringLiteral("convenio"), Convenio);
        };
        if (Codigo != -1) {
            preenche(Qy_up_laudo);
            Qy_up_laudo.setParam(QStringLiteral("cod"), Codigo);
            Qy_up_laudo.execSql();
            // A header deleted in Vorn meanwhile is made again instead of
            // reporting an update that changed nothing.
            if (Qy_up_laudo.rowsAffected() > 0)
                return Codigo;
        }
        preenche(Qy_ins_laudo);
        // Computed on Trans_Up just before the insert, in the same transaction as the insert.
        Qy_ins_laudo.setParam(QStringLiteral("num_exame"), get_num_exame_sequencial());
        Qy_ins_laudo.execSql();
        const int novo = Qy_ins_laudo.field(QStringLiteral("COD")).asInteger();
        Qy_ins_laudo.close();
        return novo;
    });
}

void TDmVorn::del_laudo(int Codigo)
{
    // The row count is dropped: deleting a code Vorn does not hold is not an error.
    Escrita("del_laudo", QStringLiteral("a exclusão do laudo"), [&]() -> int {
        Qy_del_laudo.close();
        Qy_del_laudo.setParam(QStringLiteral("cod"), Codigo);
        Qy_del_laudo.execSql();
        return Qy_del_laudo.rowsAffected();
    });
}

bool TDmVorn::Abre_Visualizador(int Cod_Vorn)
{
    // The viewer is looked up by file name through Session::Arquivo_Programa.
    const QString programa = Session::Arquivo_Programa(QString::fromLatin1(Visualizador));
    if (!QFile::exists(programa)) {
        ui::Messages::show(QStringLiteral("Visualizador de laudos não encontrado."), ui::MsgType::Custom, ui::BtnOk);
        return false;
    }
    // An argument list, never a shell: the code is the only argument.
    if (!os::startDetached(programa, {QString::number(Cod_Vorn)}, Session::Pasta_Programa())) {
        ui::Messages::show(QStringLiteral("Não foi possível iniciar o visualizador de laudos."), ui::MsgType::Custom,
                           ui::BtnOk);
        return false;
    }
    return true;
}
