// The day view: its first showing after a log-in, the list with its colours,
// the search filters, the sort kept per computer, the day's note and the
// commands of slot generation.
#include "agenda/acoes/escritas_agenda.h"
#include "agenda/dayview/obs.h"
#include "agenda/slots/gerar_horarios.h"
#include "agenda/slots/mensagem.h"
#include "core/session/direitos.h"
#include "core/controls/checkdocedit.h"
#include "dayview_fixture.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// What "Renovar Dia" says of a day changed since the list was shown.
const QString kDiaAlterado = QStringLiteral(
    "O dia foi alterado em outro computador depois que a lista foi mostrada (um agendamento foi feito, movido, "
    "cancelado ou excluído); nenhum horário foi excluído. Confira a lista e renove o dia novamente se desejar.");

// Reads one cell of the grid's model for the given role, finding the column by its field name and
// not by position. A value that is not a colour comes back as a default, invalid QColor, which
// then fails any comparison with a real colour.
QColor cor(ui::DataGrid *g, int row, const QString &campo, int role)
{
    const int col = g->columnOfField(campo);
    return g->model()->data(g->model()->index(row, col), role).value<QColor>();
}

} // namespace

TEST_F(DayViewTest, FirstShowingAfterLogInLandsOnTodaysFreeSlotsOfTheLoggedDoctor)
{
    const QDate hoje = QDate::currentDate();
    usuario(QStringLiteral("AAA PRIMEIRO"), QStringLiteral("M"), QStringLiteral("N"));
    // The template runs from 8:00 to 9:00 in 30-minute steps on today's weekday. Tracing it gives
    // 8:00, 8:30 and 9:00, so the end time is itself a slot, and the list and the total show 3.
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje), 8, 0, 9, 0, 30, QStringLiteral("traz exames"));
    entra();
    // The frame and the shared agenda state must both follow the logged doctor. Later frames read
    // the doctor from the state, so checking the frame alone would not be enough.
    EXPECT_EQ(frame->Data(), hoje);
    EXPECT_EQ(frame->Cod_Medico(), medico);
    EXPECT_EQ(Agenda_Estado()->Cod_Medico(), medico);
    EXPECT_EQ(coluna(QStringLiteral("HORA")), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(frame->lbtotal->text(), QStringLiteral("3"));
    EXPECT_EQ(frame->MeObs->toPlainText(), QStringLiteral("- traz exames"));
    // The default columns, in their order.
    QStringList titulos;
    // Walks the header sections in visual order and maps each to its logical column, so the titles
    // come out in the order the user sees rather than the model's order.
    for (int v = 0; v < frame->grid->horizontalHeader()->count(); ++v)
        titulos << frame->grid->model()->headerData(frame->grid->horizontalHeader()->logicalIndex(v), Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{"C.", "Hora", "Paciente", "Convênio", "1º Vez", "Pag"}));
    // Joining the texts makes a failure print every message that was shown, not only how many
    // there were.
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(" | ").toStdString();

    // Moving to another day generates it; a later return to the frame keeps the day.
    const QDate outro = hoje.addDays(7);
    // Picking a date in the calendar is enough to generate that day. A date 7 days later falls on
    // the same weekday, so the same template yields three slots there too.
    frame->Calendario->setSelectedDate(outro);
    EXPECT_EQ(Agenda_Estado()->Data(), outro);
    EXPECT_EQ(coluna(QStringLiteral("HORA")).size(), 3);
    EXPECT_EQ(horarios(outro).size(), 3);
    // A second Inicializa without a new log-in keeps the date the user moved to.
    frame->Inicializa();
    EXPECT_EQ(frame->Data(), outro);

    // Another log-in moves back to today.
    Agenda_Estado()->Marca_Login();
    // Marca_Login flags a fresh log-in, and only after it does Inicializa go back to today.
    frame->Inicializa();
    EXPECT_EQ(frame->Data(), hoje);
}

