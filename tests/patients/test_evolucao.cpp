// The printed patient record: who sees the clinical texts, the sections in
// the order of the boxes, list mode over a long patient list and an empty
// one, printing from the form with its unsaved values, the remembered choices.
#include "pacientes_fixture.h"
#include "printing/preview/visualizacao.h"
#include "patients/cad_pacientes.h"
#include "patients/evolucao/imp_evolucao.h"
#include "patients/frpacientes.h"
#include "app/liga_pacientes.h"
#include "core/controls/checkdocedit.h"
#include "core/shell/startup.h"
#include "platform/ui/maskedit.h"
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

// Each test starts with the patient module linked to the main window, the users combo open and two
// additional-information options, EVOLUCAO and ALERGIAS; every preview made by imprime is
// collected here and deleted at teardown.
class EvolucaoTest : public PacientesTest
{
protected:
    // The base SetUp runs first because the linking, the combos and the inserts below use the main
    // window and the database it provides.
    void SetUp() override
    {
        PacientesTest::SetUp();
        Liga_Pacientes(principal);
        FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
        // The returned keys are kept in evolucao and alergias: texto() attaches texts by them, and
        // the form test names its memo boxes with them.
        evolucao = insertReturningKey(QStringLiteral("insert into opcoes_info_adicionais (descricao) values ('EVOLUCAO') returning cod"));
        alergias = insertReturningKey(QStringLiteral("insert into opcoes_info_adicionais (descricao) values ('ALERGIAS') returning cod"));
        // The program folder is set to dir.path(), which lets the antecedents test drop
        // sem_antecedentes.ini into that directory.
        Session::Define_Pasta_Programa(dir.path());
    }
    void TearDown() override
    {
        // Every preview imprime appended to previas is deleted here, before the dialog and form
        // globals and before the base TearDown.
        for (TFVisualizacao *v : std::as_const(previas))
            delete v;
        delete FImp_Evolucao;
        delete FCad_Pacientes;
        FrPacientes = nullptr;
        PacientesTest::TearDown();
    }
    void texto(int paciente, int opcao, int medico, const QString &t)
    {
        // The tests use medico -1 for the common text: the case table expects it printed when
        // texts are not separated per doctor and hidden when they are.
        exec(QStringLiteral("insert into info_adicionais (cod_opcao, cod_paciente, cod_medico, texto) values (%1, %2, %3, '%4')")
                 .arg(opcao).arg(paciente).arg(medico).arg(t));
    }
    void lista()
    {
        // The list query is closed and reopened with the filter cod > 0, so patients the test
        // inserted are in it; FRPACIENTES mode prints from this list, so call this after inserting
        // patients.
        DmPacientes->Qy_Lista.close();
        DmPacientes->Qy_Lista.setSqlLine(TDmPacientes::Lista_Filtro, QStringLiteral("and p.cod > 0"));
        DmPacientes->Qy_Lista.open();
    }
    // Opens the dialog in a mode and prints; the document, or none.
    std::optional<report::Document> imprime(const QString &modo, TFCad_Pacientes *form = nullptr,
                                            const std::function<void(TFImp_Evolucao *)> &escolhe = {})
    {
        TFImp_Evolucao *d = Cria_FImp_Evolucao();
        d->Modo_Chamada = modo;
        d->Formulario = form;
        // Cleared so that only a preview created by this BtImprimirClick is returned, never one
        // left by an earlier print.
        d->Visualizacao = nullptr;
        d->show();
        // escolhe runs after show, when Caixas_Info and the remembered ticks are in place; the
        // last test reads both right after show.
        if (escolhe)
            escolhe(d);
        const bool ok = d->BtImprimirClick();
        // A dialog still open after printing is rejected here; the last test shows that reject is
        // also when the choices are written to the per-computer file.
        if (d->isVisible())
            d->reject();
        // No document comes back when the print reports failure or made no preview, as with an
        // empty patient list.
        if (!ok || !d->Visualizacao)
            return std::nullopt;
        // The preview is kept so TearDown can delete it; the returned Document is read from it.
        previas << d->Visualizacao;
        return d->Visualizacao->Documento();
    }
    static QStringList textos(const report::Document &doc)
    {
        // Texts are gathered page by page in item order, so indexOf can compare positions across
        // pages, as the form test does with the new entry and the history.
        QStringList out;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const report::Item *i : doc.texts(p))
                out << i->text;
        return out;
    }
    int evolucao = 0, alergias = 0;
    QList<TFVisualizacao *> previas;
};

