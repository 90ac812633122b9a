/*
 * Sets up and runs the patient data module: the patient list, the name-box lookups, the start-up
 * birthday and reminder queries, the form's dependent rows, print placeholders and doctor reports.
 * The constructor binds each query to one of three transactions. Reads use DmDB->Trans, patient
 * writes and flags use Trans_Up, and the form's procedures, reminders, attachments and test values
 * use Trans_Exames_Pacientes, which holds them until Confirma_Pendentes or Desfaz_Pendentes. The
 * writers set m_lookup_alterado and Apos_Gravar consumes it to decide between stamping the lookups
 * and reopening this workstation's combos. The two file lists record which files to delete after a
 * commit and which after a rollback.
 */
#include "patients/dmpacientes.h"
#include "patients/registro_paciente.h"
#include "core/session/sessao.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/futil/telefone.h"
#include "core/shell/dmdb.h"
#include "core/users/dmlogs.h"
#include "platform/db/dberror.h"
#include "patients/nome_paciente.h"
#include "platform/ui/typeahead.h"
#include <QComboBox>
#include <algorithm>
#include <optional>
#include <utility>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <stdexcept>
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"

// The single module instance; the destructor clears it only when it still points at that instance,
// and the Busca_Pacientes callbacks test it before each use.
TDmPacientes *DmPacientes = nullptr;

// Each of these 16 history names gives two patient columns, A_ and B_ plus the name.
// colunasPaciente and Colunas_Paciente both walk this array, so the insert's parameters and the
// values given to it come from the same list.
const std::array<const char *, 16> TDmPacientes::Antecedentes = {
    "PAI",  "MAE",     "IRMAOS", "CONJUGE",   "FILHOS", "DIABETES", "CANCER",      "ALERGIA",
    "PSICOPATIA", "TUBERCULOSE", "FUMO", "ALCOOL", "OPERACOES", "HAS", "TRANSFUSOES", "DOENCA_RENAL"};

namespace {

// Converts the accented log words in Apos_Gravar from UTF-8.
QString L(const char *s) { return QString::fromUtf8(s); }

// Sets a field's display metadata. A null text keeps the current label, and a zero width or null
// format leaves those untouched. Visibility is always written and defaults to shown.
void rotulo(db::Query &q, const char *campo, const char *texto, bool visivel = true, int largura = 0,
            const char *formato = nullptr)
{
    db::FieldMeta &m = q.fieldMeta(QString::fromLatin1(campo));
    if (texto)
        m.displayLabel = QString::fromUtf8(texto);
    m.visible = visivel;
    if (largura)
        m.displayWidth = largura;
    if (formato)
        m.displayFormat = QString::fromLatin1(formato);
}

void oculto(db::Query &q, const char *campo) { q.fieldMeta(QString::fromLatin1(campo)).visible = false; }

// The patient columns the writer names, in the writer's order.
const char *const kColunas[] = {"CEP",      "FONES_ANTIGO", "FONE",       "CELULAR",     "ESTADO_CIVIL",
                                "NOME",     "PROFISSAO",    "NATURALDE",  "ENDERECO",    "CONVENIO",
                                "MATRICULA_CONVENIO", "ACOMODACAO", "INDICACAO", "BAIRRO", "NUM_REGISTRO",
                                "CIDADE",   "EMAIL",        "ESTADO",     "RG",          "CPF",
                                "SEXO",     "COR",          "TIPO_SANGUINEO", "LISTA_NEGRA", "LISTA_NEGRA_OBS"};

// Lists the insert's columns: the doctor, birth date and validity first, then the 25 of kColunas,
// then 16 A_ and 16 B_ columns, 60 in all. The insert binds each one as a parameter of the same
// name.
QStringList colunasPaciente()
{
    QStringList c{QStringLiteral("COD_MEDICO"), QStringLiteral("DATA_NASC"), QStringLiteral("VALIDADE")};
    for (const char *n : kColunas)
        c << QString::fromLatin1(n);
    for (const char *a : TDmPacientes::Antecedentes)
        c << QStringLiteral("A_") + QString::fromLatin1(a);
    for (const char *a : TDmPacientes::Antecedentes)
        c << QStringLiteral("B_") + QString::fromLatin1(a);
    return c;
}

// Arquivo_Anexo appends "arquivos/" straight after this folder and adds no separator of its own.
QString pastaDados() { return session().Pasta_Dados(); }

// The procedures of a manual entry and of the appointments, as the form
// chooses them.
const QStringList kListaExames = {
    QStringLiteral("SELECT ep.COD, ep.DATA, e.nome as exame, -1 as cod_vorn, cast('CAD MANUAL' as varchar(15)) as origem, u.nome as medico, ep.faturado"),
    QStringLiteral("FROM EXAMES_PACIENTES ep, exames e, usuarios u"),
    QStringLiteral("where ep.cod_exame=e.cod_exame"),
    QStringLiteral("and ep.cod_medico = u.cod_usuario"),
    QStringLiteral("and ep.cod_paciente=:cod_paciente"),
    QString(),
    QStringLiteral("union all"),
    QString(),
    QStringLiteral("select a.cod_agenda as cod, a.data, e.nome as exame, ae.cod_vorn, cast('AGENDA' as varchar(15)) as origem, u.nome as medico, '' as faturado"),
    QStringLiteral("from agenda a, exames e, agenda_exames ae, usuarios u"),
    QStringLiteral("where a.cod_agenda = ae.cod_agenda"),
    QStringLiteral("and ae.cod_exame = e.cod_exame"),
    QStringLiteral("and a.cod_medico = u.cod_usuario"),
    QStringLiteral("and a.cod_paciente=:cod_paciente and a.cod_paciente > 0"),
    QString(),
    QStringLiteral("order by 2 desc"),
};

} // namespace

