#pragma once
// The health-plan list frame, hosted by the main window under "Convênios".
#include "core/family/listframe.h"

class QLineEdit;

class TFrConvenios : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrConvenios(QWidget *parent = nullptr);

    QLineEdit *EdConvenio = nullptr;

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("CONVENIOS"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_convenio"); }
    QString Campo_Nome() const override { return QStringLiteral("convenio"); }
    QString Ordem() const override { return QStringLiteral("order by convenio"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
    bool Recusa_Exclusao(int Codigo) override;
};

extern TFrConvenios *FrConvenios;

// A LIKE pattern that finds Texto anywhere, its "%" and "_" taken as
// characters (the statement says "escape '!'").
QString Padrao_Pesquisa_Paciente(const QString &Texto);
