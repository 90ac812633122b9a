#pragma once
// The messages list frame, hosted by the main window under "Recados": every
// message of every user, searched by text and read state.
#include "core/family/listframe.h"

class QLineEdit;
class QRadioButton;

class TFrLembretes : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrLembretes(QWidget *parent = nullptr);
    ~TFrLembretes() override;

    QLineEdit *ednome = nullptr;      // "Desc.:"
    QRadioButton *RbNao = nullptr;    // unread only (the default)
    QRadioButton *RbSim = nullptr;    // read only
    QRadioButton *RbAmbos = nullptr;  // both
    ui::BitBtn *BtLido = nullptr;     // "Modificar Lido"

public slots:
    // "Excluir": the family's delete, then the unread count again.
    void BtExcluirClick();
    // "Modificar Lido": toggles the selected message's read flag.
    void BtLidoClick();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("lembretes"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_lembrete"); }
    // Type-ahead finds a message by its sender's name.
    QString Campo_Nome() const override { return QStringLiteral("usuario_de"); }
    Filtro Monta_Filtro() override;
    QString Ordem() const override { return QStringLiteral("order by l.data, l.cod_lembrete"); }
    int Linha_Filtro() const override { return 4; }
    int Linha_Ordem() const override { return 5; }
    TFCad_Base *Dialogo() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFrLembretes *FrLembretes;
