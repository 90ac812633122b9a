/*
 * Lists capture devices and, for the chosen one, its inputs, video standards, colour formats and
 * resolutions beside a live preview. Confirmar writes the choices through capture::writeSettings.
 * Showing the dialog reselects the saved device without firing its change handler, then a 200 ms
 * one-shot timer sets the device and starts the preview. Each deviceSelected reloads the lists and
 * reapplies the saved values, with force only the first time after showing. Any later list change
 * is sent to the source at once, and done stops the timer and preview on every close.
 */
#include "patients/fotos/configuracao_placa.h"
#include "core/family/forma_unica.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/speedbutton.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TFConfiguracao_Placa *FConfiguracao_Placa = nullptr;

TFConfiguracao_Placa *Cria_FConfiguracao_Placa() { return Cria_Forma_Unica(FConfiguracao_Placa); }

namespace {
// Converts UTF-8 literals, since several captions hold accented characters.
QString U(const char *s) { return QString::fromUtf8(s); }
} // namespace

TFConfiguracao_Placa::TFConfiguracao_Placa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConfiguracao_Placa"));
    setWindowTitle(U("Configuração da Webcam / Placa de Captura de Vídeo"));
    auto *layout = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    auto *gc = new QGroupBox(U(" Configurações "), this);
    auto *g = new QGridLayout(gc);
    Listas.cria(gc);
    auto rotulo = [gc](const char *texto, const char *nome) {
        auto *l = new QLabel(QString::fromUtf8(texto), gc);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    g->addWidget(rotulo("Webcam / Placa de Captura:", "LbDispositivo"), 0, 0);
    g->addWidget(Listas.Dispositivo, 0, 1);
    g->addWidget(LbEntrada = rotulo("Entrada:", "LbEntrada"), 1, 0);
    g->addWidget(Listas.Entrada, 1, 1);
    g->addWidget(LbPadrao_Video = rotulo("Padrão de Vídeo:", "LbPadrao_Video"), 2, 0);
    g->addWidget(Listas.Padrao, 2, 1);
    g->addWidget(LbPadrao_Cor = rotulo("Padrão de Cor:", "LbPadrao_Cor"), 3, 0);
    g->addWidget(Listas.Cor, 3, 1);
    g->addWidget(LbResolucao = rotulo("Resolução:", "LbResolucao"), 4, 0);
    g->addWidget(Listas.Resolucao, 4, 1);
    BtOpcoes = new ui::SpeedButton(U("Opções Dispositivo"), gc);
    BtOpcoes->setObjectName(QStringLiteral("BtOpcoes"));
    BtOpcoes->setAutoRaise(true);
    ui::setHint(BtOpcoes, U("Configurar opções do dispositivo"));
    // Stays off until a device has been selected, when habilita decides from the device.
    BtOpcoes->setEnabled(false);
    g->addWidget(BtOpcoes, 5, 1);
    esquerda->addWidget(gc);
    auto *barra = new QHBoxLayout;
    BtConfirmar = new ui::BitBtn(QStringLiteral("&Confirmar"), this);
    BtConfirmar->setObjectName(QStringLiteral("BtConfirmar"));
    BtCancelar = new ui::BitBtn(QStringLiteral("Cancelar"), this);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    for (auto *b : {BtConfirmar, BtCancelar}) {
        // Neither button becomes the default when focused, so Enter in the dialog does not confirm
        // or cancel by itself.
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    esquerda->addLayout(barra);
    esquerda->addStretch(1);
    layout->addLayout(esquerda);
    auto *gv = new QGroupBox(U(" Visualização "), this);
    auto *vv = new QVBoxLayout(gv);
    Fonte = capture::createSource(this);
    Video = Fonte->createPreview(gv);
    Video->setObjectName(QStringLiteral("Video"));
    Video->setFixedSize(320, 240);
    vv->addWidget(Video);
    layout->addWidget(gv);

    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(200);
    connect(Timer, &QTimer::timeout, this, ui::guarded(this, &TFConfiguracao_Placa::TimerTimer));
    connect(Fonte, &capture::Source::deviceSelected, this, ui::guarded(this, &TFConfiguracao_Placa::Dispositivo_Selecionado));
    connect(BtOpcoes, &QToolButton::clicked, this, ui::guarded(this, &TFConfiguracao_Placa::BtOpcoesClick));
    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFConfiguracao_Placa::BtConfirmarClick));
    connect(BtCancelar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    // A change of a list goes to the device at once.
    connect(Listas.Dispositivo, &QComboBox::currentIndexChanged, this, ui::guarded([this](int i) {
        // Clearing a list while it is reloaded emits -1, which must not reach the source.
        if (i >= 0)
            Fonte->setDevice(i);
    }));
    connect(Listas.Entrada, &QComboBox::currentIndexChanged, this, ui::guarded([this](int i) { if (i >= 0) Fonte->setInput(i); }));
    connect(Listas.Padrao, &QComboBox::currentIndexChanged, this, ui::guarded([this](int i) { if (i >= 0) Fonte->setStandard(i); }));
    connect(Listas.Cor, &QComboBox::currentIndexChanged, this, ui::guarded([this](int i) { if (i >= 0) Fonte->setColorFormat(i); }));
    connect(Listas.Resolucao, &QComboBox::currentIndexChanged, this, ui::guarded([this](int i) { if (i >= 0) Fonte->setSize(i); }));
    // Each list gets the event filter so that Enter moves focus instead of acting on the dialog.
    for (QComboBox *c : {Listas.Dispositivo, Listas.Entrada, Listas.Padrao, Listas.Cor, Listas.Resolucao})
        c->installEventFilter(this);
}

