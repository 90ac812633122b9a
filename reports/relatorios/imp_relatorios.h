#pragma once
// The small "Impressão" dialogs of the "Relatórios" menu: a period and, for
// the two doctor reports, a doctor; "Imprimir" opens the report's preview.
#include <QDate>
#include <QDialog>
#include <functional>

class QCheckBox;
namespace ui { class BitBtn; class DateEdit; class LookupCombo; }

class TFImp_Base : public QDialog
{
    Q_OBJECT
public:
    TFImp_Base(bool ComMedico, QWidget *parent = nullptr);

    ui::DateEdit *EdData1, *EdData2;
    ui::LookupCombo *EdMedico = nullptr;  // the doctor dialogs only
    ui::BitBtn *BtImprimir, *BtVoltar;

    // Dates of the whole current month; the doctor is kept.
    void FormShow();
    // Checks the fields; then the report is previewed and the dialog closes.
    void BtImprimirClick();

    // Today, for the default period (tests set it).
    static inline std::function<QDate()> Hoje;

protected:
    // Opens the report's query for the checked fields and previews it.
    virtual void Imprime() = 0;
    QString Medico() const;
    int Cod_Medico() const;
    QString Periodo() const;
};

class TFImp_Consultas : public TFImp_Base
{
    Q_OBJECT
public:
    explicit TFImp_Consultas(QWidget *parent = nullptr);
protected:
    void Imprime() override;
};

class TFImp_Procedimentos : public TFImp_Base
{
    Q_OBJECT
public:
    explicit TFImp_Procedimentos(QWidget *parent = nullptr);
    QCheckBox *CkFones;  // "Mostrar telefone e e-mail dos pacientes"
protected:
    void Imprime() override;
};

class TFImp_Pacientes_Medico : public TFImp_Base
{
    Q_OBJECT
public:
    explicit TFImp_Pacientes_Medico(QWidget *parent = nullptr);
protected:
    void Imprime() override;
};

TFImp_Consultas *Cria_FImp_Consultas();
TFImp_Procedimentos *Cria_FImp_Procedimentos();
TFImp_Pacientes_Medico *Cria_FImp_Pacientes_Medico();

// Previews the labels of the patients the list shows; nothing on an empty list.
void Imprime_Mala_Direta();
