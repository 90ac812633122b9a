/*
 * Shows a non-modal, always-on-top wait dialog with a painted hourglass, and keeps it in the
 * global FWait. Mostra creates the dialog when FWait is null and processes events, so the dialog
 * paints before the caller's long work starts. Fecha closes it, and the dialog deletes itself on
 * close. FWait is cleared by closeEvent, by the destructor or by Fecha itself, so the next Mostra
 * builds a fresh dialog.
 */
#include "core/shell/espera.h"
#include "platform/ui/errorsink.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

TFWait *FWait = nullptr;

TAnimacaoEspera::TAnimacaoEspera(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Animate1"));
    setFixedSize(50, 50);
    m_timer->setInterval(120);
    connect(m_timer, &QTimer::timeout, this, ui::guarded([this] {
        // Sixteen steps of 120 ms each, so one full cycle takes about two seconds.
        m_passo = (m_passo + 1) % 16;
        update();
    }));
}

void TAnimacaoEspera::Inicia() { m_timer->start(); }
void TAnimacaoEspera::Para() { m_timer->stop(); }
bool TAnimacaoEspera::Ativa() const { return m_timer->isActive(); }

void TAnimacaoEspera::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(25, 25);
    // Turns over every half cycle, the sand running from top to bottom.
    const int fase = m_passo % 8;
    // Steps 0 to 7 fill the lower bulb with the glass upright. Steps 8 to 15 rotate it by 22.5
    // degrees per step, so step 15 stands at 157.5 degrees and step 0 starts upright again.
    if (m_passo >= 8)
        p.rotate(fase * 22.5);
    p.setPen(QPen(QColor(90, 60, 20), 2));
    p.drawLine(-14, -20, 14, -20);
    p.drawLine(-14, 20, 14, 20);
    QPainterPath vidro;
    vidro.moveTo(-11, -18);
    vidro.lineTo(11, -18);
    vidro.lineTo(2, 0);
    vidro.lineTo(11, 18);
    vidro.lineTo(-11, 18);
    vidro.lineTo(-2, 0);
    vidro.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 90), 1.5));
    p.setBrush(QColor(220, 235, 250));
    p.drawPath(vidro);
    // For example, step 4 gives fase 4 and cheio 0.5, so each bulb's sand is 8 units high; while
    // the glass turns, the lower bulb is drawn full.
    const double cheio = m_passo >= 8 ? 1.0 : fase / 8.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 180, 70));
    const double topo = 16 * (1.0 - cheio);
    p.drawPolygon(QPolygonF{QPointF(-topo * 0.55, -2 - topo), QPointF(topo * 0.55, -2 - topo), QPointF(0, -1)});
    const double base = 16 * cheio;
    p.drawPolygon(QPolygonF{QPointF(-10, 17), QPointF(10, 17), QPointF(base * 0.55, 17 - base),
                            QPointF(-base * 0.55, 17 - base)});
}

TFWait::TFWait(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FWait"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    // Dialog border, no border icons, above every other window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(256, 75);

    Animate1 = new TAnimacaoEspera(this);
    Animate1->move(12, 12);
    auto *l1 = new QLabel(QStringLiteral("Por Favor, Aguarde."), this);
    l1->setObjectName(QStringLiteral("Label1"));
    QFont f = l1->font();
    f.setBold(true);
    l1->setFont(f);
    l1->move(80, 16);
    auto *l2 = new QLabel(QStringLiteral("Processando...."), this);
    l2->setObjectName(QStringLiteral("Label2"));
    l2->move(80, 40);
    // The global points to the newest dialog built; constructing a second one replaces the
    // pointer.
    FWait = this;
}

TFWait::~TFWait()
{
    if (FWait == this)
        FWait = nullptr;
}

void TFWait::showEvent(QShowEvent *e)
{
    // Centred on the primary screen each time it is shown.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Animate1->Inicia();
    QDialog::showEvent(e);
}

void TFWait::closeEvent(QCloseEvent *e)
{
    Animate1->Para();
    if (FWait == this)
        FWait = nullptr;
    QDialog::closeEvent(e);
}

TFWait *TFWait::Mostra()
{
    // Reuses the window already up rather than stacking a second one.
    if (!FWait)
        new TFWait(nullptr);
    FWait->show();
    FWait->raise();
    // Processes pending events so the dialog is painted before the caller blocks on its work.
    QApplication::processEvents();
    return FWait;
}

void TFWait::Fecha()
{
    if (FWait) {
        TFWait *w = FWait;
        // A visible dialog runs closeEvent here, which clears FWait, and WA_DeleteOnClose then
        // frees it.
        w->close();
        // Closing a hidden window sends no close event: free it all the same.
        if (FWait == w) {
            FWait = nullptr;
            w->deleteLater();
        }
    }
}
