#pragma once
// The exam request: exams collected one by one or by exam set into a list
// that becomes the document body, one exam per line.
#include <QDialog>

class QCheckBox;
class QListWidget;
namespace ui { class BitBtn; class LookupCombo; class SpeedButton; }

class TFGerar_Exames : public QDialog
{
    Q_OBJECT
public:
    explicit TFGerar_Exames(QWidget *parent = nullptr);
    ~TFGerar_Exames() override;

    ui::LookupCombo *CbPaciente = nullptr;
    ui::LookupCombo *CbModelo = nullptr;
    ui::BitBtn *BtPadrao = nullptr;
    ui::LookupCombo *CbExames = nullptr;
    ui::BitBtn *BtAdiciona_Exame = nullptr;
    ui::BitBtn *BtNovo_Exame = nullptr;
    ui::LookupCombo *CbSelecao = nullptr;
    ui::BitBtn *BtAdiciona_Selecao = nullptr;
    QListWidget *LbExames = nullptr;
    ui::BitBtn *BtExclui_Exame = nullptr;
    QCheckBox *CkClipboard = nullptr;
    QCheckBox *CkCopiar_Aba = nullptr;
    ui::BitBtn *BtImprimir = nullptr;
    ui::BitBtn *BtVoltar = nullptr;

    // After each close: the listed exams joined by ", ".
    QString Exames_Texto;
    // Whether the copy-to-tab box was ticked and usable when it closed.
    bool Copiar_Para_Aba = false;

    // The document body: each exam on a line of six spaces, its name and a
    // carriage return.
    QString Corpo() const;

public slots:
    void BtAdiciona_ExameClick();
    void BtAdiciona_SelecaoClick();
    void BtExclui_ExameClick();
    void BtNovo_ExameClick();
    void BtImprimirClick();
    void BtPadraoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void adicionaNome(const QString &Nome);
};

extern TFGerar_Exames *FGerar_Exames;
TFGerar_Exames *Cria_FGerar_Exames();
