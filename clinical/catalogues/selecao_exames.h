/*
 * Declares the exam-set dialog and the list frame over table selecao_exames. The dialog is a
 * TFCad_Com_Filhos whose child rows live in EXAMES_DA_SELECAO_DE_EXAMES. Both are reached through
 * the globals declared here.
 */
#pragma once
// Exam sets: the list frame "Seleção de Exames" and the set dialog, which
// edits the set with its exams as one unit of work.
#include "clinical/catalogues/filhos.h"
#include "core/family/listframe.h"

class TFCad_Selecao_Exames : public TFCad_Com_Filhos
{
    Q_OBJECT
public:
    explicit TFCad_Selecao_Exames(QWidget *parent = nullptr);
    ~TFCad_Selecao_Exames() override;

    void Atualizalista() override;
    void BtAdicionarClick() override;

protected:
    // This is the table of the set rows themselves, the same table the frame's Tabela names.
    QString Tabela() const override { return QStringLiteral("selecao_exames"); }
    QString Assunto() const override { return QString::fromUtf8("O cadastro desta seleção de exames"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    db::Transaction &Transacao() const override;
    QString Tabela_Filhos() const override { return QStringLiteral("EXAMES_DA_SELECAO_DE_EXAMES"); }
    // This is the key column of the child rows, the column the exam-row insert returns.
    QString Chave_Filho() const override { return QStringLiteral("COD_EXAMES_SELECAO"); }
};

extern TFCad_Selecao_Exames *FCad_Selecao_Exames;
TFCad_Selecao_Exames *Cria_FCad_Selecao_Exames();

class QLineEdit;

class TFrSelecaoExames : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrSelecaoExames(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("selecao_exames"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_selecao"); }
    // The set's name lives in column exame, the same column the list is ordered by.
    QString Campo_Nome() const override { return QStringLiteral("exame"); }
    QString Ordem() const override { return QStringLiteral("order by exame"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
    bool Exclui_Dependentes(int Codigo) override;
};

extern TFrSelecaoExames *FrSelecaoExames;
