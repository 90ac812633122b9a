// The exam flow sheet: the grid's rows and columns, its file written through
// our spreadsheet writer and read back with FreeXL, the safety copy of the
// previous sheet, and failed saves that keep the window and the old sheet.
#include "pacientes_fixture.h"
#include "patients/cad_pacientes.h"
#include "patients/fluxograma/fluxograma.h"
#include "app/liga_pacientes.h"
#include "platform/os/folders.h"
#include "platform/sheet/xlsreader.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/speedbutton.h"
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>

// Each test gets a copies folder for the safety copy, a config folder for column.ini and two
// exams, 50 GLICEMIA and 51 UREIA; the helpers open the sheet window, add exams and dates through
// its buttons, and read the grid or file back as rows of cells joined by '|'.
class FluxogramaTest : public PacientesTest
{
protected:
    void SetUp() override
    {
        PacientesTest::SetUp();
        copias = dir.path() + QStringLiteral("/copias/");
        QDir().mkpath(copias);
        // Configuracao[1] is the folder that receives the safety copy of a previous sheet; the
        // failure test points it at a missing folder.
        session().Configuracao[1] = copias;
        os::setConfigFolder(dir.path() + QStringLiteral("/config"));
        FUtil->SQL_Open_Combos(QStringLiteral("exames"));
        exec(QStringLiteral("insert into exames (cod_exame, nome, sms, agendar_vorn, lembrete_email) values (50, 'GLICEMIA', 1, 'N', 'N')"));
        exec(QStringLiteral("insert into exames (cod_exame, nome, sms, agendar_vorn, lembrete_email) values (51, 'UREIA', 1, 'N', 'N')"));
        // Qy_Exames is reopened after the inserts so the exam lookup offers codes 50 and 51.
        DmExames->Qy_Exames.close();
        DmExames->Qy_Exames.open();
    }
    void TearDown() override
    {
        delete FFluxograma;
        delete FCad_Pacientes;
        // The config folder is reset so it does not carry over into other tests.
        os::setConfigFolder(QString());
        PacientesTest::TearDown();
    }
    TFFluxograma *abre(int cod)
    {
        TFFluxograma *f = Cria_FFluxograma();
        // The patient code is set before show because opening loads that patient's saved sheet, as
        // the replacement test checks right after abre.
        f->Cod_Paciente_Fluxograma = cod;
        f->show();
        return f;
    }
    void exame(TFFluxograma *f, int cod)
    {
        // The exam is chosen by key and added with the plus button; the last test shows that Enter
        // in the lookup does the same.
        f->edexame->setKeyValue(cod);
        f->BtAdiciona_Exame->click();
    }
    void data(TFFluxograma *f, const QString &d)
    {
        // The date goes in as text; a text that is not a date, such as 31/02/2024, is ignored by
        // the button.
        f->eddata->setText(d);
        f->BtAdiciona_Data->click();
    }
    static QStringList grade(TFFluxograma *f)
    {
        // Row 0 holds the dates from column 1 on, and column 0 holds the exam names, so an empty
        // 2x2 grid reads as two rows of '|'.
        QStringList out;
        for (int r = 0; r < f->grid->rowCount(); ++r) {
            QStringList linha;
            for (int c = 0; c < f->grid->columnCount(); ++c)
                linha << f->Celula(r, c);
            out << linha.join(QLatin1Char('|'));
        }
        return out;
    }
    // A sheet file written by our writer with these rows.
    static void planilha(const QString &arquivo, const QStringList &linhas)
    {
        sheet::XlsWriter w;
        for (int r = 0; r < linhas.size(); ++r) {
            const QStringList cels = linhas[r].split(QLatin1Char('|'));
            // Empty cells are skipped and stay blank in the file, so '|01/01/2020' leaves the
            // corner empty.
            for (int c = 0; c < cels.size(); ++c)
                if (!cels[c].isEmpty())
                    w.setText(r, c, cels[c]);
        }
        ASSERT_TRUE(w.save(arquivo));
    }
    static QStringList lida(const QString &arquivo)
    {
        sheet::SheetData d;
        QString erro;
        // A read failure becomes a single 'ilegivel: ' line carrying the reader's error, so the
        // comparison fails and shows why.
        if (!sheet::readXls(arquivo, &d, 0, &erro))
            return {QStringLiteral("ilegivel: ") + erro};
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r) {
            QStringList linha;
            for (int c = 0; c < d.columnCount; ++c)
                linha << d.text(r, c);
            out << linha.join(QLatin1Char('|'));
        }
        return out;
    }
    static QByteArray bytes(const QString &p)
    {
        QFile f(p);
        // A missing file reads as empty bytes; the failure test pairs this with an exists check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString copias;
};

