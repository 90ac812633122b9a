/*
 * A dialog that lists, for a chosen period, the rows of DmAgenda's Qy_agenda_medico for the
 * agenda's current doctor, and sends a double-clicked date to the day view. The grid is bound to
 * that shared query once, in the constructor. After that, Lista only reopens the query through
 * Abre_Agenda_Medico and syncs the grid. Showing the dialog fills in a missing period and lists at
 * once. Enter in either date field or the "Procurar" button lists again. Errors from the slots and
 * the event filter go through the ui error helpers rather than escaping Qt's event loop.
 */
#include "agenda/semana/agenda_medico.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "core/family/forma_unica.h"
#include "core/shell/agendastate.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>

TFAgenda_Medico *FAgenda_Medico = nullptr;

TFAgenda_Medico *Cria_FAgenda_Medico() { return Cria_Forma_Unica(FAgenda_Medico); }

TFAgenda_Medico::TFAgenda_Medico(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAgenda_Medico"));
    setWindowTitle(QStringLiteral("Dias de Atendimento do Médico"));
    auto *raiz = new QGridLayout(this);
    EdData1 = new ui::DateEdit(this);
    EdData1->setObjectName(QStringLiteral("EdData1"));
    EdData2 = new ui::DateEdit(this);
    EdData2->setObjectName(QStringLiteral("EdData2"));
    BtProcurar = new ui::BitBtn(QStringLiteral("Procurar"), this);
    BtProcurar->setObjectName(QStringLiteral("BtProcurar"));
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período:"), this));
    periodo->addWidget(EdData1);
    periodo->addWidget(new QLabel(QStringLiteral("até:"), this));
    periodo->addWidget(EdData2);
    periodo->addWidget(BtProcurar);
    periodo->addStretch();
    raiz->addLayout(periodo, 0, 0);
    grid = new ui::DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    // Without DmAgenda the grid stays unbound, and Lista returns false before touching it.
    if (DmAgenda)
        grid->setQuery(&DmAgenda->Qy_agenda_medico);
    raiz->addWidget(grid, 1, 0);
    BtVoltar = new ui::BitBtn(QStringLiteral("&Voltar"), this);
    BtVoltar->setObjectName(QStringLiteral("BtVoltar"));
    BtVoltar->setToolTip(QStringLiteral("Cancela impressão e retorna para a tela anterior"));
    auto *base = new QHBoxLayout;
    base->addStretch();
    base->addWidget(BtVoltar);
    raiz->addLayout(base, 2, 0);
    resize(420, 420);

    // Enter in the two date fields is caught by eventFilter, so typing a date and pressing Enter
    // searches without reaching the button.
    for (QWidget *w : {static_cast<QWidget *>(EdData1), static_cast<QWidget *>(EdData2)})
        w->installEventFilter(this);
    connect(BtProcurar, &QPushButton::clicked, this, ui::guarded([this] { Lista(); }));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    connect(grid, &QAbstractItemView::doubleClicked, this, ui::guarded([this] { Mostra_Data(); }));
}

void TFAgenda_Medico::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        Ao_Mostrar();
    });
}

void TFAgenda_Medico::Ao_Mostrar()
{
    // Only an unset or invalid date resets the period, so a dialog shown again keeps the period
    // the user last chose. For example, shown on the 10th of January, it lists the 10th of January
    // to the 10th of April.
    if (!EdData1->date().isValid() || !EdData2->date().isValid()) {
        const QDate hoje = QDate::currentDate();
        EdData1->setDate(hoje);
        EdData2->setDate(hoje.addMonths(3));
    }
    Lista();
    EdData1->setFocus();
}

bool TFAgenda_Medico::Lista()
{
    // The dates are checked in order. The first invalid one gets the message and the focus, and
    // nothing is queried.
    for (ui::DateEdit *d : {EdData1, EdData2}) {
        if (!d->date().isValid()) {
            ui::Messages::show(QStringLiteral("Data inválida"), ui::MsgType::Error, ui::BtnOk, this);
            d->setFocus();
            return false;
        }
    }
    if (!DmAgenda)
        return false;
    DmAgenda->Abre_Agenda_Medico(Agenda_Estado()->Cod_Medico(), EdData1->date(), EdData2->date());
    grid->syncFromQuery();
    // The column is found by field name, so a query without DATA leaves the widths alone. The
    // width is that of "00/00/00000" plus 12 pixels of padding.
    const int data = grid->columnOfField(QStringLiteral("DATA"));
    if (data >= 0)
        grid->horizontalHeader()->resizeSection(data, grid->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    return true;
}

void TFAgenda_Medico::Mostra_Data()
{
    db::Query &q = DmAgenda->Qy_agenda_medico;
    // Reading DATA needs a current row, so an empty or closed list ignores the double-click.
    if (!q.active() || q.isEmpty())
        return;
    // The date goes into the shared agenda state. The day view, when it exists, reloads from that
    // state.
    Agenda_Estado()->Define_Data(q.field(QStringLiteral("DATA")).asDate());
    if (FrAgenda)
        FrAgenda->Atualiza_Agenda();
}

bool TFAgenda_Medico::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(event)->key();
            // Both the main Return key and the keypad Enter list. Returning true consumes the key,
            // so the date edit does not also act on it.
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                Lista();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}
