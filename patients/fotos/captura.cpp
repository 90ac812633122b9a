/*
 * Shows a live preview from a capture source and saves one still frame when the preview is
 * clicked, then closes. Each showing resets the state, lists the devices and picks the one named
 * in the saved settings. A 200 ms one-shot timer then opens that device and starts the preview.
 * The source's deviceSelected signal loads the settings lists and applies the saved values once
 * per showing. frameCaptured hands the still to the destination callback and accepts the dialog,
 * while captureFailed reports the error and allows another click.
 */
#include "patients/fotos/captura.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TFCaptura::TFCaptura(std::function<bool(const QString &)> Destino, QWidget *parent)
    : QDialog(parent), m_destino(std::move(Destino))
{
    setObjectName(QStringLiteral("FCaptura"));
    setWindowTitle(QStringLiteral("Captura"));
    auto *layout = new QVBoxLayout(this);
    Fonte = capture::createSource(this);
    Video = Fonte->createPreview(this);
    Video->setObjectName(QStringLiteral("Video"));
    Video->setFixedSize(320, 240);
    Video->setCursor(Qt::PointingHandCursor);
    Video->installEventFilter(this);
    layout->addWidget(Video, 0, Qt::AlignCenter);
    LbSalvando = new QLabel(QStringLiteral("Salvando Foto "), this);
    LbSalvando->setObjectName(QStringLiteral("LbSalvando"));
    LbSalvando->hide();
    layout->addWidget(LbSalvando);
    Listas.cria(this);
    for (QComboBox *c : {Listas.Dispositivo, Listas.Entrada, Listas.Padrao, Listas.Cor, Listas.Resolucao})
        c->hide();
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(200);
    connect(Timer, &QTimer::timeout, this, ui::guarded(this, &TFCaptura::TimerTimer));
    connect(Fonte, &capture::Source::deviceSelected, this, ui::guarded(this, &TFCaptura::Dispositivo_Selecionado));
    connect(Fonte, &capture::Source::frameCaptured, this, ui::guarded(this, &TFCaptura::Frame_Capturado));
    // On a failed capture the label hides and Capturando clears, so another click on the picture
    // can try again.
    connect(Fonte, &capture::Source::captureFailed, this, ui::guarded([this](const QString &texto) {
        LbSalvando->hide();
        Capturando = false;
        ui::Messages::error(texto, this);
    }));
    setFixedSize(345, 264);
}

TFCaptura::~TFCaptura()
{
    if (Fonte)
        Fonte->stopPreview();
}

void TFCaptura::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        // Only show events sent by the program, not ones re-sent by the window system, run
        // FormShow, so the state resets once per showing.
        if (!e->spontaneous())
            FormShow();
    });
}

void TFCaptura::FormShow()
{
    // Clearing m_selecionado lets the next deviceSelected apply the saved settings again for this
    // showing.
    Capturando = false;
    m_selecionado = false;
    LbSalvando->hide();
    Listas.carregaDispositivos(Fonte);
    // Without the settings file (or with a short one) the device's own
    // current values stay: nothing is wanted.
    if (capture::readSettings(&m_desejado) && !m_desejado.device.isEmpty()) {
        const int i = Listas.Dispositivo->findText(m_desejado.device);
        if (i >= 0)
            Listas.Dispositivo->setCurrentIndex(i);
    }
    Timer->start();
}

void TFCaptura::TimerTimer()
{
    Timer->stop();
    // With no device listed, the dialog closes as rejected after the message.
    if (Listas.Dispositivo->count() == 0) {
        ui::Messages::information(QStringLiteral("Não foi encontrada nenhuma placa de captura instalada no computador."),
                                  this);
        reject();
        return;
    }
    // currentIndex is -1 when nothing is selected; std::max turns -1 into 0, the first device.
    Fonte->setDevice(std::max(0, Listas.Dispositivo->currentIndex()));
    Fonte->startPreview();
}

void TFCaptura::Dispositivo_Selecionado()
{
    // Only the first deviceSelected after FormShow loads the lists and applies the saved values,
    // passing true. Later ones are ignored until the next showing.
    if (m_selecionado)
        return;
    m_selecionado = true;
    Listas.carregaConfiguracoes(Fonte);
    Listas.aplicaDesejados(Fonte, m_desejado, true);
    Fonte->startPreview();
}

bool TFCaptura::eventFilter(QObject *o, QEvent *e)
{
    return ui::filterDeliveringErrors([&] {
        if (o == Video && e->type() == QEvent::MouseButtonPress) {
            VideoMouseDown();
            return true;
        }
        return QDialog::eventFilter(o, e);
    });
}

void TFCaptura::VideoMouseDown()
{
    // A click while a capture is pending is ignored, so at most one captureFrame is under way.
    if (Capturando)
        return;
    Capturando = true;
    LbSalvando->show();
    // repaint paints the label at once rather than at the next event-loop pass, so it is visible
    // before the capture starts.
    LbSalvando->repaint();
    const QString arquivo = capture::stillFile();
    // An old still at that path is deleted first, so the file delivered afterwards comes from this
    // capture.
    QFile::remove(arquivo);
    Fonte->captureFrame(arquivo);
}

void TFCaptura::Frame_Capturado(const QString &Arquivo)
{
    // The callback's result is not checked: the still is deleted and the dialog accepted either
    // way.
    if (m_destino)
        m_destino(Arquivo);
    // The still was only on its way to the patient's folder.
    QFile::remove(Arquivo);
    LbSalvando->hide();
    Capturando = false;
    accept();
}

void TFCaptura::done(int r)
{
    // Every close path (accept, reject, the no-device case) stops the timer and the preview here.
    Timer->stop();
    Fonte->stopPreview();
    QDialog::done(r);
}
