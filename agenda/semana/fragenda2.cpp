/*
 * The week view shows Monday to Saturday in six group boxes. Each box holds a clickable date
 * label, a grid bound to one of DmAgenda's week queries, and a read-only text shown in place of an
 * empty grid. inicializa takes the Monday from the shared agenda date, has Verifica_Dia generate
 * the empty days, and then has Atualiza_Agenda2 reopen the six queries for that week. The arrow
 * buttons move the Monday by seven days and repeat both steps. Opening and deleting a row reuse
 * Consultas_Abrir and agenda::Comando_Excluir, then reload the week. The event filter turns label
 * clicks into the day view and handles Enter, Delete and F11 on the grids.
 */
#include "agenda/semana/fragenda2.h"
#include "core/session/sessao.h"
#include "agenda/gravacao_agenda.h"
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/dmagenda.h"
#include "agenda/slots/gerador_horarios.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the first instance built. The destructor clears it only when that instance goes.
TFrAgenda2 *FrAgenda2 = nullptr;

const QString TFrAgenda2::Sem_Resultados =
    QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos.");

namespace {

// Copies the query's current row into a Linha_Agenda. The slot's date and time come from the HORA
// column, read as a date-time.
agenda::Linha_Agenda linhaDa(db::Query &q)
{
    agenda::Linha_Agenda l;
    l.Cod_Agenda = q.field(QStringLiteral("COD_AGENDA")).asInteger();
    l.Cod_Paciente = q.field(QStringLiteral("COD_PACIENTE")).asInteger();
    l.Cod_Medico = q.field(QStringLiteral("COD_MEDICO")).asInteger();
    l.Data = q.field(QStringLiteral("HORA")).asDateTime();
    l.Nome = q.field(QStringLiteral("NOME")).asString();
    l.Nome_Rapido = q.field(QStringLiteral("NOME_RAPIDO")).asString();
    return l;
}

// True when the grid has no query, the query is closed, or it has no rows. Callers use it before
// reading fields of the current row.
bool lista_vazia(ui::DataGrid *g) { return !g->query() || !g->query()->active() || g->query()->isEmpty(); }

} // namespace

TFrAgenda2::TFrAgenda2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrAgenda2"));
    ui::setTag(this, 1);
    ui::setHint(this, QStringLiteral("Agenda"));
    montaTela();
    if (!FrAgenda2)
        FrAgenda2 = this;
}

TFrAgenda2::~TFrAgenda2()
{
    if (FrAgenda2 == this)
        FrAgenda2 = nullptr;
}

