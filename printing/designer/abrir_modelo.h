#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class TFConfig_Modelos_Impressao;
namespace ui { class BitBtn; class DataGrid; }

// "Abrir": the list of models, to open one in the designer or delete one.
class TFAbrir_Modelo : public QDialog
{
    Q_OBJECT
public:
    explicit TFAbrir_Modelo(QWidget *parent = nullptr);

    TFConfig_Modelos_Impressao *Designer = nullptr;

    ui::DataGrid *grid;
    QLabel *LbTotal;
    ui::BitBtn *BtAbrir, *BtExcluir, *BtVoltar;

    void FormShow();
    void Atualiza_Lista();
    void BtAbrirClick();
    void BtExcluirClick();
    void BtVoltarClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "Salvar Como": the name of a model to be saved.
class TFSalvar_Como : public QDialog
{
    Q_OBJECT
public:
    explicit TFSalvar_Como(QWidget *parent = nullptr);

    bool Cancelado = true;
    QLineEdit *EdNome;
    ui::BitBtn *BtSalvar, *BtVoltar;

    void FormShow();
    void BtSalvarClick();
    void BtVoltarClick();

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFAbrir_Modelo *FAbrir_Modelo;
extern TFSalvar_Como *FSalvar_Como;
