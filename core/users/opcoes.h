#pragma once
// "Configurações": the practice-wide settings administrators edit.
#include <QDialog>

class QCheckBox;
class QLabel;
namespace ui { class BitBtn; class SpinEdit; }

class TFOpcoes : public QDialog
{
    Q_OBJECT
public:
    explicit TFOpcoes(QWidget *parent = nullptr);

    QCheckBox *CkSepara_Paciente = nullptr;
    QCheckBox *ckSepara_info_adicional = nullptr;
    QCheckBox *CkAtualizar = nullptr;
    QLabel *LbTempo = nullptr;
    ui::SpinEdit *EdTempo = nullptr;
    QCheckBox *CkSalvar_Paciente = nullptr;
    QLabel *LbTempo2 = nullptr;
    ui::SpinEdit *EdTempo2 = nullptr;
    ui::BitBtn *btconfirmar = nullptr;
    ui::BitBtn *btvoltar = nullptr;

    void FormShow();
    void CkAtualizarClick();
    void CkSalvar_PacienteClick();
    // "Confirmar": asks, writes every setting in one transaction, applies
    // them to the main window and shows the day view.
    void btconfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFOpcoes *FOpcoes;
TFOpcoes *Cria_FOpcoes();
