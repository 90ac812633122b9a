#pragma once
// "Cadastro de Informações Adicionais": the administrators' list of the
// information pages of the patient form. Additions and deletions wait in
// the data module's Trans_Opcoes until "Confirmar"; closing in any other
// way discards them.
#include <QDialog>

class QLineEdit;
namespace ui { class BitBtn; class DataGrid; }

class TFOpcoes_Informacoes_Adicionais : public QDialog
{
    Q_OBJECT
public:
    explicit TFOpcoes_Informacoes_Adicionais(QWidget *parent = nullptr);
    ~TFOpcoes_Informacoes_Adicionais() override;

    QLineEdit *EdDescricao = nullptr;
    ui::DataGrid *Grid = nullptr;
    ui::BitBtn *btmais = nullptr, *btmenos = nullptr, *btconfirmar = nullptr, *btvoltar = nullptr;
    bool Salvou = false;

    void btmaisClick();
    void btmenosClick();
    void btconfirmarClick();
    void Mais_Informacoes();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reabre();
};

extern TFOpcoes_Informacoes_Adicionais *FOpcoes_Informacoes_Adicionais;
TFOpcoes_Informacoes_Adicionais *Cria_FOpcoes_Informacoes_Adicionais();
