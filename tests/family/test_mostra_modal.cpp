// A dialog shown for the first time appears at its contents' size, modal or
// not.
#include "core/family/editdialog.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Notes the size its platform window has when the dialog first positions
// itself (QDialog centres a new dialog in its show event): the X server is
// sent that size with the position.
class Dialogo : public QDialog
{
public:
    Dialogo()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Você deve se identificar antes de entrar no sistema."), this));
        layout->addWidget(new QLineEdit(this));
    }
    QSize janelaAoCentrar;

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (!e->spontaneous() && janelaAoCentrar.isEmpty() && windowHandle())
            janelaAoCentrar = windowHandle()->size();
    }
};

} // namespace

TEST(MostraModal, ANewDialogIsPositionedAtItsContentsSizeNotQtsInitialOne)
{
    Define_Executor_Modal([](QDialog *d) { return d->isVisible() ? QDialog::Accepted : QDialog::Rejected; });
    Dialogo d;
    EXPECT_EQ(Mostra_Modal(&d), QDialog::Accepted);
    Define_Executor_Modal({});
    EXPECT_EQ(d.janelaAoCentrar, d.sizeHint());
    EXPECT_NE(d.janelaAoCentrar, QSize(640, 480));
}

TEST(MostraModal, ANonModalWindowFittedFirstIsPositionedAtItsContentsSize)
{
    Dialogo d;
    Ajusta_Ao_Conteudo(&d);
    d.show();
    EXPECT_EQ(d.janelaAoCentrar, d.sizeHint());
    // A window the program sized itself keeps its size.
    Dialogo e;
    e.resize(500, 300);
    Ajusta_Ao_Conteudo(&e);
    EXPECT_EQ(e.size(), QSize(500, 300));
}