TEST_F(DayViewTest, AReceptionistStartsOnTheFirstDoctorByName)
{
    // "AAA PRIMEIRO" sorts first by name, so the receptionist, whose Descricao is "S", opens on
    // this doctor and not on the fixture's own.
    const int primeiro = usuario(QStringLiteral("AAA PRIMEIRO"), QStringLiteral("M"), QStringLiteral("N"));
    logado.Cod = usuario(QStringLiteral("RECEPCAO"), QStringLiteral("S"), QStringLiteral("N"));
    logado.Descricao = QStringLiteral("S");
    entra();
    EXPECT_EQ(frame->Cod_Medico(), primeiro);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(DayViewTest, WithoutADoctorTheUserIsSentToRegisterOne)
{
    // Gives the fixture's only doctor the same Descricao "S" as a receptionist, which leaves no
    // doctor at all. Entering then shows one message and opens the users screen once.
    exec(QStringLiteral("update usuarios set descricao = 'S' where cod_usuario = %1").arg(medico));
    logado.Descricao = QStringLiteral("S");
    entra();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você deve cadastrar um usuário médico.")});
    EXPECT_EQ(usuariosAbertos, 1);
}

TEST_F(DayViewTest, RowColoursFollowTheSituationAndTheConfirmation)
{
    const QDate dia = QDate::currentDate();
    const int pac = paciente(QStringLiteral("MARIA"));
    const int espera = scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = 'EM ESPERA'")).toInt();
    // The situation is looked up by its name, and its colour is stored as an integer read byte by
    // byte. For example, a stored 0x00332211 would give red 0x11, green 0x22 and blue 0x33 in the
    // check on the NOME cell.
    const int corEspera = scalar(QStringLiteral("select cor from agenda_situacoes where nome = 'EM ESPERA'")).toInt();
    // Four rows half an hour apart: a free slot (0), a registered patient who is confirmed and
    // waiting, a -3 row that carries its own name, and a -2 row.
    consulta(QDateTime(dia, QTime(8, 0)), 0);
    consulta(QDateTime(dia, QTime(8, 30)), pac, {{QStringLiteral("compareceu"), QStringLiteral("S")}, {QStringLiteral("cod_situacao"), espera}});
    consulta(QDateTime(dia, QTime(9, 0)), -3, {{QStringLiteral("paciente"), QStringLiteral("AVULSO")}});
    consulta(QDateTime(dia, QTime(9, 30)), -2);
    // The sort file holds a column number and a direction on two lines. Column 1 ascending puts
    // the rows in time order, so row indexes 0 to 3 below match 8:00 to 9:30.
    escreve(QStringLiteral("_fragenda.ini"), "1\nasc\n");  // by time
    entra();
    ASSERT_EQ(coluna(QStringLiteral("HORA")), (QStringList{"08:00", "08:30", "09:00", "09:30"}));
    ui::DataGrid *g = frame->grid;
    // "C.": nothing on free and reserved slots, green when confirmed, red otherwise.
    EXPECT_EQ(cor(g, 0, "COMPARECEU2", Qt::BackgroundRole), QColor(Qt::white));
    // The confirmed row gets the same green for text and background, so the "C." cell reads as a
    // solid green block.
    EXPECT_EQ(cor(g, 1, "COMPARECEU2", Qt::BackgroundRole), QColor(Qt::green));
    EXPECT_EQ(cor(g, 1, "COMPARECEU2", Qt::ForegroundRole), QColor(Qt::green));
    EXPECT_EQ(cor(g, 2, "COMPARECEU2", Qt::BackgroundRole), QColor(Qt::red));
    EXPECT_EQ(cor(g, 3, "COMPARECEU2", Qt::BackgroundRole), QColor(Qt::white));
    // Other columns: the situation's colour (0x00BBGGRR).
    EXPECT_EQ(cor(g, 1, "NOME", Qt::BackgroundRole),
              QColor(corEspera & 0xFF, (corEspera >> 8) & 0xFF, (corEspera >> 16) & 0xFF));
    // The selected row: blue text on its own background.
    g->selectRow(2);
    // Once row 2 is selected, its NOME text turns blue while row 1 stays black. Only the text
    // colour marks the selection; the background keeps the situation's colour.
    EXPECT_EQ(cor(g, 2, "NOME", Qt::ForegroundRole), QColor(Qt::blue));
    EXPECT_EQ(cor(g, 1, "NOME", Qt::ForegroundRole), QColor(Qt::black));
}

// Each filter must match names with an apostrophe, and a percent sign the user typed, without
// raising any message. The rows sit on a fixed day in 2031 and the day after it, away from today.
TEST_F(DayViewTest, SearchFiltersAreBoundValues)
{
    const QDate dia(2031, 3, 3);
    const int ecg = exame(QStringLiteral("RAIO-X D'OMBRO"));
    const int davila = paciente(QStringLiteral("JOAO D'AVILA"),
                                {{QStringLiteral("num_registro"), QStringLiteral("A1234")},
                                 {QStringLiteral("cidade"), QStringLiteral("SANTOS")},
                                 {QStringLiteral("cpf"), QStringLiteral("529.982.247-25")},
                                 {QStringLiteral("data_nasc"), QDateTime(QDate(1980, 5, 1), QTime(0, 0))}});
    const int silva = paciente(QStringLiteral("ANA SILVA"), {{QStringLiteral("num_registro"), QStringLiteral("999")},
                                                             {QStringLiteral("fone"), QStringLiteral("(13)3333")}});
    const int pct = paciente(QStringLiteral("CEM % CERTO"));
    // Only this booking is paid, and only this one gets the exam below. That lets the "paid" case
    // and the exam case each single out JOAO D'AVILA.
    const int c1 = consulta(QDateTime(dia, QTime(8, 0)), davila, {{QStringLiteral("pago"), QStringLiteral("S")}});
    // ANA SILVA is booked on the next day, 4 March. That is the only day the date-range case
    // keeps, and it is why she sorts last in date order.
    consulta(QDateTime(dia.addDays(1), QTime(8, 0)), silva);
    consulta(QDateTime(dia, QTime(9, 0)), pct);
    consulta(QDateTime(dia, QTime(10, 0)), -3, {{QStringLiteral("paciente"), QStringLiteral("SILVANA AVULSA")}});
    // A free slot at 11:00 with no name. It shows up as an empty string only when CkBranco is
    // ticked, between SILVANA (10:00) and ANA (next day).
    consulta(QDateTime(dia, QTime(11, 0)), 0);
    exec(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (%1, %2)").arg(c1).arg(ecg));
    entra();
    responder.clear();

    // Switching to search mode empties the list and the patient box before any search is run.
    frame->CkPesquisa->click();
    EXPECT_TRUE(coluna(QStringLiteral("NOME")).isEmpty());
    EXPECT_TRUE(frame->EdPacientes->text().isEmpty());

    // Each case names itself for SCOPED_TRACE, sets some filters in prepara, and gives the names
    // the search must return.
    struct Caso
    {
        const char *nome;
        std::function<void()> prepara;
        QStringList esperado;  // names, in date order
    };
    // Going through the cases: "123" matches the registration A1234 but not "999". "SANT" matches
    // the city SANTOS. The bare CPF digits match the stored formatted CPF. The typed "M %" can
    // only fit "CEM % CERTO", because no other name holds "M " at all.
    const QList<Caso> casos = {
        {"no filter lists every booked row", [] {}, {"JOAO D'AVILA", "CEM % CERTO", "SILVANA AVULSA", "ANA SILVA"}},
        {"blank slots too", [this] { frame->CkBranco->setChecked(true); },
         {"JOAO D'AVILA", "CEM % CERTO", "SILVANA AVULSA", "", "ANA SILVA"}},
        {"apostrophe in a name", [this] { frame->EdPacientes->setText(QStringLiteral("D'AVILA")); }, {"JOAO D'AVILA"}},
        {"registered and not registered names", [this] { frame->EdPacientes->setText(QStringLiteral("SILVA")); },
         {"SILVANA AVULSA", "ANA SILVA"}},
        {"digits search the registration number", [this] { frame->EdPacientes->setText(QStringLiteral("123")); },
         {"JOAO D'AVILA"}},
        {"a typed percent is the pattern wildcard", [this] { frame->EdPacientes->setText(QStringLiteral("M %")); },
         {"CEM % CERTO"}},
        {"an exam whose name has an apostrophe",
         [this] {
             // Finds the exam in the checklist by its visible text and ticks only that item.
             for (int i = 0; i < frame->ckExames->count(); ++i)
                 if (frame->ckExames->item(i)->text() == QStringLiteral("RAIO-X D'OMBRO"))
                     frame->ckExames->item(i)->setCheckState(Qt::Checked);
         },
         {"JOAO D'AVILA"}},
        {"paid", [this] { frame->ckPago_Sim->setChecked(true); }, {"JOAO D'AVILA"}},
        {"address", [this] { frame->EdEndereco->setText(QStringLiteral("SANT")); }, {"JOAO D'AVILA"}},
        {"phones", [this] { frame->EdFones->setText(QStringLiteral("3333")); }, {"ANA SILVA"}},
        {"cpf", [this] { frame->EdCpf->setText(QStringLiteral("52998224725")); }, {"JOAO D'AVILA"}},
        {"date range", [this] {
             // A one-day range on 4 March, with both ends set to the same date, keeps only ANA
             // SILVA's booking.
             frame->EdData1->setDate(QDate(2031, 3, 4));
             frame->EdData2->setDate(QDate(2031, 3, 4));
         }, {"ANA SILVA"}},
        {"birth range", [this] { frame->EdNasc2->setDate(QDate(1980, 5, 1)); }, {"JOAO D'AVILA"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // BtLimpar runs before each case, so no filter left by an earlier case narrows the next
        // one.
        frame->BtLimpar->click();
        c.prepara();
        frame->BtPesquisar->click();
        EXPECT_EQ(coluna(QStringLiteral("NOME")), c.esperado);
        EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(" | ").toStdString();
    }
}

TEST_F(DayViewTest, TitleClicksSortAndTheStoredSortIsChecked)
{
    const QDate dia = QDate::currentDate();
    consulta(QDateTime(dia, QTime(9, 0)), paciente(QStringLiteral("BEATRIZ")));
    consulta(QDateTime(dia, QTime(8, 0)), paciente(QStringLiteral("CARLOS")));
    consulta(QDateTime(dia, QTime(10, 0)), paciente(QStringLiteral("ANA")));
    struct Caso
    {
        const char *nome;
        // The raw bytes of the sort file, written before entering, so each case shows how the
        // stored sort is read back.
        QByteArray arquivo;
        QStringList esperado;
    };
    // A column number out of range, or a line holding anything but a number or a direction, falls
    // back to the default order. That order is by time: CARLOS 8:00, BEATRIZ 9:00, ANA 10:00. In
    // the "desc; delete" case only the direction is dropped, so the name column still sorts
    // ascending.
    const QList<Caso> casos = {
        {"name ascending", "2\nasc\n", {"ANA", "BEATRIZ", "CARLOS"}},
        {"time descending", "1\ndesc\n", {"ANA", "BEATRIZ", "CARLOS"}},
        {"a column past the last sorts by the first", "99\ndesc\n", {"CARLOS", "BEATRIZ", "ANA"}},
        {"SQL in the direction is dropped", "2\ndesc; delete from agenda\n", {"ANA", "BEATRIZ", "CARLOS"}},
        {"SQL in the column is dropped", "2 or 1=1\nasc\n", {"CARLOS", "BEATRIZ", "ANA"}},
        {"not two lines", "2\n", {"CARLOS", "BEATRIZ", "ANA"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        escreve(QStringLiteral("_fragenda.ini"), c.arquivo);
        entra();
        EXPECT_EQ(coluna(QStringLiteral("NOME")).size(), 3);
        QStringList nomes = coluna(QStringLiteral("NOME"));
        if (QByteArray(c.nome).startsWith("time"))
            EXPECT_EQ(nomes, (QStringList{"ANA", "BEATRIZ", "CARLOS"}));  // 10:00, 09:00, 08:00
        else
            EXPECT_EQ(nomes, c.esperado);
        EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(" | ").toStdString();
    }
    // All three bookings are still there after every case, so none of the injected statements ran.
    EXPECT_EQ(count(QStringLiteral("agenda")), 3);

    // Clicking "Hora": ascending with a green bold title, again: descending, red.
    escreve(QStringLiteral("_fragenda.ini"), "0\n\n");
    // The file holds column 0 and no direction, so the first click on "Hora" starts at ascending.
    entra();
    frame->marca_order(1);
    EXPECT_EQ(frame->EdAsc_Desc->text(), QStringLiteral("asc"));
    EXPECT_EQ(coluna(QStringLiteral("NOME")), (QStringList{"CARLOS", "BEATRIZ", "ANA"}));
    const int hora = frame->grid->columnOfField(QStringLiteral("HORA"));
    EXPECT_TRUE(frame->grid->model()->headerData(hora, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(frame->grid->model()->headerData(hora, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    // A second click on the same column flips it to descending and turns the title red.
    frame->marca_order(1);
    EXPECT_EQ(coluna(QStringLiteral("NOME")), (QStringList{"ANA", "BEATRIZ", "CARLOS"}));
    EXPECT_EQ(frame->grid->model()->headerData(hora, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Clicking a different column starts again at ascending, whatever direction the previous
    // column had.
    frame->marca_order(2);
    EXPECT_EQ(frame->EdAsc_Desc->text(), QStringLiteral("asc"));
    EXPECT_EQ(coluna(QStringLiteral("NOME")), (QStringList{"ANA", "BEATRIZ", "CARLOS"}));
}

TEST_F(DayViewTest, TheDayNoteIsKept)
{
    entra();
    // roteiro is the script the fixture runs when a dialog opens modally, and its return value
    // stands in for the dialog's result. With no note yet, the dialog opens with Cod_Obs at -1.
    roteiro = [](QDialog *d) {
        auto *obs = qobject_cast<TFObs *>(d);
        EXPECT_EQ(obs->Cod_Obs, -1);
        obs->MeObs->setPlainText(QStringLiteral("reunião às 12h"));
        obs->btconfirmar->click();
        return obs->result();
    };
    frame->BtObs->click();
    EXPECT_EQ(frame->MeObs->toPlainText(), QStringLiteral("- reunião às 12h"));
    // On reopening, the dialog loads the saved text without the "- " prefix. Leaving with btvoltar
    // keeps both the day's memo and the single obs row unchanged.
    roteiro = [](QDialog *d) {
        auto *obs = qobject_cast<TFObs *>(d);
        EXPECT_EQ(obs->MeObs->toPlainText(), QStringLiteral("reunião às 12h"));
        obs->MeObs->setPlainText(QStringLiteral("sem reunião"));
        obs->btvoltar->click();
        return obs->result();
    };
    frame->BtObs->click();
    EXPECT_EQ(frame->MeObs->toPlainText(), QStringLiteral("- reunião às 12h"));
    EXPECT_EQ(count(QStringLiteral("obs")), 1);
    delete FObs;
}

// The day's note open here while another workstation writes the same day's
// note and commits: untouched here, the other's note stays; typed at both,
// the confirm is refused in words, nothing is written, what was typed here
// stays in the memo, marked, and a second confirm writes it. The same when
// the day had no note when it was opened and the other wrote the first.
TEST_F(DayViewTest, TheDayNoteNeverUndoesAnotherWorkstationsNote)
{
    entra();
    const QDate dia = Agenda_Estado()->Data();
    // Joins every note row for the doctor and day with "|". A duplicate row would therefore show
    // as two texts and fail the checks.
    auto nota = [this, dia] {
        return scalar(QStringLiteral("select list(cast(obs as varchar(200)), '|') from obs where cod_medico = %1 "
                                     "and data = '%2'").arg(medico).arg(dia.toString(Qt::ISODate)))
            .toString();
    };
    // Runs one statement on a separate workstation connection and commits it, so the change is
    // already visible when this dialog confirms.
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    // Placeholders are the doctor, the ISO date and the text, and they are filled by successive
    // arg calls.
    const QString guarda = QStringLiteral("insert into obs (cod_medico, data, obs) values (%1, '%2', '%3')");
    struct Caso
    {
        const char *nome;
        bool havia;      // the day had a note ("DE MANHÃ") when the dialog loaded it
        QString digitado; // empty: left as loaded
    };
    const Caso casos[] = {
        {"untouched here: the other's note stays", true, QString()},
        {"typed at both: refused, then written on purpose", true, QStringLiteral("MINHA")},
        {"no note when opened, the other wrote the first: refused, then written on purpose", false,
         QStringLiteral("MINHA")},
    };
    // One dialog is reused for every case. Each show reloads it from the table as the case has
    // just left it.
    TFObs *d = Cria_FObs();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from obs"));
        // The table is emptied first, so each case starts either with DE MANHÃ alone or with no
        // row.
        if (c.havia)
            exec(guarda.arg(medico).arg(dia.toString(Qt::ISODate), QString::fromUtf8("DE MANHÃ")));
        d->show();
        // The other workstation writes only after show, so the dialog holds what was there before
        // that change.
        if (c.havia)
            outra(QStringLiteral("update obs set obs = 'DE LA'"));
        else
            outra(guarda.arg(medico).arg(dia.toString(Qt::ISODate), QStringLiteral("DE LA")));
        if (!c.digitado.isEmpty())
            d->MeObs->setPlainText(c.digitado);
        responder.clear();
        d->btconfirmar->click();
        // Left untouched, the confirm closes without a word and keeps the other workstation's DE
        // LA.
        if (c.digitado.isEmpty()) {
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(nota(), QStringLiteral("DE LA"));
            continue;
        }
        ASSERT_EQ(responder.texts().size(), 1);
        const QString aviso = responder.texts().value(0);
        // Exactly one message, and it quotes the text the other workstation saved.
        EXPECT_TRUE(aviso.contains(QString::fromUtf8("foi alterado em outro computador; nada foi gravado.")))
            << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QString::fromUtf8("(gravado lá: DE LA)"))) << aviso.toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(nota(), QStringLiteral("DE LA"));
        EXPECT_EQ(d->MeObs->toPlainText(), c.digitado);
        // The typed text stays in the memo with a conflict mark. A second confirm then writes it
        // over DE LA and closes.
        EXPECT_TRUE(ui::isConflictMarked(d->MeObs));
        responder.clear();
        d->btconfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(nota(), c.digitado);
    }
    delete FObs;
}

TEST_F(DayViewTest, OneDayDialogChecksItsFieldsAndSaysWhatItDid)
{
    entra();
    responder.clear();
    // Without Acesso_Agendar the button only shows the no-access message and opens no dialog.
    logado.Acesso_Agendar = false;
    frame->BtGerar_Horarios_Dia->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você não possui acesso a este módulo."));
    EXPECT_EQ(modais, 0);
    logado.Acesso_Agendar = true;

    struct Caso
    {
        const char *nome;
        QString data, h1, h2;
        int intervalo;
        QString mensagem;
        int linhas;  // rows on the day afterwards
    };
    const QDate dia = frame->Data();
    const QString d = dia.toString(QStringLiteral("dd/MM/yyyy"));
    // The cases run in order on the same day, and the rows add up. "a range" writes 3 rows, and
    // "nothing to write" (10:00 to 10:00) adds none, so the count stays at 3.
    const QList<Caso> casos = {
        {"no date", QString(), "08:00", "09:00", 30, "Você deve informar uma data válida.", 0},
        {"bad start", d, "25:00", "09:00", 30, "Você deve informar uma horá válida.", 0},
        {"no end", d, "08:00", "", 30, "Você deve informar uma horá válida.", 0},
        {"a range", d, "08:00", "09:00", 30, "Horários gerados com sucesso.", 3},
        {"nothing to write", d, "10:00", "10:00", 30, "Nenhum horário foi gerado: confira o horário e o intervalo.", 3},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        roteiro = [&c](QDialog *dlg) {
            auto *g = qobject_cast<TFGerar_Horarios *>(dlg);
            g->EdData->setText(c.data);
            g->EdHora1->setText(c.h1);
            g->EdHora2->setText(c.h2);
            g->EdIntervalo->setValue(c.intervalo);
            g->BtConfirmar->click();
            // If confirming left the dialog visible and not accepted because a field was refused,
            // the script returns Rejected and closes it, as the user would.
            return g->isVisible() && g->result() != QDialog::Accepted ? int(QDialog::Rejected) : g->result();
        };
        frame->BtGerar_Horarios_Dia->click();
        EXPECT_EQ(responder.texts().value(0), c.mensagem);
        EXPECT_EQ(horarios(dia).size(), c.linhas);
    }
    // After the successful case the list was refreshed to the 3 slots that were written.
    EXPECT_EQ(coluna(QStringLiteral("HORA")).size(), 3);

    // The right taken away at another workstation while the dialog is open:
    // the confirm writes nothing and the dialog closes with a word.
    testenv::OtherWorkstation outra(path);
    // The other workstation takes the right away after the fields are filled but before confirm.
    // The confirm must read the right again, write nothing, close, and clear
    // logado.Acesso_Agendar.
    responder.clear();
    roteiro = [&](QDialog *dlg) {
        auto *g = qobject_cast<TFGerar_Horarios *>(dlg);
        g->EdData->setText(d);
        g->EdHora1->setText(QStringLiteral("14:00"));
        g->EdHora2->setText(QStringLiteral("15:00"));
        g->EdIntervalo->setValue(30);
        outra.execute(QStringLiteral("update usuarios set acesso_agendar = 'N' where cod_usuario = %1").arg(medico));
        outra.transaction.commit();
        g->BtConfirmar->click();
        EXPECT_FALSE(g->isVisible());
        return g->result();
    };
    frame->BtGerar_Horarios_Dia->click();
    EXPECT_EQ(responder.texts(), QStringList{direitos::Mensagem_Acesso_Retirado()});
    EXPECT_EQ(horarios(dia).size(), 3);
    EXPECT_FALSE(logado.Acesso_Agendar);
    delete FGerar_Horarios;
}

TEST_F(DayViewTest, RenewingTheDayAsksTwiceAndLogs)
{
    const QDate hoje = QDate::currentDate();
    // The template yields 8:00, 8:30 and 9:00, while the 12:00 booking lies outside it and can
    // only go through a renewal.
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje), 8, 0, 9, 0, 30);
    entra();
    const int c = consulta(QDateTime(hoje, QTime(12, 0)), paciente(QStringLiteral("ZE")));
    // The list shows it: the renewal deletes what the user saw.
    frame->BtPesquisarClick();
    responder.clear();

    // Renewing the day needs Administrador. Without it the button only shows the no-access
    // message.
    logado.Administrador = false;
    frame->BtRenovar_Dia->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você não possui acesso a este módulo."));
    logado.Administrador = true;

    // "Não", then "Sim" without ticking the box: nothing happens.
    for (bool marca : {false, true}) {
        // When the box is not ticked, BtSim stays disabled. The script's click on it then does
        // nothing, and the 12:00 booking is still there after each round.
        roteiro = [marca](QDialog *d) {
            auto *m = qobject_cast<TFMensagem *>(d);
            EXPECT_TRUE(m->edmsg->toPlainText().startsWith(QStringLiteral("Essa operação EXCLUIRÁ")));
            EXPECT_FALSE(m->BtSim->isEnabled());
            if (marca) {
                m->BtNao->click();
            } else {
                m->BtSim->click();  // disabled: no effect
                m->BtNao->click();
            }
            return m->result();
        };
        frame->BtRenovar_Dia->click();
        EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 1);
    }
    // Ticking the box enables BtSim. Confirming removes the booking, rebuilds the template's three
    // slots, refreshes the list and writes one RENOV DIA log.
    roteiro = [](QDialog *d) {
        auto *m = qobject_cast<TFMensagem *>(d);
        m->ck->setChecked(true);
        EXPECT_TRUE(m->BtSim->isEnabled());
        m->BtSim->click();
        return m->result();
    };
    frame->BtRenovar_Dia->click();
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1").arg(c)), 0);
    EXPECT_EQ(horarios(hoje), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(coluna(QStringLiteral("HORA")), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), 1);

    // A renewal that fails deletes nothing and says so.
    exec(QStringLiteral("create exception e_teste 'falha'"));
    // Every insert into logs now raises, so the renewal fails at its log write even though the
    // script still confirms. The day keeps its 3 slots, so no deletion is kept when the log fails.
    exec(QStringLiteral("create trigger t_falha for logs before insert as begin exception e_teste; end"));
    responder.clear();
    frame->BtRenovar_Dia->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Não foi possível renovar o dia: nenhum horário foi excluído."));
    EXPECT_EQ(horarios(hoje).size(), 3);
    delete FMensagem;
}

// Another workstation books the shown day after the list was read: "Renovar
// Dia" would delete a booking the user never saw. It refuses in words and
// reloads, so he sees it before answering the red question again.
TEST_F(DayViewTest, RenewingADayWithABookingNeverShownRefusesAndReloads)
{
    const QDate hoje = QDate::currentDate();
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje), 8, 0, 9, 0, 30);
    entra();
    ASSERT_EQ(coluna(QStringLiteral("HORA")), (QStringList{"08:00", "08:30", "09:00"}));
    {
        // The other workstation books 8:30 after this list was read and commits inside this block,
        // before the renewal starts.
        testenv::OtherWorkstation outra(path);
        outra.execute(QStringLiteral("update agenda set cod_paciente = -3, paciente = 'JOAO' where cod_medico = %1 and data = '%2'")
                          .arg(medico)
                          .arg(QDateTime(hoje, QTime(8, 30)).toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
        outra.transaction.commit();
    }
    int perguntas = 0;
    // Counts how often the confirmation dialog opens. Each time it ticks the box and answers Sim.
    roteiro = [&perguntas](QDialog *d) {
        ++perguntas;
        auto *m = qobject_cast<TFMensagem *>(d);
        m->ck->setChecked(true);
        m->BtSim->click();
        return m->result();
    };
    responder.clear();
    frame->BtRenovar_Dia->click();
    // One question was asked and answered Sim, yet the renewal is refused with kDiaAlterado.
    // JOAO's booking stays, the slots are unchanged and nothing is logged.
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(responder.texts(), QStringList{kDiaAlterado});
    EXPECT_EQ(count(QStringLiteral("agenda where paciente = 'JOAO' and cod_paciente = -3")), 1);
    EXPECT_EQ(horarios(hoje), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), 0);
    // The list shows the booking now.
    EXPECT_TRUE(coluna(QStringLiteral("NOME")).contains(QStringLiteral("JOAO")));

    // Seen, it goes with the renewal, and the day holds its template's slots.
    responder.clear();
    // The reload showed JOAO, so this renewal goes through. It clears every booking and logs once.
    frame->BtRenovar_Dia->click();
    EXPECT_EQ(perguntas, 2);
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("agenda where cod_paciente <> 0")), 0);
    EXPECT_EQ(horarios(hoje), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(coluna(QStringLiteral("HORA")), (QStringList{"08:00", "08:30", "09:00"}));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), 1);
    delete FMensagem;
}

// A booking the list showed is deleted ("Excluir") or cancelled ("Cancelar")
// at another workstation before the user renews the day: the renewal he
// confirmed is refused in words as the day changed, nothing of it written,
// and the list shows the day as it is now.
TEST_F(DayViewTest, RenewingADayWhoseBookingWasDeletedOrCancelledElsewhereSaysTheDayChanged)
{
    const QDate hoje = QDate::currentDate();
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje), 8, 0, 9, 0, 30);
    entra();
    // A second connection writes through the same Escritas_Agenda as any workstation, which puts
    // the change in place before this frame renews.
    auto outro = testenv::secondConnection(path);
    roteiro = [](QDialog *d) {
        auto *m = qobject_cast<TFMensagem *>(d);
        m->ck->setChecked(true);
        m->BtSim->click();
        return m->result();
    };
    // Each round makes its own MARIA and books her at 12:00. It then refreshes so the list shows
    // her before the other connection acts.
    for (bool exclui : {true, false}) {
        SCOPED_TRACE(exclui ? "Excluir" : "Cancelar");
        const int maria = paciente(QStringLiteral("MARIA"));
        agenda::Linha_Agenda l;
        l.Cod_Agenda = consulta(QDateTime(hoje, QTime(12, 0)), maria);
        l.Cod_Paciente = maria;
        l.Cod_Medico = medico;
        l.Data = QDateTime(hoje, QTime(12, 0));
        l.Nome = QStringLiteral("MARIA");
        frame->BtPesquisarClick();
        ASSERT_TRUE(coluna(QStringLiteral("NOME")).contains(QStringLiteral("MARIA")));
        agenda::Escritas_Agenda escritas(outro.get());
        // l carries what the list showed: code, patient, doctor, time and name. Exclui or Cancela
        // acts on that row for the doctor and must report Feito.
        ASSERT_EQ(exclui ? escritas.Exclui(l, medico) : escritas.Cancela(l, medico), agenda::Escritas_Agenda::Resultado::Feito);

        responder.clear();
        frame->BtRenovar_Dia->click();
        EXPECT_EQ(responder.texts(), QStringList{kDiaAlterado});
        EXPECT_EQ(count(QStringLiteral("logs where operacao = 'RENOV DIA'")), 0);
        // Deleting removes the 12:00 row. Cancelling keeps a 12:00 row without MARIA. Either way
        // the list no longer names her.
        EXPECT_EQ(horarios(hoje), exclui ? (QStringList{"08:00", "08:30", "09:00"})
                                         : (QStringList{"08:00", "08:30", "09:00", "12:00"}));
        EXPECT_FALSE(coluna(QStringLiteral("NOME")).contains(QStringLiteral("MARIA")));
        // Removes whatever is left at 12:00, so the next round starts from the three template
        // slots.
        exec(QStringLiteral("delete from agenda where cod_agenda = %1").arg(l.Cod_Agenda));
    }
    delete FMensagem;
}

