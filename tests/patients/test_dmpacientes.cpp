// The patient data module: registration numbers, the writer, the patient
// pickers, the start-up queries and the queries the printouts read.
#include "pacientes_fixture.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include <QComboBox>
#include <QFile>
#include <QLocale>

// get_num_registro gives one more than the highest registration number of one to eight digits, or
// "0" with none; patients pile up across cases: 12, A7 and the nine-digit 123456789 give 13, the
// next three add nothing, and 99999999 gives the nine-digit 100000000.
TEST_F(PacientesTest, RegistrationNumberCountsOnlyOneToEightDigits)
{
    EXPECT_EQ(DmPacientes->get_num_registro(), QStringLiteral("0"));
    struct Caso { const char *numeros; const char *esperado; };
    const Caso casos[] = {
        {"12,A7,123456789", "13"},
        {" 5,7 ,", "13"},          // blanks make a number not numeric
        {"99999999", "100000000"}, // eight digits still count
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numeros);
        for (const QString &n : QString::fromLatin1(c.numeros).split(QLatin1Char(',')))
            paciente(QStringLiteral("P"), QStringLiteral("num_registro"), QLatin1Char('\'') + n + QLatin1Char('\''));
        EXPECT_EQ(DmPacientes->get_num_registro(), QString::fromLatin1(c.esperado));
    }
}

namespace {

// An existing patient written as his form writes him: through what it loaded
// of his row now, committed, then what follows a committed write.
void altera(int Codigo, const TDados_Paciente &Dados, const QDateTime &Data_Nasc)
{
    db::LoadedRow carregado(QStringLiteral("PACIENTES"), {{QStringLiteral("COD"), Codigo}});
    {
        db::Query q(&DmPacientes->Trans_Exames_Pacientes);
        q.setSql(QStringLiteral("select * from pacientes where cod = :k"));
        q.setParam(QStringLiteral("k"), Codigo);
        q.open();
        // The loaded values are read now, inside the patient transaction, so they match the stored
        // row even after a change made behind the form's back, as the test makes with the name.
        for (const auto &c : TDmPacientes::Colunas_Paciente(Dados, -1, Data_Nasc, QDate()))
            carregado.load(c.first, q.field(c.first).value());
    }
    // Colunas_Paciente gets the same arguments here and above, so the current values cover exactly
    // the columns loaded.
    carregado.setCurrent(TDmPacientes::Colunas_Paciente(Dados, -1, Data_Nasc, QDate()));
    // Automatic is the timed-save intent; the test's checks show it writes without a log line, and
    // anything but Written fails here.
    EXPECT_EQ(DmPacientes->Altera_Alterados(carregado, db::LoadedRow::Intent::Automatic,
                                            &DmPacientes->Trans_Exames_Pacientes),
              db::RowWrite::Written);
    // The write stays pending until Confirma_Pendentes commits it; Apos_Gravar then runs what
    // follows a committed save, and the checks show the lookups reloaded only when the name
    // changed.
    DmPacientes->Confirma_Pendentes();
    DmPacientes->Apos_Gravar(true, false, true, Dados.NOME);
}

} // namespace

