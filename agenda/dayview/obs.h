#pragma once
#include <QDialog>

class QPlainTextEdit;
namespace ui { class BitBtn; }

// "Observação do dia": the note of the agenda's doctor on the agenda's day.
class TFObs : public QDialog
{
    Q_OBJECT
public:
    explicit TFObs(QWidget *parent = nullptr);

    QPlainTextEdit *MeObs;
    ui::BitBtn *btconfirmar;
    ui::BitBtn *btvoltar;
    // Key of the OBS row shown, -1 when the day had none.
    int Cod_Obs = -1;

    // Reads the day's note into the memo (what showing the dialog does).
    void Carrega();
    // Writes the memo as the day's note and closes.
    void btconfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFObs *FObs;
TFObs *Cria_FObs();