// Members that are never rebound keep the transaction set here. With no DmDB, the reads and writes
// get null transactions and the pending one has no database.
TDmPacientes::TDmPacientes(QObject *parent)
    : QObject(parent), Trans_Exames_Pacientes(DmDB ? &DmDB->Db : nullptr), Ds_Lista(&Qy_Lista),
      Ds_Pacientes(&Qy_Pacientes), Ds_niver(&Qy_niver), Ds_lembretes(&Qy_lembretes), Ds_Lista_Exame(&Qy_Lista_Exames),
      Ds_lista_lembretes(&Qy_lista_lembretes), Ds_arquivos(&Qy_arquivos), Ds_imp_modelo(&qy_imp_modelo),
      Ds_imp_modelo1(&qy_imp_modelo1)
{
    setObjectName(QStringLiteral("DmPacientes"));
    // read_committed with rec_version reads the latest committed version of a row, and nowait
    // makes a lock conflict fail at once instead of waiting for the other workstation.
    Trans_Exames_Pacientes.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    db::Transaction *up = DmDB ? &DmDB->Trans_Up : nullptr;
    db::Transaction *pend = &Trans_Exames_Pacientes;
    // Gives a query its name and its transaction in one step.
    auto nomeia = [](db::Query &q, const char *nome, db::Transaction *tr) {
        q.setName(QString::fromLatin1(nome));
        q.setTransaction(tr);
    };

    // ---- the list
    nomeia(Qy_Lista, "Qy_Lista", trans);
    // The list frame chooses the order line per search; the statement takes
    // the form that suits it as it opens (Forma_Lista). The seed rows are
    // left out row by row: through the key's index the engine would first
    // read the keys of the whole practice.
    Qy_Lista.setSqlLines({
        QString(),
        QString(),
        QStringLiteral("from PACIENTES p"),
        QStringLiteral("where p.cod + 0 > 0"),
        QString(),
        QString(),
        Ordem_Nome,
        QString(),
    });
    // Called once here so the statement is complete before its first open. The beforeOpen hook
    // then repeats it on every open, after the frame may have changed the order line.
    Forma_Lista(Qy_Lista);
    Qy_Lista.beforeOpen = Forma_Lista;
    rotulo(Qy_Lista, "COD", nullptr, false);
    rotulo(Qy_Lista, "NOME", "Nome");
    rotulo(Qy_Lista, "DATA_NASC", nullptr, false, 0, "dd/MM/yyyy");
    rotulo(Qy_Lista, "SEXO", "Sexo", false);
    rotulo(Qy_Lista, "FONE", "Fone", false);
    rotulo(Qy_Lista, "CELULAR", "Celular", false);
    rotulo(Qy_Lista, "CONVENIO", "Convênio", false);
    rotulo(Qy_Lista, "MEDICO", nullptr, true, 30);
    rotulo(Qy_Lista, "ENDERECO", "Endereço");
    rotulo(Qy_Lista, "CEP", nullptr);
    rotulo(Qy_Lista, "BAIRRO", "Bairro");
    rotulo(Qy_Lista, "CIDADE", "Cidade");
    rotulo(Qy_Lista, "ESTADO", "UF");
    rotulo(Qy_Lista, "EMAIL", "E-mail", false);
    rotulo(Qy_Lista, "FONES_ANTIGO", nullptr, false);
    // Tag 1 goes only on these ten list fields; the others keep whatever tag they had.
    for (const char *f : {"NOME", "DATA_NASC", "SEXO", "CONVENIO", "ENDERECO", "CEP", "BAIRRO", "CIDADE", "ESTADO", "EMAIL"})
        Qy_Lista.fieldMeta(QString::fromLatin1(f)).tag = 1;

    // ---- the writer: the key comes back from the insert itself, as several
    // workstations insert patients at once.
    const QStringList cols = colunasPaciente();
    // Builds the column list and the matching parameter list in one pass, so "CEP" gives "CEP" in
    // the first and ":CEP" in the second, always at the same position.
    QStringList nomes, valores;
    for (const QString &c : cols) {
        nomes << c;
        valores << QLatin1Char(':') + c;
    }
    // Bound to Trans_Up here; Insere_Altera rebinds it to the caller's transaction when one is
    // passed.
    nomeia(Qy_Ins, "Qy_Ins", up);
    Qy_Ins.setSqlLines({QStringLiteral("insert into PACIENTES (") + nomes.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        QStringLiteral("values (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        QStringLiteral("returning COD")});

    // ---- lookups and searches
    nomeia(Qy_Pacientes, "Qy_Pacientes", trans);
    Qy_Pacientes.setSqlLines({QStringLiteral("select p.cod, p.nome"), QStringLiteral("from pacientes p where p.cod>0"),
                              QString(), QStringLiteral("order by p.nome")});
    // However it is opened (the lookup registry reopens it after patient
    // writes and at log-in), it lists what the patient list shows the
    // logged user.
    Qy_Pacientes.beforeOpen = [](db::Query &q) {
        const int medico = Medico_Restrito();
        const QString linha = medico >= 0 ? Filtro_Medico : QString();
        if (q.sqlLine(2) != linha)  // unchanged: the prepared statement serves
            q.setSqlLine(2, linha);
        if (medico >= 0)
            q.setParam(QStringLiteral("F_MEDICO"), medico);
    };
    // The name boxes' screens: walking the name index from the typed text
    // on, each row read as the index gives it, so a screen costs the same in
    // a practice of any size. Neither the key nor the doctor is looked up
    // through an index of its own (a bitmap of every patient of the doctor
    // would be read first); line 2 is the doctor filter of the box.
    nomeia(Qy_Pacientes2, "Qy_Pacientes2", trans);
    // With each name what tells namesakes apart, as one column.
    Qy_Pacientes2.setSqlLines({QStringLiteral("select first %1 p.cod, p.nome, %2 as detalhe")
                                   .arg(Linhas_Tela)
                                   .arg(Detalhe_Sql(QStringLiteral("p"))),
                               QStringLiteral("from pacientes p where p.nome >= :prefixo and p.cod + 0 > 0"), QString(),
                               QStringLiteral("order by p.nome")});
    nomeia(Qy_Busca, "Qy_Busca", trans);
    // Two rows are enough to know that a name is not one patient's.
    Qy_Busca.setSqlLines({QStringLiteral("select first 2 cod from pacientes"), QStringLiteral("where nome=:nome and cod>0"),
                          QString(), QStringLiteral("order by nome")});
    nomeia(Qy_get_dados, "Qy_get_dados", trans);
    Qy_get_dados.setSql(QStringLiteral("select * from pacientes where cod=:cod"));
    nomeia(Qy_up_cod_vorn, "Qy_up_cod_vorn", up);
    Qy_up_cod_vorn.setSql(QStringLiteral("update pacientes set COD_VORN = :COD_VORN where COD = :COD"));
    nomeia(Qy_up_ocupado, "Qy_up_ocupado", up);
    // The COD > 0 test keeps the seed rows from ever being flagged.
    Qy_up_ocupado.setSql(QStringLiteral("update pacientes set OCUPADO = :OCUPADO where COD = :COD and COD > 0"));
    // Only registration numbers of 1 to 8 digits count; read from the top of
    // their index, never the whole register.
    nomeia(Qy_get_num_registro, "Qy_get_num_registro", trans);
    // get_num_registro reads the result from a column named "num".
    Qy_get_num_registro.setSql(patients::nextRegistrationNumberSql());

    // ---- start-up queries. A birthday on 29 February counts as the 28th,
    // so no year makes an impossible date of it.
    const QString hoje = QStringLiteral("coalesce(cast(:HOJE as date), current_date)");
    // Example: a patient born on 29 Feb 2000 matches a :HOJE of 28 Feb 2025, and NIVER is built
    // from the text '2025-2-28'. In a leap year the birthday still shows on the 28th.
    const QString dia = QStringLiteral(
        "(case when extract(month from p.data_nasc) = 2 and extract(day from p.data_nasc) = 29 then 28 "
        "else extract(day from p.data_nasc) end)");
    nomeia(Qy_niver, "Qy_niver", trans);
    // The date is cast from the text year-month-day, with the year taken from :HOJE, or from today
    // when :HOJE is null.
    Qy_niver.setSqlLines({
        QStringLiteral("select p.nome, cast(extract(year from ") + hoje +
            QStringLiteral(") || '-' || extract(month from p.data_nasc) || '-' || ") + dia + QStringLiteral(" as date) as niver"),
        QStringLiteral("from pacientes p"),
        QStringLiteral("where p.data_nasc is not null"),
        QStringLiteral("and extract(month from p.data_nasc) = extract(month from ") + hoje + QLatin1Char(')'),
        QStringLiteral("and ") + dia + QStringLiteral(" = extract(day from ") + hoje + QLatin1Char(')'),
        QString(),  // the birthdays dialog's doctor filter
        QStringLiteral("order by 2, 1"),
    });
    rotulo(Qy_niver, "NOME", "Nome");
    rotulo(Qy_niver, "NIVER", "Aniver.", true, 0, "dd/MM");
    nomeia(Qy_lembretes, "Qy_lembretes", trans);
    // Shows every unread reminder up to 30 days after :HOJE, past ones included. With :HOJE on 10
    // March, a reminder for 9 April gives 30 - 30 = 0 and is shown; one for 10 April gives 1 and
    // is not.
    Qy_lembretes.setSqlLines({
        QStringLiteral("select l.data, p.nome as paciente, m.nome as medico, l.motivo, l.cod"),
        QStringLiteral("from lembretes_pacientes l, pacientes p, usuarios m"),
        QStringLiteral("where l.cod_paciente = p.cod and l.cod_medico = m.cod_usuario"),
        QStringLiteral("and l.data - ") + hoje + QStringLiteral(" - 30 <= 0"),
        QStringLiteral("and l.lido = 'N'"),
        QString(),  // the birthdays dialog's doctor filter
        QStringLiteral("order by l.data"),
    });
    rotulo(Qy_lembretes, "DATA", "Data", true, 0, "dd/MM/yyyy");
    rotulo(Qy_lembretes, "PACIENTE", "Paciente");
    rotulo(Qy_lembretes, "MEDICO", "Médico");
    rotulo(Qy_lembretes, "MOTIVO", "Motivo");
    oculto(Qy_lembretes, "COD");
    // Marks a reminder read on Trans_Up, outside the pending transaction.
    nomeia(Qy_ler_lembrete, "Qy_ler_lembrete", up);
    Qy_ler_lembrete.setSql(QStringLiteral("update lembretes_pacientes set lido = 'S' where COD=:COD"));
    nomeia(Qy_exames_ontem, "Qy_exames_ontem", trans);
    // Uses the server's own date rather than :HOJE, so only yesterday's procedures whose catalogue
    // entry has lembrete_email = 'S' come back.
    Qy_exames_ontem.setSqlLines({
        QStringLiteral("select p.nome as paciente, m.nome as medico, m.email, ep.data, e.nome as exame"),
        QStringLiteral("from exames_pacientes ep, exames e, usuarios m, pacientes p"),
        QStringLiteral("where ep.data = current_date-1 and e.lembrete_email = 'S'"),
        QStringLiteral("and ep.cod_exame = e.cod_exame and ep.cod_medico = m.cod_usuario and ep.cod_paciente = p.cod"),
        QStringLiteral("order by p.nome"),
    });

    // ---- the patient form's dependent rows, pending on its own transaction
    nomeia(Qy_lista_exames_aux, "Qy_lista_exames_aux", pend);
    // The same union serves both queries. Manual entries report COD_VORN as -1 and their own
    // billing flag; booked procedures report an empty flag and skip bookings of keys 0 and below.
    // "order by 2 desc" puts the newest date first.
    Qy_lista_exames_aux.setSqlLines(kListaExames);
    nomeia(Qy_Lista_Exames, "Qy_Lista_Exames", pend);
    Qy_Lista_Exames.setSqlLines(kListaExames);
    oculto(Qy_Lista_Exames, "COD");
    rotulo(Qy_Lista_Exames, "DATA", "Data", true, 0, "dd/MM/yy");
    rotulo(Qy_Lista_Exames, "EXAME", "Exame", true, 50);
    rotulo(Qy_Lista_Exames, "ORIGEM", "Origem", true, 15);
    oculto(Qy_Lista_Exames, "COD_VORN");
    rotulo(Qy_Lista_Exames, "MEDICO", "Médico", true, 30);
    rotulo(Qy_Lista_Exames, "FATURADO", "Fat ", true, 1);
    // Each move of the row reports to the form whether that row is a manual entry or a booking
    // with a COD_VORN above 0.
    Qy_Lista_Exames.afterScroll = [this](db::Query &q) { Qy_Lista_ExamesAfterScroll(q); };
    nomeia(Qy_Ins_Exame, "Qy_Ins_Exame", pend);
    // Inserts return COD, and writeChildRow hands that key back to the form.
    Qy_Ins_Exame.setSqlLines({QStringLiteral("insert into EXAMES_PACIENTES (COD_PACIENTE, COD_EXAME, DATA, OBS, COD_MEDICO, FATURADO)"),
                              QStringLiteral("values (:COD_PACIENTE, :COD_EXAME, :DATA, :OBS, :COD_MEDICO, :FATURADO)"),
                              QStringLiteral("returning COD")});
    nomeia(Qy_Up_Exame, "Qy_Up_Exame", pend);
    Qy_Up_Exame.setSqlLines({QStringLiteral("update EXAMES_PACIENTES set COD_PACIENTE = :COD_PACIENTE, COD_EXAME = :COD_EXAME,"),
                             QStringLiteral("  DATA = :DATA, OBS = :OBS, COD_MEDICO = :COD_MEDICO, FATURADO = :FATURADO"),
                             QStringLiteral("where COD = :COD")});
    nomeia(Qy_lista_lembretes, "Qy_lista_lembretes", pend);
    Qy_lista_lembretes.setSqlLines({QStringLiteral("select l.data, l.motivo, u.nome as medico, l.cod"),
                                    QStringLiteral("from lembretes_pacientes l, usuarios u"),
                                    QStringLiteral("where l.cod_paciente=:cod_paciente and l.cod_medico=u.cod_usuario"),
                                    QStringLiteral("order by l.data desc")});
    rotulo(Qy_lista_lembretes, "DATA", "Data", true, 0, "dd/MM/yy");
    rotulo(Qy_lista_lembretes, "MOTIVO", "Motivo");
    rotulo(Qy_lista_lembretes, "MEDICO", "Médico");
    oculto(Qy_lista_lembretes, "COD");
    nomeia(Qy_ins_lembrete, "Qy_ins_lembrete", pend);
    Qy_ins_lembrete.setSqlLines({QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo)"),
                                 QStringLiteral("values (:COD_PACIENTE, :COD_MEDICO, :DATA, :MOTIVO)"),
                                 QStringLiteral("returning COD")});
    nomeia(Qy_up_lembrete, "Qy_up_lembrete", pend);
    Qy_up_lembrete.setSqlLines({QStringLiteral("update lembretes_pacientes set cod_paciente = :COD_PACIENTE,"),
                                QStringLiteral("  cod_medico = :COD_MEDICO, data = :DATA, motivo = :MOTIVO"),
                                QStringLiteral("where COD = :COD")});
    // Attachments, like the other dependent rows, stay pending on the form's transaction until it
    // is confirmed or undone.
    nomeia(Qy_arquivos, "Qy_arquivos", pend);
    // Code 0 is every unsaved patient's: only this unit of work's rows are the form's.
    Qy_arquivos.setSql(QStringLiteral("select * from arquivos where cod_paciente=:cod_paciente"
                                      " and (cod_paciente <> 0 or rdb$record_version = current_transaction)"
                                      " order by data desc, descricao"));
    rotulo(Qy_arquivos, "DATA", nullptr, true, 0, "dd/MM/yyyy");
    oculto(Qy_arquivos, "EXTENSAO");
    oculto(Qy_arquivos, "COD_PACIENTE");
    oculto(Qy_arquivos, "COD_ARQUIVO");
    nomeia(Qy_ins_arquivo, "Qy_ins_arquivo", pend);
    Qy_ins_arquivo.setSqlLines({QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data)"),
                                QStringLiteral("values (:COD_PACIENTE, :DESCRICAO, :EXTENSAO, :DATA)"),
                                QStringLiteral("returning COD_ARQUIVO")});
    nomeia(Qy_up_arquivo, "Qy_up_arquivo", pend);
    Qy_up_arquivo.setSqlLines({QStringLiteral("update arquivos set descricao = :DESCRICAO, data = :DATA"),
                               QStringLiteral("where cod_arquivo = :COD_ARQUIVO")});
    nomeia(Qy_del_arquivo, "Qy_del_arquivo", pend);
    Qy_del_arquivo.setSql(QStringLiteral("delete from arquivos where cod_arquivo = :COD_ARQUIVO"));

    // One set of four queries per value table: laboratory values and physical values, each with
    // its catalogue and key column.
    struct Valores { db::Query *data, *lista, *del, *ins; const char *tabela, *catalogo, *chave; };
    const Valores valoresTab[] = {
        {&Qy_data_laboratoriais, &Qy_laboratoriais, &Qy_del_laboratoriais, &Qy_ins_laboratorial, "laboratoriais_pacientes",
         "laboratoriais", "cod_laboratorial"},
        {&Qy_data_fisicos, &Qy_fisicos, &Qy_del_fisicos, &Qy_ins_fisico, "fisicos_pacientes", "fisicos", "cod_fisico"},
    };
    const char *const nomesValores[2][4] = {
        {"Qy_data_laboratoriais", "Qy_laboratoriais", "Qy_del_laboratoriais", "Qy_ins_laboratorial"},
        {"Qy_data_fisicos", "Qy_fisicos", "Qy_del_fisicos", "Qy_ins_fisico"}};
    for (int i = 0; i < 2; ++i) {
        const Valores &v = valoresTab[i];
        const QString tabela = QString::fromLatin1(v.tabela), catalogo = QString::fromLatin1(v.catalogo),
                      chave = QString::fromLatin1(v.chave);
        // Example for the laboratory table: "select data from laboratoriais_pacientes where
        // cod_paciente=:cod_paciente group by data order by data", which gives each date of the
        // patient once.
        nomeia(*v.data, nomesValores[i][0], pend);
        v.data->setSql(QStringLiteral("select data from ") + tabela +
                       QStringLiteral(" where cod_paciente=:cod_paciente group by data order by data"));
        nomeia(*v.lista, nomesValores[i][1], pend);
        v.lista->setSqlLines({QStringLiteral("select lp.data, l.nome as exame, lp.valor"),
                              QStringLiteral("from ") + catalogo + QStringLiteral(" l, ") + tabela + QStringLiteral(" lp"),
                              QStringLiteral("where lp.") + chave + QStringLiteral(" = l.") + chave +
                                  QStringLiteral(" and lp.cod_paciente=:cod_paciente"),
                              QStringLiteral("order by lp.data, l.ordem")});
        // Deletes every value the patient has in that table, whatever its date.
        nomeia(*v.del, nomesValores[i][2], pend);
        v.del->setSql(QStringLiteral("delete from ") + tabela + QStringLiteral(" where cod_paciente=:cod_paciente"));
        // The test is found by its name: a name no catalogue row has inserts nothing.
        nomeia(*v.ins, nomesValores[i][3], pend);
        // An insert-select from the catalogue. The casts give the engine each parameter's type,
        // since none of them appears as a plain column value.
        v.ins->setSqlLines({QStringLiteral("insert into ") + tabela + QStringLiteral(" (cod_paciente, ") + chave +
                                QStringLiteral(", valor, data)"),
                            QStringLiteral("select cast(:cod_paciente as integer), ") + chave +
                                QStringLiteral(", cast(:valor as varchar(30)), cast(:data as date) from ") + catalogo +
                                QStringLiteral(" where nome = :exame")});
    }

    // ---- print-model placeholders. Named columns only: the doctor query
    // never reads the password.
    nomeia(qy_imp_modelo, "qy_imp_modelo", trans);
    // Key 0 never matches, and a null :cod matches no row, which is how campos obtains the fields
    // without a patient.
    qy_imp_modelo.setSqlLines({
        QStringLiteral("select p.bairro, p.cep, p.cidade, p.cod, p.convenio, p.cor, p.data_nasc, p.email,"),
        QStringLiteral("  p.endereco, p.estado, p.estado_civil, p.naturalde, p.nome, p.num_registro, p.profissao,"),
        QStringLiteral("  p.sexo, p.rg, p.cpf, p.fone, p.celular"),
        QStringLiteral("from pacientes p"),
        QStringLiteral("where p.cod <> 0 and p.cod = :cod"),
    });
    // The three calculated fields are filled by qy_imp_modeloCalcFields on every row.
    qy_imp_modelo.addCalculatedField(QStringLiteral("FONES"));
    qy_imp_modelo.addCalculatedField(QStringLiteral("sexo1"));
    qy_imp_modelo.addCalculatedField(QStringLiteral("Hoje"));
    qy_imp_modelo.onCalcFields = [this](db::Query &q) { qy_imp_modeloCalcFields(q); };
    rotulo(qy_imp_modelo, "BAIRRO", "Bairro");
    rotulo(qy_imp_modelo, "CEP", nullptr);
    rotulo(qy_imp_modelo, "CIDADE", "Cidade");
    oculto(qy_imp_modelo, "COD");
    rotulo(qy_imp_modelo, "CONVENIO", "Convênio");
    rotulo(qy_imp_modelo, "COR", "Cor");
    rotulo(qy_imp_modelo, "DATA_NASC", "Nascimento", true, 0, "dd/MM/yyyy");
    rotulo(qy_imp_modelo, "EMAIL", "Email");
    rotulo(qy_imp_modelo, "ENDERECO", "Endereço");
    rotulo(qy_imp_modelo, "ESTADO", "UF");
    rotulo(qy_imp_modelo, "ESTADO_CIVIL", "Estado Civil");
    rotulo(qy_imp_modelo, "FONES", "Telefone", true, 80);
    rotulo(qy_imp_modelo, "NATURALDE", "Naturalidade");
    rotulo(qy_imp_modelo, "NOME", "Paciente");
    rotulo(qy_imp_modelo, "NUM_REGISTRO", "Nº Registro");
    rotulo(qy_imp_modelo, "PROFISSAO", "Profissão");
    // The raw sex code stays hidden; sexo1 shows it as a word.
    rotulo(qy_imp_modelo, "SEXO", "Sexo", false);
    rotulo(qy_imp_modelo, "sexo1", "Sexo");
    rotulo(qy_imp_modelo, "Hoje", "Hoje", true, 100);
    // The raw phones are hidden because the calculated FONES shows them joined.
    oculto(qy_imp_modelo, "FONE");
    oculto(qy_imp_modelo, "CELULAR");

    nomeia(qy_imp_modelo1, "qy_imp_modelo1", trans);
    // Only these nine columns are read from usuarios, so no other column of that table reaches a
    // print model.
    qy_imp_modelo1.setSqlLines({
        QStringLiteral("select cod_usuario, nome, descricao, cod_ultimo_modelo, cod_modelo_padrao_exame, "
                       "cod_modelo_padrao_texto, cod_modelo_padrao_remedio, crm, especialidade from usuarios"),
        QStringLiteral("where cod_usuario = :cod"),
    });
    oculto(qy_imp_modelo1, "COD_USUARIO");
    rotulo(qy_imp_modelo1, "NOME", "Médico");
    rotulo(qy_imp_modelo1, "DESCRICAO", "Descrição");
    for (const char *c : {"COD_ULTIMO_MODELO", "COD_MODELO_PADRAO_EXAME", "COD_MODELO_PADRAO_TEXTO", "COD_MODELO_PADRAO_REMEDIO"})
        oculto(qy_imp_modelo1, c);
    rotulo(qy_imp_modelo1, "CRM", nullptr);
    rotulo(qy_imp_modelo1, "ESPECIALIDADE", "Especialidade", true, 71);

    // ---- reports of a doctor's procedures and patients
    const QStringList agendaDe = {
        QStringLiteral("from agenda a, exames e, agenda_exames ae, usuarios u, pacientes p"),
        QStringLiteral("where a.cod_agenda = ae.cod_agenda"),
        QStringLiteral("and ae.cod_exame = e.cod_exame"),
        QStringLiteral("and a.cod_medico = u.cod_usuario"),
        QStringLiteral("and a.cod_paciente = p.cod"),
        QStringLiteral("and a.cod_medico = :cod_medico"),
        QStringLiteral("and a.cod_paciente <> 0"),
    };
    nomeia(Qy_rel_procedimentos, "Qy_rel_procedimentos", trans);
    // Manual procedures and booked ones for :cod_medico, sorted by plan and then date. For patient
    // key -3 the name comes from the booking's own PACIENTE column rather than from PACIENTES.
    Qy_rel_procedimentos.setSqlLines(QStringList{
        QStringLiteral("select p.convenio, ep.data, e.nome as procedimento, p.nome as paciente, p.fone || '   ' || p.celular as fones, p.email"),
        QStringLiteral("from exames_pacientes ep, pacientes p, exames e"),
        QStringLiteral("where ep.cod_paciente = p.cod"),
        QStringLiteral("and ep.cod_exame = e.cod_exame"),
        QStringLiteral("and ep.cod_medico = :cod_medico"),
        QString(),
        QStringLiteral("union all"),
        QString(),
        QStringLiteral("select p.convenio, a.data, e.nome as procedimento, case when p.cod = -3 then a.paciente else p.nome end as paciente, p.fone || '   ' || p.celular as fones, p.email")}
        + agendaDe + QStringList{QString(), QStringLiteral("order by 1, 2")});
    // Widens the combined phone column to fit both numbers and their separator.
    rotulo(Qy_rel_procedimentos, "FONES", nullptr, true, 33);
    nomeia(Qy_rel_pacientes_medico, "Qy_rel_pacientes_medico", trans);
    // In the manual half, the group by turns repeated procedures into one row per patient. The
    // agenda half is not grouped and gives one row per booked procedure.
    Qy_rel_pacientes_medico.setSqlLines(QStringList{
        QStringLiteral("select p.nome, p.convenio, p.data_nasc, p.fone || '   ' || p.celular as fones, p.email"),
        QStringLiteral("from pacientes p, exames_pacientes ep"),
        QStringLiteral("where p.cod = ep.cod_paciente"),
        QStringLiteral("and ep.cod_medico=:cod_medico"),
        QString(), QString(),
        QStringLiteral("group by p.nome, p.convenio, p.data_nasc, p.fone, p.celular, p.email"),
        QString(),
        QStringLiteral("union all"),
        QString(),
        QStringLiteral("select case when p.cod = -3 then a.paciente else p.nome end as nome, p.convenio, p.data_nasc, p.fone || '   ' || p.celular as fones, p.email")}
        + agendaDe + QStringList{QString(), QString(), QStringLiteral("order by 1"), QString()});
}

TDmPacientes::~TDmPacientes()
{
    // Any dependent rows still pending when the module closes are discarded.
    db::rollbackQuietly(Trans_Exames_Pacientes, "patient data module closing");
    if (DmPacientes == this)
        DmPacientes = nullptr;
}

void TDmPacientes::executa(db::Query &q)
{
    // Closing first lets execSql run again on a query that a previous call left active.
    q.close();
    q.execSql();
}

QString TDmPacientes::get_num_registro()
{
    // A failure is the caller's (a lost connection goes to the program's
    // handler): a number made up here would be given to a new patient.
    Qy_get_num_registro.close();
    try {
        Qy_get_num_registro.open();
        const db::Field num = Qy_get_num_registro.field(QStringLiteral("num"));
        const QString r = num.isNull() ? QStringLiteral("0") : QString::number(num.asLargeInt());
        Qy_get_num_registro.close();
        return r;
    } catch (...) {
        // Closed on failure too, so the next call can open the query again.
        Qy_get_num_registro.close();
        throw;
    }
}

// Builds the named values for Qy_Ins. The texts array must stay in kColunas order, because index i
// pairs them: kColunas[9] CONVENIO takes textos[9], Dados.CONVENIO.
db::RowValues TDmPacientes::Colunas_Paciente(const TDados_Paciente &Dados, int Cod_Medico, const QDateTime &Data_Nasc,
                                             const QDate &Validade)
{
    const QString textos[] = {Dados.CEP, Dados.FONES_ANTIGO, Dados.FONE, Dados.CELULAR, Dados.ESTADO_CIVIL,
                              Dados.NOME, Dados.PROFISSAO, Dados.NATURALDE, Dados.ENDERECO, Dados.CONVENIO,
                              Dados.MATRICULA_CONVENIO, Dados.ACOMODACAO, Dados.INDICACAO, Dados.BAIRRO,
                              Dados.NUM_REGISTRO, Dados.CIDADE, Dados.EMAIL, Dados.ESTADO, Dados.RG, Dados.CPF,
                              Dados.SEXO, Dados.COR, Dados.TIPO_SANGUINEO, Dados.LISTA_NEGRA, Dados.LISTA_NEGRA_OBS};
    db::RowValues valores;
    int i = 0;
    for (const char *c : kColunas)
        valores.append({QString::fromLatin1(c), textos[i++]});
    // For each history k, the pair A_ and B_ of the same name takes Dados.A[k] and Dados.B[k].
    for (size_t k = 0; k < Antecedentes.size(); ++k) {
        valores.append({QStringLiteral("A_") + QString::fromLatin1(Antecedentes[k]), Dados.A[k]});
        valores.append({QStringLiteral("B_") + QString::fromLatin1(Antecedentes[k]), Dados.B[k]});
    }
    valores.append({QStringLiteral("COD_MEDICO"), Cod_Medico});
    valores.append({QStringLiteral("DATA_NASC"), Valor_Data(Data_Nasc)});
    valores.append({QStringLiteral("VALIDADE"), Valor_Data(Validade)});
    return valores;
}

// Only inserts are written here; with Alterar it returns -2 and writes nothing. It returns the COD
// the insert sent back.
int TDmPacientes::Insere_Altera(bool Salvar_Automatico, bool Atualizar, bool Commit, bool Alterar, int Codigo,
                                int Cod_Medico, const QDateTime &Data_Nasc, const QDate &Validade,
                                const TDados_Paciente &Dados, db::Transaction *Transacao)
{
    if (Alterar)
        return -2;
    // The caller's transaction when one is given, otherwise Trans_Up. Qy_Ins is rebound only when
    // it differs, so it stays prepared.
    db::Transaction *tr = Transacao ? Transacao : &DmDB->Trans_Up;
    if (Qy_Ins.transaction() != tr)
        Qy_Ins.setTransaction(tr);
    // A new patient always adds a name to the lookups.
    m_lookup_alterado = true;
    try {
        db::commitOrRollback(*tr, Commit, "patient write failed", [&] {
            // With the key column "COD", writeRow hands back the key from the insert's returning
            // clause.
            Codigo = db::writeRow(Qy_Ins, Colunas_Paciente(Dados, Cod_Medico, Data_Nasc, Validade), QStringLiteral("COD"),
                                  false);
        });
    } catch (const db::DbError &) {
        // A caller's larger unit goes on without this query left open.
        Qy_Ins.close();
        throw;
    }
    // Without Commit, the caller's unit is still open, so refreshes and the log wait for the
    // caller.
    if (Commit)
        Apos_Gravar(Salvar_Automatico, Atualizar, false, Dados.NOME);
    return Codigo;
}

// Writes only the columns the loaded copy says changed and reports the outcome. A row missing at
// save time throws db::ChangedElsewhere.
db::RowWrite TDmPacientes::Altera_Alterados(const db::LoadedRow &Carregado, db::LoadedRow::Intent Intencao,
                                            db::Transaction *Transacao)
{
    // The column list is read before the write, under the same intent.
    const QStringList colunas = Carregado.columnsToWrite(Intencao);
    db::RowWrite w = Carregado.write(*Transacao, Intencao);
    // Gone is gone even when this save had nothing to send.
    if (w == db::RowWrite::NothingChanged &&
        !db::firstValue(*Transacao, QStringLiteral("select cod from pacientes where cod = :c"),
                        {{QStringLiteral("c"), Carregado.key().value(0).second}})
             .isValid())
        w = db::RowWrite::Deleted;
    // Deleted, whether the write reported it or the lookup above found no row, refuses the save
    // with "Este paciente".
    if (w == db::RowWrite::Deleted)
        throw db::ChangedElsewhere(w, {}, QStringLiteral("Este paciente"));
    // The lookups count as changed only when a write included the name, the plan or the doctor. A
    // save that changed only EMAIL leaves the flag false.
    m_lookup_alterado = false;
    if (w == db::RowWrite::Written)
        for (const QString &c : colunas)
            if (c == QLatin1String("NOME") || c == QLatin1String("CONVENIO") || c == QLatin1String("COD_MEDICO"))
                m_lookup_alterado = true;
    return w;
}

// True when either file list holds a path, or when the pending transaction has written at least
// one row.
bool TDmPacientes::Tem_Pendentes()
{
    // Queued files count as pending even when no row was written.
    if (!m_apagar_apos_commit.isEmpty() || !m_apagar_apos_rollback.isEmpty())
        return true;
    if (!Trans_Exames_Pacientes.active())
        return false;
    // The engine counts what a transaction wrote, deletes included; its
    // monitoring tables are read from a transaction of their own, which
    // sees them as they are now.
    const QVariant id = db::firstValue(Trans_Exames_Pacientes, QStringLiteral("select current_transaction from rdb$database"), {});
    db::Transaction tr(&DmDB->Db);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    const QVariant escritas = db::firstValue(
        tr,
        QStringLiteral("select r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes "
                       "from mon$transactions t join mon$record_stats r on r.mon$stat_id = t.mon$stat_id "
                       "where t.mon$transaction_id = :t"),
        {{QStringLiteral("t"), id}});
    // The monitoring transaction is committed at once; it only read.
    tr.commit();
    // A row inserted and then deleted still counts two writes, so the form stays pending.
    return escritas.toLongLong() > 0;
}

// Runs after a committed patient write. It refreshes the frames, then either stamps the lookup
// change or reopens the combos, then logs the write.
void TDmPacientes::Apos_Gravar(bool Salvar_Automatico, bool Atualizar, bool Alterado, const QString &Nome)
{
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    // Stamped (and this workstation's lookups reopened) only when what they
    // show changed: other workstations never reload every name for a save
    // that changed none.
    const bool lookup = std::exchange(m_lookup_alterado, false);
    // With the flag set, the change to PACIENTES is stamped through FUtil; the flag is reset
    // whether or not FUtil exists.
    if (FUtil && lookup)
        FUtil->Combo_Alterado(QStringLiteral("PACIENTES"));
    // An automatic save stops here, with no reopen and no log line.
    if (Salvar_Automatico)
        return;
    // With no lookup change, only this workstation's combos are reopened, and nothing is stamped.
    if (FUtil && !lookup)
        FUtil->SQL_Open_Combos(QStringLiteral("PACIENTES"));
    if (DmLogs)
        DmLogs->Insere_Altera(Alterado ? L("ALTERAÇÃO") : L("INCLUSÃO"), QStringLiteral("NOME: ") + Nome,
                              QStringLiteral("PACIENTES"));
}

// True only when the options row 0 exists and holds 'S'; no row gives false.
bool TDmPacientes::Separar_Pacientes(db::Transaction *Transacao)
{
    // A query of its own: the shared settings lookup stays as its users left it.
    db::Query q(Transacao ? Transacao : &DmDB->Trans);
    q.setSql(QStringLiteral("select separar_pacientes from opcoes where cod_opcao = 0"));
    TFUtil::Abre(&q);
    return !q.isEmpty() && q.field(0).asString() == QLatin1String("S");
}

namespace {

// The filter of the booking dialog's name box, on PACIENTES p: the doctor's
// patients and the unassigned ones when the practice separates them.
const QString kFiltroAgenda = QStringLiteral(" and (p.cod_medico + 0 = :cod_medico or p.cod_medico + 0 = -1)");

} // namespace

QList<ui::LookupRow> TDmPacientes::Tela(const QString &Prefixo, const QString &Filtro, int Cod_Medico)
{
    db::Query &q = Qy_Pacientes2;
    q.close();
    if (q.sqlLine(2) != Filtro)  // unchanged: the prepared statement serves
        q.setSqlLine(2, Filtro);
    q.setParam(QStringLiteral("prefixo"), Prefixo);
    // An empty filter has no doctor parameter, so none is bound.
    if (!Filtro.isEmpty())
        q.setParam(Filtro == Filtro_Medico ? QStringLiteral("F_MEDICO") : QStringLiteral("cod_medico"), Cod_Medico);
    QList<ui::LookupRow> tela;
    try {
        TFUtil::Abre(&q);
        // The statement itself limits the rows to a screen, so all of them are fetched at once.
        q.fetchAll();
        tela.reserve(q.fetchedCount());
        for (int r = 0; r < q.fetchedCount(); ++r)
            tela.append({q.valueAt(r, 0).toInt(), q.valueAt(r, 1).toString(), q.valueAt(r, 2).toString()});
    } catch (...) {
        // Closed on failure as well, so the next screen reopens it.
        q.close();
        throw;
    }
    q.close();
    return tela;
}

// Builds the SQL for the detail column. Registration and birth date together show "Reg. 123 ·
// Nasc. 05/03/1980" with no phone. Otherwise the first non-null of registration·phone,
// birth·phone, registration, birth or phone is shown, and '' when the patient has none.
QString TDmPacientes::Detalhe_Sql(const QString &Alias)
{
    // Each part null when the patient has none of it; a phone left blank in
    // its mask is no phone.
    const QString registro =
        QStringLiteral("iif(trim(coalesce(%1.num_registro, '')) <> '', 'Reg. ' || trim(%1.num_registro), null)");
    // The day or month is padded to two digits, so 5 gives "05".
    const QString dois = QStringLiteral("lpad(cast(extract(%2 from %1.data_nasc) as varchar(4)), 2, '0')");
    // The first argument puts "%1" back in place, so the alias is filled in later together with
    // the other parts.
    const QString nascimento = QStringLiteral("iif(%1.data_nasc is null, null, 'Nasc. ' || ") + dois.arg(QStringLiteral("%1"), QStringLiteral("day")) +
                               QStringLiteral(" || '/' || ") + dois.arg(QStringLiteral("%1"), QStringLiteral("month")) +
                               QStringLiteral(" || '/' || cast(extract(year from %1.data_nasc) as varchar(4)))");
    // The office phone wins, and the mobile is shown only when the office phone is missing or is
    // just the empty mask "(  )".
    const QString fone =
        QStringLiteral("(case when trim(coalesce(%1.fone, '')) not in ('', '(  )') then 'Tel. ' || trim(%1.fone)"
                       " when trim(coalesce(%1.celular, '')) not in ('', '(  )') then 'Tel. ' || trim(%1.celular) end)");
    // Joining with || gives null when either side is null, which is what makes the coalesce fall
    // through to the next choice.
    const QString ponto = QString::fromUtf8(" || ' · ' || ");
    const QString r = registro.arg(Alias), n = nascimento.arg(Alias), t = fone.arg(Alias);
    return QStringLiteral("(case when %1 is not null and %2 is not null then ").arg(r, n) + r + ponto + n +
           QStringLiteral(" else coalesce(") + r + ponto + t + QStringLiteral(", ") + n + ponto + t +
           QStringLiteral(", %1, %2, %3, '') end)").arg(r, n, t);
}

QList<ui::TypeAheadRow> TDmPacientes::Pacientes_A_Partir(const QString &Prefixo, bool Separar, int Cod_Medico)
{
    QList<ui::TypeAheadRow> linhas;
    // With separation on, the booking filter shows the doctor's own patients and the unassigned
    // ones, whose doctor is -1.
    const QList<ui::LookupRow> tela = Tela(Prefixo, Separar ? kFiltroAgenda : QString(), Cod_Medico);
    linhas.reserve(tela.size());
    for (const ui::LookupRow &p : tela)
        linhas.append({p.key, p.text, p.detail});
    return linhas;
}

// Hands the combo a source that fetches a screen for each text typed. A null combo is left alone.
void TDmPacientes::Carregar_Combo(int Cod_Medico, QComboBox *Combo)
{
    // The setting as the database holds it now, for this opening of the box.
    if (!Combo)
        return;
    const bool separar = Separar_Pacientes();
    // The setting and the doctor are captured by value, so every screen of this opening uses the
    // same filter.
    ui::setTypeAheadSource(Combo, [this, separar, Cod_Medico](const QString &Digitado) {
        return Pacientes_A_Partir(Digitado, separar, Cod_Medico);
    });
}

// Gives Sem_Paciente when no patient has the name, Homonimos when two or more do, and otherwise
// the one key. Two patients named "MARIA SILVA" stop the fetch at two rows and give Homonimos.
int TDmPacientes::Get_Cod_Paciente(const QString &Nome, int Cod_Medico, db::Transaction *Transacao)
{
    // The same patients Carregar_Combo lists: a name picked there is found here.
    const bool separar = Separar_Pacientes(Transacao);
    // The same rule as the booking filter, written without the alias because the query has none.
    const QString filtro = separar ? QStringLiteral(" and ((cod_medico=:cod_medico) or (cod_medico=-1))") : QString();
    // On the caller's own transaction (a booking's, under its lock), a
    // statement of its own: the module's query is the main window's.
    std::optional<db::Query> propria;
    if (Transacao) {
        propria.emplace(Transacao);
        // The private query takes the module query's lines, so the filter goes into the same slot.
        propria->setSqlLines(Qy_Busca.sqlLines());
    }
    db::Query &q = propria ? *propria : Qy_Busca;
    q.close();
    if (q.sqlLine(2) != filtro)
        q.setSqlLine(2, filtro);
    // The name is normalized before the exact comparison.
    q.setParam(QStringLiteral("nome"), patients::normalizedName(Nome));
    if (separar)
        q.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    TFUtil::Abre(&q);
    q.fetchAll();
    // The statement reads at most two rows, so the count tells none, one or namesakes apart.
    const int r = q.fetchedCount() == 0 ? Sem_Paciente
                  : q.fetchedCount() > 1 ? Homonimos
                                         : q.valueAt(0, 0).toInt();
    q.close();
    return r;
}

QList<ui::LookupRow> TDmPacientes::Tela_Pacientes(const QString &Prefixo)
{
    // Applies the same restriction that Qy_Pacientes applies to the list.
    const int medico = Medico_Restrito();
    return Tela(Prefixo, medico >= 0 ? Filtro_Medico : QString(), medico);
}

// Returns a screen that contains the patient Cod, or nothing when the logged user cannot see that
// patient or no patient has that key.
QList<ui::LookupRow> TDmPacientes::Tela_Com_Paciente(int Cod)
{
    // Only a patient the logged user may pick.
    const int medico = Medico_Restrito();
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select p.nome, %1 from pacientes p where p.cod = :cod and p.cod > 0")
                 .arg(Detalhe_Sql(QStringLiteral("p"))) +
             (medico >= 0 ? Filtro_Medico : QString()));
    q.setParam(QStringLiteral("cod"), Cod);
    if (medico >= 0)
        q.setParam(QStringLiteral("F_MEDICO"), medico);
    TFUtil::Abre(&q);
    // An absent or hidden patient returns an empty list.
    if (q.isEmpty())
        return {};
    const ui::LookupRow ele{Cod, q.field(0).asString(), q.field(1).asString()};
    q.close();
    auto tem = [Cod](const QList<ui::LookupRow> &tela) {
        return std::any_of(tela.begin(), tela.end(), [Cod](const ui::LookupRow &p) { return p.key.toInt() == Cod; });
    };
    // The first screen when he is on it (a small practice shows itself
    // whole), otherwise the screen from his name on.
    QList<ui::LookupRow> tela = Tela_Pacientes(QString());
    if (tem(tela))
        return tela;
    tela = Tela_Pacientes(ele.text);
    if (tem(tela))
        return tela;
    // More namesakes than a screen before him: he leads his own.
    tela.prepend(ele);
    return tela;
}

