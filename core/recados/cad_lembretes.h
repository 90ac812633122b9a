#pragma once
// "Cadastro de Recados": writes a new message to a user or alters one.
#include "core/family/editdialog.h"
#include <QDateTime>

class QPlainTextEdit;
namespace ui { class DateEdit; class LookupCombo; class MaskEdit; }

class TFCad_Lembretes : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Lembretes(QWidget *parent = nullptr);
    ~TFCad_Lembretes() override;

    ui::DateEdit *EdData = nullptr;
    ui::MaskEdit *EdHora = nullptr;           // "!99:99;1; "
    ui::LookupCombo *EdUsuario = nullptr;     // the recipient
    QPlainTextEdit *EdDescricao = nullptr;

    // The typed date and time together; invalid when either is not valid.
    QDateTime Data_Hora() const;

protected:
    QString Tabela() const override { return QStringLiteral("lembretes"); }
    QString Assunto() const override { return QStringLiteral("Este recado"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    void Prepara_Exibicao() override;
    QWidget *Primeiro_Campo() const override;

private:
    void Abre_Usuarios();
};

// The one message dialog of the program, created by its first caller.
extern TFCad_Lembretes *FCad_Lembretes;
TFCad_Lembretes *Cria_FCad_Lembretes();