TFConfiguracao_Placa::~TFConfiguracao_Placa()
{
    if (Fonte)
        Fonte->stopPreview();
}

void TFConfiguracao_Placa::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        if (!e->spontaneous())
            FormShow();
    });
}

void TFConfiguracao_Placa::FormShow()
{
    // Marks the next device selection as the first of this showing, so the saved values are
    // applied with force.
    m_primeira = true;
    Listas.carregaDispositivos(Fonte);
    // The saved device is preselected with signals blocked, so setDevice is not called now. The
    // timer calls it once the dialog is up.
    if (capture::readSettings(&m_desejado)) {
        const int i = Listas.Dispositivo->findText(m_desejado.device);
        if (i >= 0) {
            const QSignalBlocker b(Listas.Dispositivo);
            Listas.Dispositivo->setCurrentIndex(i);
        }
    } else {
        // Unreadable settings reset the wanted values to defaults, so values read at an earlier
        // showing are not applied again.
        m_desejado = capture::Settings();
    }
    Timer->start();
}

void TFConfiguracao_Placa::TimerTimer()
{
    Timer->stop();
    if (Listas.Dispositivo->count() == 0) {
        ui::Messages::information(U("Não foi encontrada nenhuma webcam / placa de captura instalada no computador."), this);
        reject();
        return;
    }
    // An index of -1 (nothing selected) becomes 0, the first device.
    Fonte->setDevice(std::max(0, Listas.Dispositivo->currentIndex()));
    Fonte->startPreview();
}

void TFConfiguracao_Placa::habilita()
{
    // Each list, and its label where it has one, is enabled only when the list has entries. Cor
    // has no label here, so LbPadrao_Cor keeps its state.
    const std::pair<QComboBox *, QLabel *> pares[] = {
        {Listas.Padrao, LbPadrao_Video}, {Listas.Entrada, LbEntrada}, {Listas.Resolucao, LbResolucao}, {Listas.Cor, nullptr}};
    for (const auto &[lista, rotulo] : pares) {
        lista->setEnabled(lista->count() > 0);
        if (rotulo)
            rotulo->setEnabled(lista->count() > 0);
    }
    // A device without a settings dialog of its own has nothing to show there.
    BtOpcoes->setEnabled(Fonte && Fonte->hasDeviceSettings());
}

void TFConfiguracao_Placa::Dispositivo_Selecionado()
{
    Listas.carregaConfiguracoes(Fonte);
    // m_primeira is true only for the first selection after FormShow. A device chosen later from
    // the list gets false as the third argument.
    Listas.aplicaDesejados(Fonte, m_desejado, m_primeira);
    m_primeira = false;
    habilita();
}

void TFConfiguracao_Placa::BtOpcoesClick()
{
    // The preview stops while the device's own settings dialog is open. The standard list is then
    // synced with its signals blocked, so the value is not sent back through setStandard, and the
    // preview starts again.
    Fonte->stopPreview();
    Fonte->showDeviceSettings(this);
    const QSignalBlocker b(Listas.Padrao);
    Listas.Padrao->setCurrentIndex(Fonte->currentStandard());
    Fonte->startPreview();
}

void TFConfiguracao_Placa::BtConfirmarClick()
{
    QString erro;
    // On a failed write the error text is shown and the dialog stays open for another try.
    if (!capture::writeSettings(Listas.escolhidos(), &erro)) {
        ui::Messages::error(U("Não foi possível gravar as configurações: ") + erro, this);
        return;
    }
    accept();
}

bool TFConfiguracao_Placa::eventFilter(QObject *o, QEvent *e)
{
    return ui::filterDeliveringErrors([&] {
        // Enter in a closed list moves to the next control.
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // Only Return or Enter on a combo box is taken: focus moves on and the key event is
            // consumed. Other events go to the base filter.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && qobject_cast<QComboBox *>(o)) {
                focusNextChild();
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    });
}

void TFConfiguracao_Placa::done(int r)
{
    // Each close path, including Cancelar and the no-device case, stops the timer and the preview
    // before closing.
    Timer->stop();
    Fonte->stopPreview();
    QDialog::done(r);
}
