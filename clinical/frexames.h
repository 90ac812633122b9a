#pragma once
// The exam catalogue's list frame, hosted by the main window under "Exames".
#include "core/family/listframe.h"
#include <functional>

class QLineEdit;

class TFrExames : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrExames(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;
    ui::BitBtn *BtSelecoes = nullptr;
    ui::BitBtn *BtGerar_Exame = nullptr;

    // Shows the exam-request dialog with no patient preset; set by whoever
    // owns that dialog.
    static inline std::function<void()> Abre_Pedido_Exame;
    // Shows the exam selections' frame in the main window.
    static inline std::function<void()> Abre_Selecoes;

public slots:
    void BtSelecoesClick();
    void BtGerar_ExameClick();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("EXAMES"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_exame"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
    bool Recusa_Exclusao(int Codigo) override;
    bool Exclui_Dependentes(int Codigo) override;
};

extern TFrExames *FrExames;
