#pragma once
// The health-plan dialog: inserts or renames one plan; a rename carries the
// new name to every patient that bore the old one.
#include "core/family/editdialog.h"

class QLineEdit;

class TFCad_Convenios : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Convenios(QWidget *parent = nullptr);
    ~TFCad_Convenios() override;

    QLineEdit *EdNome = nullptr;
    // The plan's name when it was read (or, after a refusal, as stored
    // elsewhere). The rename itself moves the patients from the name the
    // row held when it was written.
    QString Nome_Antigo;

protected:
    QString Tabela() const override { return QStringLiteral("CONVENIOS"); }
    QString Assunto() const override { return QString::fromUtf8("Este convênio"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    QWidget *Primeiro_Campo() const override;
};

extern TFCad_Convenios *FCad_Convenios;
TFCad_Convenios *Cria_FCad_Convenios();
