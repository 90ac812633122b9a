#pragma once
// The receipt dialog: a receipt issued by hand from the receipts list, opened
// again by the doctor who owns it, or issued straight from an appointment and
// printed at once (print mode, the confirm caption "Imprimir").
#include "core/family/editdialog.h"

class QLabel;
class QLineEdit;
class TCheckDocEdit;
namespace ui { class CalcEdit; class DateEdit; class LookupCombo; }

class TFCad_Recibos : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Recibos(QWidget *parent = nullptr);
    ~TFCad_Recibos() override;

    // The appointment the next write stores; -1 when issued from the list.
    int Cod_Agenda = -1;

    QLabel *LbMedico = nullptr;
    ui::LookupCombo *EdMedico = nullptr;
    ui::DateEdit *EdData = nullptr;
    ui::CalcEdit *EdValor = nullptr;
    QLineEdit *EdPara = nullptr;
    TCheckDocEdit *EdCPF = nullptr;
    QLineEdit *EdReferencia = nullptr;
    QLineEdit *EdCidade = nullptr;
    QLineEdit *EdAssinatura = nullptr;
    ui::BitBtn *BtImprimir = nullptr;

    // Prepares the dialog: `Valor` and the payer of patient `Cod_Paciente`
    // (none for 0 and below) prefill it; an appointment above 0 makes the
    // reference "CONSULTA".
    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro, int Cod_Agenda,
                        const QString &Caption, double Valor, int Cod_Paciente);
    // The family's entry ("Novo", "Abrir"): no appointment, no value, no patient.
    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro,
                        const QString &Caption) override;
    void Limpa_Campos() override;
    // The confirm of both btconfirmar and BtImprimir.
    void Confirma() override;
    // The doctor lookup changed: his last signature name and city.
    void EdMedicoChange();

    // Print mode: the confirm caption is "Imprimir".
    bool Modo_Impressao() const;

protected:
    QString Tabela() const override { return QStringLiteral("RECIBOS"); }
    QString Assunto() const override { return QStringLiteral("Este recibo"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    void Prepara_Exibicao() override;
    QWidget *Primeiro_Campo() const override;
    void showEvent(QShowEvent *event) override;

private:
    // The doctor who signs: the logged doctor, or the one chosen.
    int Medico() const;
    void Define_Medico(int Codigo);
    // After a save in print mode: the fields and the loaded copy as the
    // receipt is stored now. False (and told) when it is gone.
    bool Mostra_Gravado();
    // Set while the program fills the lookup: no signature and city then.
    bool m_carregando = false;
};

// The one receipt dialog of the program, created by its first caller.
extern TFCad_Recibos *FCad_Recibos;
TFCad_Recibos *Cria_FCad_Recibos();

// The day view's "Recibo": the receipt dialog in print mode for an
// appointment, prefilled with its patient as payer, its consultation value and
// the reference "CONSULTA". True when a receipt was confirmed (saved, or on
// the read-only copy printed only).
bool Recibo_Da_Consulta(int Cod_Agenda, double Valor_Consulta, int Cod_Paciente);
