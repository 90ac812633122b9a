// The management reports and the mailing labels: their dialogs, their
// periods, their totals against rows the tests write, and the labels'
// place on the sheet.
#include "agenda/agenda_fixture.h"
#include "core/family/editdialog.h"
#include "core/users/dmusuarios.h"
#include "reports/relatorios/imp_relatorios.h"
#include "reports/relatorios/relatorios.h"
#include "patients/dmpacientes.h"
#include "platform/report/bandreport.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/report/output.h"
#include <QCheckBox>
#include <QProcess>

namespace {

// Turns a UTF-8 literal into a QString; the accented messages and labels need it.
QString U(const char *t) { return QString::fromUtf8(t); }

// Flattens every text item of the document in page order, and within a page in the order texts()
// returns them.
QStringList textos(const report::Document &d)
{
    QStringList out;
    for (int p = 0; p < d.pageCount(); ++p)
        for (const report::Item *i : d.texts(p))
            out << i->text;
    return out;
}

// The text printed right after the first occurrence of `rotulo` (a label and its value).
QString depoisDe(const QStringList &t, const QString &rotulo, int salto = 1)
{
    // indexOf only matches whole items. A missing label returns a marker naming it, so a failed
    // expectation shows which label was absent. With salto 2, one item between label and value is
    // skipped.
    const int i = t.indexOf(rotulo);
    return i < 0 ? QStringLiteral("(no %1)").arg(rotulo) : t.value(i + salto);
}

} // namespace

// Fixture adding the users and patients data modules, a document collector and a second doctor to
// the agenda database.
class RelatoriosTest : public AgendaDbTest
{
protected:
    void SetUp() override
    {
        AgendaDbTest::SetUp();
        dmUsuarios = std::make_unique<TDmUsuarios>();
        // Each module is owned by its unique_ptr and published through a global pointer, which
        // TearDown clears before resetting the owner.
        DmUsuarios = dmUsuarios.get();
        dmPacientes = std::make_unique<TDmPacientes>();
        DmPacientes = dmPacientes.get();
        relatorios::Define_Visualizador([this](const report::Document &d) { documentos.push_back(d); });
        // Every modal dialog is rejected at once, so no dialog blocks a test.
        Define_Executor_Modal([](QDialog *) { return int(QDialog::Rejected); });
        // A second user, ALFA, who acts as the other doctor in the reports.
        outro = usuario(QStringLiteral("ALFA"), QStringLiteral("M"), QStringLiteral("N"));
    }
    void TearDown() override
    {
        Define_Executor_Modal({});
        relatorios::Define_Visualizador({});
        // Clearing the injected clock lets later tests use the real date again.
        TFImp_Base::Hoje = {};
        // Each report form is obtained through its Cria_ function and deleted.
        delete Cria_FImp_Consultas();
        delete Cria_FImp_Procedimentos();
        delete Cria_FImp_Pacientes_Medico();
        DmPacientes = nullptr;
        dmPacientes.reset();
        DmUsuarios = nullptr;
        dmUsuarios.reset();
        AgendaDbTest::TearDown();
    }

    // FormShow runs first because it fills in the current month's default dates, which the two
    // setDate calls then overwrite.
    void periodo(TFImp_Base *f, const QDate &de, const QDate &ate)
    {
        f->FormShow();
        f->EdData1->setDate(de);
        f->EdData2->setDate(ate);
    }

    // Inserts a procedure done outside the agenda and returns its key.
    int procedimento(int pac, int cod_exame, const QDateTime &quando, int cod_medico)
    {
        return insertReturningKey(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) values "
                                                 "(:p, :e, :d, :m) returning cod"),
                                  {{QStringLiteral("p"), pac}, {QStringLiteral("e"), cod_exame}, {QStringLiteral("d"), quando},
                                   {QStringLiteral("m"), cod_medico}});
    }
    // Links an exam to an agenda appointment.
    void exameDaConsulta(int cod_agenda, int cod_exame)
    {
        insertReturningKey(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (:a, :e) returning cod"),
                           {{QStringLiteral("a"), cod_agenda}, {QStringLiteral("e"), cod_exame}});
    }

    std::unique_ptr<TDmUsuarios> dmUsuarios;
    std::unique_ptr<TDmPacientes> dmPacientes;
    std::vector<report::Document> documentos;
    int outro = 0;
    // February 2031 has 28 days, so mes.addDays(27) is 28/02/2031, the last day of the month.
    const QDate mes = QDate(2031, 2, 1);
};

