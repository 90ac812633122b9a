/*
 * Declares the evolution-model dialog, with a name and a text memo stored in modelos_evolucoes,
 * and the list frame over that table, keyed by cod_modelo.
 */
#pragma once
// Evolution models: the list frame "Modelos Evoluções" and the model dialog.
#include "core/family/editdialog.h"
#include "core/family/listframe.h"

class QLineEdit;
class QPlainTextEdit;

class TFCad_Modelos_Evolucoes : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Modelos_Evolucoes(QWidget *parent = nullptr);
    ~TFCad_Modelos_Evolucoes() override;

    // At most 49 characters, the limit set by the dialog's constructor.
    QLineEdit *EdNome = nullptr;
    // Holds the TEXTO column; unlike the name, Valida does not check it.
    QPlainTextEdit *MeTexto = nullptr;

protected:
    QString Tabela() const override { return QStringLiteral("modelos_evolucoes"); }
    QString Assunto() const override { return QString::fromUtf8("Este modelo de evolução"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    QWidget *Primeiro_Campo() const override;
};

// Null until the dialog is created, and null again after it is destroyed.
extern TFCad_Modelos_Evolucoes *FCad_Modelos_Evolucoes;
TFCad_Modelos_Evolucoes *Cria_FCad_Modelos_Evolucoes();

class TFrModelos_Evolucoes : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrModelos_Evolucoes(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("modelos_evolucoes"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_modelo"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
};

extern TFrModelos_Evolucoes *FrModelos_Evolucoes;
