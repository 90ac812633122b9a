#include "core/futil/futil.h"
#include "platform/db/querymodel.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

TFUtil *FUtil = nullptr;

TFUtil::TFUtil(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("FUtil")); }

TFUtil::~TFUtil() = default;

void TFUtil::Abre_Fecha_Grid(QTableView *Grid, bool Abrir)
{
    if (!Grid)
        return;
    // A detached grid neither repaints nor reads the query while it reloads.
    if (Abrir) {
        if (auto *model = qobject_cast<db::QueryModel *>(Grid->model()))
            model->reset();
        Grid->setUpdatesEnabled(true);
    } else {
        Grid->setUpdatesEnabled(false);
    }
}

void TFUtil::Abre_Fecha_Texto(QWidget *Memo, bool Mostrar, const QString &Texto)
{
    if (!Memo)
        return;
    if (Mostrar) {
        if (auto *label = qobject_cast<QLabel *>(Memo))
            label->setText(Texto);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(Memo))
            plain->setPlainText(Texto);
        else if (auto *rich = qobject_cast<QTextEdit *>(Memo))
            rich->setPlainText(Texto);
        Memo->show();
        Memo->raise();
    } else {
        Memo->hide();
    }
}

void TFUtil::Mostra_Busca_GroupBox(QWidget *GroupBox, bool Mostrar)
{
    if (!GroupBox)
        return;
    // The search animation panel of a group box is its child named "PnBusca".
    if (QWidget *panel = GroupBox->findChild<QWidget *>(QStringLiteral("PnBusca"), Qt::FindDirectChildrenOnly))
        panel->setVisible(Mostrar);
}
