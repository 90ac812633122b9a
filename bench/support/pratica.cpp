/*
 * Fills a practice database with doctors, patients and health plans in a few statements run inside
 * the engine. It then builds the program's data modules and patient list frame over that database,
 * as a logged-in administrator would have them. Programa creates each module and points the
 * module's global at it, so program code that reaches modules through those globals finds these;
 * the unique pointers destroy the modules with Programa. listCountLines rewrites the list
 * statement into the statement that counts its rows.
 */
#include "bench/support/pratica.h"

#include "clinical/dmexames.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/frpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"
#include <QFileInfo>

namespace bench {

void preenchePacientes(db::Database &d, int pacientes, const QString &nome)
{
    // The doctors go in first so the block below can find the lowest code among users with
    // descricao 'M'.
    for (const char *medico : {"DR ANTONIO", "DRA BEATRIZ", "DR CARLOS"})
        d.executeImmediate(QStringLiteral("insert into usuarios (nome, descricao) values ('%1', 'M')").arg(QLatin1String(medico)));
    // Without a given expression, the first name is chosen by i*7 mod 11 and the surname by i*13
    // mod 17, followed by the number padded to six digits. For i = 2: 14 mod 11 = 3 gives JOAO, 26
    // mod 17 = 9 gives GOMES, so the name is JOAO GOMES 000002.
    const QString nomes =
        !nome.isEmpty()
            ? nome
            : QStringLiteral(
                  "trim(decode(mod(:i * 7, 11), 0, 'ANA', 1, 'JOSE', 2, 'MARIA', 3, 'JOAO', 4, 'ANTONIO', 5, 'FRANCISCA',"
                  "  6, 'CARLOS', 7, 'PAULO', 8, 'LUCAS', 9, 'LUIZ', 10, 'JULIANA')) || ' ' ||"
                  " trim(decode(mod(:i * 13, 17), 0, 'SILVA', 1, 'SANTOS', 2, 'OLIVEIRA', 3, 'SOUZA', 4, 'RODRIGUES', 5, 'FERREIRA',"
                  "  6, 'ALVES', 7, 'PEREIRA', 8, 'LIMA', 9, 'GOMES', 10, 'COSTA', 11, 'RIBEIRO', 12, 'MARTINS', 13, 'CARVALHO',"
                  "  14, 'ALMEIDA', 15, 'LOPES', 16, 'SOARES')) || ' ' || lpad(:i, 6, '0')");
    // One execute block inserts every patient inside the engine, with no round trip per row. The
    // doctor is :m + i mod 3, which takes the three doctors just added to have consecutive codes
    // starting at :m. Birth dates step one day per patient from 1930-01-01 and repeat every 30000
    // patients. i mod 10 = 0 selects CAMPINAS and i mod 10 = 3 selects the black list.
    d.executeImmediate(QStringLiteral(
                           "execute block as declare i integer = 0; declare m integer; begin"
                           " select min(cod_usuario) from usuarios where descricao = 'M' into :m;"
                           " while (i < %1) do begin"
                           "  insert into PACIENTES (NOME, CONVENIO, FONE, CELULAR, NUM_REGISTRO, CIDADE, BAIRRO, ENDERECO, EMAIL,"
                           "   COD_MEDICO, DATA_NASC, LISTA_NEGRA)"
                           "  values (%2,"
                           "   'PLANO ' || mod(:i, 20), '(11)12345678', '(11)99998888', :i,"
                           "   case when mod(:i, 10) = 0 then 'CAMPINAS' else 'SAO PAULO' end, 'CENTRO', 'RUA DAS FLORES ' || :i,"
                           "   'paciente' || :i || '@exemplo.com', :m + mod(:i, 3), dateadd(mod(:i, 30000) day to date '1930-01-01'),"
                           "   case when mod(:i, 10) = 3 then 'S' else 'N' end);"
                           "  i = i + 1; end end")
                           .arg(pacientes)
                           .arg(nomes));
    // The twenty plans match the 'PLANO ' || mod(i, 20) written on each patient, so every
    // patient's plan exists.
    d.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 20) do begin"
        " insert into CONVENIOS (CONVENIO) values ('PLANO ' || :i); i = i + 1; end end"));
    // Recomputes the selectivity of each index on the two tables after the bulk insert, so the
    // indexes no longer carry the figures of the empty tables. rdb$ names are padded with blanks,
    // hence the trim before building the statement.
    d.executeImmediate(QStringLiteral(
        "execute block as declare n varchar(63); begin"
        " for select trim(rdb$index_name) from rdb$indices where rdb$relation_name in ('PACIENTES', 'USUARIOS')"
        "  into :n do execute statement 'set statistics index ' || :n; end"));
}

QStringList listCountLines(const QStringList &listLines)
{
    // Lines before Lista_Colunas, and those from Lista_Ordem on, are dropped, and the column line
    // becomes "select cod". The rest is wrapped as a derived table for count(1). listLines must
    // have at least Lista_Ordem lines.
    QStringList lines{QStringLiteral("select count(1) from"), QStringLiteral("(")};
    for (int i = TDmPacientes::Lista_Colunas; i < TDmPacientes::Lista_Ordem; ++i)
        lines << (i == TDmPacientes::Lista_Colunas ? QStringLiteral("select cod") : listLines.at(i).trimmed());
    lines << QStringLiteral(")");
    return lines;
}

Programa::Programa(const QString &base)
{
    // Each module's global is set right after the module is made, before the next module's
    // constructor runs.
    dm = std::make_unique<TDmDB>();
    DmDB = dm.get();
    dm->Caminho_Base = base;
    util = std::make_unique<TFUtil>();
    FUtil = util.get();
    usuarios = std::make_unique<TDmUsuarios>();
    DmUsuarios = usuarios.get();
    opcoes = std::make_unique<TDmOpcoes>();
    DmOpcoes = opcoes.get();
    logs = std::make_unique<TDmLogs>();
    DmLogs = logs.get();
    exames = std::make_unique<TDmExames>();
    DmExames = exames.get();
    pacientes = std::make_unique<TDmPacientes>();
    DmPacientes = pacientes.get();
    convenios = std::make_unique<TDmConvenios>();
    DmConvenios = convenios.get();
    principal = std::make_unique<TFPrincipal>();
    // Configuracao is the database path, an empty second entry, and the database's folder with a
    // trailing slash as the data folder; /tmp/x/base.fdb gives /tmp/x/.
    session().Configuracao = QStringList{base, QString(), QFileInfo(base).absolutePath() + QLatin1Char('/')};
    session().Usuario_Logado.Administrador = true;
    // Every message the program would show is answered No without a dialog, so a benchmark never
    // waits on a question.
    ui::Messages::setResponder([](const ui::ShownMessage &) { return ui::ModalResult::No; });
    DmConvenios->Qy_Convenios.open();
    // Made last, after the session is set and the plans' query is open, and parented to the main
    // window, so it is destroyed with principal.
    frame = new TFrPacientes(principal.get());
    FrPacientes = frame;
}

Programa::~Programa() = default;

int Programa::primeiroMedico()
{
    // Reads through the TDmDB's own transaction, as the program's queries do.
    db::Query m(&dm->Trans);
    m.setSql(QStringLiteral("select min(cod_usuario) from usuarios where descricao = 'M'"));
    m.open();
    return m.field(0).asInteger();
}

} // namespace bench