TEST_F(PacientesTest, WriterInsertsUpdatesLogsAndStoresOldDatesAsNull)
{
    FUtil->SQL_Open_Combos(QStringLiteral("Pacientes"));
    TDados_Paciente d;
    d.NOME = QStringLiteral("ANA D'ÁVILA");
    d.CONVENIO = QStringLiteral("UNIMED");
    d.A[3] = QStringLiteral("S");
    d.B[15] = QStringLiteral("RENAL");
    // Insert with key 0: a birth date of 1 January 1900 is stored as null, while the validity of 2
    // January 1900 is kept; A[3] and B[15] land in a_conjuge and b_doenca_renal, and lista_negra
    // gets N unset.
    const int k = DmPacientes->Insere_Altera(false, false, true, false, 0, -1, QDateTime(QDate(1900, 1, 1), QTime()),
                                             QDate(1900, 1, 2), d);
    ASSERT_GT(k, 0);
    EXPECT_TRUE(scalar(QStringLiteral("select data_nasc from pacientes where cod = %1").arg(k)).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select validade from pacientes where cod = %1").arg(k)).toDate(), QDate(1900, 1, 2));
    EXPECT_EQ(scalar(QStringLiteral("select a_conjuge || b_doenca_renal || lista_negra from pacientes where cod = %1").arg(k)).toString(),
              QStringLiteral("SRENALN"));
    EXPECT_EQ(valores(DmPacientes->Qy_Pacientes, QStringLiteral("NOME")), QStringList{d.NOME});
    // The insert's single log line holds INCLUSÃO and the name with its quote and accent.
    EXPECT_EQ(scalar(QStringLiteral("select operacao || ' ' || registro from logs where tabela = 'PACIENTES'")).toString(),
              QString::fromUtf8("INCLUSÃO NOME: ANA D'ÁVILA"));

    // An automatic save writes the row without a log line; the lookups
    // reload only because it changed the name they show.
    d.NOME = QStringLiteral("ANA");
    altera(k, d, QDateTime(QDate(1980, 5, 2), QTime()));
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(k)).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(count(QStringLiteral("logs where tabela = 'PACIENTES'")), 1);
    EXPECT_EQ(valores(DmPacientes->Qy_Pacientes, QStringLiteral("NOME")), QStringList{QStringLiteral("ANA")});
    // One that changes nothing a lookup shows reloads nothing: a name changed
    // behind its back stays unseen.
    exec(QStringLiteral("update pacientes set nome = 'ANA FORA' where cod = %1").arg(k));
    d.NOME = QStringLiteral("ANA FORA");
    d.B[15] = QStringLiteral("CRONICA");
    altera(k, d, QDateTime(QDate(1980, 5, 2), QTime()));
    EXPECT_EQ(valores(DmPacientes->Qy_Pacientes, QStringLiteral("NOME")), QStringList{QStringLiteral("ANA")});

    // The whole-row update is gone: an existing patient is written only
    // through what a form loaded, and this writer alters nothing.
    d.NOME = QStringLiteral("POR CIMA");
    // With the fourth flag true, Insere_Altera returns -2 for key 0 and for the real key k alike
    // and writes nothing: the name stays ANA FORA and there is one patient.
    EXPECT_EQ(DmPacientes->Insere_Altera(false, false, true, true, 0, -1, QDateTime(), QDate(), d), -2);
    EXPECT_EQ(DmPacientes->Insere_Altera(false, false, true, true, k, -1, QDateTime(), QDate(), d), -2);
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(k)).toString(), QStringLiteral("ANA FORA"));
    EXPECT_EQ(count(QStringLiteral("pacientes where cod > 0")), 1);
}

TEST_F(PacientesTest, InsertReturnsItsOwnKeyWhileAnotherWorkstationInserts)
{
    // The second connection plays another workstation: its insert with key 9000 is committed, and
    // a second insert that lets the database pick the key stays uncommitted while this one runs.
    auto outra = testenv::secondConnection(path);
    db::Transaction tr(outra.get());
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into pacientes (cod, nome) values (9000, 'OUTRO')"));
    q.execSql();
    tr.commit();
    q.setSql(QStringLiteral("insert into pacientes (nome) values ('PENDENTE')"));
    q.execSql();  // still pending on the other workstation

    TDados_Paciente d;
    d.NOME = QStringLiteral("MEU");
    // This insert must return its own row's key whatever the other workstation holds, committed or
    // not; that transaction commits only afterwards.
    const int k = DmPacientes->Insere_Altera(false, false, true, false, 0, -1, QDateTime(), QDate(), d);
    tr.commit();
    EXPECT_NE(k, 9000);
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(k)).toString(), QStringLiteral("MEU"));
}