ui::LookupSearch TDmPacientes::Busca_Pacientes()
{
    ui::LookupSearch busca;
    // The callbacks reach the module through the global pointer rather than capturing it, and
    // return empty lists once it is gone.
    busca.from = [](const QString &Prefixo) {
        return DmPacientes ? DmPacientes->Tela_Pacientes(Prefixo) : QList<ui::LookupRow>();
    };
    busca.around = [](const QVariant &Cod) {
        return DmPacientes ? DmPacientes->Tela_Com_Paciente(Cod.toInt()) : QList<ui::LookupRow>();
    };
    return busca;
}

const QString TDmPacientes::Filtro_Medico = QStringLiteral(" and p.cod_medico = :F_MEDICO");
const QString TDmPacientes::Ordem_Nome = QStringLiteral("order by p.nome");

// Fills the lines next to the order line to suit that order. With the name order the rows are read
// directly; with any other order the keys are sorted in a subquery and each row is joined back by
// its key.
void TDmPacientes::Forma_Lista(db::Query &Lista)
{
    // Example: colunas("l") selects l.COD, l.NOME and so on, with the doctor's name taken from a
    // subselect on usuarios.
    const auto colunas = [](QLatin1String t) {
        return QStringLiteral("select %1.COD, %1.NOME, %1.DATA_NASC, %1.SEXO, %1.FONE, %1.CELULAR, %1.CONVENIO, "
                              "(select u.nome from usuarios u where u.cod_usuario = %1.cod_medico) as medico, "
                              "%1.endereco, %1.cep, %1.bairro, %1.cidade, %1.estado, %1.EMAIL, %1.FONES_ANTIGO")
            .arg(t);
    };
    // Walking the name index, each row is read whole as the index gives it,
    // and the first screen comes without reading the whole practice. Any
    // other order sorts every patient the search matched: only their keys
    // and names are sorted (whole rows would hold tens of megabytes in the
    // engine for as long as the list shows them), and each row, with its
    // doctor's name, is read by its key as it is fetched, in the sorted order
    // (the left join keeps the sorted keys as its leading stream). A patient
    // deleted at another workstation in between reads as a row without a
    // key, which no command of the list acts on.
    const bool ordena = Lista.sqlLine(Lista_Ordem).trimmed().compare(Ordem_Nome, Qt::CaseInsensitive) != 0;
    // An unchanged line keeps the statement prepared.
    const auto poe = [&Lista](int linha, const QString &texto) {
        if (Lista.sqlLine(linha) != texto)
            Lista.setSqlLine(linha, texto);
    };
    if (ordena) {
        // The sorted-keys form opens the subquery before the from line and closes it after the
        // order line with the join back to PACIENTES.
        poe(Lista_Colunas - 1, colunas(QLatin1String("l")) + QStringLiteral(" from ("));
        poe(Lista_Colunas, QStringLiteral("select p.cod as chave"));
        poe(Lista_Ordem + 1, QStringLiteral(") k left join PACIENTES l on l.cod = k.chave"));
    } else {
        // The direct form empties the lines the sorted form uses, so switching back leaves no
        // stray subquery.
        poe(Lista_Colunas - 1, QString());
        poe(Lista_Colunas, colunas(QLatin1String("p")));
        poe(Lista_Ordem + 1, QString());
    }
}

