/*
 * Red confirmation dialog shown before a destructive command. Pergunta clears the result, unticks
 * the box and disables Sim, then shows the dialog modally and returns the result. Ticking the box
 * enables Sim; Sim stores the box's state and accepts, while Não stores false and rejects. Closing
 * the window any other way leaves the false set by Pergunta. A single instance is reused through
 * Cria_FMensagem.
 */
#include "agenda/slots/mensagem.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFMensagem *FMensagem = nullptr;

TFMensagem *Cria_FMensagem() { return Cria_Forma_Unica(FMensagem); }

TFMensagem::TFMensagem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMensagem"));
    setWindowTitle(QStringLiteral("Atenção!"));
    setAutoFillBackground(true);
    // Window and Base are both set red with white text, so the dialog and the frameless read-only
    // text area show one red surface.
    QPalette vermelho = palette();
    vermelho.setColor(QPalette::Window, Qt::red);
    vermelho.setColor(QPalette::Base, Qt::red);
    vermelho.setColor(QPalette::Text, Qt::white);
    vermelho.setColor(QPalette::WindowText, Qt::white);
    setPalette(vermelho);

    edmsg = new QPlainTextEdit(this);
    edmsg->setObjectName(QStringLiteral("edmsg"));
    edmsg->setReadOnly(true);
    edmsg->setFrameShape(QFrame::NoFrame);
    QFont negrito = edmsg->font();
    negrito.setBold(true);
    // The message font is bold and two points larger than the edit's default.
    negrito.setPointSize(negrito.pointSize() + 2);
    edmsg->setFont(negrito);
    ck = new QCheckBox(QStringLiteral("Desejo Continuar"), this);
    ck->setObjectName(QStringLiteral("ck"));
    BtSim = new ui::BitBtn(QStringLiteral("Sim"), this);
    BtSim->setObjectName(QStringLiteral("BtSim"));
    BtNao = new ui::BitBtn(QStringLiteral("Não"), this);
    BtNao->setObjectName(QStringLiteral("BtNao"));

    auto *l = new QVBoxLayout(this);
    l->addWidget(edmsg);
    l->addWidget(ck, 0, Qt::AlignHCenter);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BtSim);
    b->addWidget(BtNao);
    b->addStretch();
    l->addLayout(b);
    resize(420, 220);

    // Sim's enabled state follows the checkbox, both ways.
    connect(ck, &QCheckBox::toggled, BtSim, ui::guarded(BtSim, &QWidget::setEnabled));
    connect(BtSim, &QPushButton::clicked, this, ui::guarded([this] {
        // Stores the box's state rather than a plain true; since Sim is enabled only while the box
        // is ticked, this is true in practice.
        Resultado = ck->isChecked();
        accept();
    }));
    connect(BtNao, &QPushButton::clicked, this, ui::guarded([this] {
        Resultado = false;
        reject();
    }));
}

void TFMensagem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the message text in the edit's document each time the dialog is shown.
    edmsg->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
}

bool TFMensagem::Pergunta(const QString &Texto)
{
    // Reset before showing, so Esc or the title-bar close returns false.
    Resultado = false;
    edmsg->setPlainText(Texto);
    ck->setChecked(false);
    // Sim starts disabled on each question, even if the box was ticked in the previous one.
    BtSim->setEnabled(false);
    Mostra_Modal(this);
    return Resultado;
}
