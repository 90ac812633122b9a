#pragma once
// The text dialog: a template whose placeholders take the patient's name and
// a date when printed.
#include <QDate>
#include <QDialog>

class QPlainTextEdit;
namespace ui { class BitBtn; class DateEdit; class LookupCombo; }

class TFGerar_Texto : public QDialog
{
    Q_OBJECT
public:
    explicit TFGerar_Texto(QWidget *parent = nullptr);
    ~TFGerar_Texto() override;

    ui::LookupCombo *CbPaciente = nullptr;
    ui::LookupCombo *CbTexto = nullptr;
    QPlainTextEdit *MeTexto = nullptr;
    ui::DateEdit *EdData = nullptr;
    ui::LookupCombo *CbModelo = nullptr;
    ui::BitBtn *BtPadrao = nullptr;
    ui::BitBtn *BtImprimir = nullptr;
    ui::BitBtn *BtVoltar = nullptr;

    // The printed text: "<Fulano>" by the name, "<Data>" by the date and
    // "<Data-1>" by the day before, each in any letter case, all dd/MM/yyyy.
    static QString Substitui(const QString &Modelo, const QString &Nome, const QDate &Data);
    // Chooses a template and loads its body into the memo.
    void Define_Texto(int Cod_Atestado);

public slots:
    void BtImprimirClick();
    void BtPadraoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void carregaTexto();
};

extern TFGerar_Texto *FGerar_Texto;
TFGerar_Texto *Cria_FGerar_Texto();