// The logged doctor's key when the practice separates patients and the user is a doctor; otherwise
// -1, meaning no restriction.
int TDmPacientes::Medico_Restrito()
{
    const Session &s = session();
    if (s.Opcao_Separar_Pacientes && s.Usuario_Logado.medico())
        return s.Usuario_Logado.Cod;
    return -1;
}

void TDmPacientes::Abre_Qy_Pacientes()
{
    // Closed first, so the open runs beforeOpen again with the current user's filter.
    Qy_Pacientes.close();
    TFUtil::Abre(&Qy_Pacientes);
}

// An insert returns the key writeRow sends back. An update or delete goes through Grava_Alteracao
// with the key added to the values and returns Codigo unchanged.
int TDmPacientes::writeChildRow(db::Query &q, bool Alterar, int Codigo, const QString &Chave, const Valores_Registro &Valores,
                                db::LoadedRow *Carregado)
{
    if (!Alterar)
        return db::writeRow(q, Valores, Chave, false);
    Grava_Alteracao(Carregado, q.transaction(), Chave, Codigo, Valores, [&] {
        db::RowValues valores = Valores;
        // The key is bound under its own column name, so the update's or delete's where clause
        // matches it.
        valores.append({Chave, Codigo});
        db::writeRow(q, valores, QString(), false);
        // An update or delete of a row another workstation deleted changed
        // nothing: a failure, never a write.
        Confirma_Alteracao(q);
    });
    return Codigo;
}

