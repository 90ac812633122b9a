#pragma once
// "Configuração da Webcam / Placa de Captura de Vídeo": the device of this
// workstation and its settings, kept in "config_placa.ini" for the capture
// window.
#include "patients/fotos/listas_captura.h"
#include <QDialog>

class QLabel;
class QTimer;
namespace ui { class BitBtn; class SpeedButton; }

class TFConfiguracao_Placa : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfiguracao_Placa(QWidget *parent = nullptr);
    ~TFConfiguracao_Placa() override;

    capture::Source *Fonte = nullptr;
    TListas_Captura Listas;
    QLabel *LbEntrada = nullptr, *LbPadrao_Video = nullptr, *LbPadrao_Cor = nullptr, *LbResolucao = nullptr;
    QWidget *Video = nullptr;
    ui::SpeedButton *BtOpcoes = nullptr;
    ui::BitBtn *BtConfirmar = nullptr, *BtCancelar = nullptr;
    QTimer *Timer = nullptr;

    void FormShow();
    void TimerTimer();
    void Dispositivo_Selecionado();
    void BtOpcoesClick();
    void BtConfirmarClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    void habilita();
    capture::Settings m_desejado;
    bool m_primeira = true;  // the first device selection after showing is pending
};

extern TFConfiguracao_Placa *FConfiguracao_Placa;
TFConfiguracao_Placa *Cria_FConfiguracao_Placa();