void TFrAgenda2::montaTela()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    auto *semana = new QGridLayout;
    // Grids whose index is past the end of the list returned by Listas_Semana are left without a
    // query here.
    const QList<db::Query *> listas = DmAgenda ? DmAgenda->Listas_Semana() : QList<db::Query *>();
    // Index 0 is Monday. It gets no suffix (Gb, Lb, grid, Me), the others get 1 to 5. i / 3 and i
    // % 3 place Monday to Wednesday in the first row and Thursday to Saturday in the second.
    for (int i = 0; i < 6; ++i) {
        const QString sufixo = i == 0 ? QString() : QString::number(i);
        auto *gb = new QGroupBox(this);
        gb->setObjectName(QStringLiteral("Gb") + sufixo);
        auto *col = new QVBoxLayout(gb);
        auto *lb = new QLabel(gb);
        lb->setObjectName(QStringLiteral("Lb") + sufixo);
        lb->setCursor(Qt::PointingHandCursor);
        QFont f = lb->font();
        f.setBold(true);
        lb->setFont(f);
        // Label clicks and grid keys both come to this widget's eventFilter, which tells them
        // apart by the watched object.
        lb->installEventFilter(this);
        auto *g = new ui::DataGrid(gb);
        g->setObjectName(i == 0 ? QStringLiteral("grid") : QStringLiteral("Grid") + sufixo);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
        g->installEventFilter(this);
        auto *memo = new QPlainTextEdit(gb);
        memo->setObjectName(QStringLiteral("Me") + sufixo);
        memo->setReadOnly(true);
        // Hidden at first. Atualiza_Agenda2 hides the grid and hands this text to Abre_Fecha_Texto
        // when the day has no rows.
        memo->hide();
        col->addWidget(lb);
        col->addWidget(g, 1);
        col->addWidget(memo, 1);
        semana->addWidget(gb, i / 3, i % 3);
        Grupos << gb;
        Rotulos << lb;
        Grades << g;
        Memos << memo;
        if (i < listas.size())
            g->setQuery(listas[i]);
        // Only the COMPARECEU2 cell of a row with a patient code above 0 is coloured. Free (0) and
        // reserved (-2) slots keep the default look. Background and text get the same colour,
        // green when COMPARECEU is "S" and red otherwise, so the cell reads as a solid marker.
        g->setCellStyler([g](int recNo, const QString &campo, ui::CellStyle &s) {
            if (campo.compare(QLatin1String("COMPARECEU2"), Qt::CaseInsensitive) != 0)
                return;
            if (g->valueAt(recNo, QStringLiteral("COD_PACIENTE")).toInt() <= 0)
                return;
            const bool veio = g->valueAt(recNo, QStringLiteral("COMPARECEU")).toString() == QLatin1String("S");
            s.background = s.foreground = veio ? QColor(Qt::green) : QColor(Qt::red);
        });
        // Each connection captures its own grid, so a double-click opens the row of the day it was
        // made on.
        connect(g, &QAbstractItemView::doubleClicked, this, ui::guarded([this, g] { Abrir(g); }));
    }
    // The two rows share the height above the bottom strip.
    semana->setRowStretch(0, 1);
    semana->setRowStretch(1, 1);
    raiz->addLayout(semana, 1);
    // The named members are aliases of the lists, with index 0 on Monday in every list.
    Gb = Grupos[0], Gb1 = Grupos[1], Gb2 = Grupos[2], Gb3 = Grupos[3], Gb4 = Grupos[4], Gb5 = Grupos[5];
    Lb = Rotulos[0], Lb1 = Rotulos[1], Lb2 = Rotulos[2], Lb3 = Rotulos[3], Lb4 = Rotulos[4], Lb5 = Rotulos[5];
    grid = Grades[0], Grid1 = Grades[1], Grid2 = Grades[2], Grid3 = Grades[3], Grid4 = Grades[4], Grid5 = Grades[5];

    auto *base = new QHBoxLayout;
    CkDia = new QRadioButton(QStringLiteral("Visualizar Apenas um Dia"), this);
    CkDia->setObjectName(QStringLiteral("CkDia"));
    CkSemana = new QRadioButton(QStringLiteral("Visualizar Semana Inteira"), this);
    CkSemana->setObjectName(QStringLiteral("CkSemana"));
    CkSemana->setChecked(true);
    BtAnterior = new ui::BitBtn(QStringLiteral("<"), this);
    BtAnterior->setObjectName(QStringLiteral("BtAnterior"));
    BtAnterior->setToolTip(QStringLiteral("Semana anterior"));
    BtProximo = new ui::BitBtn(QStringLiteral(">"), this);
    BtProximo->setObjectName(QStringLiteral("BtProximo"));
    BtProximo->setToolTip(QStringLiteral("Próxima semana"));
    BtPesquisar = new ui::BitBtn(QStringLiteral("Pesquisar"), this);
    BtPesquisar->setObjectName(QStringLiteral("BtPesquisar"));
    // Not added to any layout. Its slot only reloads the current week.
    BtPesquisar->hide();
    base->addWidget(CkDia);
    base->addWidget(CkSemana);
    base->addStretch();
    base->addWidget(BtAnterior);
    base->addWidget(BtProximo);
    raiz->addLayout(base);

    connect(BtAnterior, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda2::BtAnteriorClick));
    connect(BtProximo, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda2::BtProximoClick));
    connect(BtPesquisar, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda2::BtPesquisarClick));
    // Only CkDia has a handler. CkSemana is just the checked default.
    connect(CkDia, &QRadioButton::clicked, this, ui::guarded(this, &TFrAgenda2::CkDiaClick));
}


// Read from the shared state on each call, so a change of doctor shows at the next generation or
// reload.
int TFrAgenda2::medico() const { return Agenda_Estado()->Cod_Medico(); }

void TFrAgenda2::inicializa()
{
    // While this is false, Atualiza_Agenda2 returns at once, so the week is not loaded before its
    // days are generated. On an error it is set back before rethrowing, so a later reload is not
    // blocked.
    atualizacao_liberada = false;
    CkSemana->setChecked(true);
    QDate dia = Agenda_Estado()->Data();
    if (!dia.isValid())
        dia = QDate::currentDate();
    // The Monday is the day after what TFUtil::Get_Ultimo_Domingo returns for midnight of the
    // date. A missing agenda date falls back to today.
    primeiro_dia_semana = TFUtil::Get_Ultimo_Domingo(QDateTime(dia, QTime(0, 0))).date().addDays(1);
    try {
        Verifica_Dia(primeiro_dia_semana);
    } catch (...) {
        // The week reloads once the reconnection is done.
        atualizacao_liberada = true;
        throw;
    }
    atualizacao_liberada = true;
    Atualiza_Agenda2(primeiro_dia_semana);
    grid->setFocus();
}