// Writes one row in a short transaction of its own and commits it at once, apart from the pending
// one. The statement and the name come from the model query.
int TDmPacientes::writeChildRowCommitted(const db::Query &Modelo, bool Alterar, int Codigo, const QString &Chave,
                                          const Valores_Registro &Valores, db::LoadedRow *Carregado)
{
    db::Transaction tr(&DmDB->Db);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    q.setName(Modelo.name());
    q.setSql(Modelo.sqlText());
    tr.start();
    // An error leaves through the transaction's destructor, which rolls back.
    Codigo = writeChildRow(q, Alterar, Codigo, Chave, Valores, Carregado);
    tr.commit();
    // Gravado runs only after the commit and only for alterations.
    if (Alterar)
        Gravado(Carregado);
    return Codigo;
}

// The first flag is unused. With Commit, the whole pending transaction is confirmed, not just this
// row.
int TDmPacientes::Insere_Altera_Exame(bool, bool Commit, bool Alterar, int Codigo, int Cod_Paciente, int Cod_Exame,
                                      int Cod_Medico, const QDateTime &Data, const QString &Faturado, const QString &Obs,
                                      db::LoadedRow *Carregado)
{
    // An alteration needs a key above 0; otherwise it returns -2 and writes nothing.
    if (Alterar && Codigo <= 0)
        return -2;
    Codigo = writeChildRow(Alterar ? Qy_Up_Exame : Qy_Ins_Exame, Alterar, Codigo, QStringLiteral("COD"),
                           {{QStringLiteral("COD_PACIENTE"), Cod_Paciente},
                            {QStringLiteral("COD_EXAME"), Cod_Exame},
                            {QStringLiteral("DATA"), Valor_Data(Data)},
                            {QStringLiteral("OBS"), Obs},
                            {QStringLiteral("COD_MEDICO"), Cod_Medico},
                            {QStringLiteral("FATURADO"), Faturado}},
                           Carregado);
    if (Commit)
        Confirma_Pendentes();
    // Committed, or pending in the unit the copy's next write goes through.
    if (Alterar)
        Gravado(Carregado);
    return Codigo;
}

