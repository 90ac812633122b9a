#pragma once
// The part the exam-set and treatment dialogs share: a picker with "+" and
// "-" over a grid of the child rows pending in the dialog's own transaction.
#include "core/family/editdialog.h"

class QLineEdit;
class QLabel;
namespace db { class Transaction; }
namespace ui { class DataGrid; class LookupCombo; class BitBtn; }

class TFCad_Com_Filhos : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Com_Filhos(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;
    ui::LookupCombo *CbFilho = nullptr;
    ui::BitBtn *BtAdicionar = nullptr;  // "+"
    ui::BitBtn *BtExcluir = nullptr;    // "-"
    ui::DataGrid *GridFilhos = nullptr;

    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro,
                        const QString &Caption) override;
    void Limpa_Campos() override;
    // Reloads the child grid for Codigo_Registro (0 and below: the record
    // being created).
    virtual void Atualizalista() = 0;

public slots:
    virtual void BtAdicionarClick() = 0;
    void BtExcluirClick();

protected:
    // Builds the fields: the name, the picker and the child grid.
    void Monta(const QString &Grupo, const QString &Rotulo_Filho, const QString &Rotulo_Grid);
    // The dialog's pending unit of work, rolled back whenever it closes.
    virtual db::Transaction &Transacao() const = 0;
    // The parent is written in that unit of work too.
    db::Transaction &Transacao_Gravacao() const override { return Transacao(); }
    virtual QString Tabela_Filhos() const = 0;
    virtual QString Chave_Filho() const = 0;
    // Runs the parent's write; a failure is shown and keeps the dialog open
    // with its pending rows. A refusal because another workstation changed
    // or deleted the record goes on to the family's confirmation, which says
    // so and shows what is stored.
    int Grava_Protegido(const std::function<int()> &Escreve);
    QWidget *Primeiro_Campo() const override;
    void hideEvent(QHideEvent *event) override;
};
