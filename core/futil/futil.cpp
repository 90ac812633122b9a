#include "core/futil/futil.h"
#include "platform/db/querymodel.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/props.h"
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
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
    if (auto *dados = qobject_cast<ui::DataGrid *>(Grid)) {
        dados->setDetached(!Abrir);
        return;
    }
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
    try {
        // The group box's HelpContext is the 1-based place of its animation in
        // the service's list; 0 means none was made for it yet.
        const int indice = ui::helpContext(GroupBox);
        QProgressBar *animacao = indice > 0 && indice <= m_buscas.size() ? m_buscas.at(indice - 1).data() : nullptr;
        if (!animacao) {
            auto *painel = new QFrame(GroupBox);
            painel->setObjectName(QStringLiteral("PnBusca"));
            painel->setAutoFillBackground(true);
            painel->setStyleSheet(QStringLiteral("#PnBusca { background-color: white; border: 1px solid #808080; }"));
            auto *layout = new QVBoxLayout(painel);
            layout->setContentsMargins(1, 1, 1, 1);
            animacao = new QProgressBar(painel);
            animacao->setObjectName(QStringLiteral("Busca"));
            animacao->setTextVisible(false);
            layout->addWidget(animacao, 0, Qt::AlignCenter);
            painel->hide();
            m_buscas.append(animacao);
            ui::setHelpContext(GroupBox, int(m_buscas.size()));
        }
        auto *painel = animacao->parentWidget();
        if (Mostrar) {
            painel->setGeometry(GroupBox->rect());
            animacao->setRange(0, 0);  // 0..0 runs the busy animation
            painel->show();
            painel->raise();
        } else {
            animacao->setRange(0, 1);
            painel->hide();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception &e) {
        // Only a visual aid of the list's reload: the list itself goes on,
        // and the user only misses the animation; the log says why.
        qWarning("the search animation failed: %s", e.what());
    }
}