const QString TFrAgenda2::Msg_Falha_Geracao =
    QStringLiteral("Não foi possível gerar os horários de %1; o dia aparece vazio.");

void TFrAgenda2::Verifica_Dia(const QDate &Segunda)
{
    const int m = medico();
    if (m <= 0 || !DmAgenda || !DmDB)
        return;
    // The read-only copy of the database is never written.
    if (session().Somente_Leitura)
        return;
    agenda::Gerador_Horarios gerador(&DmDB->Db);
    QStringList falhas;
    QString motivo;
    // Six days from Segunda. The Sunday test only skips a day when Segunda is not itself a Monday.
    for (int i = 0; i < 6; ++i) {
        const QDate d = Segunda.addDays(i);
        if (d.dayOfWeek() == Qt::Sunday)
            continue;
        try {
            // A day counted as having no rows goes to the generator. The generator checks again
            // under the doctor's lock, so the count here only saves a transaction on days that are
            // already filled.
            if (DmAgenda->Verifica_Dia(m, d) <= 0)
                gerador.Gera_Dia_Se_Vazio(m, d);
        } catch (const db::DbError &e) {
            // A lost connection is the reconnection's to tell and mend; the
            // week is shown again once it is back.
            if (e.isConnectionLost())
                throw;
            // The day stays empty and the other days go on; the user is told
            // why, so an empty day is not taken for a day without slots.
            qWarning() << "week view: generating" << d << "failed:" << e.logText();
            // Each failed date is collected, but only the first reason is kept for the message.
            falhas << d.toString(QStringLiteral("dd/MM/yyyy"));
            if (motivo.isEmpty())
                motivo = agenda::userMessage(e);
        }
    }
    if (!falhas.isEmpty())
        ui::Messages::error(Msg_Falha_Geracao.arg(falhas.join(QStringLiteral(", "))) + QStringLiteral("\r") + motivo);
}

void TFrAgenda2::Atualiza_Agenda2(const QDate &Segunda)
{
    if (!atualizacao_liberada || !DmAgenda)
        return;
    // The focused widget is saved because reopening the grids can move the focus. It is given back
    // only if still visible, since an emptied day hides its grid.
    QWidget *foco = QApplication::focusWidget();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QList<db::Query *> listas = DmAgenda->Listas_Semana();
    for (int i = 0; i < 6; ++i) {
        const QDate d = Segunda.addDays(i);
        // The Brazilian Portuguese locale gives the weekday name in Portuguese, shown in upper
        // case.
        Rotulos[i]->setText(br.toString(d, QStringLiteral("dd/MM/yyyy - dddd")).toUpper());
        ui::setHint(Rotulos[i], d.toString(QStringLiteral("dd/MM/yyyy")));
        ui::DataGrid *g = Grades[i];
        db::Query &q = *listas[i];
        FUtil->Abre_Fecha_Grid(g, false);
        // The current row number is kept so the selection survives the reload. A closed query
        // gives 0, and 0 is not restored.
        const int linha = q.active() ? q.recNo() : 0;
        q.close();
        // A half-open range from the day's midnight to the next day's midnight, so each query
        // holds exactly one day.
        q.setParam(QStringLiteral("data_ini"), QDateTime(d, QTime(0, 0)));
        q.setParam(QStringLiteral("data_fim"), QDateTime(d.addDays(1), QTime(0, 0)));
        q.setParam(QStringLiteral("cod_medico"), medico());
        q.open();
        if (linha > 0)
            q.setRecNo(linha);
        FUtil->Abre_Fecha_Grid(g, true);
        arrumaColunas(g);
        g->syncFromQuery();
        // An empty day hides its grid and shows Sem_Resultados in its text instead.
        const bool vazio = q.isEmpty();
        g->setVisible(!vazio);
        FUtil->Abre_Fecha_Texto(Memos[i], vazio, Sem_Resultados);
    }
    if (foco && foco->isVisible())
        foco->setFocus();
}

// moveSection works on visual positions and resizeSection on logical columns, so each column is
// found by field name and moved by its visual index. COMPARECEU2 goes first at 16 pixels. HORA
// goes second at the larger of 37 and the width of "00:00" plus 10. NOME is set to 180.
void TFrAgenda2::arrumaColunas(ui::DataGrid *Grade)
{
    QHeaderView *h = Grade->horizontalHeader();
    const int conf = Grade->columnOfField(QStringLiteral("COMPARECEU2"));
    if (conf >= 0) {
        h->moveSection(h->visualIndex(conf), 0);
        h->resizeSection(conf, 16);
    }
    const int hora = Grade->columnOfField(QStringLiteral("HORA"));
    if (hora >= 0) {
        h->moveSection(h->visualIndex(hora), 1);
        h->resizeSection(hora, qMax(37, Grade->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 10));
    }
    const int nome = Grade->columnOfField(QStringLiteral("NOME"));
    if (nome >= 0)
        h->resizeSection(nome, 180);
}

