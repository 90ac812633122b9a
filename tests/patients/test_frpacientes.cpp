// The patient list: its filters, opening with the soft lock, the delete with
// everything of the patient, and the CSV export.
#include "core/shell/softlocks.h"
#include "pacientes_fixture.h"
#include "core/shell/principal.h"
#include "patients/cad_pacientes.h"
#include "patients/frpacientes.h"
#include "app/liga_pacientes.h"
#include "platform/db/cp1252.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// Fixture for the patient list frame: each test adds its rows, shows the frame with mostra, drives
// it through its buttons and reads the list back from DmPacientes->Qy_Lista.
class ListaPacientesTest : public PacientesTest
{
protected:
    // The base setup runs first; then the patient module is linked to the main window, so
    // Mostra_Frame can find "FrPacientes", and the user is made an administrator, which the rights
    // test turns off again.
    void SetUp() override
    {
        PacientesTest::SetUp();
        Liga_Pacientes(principal);
        session().Usuario_Logado.Administrador = true;
        // The exames query has to be registered as a combo before the loop below opens the combos
        // by name.
        FUtil->SQL_Add_Combo(QStringLiteral("exames"), &DmExames->Qy_Exames);
        for (const char *t : {"Convenios", "exames", "usuarios"})
            FUtil->SQL_Open_Combos(QString::fromLatin1(t));
    }
    void TearDown() override
    {
        delete FCad_Pacientes;
        FrPacientes = nullptr;
        // Reset because the export test sets a lambda that captures a local file path by
        // reference; left set, it would outlive that path.
        TFrPacientes::Escolhe_Arquivo_CSV = {};
        PacientesTest::TearDown();
    }
    // Shows the list frame through the main window; the tests use FrPacientes only after this.
    void mostra() { ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrPacientes"))); }
    // Names come in the list's own order, which the expectations show is alphabetical, e.g. ABRIL
    // 15 before MARCO 25.
    QStringList nomes() { return valores(DmPacientes->Qy_Lista, QStringLiteral("NOME")); }
    // A click on Pesquisar reloads the list with whatever filters are set at that moment.
    void pesquisa() { FrPacientes->BtPesquisar->click(); }
};

TEST_F(ListaPacientesTest, TextFiltersTakeQuotesAndWildcardsAsCharacters)
{
    // The third argument is SQL value text for the named columns; "10%" and "SAO_PAULO" differ
    // from their neighbours only by a character that LIKE would otherwise read as a wildcard.
    paciente(QStringLiteral("JOAO D'AVILA"), QStringLiteral("cidade, num_registro"), QStringLiteral("'SAO PAULO', '10%'"));
    paciente(QStringLiteral("JOAO DAVILA"), QStringLiteral("cidade, num_registro"), QStringLiteral("'SAO_PAULO', '105'"));
    paciente(QStringLiteral("MARIA"), QStringLiteral("cidade"), QStringLiteral("'SANTOS'"));
    mostra();
    // With no filter all three are listed, and the total label shows the count followed by three
    // spaces.
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("JOAO D'AVILA"), QStringLiteral("JOAO DAVILA"), QStringLiteral("MARIA")}));
    EXPECT_EQ(FrPacientes->lbtotal->text(), QStringLiteral("3   "));
    struct Caso { QLineEdit *campo; const char *texto; QStringList esperado; };
    // "10%" must not find "105" and "O_P" must not find "SAO PAULO", so % and _ are matched as
    // themselves; a lone "%" finds no city, as none contains one.
    const Caso casos[] = {
        {FrPacientes->EdNome, "D'AV", {QStringLiteral("JOAO D'AVILA")}},
        {FrPacientes->EdNum_Registro, "10%", {QStringLiteral("JOAO D'AVILA")}},
        {FrPacientes->EdCidade, "O_P", {QStringLiteral("JOAO DAVILA")}},
        {FrPacientes->EdCidade, "%", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // Limpar clears the previous case's field, so each search has just one filter.
        FrPacientes->BtLimpar->click();
        c.campo->setText(QString::fromLatin1(c.texto));
        pesquisa();
        EXPECT_EQ(nomes(), c.esperado);
    }
    // The typed text with its quote does not end up in the statement text.
    EXPECT_FALSE(DmPacientes->Qy_Lista.sqlText().contains(QStringLiteral("D'AV")));
    EXPECT_TRUE(FrPacientes->EdTexto->isVisibleTo(FrPacientes));
}

