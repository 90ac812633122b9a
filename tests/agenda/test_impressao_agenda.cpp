// The day view's printouts, column chooser, consent term and spreadsheet
// export, on a real day list.
#include "reports/agenda/config_colunas.h"
#include "reports/agenda/impressao_agenda.h"
#include "reports/agenda/comandos_impressao.h"
#include "app/liga_impressao_agenda.h"
#include "core/shell/startup.h"
#include "dayview_fixture.h"
#include "reports/relatorios/destino_relatorios.h"
#include "platform/report/bandreport.h"
#include "platform/sheet/xlsreader.h"
#include "platform/ui/bitbtn.h"
#include <QCalendarWidget>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QRadioButton>

using namespace agenda_impressao;

namespace {

// U turns a UTF-8 literal into a QString, so accented labels such as "Convênio" compare equal to
// the report text; sp builds the run of n spaces that pads each expected column.
QString U(const char *t) { return QString::fromUtf8(t); }
QString sp(int n) { return QString(n, QLatin1Char(' ')); }

// Keeps only the columns whose Tag is 1, in list order, as print columns. These six columns are
// the ones the tests expect as the chooser's default.
QList<Coluna> colunasPadrao()
{
    QList<Coluna> out;
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista())
        if (c.Tag == 1)
            out.append({c.Campo, c.Rotulo, c.Largura_Impressao, c.Formato_Impressao});
    return out;
}

// Every column of the list, in list order, mapped the same way as colunasPadrao. The wrapping
// tests use it because no single line can hold them all.
QList<Coluna> todasAsColunas()
{
    QList<Coluna> out;
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista())
        out.append({c.Campo, c.Rotulo, c.Largura_Impressao, c.Formato_Impressao});
    return out;
}

// Where each column starts on its line: (line, offset) per column.
QList<QPair<int, int>> inicios(const QList<Coluna> &cols, int quebra)
{
    // Mirrors the wrap rule the tests check: each column takes its width plus 3. A column moves to
    // a new line only when the line already holds something and the column would pass quebra. So
    // the first column of a line stays there even if it is wider. With the default widths 1, 6,
    // 20, 25, 5 and 4, the columns start at 0, 4, 13, 36, 64 and 72. The last one ends at 79,
    // which is not above a break of 79, so nothing wraps.
    QList<QPair<int, int>> out;
    int linha = 0, pos = 0;
    for (const Coluna &c : cols) {
        if (pos > 0 && pos + c.Largura + 3 > quebra) {
            ++linha;
            pos = 0;
        }
        out.append({linha, pos});
        pos += c.Largura + 3;
    }
    return out;
}

} // namespace

// Both sheet modes must give one line, because the six default columns sum to
// (1+3)+(6+3)+(20+3)+(25+3)+(5+3)+(4+3) = 79 characters.
TEST(ImpressaoAgenda, TheDefaultColumnsMakeLinesOf79CharactersWithoutWrapping)
{
    for (const int quebra : {Quebra_Retrato, Quebra_Paisagem}) {
        SCOPED_TRACE(quebra);
        const QStringList t = Linhas_Titulos(colunasPadrao(), quebra);
        ASSERT_EQ(t.size(), 1);
        // Each column w + 3 wide: "C." (1), "Hora" (6), "Paciente" (20), "Convênio" (25), "1º Vez" (5), "Pag" (4).
        EXPECT_EQ(t[0], U("C.") + sp(2) + U("Hora") + sp(5) + U("Paciente") + sp(15) + U("Convênio") + sp(20) +
                            U("1º Vez") + sp(2) + U("Pag") + sp(4));
        EXPECT_EQ(t[0].size(), 79);
        // The empty first value still takes its full 4 characters. The time prints as "08:30" in
        // the 9-character Hora column, and every other value is left-aligned and padded to its
        // width plus 3, which again totals 79.
        const QStringList v = Linhas_Valores(colunasPadrao(),
                                             {QString(), QDateTime(QDate(2031, 3, 3), QTime(8, 30)), U("JOSÉ"),
                                              QStringLiteral("UNIMED"), QStringLiteral("S"), QStringLiteral("N")},
                                             quebra);
        ASSERT_EQ(v.size(), 1);
        EXPECT_EQ(v[0].size(), 79);
        EXPECT_EQ(v[0], sp(4) + U("08:30") + sp(4) + U("JOSÉ") + sp(19) + U("UNIMED") + sp(22) + U("S") + sp(7) +
                            U("N") + sp(6));
    }
}

