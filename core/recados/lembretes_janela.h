#pragma once
// "Recados": the logged user's unread messages shown one at a time, oldest
// first, each marked read ("Lido") or left unread ("Não Lido").
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QTextEdit;
namespace ui { class BitBtn; }

class TFLembretes : public QDialog
{
    Q_OBJECT
public:
    explicit TFLembretes(QWidget *parent = nullptr);
    ~TFLembretes() override;

    QLabel *lbposicao = nullptr;
    QLineEdit *EdData = nullptr;
    QLineEdit *Edde = nullptr;
    QTextEdit *EdDescricao = nullptr;
    ui::BitBtn *BtLido = nullptr;
    ui::BitBtn *BtNao_Lido = nullptr;

    // Loads the current message into the fields.
    void Carrega();
    // Marks the current message read / leaves it unread, then shows the
    // next one or closes after the last.
    void BtLidoClick();
    void BtNao_LidoClick();

    // Position of the message on screen (1-based) and how many there are.
    int Posicao() const { return m_atual + 1; }
    int Total() const { return int(m_recados.size()); }
    int Codigo_Atual() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Recado
    {
        int codigo = 0;
        QDateTime data;
        QString de;
        QString texto;
    };
    // The messages walked by this showing, taken when it opened: a recount
    // elsewhere while the window is open does not move it.
    void FormShow();
    void FormClose();
    void Marca(bool Lido);

    QList<Recado> m_recados;
    int m_atual = 0;
};

// The one unread-messages window, created on first use.
extern TFLembretes *FLembretes;
TFLembretes *Cria_FLembretes();

// What a click on the status bar's notice does: with at least one unread
// message, stops the recount timer and shows the window (not modal). True
// when it was shown.
bool Abre_Lembretes_Nao_Lidos();