// A long search text: its pattern, with the wildcards around it and an
// escape before each "%", "_" and "!", is longer than the column and still
// searches, with no message.
TEST_F(ListaPacientesTest, ASearchAsLongAsTheColumnFindsItsPatient)
{
    // With the two wildcards and an escape before each of "!", "%" and "_", these 60 characters
    // grow into a 65-character pattern.
    const QString longo = QStringLiteral("MARIA!%_") + QString(51, QLatin1Char('X')) + QLatin1Char('Y');  // 60
    // The city gets the first 40 characters of the name and the district the last 40, so a
    // whole-field search has the same escapes to add.
    paciente(longo, QStringLiteral("cidade, bairro, num_registro"),
             QStringLiteral("'%1', '%2', '12345678_9'").arg(longo.left(40), longo.right(40)));
    paciente(QStringLiteral("OUTRA"));
    mostra();
    struct Caso
    {
        const char *nome;
        QLineEdit *campo;
        QString texto;
        QStringList esperado;
    };
    // 59 and 60 characters find her, 61 find nobody; "2345678_9" sits inside "12345678_9", with
    // its underscore matched as itself.
    const Caso casos[] = {
        {"59 characters of the name", FrPacientes->EdNome, longo.left(59), {longo}},
        {"the whole name", FrPacientes->EdNome, longo, {longo}},
        {"the name and one more", FrPacientes->EdNome, longo + QLatin1Char('Z'), {}},
        {"a whole city", FrPacientes->EdCidade, longo.left(40), {longo}},
        {"a whole district", FrPacientes->EdBairro, longo.right(40), {longo}},
        {"a registration number", FrPacientes->EdNum_Registro, QStringLiteral("2345678_9"), {longo}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FrPacientes->BtLimpar->click();
        // Cleared so the empty check below sees only this search's messages.
        responder.clear();
        c.campo->setText(c.texto);
        pesquisa();
        // On failure the messages that were shown are printed, joined by "|".
        EXPECT_TRUE(responder.shown().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(nomes(), c.esperado);
    }
}

TEST_F(ListaPacientesTest, PlanFilterComparesTheWholeNameEvenWithAQuote)
{
    // Plan names holding a quote and a percent sign; the patients "SAO JOSE'S 2" and "SAOX" below
    // would be caught by a prefix match or a wildcard.
    convenio(QStringLiteral("SAO JOSE'S"));
    convenio(QStringLiteral("SAO%"));
    // The doubled quote in the SQL literal stores SAO JOSE'S.
    paciente(QStringLiteral("UM"), QStringLiteral("convenio"), QStringLiteral("'SAO JOSE''S'"));
    paciente(QStringLiteral("DOIS"), QStringLiteral("convenio"), QStringLiteral("'SAO JOSE''S 2'"));
    paciente(QStringLiteral("TRES"), QStringLiteral("convenio"), QStringLiteral("'SAO%'"));
    paciente(QStringLiteral("QUATRO"), QStringLiteral("convenio"), QStringLiteral("'SAOX'"));
    // Reopened because SetUp opened the plans combo before these two plans existed.
    FUtil->SQL_Open_Combos(QStringLiteral("Convenios"));
    mostra();
    FrPacientes->EdConvenio->setCurrentIndex(FrPacientes->EdConvenio->findText(QStringLiteral("SAO JOSE'S")));
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("UM")});  // the lookup's change reloaded
    // "SAO%" finds only TRES, not QUATRO's "SAOX", so the percent sign is compared as text.
    FrPacientes->EdConvenio->setCurrentIndex(FrPacientes->EdConvenio->findText(QStringLiteral("SAO%")));
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("TRES")});
}