TEST_F(RelatoriosTest, TheDialogsOfferTheWholeCurrentMonthAndRefuseMissingFields)
{
    // Cases: today is the last day of January, so the period ends that same day; a mid-February
    // date ends on the 28th; 2032 is a leap year, so the period ends on the 29th.
    struct Caso { QDate hoje; QDate fim; };
    const Caso casos[] = {{QDate(2031, 1, 31), QDate(2031, 1, 31)},
                          {QDate(2031, 2, 14), QDate(2031, 2, 28)},
                          {QDate(2032, 2, 1), QDate(2032, 2, 29)}};
    TFImp_Pacientes_Medico *f = Cria_FImp_Pacientes_Medico();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.hoje.toString().toStdString());
        // Hoje replaces the dialog's clock, so FormShow computes the defaults from c.hoje.
        TFImp_Base::Hoje = [c] { return c.hoje; };
        f->FormShow();
        EXPECT_EQ(f->EdData1->date(), QDate(c.hoje.year(), c.hoje.month(), 1));
        EXPECT_EQ(f->EdData2->date(), c.fim);
    }
    // Checks in order, each refusing before anything opens.
    f->EdData1->setText(QStringLiteral("31/02/2031"));
    f->BtImprimirClick();
    f->EdData1->setDate(mes);
    f->EdData2->clear();
    f->BtImprimirClick();
    f->EdData2->setDate(mes);
    f->BtImprimirClick();
    EXPECT_EQ(responder.texts(), (QStringList{U("Data inicial inválida."), U("Data final inválida."),
                                             U("Você deve informar o médico.")}));
    EXPECT_TRUE(documentos.empty());
    // Nothing accepted the dialog, so its result stays Rejected.
    EXPECT_EQ(f->result(), int(QDialog::Rejected));
}

TEST_F(RelatoriosTest, ConsultationAmountsAreTotalledPerDoctorAndOverall)
{
    const int ana = paciente(QStringLiteral("ANA"));
    const int bia = paciente(QStringLiteral("BIA"));
    // m is passed as consulta's doctor argument.
    auto marca = [&](int m, const QDateTime &q, int p, double v) {
        consulta(q, p, {{QStringLiteral("valor_consulta"), v}}, m);
    };
    marca(medico, QDateTime(mes, QTime(8, 0)), ana, 100);
    // Half a second before midnight on the 28th still counts, so the end date covers the whole
    // day.
    marca(medico, QDateTime(mes.addDays(27), QTime(23, 59, 59, 500)), bia, 50.5);  // last moment of the period
    marca(medico, QDateTime(mes.addDays(28), QTime(0, 0)), ana, 1000);              // the next day: out
    // A free slot is excluded even though it carries a value.
    marca(medico, QDateTime(mes, QTime(9, 0)), 0, 7);                              // a free slot: out
    marca(outro, QDateTime(mes.addDays(3), QTime(10, 0)), bia, 30);
    // 31 January falls before the period.
    marca(outro, QDateTime(mes.addDays(-1), QTime(10, 0)), bia, 300);              // before: out
    TFImp_Consultas *f = Cria_FImp_Consultas();
    periodo(f, mes, mes.addDays(27));
    f->BtImprimirClick();
    ASSERT_EQ(documentos.size(), 1u) << responder.texts().join(" | ").toStdString();
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    const QStringList t = textos(documentos[0]);
    EXPECT_EQ(t.first(), QStringLiteral("Valores Recebidos"));
    // Doctors by name: ALFA first, then DR HOUSE, each with its total.
    const int alfa = t.indexOf(QStringLiteral("ALFA"));
    const int house = t.indexOf(QStringLiteral("DR HOUSE"));
    ASSERT_GE(alfa, 0);
    ASSERT_GT(house, alfa);
    // In the items from ALFA up to DR HOUSE, the last one containing a comma is ALFA's group
    // total: only the 30 appointment.
    EXPECT_EQ(t.mid(alfa, house - alfa).filter(QStringLiteral(",")).last(), QStringLiteral("30,00"));
    // DR HOUSE's total: 100 + 50.5 = 150,50.
    EXPECT_TRUE(t.contains(QStringLiteral("150,50")));
    // The last-moment appointment is printed to the minute.
    EXPECT_TRUE(t.contains(QStringLiteral("28/02/2031 23:59")));
    EXPECT_FALSE(t.contains(QStringLiteral("1.000,00")));
    EXPECT_FALSE(t.contains(QStringLiteral("300,00")));
    // The grand total, 150.50 + 30 = 180.50, is printed two items after its label.
    EXPECT_EQ(depoisDe(t, QStringLiteral("Total Geral"), 2), QStringLiteral("180,50"));
    // The page-1 column titles come with the doctor's group only.
    EXPECT_EQ(t.count(QStringLiteral("Data Consulta")), 2);

    // Dates in reverse order list nothing, with headers and zero totals.
    documentos.clear();
    // Start after end: the report still prints, with no rows.
    periodo(f, mes.addDays(27), mes);
    f->BtImprimirClick();
    ASSERT_EQ(documentos.size(), 1u);
    const QStringList v = textos(documentos[0]);
    EXPECT_EQ(v.first(), QStringLiteral("Valores Recebidos"));
    EXPECT_EQ(depoisDe(v, QStringLiteral("Total Geral"), 2), QStringLiteral("0,00"));
}