TEST_F(EvolucaoTest, ClinicalTextsPrintOnlyForUsersWithAccessAndFromTheirDoctor)
{
    const int medicoA = addUser(QStringLiteral("DR A"), QStringLiteral("M"), QStringLiteral("N"));
    const int medicoB = addUser(QStringLiteral("DR B"), QStringLiteral("M"), QStringLiteral("N"));
    const int p = paciente(QStringLiteral("ANA"));
    texto(p, evolucao, -1, QStringLiteral("TEXTO COMUM"));
    texto(p, evolucao, medicoA, QStringLiteral("TEXTO DO A"));
    texto(p, evolucao, medicoB, QStringLiteral("TEXTO DO B"));
    struct Caso {
        const char *nome;
        int usuario;
        bool admin, acesso, separa;
        int caixas;
        const char *texto;  // the evolution text printed; null: no section
    };
    // caixas is the number of option boxes offered; zero means no option section and no EVOLUCAO
    // title. With per-doctor separation, only that doctor's own text prints, not the common one.
    const Caso casos[] = {
        {"administrator", 1, true, false, false, 2, "TEXTO COMUM"},
        {"user with access", 1, false, true, false, 2, "TEXTO COMUM"},
        {"user without access", 1, false, false, false, 0, nullptr},
        {"doctor A, texts per doctor", medicoA, false, true, true, 2, "TEXTO DO A"},
        {"doctor B, texts per doctor", medicoB, false, true, true, 2, "TEXTO DO B"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // All four session fields are set in every case so nothing carries over from the previous
        // one, and the list is reopened before each print.
        session().Usuario_Logado.Cod = c.usuario;
        session().Usuario_Logado.Administrador = c.admin;
        session().Usuario_Logado.Acesso_Info_Adicional = c.acesso;
        session().Opcao_Separar_Info_Adicional = c.separa;
        lista();
        int caixas = -1;
        // The box count is taken inside escolhe, after show, when the boxes exist.
        const auto doc = imprime(QStringLiteral("FRPACIENTES"), nullptr, [&](TFImp_Evolucao *d) { caixas = d->Caixas_Info.size(); });
        ASSERT_TRUE(doc);
        EXPECT_EQ(caixas, c.caixas);
        const QStringList t = textos(*doc);
        EXPECT_TRUE(t.contains(QStringLiteral("FICHA DO PACIENTE")));
        // Each of the three texts must appear exactly when it is the case's text: for doctor B,
        // TEXTO COMUM and TEXTO DO A are absent and TEXTO DO B is present; with c.texto null, all
        // three are absent.
        for (const char *outro : {"TEXTO COMUM", "TEXTO DO A", "TEXTO DO B"})
            EXPECT_EQ(t.contains(QString::fromLatin1(outro)), c.texto && QByteArray(outro) == c.texto) << outro;
        // The EVOLUCAO title prints only when option boxes were offered.
        EXPECT_EQ(t.contains(QStringLiteral("EVOLUCAO")), c.caixas > 0);
    }
}

TEST_F(EvolucaoTest, SectionsFollowTheBoxesEachOnItsOwnPage)
{
    // As administrator, both option boxes are offered.
    session().Usuario_Logado.Administrador = true;
    const int p = paciente(QStringLiteral("BIA"));
    texto(p, evolucao, -1, QStringLiteral("EVOLUI BEM"));
    lista();
    // Without the data sheet: one page per ticked option, in box order
    // (ALERGIAS before EVOLUCAO), an option without text still printed.
    const auto doc = imprime(QStringLiteral("FRPACIENTES"), nullptr, [](TFImp_Evolucao *d) { d->CkFicha->setChecked(false); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 2);
    EXPECT_TRUE(doc->findText(0, QStringLiteral("ALERGIAS")));
    EXPECT_TRUE(doc->findText(1, QStringLiteral("EVOLUCAO")));
    EXPECT_TRUE(doc->findText(1, QStringLiteral("EVOLUI BEM")));
    EXPECT_FALSE(textos(*doc).contains(QStringLiteral("FICHA DO PACIENTE")));
    // The patient's name also heads the option pages, here the first one.
    EXPECT_TRUE(doc->findText(0, QStringLiteral("BIA")));
    // Without a logo the titles are centred and no picture prints.
    EXPECT_TRUE(doc->findText(0, QStringLiteral("ALERGIAS"))->alignment & Qt::AlignHCenter);
    for (const report::Item &i : doc->pages[0].items)
        EXPECT_NE(i.kind, report::ItemKind::Picture);
}

TEST_F(EvolucaoTest, TheLogoAndTheAntecedentsMarkerShapeTheDataSheet)
{
    session().Usuario_Logado.Administrador = true;
    // The extra columns make a male patient with smoking answers; the sheet prints sexo 'M' as
    // MASCULINO and b_fumo as stored.
    paciente(QStringLiteral("CAIO"), QStringLiteral("a_fumo, b_fumo, sexo, data_nasc"), QStringLiteral("'S', 'MUITO', 'M', '2000-01-01'"));
    lista();
    QImage logo(306, 56, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // A logo.bmp in pasta makes the sheet right-align its title and carry a picture item, unlike
    // the centred pages without pictures in the previous test.
    ASSERT_TRUE(logo.save(pasta + QStringLiteral("logo.bmp"), "BMP"));
    // With every option unticked, only the data sheet prints, hence one page.
    auto semCaixas = [](TFImp_Evolucao *d) { for (QCheckBox *c : d->Caixas_Info) c->setChecked(false); };
    auto doc = imprime(QStringLiteral("FRPACIENTES"), nullptr, semCaixas);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 1);
    const report::Item *titulo = doc->findText(0, QStringLiteral("FICHA DO PACIENTE"));
    ASSERT_TRUE(titulo);
    EXPECT_TRUE(titulo->alignment & Qt::AlignRight);
    EXPECT_TRUE(std::any_of(doc->pages[0].items.begin(), doc->pages[0].items.end(),
                            [](const report::Item &i) { return i.kind == report::ItemKind::Picture; }));
    EXPECT_TRUE(doc->findText(0, QStringLiteral("MASCULINO")));
    EXPECT_TRUE(doc->findText(0, QStringLiteral("MUITO")));
    EXPECT_TRUE(doc->findText(0, QStringLiteral(" ANTECEDENTES ")));

    // The marker is an empty file in the program folder set in SetUp; its presence alone drops the
    // antecedents section, while the sheet itself still prints.
    QFile marcador(dir.path() + QStringLiteral("/sem_antecedentes.ini"));
    ASSERT_TRUE(marcador.open(QIODevice::WriteOnly));
    marcador.close();
    doc = imprime(QStringLiteral("FRPACIENTES"), nullptr, semCaixas);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->findText(0, QStringLiteral(" ANTECEDENTES ")));
    EXPECT_TRUE(doc->findText(0, QStringLiteral("FICHA DO PACIENTE")));
}

TEST_F(EvolucaoTest, ALongPatientListPrintsEveryPatientAndAnEmptyOneSaysSo)
{
    session().Usuario_Logado.Administrador = true;
    // One statement inserts 3000 patients, padding the counter to five digits with lpad: 7 becomes
    // PACIENTE 00007 and the last, 2999, becomes PACIENTE 02999.
    exec(QStringLiteral("execute block as declare i int = 0; begin while (i < 3000) do begin "
                        "insert into pacientes (nome) values ('PACIENTE ' || lpad(:i, 5, '0')); i = i + 1; end end"));
    lista();
    // fetchAll runs first so the count covers the whole list, not just the rows fetched so far.
    DmPacientes->Qy_Lista.fetchAll();
    ASSERT_EQ(DmPacientes->Qy_Lista.fetchedCount(), 3000);
    const auto doc = imprime(QStringLiteral("FRPACIENTES"), nullptr,
                             [](TFImp_Evolucao *d) { for (QCheckBox *c : d->Caixas_Info) c->setChecked(false); });
    ASSERT_TRUE(doc);
    // With no option ticked, each patient is one data-sheet page, so 3000 pages, the last (index
    // 2999) for PACIENTE 02999.
    EXPECT_EQ(doc->pageCount(), 3000);
    EXPECT_TRUE(doc->findText(2999, QStringLiteral("PACIENTE 02999")));
    // After printing, the list stands on its first record.
    EXPECT_EQ(DmPacientes->Qy_Lista.recNo(), 1);

    DmPacientes->Qy_Lista.close();
    // The test expects this filter to match no patient: the print then returns no document and
    // shows the message instead.
    DmPacientes->Qy_Lista.setSqlLine(TDmPacientes::Lista_Filtro, QStringLiteral("and p.cod < 0"));
    DmPacientes->Qy_Lista.open();
    EXPECT_FALSE(imprime(QStringLiteral("FRPACIENTES")));
    EXPECT_EQ(responder.last(), QStringLiteral("Não há pacientes listados para imprimir."));
}

TEST_F(EvolucaoTest, FromTheFormTheUnsavedValuesAndNewEntriesPrint)
{
    session().Usuario_Logado.Administrador = true;
    const int p = paciente(QStringLiteral("DUDA"));
    texto(p, alergias, -1, QStringLiteral("DIPIRONA"));
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(false, false, false, p, QStringLiteral("Alterar"));
    f->show();
    // The name is changed on screen only, not saved, so the print must take it from the form.
    f->ednome->setText(QStringLiteral("DUDA SILVA"));
    // The option pages of the form, as they name their two boxes.
    auto *historico = new QPlainTextEdit(QStringLiteral("ANTIGA"), f);
    // The dialog finds the form's texts by these object names: edmemo<key> for the stored history
    // and edmemo_novo<key> for the new entry.
    historico->setObjectName(QStringLiteral("edmemo%1").arg(evolucao));
    auto *novo = new QPlainTextEdit(QStringLiteral("NOVA ENTRADA"), f);
    novo->setObjectName(QStringLiteral("edmemo_novo%1").arg(evolucao));
    // FCAD_PACIENTES mode prints the patient open in the given form instead of the list.
    const auto doc = imprime(QStringLiteral("FCAD_PACIENTES"), f);
    ASSERT_TRUE(doc);
    const QStringList t = textos(*doc);
    EXPECT_TRUE(t.contains(QStringLiteral("DUDA SILVA")));
    // The new entry goes on top of the history.
    const int a = t.indexOf(QStringLiteral("NOVA ENTRADA")), b = t.indexOf(QStringLiteral("ANTIGA"));
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    // An option the form shows no page of prints its stored text.
    EXPECT_TRUE(t.contains(QStringLiteral("DIPIRONA")));
    // Empty masked fields print empty, not their masks.
    EXPECT_FALSE(t.contains(f->EdFone->text()));
    // Whatever text() gives for these empty masked edits must not appear in the print.
    EXPECT_FALSE(t.contains(f->edcpf->text()));
    // Over the modal form the preview must take the input itself.
    EXPECT_EQ(previas.last()->windowModality(), Qt::ApplicationModal);
    // Closing the form asks whether to save; answering No leaves the patient as stored.
    responder.answerNo();
    f->reject();
}

TEST_F(EvolucaoTest, TheChoicesAreRememberedPerComputer)
{
    session().Usuario_Logado.Administrador = true;
    TFImp_Evolucao *d = Cria_FImp_Evolucao();
    d->Modo_Chamada = QStringLiteral("FRPACIENTES");
    d->show();
    // Nothing remembered: everything ticked.
    EXPECT_TRUE(d->CkFicha->isChecked());
    ASSERT_EQ(d->Caixas_Info.size(), 2);
    EXPECT_TRUE(d->Caixas_Info[0]->isChecked() && d->Caixas_Info[1]->isChecked());
    EXPECT_EQ(d->Caixas_Info[0]->objectName(), QStringLiteral("ckInfo0"));
    d->CkFicha->setChecked(false);
    d->Caixas_Info[1]->setChecked(false);
    d->reject();
    // The choices go to a file kept per computer, written when the dialog is rejected.
    QFile f(session().Arquivo_Por_Computador(QStringLiteral("_form_imp_evolucao.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    // There is one line per box, the data sheet first and then the option boxes in order: CkFicha
    // unticked gives N, box 0 ticked gives S, box 1 unticked gives N.
    EXPECT_EQ(f.readAll(), QByteArray("N\nS\nN\n"));
    // Showing the dialog again reads the file back, so the ticks return as they were left.
    d->show();
    EXPECT_FALSE(d->CkFicha->isChecked());
    EXPECT_TRUE(d->Caixas_Info[0]->isChecked());
    EXPECT_FALSE(d->Caixas_Info[1]->isChecked());
    d->reject();
}