TEST_F(ListaPacientesTest, BirthdayRangeComparesMonthAndDayTogether)
{
    // The years differ on purpose: only day and month are compared.
    paciente(QStringLiteral("MARCO 25"), QStringLiteral("data_nasc"), QStringLiteral("'1980-03-25'"));
    paciente(QStringLiteral("MARCO 05"), QStringLiteral("data_nasc"), QStringLiteral("'1980-03-05'"));
    paciente(QStringLiteral("ABRIL 15"), QStringLiteral("data_nasc"), QStringLiteral("'1980-04-15'"));
    paciente(QStringLiteral("DEZEMBRO 28"), QStringLiteral("data_nasc"), QStringLiteral("'1980-12-28'"));
    paciente(QStringLiteral("JANEIRO 03"), QStringLiteral("data_nasc"), QStringLiteral("'1981-01-03'"));
    paciente(QStringLiteral("FEVEREIRO 29"), QStringLiteral("data_nasc"), QStringLiteral("'2000-02-29'"));
    paciente(QStringLiteral("SEM DATA"));
    mostra();
    struct Caso { const char *de, *ate; QStringList esperado; };
    // In the first case March 5 falls out, as day 05 is below 10 within March, while March 25 and
    // April 15 stay; the second range starts after it ends, so it wraps from December into
    // January; 29/02 finds the leap-day birth; "31/02" is no date, so with an empty second edit
    // even the patient without a birth date is listed.
    const Caso casos[] = {
        {"10/03", "20/04", {QStringLiteral("ABRIL 15"), QStringLiteral("MARCO 25")}},
        {"20/12", "10/01", {QStringLiteral("DEZEMBRO 28"), QStringLiteral("JANEIRO 03")}},  // across the year end
        {"29/02", "29/02", {QStringLiteral("FEVEREIRO 29")}},
        {"31/02", "  /  ", {QStringLiteral("ABRIL 15"), QStringLiteral("DEZEMBRO 28"), QStringLiteral("FEVEREIRO 29"),
                            QStringLiteral("JANEIRO 03"), QStringLiteral("MARCO 05"), QStringLiteral("MARCO 25"),
                            QStringLiteral("SEM DATA")}},  // no day: no bound
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.de);
        // No Limpar between cases: both edits are overwritten each time.
        FrPacientes->EdData1->setText(QString::fromLatin1(c.de));
        FrPacientes->EdData2->setText(QString::fromLatin1(c.ate));
        pesquisa();
        EXPECT_EQ(nomes(), c.esperado);
    }
}

TEST_F(ListaPacientesTest, ProcedureAppointmentAndBlacklistFilters)
{
    // COM EXAME also carries the blacklist mark, so the last filter finds the same patient by
    // another path.
    const int a = paciente(QStringLiteral("COM EXAME"), QStringLiteral("lista_negra"), QStringLiteral("'S'"));
    const int b = paciente(QStringLiteral("COM CONSULTA"));
    paciente(QStringLiteral("NADA"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data) values (%1, 1, '2024-05-10')").arg(a));
    // The appointment is late in the day, so an upper bound taken as that day's midnight would
    // miss it.
    exec(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (-1, '2024-06-01 17:30', %1)").arg(b));
    mostra();
    // From 1 May the exam of 10 May counts; the appointment is no exam and NADA has neither, so
    // one row remains.
    FrPacientes->EdDe->setDate(QDate(2024, 5, 1));
    pesquisa();
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("COM EXAME")});
    FrPacientes->BtLimpar->click();
    FrPacientes->EdAgendado_Ate->setDate(QDate(2024, 6, 1));  // the whole last day counts
    pesquisa();
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("COM CONSULTA")});
    FrPacientes->BtLimpar->click();
    // Ticking the box reloads the list without a click on Pesquisar.
    FrPacientes->ckLista_negra->click();
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("COM EXAME")});
}