// Every value is 200 characters, so each one must be cut. Title lines and value lines must wrap at
// the same columns, so line i of the titles heads line i of the values.
TEST(ImpressaoAgenda, EveryColumnPrintsAndTitlesStayInStepWithValuesWhereverTheyWrap)
{
    const QList<Coluna> todas = todasAsColunas();
    for (const Coluna &c : todas)
        EXPECT_GT(c.Largura, 0) << c.Rotulo.toStdString() << " has no print width";
    // Long values: every value is cut to its column.
    QList<QVariant> valores;
    for (int i = 0; i < todas.size(); ++i)
        valores << QString(200, QLatin1Char('X'));
    for (const int quebra : {Quebra_Retrato, Quebra_Paisagem}) {
        SCOPED_TRACE(quebra);
        const QStringList t = Linhas_Titulos(todas, quebra);
        const QStringList v = Linhas_Valores(todas, valores, quebra);
        // Equal line counts are needed before pairing t[i] with v[i]. More than one line proves
        // the full set really wraps in both modes.
        ASSERT_EQ(t.size(), v.size());
        EXPECT_GT(t.size(), 1);
        for (int i = 0; i < t.size(); ++i) {
            EXPECT_LE(t[i].size(), quebra);
            EXPECT_EQ(t[i].size(), v[i].size()) << "line " << i;
        }
        // Each title and its value start where the column starts.
        const auto pos = inicios(todas, quebra);
        for (int k = 0; k < todas.size(); ++k) {
            // Titles are compared up to width + 1 characters, because a title may spill one
            // character into the 3-character gap, as the cases below show. Values are cut to
            // exactly the width.
            const QString titulo = todas[k].Rotulo.left(todas[k].Largura + 1);
            EXPECT_EQ(t[pos[k].first].mid(pos[k].second, titulo.size()), titulo) << todas[k].Rotulo.toStdString();
            EXPECT_EQ(v[pos[k].first].mid(pos[k].second, todas[k].Largura), QString(todas[k].Largura, QLatin1Char('X')));
        }
    }
    // A title longer than its width keeps its column w + 3 wide.
    const QList<Coluna> curtas = {{"A", QStringLiteral("Dia/Mês"), 6, {}}, {"B", QStringLiteral("Pag"), 4, {}}};
    // "Dia/Mês" has 7 characters, which is width + 1, so it is followed by 2 spaces to make 9 = 6
    // + 3. "Pag" has 3 characters in a width of 4, so 4 spaces follow to make 7.
    EXPECT_EQ(Linhas_Titulos(curtas, Quebra_Retrato), QStringList{U("Dia/Mês  Pag    ")});
    // A longer title is cut to width + 1 ("Convêni", 7 characters) and still padded to 9, so the
    // next column does not shift.
    EXPECT_EQ(Linhas_Titulos({{"A", QStringLiteral("Convênios do mês"), 6, {}}}, Quebra_Retrato),
              QStringList{U("Convêni  ")});
}

// In these formats nn means minutes and mm means month, as "08:05" and "03/03/31" show. Numbers
// use a dot for thousands, a comma for decimals and two decimals, so 1234.5 becomes "1.234,50".
// Integers get no decimals. A date with no format is cut to the width: 6 characters give "03/03/".
// A null value gives an empty string with no padding.
TEST(ImpressaoAgenda, ValuesPrintInTheirFormatCutToTheirWidth)
{
    const QDateTime dt(QDate(2031, 3, 3), QTime(8, 5, 9));
    struct Caso
    {
        const char *nome;
        QVariant valor;
        QString formato;
        int largura;
        QString esperado;
    };
    const Caso casos[] = {
        {"valor", 1234.5, {}, 10, QStringLiteral("1.234,50")},
        {"inteiro", 42, {}, 7, QStringLiteral("42")},
        {"hora", dt, QStringLiteral("hh:nn"), 6, QStringLiteral("08:05")},
        {"data e hora", dt, QStringLiteral("dd/mm/yy hh:nn"), 14, QStringLiteral("03/03/31 08:05")},
        {"sem formato", dt, {}, 6, QStringLiteral("03/03/")},
        {"texto cortado", QStringLiteral("MARIA DA SILVA"), {}, 5, QStringLiteral("MARIA")},
        {"nulo", QVariant(), {}, 5, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Texto_Valor(c.valor, c.formato, c.largura), c.esperado);
    }
}