TEST_F(RelatoriosTest, ProceduresAreCountedPerPlanWithTheirOptionalContactColumns)
{
    // ANA carries UNIMED and both contact fields; BIA has AMIL and no contacts.
    const int ana = paciente(QStringLiteral("ANA"), {{QStringLiteral("convenio"), QStringLiteral("UNIMED")},
                                                     {QStringLiteral("email"), QStringLiteral("ana@x.com")},
                                                     {QStringLiteral("fone"), QStringLiteral("3232-1111")}});
    const int bia = paciente(QStringLiteral("BIA"), {{QStringLiteral("convenio"), QStringLiteral("AMIL")}});
    const int endo = exame(QStringLiteral("ENDOSCOPIA"));
    const int colo = exame(QStringLiteral("COLONOSCOPIA"));
    procedimento(ana, endo, QDateTime(mes.addDays(2), QTime(10, 0)), medico);
    // addDays(40) is 13 March, outside the period.
    procedimento(ana, colo, QDateTime(mes.addDays(40), QTime(10, 0)), medico);  // out of the period
    // Done by ALFA, so the DR HOUSE report leaves it out.
    procedimento(bia, colo, QDateTime(mes.addDays(3), QTime(10, 0)), outro);    // another doctor
    // Booked without a doctor argument; the expected counts show it is counted for DR HOUSE.
    const int c1 = consulta(QDateTime(mes.addDays(5), QTime(8, 0)), ana);
    exameDaConsulta(c1, colo);
    exameDaConsulta(c1, endo);
    const int c2 = consulta(QDateTime(mes.addDays(6), QTime(8, 0)), bia);
    exameDaConsulta(c2, endo);
    const int livre = consulta(QDateTime(mes.addDays(6), QTime(9, 0)), 0);
    exameDaConsulta(livre, endo);  // no patient: out

    TFImp_Procedimentos *f = Cria_FImp_Procedimentos();
    // The same data is reported twice, once without and once with the contact columns.
    for (const bool contatos : {false, true}) {
        SCOPED_TRACE(contatos);
        documentos.clear();
        periodo(f, mes, mes.addDays(27));
        f->EdMedico->setKeyValue(medico);
        f->CkFones->setChecked(contatos);
        f->BtImprimirClick();
        ASSERT_EQ(documentos.size(), 1u) << responder.texts().join(" | ").toStdString();
        const QStringList t = textos(documentos[0]);
        EXPECT_EQ(depoisDe(t, U("Médico:")), QStringLiteral("DR HOUSE"));
        EXPECT_EQ(depoisDe(t, U("Período:")), QStringLiteral("01/02/2031 até 28/02/2031"));
        // AMIL (BIA's appointment exam), then UNIMED (ANA's procedure and two exams).
        const int amil = t.indexOf(QStringLiteral("AMIL"));
        const int unimed = t.indexOf(QStringLiteral("UNIMED"));
        ASSERT_GE(amil, 0);
        ASSERT_GT(unimed, amil);
        QStringList contagens;
        // Collects each plan's subtotal in printed order: AMIL 1 (BIA's appointment exam), UNIMED
        // 3 (ANA's procedure plus the two exams of c1). The doctor total is 1 + 3 = 4.
        for (int i = 0; i < t.size(); ++i)
            if (t[i] == U("Total de procedimentos pelo convênio:"))
                contagens << t.value(i + 1);
        EXPECT_EQ(contagens, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        EXPECT_EQ(depoisDe(t, U("Total de procedimentos do médico:")), QStringLiteral("4"));
        // The contact titles and ANA's e-mail appear only when CkFones is checked.
        EXPECT_EQ(t.contains(QStringLiteral("Telefone")), contatos);
        EXPECT_EQ(t.contains(QStringLiteral("E-mail")), contatos);
        EXPECT_EQ(t.contains(QStringLiteral("ana@x.com")), contatos);
    }
}

TEST_F(RelatoriosTest, APatientIsListedOncePerExamOfTheDoctorInThePeriod)
{
    // The birth date is stored as a date-time and printed as 07/03/1980.
    const int ana = paciente(QStringLiteral("ANA"), {{QStringLiteral("data_nasc"), QDateTime(QDate(1980, 3, 7), QTime(0, 0))}});
    const int bia = paciente(QStringLiteral("BIA"));
    const int endo = exame(QStringLiteral("ENDOSCOPIA"));
    const int colo = exame(QStringLiteral("COLONOSCOPIA"));
    const int c1 = consulta(QDateTime(mes.addDays(5), QTime(8, 0)), ana);
    exameDaConsulta(c1, colo);
    exameDaConsulta(c1, endo);
    procedimento(bia, endo, QDateTime(mes.addDays(1), QTime(8, 0)), medico);
    procedimento(bia, endo, QDateTime(mes.addDays(60), QTime(8, 0)), medico);  // out
    TFImp_Pacientes_Medico *f = Cria_FImp_Pacientes_Medico();
    periodo(f, mes, mes.addDays(27));
    f->EdMedico->setKeyValue(medico);
    f->BtImprimirClick();
    ASSERT_EQ(documentos.size(), 1u) << responder.texts().join(" | ").toStdString();
    const QStringList t = textos(documentos[0]);
    // ANA appears twice because c1 carries two exams. BIA appears once because her second
    // procedure is out of the period, which makes three patient rows in total.
    EXPECT_EQ(t.count(QStringLiteral("ANA")), 2);
    EXPECT_EQ(t.count(QStringLiteral("BIA")), 1);
    EXPECT_TRUE(t.contains(QStringLiteral("07/03/1980")));
    EXPECT_LT(t.indexOf(QStringLiteral("ANA")), t.indexOf(QStringLiteral("BIA")));
    EXPECT_EQ(depoisDe(t, QStringLiteral("Total de pacientes:")), QStringLiteral("3"));
    // This report is laid out on a landscape page.
    EXPECT_TRUE(documentos[0].landscape);
}

TEST_F(RelatoriosTest, LabelsFitThePrintableWidthOfTheirPaper)
{
    // The stated geometry (two columns of 101.3 mm, 5 mm apart, 13 mm from
    // the left of Letter paper) would end past the sheet's right edge.
    struct Caso { const char *nome; double papel; int colunas; };
    // Expected column counts after adjustment: Letter keeps 2, A4 and the narrow sheet drop to 1,
    // the wide sheet keeps 3.
    const Caso casos[] = {{"Letter", 215.9, 2}, {"A4", 210.0, 1}, {"estreito", 150.0, 1}, {"largo", 330.0, 3}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        relatorios::Geometria_Etiquetas g = relatorios::Etiquetas_Padrao();
        g.Papel.setWidth(c.papel);
        // Only the wide case asks for 3 columns; every other case asks for 2 and relies on
        // Ajusta_Etiquetas to reduce the count.
        g.Colunas = c.colunas == 3 ? 3 : 2;
        g = relatorios::Ajusta_Etiquetas(g);
        EXPECT_EQ(g.Colunas, c.colunas);
        // Width used by the labels: columns times label width plus the gaps between them; for
        // example 2 × 101.3 + 5 = 207.6 mm.
        const double ocupa = g.Colunas * g.Etiqueta.width() + (g.Colunas - 1) * g.Espaco;
        // The 1e-9 allows for floating-point rounding of the millimetre sums.
        EXPECT_LE(g.Margens.left() + ocupa + g.Margens.right(), c.papel + 1e-9);
        EXPECT_GE(g.Margens.left(), 0);
    }

    QList<relatorios::Linha> pacientes;
    // Names are zero-padded to two digits, so text order matches list order.
    for (int i = 0; i < 20; ++i)
        pacientes.append({{QStringLiteral("NOME"), QStringLiteral("PACIENTE %1").arg(i, 2, 10, QLatin1Char('0'))},
                          {QStringLiteral("ENDERECO"), QStringLiteral("RUA %1").arg(i)},
                          {QStringLiteral("BAIRRO"), QStringLiteral("CENTRO")},
                          {QStringLiteral("CEP"), QStringLiteral("13010-000")},
                          {QStringLiteral("CIDADE"), QStringLiteral("CAMPINAS")},
                          {QStringLiteral("ESTADO"), QStringLiteral("SP")}});
    const relatorios::Geometria_Etiquetas g = relatorios::Etiquetas_Padrao();
    const report::Document d = relatorios::Documento_Mala_Direta(pacientes, g);
    // 16 labels fit on a page, so 20 labels need two pages.
    ASSERT_EQ(d.pageCount(), 2);  // 8 rows of 2 labels on a Letter page
    const QRectF papel(QPointF(0, 0), d.pages[0].size);
    // The printable area in pixels, converted from the millimetre margins; every item must lie
    // inside it.
    const QRectF area = papel.marginsRemoved(QMarginsF(report::mmToPx(g.Margens.left()), report::mmToPx(g.Margens.top()),
                                                       report::mmToPx(g.Margens.right()), report::mmToPx(g.Margens.bottom())));
    QStringList nomes;
    for (const report::Page &p : d.pages)
        for (const report::Item &i : p.items) {
            EXPECT_TRUE(area.contains(i.rect)) << i.text.toStdString();
            if (i.text.startsWith(QStringLiteral("PACIENTE")))
                nomes << i.text;
        }
    // The labels in the list's order, across then down.
    QStringList esperados;
    for (int i = 0; i < 20; ++i)
        esperados << QStringLiteral("PACIENTE %1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(nomes, esperados);
    const report::Item *p0 = d.findText(0, QStringLiteral("PACIENTE 00"));
    const report::Item *p1 = d.findText(0, QStringLiteral("PACIENTE 01"));
    const report::Item *p2 = d.findText(0, QStringLiteral("PACIENTE 02"));
    ASSERT_TRUE(p0 && p1 && p2);
    // The horizontal pitch is label width plus gap: 101.3 + 5 = 106.3 mm. PACIENTE 02 starts the
    // second row, which gives the vertical pitch.
    EXPECT_NEAR(p1->rect.left() - p0->rect.left(), report::mmToPx(106.3), 0.01);
    EXPECT_NEAR(p2->rect.top() - p0->rect.top(), report::mmToPx(32.8), 0.01);
    // City and state are joined as "CIDADE - ESTADO".
    EXPECT_NE(d.findText(0, QStringLiteral("CAMPINAS - SP")), nullptr);
    EXPECT_EQ(p0->font.family, QStringLiteral("Arial"));
    EXPECT_EQ(p0->font.pointSize, 10);
}

TEST_F(RelatoriosTest, TheLabelsPrintThePatientsTheListShows)
{
    // The patients are inserted as CARLA, ANA, BRUNO, yet the labels are expected as ANA, CARLA,
    // which is the list query's order.
    for (const char *n : {"CARLA", "ANA", "BRUNO"})
        paciente(QString::fromLatin1(n), {{QStringLiteral("cidade"), QStringLiteral("SANTOS")},
                                          {QStringLiteral("estado"), QStringLiteral("SP")},
                                          {QStringLiteral("cod_medico"), medico}});
    db::Query &q = DmPacientes->Qy_Lista;
    // The list query's filter line excludes BRUNO, so the labels follow the rows the query
    // returns, not the whole table.
    q.setSqlLine(TDmPacientes::Lista_Filtro, QStringLiteral(" and p.nome <> 'BRUNO'"));
    q.open();
    Imprime_Mala_Direta();
    ASSERT_EQ(documentos.size(), 1u);
    QStringList nomes;
    for (const report::Item *i : documentos[0].texts(0))
        if (i->text == QLatin1String("ANA") || i->text == QLatin1String("BRUNO") || i->text == QLatin1String("CARLA"))
            nomes << i->text;
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("ANA"), QStringLiteral("CARLA")}));
    // An empty list prints nothing.
    q.close();
    q.setSqlLine(TDmPacientes::Lista_Filtro, QStringLiteral(" and 1 = 0"));
    q.open();
    Imprime_Mala_Direta();
    // The count stays at one: an empty list adds no document.
    EXPECT_EQ(documentos.size(), 1u);
}

