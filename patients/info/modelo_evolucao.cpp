/*
 * Lets the user pick an evolution template from DmModelos_Evolucoes' Qy_modelos, shown in a grid.
 * A double-click or Enter calls Escolhe with a 1-based record number; it stores that row's TEXTO
 * in Texto, sets Escolheu and accepts, while Esc rejects. Each show raised by the program clears
 * the previous choice, so a caller reads Texto only when Escolheu is true.
 */
#include "patients/info/modelo_evolucao.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

TFModelo_Evolucao *FModelo_Evolucao = nullptr;

TFModelo_Evolucao::TFModelo_Evolucao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FModelo_Evolucao"));
    setWindowTitle(QStringLiteral("Modelos de Evolução"));
    auto *v = new QVBoxLayout(this);
    Grid = new ui::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    v->addWidget(Grid);
    // The model row is zero-based; Escolhe takes a 1-based record number.
    connect(Grid, &QAbstractItemView::doubleClicked, this, ui::guarded([this](const QModelIndex &i) { Escolhe(i.row() + 1); }));
    resize(420, 360);
}

TFModelo_Evolucao::~TFModelo_Evolucao()
{
    if (FModelo_Evolucao == this)
        FModelo_Evolucao = nullptr;
}

void TFModelo_Evolucao::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // A show from the window system, such as restoring the window, keeps the current choice
        // and grid.
        if (event->spontaneous())
            return;
        Escolheu = false;
        Texto.clear();
        // Without the templates module the grid stays empty, and Escolhe then does nothing.
        if (!DmModelos_Evolucoes)
            return;
        db::Query &q = DmModelos_Evolucoes->Qy_modelos;
        if (!q.active())
            TFUtil::Abre(&q);
        if (Grid->query() != &q)
            Grid->setQuery(&q);
        Grid->reset();
        Grid->setFocus();
    });
}

void TFModelo_Evolucao::keyPressEvent(QKeyEvent *event)
{
    ui::deliverErrors([&] {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            const QModelIndex i = Grid->currentIndex();
            // With no current row, Enter picks the first record.
            Escolhe(i.isValid() ? i.row() + 1 : 1);
            return;
        }
        QDialog::keyPressEvent(event);  // Esc rejects
    });
}

void TFModelo_Evolucao::Escolhe(int RecNo)
{
    db::Query *q = Grid->query();
    if (!q || !q->active() || q->isEmpty())
        return;
    // Every row is fetched first, so the bound check covers the whole result: on two rows, record
    // 3 returns without accepting.
    q->fetchAll();
    if (RecNo < 1 || RecNo > q->fetchedCount())
        return;
    Texto = q->valueAt(RecNo - 1, q->fieldIndex(QStringLiteral("TEXTO"))).toString();
    Escolheu = true;
    accept();
}
