#pragma once
#include <QDialog>

class QTimer;

// A small hourglass that turns while the wait window is up.
class TAnimacaoEspera : public QWidget
{
    Q_OBJECT
public:
    explicit TAnimacaoEspera(QWidget *parent = nullptr);
    void Inicia();
    void Para();
    bool Ativa() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QTimer *m_timer;
    int m_passo = 0;
};

// "Aguarde...": shown (not modal) over long operations such as the
// reconnection, backup and restore. Closing it frees it; the next user
// creates a new one.
class TFWait : public QDialog
{
    Q_OBJECT
public:
    explicit TFWait(QWidget *parent = nullptr);
    ~TFWait() override;

    TAnimacaoEspera *Animate1;

    // Shows the wait window, creating it when missing.
    static TFWait *Mostra();
    // Closes (and frees) the wait window when it is up.
    static void Fecha();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

extern TFWait *FWait;