TEST_F(PacientesTest, PickerAndNameSearchShareOneFilterWithUnassignedPatients)
{
    const int medico = addUser(QStringLiteral("DR A"), QStringLiteral("M"), QStringLiteral("N"));
    const int outro = addUser(QStringLiteral("DR B"), QStringLiteral("M"), QStringLiteral("N"));
    const int livre = paciente(QStringLiteral("SEM MEDICO"));
    const int meu = paciente(QStringLiteral("MEU"), QStringLiteral("cod_medico"), QString::number(medico));
    paciente(QStringLiteral("DO OUTRO"), QStringLiteral("cod_medico"), QString::number(outro));
    FUtil->SQL_Open_Combos(QStringLiteral("opcoes"));
    ASSERT_TRUE(DmOpcoes->Qy_Lista.active());

    QComboBox combo;
    // separar(false) lists every patient, separar(true) only the doctor's own and those without
    // one; Get_Cod_Paciente keeps the same filter, so DO OUTRO is missed only when separating.
    for (bool sep : {false, true}) {
        SCOPED_TRACE(sep);
        separar(sep);
        DmPacientes->Carregar_Combo(medico, &combo);
        QStringList itens;
        for (int i = 0; i < combo.count(); ++i)
            itens << combo.itemText(i);
        EXPECT_EQ(itens, sep ? (QStringList{QStringLiteral("MEU"), QStringLiteral("SEM MEDICO")})
                             : (QStringList{QStringLiteral("DO OUTRO"), QStringLiteral("MEU"), QStringLiteral("SEM MEDICO")}));
        // Every name the picker lists is found again, so picking one never
        // registers a second patient.
        EXPECT_EQ(DmPacientes->Get_Cod_Paciente(QStringLiteral("SEM MEDICO"), medico), livre);
        EXPECT_EQ(DmPacientes->Get_Cod_Paciente(QStringLiteral("MEU"), medico), meu);
        EXPECT_EQ(DmPacientes->Get_Cod_Paciente(QStringLiteral("DO OUTRO"), medico) == TDmPacientes::Sem_Paciente, sep);
        // The seed rows are no patients to pick.
        EXPECT_EQ(DmPacientes->Get_Cod_Paciente(QStringLiteral("RESERVADO"), medico), TDmPacientes::Sem_Paciente);
        // The shared settings lookup stays open.
        EXPECT_TRUE(DmOpcoes->Qy_Lista.active());
    }
}

TEST_F(PacientesTest, BirthdaysOfTodayAndTheTwentyNinthOfFebruary)
{
    paciente(QStringLiteral("BISSEXTO"), QStringLiteral("data_nasc"), QStringLiteral("'2000-02-29'"));
    paciente(QStringLiteral("VINTE E OITO"), QStringLiteral("data_nasc"), QStringLiteral("'1990-02-28'"));
    paciente(QStringLiteral("MARCO"), QStringLiteral("data_nasc"), QStringLiteral("'1970-03-01'"));
    paciente(QStringLiteral("SEM DATA"));
    struct Caso { QDate hoje; QStringList nomes; };
    // A 29 February birth is listed on the 28th in every year, leap or not, so on 29 February 2024
    // nobody is; MARCO appears on 1 March only, and SEM DATA never.
    const Caso casos[] = {
        {QDate(2023, 2, 28), {QStringLiteral("BISSEXTO"), QStringLiteral("VINTE E OITO")}},  // not a leap year
        {QDate(2024, 2, 28), {QStringLiteral("BISSEXTO"), QStringLiteral("VINTE E OITO")}},  // leap year: still the 28th
        {QDate(2024, 2, 29), {}},
        {QDate(2023, 3, 1), {QStringLiteral("MARCO")}},
    };
    db::Query &q = DmPacientes->Qy_niver;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.hoje.toString().toStdString());
        // Closed before each new HOJE, then reopened with it.
        q.close();
        q.setParam(QStringLiteral("HOJE"), c.hoje);
        q.open();
        EXPECT_EQ(valores(q, QStringLiteral("NOME")), c.nomes);
        if (!c.nomes.isEmpty()) {
            q.first();
            // The first row's NIVER is the day asked for, BISSEXTO's included, whose birthday
            // falls on the 28th.
            EXPECT_EQ(q.field(QStringLiteral("NIVER")).asDate(), c.hoje);
        }
    }
    // Without a date given, the server's today.
    q.close();
    q.setParam(QStringLiteral("HOJE"), QVariant());
    EXPECT_NO_THROW(q.open());
}