TEST_F(ListaPacientesTest, OpeningAPatientInUseElsewhereAsksFirst)
{
    const int p = paciente(QStringLiteral("EM USO"));
    mostra();
    // Another workstation has her open.
    auto outra = testenv::secondConnection(path);
    // The second connection marks the patient as open, as another workstation would.
    softlocks::markPatient(*outra, p);
    responder.answerNo();
    FrPacientes->BtAlterar->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Esta paciente já está sendo visualizada em outro computador. Deseja continuar com esta operação?")});
    // modais counts the modal dialogs shown: after the No, none opened.
    EXPECT_EQ(modais, 0);
    responder.answerYes();
    // roteiro runs on the form shown modally; it checks the form loaded this patient for changing,
    // queues a No and rejects the form.
    roteiro = [&](QDialog *d) {
        auto *f = static_cast<TFCad_Pacientes *>(d);
        EXPECT_EQ(f->ednome->text(), QStringLiteral("EM USO"));
        EXPECT_EQ(f->BtConfirmar->text(), QStringLiteral("Alterar"));
        responder.answerNo();
        f->reject();
        return 0;
    };
    FrPacientes->BtAlterar->click();
    EXPECT_EQ(modais, 1);
}

// A listed patient another workstation deleted meanwhile: "Abrir" opens no
// empty form and "Excluir" claims no deletion; the user is told, the list
// shows what is there now and nothing is written or logged.
TEST_F(ListaPacientesTest, ACommandOnAPatientDeletedElsewhereSaysSoAndReloadsTheList)
{
    // FICA is the patient both cases leave in the list.
    paciente(QStringLiteral("FICA"));
    const struct
    {
        const char *nome;
        // A pointer to member, so one loop can press either button of the frame.
        ui::BitBtn *TFrPacientes::*botao;
        // Abrir asks nothing first; Excluir's two confirmations are answered Yes so the code
        // reaches the deletion.
        int confirmacoes;
        const char *aviso;
    } casos[] = {
        {"Abrir", &TFrPacientes::BtAlterar, 0, "Este paciente foi excluído em outro computador."},
        {"Excluir", &TFrPacientes::BtExcluir, 2, "Este registro foi excluído em outro computador; nada foi gravado."},
    };
    auto outra = testenv::secondConnection(path);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh patient per case, since the first case's one is already gone.
        const int p = paciente(QStringLiteral("APAGADO"));
        mostra();
        pesquisa();
        ASSERT_TRUE(DmPacientes->Qy_Lista.locate(QStringLiteral("COD"), p));
        // Deleted through the other connection, so the frame's list still shows the row and has it
        // current.
        outra->executeImmediate(QStringLiteral("delete from pacientes where cod = %1").arg(p));
        responder.clear();
        for (int i = 0; i < c.confirmacoes; ++i)
            responder.answerYes();
        // Reset so the count covers only this button.
        modais = 0;
        (FrPacientes->*c.botao)->click();
        EXPECT_EQ(responder.last(), QString::fromUtf8(c.aviso));
        EXPECT_EQ(modais, 0);
        // Checked on both passes, so neither command wrote a log row.
        EXPECT_EQ(count(QStringLiteral("logs")), 0);
        EXPECT_EQ(nomes(), QStringList{QStringLiteral("FICA")});
    }
}

