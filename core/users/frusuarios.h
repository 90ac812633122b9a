#pragma once
// "Usuários": the list of the practice's users, for administrators.
#include "core/family/listframe.h"

class QLineEdit;

class TFrUsuarios : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrUsuarios(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;

    // F11 in the grid: a doctor marks the selected user as no longer logged in.
    void Marca_Deslogado();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("usuarios"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_usuario"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
    bool Recusa_Exclusao(int Codigo) override;
    bool Exclui_Dependentes(int Codigo) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFrUsuarios *FrUsuarios;