TEST_F(RelatoriosTest, EachReportAndTheLabelsWriteToPdf)
{
    const int ana = paciente(QStringLiteral("ANA"), {{QStringLiteral("convenio"), QStringLiteral("UNIMED")},
                                                     {QStringLiteral("cidade"), QStringLiteral("SANTOS")}});
    const int c = consulta(QDateTime(mes.addDays(2), QTime(8, 0)), ana, {{QStringLiteral("valor_consulta"), 120.0}});
    exameDaConsulta(c, exame(QStringLiteral("ENDOSCOPIA")));
    TFImp_Consultas *fc = Cria_FImp_Consultas();
    periodo(fc, mes, mes.addDays(27));
    fc->BtImprimirClick();
    // These two reports refuse to print without a doctor; the consultations report does not ask
    // for one.
    for (TFImp_Base *f : std::initializer_list<TFImp_Base *>{Cria_FImp_Procedimentos(), Cria_FImp_Pacientes_Medico()}) {
        periodo(f, mes, mes.addDays(27));
        f->EdMedico->setKeyValue(medico);
        f->BtImprimirClick();
    }
    DmPacientes->Qy_Lista.open();
    Imprime_Mala_Direta();
    // The documents arrive in the order consultations, procedures, patients, labels, which matches
    // esperados.
    ASSERT_EQ(documentos.size(), 4u) << responder.texts().join(" | ").toStdString();
    const QStringList esperados[] = {
        {QStringLiteral("Valores Recebidos"), QStringLiteral("ANA"), QStringLiteral("120,00")},
        {QStringLiteral("Relatório de Procedimentos Realizados"), QStringLiteral("ENDOSCOPIA"), QStringLiteral("UNIMED")},
        {QStringLiteral("Relatório de Pacientes do Médico"), QStringLiteral("ANA"), QStringLiteral("Total de pacientes:")},
        {QStringLiteral("ANA"), QStringLiteral("SANTOS -")},
    };
    for (size_t i = 0; i < documentos.size(); ++i) {
        SCOPED_TRACE(documentos[i].title.toStdString());
        const QString arquivo = dir.filePath(QStringLiteral("relatorio%1.pdf").arg(i));
        QString erro;
        ASSERT_TRUE(report::writePdf(documentos[i], arquivo, &erro)) << erro.toStdString();
        QProcess p;
        // pdftotext writes the PDF's text to standard output ("-") in UTF-8, so the accented
        // titles can be compared.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), arquivo, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext failed";
        // simplified() collapses line breaks and runs of spaces, so phrases split across lines,
        // such as "SANTOS -", still match.
        const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        for (const QString &e : esperados[i])
            EXPECT_TRUE(texto.contains(e)) << e.toStdString() << " not in: " << texto.toStdString();
    }
}