TEST_F(ListaPacientesTest, DeleteTakesEverythingOfThePatientAndItsFilesAfterTheCommit)
{
    const int p = paciente(QStringLiteral("APAGAR"));
    const int outro = paciente(QStringLiteral("FICA"));
    // One row per dependent table, plus a photo of the other patient that must outlive the delete.
    exec(QStringLiteral("insert into fotos (cod_paciente) values (%1)").arg(p));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame) values (%1, 1)").arg(p));
    exec(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, motivo) values (%1, -1, 'X')").arg(p));
    exec(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao) values (%1, 'RX', '.pdf')").arg(p));
    exec(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (-1, '2024-06-01 08:00', %1)").arg(p));
    exec(QStringLiteral("insert into fotos (cod_paciente) values (%1)").arg(outro));
    const int foto = scalar(QStringLiteral("select cod from fotos where cod_paciente = %1").arg(p)).toInt();
    const int anexo = scalar(QStringLiteral("select cod_arquivo from arquivos where cod_paciente = %1").arg(p)).toInt();
    // Files named after the photo's key, the attachment's key with its extension, and the
    // patient's own code.
    const QStringList arquivos{pasta + QStringLiteral("f%1.jpg").arg(foto), pasta + QStringLiteral("arquivos/%1.pdf").arg(anexo),
                               pasta + QStringLiteral("%1.xls").arg(p)};
    // Opening each QFile for writing creates it as an empty file.
    for (const QString &a : arquivos) {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    mostra();
    // APAGAR sorts before FICA, so she is the current row once the list opens.
    ASSERT_EQ(FrPacientes->Codigo_Atual(), p);

    // Something else still points at the patient: the delete fails, all of it.
    DmDB->Db.executeImmediate(QStringLiteral("create table T_USO (COD integer references PACIENTES (COD))"));
    // T_USO's row references the patient, so removing her PACIENTES row breaks the foreign key.
    DmDB->Db.executeImmediate(QStringLiteral("insert into T_USO values (%1)").arg(p));
    // Two Yes answers for the two confirmations the delete asks.
    responder.answerYes();
    responder.answerYes();
    FrPacientes->BtExcluir->click();
    EXPECT_EQ(responder.last(), QString::fromUtf8("Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
    // The files stay because they are removed only after a commit, which never came.
    for (const QString &a : arquivos)
        EXPECT_TRUE(QFile::exists(a)) << a.toStdString();
    // Her photo and appointment rows are still there: the failed delete left nothing half done.
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), 1);
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = %1").arg(p)), 1);

    // Removing the reference lets the same delete go through.
    DmDB->Db.executeImmediate(QStringLiteral("delete from T_USO"));
    responder.clear();
    responder.answerYes();
    responder.answerYes();
    FrPacientes->BtExcluir->click();
    // Both confirmations, then the success message, in this order.
    EXPECT_EQ(responder.texts(), (QStringList{QString::fromUtf8("Você realmente deseja excluir este registro?"),
                                              QString::fromUtf8("Esta operação excluirá o paciente, suas consultas, seus exames, sua informação adicional e suas fotos. Você realmente deseja continuar?"),
                                              QString::fromUtf8("Registro excluído com sucesso.")}));
    for (const QString &a : arquivos)
        EXPECT_FALSE(QFile::exists(a)) << a.toStdString();
    EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(p)), 0);
    // Each table with a patient column has lost her rows.
    for (const char *t : {"fotos", "exames_pacientes", "lembretes_pacientes", "arquivos"})
        EXPECT_EQ(count(QStringLiteral("%1 where cod_paciente = %2").arg(QString::fromLatin1(t)).arg(p)), 0) << t;
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente = 0")), 1);  // a free slot now
    // The other patient's photo is untouched.
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(outro)), 1);
    // The log keeps the deleted patient's name under an EXCLUSÃO operation.
    EXPECT_EQ(scalar(QStringLiteral("select registro from logs where operacao = 'EXCLUS\u00C3O'")).toString(), QStringLiteral("NOME: APAGAR"));
    // The list has been reloaded without her.
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("FICA")});
}