TEST_F(FluxogramaTest, AddingAndRemovingRowsAndColumnsKeepsTheFirstOnes)
{
    const int p = paciente(QStringLiteral("ANA"));
    TFFluxograma *f = abre(p);
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|"), QStringLiteral("|")}));
    // The first exam and date fill row 1 and column 1; the next ones add.
    exame(f, 50);
    data(f, QStringLiteral("01/02/2024"));
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|01/02/2024"), QStringLiteral("GLICEMIA|")}));
    // A second GLICEMIA is added as a row of its own; repeated exams are not merged.
    exame(f, 50);
    exame(f, 51);
    data(f, QStringLiteral("31/02/2024"));  // not a date: ignored
    data(f, QStringLiteral("03/04/2024"));
    // Define_Celula takes the row and then the column: (1,1) is GLICEMIA at 01/02/2024 and (3,2)
    // is UREIA at 03/04/2024.
    f->Define_Celula(1, 1, QStringLiteral("98"));
    f->Define_Celula(3, 2, QStringLiteral("40"));
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|01/02/2024|03/04/2024"), QStringLiteral("GLICEMIA|98|"),
                                     QStringLiteral("GLICEMIA||"), QStringLiteral("UREIA||40")}));
    // Dragging row 3 above row 1 takes its cells; row 0 never moves.
    f->grid->verticalHeader()->moveSection(3, 1);
    EXPECT_EQ(grade(f).value(1), QStringLiteral("UREIA||40"));
    f->grid->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(grade(f).value(0), QStringLiteral("|01/02/2024|03/04/2024"));

    // Trace: after the drag the rows are the header, UREIA||40, GLICEMIA|98| and GLICEMIA||. The
    // expected result needs column 0 and row 0 to stay; row 2 then takes GLICEMIA|98|, row 1 takes
    // UREIA, and column 1 takes 01/02/2024, leaving one date and one exam.
    f->Remover_Coluna(0);
    f->Remover_Linha(0);
    f->Remover_Linha(2);
    f->Remover_Linha(1);
    f->Remover_Coluna(1);
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|03/04/2024"), QStringLiteral("GLICEMIA|")}));
    // The only row or column left is emptied, never removed.
    f->Remover_Coluna(1);
    f->Remover_Linha(1);
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|"), QStringLiteral("|")}));
    // Confirming a grid with no date or exam is refused with the message: no file is written and
    // the window stays open.
    f->BtConfirmar->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você deve inserir pelo menos uma data e um exame"));
    EXPECT_FALSE(QFile::exists(TFFluxograma::Arquivo_Fluxograma(p)));
    EXPECT_TRUE(f->isVisible());
}

