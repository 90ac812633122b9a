#pragma once
// "Trocar Senha": the logged user replaces his own password.
#include <QDialog>

class QLineEdit;
namespace ui { class BitBtn; }

class TFTrocar_Senha : public QDialog
{
    Q_OBJECT
public:
    explicit TFTrocar_Senha(QWidget *parent = nullptr);

    QLineEdit *EdAtual = nullptr;
    QLineEdit *EdNova = nullptr;
    QLineEdit *EdConfirma = nullptr;
    ui::BitBtn *btconfirmar = nullptr;
    ui::BitBtn *btvoltar = nullptr;

    // "Confirmar": checks the current password and the confirmation, stores
    // the new one (hashed) and closes; a refusal leaves the dialog open.
    void btconfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFTrocar_Senha *FTrocar_Senha;
TFTrocar_Senha *Cria_FTrocar_Senha();