TEST_F(ListaPacientesTest, DeleteNeedsTheRightToSeeClinicalInformation)
{
    const int p = paciente(QStringLiteral("PROTEGIDO"));
    // Neither an administrator nor allowed clinical information, the user is refused before any
    // confirmation: the refusal is the only message.
    session().Usuario_Logado.Administrador = false;
    session().Usuario_Logado.Acesso_Info_Adicional = false;
    mostra();
    FrPacientes->BtExcluir->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Você não possui acesso a este módulo.")});
    EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(p)), 1);
}

// Every field of the list is exported, whether the list reads its rows
// whole along the name index (all patients) or sorts a search's keys and
// reads each row by its key (a search inside the cities).
TEST_F(ListaPacientesTest, CsvExportReadsBackField)
{
    // A name with a semicolon, an address with quotes and a city with a non-ASCII letter exercise
    // the CSV quoting and the CP1252 encoding.
    paciente(QStringLiteral("ANA; SILVA"), QStringLiteral("data_nasc, sexo, endereco, cidade"),
             QStringLiteral("'1990-07-04', 'F', 'RUA \"A\"', 'S\u00C3O PAULO'"));
    paciente(QStringLiteral("BIA"));
    mostra();
    const QString arquivo = dir.path() + QStringLiteral("/lista.csv");
    // The hook replaces the file dialog with a fixed path.
    TFrPacientes::Escolhe_Arquivo_CSV = [&](QWidget *) { return arquivo; };
    // Each of the ten fields ends in ";"; fields holding ";" or a quote are quoted with inner
    // quotes doubled, and the birth date reads dd/MM/yyyy, so 1990-07-04 becomes 04/07/1990.
    const QString ana = QString::fromUtf8("\"ANA; SILVA\";04/07/1990;F;;\"RUA \"\"A\"\"\";;;SÃO PAULO;;;");
    struct Caso
    {
        const char *cidade;
        QStringList linhas;
    };
    // An empty city lists both patients; "PAULO" finds only ANA, through part of her city.
    const Caso casos[] = {
        {"", {ana, QStringLiteral("BIA;;;;;;;;;;")}},
        {"PAULO", {ana}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cidade);
        responder.clear();
        FrPacientes->EdCidade->setText(QString::fromLatin1(c.cidade));
        pesquisa();
        FrPacientes->BtExportar_CSV->click();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Arquivo salvo com sucesso.")});
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is decoded as CP1252 and split on CRLF.
        QStringList linhas = db::decodeCp1252(f.readAll()).split(QStringLiteral("\r\n"));
        // The header names the ten columns in the order the rows use.
        EXPECT_EQ(linhas.takeFirst(), QString::fromUtf8("Nome;DATA_NASC;Sexo;Convênio;Endereço;CEP;Bairro;Cidade;UF;E-mail;"));
        EXPECT_EQ(linhas.takeLast(), QString());  // the final line break
        EXPECT_EQ(linhas, c.linhas);
        // After the export the list is back on its first row.
        EXPECT_EQ(DmPacientes->Qy_Lista.recNo(), 1);
    }
}