TEST_F(FluxogramaTest, SavingWritesASheetFreeXLReadsAndThatOpensAgain)
{
    const int p = paciente(QStringLiteral("BIA"));
    TFFluxograma *f = abre(p);
    exame(f, 50);
    exame(f, 51);
    data(f, QStringLiteral("05/06/2024"));
    // Accented text checks that what the writer stores reads back unchanged through FreeXL.
    f->Define_Celula(1, 1, QStringLiteral("Ácido úrico 5,1"));
    // The width of column 1 is saved to column.ini in the config folder, as key Col1 of group
    // column.ini, and is restored on the next open.
    f->grid->setColumnWidth(1, 211);
    f->BtConfirmar->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(responder.shown().isEmpty());
    // The sheet is stored in pasta as <patient code>.xls.
    const QString arquivo = pasta + QString::number(p) + QStringLiteral(".xls");
    EXPECT_EQ(lida(arquivo), (QStringList{QStringLiteral("|05/06/2024"), QStringLiteral("GLICEMIA|Ácido úrico 5,1"),
                                          QStringLiteral("UREIA|")}));
    // Without a previous sheet there is no safety copy.
    EXPECT_FALSE(QFile::exists(copias + QString::number(p) + QStringLiteral(".xls")));
    QSettings ini(os::configFolder() + QStringLiteral("column.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("column.ini/Col1")).toInt(), 211);

    // Opening again loads the same cells and the saved width.
    f = abre(p);
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|05/06/2024"), QStringLiteral("GLICEMIA|Ácido úrico 5,1"),
                                     QStringLiteral("UREIA|")}));
    EXPECT_EQ(f->grid->columnWidth(1), 211);
}

TEST_F(FluxogramaTest, APreviousSheetIsReplacedWholeAndItsSafetyCopyGoes)
{
    const int p = paciente(QStringLiteral("CAIO"));
    const QString arquivo = TFFluxograma::Arquivo_Fluxograma(p);
    // A previous sheet of three dates and two exams, so opening gives 3 rows and 4 columns.
    planilha(arquivo, {QStringLiteral("|01/01/2020|02/01/2020|03/01/2020"), QStringLiteral("HB|1|2|3"), QStringLiteral("HT|4|5|6")});
    TFFluxograma *f = abre(p);
    EXPECT_EQ(f->grid->rowCount(), 3);
    EXPECT_EQ(f->grid->columnCount(), 4);
    // Removing HT and the last two dates leaves the corner, 01/01/2020 and HB 1; the saved file
    // holds only that, with nothing of the old sheet kept.
    f->Remover_Linha(2);
    f->Remover_Coluna(3);
    f->Remover_Coluna(2);
    f->BtConfirmar->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(lida(arquivo), (QStringList{QStringLiteral("|01/01/2020"), QStringLiteral("HB|1")}));
    // After a successful save, the safety copy of the old sheet is gone.
    EXPECT_FALSE(QFile::exists(TFFluxograma::Arquivo_Copia(p)));
}

TEST_F(FluxogramaTest, AFailedSaveKeepsTheWindowAndThePreviousSheet)
{
    struct Caso {
        const char *nome;
        bool havia;              // a previous sheet exists
        bool semPastaCopia;      // the copy cannot be written
        bool grandeDemais;       // the new sheet cannot be written
    };
    const Caso casos[] = {
        {"sheet too wide, no previous sheet", false, false, true},
        {"sheet too wide, previous sheet", true, false, true},
        {"no safety copy possible", true, true, false},
    };
    // n makes each case's patient name unique.
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int p = paciente(QStringLiteral("PACIENTE %1").arg(++n));
        const QString arquivo = TFFluxograma::Arquivo_Fluxograma(p);
        if (c.havia)
            planilha(arquivo, {QStringLiteral("|01/01/2020"), QStringLiteral("HB|12")});
        const QByteArray antes = bytes(arquivo);
        // A folder that does not exist makes the safety copy fail; the other cases use the real
        // copies folder.
        session().Configuracao[1] = c.semPastaCopia ? dir.path() + QStringLiteral("/nao/existe/") : copias;
        TFFluxograma *f = abre(p);
        exame(f, 51);
        data(f, QStringLiteral("07/07/2024"));
        if (c.grandeDemais) {
            // One column beyond the writer's limit, with a date in that last column, makes the new
            // sheet impossible to write.
            f->grid->setColumnCount(sheet::XlsWriter::MaxColumns + 1);
            f->Define_Celula(0, sheet::XlsWriter::MaxColumns, QStringLiteral("08/07/2024"));
        }
        f->BtConfirmar->click();
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao salvar informações."));
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);
        // In every case the file is as before: absent when there was none, otherwise the old sheet
        // byte for byte, and no safety copy is left behind.
        EXPECT_EQ(QFile::exists(arquivo), c.havia);
        EXPECT_EQ(bytes(arquivo), antes);
        EXPECT_FALSE(QFile::exists(TFFluxograma::Arquivo_Copia(p)));
        // Closing: "Yes" tries again and, failing again, keeps the window.
        responder.answerYes();
        f->reject();
        EXPECT_TRUE(f->isVisible());
        responder.answerNo();
        f->reject();
        EXPECT_FALSE(f->isVisible());
        // Answers and messages are cleared so the next case starts fresh.
        responder.clear();
    }
}