TEST_F(DayViewTest, ScheduleSettingsAreForAdministrators)
{
    entra();
    int abertos = 0;
    // Replaces the opener with a counter that also checks the doctor code it receives.
    frame->Abre_Configuracao_Horario = [&](int cod) {
        EXPECT_EQ(cod, medico);
        ++abertos;
    };
    responder.clear();
    logado.Administrador = false;
    frame->BtConfiguracao_Horario->click();
    EXPECT_EQ(abertos, 0);
    EXPECT_EQ(responder.last(), QStringLiteral("Você não possui acesso a este módulo."));
    logado.Administrador = true;
    // For an administrator the settings open once, followed by a reminder about days that already
    // hold bookings.
    frame->BtConfiguracao_Horario->click();
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(responder.last(), QStringLiteral("Para atualizar os horários em dias que já tenham consultas marcadas "
                                               "clique no botão \"renovar dia\"."));
}

TEST_F(DayViewTest, LaterCommandsStayDisabledUntilGivenAndFollowTheRow)
{
    const QDate hoje = QDate::currentDate();
    consulta(QDateTime(hoje, QTime(8, 0)), -2);
    consulta(QDateTime(hoje, QTime(9, 0)), 0);
    entra();
    // These buttons stay disabled until Define_Acao gives each one an action.
    for (ui::BitBtn *b : {frame->BtInserir, frame->BtAlterar, frame->BtExcluir, frame->BtTransferir, frame->BtReservar,
                          frame->BtGerar_Recibo, frame->BtImprimir})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    int aberturas = 0;
    frame->Define_Acao(QStringLiteral("BtAlterar"), [&] { ++aberturas; });
    frame->Define_Acao(QStringLiteral("BtInserir"), [] {});
    EXPECT_TRUE(frame->BtInserir->isEnabled());
    // A reserved slot is never opened; a free one is, also by double click.
    DmAgenda->Qy_Lista.first();
    // The first row is the reserved 8:00 slot, so BtAlterar is disabled. The free 9:00 slot
    // enables it, with no current patient (0).
    EXPECT_FALSE(frame->BtAlterar->isEnabled());
    DmAgenda->Qy_Lista.next();
    EXPECT_TRUE(frame->BtAlterar->isEnabled());
    EXPECT_EQ(frame->Cod_Paciente_Atual(), 0);
    // A double-click on row 1, the free slot, runs the same action as BtAlterar.
    emit frame->grid->doubleClicked(frame->grid->model()->index(1, 0));
    EXPECT_EQ(aberturas, 1);
}