// Fixture for the print commands on the day view. SetUp sends every report preview into documentos
// instead of a window, then wires the print buttons to the frame. TearDown clears the viewer, the
// XLS file chooser and the term hook before the base teardown. Otherwise lambdas that captured
// this test's locals would outlive it.
class ImpressaoAgendaTest : public DayViewTest
{
protected:
    void SetUp() override
    {
        DayViewTest::SetUp();
        // Each previewed document is kept in call order, so tests count previews and pick them out
        // by index.
        relatorios::Define_Visualizador([this](const report::Document &d) { documentos.push_back(d); });
        Liga_Impressao_Agenda(frame);
    }
    void TearDown() override
    {
        relatorios::Define_Visualizador({});
        Escolhe_Arquivo_XLS = {};
        Termo_Gravado = {};
        DayViewTest::TearDown();
    }

    int situacao(const QString &nome)
    {
        return scalar(QStringLiteral("select cod_situacao from agenda_situacoes where nome = '%1'").arg(nome)).toInt();
    }
    int convenio(const QString &nome)
    {
        // Inserts the name and returns the generated key; forma does the same for payment methods.
        return insertReturningKey(QStringLiteral("insert into convenios (convenio) values (:n) returning cod_convenio"),
                                  {{QStringLiteral("n"), nome}});
    }
    int forma(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into formas_pagamento (nome) values (:n) returning cod_forma_pagamento"),
                                  {{QStringLiteral("n"), nome}});
    }

    // The doctor's day: a free slot and appointments in several situations.
    void montaDia()
    {
        // One day for the doctor: a free slot at 07:00 (patient 0), then ANA unset, BIA cancelled,
        // CAIO return, DINO not attended and EVA unset, at 08:00 to 12:00. A plan or payment of -1
        // ends up in the "SEM CONVÊNIO" and "NÃO INFORMADA" groups of the summary test.
        const int unimed = convenio(QStringLiteral("UNIMED"));
        const int pix = forma(QStringLiteral("PIX"));
        auto marca = [&](int h, const QString &nome, const QString &sit, double valor, int conv, int fp) {
            consulta(QDateTime(dia, QTime(h, 0)), paciente(nome),
                     {{QStringLiteral("cod_situacao"), situacao(sit)},
                      {QStringLiteral("valor_consulta"), valor},
                      {QStringLiteral("cod_convenio"), conv},
                      {QStringLiteral("cod_forma_pagamento"), fp}});
        };
        consulta(QDateTime(dia, QTime(7, 0)), 0);
        marca(8, QStringLiteral("ANA"), QString(), 100, unimed, pix);
        marca(9, QStringLiteral("BIA"), QStringLiteral("CANCELOU"), 50, unimed, pix);
        marca(10, QStringLiteral("CAIO"), QStringLiteral("RETORNO"), 70, -1, -1);
        marca(11, QStringLiteral("DINO"), U("NÃO ATENDIDO"), 30, -1, pix);
        marca(12, QStringLiteral("EVA"), QString(), 200, -1, -1);
    }

    // Six rows are expected: the free slot plus five appointments. A failing ASSERT inside this
    // void helper only leaves the helper; the calling test goes on.
    void mostraDia()
    {
        entra();
        frame->Calendario->setSelectedDate(dia);
        ASSERT_EQ(coluna(QStringLiteral("HORA")).size(), 6);
    }

    // The text items of every page, in order.
    static QStringList textos(const report::Document &d)
    {
        // Text item strings of every page, page by page in item order, so tests can search the
        // whole printout or read the value that follows a label.
        QStringList out;
        for (int p = 0; p < d.pageCount(); ++p)
            for (const report::Item *i : d.texts(p))
                out << i->text;
        return out;
    }
    // Horizontal lines as wide as the page's content (the strike-throughs and rules).
    static QList<double> riscos(const report::Document &d, double largura)
    {
        // Looks only at page 0. It keeps horizontal lines whose length is within 1 px of the given
        // content width and returns their y positions. Both the strike-throughs and the full-width
        // rules match.
        QList<double> out;
        for (const report::Item &i : d.pages[0].items)
            if (i.kind == report::ItemKind::Line && i.p1.y() == i.p2.y() && std::abs(i.p2.x() - i.p1.x() - largura) < 1)
                out << i.p1.y();
        return out;
    }
    // Each column title shows whole in its column, inside the page's margins.
    static void titulosCabem(const report::Document &d, const QStringList &titulos)
    {
        // The right edge is the page width minus a 10 mm margin. Each title's measured width must
        // fit its rect, and the rect must end inside that margin, both within 0.5 px.
        const double direita = d.pages[0].size.width() - report::mmToPx(10);
        for (const QString &t : titulos) {
            const report::Item *i = d.findText(0, t);
            ASSERT_NE(i, nullptr) << t.toStdString();
            EXPECT_LE(report::textSize(t, i->font).width(), i->rect.width() + 0.5) << t.toStdString();
            EXPECT_LE(i->rect.right(), direita + 0.5) << t.toStdString();
        }
    }
    // The y of the first text item `t` of page 1.
    static double y(const report::Document &d, const QString &t)
    {
        // Gives -1 when the text is not on page 0.
        const report::Item *i = d.findText(0, t);
        return i ? i->rect.top() : -1;
    }

    const QDate dia = segunda();
    std::vector<report::Document> documentos;
};

