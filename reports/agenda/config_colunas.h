#pragma once
// The column chooser of the day view ("Config."): which columns the day
// grid shows and in what order, and the sheet mode of "Agenda Campos da
// Tela", kept in the workstation's files "_colunas.ini" and "_Impressao.ini".
#include <QDialog>

class QListWidget;
class QRadioButton;
class TFrAgenda;
namespace ui { class BitBtn; }

class TFConfig_Colunas : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfig_Colunas(QWidget *parent = nullptr);

    // The day view whose columns are chosen.
    TFrAgenda *Frame = nullptr;

    QListWidget *LsDisponiveis, *LsEscolhidos;
    ui::BitBtn *BtAdicionar, *BtRemover, *BtSubir, *BtDesce, *BtLimpar, *BtConfirmar, *BtVoltar;
    QRadioButton *CkRetrato, *CkPaisagem;

    void FormShow();
    // Fills both lists: the defaults, or the chosen file when there is one.
    void carrega_colunas(bool Padrao);
    void BtAdicionarClick();
    void BtRemoverClick();
    void BtSubirClick();
    void BtDesceClick();
    void BtLimparClick();
    void BtConfirmarClick();
    void BtVoltarClick();
};

TFConfig_Colunas *Cria_FConfig_Colunas();
