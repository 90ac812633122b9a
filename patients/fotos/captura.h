#pragma once
// The capture window ("Captura"): the live picture of the workstation's
// camera; a click on it stores the current frame as a photograph of the
// open patient and closes the window.
#include "patients/fotos/listas_captura.h"
#include <QDialog>
#include <functional>

class QLabel;
class QTimer;

class TFCaptura : public QDialog
{
    Q_OBJECT
public:
    // `Destino` stores a captured picture file (the patient form's page).
    explicit TFCaptura(std::function<bool(const QString &)> Destino, QWidget *parent = nullptr);
    ~TFCaptura() override;

    capture::Source *Fonte = nullptr;
    QWidget *Video = nullptr;      // the live picture, 320 x 240
    QLabel *LbSalvando = nullptr;  // "Salvando Foto "
    QTimer *Timer = nullptr;       // one shot, 200 ms after showing
    TListas_Captura Listas;        // hidden
    bool Capturando = false;

    void FormShow();
    void TimerTimer();
    void Dispositivo_Selecionado();
    void VideoMouseDown();
    void Frame_Capturado(const QString &Arquivo);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    std::function<bool(const QString &)> m_destino;
    capture::Settings m_desejado;
    bool m_selecionado = false;  // the device selection of this showing was handled
};
