#pragma once
#include "platform/db/loadedrow.h"
#include "platform/ui/rowbinding.h"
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
    // Writes the memo as the day's note and closes. A note another
    // workstation changed meanwhile is never overwritten without a word: the
    // text changed at both places is refused, what was typed stays in the
    // memo, marked beside what is stored there, until a second confirm.
    void btconfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The day's note as the memo was filled from it; the confirm writes
    // through it.
    db::LoadedRow m_carregado;
    ui::RowBinding m_campos;
};

extern TFObs *FObs;
TFObs *Cria_FObs();
