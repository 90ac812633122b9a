/*
 * Declares the medicine-group dialog, whose only field is the name in grupo_remedios, and the list
 * frame over that table, keyed by cod_grupo and ordered by name.
 */
#pragma once
// Medicine groups: the list frame "Grupos de Remédios" and the group dialog.
#include "core/family/editdialog.h"
#include "core/family/listframe.h"

class QLineEdit;

class TFCad_Grupos : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Grupos(QWidget *parent = nullptr);
    ~TFCad_Grupos() override;

    // Holds at most 49 characters, the limit set by the dialog's constructor.
    QLineEdit *EdNome = nullptr;

    void Limpa_Campos() override;

protected:
    QString Tabela() const override { return QStringLiteral("grupo_remedios"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    QWidget *Primeiro_Campo() const override;
};

// Non-null while the dialog exists; the destructor clears it.
extern TFCad_Grupos *FCad_Grupos;
TFCad_Grupos *Cria_FCad_Grupos();

class TFrGrupos : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrGrupos(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("grupo_remedios"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_grupo"); }
    // The name column is grupo, the same column the dialog checks through Nome_Registrado.
    QString Campo_Nome() const override { return QStringLiteral("grupo"); }
    QString Ordem() const override { return QStringLiteral("order by grupo"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
    bool Recusa_Exclusao(int Codigo) override;
};

extern TFrGrupos *FrGrupos;