TEST_F(ListaPacientesTest, TheGridTitlesTheNameColumnAsTheListWhileTheExportKeepsTheFieldsName)
{
    paciente(QStringLiteral("ANA"));
    // Reads the grid's horizontal header titles, one per column of its model.
    auto titulos = [] {
        QStringList out;
        QAbstractItemModel *m = FrPacientes->grid->model();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    };
    struct Caso { const char *nome; bool separa; QStringList titulos; };
    const Caso casos[] = {
        {"sem separação", false, {QStringLiteral("Nome do Paciente")}},
        {"separados por médico", true, {QStringLiteral("Nome do Paciente"), QString::fromUtf8("Nome Médico")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // separar is applied before mostra, so each pass shows the frame with that setting.
        separar(c.separa);
        mostra();
        EXPECT_EQ(titulos(), c.titulos);
    }
    // The field's own label stays "Nome", the one the CSV header uses, while the grid titles the
    // column "Nome do Paciente".
    EXPECT_EQ(DmPacientes->Qy_Lista.field(QStringLiteral("NOME")).displayLabel(), QStringLiteral("Nome"));
}

TEST_F(ListaPacientesTest, DeletingAPatientWhosePhotoAnotherWorkstationIsWritingHandsTheErrorToTheProgram)
{
    const int p = paciente(QStringLiteral("ANA"));
    exec(QStringLiteral("insert into fotos (cod_paciente) values (%1)").arg(p));
    mostra();
    // Another workstation changes the photo's row and has not committed yet.
    auto outra = testenv::secondConnection(path);
    // The update sets the column to itself, so no data changes, but the uncommitted transaction
    // holds the photo row.
    db::Transaction tr(outra.get());
    db::Query q(&tr);
    q.setSql(QStringLiteral("update fotos set cod_paciente = cod_paciente where cod_paciente = %1").arg(p));
    q.execSql();

    {
        // Collects the errors handed to the program while in scope.
        testenv::CaughtErrors erros;
        // The two confirmations are answered so the delete reaches the locked row.
        responder.answerYes();
        responder.answerYes();
        // The key reaches the list through Qt's own event delivery.
        QTest::keyClick(FrPacientes->grid, Qt::Key_Delete);
        ASSERT_EQ(erros.texts.size(), 1);
        // In the program's words, never the engine's.
        EXPECT_EQ(erros.texts.first(), db::DbError::lockConflictMessage());
    }
    // Neither the patient nor her photo is gone after the conflict.
    EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(p)), 1);
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), 1);

    // Once the other workstation is done, the same key deletes the patient.
    tr.commit();
    // With the lock released by the commit, the same two answers lead to the delete.
    responder.answerYes();
    responder.answerYes();
    QTest::keyClick(FrPacientes->grid, Qt::Key_Delete);
    EXPECT_EQ(count(QStringLiteral("pacientes where cod = %1").arg(p)), 0);
}

