#pragma once
// "Configurações": the practice-wide settings administrators edit.
#include "platform/db/loadedrow.h"
#include "platform/ui/rowbinding.h"
#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
namespace ui { class BitBtn; class SpinEdit; }

class TFOpcoes : public QDialog
{
    Q_OBJECT
public:
    explicit TFOpcoes(QWidget *parent = nullptr);

    QCheckBox *CkSepara_Paciente = nullptr;
    QCheckBox *ckSepara_info_adicional = nullptr;
    QCheckBox *CkAtualizar = nullptr;
    QLabel *LbTempo = nullptr;
    ui::SpinEdit *EdTempo = nullptr;
    QCheckBox *CkSalvar_Paciente = nullptr;
    QLabel *LbTempo2 = nullptr;
    ui::SpinEdit *EdTempo2 = nullptr;
    ui::BitBtn *btconfirmar = nullptr;
    ui::BitBtn *btvoltar = nullptr;

    void FormShow();
    void CkAtualizarClick();
    void CkSalvar_PacienteClick();
    // "Confirmar": asks, writes every setting in one transaction, applies
    // them to the main window and shows the day view.
    void btconfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Campo
    {
        QString coluna;
        QWidget *campo;
        QString legenda;
    };
    QList<Campo> campos() const;
    // After a refused confirm: what is stored shows where this user changed
    // nothing; what he changed stays, marked where it was changed there too.
    void mostra_recusa(const db::ChangedElsewhere &Recusa);
    // A setting as the loaded copy holds it, into its field.
    void mostra(const QString &Coluna, const QVariant &Valor);

    // The settings row as the form showed it; the confirm writes through it.
    db::LoadedRow m_carregado;
    ui::RowBinding m_campos;
};

extern TFOpcoes *FOpcoes;
TFOpcoes *Cria_FOpcoes();