TEST_F(DayViewTest, RefreshAndGenerationLeaveAPendingUnitOfWorkAlone)
{
    const QDate hoje = QDate::currentDate();
    modelo(medico, TDmOpcoes_Agenda::Nome_Dia(hoje.addDays(1)), 8, 0, 9, 0, 30);
    entra();
    // A booking dialog's pending row on the shared writer transaction.
    DmAgenda->Insere_Altera_Exame(false, -1, -4242, 1);
    // The pending exam row sits on the shared Trans_up2 transaction. Refreshing and generating
    // must neither commit it nor roll it back.
    ASSERT_TRUE(DmDB->Trans_up2.active());
    frame->Calendario->setSelectedDate(hoje.addDays(1));  // generates the empty day
    frame->BtPesquisar->click();                           // what F5 and the timer do
    EXPECT_EQ(horarios(hoje.addDays(1)).size(), 3);
    EXPECT_TRUE(DmDB->Trans_up2.active());
    // The fixture's connection does not see the pending row, so the refresh did not commit
    // Trans_up2.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = -4242")), 0);  // still private
    DmDB->Trans_up2.rollback();
    // The rollback drops the exam row but not the generated slots, so the generation was committed
    // apart from Trans_up2.
    EXPECT_EQ(count(QStringLiteral("agenda_exames where cod_agenda = -4242")), 0);
    EXPECT_EQ(horarios(hoje.addDays(1)).size(), 3);
}

TEST_F(DayViewTest, F11ClearsTheInUseMarkForDoctorsOnly)
{
    // The 8:00 booking starts with ocupado 'S'.
    const int c = consulta(QDateTime(QDate::currentDate(), QTime(8, 0)), paciente(QStringLiteral("ZE")),
                           {{QStringLiteral("ocupado"), QStringLiteral("S")}});
    entra();
    auto f11 = [this] {
        // The key is sent straight to the grid, the same widget that handles F11.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QApplication::sendEvent(frame->grid, &e);
    };
    // With Descricao "S", F11 leaves the mark. With "M" it clears it to 'N', and no message
    // appears either way.
    logado.Descricao = QStringLiteral("S");
    f11();
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and ocupado = 'S'").arg(c)), 1);
    logado.Descricao = QStringLiteral("M");
    f11();
    EXPECT_EQ(count(QStringLiteral("agenda where cod_agenda = %1 and ocupado = 'N'").arg(c)), 1);
    EXPECT_TRUE(responder.texts().isEmpty());
}