TEST_F(ImpressaoAgendaTest, ScreenColumnsPrintInScreenOrderInTheChosenSheetMode)
{
    montaDia();
    mostraDia();
    // The user drags "Paciente" to the front.
    QHeaderView *h = frame->grid->horizontalHeader();
    // Moving the "NOME" section to visual index 0 makes the printout follow the screen order, so
    // the expected title line starts with "Paciente". The second entry of lsimpressao picks the
    // sheet mode; "retrato" gives a document that is not landscape.
    h->moveSection(h->visualIndex(frame->grid->columnOfField(QStringLiteral("NOME"))), 0);
    frame->lsimpressao = QStringList{QString(), QStringLiteral("retrato")};
    BtImp_AgendaClick(frame);
    ASSERT_EQ(documentos.size(), 1u);
    const report::Document &d = documentos[0];
    EXPECT_FALSE(d.landscape);
    const report::Item *titulos = d.findText(0, U("Paciente") + sp(15) + U("C.") + sp(2) + U("Hora") + sp(5) + U("Convênio") +
                                                    sp(20) + U("1º Vez") + sp(2) + U("Pag") + sp(4));
    ASSERT_NE(titulos, nullptr) << textos(d).join("\n").toStdString();
    EXPECT_EQ(titulos->font.family, QStringLiteral("Courier New"));
    EXPECT_TRUE(titulos->font.bold);
    EXPECT_NEAR(titulos->rect.width(), 753, 0.5);
    // In ANA's row the empty C. column still prints its 4 spaces, after the 23 characters of the
    // moved Paciente column.
    EXPECT_TRUE(textos(d).contains(U("ANA") + sp(20) + sp(4) + U("08:00") + sp(4) + U("UNIMED") + sp(22) + U("N") + sp(7) +
                                   U("N") + sp(6)))
        << textos(d).join("\n").toStdString();
    EXPECT_NE(d.findText(0, QStringLiteral("Agenda")), nullptr);
    EXPECT_NE(d.findText(0, QStringLiteral("DR HOUSE")), nullptr);
    EXPECT_NE(d.findText(0, dia.toString(QStringLiteral("dd/MM/yyyy"))), nullptr);

    // Landscape after the chooser, every column offered: wider lines, more per line.
    TFConfig_Colunas *f = Cria_FConfig_Colunas();
    f->Frame = frame;
    f->FormShow();
    while (f->LsDisponiveis->count() > 0) {
        f->LsDisponiveis->setCurrentRow(0);
        f->BtAdicionarClick();
    }
    f->CkPaisagem->setChecked(true);
    f->BtConfirmarClick();
    frame->Atualiza_Agenda();
    BtImp_AgendaClick(frame);
    ASSERT_EQ(documentos.size(), 2u);
    const report::Document &p = documentos[1];
    EXPECT_TRUE(p.landscape);
    const QStringList linhas = Linhas_Titulos(Le_Dados(frame).Colunas, Quebra_Paisagem);
    EXPECT_EQ(Le_Dados(frame).Colunas.size(), TDmAgenda::Colunas_Lista().size());
    const report::Item *t2 = p.findText(0, linhas.join(QLatin1Char('\n')));
    ASSERT_NE(t2, nullptr);
    EXPECT_NEAR(t2->rect.width(), 1080, 0.5);
    for (const QString &l : linhas)
        EXPECT_LE(l.size(), Quebra_Paisagem);
}