// Follows the same steps as Insere_Altera_Exame, for a reminder row.
int TDmPacientes::Insere_Altera_Lembrete(bool, bool Commit, bool Alterar, int Codigo, int Cod_Paciente, int Cod_Medico,
                                         const QDate &Data, const QString &Motivo, db::LoadedRow *Carregado)
{
    if (Alterar && Codigo <= 0)
        return -2;
    Codigo = writeChildRow(Alterar ? Qy_up_lembrete : Qy_ins_lembrete, Alterar, Codigo, QStringLiteral("COD"),
                           {{QStringLiteral("COD_PACIENTE"), Cod_Paciente},
                            {QStringLiteral("COD_MEDICO"), Cod_Medico},
                            {QStringLiteral("DATA"), Valor_Data(Data)},
                            {QStringLiteral("MOTIVO"), Motivo}},
                           Carregado);
    if (Commit)
        Confirma_Pendentes();
    // Committed, or pending in the unit the copy's next write goes through.
    if (Alterar)
        Gravado(Carregado);
    return Codigo;
}

// With Commit, the attachment row is written in its own committed transaction, not the pending
// one; otherwise it stays pending with the form.
int TDmPacientes::Insere_Altera_Arquivo(bool Alterar, int Codigo, int Cod_Paciente, const QDate &Data,
                                        const QString &Descricao, const QString &Extensao, bool Commit,
                                        db::LoadedRow *Carregado)
{
    // Codigo below 1 is the same test as Codigo <= 0 in the other writers.
    if (Alterar && Codigo < 1)
        return -2;
    // The patient an attachment belongs to never changes here, and the
    // extension, which names the file on the share, is set once, on insert.
    Valores_Registro valores{{QStringLiteral("DESCRICAO"), Descricao}, {QStringLiteral("DATA"), Valor_Data(Data)}};
    if (!Alterar)
        valores << qMakePair(QStringLiteral("COD_PACIENTE"), QVariant(Cod_Paciente))
                << qMakePair(QStringLiteral("EXTENSAO"), QVariant(Extensao));
    db::Query &q = Alterar ? Qy_up_arquivo : Qy_ins_arquivo;
    if (Commit)
        return writeChildRowCommitted(q, Alterar, Codigo, QStringLiteral("COD_ARQUIVO"), valores, Carregado);
    Codigo = writeChildRow(q, Alterar, Codigo, QStringLiteral("COD_ARQUIVO"), valores, Carregado);
    // Its unit of work sees the row as written: the next alteration is
    // conditional on that.
    if (Alterar)
        Gravado(Carregado);
    return Codigo;
}

