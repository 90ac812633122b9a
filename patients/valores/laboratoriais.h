#pragma once
// "Configuração Exames Laboratoriais": the administrators' list of laboratory
// tests and their order. Additions, deletions and moves wait in the data
// module's own transaction until "Confirmar"; any other close discards them.
#include <QDialog>

class QLineEdit;
class QToolButton;
namespace ui { class BitBtn; class DataGrid; }

class TFLaboratoriais : public QDialog
{
    Q_OBJECT
public:
    explicit TFLaboratoriais(QWidget *parent = nullptr);
    ~TFLaboratoriais() override;

    QLineEdit *EdNome = nullptr;
    QToolButton *BtSubir = nullptr, *BtDesce = nullptr;
    ui::BitBtn *btmais = nullptr, *btmenos = nullptr, *btconfirmar = nullptr, *btvoltar = nullptr;
    ui::DataGrid *Grid = nullptr;

    void btmaisClick();
    void btmenosClick();
    // Swaps the selected test with the previous (-1) or next (+1) one.
    void Move(int Sentido);
    void btconfirmarClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void reabre(int Linha);
};

extern TFLaboratoriais *FLaboratoriais;
TFLaboratoriais *Cria_FLaboratoriais();
