// The appointment data modules: writers, day count, the day list's columns,
// the button rules and the day's observation.
#include "agenda_fixture.h"
#include "platform/db/dberror.h"

namespace {

// Inserts an appointment row through the writer and returns the key it gives back. The row's
// patient defaults to 0, a free slot. The third argument false picks insert, with key -1. The
// arrival is set to midnight of the same day, so it is a valid date after 1900. pendente is a
// temporary key whose pending exams should move onto the new row. tr is an optional caller's
// transaction, and commit is passed on to the writer.
int livre(TDmAgenda &dm, int medico, const QDateTime &quando, int paciente = 0, int pendente = 0,
          db::Transaction *tr = nullptr, bool commit = true)
{
    return dm.Insere_Altera(false, commit, false, -1, paciente, medico, -1, -1, 0, quando,
                            QDateTime(quando.date(), QTime(0, 0)), QStringLiteral("N"), QStringLiteral("N"),
                            QStringLiteral("N"), QString(), 0, QString(), QString(), QString(), QString(), -1, tr,
                            pendente);
}

} // namespace

// Pins how the writer reports keys. An insert returns the new key, and an update with key 0
// returns -2. An arrival on 01/01/1900 itself counts as "on or before" and is stored as NULL.
TEST_F(AgendaDbTest, InsertReturnsItsOwnKeyAndUpdateNeedsOne)
{
    const QDateTime quando(segunda(), QTime(8, 0));
    const int a = livre(*DmAgenda, medico, quando);
    // Half an hour later, on the same day, the second insert gets exactly a + 1, so keys are
    // handed out in order.
    const int b = livre(*DmAgenda, medico, quando.addSecs(1800));
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and ocupado = 'N'").arg(a)), 1);
    // An update without a key writes nothing.
    EXPECT_EQ(DmAgenda->Insere_Altera(false, true, true, 0, 5, medico, -1, -1, 0, quando, quando, "N", "N", "N", "", 0,
                                      "", "", "", "", -1),
              -2);
    // Still two rows, so the -2 call neither inserted a row nor changed one.
    EXPECT_EQ(count(QStringLiteral("agenda")), 2);
    // Dates on or before 01/01/1900 are stored as NULL.
    DmAgenda->Insere_Altera(false, true, true, a, -3, medico, -1, -1, 120.5, quando,
                            QDateTime(QDate(1900, 1, 1), QTime(10, 0)), "S", "N", "S", "notas", 0, "FULANO",
                            "", "(11)99999999", "", medico);
    // Patient -3 keeps the typed name in the paciente column, and the row gets the value and the
    // flag from the update.
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and data_chegada is null and paciente = 'FULANO' and "
                                   "valor_consulta = 120.5 and compareceu = 'S'")
                        .arg(a)),
              1);
}

// A date or arrival that did not parse never reaches the book as nothing: the
// writer refuses it and writes nothing.
TEST_F(AgendaDbTest, TheWriterRefusesAnAppointmentWithoutAValidDateOrArrival)
{
    const QDateTime quando(segunda(), QTime(8, 0));
    // A valid row, so the update branch has a real key to aim at.
    const int a = livre(*DmAgenda, medico, quando);
    struct Caso { const char *nome; QDateTime data, chegada; };
    // Three ways a date can be bad. One is a null QDateTime. Another is a text that does not match
    // the dd/MM/yyyy hh:mm format, which QDateTime::fromString turns into an invalid value. The
    // last is a date before 1900, which the writer refuses here rather than storing NULL.
    const Caso casos[] = {
        {"data inválida", QDateTime(), QDateTime(segunda(), QTime(0, 0))},
        {"chegada inválida", quando, QDateTime::fromString(QStringLiteral("14/12/2026 08:3 "), QStringLiteral("dd/MM/yyyy hh:mm"))},
        {"data antes de 1900", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QDateTime(segunda(), QTime(0, 0))},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each bad case is tried as an insert (key -1) and as an update of a. Both must throw
        // db::DbError.
        for (bool alterar : {false, true}) {
            EXPECT_THROW(DmAgenda->Insere_Altera(false, true, alterar, alterar ? a : -1, -3, medico, -1, -1, 0, c.data, c.chegada,
                                                 "N", "N", "N", "", 0, "FULANO", "", "", "", -1),
                         db::DbError);
        }
    }
    // Only the first row exists, and its patient and date are unchanged. This shows that none of
    // the six refused calls wrote anything.
    EXPECT_EQ(count(QStringLiteral("agenda")), 1);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and cod_paciente = 0 and data = '%2'")
                        .arg(a)
                        .arg(quando.toString(QStringLiteral("yyyy-MM-dd hh:mm")))),
              1);
}

