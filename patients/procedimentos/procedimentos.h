#pragma once
// The patient form's row dialogs: a procedure performed ("Procedimentos
// Realizados") and a reminder about the patient ("Lembrete Paciente"). Their
// rows go into the patient form's pending unit of work and become permanent
// with the patient's save.
//
// The patient's code is asked of the form when the row is written, not when
// the dialog opened: a new patient that an automatic save has meanwhile
// written gets the row under its new code.
#include "core/family/editdialog.h"
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
namespace ui { class BitBtn; class DateEdit; class LookupCombo; }

class TFPaciente_Filho : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFPaciente_Filho(QWidget *parent = nullptr);

    // The patient (0: not saved yet).
    int Cod_Paciente = 0;
    // Where the patient's code comes from at the write; unset: Cod_Paciente.
    std::function<int()> Paciente_Atual;

    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro, int Cod_Paciente,
                        const QString &Caption);

protected:
    // The patient's rows save without a word: an insert clears for the next
    // row, anything else closes.
    void Depois_De_Gravar(bool Inseriu) override;
    int paciente() const { return Paciente_Atual ? Paciente_Atual() : Cod_Paciente; }
};

class TFProcedimentos : public TFPaciente_Filho
{
    Q_OBJECT
public:
    explicit TFProcedimentos(QWidget *parent = nullptr);
    ~TFProcedimentos() override;

    ui::LookupCombo *EdExame = nullptr;
    ui::BitBtn *btnovo = nullptr;
    ui::DateEdit *EdData = nullptr;
    QPlainTextEdit *EdObs = nullptr;
    ui::LookupCombo *EdMedico = nullptr;
    QRadioButton *ckSim = nullptr, *ckNao = nullptr;

    void btnovoClick();

protected:
    QString Tabela() const override { return QStringLiteral("EXAMES_PACIENTES"); }
    QString Assunto() const override { return QStringLiteral("Este procedimento"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    QWidget *Primeiro_Campo() const override;
};

class TFCad_Lembretes_Pacientes : public TFPaciente_Filho
{
    Q_OBJECT
public:
    explicit TFCad_Lembretes_Pacientes(QWidget *parent = nullptr);
    ~TFCad_Lembretes_Pacientes() override;

    ui::DateEdit *EdData = nullptr;
    ui::LookupCombo *EdMedico = nullptr;
    QLineEdit *EdMotivo = nullptr;
    QLabel *LbMeses = nullptr;
    QSpinBox *EdMeses = nullptr;

protected:
    QString Tabela() const override { return QStringLiteral("LEMBRETES_PACIENTES"); }
    QString Assunto() const override { return QStringLiteral("Este lembrete"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    void Prepara_Exibicao() override;
    QWidget *Primeiro_Campo() const override;
};

extern TFProcedimentos *FProcedimentos;
TFProcedimentos *Cria_FProcedimentos();
extern TFCad_Lembretes_Pacientes *FCad_Lembretes_Pacientes;
TFCad_Lembretes_Pacientes *Cria_FCad_Lembretes_Pacientes();
