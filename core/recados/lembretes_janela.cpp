#include "core/recados/lembretes_janela.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/recados/dmlembretes.h"
#include "core/shell/principal.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include <QHideEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTextEdit>

TFLembretes *FLembretes = nullptr;

TFLembretes *Cria_FLembretes()
{
    return Cria_Forma_Unica(FLembretes);
}

bool Abre_Lembretes_Nao_Lidos()
{
    if (!DmLembretes)
        return false;
    db::Query &q = DmLembretes->Qy_Lembretes;
    if (!q.active() || q.isEmpty())
        return false;
    // No recount reopens the list while the window walks through it.
    if (FPrincipal && FPrincipal->Timer_Lembrete)
        FPrincipal->Timer_Lembrete->setEnabled(false);
    TFLembretes *janela = Cria_FLembretes();
    if (janela->isVisible()) {
        janela->raise();
        janela->activateWindow();
        return true;
    }
    janela->show();
    return true;
}

TFLembretes::TFLembretes(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FLembretes"));
    setWindowTitle(QStringLiteral("Recados"));
    setModal(false);

    auto *layout = new QGridLayout(this);
    lbposicao = new QLabel(this);
    lbposicao->setObjectName(QStringLiteral("lbposicao"));
    layout->addWidget(lbposicao, 0, 3, Qt::AlignRight);

    layout->addWidget(new QLabel(QStringLiteral("Data:"), this), 1, 0);
    EdData = new QLineEdit(this);
    EdData->setObjectName(QStringLiteral("EdData"));
    EdData->setReadOnly(true);
    layout->addWidget(EdData, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("De:"), this), 1, 2);
    Edde = new QLineEdit(this);
    Edde->setObjectName(QStringLiteral("Edde"));
    Edde->setReadOnly(true);
    layout->addWidget(Edde, 1, 3);

    EdDescricao = new QTextEdit(this);
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    EdDescricao->setReadOnly(true);
    EdDescricao->setAcceptRichText(false);
    layout->addWidget(EdDescricao, 2, 0, 1, 4);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtLido = new ui::BitBtn(QStringLiteral("Lido"), this);
    BtLido->setObjectName(QStringLiteral("BtLido"));
    BtNao_Lido = new ui::BitBtn(QStringLiteral("Não Lido"), this);
    BtNao_Lido->setObjectName(QStringLiteral("BtNao_Lido"));
    BtLido->setAutoDefault(false);
    BtNao_Lido->setAutoDefault(false);
    botoes->addWidget(BtLido);
    botoes->addWidget(BtNao_Lido);
    layout->addLayout(botoes, 3, 0, 1, 4);
    connect(BtLido, &QPushButton::clicked, this, ui::guarded(this, &TFLembretes::BtLidoClick));
    connect(BtNao_Lido, &QPushButton::clicked, this, ui::guarded(this, &TFLembretes::BtNao_LidoClick));

    setFixedSize(420, 260);
}

TFLembretes::~TFLembretes()
{
    if (FLembretes == this)
        FLembretes = nullptr;
}

int TFLembretes::Codigo_Atual() const
{
    return m_atual >= 0 && m_atual < m_recados.size() ? m_recados.at(m_atual).codigo : -1;
}

void TFLembretes::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        if (!event->spontaneous())
            FormShow();
    });
}

void TFLembretes::FormShow()
{
    m_recados.clear();
    m_atual = 0;
    if (DmLembretes) {
        db::Query &q = DmLembretes->Qy_Lembretes;
        if (q.active()) {
            for (q.first(); !q.eof(); q.next()) {
                Recado r;
                r.codigo = q.field(QStringLiteral("COD_LEMBRETE")).asInteger();
                r.data = q.field(QStringLiteral("DATA")).asDateTime();
                r.de = q.field(QStringLiteral("USUARIO")).asString();
                r.texto = q.field(QStringLiteral("DESCRICAO")).asString();
                m_recados.append(r);
            }
            q.first();
        }
    }
    Carrega();
}

void TFLembretes::Carrega()
{
    lbposicao->setText(QString::number(Posicao()) + QLatin1Char('/') + QString::number(Total()));
    if (m_atual < 0 || m_atual >= m_recados.size()) {
        EdData->clear();
        Edde->clear();
        EdDescricao->clear();
        return;
    }
    const Recado &r = m_recados.at(m_atual);
    EdData->setText(r.data.isValid() ? r.data.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString());
    Edde->setText(r.de);
    // Messages are typed as plain text and shown exactly so: markup in a
    // message is never interpreted.
    EdDescricao->setPlainText(r.texto);
    BtLido->setFocus(Qt::OtherFocusReason);
}

void TFLembretes::Marca(bool Lido)
{
    const int codigo = Codigo_Atual();
    if (codigo < 0 || !DmLembretes)
        return;
    // The read flag is not kept on the read-only copy: the window just moves on.
    if (!session().Somente_Leitura)
        DmLembretes->Marca_Lido(codigo, Lido);
    if (Posicao() >= Total()) {
        close();
        return;
    }
    ++m_atual;
    Carrega();
}

void TFLembretes::BtLidoClick() { Marca(true); }

void TFLembretes::BtNao_LidoClick() { Marca(false); }

void TFLembretes::hideEvent(QHideEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::hideEvent(event);
        // The close box, Esc and the last message all end here.
        if (!event->spontaneous())
            FormClose();
    });
}

void TFLembretes::FormClose()
{
    if (DmLembretes)
        DmLembretes->Abre_Qy_Lembrete();
    if (FPrincipal) {
        FPrincipal->Timer_LembreteTimer();
        // The count keeps following new messages without waiting for the
        // next log-in.
        if (session().Usuario_Logado.Cod > 0 && FPrincipal->Timer_Lembrete)
            FPrincipal->Timer_Lembrete->setEnabled(true);
    }
}
