#pragma once
// The exam dialog: inserts or alters one exam of the catalogue.
#include "core/family/editdialog.h"
#include <functional>

class QCheckBox;
class QLineEdit;
namespace ui { class SpinEdit; }

class TFCad_Exames : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Exames(QWidget *parent = nullptr);
    ~TFCad_Exames() override;

    QLineEdit *EdNome = nullptr;
    ui::SpinEdit *EdSms = nullptr;
    QCheckBox *CbEmail = nullptr;  // LEMBRETE_EMAIL
    QCheckBox *CbVorn = nullptr;   // AGENDAR_VORN

protected:
    QString Tabela() const override { return QStringLiteral("exames"); }
    QString Assunto() const override { return QStringLiteral("Este exame"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    void Valores_Padrao() override;
    void Prepara_Exibicao() override;
    QWidget *Primeiro_Campo() const override;
};

// The one exam dialog of the program, created by its first caller.
extern TFCad_Exames *FCad_Exames;
TFCad_Exames *Cria_FCad_Exames();