TEST_F(PacientesTest, RemindersAreDueWithinThirtyDaysWhileUnread)
{
    const int p = paciente(QStringLiteral("LEMBRADO"));
    const QDate hoje(2024, 6, 10);
    struct Linha { int dias; const char *lido; const char *motivo; };
    // From 10 June 2024: +30 days is due, +31 is not, -400 is an old unread reminder still due,
    // and today's read one is left out; ANTIGO is expected before TRINTA.
    for (const Linha &l : {Linha{30, "N", "TRINTA"}, Linha{31, "N", "TRINTA E UM"}, Linha{-400, "N", "ANTIGO"},
                           Linha{0, "S", "LIDO"}})
        exec(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo, lido) values (%1, -1, '%2', '%3', '%4')")
                 .arg(p).arg(hoje.addDays(l.dias).toString(Qt::ISODate), QString::fromLatin1(l.motivo), QString::fromLatin1(l.lido)));
    db::Query &q = DmPacientes->Qy_lembretes;
    q.setParam(QStringLiteral("HOJE"), hoje);
    q.open();
    EXPECT_EQ(valores(q, QStringLiteral("MOTIVO")), (QStringList{QStringLiteral("ANTIGO"), QStringLiteral("TRINTA")}));
}

TEST_F(PacientesTest, PrintModelQueriesNeverReadThePasswordAndComputeTheirFields)
{
    // The password is a known word, so every field of the doctor query can be checked against it.
    const int dr = addUser(QStringLiteral("DR SENHA"), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("segredo"));
    db::Query &m = DmPacientes->qy_imp_modelo1;
    m.setParam(QStringLiteral("cod"), dr);
    m.open();
    ASSERT_FALSE(m.isEmpty());
    // No SENHA column, and the loop below checks that no other column carries the word.
    EXPECT_EQ(m.fieldIndex(QStringLiteral("SENHA")), -1);
    EXPECT_EQ(m.field(QStringLiteral("NOME")).displayLabel(), QString::fromUtf8("Médico"));
    for (int i = 0; i < m.fieldCount(); ++i)
        EXPECT_NE(m.field(i).asString(), QStringLiteral("segredo"));

    struct Caso { const char *fone, *celular, *sexo, *fones, *sexo1; };
    // FONES joins phone and mobile with " - " when both are filled and skips an empty mask "(  )";
    // sexo1 gives Masculino for M and Feminino for anything else, empty included.
    const Caso casos[] = {
        {"(11)12345678", "(  )", "M", "(11)12345678", "Masculino"},
        {"(  )", "(11)99999999", "F", "(11)99999999", "Feminino"},
        {"(11)12345678", "(11)99999999", "", "(11)12345678 - (11)99999999", "Feminino"},
    };
    // Today's date is written in Portuguese whatever the machine's language.
    const QLocale antes;
    // The expected date is built by hand from Portuguese month names, so under an English default
    // it matches only if the query ignores the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    static const char *const meses[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                          "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    const QDate d = QDate::currentDate();
    const QString hoje = d.toString(QStringLiteral("dd")) + QStringLiteral(" de ") + QString::fromUtf8(meses[d.month() - 1])
                         + QStringLiteral(" de ") + d.toString(QStringLiteral("yyyy"));
    db::Query &q = DmPacientes->qy_imp_modelo;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fones);
        // A new patient per case, and the query is reopened with its key.
        const int k = paciente(QStringLiteral("IMPRESSO"), QStringLiteral("fone, celular, sexo"),
                               QStringLiteral("'%1', '%2', '%3'").arg(QString::fromLatin1(c.fone), QString::fromLatin1(c.celular), QString::fromLatin1(c.sexo)));
        q.close();
        q.setParam(QStringLiteral("cod"), k);
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("FONES")).asString(), QString::fromLatin1(c.fones));
        EXPECT_EQ(q.field(QStringLiteral("sexo1")).asString(), QString::fromLatin1(c.sexo1));
        EXPECT_EQ(q.field(QStringLiteral("Hoje")).asString(), hoje);
        EXPECT_EQ(q.field(QStringLiteral("NUM_REGISTRO")).displayLabel(), QString::fromUtf8("Nº Registro"));
    }
    // The default locale is put back for the tests that follow.
    QLocale::setDefault(antes);
}