TEST_F(FluxogramaTest, CancelInTheClosingQuestionKeepsTheWindowAndTheGrid)
{
    TFFluxograma *f = abre(paciente(QStringLiteral("DUDA")));
    exame(f, 50);
    // Cancel to the save question keeps the window open with the grid untouched; No then closes it
    // without saving.
    responder.answer(ui::ModalResult::Cancel);
    f->reject();
    EXPECT_EQ(responder.last(), QStringLiteral("Você deseja salvar as alterações?"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Celula(1, 0), QStringLiteral("GLICEMIA"));
    responder.answerNo();
    f->reject();
    EXPECT_FALSE(f->isVisible());
    // Its placement is kept for this computer.
    EXPECT_TRUE(QFile::exists(session().Arquivo_Por_Computador(QStringLiteral("_fluxograma.ini"))));
}

TEST_F(FluxogramaTest, ANewPatientsSheetIsTheUsersOwnUntilTheFirstSaveMovesIt)
{
    // The patient form needs the module linked and the users combo open, which is done here for
    // this test only.
    Liga_Pacientes(principal);
    FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    session().Usuario_Logado.Administrador = true;
    TFCad_Pacientes *form = Cria_FCad_Pacientes();
    form->Carrega_Campos(false, true, true, 0, QStringLiteral("Inserir"));
    form->show();
    // roteiro takes the place of the modal run of the sheet window: it adds GLICEMIA and a date,
    // confirms, and returns the window's result.
    roteiro = [this](QDialog *d) {
        auto *f = qobject_cast<TFFluxograma *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(QDialog::Rejected);
        exame(f, 50);
        data(f, QStringLiteral("01/01/2024"));
        f->BtConfirmar->click();
        return f->result();
    };
    form->BtFluxograma->click();
    // Once the sheet has been made, the button is hidden.
    EXPECT_FALSE(form->BtFluxograma->isVisible());
    // The sheet of the patient not yet saved is written as -1.xls in pasta.
    const QString proprio = pasta + QStringLiteral("-1.xls");
    ASSERT_TRUE(QFile::exists(proprio));
    form->ednome->setText(QStringLiteral("NOVO"));
    form->BtConfirmar->click();
    const int cod = scalar(QStringLiteral("select cod from pacientes where nome = 'NOVO'")).toInt();
    // Saving the patient moves the sheet to <new code>.xls: -1.xls is gone, and the new file's
    // second row is GLICEMIA|.
    EXPECT_FALSE(QFile::exists(proprio));
    EXPECT_EQ(lida(pasta + QString::number(cod) + QStringLiteral(".xls")).value(1), QStringLiteral("GLICEMIA|"));

    // Another new patient's sheet goes when the form closes without saving.
    form->BtFluxograma->click();
    // Clicking again makes a fresh -1.xls for the next new patient; answering No when the form
    // closes removes it.
    ASSERT_TRUE(QFile::exists(proprio));
    responder.answerNo();
    form->reject();
    EXPECT_FALSE(QFile::exists(proprio));
}

TEST_F(FluxogramaTest, EnterInTheExamLookupAddsTheExamAsItsPlusDoes)
{
    TFFluxograma *f = abre(paciente(QStringLiteral("TECLADO")));
    f->edexame->setKeyValue(51);
    // Return and Enter each add the exam once: the first fills row 1, and the second adds another
    // UREIA row.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent enter(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(f->edexame, &enter);
    }
    EXPECT_EQ(grade(f), (QStringList{QStringLiteral("|"), QStringLiteral("UREIA|"), QStringLiteral("UREIA|")}));
}
