#pragma once
// The merge tool: folds a duplicate health plan into the right one (its
// appointments and the patients bearing its name), for administrators.
#include <QDialog>

class QCheckBox;
class QTabWidget;
namespace ui { class BitBtn; class LookupCombo; }

class TFCorrigir_Convenios : public QDialog
{
    Q_OBJECT
public:
    explicit TFCorrigir_Convenios(QWidget *parent = nullptr);
    ~TFCorrigir_Convenios() override;

    QTabWidget *PageControl = nullptr;
    ui::LookupCombo *EdConvenio1 = nullptr;  // "Incorreto:"
    ui::LookupCombo *EdConvenio2 = nullptr;  // "Correto:"
    QCheckBox *CkExcluir = nullptr;
    ui::BitBtn *BtConfirmar = nullptr;
    ui::BitBtn *BtCancelar = nullptr;

    void BtConfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern TFCorrigir_Convenios *FCorrigir_Convenios;
TFCorrigir_Convenios *Cria_FCorrigir_Convenios();