// A reload keeps the patient the user was on, wherever he now is in the
// list, the grid's row with him: on the first screen, a few screens below
// (read up to him) or far below it; a patient the search dropped leaves the
// user on the same row number. Far below, the list is read from him on and
// the rows above him are read only when looked at, so a long list is not
// read in vain; they read as the list has them.
TEST_F(ListaPacientesTest, AReloadKeepsThePatientTheUserWasOnAndReadsOnlyUpToHim)
{
    // 2400 patients, PACIENTE 0000 to 2399, zero-padded so name order is number order; even
    // numbers live in SANTOS and odd ones in CAMPINAS, so SANTOS holds 1200.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 2400) do begin"
                        " insert into pacientes (nome, cidade) values ('PACIENTE ' || lpad(:i, 4, '0'),"
                        "  case when mod(:i, 2) = 0 then 'SANTOS' else 'CAMPINAS' end);"
                        " i = i + 1; end end"));
    principal->show();  // a grid on screen sizes its columns and paints at each reload
    mostra();
    db::Query &lista = DmPacientes->Qy_Lista;
    constexpr int kTela = 41;  // the first screen and the row that tells whether the list goes on
    constexpr int kPagina = 256;  // the grid on screen reads ahead by pages of rows
    // Opening the list reads no more than the first screen.
    EXPECT_LE(lista.fetchedCount(), kTela);
    auto codigoDe = [this](const char *nome) {
        return scalar(QStringLiteral("select cod from pacientes where nome = '%1'").arg(QLatin1String(nome))).toInt();
    };
    struct Caso
    {
        const char *descricao;
        const char *paciente;  // the one the user is on before the reload
        const char *cidade;    // the search of the reload
        const char *esperado;  // the one current after it
        int linha;             // his row then
        int lidas;             // at most the rows read by the reload
    };
    // Rows are 1-based: 0007 is row 8, and SANTOS, holding only even numbers, puts 0014 on row 8
    // when 0007 drops; 2200 is row 2201, or row 1101 among SANTOS; 2201 drops from SANTOS, which
    // has no row 2201, so the user lands on its last row, 1200, with PACIENTE 2398, and all 1200
    // rows get read.
    const Caso casos[] = {
        {"on the first screen, the same search", "PACIENTE 0007", "", "PACIENTE 0007", 8, kTela},
        {"on the first screen, a search that drops him", "PACIENTE 0007", "SANTOS", "PACIENTE 0014", 8, kTela},
        {"a few screens below, read up to him", "PACIENTE 0250", "", "PACIENTE 0250", 251, 2 * kPagina},
        {"far below, the same search", "PACIENTE 2200", "", "PACIENTE 2200", 2201, kPagina},
        {"far below, a search that keeps him", "PACIENTE 2200", "SANTOS", "PACIENTE 2200", 1101, kPagina},
        {"far below, a search that drops him", "PACIENTE 2201", "SANTOS", "PACIENTE 2398", 1200, 1200},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        FrPacientes->BtLimpar->click();
        // Makes him current before the reload.
        ASSERT_TRUE(lista.locate(QStringLiteral("COD"), codigoDe(c.paciente)));
        FrPacientes->EdCidade->setText(QString::fromLatin1(c.cidade));
        pesquisa();
        EXPECT_EQ(FrPacientes->Codigo_Atual(), codigoDe(c.esperado));
        EXPECT_EQ(lista.recNo(), c.linha);
        // The grid's row is 0-based, one less than recNo.
        EXPECT_EQ(FrPacientes->grid->currentIndex().row(), c.linha - 1);
        FrPacientes->grid->grab();  // painted, with him in sight
        // Rows still unread are not counted as read.
        EXPECT_LE(lista.fetchedCount() - lista.unreadCount(), c.lidas);
        // The rows above him, read as the list has them.
        const int nome = lista.fieldIndex(QStringLiteral("NOME"));
        const int passo = c.cidade[0] ? 2 : 1;  // SANTOS: every second patient
        EXPECT_EQ(lista.valueAt(0, nome).toString(), QStringLiteral("PACIENTE 0000"));
        // The row above him holds the number before his in this search: for 2200 within SANTOS,
        // row 1100 holds PACIENTE 2198.
        EXPECT_EQ(lista.valueAt(c.linha - 2, nome).toString(),
                  QStringLiteral("PACIENTE %1").arg(QString::fromLatin1(c.esperado).right(4).toInt() - passo, 4, 10, QLatin1Char('0')));
    }
}

// A reload that fails (here the engine refuses the search) hands its error
// on and leaves the grid painting and reading its query: a search after it
// shows its rows.
TEST_F(ListaPacientesTest, AFailedReloadLeavesTheGridAttached)
{
    paciente(QStringLiteral("ANA"));
    paciente(QStringLiteral("BIA"));
    mostra();
    // The grid found as a child of the frame.
    auto *grade = FrPacientes->findChild<ui::DataGrid *>();
    ASSERT_NE(grade, nullptr);
    // Kept to be put back before the next search.
    const auto forma = DmPacientes->Qy_Lista.beforeOpen;
    // Each open of the list now throws from its beforeOpen hook.
    DmPacientes->Qy_Lista.beforeOpen = [](db::Query &) { throw db::DbError(QStringLiteral("Falha de teste.")); };
    // The reload passes the error on rather than swallowing it.
    EXPECT_THROW(FrPacientes->Atualiza_Lista(), db::DbError);
    // The grid stays attached and painting though the reload failed.
    EXPECT_FALSE(grade->detached());
    EXPECT_TRUE(grade->updatesEnabled());
    DmPacientes->Qy_Lista.beforeOpen = forma;
    pesquisa();
    // Both patients come back through the same grid once opening works again.
    EXPECT_EQ(grade->model()->rowCount(), 2);
}