// An empty extension is allowed. Otherwise it must start with '.', have at most 10 characters, and
// contain no "..", slash, backslash, colon or control character. ".pdf" passes; "../x" and ".a/b"
// fail.
bool TDmPacientes::Extensao_Valida(const QString &Extensao)
{
    if (Extensao.isEmpty())
        return true;
    if (!Extensao.startsWith(QLatin1Char('.')) || Extensao.size() > 10 || Extensao.contains(QLatin1String("..")))
        return false;
    for (const QChar c : Extensao)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Example: code 42 with ".pdf" gives the data folder followed by "arquivos/42.pdf". A rejected
// extension gives an empty string.
QString TDmPacientes::Arquivo_Anexo(int Codigo, const QString &Extensao)
{
    // The extension comes from the shared database: anything else could
    // point the path outside the attachments folder.
    if (!Extensao_Valida(Extensao))
        return QString();
    return pastaDados() + QStringLiteral("arquivos/") + QString::number(Codigo) + Extensao;
}

// With Commit, the row is deleted and committed at once and the file is removed now. Otherwise the
// delete stays pending and the file is queued until the pending transaction commits.
void TDmPacientes::deleta_arquivo(int Codigo, const QString &Extensao, bool Commit)
{
    if (Commit) {
        writeChildRowCommitted(Qy_del_arquivo, true, Codigo, QStringLiteral("COD_ARQUIVO"), {});
        QFile::remove(Arquivo_Anexo(Codigo, Extensao));  // a file that cannot be deleted is left
        return;
    }
    writeChildRow(Qy_del_arquivo, true, Codigo, QStringLiteral("COD_ARQUIVO"), {});
    // An empty path from a rejected extension is not queued.
    Apagar_Apos_Confirmar(Arquivo_Anexo(Codigo, Extensao));
}

// A file added while the form is pending is queued for deletion should the form be undone.
void TDmPacientes::Arquivo_Pendente(const QString &Caminho) { m_apagar_apos_rollback << Caminho; }

void TDmPacientes::Apagar_Apos_Confirmar(const QString &Caminho)
{
    if (!Caminho.isEmpty())
        m_apagar_apos_commit << Caminho;
}

// Before anything is committed, each added file must still exist, unless it is also queued for
// deletion at commit. A missing one throws and nothing is saved.
void TDmPacientes::Verifica_Arquivos_Pendentes() const
{
    for (const QString &f : std::as_const(m_apagar_apos_rollback)) {
        if (!m_apagar_apos_commit.contains(f) && !QFileInfo(f).isFile())
            throw std::runtime_error(
                QStringLiteral("Não foi encontrado o arquivo \"%1\" de uma foto ou de um arquivo anexado, e nada foi "
                               "salvo. Exclua-o da lista e adicione-o novamente.")
                    .arg(QDir::toNativeSeparators(f))
                    .toStdString());
    }
}

// The check comes first, so when it throws, the transaction and both lists are left as they were.
// Files are deleted only after the commit succeeds.
void TDmPacientes::Confirma_Pendentes()
{
    Verifica_Arquivos_Pendentes();
    if (Trans_Exames_Pacientes.active())
        Trans_Exames_Pacientes.commit();
    for (const QString &f : std::as_const(m_apagar_apos_commit))
        QFile::remove(f);  // a file that cannot be deleted is left
    m_apagar_apos_commit.clear();
    m_apagar_apos_rollback.clear();
}

// Rolls back, then deletes the files added during the form, and empties both lists; the files
// queued for commit are kept.
void TDmPacientes::Desfaz_Pendentes()
{
    db::rollbackQuietly(Trans_Exames_Pacientes, "pending patient rows discarded");
    for (const QString &f : std::as_const(m_apagar_apos_rollback))
        QFile::remove(f);
    m_apagar_apos_commit.clear();
    m_apagar_apos_rollback.clear();
}

void TDmPacientes::Qy_Lista_ExamesAfterScroll(db::Query &Query)
{
    // An empty or closed list reports both flags as false.
    bool manual = false, vorn = false;
    if (Query.active() && !Query.isEmpty()) {
        const QString origem = Query.field(QStringLiteral("ORIGEM")).asString().trimmed();
        manual = origem == QLatin1String("CAD MANUAL");
        // Example: a row with ORIGEM "AGENDA" and COD_VORN 5 sets vorn; a manual entry, whose
        // COD_VORN is -1, never does.
        vorn = origem == QLatin1String("AGENDA") && Query.field(QStringLiteral("COD_VORN")).asInteger() > 0;
    }
    if (Ao_Mover_Exames)
        Ao_Mover_Exames(manual, vorn);
}

namespace {

// One party's placeholders: the query opened on that code, or on nobody (a
// NULL code matches no row) for the placeholders alone.
Placeholders campos(db::Query &q, std::optional<int> Cod)
{
    // Closed and reopened so the new :cod takes effect. A null code opens an empty result that
    // still carries every field for the placeholders.
    q.close();
    q.setParam(QStringLiteral("cod"), Cod ? QVariant(*Cod) : QVariant());
    q.open();
    Placeholders c = placeholdersOf(q);
    q.close();
    return c;
}

} // namespace

Placeholders TDmPacientes::patientPlaceholders(std::optional<int> Cod) { return campos(qy_imp_modelo, Cod); }

Placeholders TDmPacientes::doctorPlaceholders(std::optional<int> Cod_Usuario)
{
    return campos(qy_imp_modelo1, Cod_Usuario);
}

void TDmPacientes::qy_imp_modeloCalcFields(db::Query &Query)
{
    // Any code other than "M", an empty one included, reads as "Feminino".
    Query.setCalcValue(QStringLiteral("sexo1"), Query.field(QStringLiteral("SEXO")).asString() == QLatin1String("M")
                                                    ? QStringLiteral("Masculino")
                                                    : QStringLiteral("Feminino"));
    Query.setCalcValue(QStringLiteral("Hoje"), TFUtil::Data_Por_Extenso(QDate::currentDate()));
    // An empty masked phone has 4 characters; only a typed one counts.
    const QString fone = Query.field(QStringLiteral("FONE")).asString();
    const QString celular = Query.field(QStringLiteral("CELULAR")).asString();
    // A number shows only with more than 5 characters after trimming. Fone "(11) 5555-1234" with
    // mobile "(  )" gives FONES as the fone alone; when both count, they are joined with " - ".
    QString fones = fone.trimmed().size() > 5 ? fone : QString();
    if (celular.trimmed().size() > 5)
        fones = fones.isEmpty() ? celular : fones + QStringLiteral(" - ") + celular;
    Query.setCalcValue(QStringLiteral("FONES"), fones);
}
