#pragma once
#include <QDialog>

class QSpinBox;
namespace ui { class BitBtn; class DateEdit; class MaskEdit; }

// "Gerar Horários": free slots for one day of the agenda's doctor from a
// range and an interval typed by hand. Created on first use and kept, so it
// keeps its last hours and interval.
class TFGerar_Horarios : public QDialog
{
    Q_OBJECT
public:
    explicit TFGerar_Horarios(QWidget *parent = nullptr);

    ui::DateEdit *EdData;
    ui::MaskEdit *EdHora1;
    ui::MaskEdit *EdHora2;
    QSpinBox *EdIntervalo;
    ui::BitBtn *BtConfirmar;
    ui::BitBtn *BtVoltar;

    // Slots written by the last confirmation.
    int Gerados = 0;

    // Checks the fields and generates the range; true when the dialog may
    // close (the fields were valid and the generation ran).
    bool gera_horarios();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFGerar_Horarios *FGerar_Horarios;
TFGerar_Horarios *Cria_FGerar_Horarios();
