#pragma once
// "Impressão": what the printed patient record includes (the data sheet and
// the additional-information options), remembered per computer, and the
// print itself, from the patient form ("FCAD_PACIENTES": the patient as the
// form holds him, saved or not) or from the patient list ("FRPACIENTES":
// every listed patient, from the database).
#include "patients/evolucao/qrevolucao.h"
#include <QDialog>
#include <QList>

class QCheckBox;
class TFCad_Pacientes;
class TFVisualizacao;
namespace ui { class BitBtn; }

class TFImp_Evolucao : public QDialog
{
    Q_OBJECT
public:
    explicit TFImp_Evolucao(QWidget *parent = nullptr);
    ~TFImp_Evolucao() override;

    QString Modo_Chamada;
    // The patient form printed from, in "FCAD_PACIENTES" mode.
    TFCad_Pacientes *Formulario = nullptr;

    QCheckBox *CkFicha = nullptr;     // "FICHA DO PACIENTE"
    QList<QCheckBox *> Caixas_Info;   // one per option, Tag = option code
    ui::BitBtn *BtImprimir = nullptr, *BtCancelar = nullptr;
    // The preview the last print opened.
    TFVisualizacao *Visualizacao = nullptr;

    void FormShow();
    // Prints what is ticked; false (and why shown) when nothing was printed.
    bool BtImprimirClick();
    // The patients and sections as they will print (what BtImprimirClick
    // hands to the report). False with a message when there is nothing to print.
    bool Monta_Dados(QList<TPaciente_Impresso> *Pacientes);

    // Whether the logged user may see the clinical texts.
    static bool Pode_Ver_Textos();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    QString arquivoOpcoes() const;
    QWidget *m_area = nullptr;
};

extern TFImp_Evolucao *FImp_Evolucao;
TFImp_Evolucao *Cria_FImp_Evolucao();
// The patient form's and the patient list's print command.
void Imprime_Ficha(const QString &Modo_Chamada, TFCad_Pacientes *Formulario);