TEST_F(PacientesTest, ReportQueriesListADoctorsProceduresAndPatients)
{
    const int medico = addUser(QStringLiteral("DR REL"), QStringLiteral("M"), QStringLiteral("N"));
    const int p = paciente(QStringLiteral("RELATADO"), QStringLiteral("fone, celular, convenio"),
                           QStringLiteral("'(11)1', '(11)2', 'SUS'"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, 1, '2024-01-05', %2)").arg(p).arg(medico));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values (%1, 1, '2024-01-06', %2)").arg(p).arg(medico));
    db::Query &r = DmPacientes->Qy_rel_procedimentos;
    r.setParam(QStringLiteral("cod_medico"), medico);
    r.open();
    // Two procedures of one patient give two rows here, and FONES joins phone and mobile with
    // three spaces.
    EXPECT_EQ(valores(r, QStringLiteral("PACIENTE")), (QStringList{QStringLiteral("RELATADO"), QStringLiteral("RELATADO")}));
    r.first();
    EXPECT_EQ(r.field(QStringLiteral("FONES")).asString(), QStringLiteral("(11)1   (11)2"));
    db::Query &pm = DmPacientes->Qy_rel_pacientes_medico;
    pm.setParam(QStringLiteral("cod_medico"), medico);
    pm.setSqlLine(4, QStringLiteral(" and ep.data >= '2024-01-01'"));
    pm.open();
    EXPECT_EQ(valores(pm, QStringLiteral("NOME")), QStringList{QStringLiteral("RELATADO")});  // grouped
}

TEST_F(PacientesTest, AttachmentFileGoesOnlyWhenItsDeleteCommits)
{
    const int p = paciente(QStringLiteral("ANEXOS"));
    // Key 0 adds an attachment row for p and returns its key; the commit gives the deletes below a
    // stored row to start from.
    const int k = DmPacientes->Insere_Altera_Arquivo(false, 0, p, QDate(2024, 1, 1), QStringLiteral("RX"), QStringLiteral(".pdf"));
    DmPacientes->Confirma_Pendentes();
    // The path is pasta plus arquivos/<key><extension>; the test creates that file so its removal
    // can be watched.
    const QString arquivo = TDmPacientes::Arquivo_Anexo(k, QStringLiteral(".pdf"));
    EXPECT_EQ(arquivo, pasta + QStringLiteral("arquivos/%1.pdf").arg(k));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // A delete undone by Desfaz_Pendentes leaves both the row and the file.
    DmPacientes->deleta_arquivo(k, QStringLiteral(".pdf"));
    DmPacientes->Desfaz_Pendentes();
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(count(QStringLiteral("arquivos where cod_arquivo = %1").arg(k)), 1);

    DmPacientes->deleta_arquivo(k, QStringLiteral(".pdf"));
    // The file outlives the delete until Confirma_Pendentes commits it, so an undone delete never
    // loses the file.
    EXPECT_TRUE(QFile::exists(arquivo));
    DmPacientes->Confirma_Pendentes();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(count(QStringLiteral("arquivos where cod_arquivo = %1").arg(k)), 0);
}
