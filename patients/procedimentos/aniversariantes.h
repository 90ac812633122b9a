#pragma once
// "Aniversariantes e Lembretes": today's birthdays and the patients'
// reminders that are due, shown after log-in. With patients kept per doctor,
// a doctor sees his own patients' birthdays and his own reminders; the
// reasons of the reminders are shown only to users who see the patients'
// clinical pages. On the read-only copy nothing is marked.
#include <QDialog>

class QGroupBox;
namespace ui { class BitBtn; class DataGrid; }

class TFAniversariantes : public QDialog
{
    Q_OBJECT
public:
    explicit TFAniversariantes(QWidget *parent = nullptr);
    ~TFAniversariantes() override;

    ui::DataGrid *GridAniversariantes = nullptr;
    ui::DataGrid *GridLembretes = nullptr;
    ui::BitBtn *BtMarcar = nullptr;

    // Opens both lists for the logged user; true when either has a row.
    bool Abre_Listas();
    // "Marcar lembrete como lido".
    void BtMarcarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abreLembretes();
};

extern TFAniversariantes *FAniversariantes;
TFAniversariantes *Cria_FAniversariantes();
// The start-up step: opens the lists and shows the dialog when there is
// something in them.
void Mostra_Aniversariantes();