TEST_F(AgendaDbTest, PendingExamsFollowOnlyTheirOwnAppointment)
{
    const int ecg = exame(QStringLiteral("ECG"));
    // Two dialogs, each with its own temporary key and its own transaction.
    const int k1 = DmAgenda->Novo_Codigo_Pendente();
    const int k2 = DmAgenda->Novo_Codigo_Pendente();
    EXPECT_LT(k1, -3);
    EXPECT_NE(k1, k2);
    // Each dialog gets its own transaction with these parameters. nowait makes a lock conflict
    // fail at once instead of waiting.
    db::Transaction t1(&DmDB->Db), t2(&DmDB->Db);
    for (db::Transaction *t : {&t1, &t2})
        t->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    // Two pending exams under k1 in t1, and one under k2 in t2, all uncommitted.
    DmAgenda->Insere_Altera_Exame(false, -1, k1, ecg, &t1);
    DmAgenda->Insere_Altera_Exame(false, -1, k1, 1, &t1);
    DmAgenda->Insere_Altera_Exame(false, -1, k2, ecg, &t2);
    // A row a crashed old version left in the shared bucket stays where it is.
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (-1, %1)").arg(ecg));

    const int pac = paciente(QStringLiteral("ANA"));
    // Inserting with pendente k1 inside t1 moves k1's two rows onto the new key. It leaves the -1
    // bucket row alone.
    const int nova = livre(*DmAgenda, medico, QDateTime(segunda(), QTime(9, 0)), pac, k1, &t1);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(nova)), 2);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = -1")), 1);
    // The other dialog's pending row is still its own, uncommitted.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(k2)), 0);
    // Rolling back t2 drops k2's row. The count of 3 is the two moved rows plus the bucket row.
    t2.rollback();
    EXPECT_EQ(count(QStringLiteral("agenda_exames")), 3);

    // A free slot takes no exams.
    db::Transaction t3(&DmDB->Db);
    t3.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    const int k3 = DmAgenda->Novo_Codigo_Pendente();
    DmAgenda->Insere_Altera_Exame(false, -1, k3, ecg, &t3);
    // Patient 0 makes this a free slot. Its pending exam does not follow it onto the slot's key.
    const int slot = livre(*DmAgenda, medico, QDateTime(segunda(), QTime(9, 30)), 0, k3, &t3);
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = %1").arg(slot)), 0);
}

TEST_F(AgendaDbTest, DayCountAndRenewal)
{
    // The first three rows sit on the day's first instant, its last second and the next day's
    // first instant. This tests both ends of the day.
    consulta(QDateTime(segunda(), QTime(0, 0)), 0);
    consulta(QDateTime(segunda(), QTime(23, 59, 59)), 0);
    consulta(QDateTime(segunda().addDays(1), QTime(0, 0)), 0);
    consulta(QDateTime(segunda(), QTime(8, 0)), 0, {}, usuario(QStringLiteral("DRA X"), "M", "N"));
    // Only the two rows of this doctor that fall inside Monday are counted. The next-day row and
    // the other doctor's row are left out.
    EXPECT_EQ(DmAgenda->Verifica_Dia(medico, segunda()), 2);
    EXPECT_EQ(DmAgenda->Verifica_Dia(medico, segunda().addDays(2)), 0);
    // Renovar_Dia reports success and empties the day. Only the next-day row and the other
    // doctor's row remain.
    EXPECT_TRUE(DmAgenda->Renovar_Dia(true, medico, segunda()));
    EXPECT_EQ(DmAgenda->Verifica_Dia(medico, segunda()), 0);
    EXPECT_EQ(count(QStringLiteral("agenda")), 2);
}