TEST_F(ImpressaoAgendaTest, FixedColumnsStrikeTheMissedAppointmentsAndKeepFreeSlots)
{
    montaDia();
    // A note for this doctor and day, which the fixed-column printout must show.
    exec(QStringLiteral("insert into obs (cod_medico, data, obs) values (%1, '%2', 'Chegar cedo')")
             .arg(medico)
             .arg(dia.toString(Qt::ISODate)));
    mostraDia();
    BtImp_Agenda2Click(frame);
    ASSERT_EQ(documentos.size(), 1u);
    const report::Document &d = documentos[0];
    const QStringList t = textos(d);
    titulosCabem(d, {U("Hora"), U("Paciente"), U("1ª Vez"), U("Convênio"), U("Procedimento"), U("Valor"), U("Fone")});
    EXPECT_TRUE(t.contains(QStringLiteral("07:00")));  // the free slot prints
    EXPECT_TRUE(t.contains(QStringLiteral("200,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("Chegar cedo")));
    // Only "CANCELOU" is struck here ("NÃO ATENDIDO" is not).
    const double largura = d.pages[0].size.width() - 2 * report::mmToPx(10);
    const double bia = y(d, QStringLiteral("BIA"));
    const double dino = y(d, QStringLiteral("DINO"));
    int naBia = 0, noDino = 0;
    for (double r : riscos(d, largura)) {
        naBia += r > bia && r < bia + 14;
        noDino += r > dino && r < dino + 14;
    }
    // In this layout only "CANCELOU" is struck, so BIA gets one line and DINO none. The summary
    // layout strikes both.
    EXPECT_EQ(naBia, 1);
    EXPECT_EQ(noDino, 0);
}

TEST_F(ImpressaoAgendaTest, TheSummaryCountsAttendancesAndGroupsByPlanAndPayment)
{
    montaDia();
    mostraDia();
    BtImp_Agenda_ConveniosClick(frame);
    ASSERT_EQ(documentos.size(), 1u);
    const report::Document &d = documentos[0];
    const QStringList t = textos(d);
    titulosCabem(d, {U("Hora"), U("Paciente"), U("Situação"), U("Convênio"), U("Procedimento"), U("Valor"), U("Forma"),
                     U("Pag")});
    EXPECT_FALSE(t.contains(QStringLiteral("07:00")));  // free slots do not print
    EXPECT_TRUE(t.contains(QStringLiteral("RETORNO")));
    // Attendances: ANA and EVA (CAIO is a return, BIA and DINO struck).
    const int total = t.indexOf(QStringLiteral("Total Atendimentos:"));
    ASSERT_GE(total, 0);
    EXPECT_EQ(t.value(total + 1), QStringLiteral("2"));
    // By plan: missed ones in one group at R$ 0,00; returns and "not attended" add nothing.
    const Dados_Agenda dados = [&] {
        Dados_Agenda x = Le_Dados(frame);
        Le_Resumos(DmAgenda->Qy_Lista, x);
        return x;
    }();
    QStringList planos, formas;
    for (const Resumo &r : dados.Convenios)
        planos << QStringLiteral("%1|%2|%3").arg(r.Nome).arg(r.Total).arg(r.Quantidade);
    for (const Resumo &r : dados.Formas)
        formas << QStringLiteral("%1|%2|%3").arg(r.Nome).arg(r.Total).arg(r.Quantidade);
    // Trace: BIA forms its own missed group at 0 with 1 row. CAIO, DINO and EVA have no plan, so
    // they count 3, but only EVA's 200 adds. UNIMED holds ANA's 100. For payments, CAIO, BIA and
    // DINO are left out, leaving EVA at 200 with no method and ANA at 100 by PIX.
    EXPECT_EQ(planos, (QStringList{U("NÃO COMPARECEU|0|1"), U("SEM CONVÊNIO|200|3"), QStringLiteral("UNIMED|100|1")}));
    EXPECT_EQ(formas, (QStringList{U("NÃO INFORMADA|200|1"), QStringLiteral("PIX|100|1")}));
    EXPECT_TRUE(t.contains(QStringLiteral("R$ 0,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("1 atendimento")));
    EXPECT_TRUE(t.contains(QStringLiteral("3 atendimentos")));
    // The struck rows carry their line; RETORNO does not.
    const double largura = d.pages[0].size.width() - 2 * report::mmToPx(10);
    const QList<double> r = riscos(d, largura);
    auto riscada = [&](const char *nome) {
        const double yy = y(d, QString::fromLatin1(nome));
        return std::count_if(r.begin(), r.end(), [&](double v) { return v > yy && v < yy + 14; });
    };
    EXPECT_EQ(riscada("BIA"), 1);
    EXPECT_EQ(riscada("DINO"), 1);
    EXPECT_EQ(riscada("CAIO"), 0);
}

TEST_F(ImpressaoAgendaTest, TheSummaryOfALongSearchReadsTheListsOwnRows)
{
    // Thousands of appointments over many days: naming each key in the
    // statement would pass Firebird's statement size.
    const int pac = paciente(QStringLiteral("ZECA"));
    const int outro = paciente(QStringLiteral("FORA DA BUSCA"));
    // Inserts 3000 appointments of 10 each, one minute apart from a fixed start. The patient
    // search then lists them all: 3000 × 10 prints as "R$ 30.000,00".
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                        "insert into agenda (cod_medico, cod_paciente, data, valor_consulta) values (%1, %2, "
                        "dateadd(:i minute to timestamp '2031-01-01 08:00'), 10); i = i + 1; end end")
             .arg(medico)
             .arg(pac));
    // A row for another patient on the same book. Its 999 must stay out of the total, so "R$
    // 30.999,00" must not appear.
    consulta(QDateTime(dia, QTime(9, 0)), outro, {{QStringLiteral("valor_consulta"), 999.0}});
    entra();
    frame->CkPesquisa->click();
    frame->EdPacientes->setText(QStringLiteral("ZECA"));
    frame->BtPesquisarClick();
    ASSERT_EQ(frame->lbtotal->text(), QStringLiteral("3000"));
    // The summary filter is built from the list's own rows, yet it must stay under 4000 characters
    // even with 3000 rows listed.
    EXPECT_LT(Filtro_Resumo(DmAgenda->Qy_Lista).size(), 4000);
    BtImp_Agenda_ConveniosClick(frame);
    ASSERT_EQ(documentos.size(), 1u) << responder.texts().join(" | ").toStdString();
    const QStringList t = textos(documentos[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("R$ 30.000,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("3000 atendimentos")));
    EXPECT_FALSE(t.contains(QStringLiteral("R$ 30.999,00")));
    // The search mode prints no doctor or date.
    EXPECT_EQ(documentos[0].findText(0, U("Médico:")), nullptr);
}

// A search that matches nobody leaves the list empty. The three printouts and the spreadsheet
// export must then make no document and show no message.
TEST_F(ImpressaoAgendaTest, AnEmptyListPrintsNothing)
{
    entra();
    frame->CkPesquisa->click();
    frame->EdPacientes->setText(QStringLiteral("NINGUEM"));
    frame->BtPesquisarClick();
    ASSERT_FALSE(frame->Tem_Registros());
    BtImp_AgendaClick(frame);
    BtImp_Agenda2Click(frame);
    BtImp_Agenda_ConveniosClick(frame);
    BtSalvar_XLSClick(frame);
    EXPECT_TRUE(documentos.empty());
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(ImpressaoAgendaTest, TheConsentTermIsFilledEscapedPrintedAndItsFileRemoved)
{
    // The term model is read from the program folder, so the test points that folder at a fresh
    // directory and writes termo.rtf there.
    const QString programa = dir.path() + QStringLiteral("/programa");
    QDir().mkpath(programa);
    Session::Define_Pasta_Programa(programa);
    QFile modelo(programa + QStringLiteral("/termo.rtf"));
    ASSERT_TRUE(modelo.open(QIODevice::WriteOnly));
    // The <PACIENTE> tag is split by an RTF group, yet it is still replaced. <TESTEMUNHA> has no
    // value, so it is reported as unfilled.
    modelo.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Eu, <PACI{\\b ENTE}>, nascido em <DATA_NASC> (<IDADE>), "
                 "CPF <CPF>, autorizo. Testemunha: <TESTEMUNHA>\\par}");
    modelo.close();
    const QDate hoje = QDate::currentDate();
    // A birth date exactly 40 years before today keeps the printed age at "40 anos" on any run.
    // The braces and backslash in the name test the escaping.
    const int pac = paciente(U("JOSÉ {DA} SILVA\\FILHO"), {{QStringLiteral("data_nasc"), QDateTime(hoje.addYears(-40), QTime(0, 0))},
                                                        {QStringLiteral("cpf"), QStringLiteral("123.456.789-09")}});
    consulta(QDateTime(dia, QTime(8, 0)), pac);
    entra();
    frame->Calendario->setSelectedDate(dia);
    ASSERT_TRUE(frame->BtImprimir_Consentimento->isEnabled());
    QString gravado;
    QByteArray conteudo;
    // The hook runs while the filled file still exists, so its path and bytes can be checked after
    // it is deleted.
    Termo_Gravado = [&](const QString &p) {
        gravado = p;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        conteudo = f.readAll();
    };
    frame->BtImprimir_Consentimento->click();
    ASSERT_EQ(documentos.size(), 1u) << responder.texts().join(" | ").toStdString();
    EXPECT_EQ(responder.texts(), QStringList{U("O termo de consentimento tem campos que não foram preenchidos: <TESTEMUNHA>.")});
    // The filled file escaped the value, lived in a private folder and is gone after the preview.
    EXPECT_TRUE(conteudo.contains("JOS\\'c9 \\{DA\\} SILVA\\\\FILHO")) << conteudo.toStdString();
    // The filled file is named termo_temp.rtf, lives outside the program folder and no longer
    // exists once the preview is done.
    EXPECT_TRUE(gravado.endsWith(QStringLiteral("/termo_temp.rtf")));
    EXPECT_FALSE(gravado.startsWith(programa));
    EXPECT_FALSE(QFile::exists(gravado));
    QString impresso;
    for (const report::Item *i : documentos[0].texts(0))
        impresso += i->text;
    EXPECT_TRUE(impresso.contains(U("Termo de Consentimento para realização de Endoscopia Digestiva")));
    EXPECT_TRUE(impresso.contains(U("Eu, JOSÉ {DA} SILVA\\FILHO, nascido em ") + hoje.addYears(-40).toString(QStringLiteral("dd/MM/yyyy")) +
                                  QStringLiteral(" (40 anos), CPF 123.456.789-09, autorizo.")))
        << impresso.toStdString();

    // Without a birth date both texts are empty.
    rtf::Document termo;
    // With a null birth date, both the date and the age tags become empty text.
    ASSERT_TRUE(Preenche_Termo("{\\rtf1 [<DATA_NASC>][<IDADE>]}", {QStringLiteral("ANA"), QVariant(), QString()}, hoje, &termo, nullptr));
    EXPECT_EQ(termo.plainText(), QStringLiteral("[][]"));
}

TEST_F(ImpressaoAgendaTest, AMissingTermModelIsReportedAndNothingPrints)
{
    // The program folder points at a directory that is never created, so the model cannot be
    // found. One message naming termo.rtf appears and no document is made.
    Session::Define_Pasta_Programa(dir.path() + QStringLiteral("/vazia"));
    consulta(QDateTime(dia, QTime(8, 0)), paciente(QStringLiteral("ANA")));
    entra();
    frame->Calendario->setSelectedDate(dia);
    BtImprimir_ConsentimentoClick(frame);
    EXPECT_TRUE(documentos.empty());
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(responder.last().contains(QStringLiteral("termo.rtf")));
}

TEST_F(ImpressaoAgendaTest, TheSpreadsheetHoldsTheTitlesAndEveryRowAsShown)
{
    montaDia();
    // 24 free slots every 600 s from 13:00, the last at 16:50. With montaDia's six rows the list
    // holds 30 rows, and the sheet has 31 with its title row.
    for (int i = 0; i < 24; ++i)
        consulta(QDateTime(dia, QTime(13, 0).addSecs(i * 600)), 0);
    entra();
    frame->Calendario->setSelectedDate(dia);
    ASSERT_EQ(coluna(QStringLiteral("HORA")).size(), 30);
    // The chooser returns a path without an extension, and the file is read back from "dia.xls".
    Escolhe_Arquivo_XLS = [this](QWidget *) { return dir.path() + QStringLiteral("/dia"); };
    frame->BtSalvar_XLS->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Arquivo salvo com sucesso.")});
    sheet::SheetData s;
    QString erro;
    ASSERT_TRUE(sheet::readXls(dir.path() + QStringLiteral("/dia.xls"), &s, 0, &erro)) << erro.toStdString();
    EXPECT_EQ(s.rowCount(), 31);
    QStringList titulos;
    for (int c = 0; c < s.columnCount; ++c)
        titulos << s.text(0, c);
    EXPECT_EQ(titulos, (QStringList{U("C."), U("Hora"), U("Paciente"), U("Convênio"), U("1º Vez"), U("Pag")}));
    // Row 1 is the first listed row, the 07:00 free slot, and row 2 is ANA. Cells hold the text as
    // the list shows it.
    EXPECT_EQ(s.text(1, 1), QStringLiteral("07:00"));
    EXPECT_EQ(s.text(2, 2), QStringLiteral("ANA"));
    EXPECT_EQ(s.text(2, 3), QStringLiteral("UNIMED"));
    EXPECT_EQ(s.text(30, 1), QStringLiteral("16:50"));

    // Cancelling the save dialog writes nothing and says nothing.
    responder.clear();
    // An empty path counts as a cancelled dialog.
    Escolhe_Arquivo_XLS = [](QWidget *) { return QString(); };
    frame->BtSalvar_XLS->click();
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(ImpressaoAgendaTest, TheColumnChooserKeepsItsChoiceInTheWorkstationFiles)
{
    // A saved widths file is written before the chooser runs. After Confirmar it no longer exists.
    escreve(QStringLiteral("_tamanho.ini"), "NOME 100\n");
    entra();
    auto itens = [](QListWidget *l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    };
    auto titulosDaGrade = [this] {
        QStringList out;
        const QHeaderView *h = frame->grid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                out << frame->grid->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        return out;
    };
    const QStringList padrao{U("C."), U("Hora"), U("Paciente"), U("Convênio"), U("1º Vez"), U("Pag")};
    TFConfig_Colunas *f = Cria_FConfig_Colunas();
    f->Frame = frame;
    f->FormShow();
    EXPECT_EQ(itens(f->LsEscolhidos), padrao);
    EXPECT_TRUE(f->CkRetrato->isChecked());
    // The offered and chosen lists split the full column list with no overlap.
    EXPECT_EQ(itens(f->LsDisponiveis).size() + padrao.size(), TDmAgenda::Colunas_Lista().size());

    // "Valor" is the first offered column. Adding it appends it to the chosen list and moves the
    // selection on to the next offered one, "Data Hora".
    f->LsDisponiveis->setCurrentRow(0);
    f->BtAdicionarClick();
    EXPECT_EQ(itens(f->LsEscolhidos).last(), QStringLiteral("Valor"));
    EXPECT_EQ(f->LsDisponiveis->currentItem()->text(), QStringLiteral("Data Hora"));
    // Removing "C." appends it to the end of the offered list. "Paciente" then sits at row 1 and
    // goes up to row 0. Going up from the top or down from the bottom changes nothing.
    f->LsEscolhidos->setCurrentRow(0);
    f->BtRemoverClick();
    EXPECT_EQ(itens(f->LsDisponiveis).last(), QStringLiteral("C."));
    f->LsEscolhidos->setCurrentRow(1);
    f->BtSubirClick();
    f->BtSubirClick();  // already at the top
    EXPECT_EQ(f->LsEscolhidos->currentRow(), 0);
    f->LsEscolhidos->setCurrentRow(f->LsEscolhidos->count() - 1);
    f->BtDesceClick();  // already at the bottom
    const QStringList escolhidos{U("Paciente"), U("Hora"), U("Convênio"), U("1º Vez"), U("Pag"), U("Valor")};
    EXPECT_EQ(itens(f->LsEscolhidos), escolhidos);
    f->CkPaisagem->setChecked(true);
    f->BtConfirmarClick();

    auto le = [this](const char *sufixo) {
        QFile a(arquivoDaEstacao(QString::fromLatin1(sufixo)));
        return a.open(QIODevice::ReadOnly) ? QString::fromUtf8(a.readAll()) : QStringLiteral("(none)");
    };
    // One label per line with a trailing newline. The print file keeps the sheet mode on its
    // second line, after an empty first line.
    EXPECT_EQ(le("_colunas.ini"), escolhidos.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(le("_Impressao.ini"), QStringLiteral("\npaisagem\n"));
    EXPECT_EQ(le("_tamanho.ini"), QStringLiteral("(none)"));
    EXPECT_EQ(titulosDaGrade(), escolhidos);
    // Each column as wide as the frame makes it: its display width in
    // characters (the label's when longer).
    const int letra = frame->grid->fontMetrics().averageCharWidth();
    // Width trace: a column with no display width and a five-letter label takes max(4, 6) = 6
    // average characters plus 8 px.
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista()) {
        if (!escolhidos.contains(c.Rotulo))
            continue;
        SCOPED_TRACE(c.Rotulo.toStdString());
        EXPECT_EQ(frame->grid->horizontalHeader()->sectionSize(frame->grid->columnOfField(c.Campo)),
                  qMax(c.Largura > 0 ? c.Largura : 4, int(c.Rotulo.size()) + 1) * letra + 8);
    }

    // Shown again it reads the files; the defaults come back on request, and
    // "Voltar" keeps the files.
    f->FormShow();
    EXPECT_EQ(itens(f->LsEscolhidos), escolhidos);
    EXPECT_TRUE(f->CkPaisagem->isChecked());
    EXPECT_FALSE(itens(f->LsDisponiveis).contains(QStringLiteral("Paciente")));
    EXPECT_TRUE(itens(f->LsDisponiveis).contains(QStringLiteral("C.")));
    f->BtLimparClick();
    EXPECT_EQ(itens(f->LsEscolhidos), padrao);
    EXPECT_TRUE(f->CkRetrato->isChecked());
    f->BtVoltarClick();
    EXPECT_EQ(le("_colunas.ini"), escolhidos.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The form made by Cria_FConfig_Colunas is deleted here by the test itself.
    delete f;
}
