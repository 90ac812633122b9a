#pragma once
// "Dias de Atendimento do Médico": for each date of a period, how many
// slots the agenda's doctor has and how many of them are free. Created on
// first use and kept with its period.
#include <QDialog>

namespace ui { class BitBtn; class DataGrid; class DateEdit; }

class TFAgenda_Medico : public QDialog
{
    Q_OBJECT
public:
    explicit TFAgenda_Medico(QWidget *parent = nullptr);

    ui::DateEdit *EdData1, *EdData2;
    ui::BitBtn *BtProcurar;
    ui::DataGrid *grid;
    ui::BitBtn *BtVoltar;

    // On showing: the first time the period is today to three months ahead;
    // then the list.
    void Ao_Mostrar();
    // The list of the period; false (with "Data inválida") when a date of
    // the period is not a date.
    bool Lista();
    // A chosen date: the day view shows it (without generating it).
    void Mostra_Data();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFAgenda_Medico *FAgenda_Medico;
TFAgenda_Medico *Cria_FAgenda_Medico();