TEST_F(AgendaDbTest, TheDayListShowsEveryKindOfRow)
{
    const int pac = paciente(QStringLiteral("MARIA SILVA"), {{QStringLiteral("fone"), QStringLiteral("(11)1111")},
                                                             {QStringLiteral("num_registro"), QStringLiteral("123")}});
    // Looks up the code of the REAGENDOU situation.
    const int reag = scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = 'REAGENDOU'")).toInt();
    const int c = consulta(QDateTime(segunda(), QTime(8, 0)), pac,
                           {{QStringLiteral("cod_situacao"), reag}, {QStringLiteral("descricao"), QStringLiteral("A\nB")}});
    // An unregistered patient (-3) carries the name and mobile phone on the row itself.
    consulta(QDateTime(segunda(), QTime(8, 30)), -3,
             {{QStringLiteral("paciente"), QStringLiteral("AVULSO")}, {QStringLiteral("celular"), QStringLiteral("(11)9999")}});
    consulta(QDateTime(segunda(), QTime(9, 0)), 0);
    consulta(QDateTime(segunda(), QTime(9, 30)), -2);
    // Exam 1 and ECG on c. The list shows them as CONSULTA and ECG.
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, 1)").arg(c));
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(c).arg(exame("ECG")));

    db::Query &q = DmAgenda->Qy_Lista;
    // The filter and order lines of the list query are replaced, so that only this doctor's rows
    // come back, sorted by date.
    q.setSqlLine(TDmAgenda::Linha_Filtro, QStringLiteral(" and a.cod_medico = :cod_medico"));
    q.setSqlLine(TDmAgenda::Linha_Ordem, QStringLiteral("order by A.DATA asc, a.data"));
    q.setParam(QStringLiteral("cod_medico"), medico);
    q.open();
    QStringList nomes, fones, desc, procs;
    for (; !q.eof(); q.next()) {
        nomes << q.field(QStringLiteral("NOME")).asString();
        fones << q.field(QStringLiteral("FONES")).asString();
        desc << q.field(QStringLiteral("DESCRICAO2")).asString();
        procs << q.field(QStringLiteral("PROCEDIMENTOS_STR")).asString();
    }
    q.close();
    // Four rows in time order: 8:00, 8:30, 9:00 and 9:30. A registered patient's name has its
    // situation added after " - ", and the phone comes from the patient record. The -3 row uses
    // its own mobile phone. The free slot has an empty description.
    ASSERT_EQ(nomes.size(), 4);
    EXPECT_EQ(nomes[0], QStringLiteral("MARIA SILVA - REAGENDOU"));
    EXPECT_EQ(nomes[1], QStringLiteral("AVULSO"));
    EXPECT_EQ(fones[0], QStringLiteral("(11)1111"));
    EXPECT_EQ(fones[1], QStringLiteral("(11)9999"));
    EXPECT_EQ(desc[0], QStringLiteral("A B"));
    EXPECT_EQ(desc[2], QString());
    EXPECT_TRUE(procs[0].contains(QStringLiteral("ECG")) && procs[0].contains(QStringLiteral("CONSULTA"))) << procs[0].toStdString();
}

TEST(AgendaRegras, DescriptionAndPhoneColumns)
{
    struct Caso { const char *entrada, *saida; };
    // Pins exact outputs. A single line gives an empty result, and CRLF breaks split lines like LF
    // does.
    for (const Caso &c : {Caso{"", ""}, Caso{"A", ""}, Caso{"A\nB", "A B"}, Caso{"AB\nC", "AB"}, Caso{"A\r\nB\r\nC", "A B"}}) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(TDmAgenda::Descricao_Curta(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));
    }
    // Blanks are trimmed and "(  )" counts as empty. Two phones are joined with a space. The third
    // text is used only when both are empty.
    EXPECT_EQ(TDmAgenda::Fones_Juntos(" 1 ", "(  )", "velho"), QStringLiteral("1"));
    EXPECT_EQ(TDmAgenda::Fones_Juntos("", " 2 ", "velho"), QStringLiteral("2"));
    EXPECT_EQ(TDmAgenda::Fones_Juntos("1", "2", "velho"), QStringLiteral("1 2"));
    EXPECT_EQ(TDmAgenda::Fones_Juntos("", "(  )", "velho"), QStringLiteral("velho"));
}

TEST(AgendaRegras, ButtonsFollowTheRow)
{
    struct Caso
    {
        // p is the row's patient code and ro is read-only mode. The remaining fields are the
        // expected button states.
        int p;
        bool ro;
        bool comparecer, cancelar, paciente, alterar, recibo, consentimento;
    };
    const QList<Caso> casos = {
        {0, false, false, false, false, true, false, false},   // free slot
        {-2, false, false, true, false, false, false, false},  // reserved: cancel, never open
        {-3, false, true, true, false, true, false, false},    // not registered
        {7, false, true, true, true, true, true, true},        // registered
        {7, true, false, false, true, true, false, true},      // read-only mode
    };
    for (const Caso &c : casos) {
        // Labels each case, for example 71 for patient 7 in read-only mode and -20 for a reserved
        // slot.
        SCOPED_TRACE(c.p * 10 + c.ro);
        const auto e = TDmAgenda::Regras_Botoes(c.p, QStringLiteral("N"), c.ro, true);
        EXPECT_EQ(e.Comparecer, c.comparecer);
        // In every case Transferir is enabled exactly when Comparecer is.
        EXPECT_EQ(e.Transferir, c.comparecer);
        EXPECT_EQ(e.Cancelar, c.cancelar);
        EXPECT_EQ(e.Paciente, c.paciente);
        EXPECT_EQ(e.Alterar, c.alterar);
        EXPECT_EQ(e.Gerar_Recibo, c.recibo);
        EXPECT_EQ(e.Imprimir_Consentimento, c.consentimento);
        EXPECT_EQ(e.Renovar_Dia, !c.ro);
    }
    // With the fourth argument false, Renovar_Dia stays off even outside read-only mode.
    EXPECT_FALSE(TDmAgenda::Regras_Botoes(7, "N", false, false).Renovar_Dia);
    EXPECT_EQ(TDmAgenda::Regras_Botoes(7, "N", false, true).Legenda_Comparecer, QStringLiteral("Confirmar"));
    // The second argument "S" switches both the caption and the hint.
    EXPECT_EQ(TDmAgenda::Regras_Botoes(7, "S", false, true).Legenda_Comparecer, QStringLiteral("Não Confirmou"));
    EXPECT_EQ(TDmAgenda::Regras_Botoes(7, "S", false, true).Dica_Comparecer, QStringLiteral("Não Confirmou Consulta"));
}