void TFrAgenda2::BtAnteriorClick()
{
    // Seven days keep primeiro_dia_semana on the same weekday, and the new week is generated
    // before it is loaded, as in inicializa.
    primeiro_dia_semana = primeiro_dia_semana.addDays(-7);
    Verifica_Dia(primeiro_dia_semana);
    Atualiza_Agenda2(primeiro_dia_semana);
}

void TFrAgenda2::BtProximoClick()
{
    primeiro_dia_semana = primeiro_dia_semana.addDays(7);
    Verifica_Dia(primeiro_dia_semana);
    Atualiza_Agenda2(primeiro_dia_semana);
}

void TFrAgenda2::BtPesquisarClick() { Atualiza_Agenda2(primeiro_dia_semana); }

void TFrAgenda2::Mostra_Dia(int Dia)
{
    // Dia is the column index, 0 to 5, so Monday plus Dia is the date of the clicked label.
    if (Dia < 0 || Dia > 5 || !primeiro_dia_semana.isValid())
        return;
    Agenda_Estado()->Define_Data(primeiro_dia_semana.addDays(Dia));
    // The day view reloads from the new date first. Mostra_Agenda, given by the main window, then
    // switches to it.
    if (FrAgenda)
        FrAgenda->CalendarioClick();
    if (Mostra_Agenda)
        Mostra_Agenda();
}

void TFrAgenda2::CkDiaClick()
{
    if (Mostra_Agenda)
        Mostra_Agenda();
}

void TFrAgenda2::Abrir(ui::DataGrid *Grade)
{
    if (!Grade || lista_vazia(Grade))
        return;
    // While the booking form is on screen, a second open is ignored.
    if (FCad_Consultas && FCad_Consultas->isVisible())
        return;
    const agenda::Linha_Agenda l = linhaDa(*Grade->query());
    const LoggedUser &u = session().Usuario_Logado;
    // A free or reserved slot is booked by opening it: the booking right
    // guards this path as it does the day view's.
    if ((l.Cod_Paciente == 0 || l.Cod_Paciente == -2) && !u.Acesso_Agendar) {
        ui::Messages::information(QString::fromUtf8(agenda::Sem_Permissao_Agendar));
        return;
    }
    // Only the row the list showed; whatever happened, the week shows the
    // book as it is now.
    Consultas_Abrir(l, true);
    Atualiza_Agenda2(primeiro_dia_semana);
}

void TFrAgenda2::Excluir(ui::DataGrid *Grade)
{
    if (!Grade || lista_vazia(Grade))
        return;
    // Only a confirmed, successful delete moves the focus to Monday's grid and reloads. Otherwise
    // the week is left as it was.
    if (agenda::Comando_Excluir(&DmDB->Db, linhaDa(*Grade->query()), agenda::sessionRights())) {
        grid->setFocus();
        Atualiza_Agenda2(primeiro_dia_semana);
    }
}

bool TFrAgenda2::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() == QEvent::MouseButtonRelease) {
            // For anything other than a label, qobject_cast gives null, which no entry of Rotulos
            // matches, so indexOf is -1. A label click is consumed once the day view is shown.
            const int dia = Rotulos.indexOf(qobject_cast<QLabel *>(watched));
            if (dia >= 0) {
                Mostra_Dia(dia);
                return true;
            }
        }
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        // Key handling is limited to the six day grids. Other widgets, and other keys, go to the
        // default filter.
        auto *g = qobject_cast<ui::DataGrid *>(watched);
        if (!g || !Grades.contains(g))
            return QWidget::eventFilter(watched, event);
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // The keys follow the day view's buttons: no Enter without "Abrir", no
        // Delete without "Excluir" (so never on the read-only copy).
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && FrAgenda && FrAgenda->BtAlterar->isEnabled()) {
            Abrir(g);
            return true;
        }
        if (tecla == Qt::Key_Delete && FrAgenda && FrAgenda->BtExcluir->isEnabled()) {
            Excluir(g);
            return true;
        }
        // F11 is always consumed. It writes only for a doctor, outside the read-only copy, and on
        // a grid with a current row: the row's agenda.ocupado becomes "N" through Trans_Up, and
        // the week is not reloaded here.
        if (tecla == Qt::Key_F11) {
            const LoggedUser &u = session().Usuario_Logado;
            if (u.medico() && !session().Somente_Leitura && !lista_vazia(g))
                FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("agenda"), QStringLiteral("ocupado"), QStringLiteral("N"),
                                               g->query()->field(QStringLiteral("COD_AGENDA")).asInteger(), &DmDB->Trans_Up);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    });
}
