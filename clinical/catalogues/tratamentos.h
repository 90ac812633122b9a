/*
 * Declares the treatment dialog over table tratamentos and its list frame keyed by cod_tratamento.
 * The dialog's child rows live in TRATAMENTOS_REMEDIOS under key column COD. Both are reached
 * through the globals declared here.
 */
#pragma once
// Treatments: the list frame "Tratamentos" and the treatment dialog, which
// edits the treatment with its medicines as one unit of work.
#include "clinical/catalogues/filhos.h"
#include "core/family/listframe.h"

class TFCad_Tratamentos : public TFCad_Com_Filhos
{
    Q_OBJECT
public:
    explicit TFCad_Tratamentos(QWidget *parent = nullptr);
    ~TFCad_Tratamentos() override;

    // Atualizalista reopens the treatment's medicines into the grid. BtAdicionarClick checks the
    // picker and inserts one medicine row at once.
    void Atualizalista() override;
    void BtAdicionarClick() override;

protected:
    QString Tabela() const override { return QStringLiteral("tratamentos"); }
    QString Assunto() const override { return QStringLiteral("Este tratamento"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    db::Transaction &Transacao() const override;
    QString Tabela_Filhos() const override { return QStringLiteral("TRATAMENTOS_REMEDIOS"); }
    QString Chave_Filho() const override { return QStringLiteral("COD"); }
};

extern TFCad_Tratamentos *FCad_Tratamentos;
TFCad_Tratamentos *Cria_FCad_Tratamentos();

class QLineEdit;

class TFrTratamentos : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrTratamentos(QWidget *parent = nullptr);

    // The frame's filter turns this name fragment into the BUSCA_NOME parameter.
    QLineEdit *EdNome = nullptr;

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("tratamentos"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_tratamento"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
};

extern TFrTratamentos *FrTratamentos;