TEST_F(AgendaDbTest, OneObservationPerDoctorAndDay)
{
    // Key -1 makes the call insert a new note, and it returns the new cod_obs.
    const int k = DmOpcoes_Agenda->Insere_Altera_obs(-1, medico, segunda(), QStringLiteral("primeira"));
    EXPECT_EQ(scalar(QStringLiteral("select cod_obs from obs")).toInt(), k);
    // A second workstation that read no note before the first wrote it: its
    // text does not replace the first one's without a word.
    db::LoadedRow segunda_estacao = TDmOpcoes_Agenda::Carrega_obs(-1, QVariant());
    // This station loaded no note, so its write collides with the stored one. The write throws
    // ChangedElsewhere, naming OBS and carrying the stored text.
    try {
        DmOpcoes_Agenda->Insere_Altera_obs(-1, medico, segunda(), QStringLiteral("segunda"), &segunda_estacao);
        ADD_FAILURE() << "written over the other's note";
    } catch (const db::ChangedElsewhere &recusa) {
        EXPECT_EQ(recusa.columns(), QStringList{QStringLiteral("OBS")});
        EXPECT_EQ(segunda_estacao.storedElsewhere(QStringLiteral("OBS")).toString(), QStringLiteral("primeira"));
    }
    EXPECT_EQ(count(QStringLiteral("obs")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select cast(obs as varchar(100)) from obs")).toString(), QStringLiteral("primeira"));
    // Until he is shown the other's note in a box, his confirm leaves it.
    EXPECT_EQ(DmOpcoes_Agenda->Insere_Altera_obs(-1, medico, segunda(), QStringLiteral("segunda"), &segunda_estacao), k);
    EXPECT_EQ(scalar(QStringLiteral("select cast(obs as varchar(100)) from obs")).toString(), QStringLiteral("primeira"));
    // Told, the user confirms his text on purpose: it is that day's one row.
    segunda_estacao.told(QStringLiteral("OBS"));
    // After told, the same row k is overwritten, so the day still has one note.
    EXPECT_EQ(DmOpcoes_Agenda->Insere_Altera_obs(-1, medico, segunda(), QStringLiteral("segunda"), &segunda_estacao), k);
    EXPECT_EQ(count(QStringLiteral("obs")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select cast(obs as varchar(100)) from obs")).toString(), QStringLiteral("segunda"));
    // Another day gets a row of its own.
    DmOpcoes_Agenda->Insere_Altera_obs(-1, medico, segunda().addDays(1), QStringLiteral("outro dia"));
    EXPECT_EQ(count(QStringLiteral("obs")), 2);
}

TEST_F(AgendaDbTest, TemplateOverlapCheck)
{
    const int row = modelo(medico, QStringLiteral("SEGUNDA-FEIRA"), 8, 0, 12, 0, 30);
    // A range from 9 to 10 is reported as a duplicate against every row. When the template's own
    // row is excluded it is not. A start of 7 is not reported, even though that range also reaches
    // 10.
    EXPECT_TRUE(DmOpcoes_Agenda->Verifica_Campo_Duplicado(QStringLiteral("SEGUNDA-FEIRA"), 9, 10, 0, 0, medico, -1));
    EXPECT_FALSE(DmOpcoes_Agenda->Verifica_Campo_Duplicado(QStringLiteral("SEGUNDA-FEIRA"), 9, 10, 0, 0, medico, row));
    EXPECT_FALSE(DmOpcoes_Agenda->Verifica_Campo_Duplicado(QStringLiteral("SEGUNDA-FEIRA"), 7, 10, 0, 0, medico, -1));
    DmOpcoes_Agenda->Abre_Qy_Opcoes(QStringLiteral("SEGUNDA-FEIRA"), medico);
    // The opened query's current row is the template just inserted.
    EXPECT_EQ(DmOpcoes_Agenda->Qy_Opcoes.field(QStringLiteral("COD")).asInteger(), row);
    DmOpcoes_Agenda->Qy_Opcoes.close();
    // 2031-03-08 is a Saturday, returned as the upper-case Portuguese name with its accent.
    EXPECT_EQ(TDmOpcoes_Agenda::Nome_Dia(QDate(2031, 3, 8)), QStringLiteral("SÁBADO"));
}
