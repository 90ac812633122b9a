#pragma once
// The prescription dialog: medicines found by a search or brought by a
// treatment each add their block of lines to an editable prescription.
#include <QDialog>
#include <QTextCursor>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
namespace ui { class BitBtn; class DataGrid; class LookupCombo; }

class TFGerar_Receita_Remedio : public QDialog
{
    Q_OBJECT
public:
    explicit TFGerar_Receita_Remedio(QWidget *parent = nullptr);
    ~TFGerar_Receita_Remedio() override;

    // " Dados da Receita "
    ui::LookupCombo *CbPaciente = nullptr;
    ui::LookupCombo *CbModelo = nullptr;
    ui::BitBtn *BtPadrao = nullptr;
    ui::LookupCombo *CbTratamento = nullptr;
    ui::BitBtn *BtAdiciona_Tratamento = nullptr;
    QPlainTextEdit *MeReceita = nullptr;
    QCheckBox *CkFarmacologico = nullptr;
    QCheckBox *CkCopiar_Aba = nullptr;
    QCheckBox *CkClipboard = nullptr;
    QPlainTextEdit *MeNomes = nullptr;
    ui::BitBtn *BtImprimir = nullptr;
    ui::BitBtn *BtVoltar = nullptr;
    // " Remédios "
    QLineEdit *EdNome = nullptr;
    QLineEdit *EdFarmaco = nullptr;
    QLineEdit *EdForma = nullptr;
    QLineEdit *EdVia = nullptr;
    ui::LookupCombo *CbGrupo = nullptr;
    ui::DataGrid *GridRemedios = nullptr;
    ui::BitBtn *BtEditar_Remedio = nullptr;
    ui::BitBtn *BtNovo_Remedio = nullptr;

    // After each close: the prescription condensed into paragraphs, one per
    // block of lines, each line followed by ";   ".
    QString Receita_Texto;
    bool Copiar_Para_Aba = false;

    // A medicine's block: "Uso:  " and the route; the name (with "  ( ",
    // the pharmacological name and " )" when asked); the trimmed
    // instructions when there are any. Each line ends with CR LF.
    static QString Bloco(const QString &Via, const QString &Nome, const QString &Farmacologico, const QString &Descricao,
                         bool Mostrar_Farmacologico);
    // The condensed form of a prescription's lines.
    static QString Condensa(const QStringList &Linhas);

    // Adds the medicine of that key; a medicine that no longer exists is
    // skipped and the user told. True when it was added.
    bool Adiciona_Remedio(int Cod_Remedio);
    // Reloads the medicine search from its fields.
    void Atualiza_Pesquisa();

public slots:
    void BtAdiciona_TratamentoClick();
    void BtImprimirClick();
    void BtPadraoClick();
    void BtNovo_RemedioClick();
    void BtEditar_RemedioClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abreRemedio(bool Inserir);
    // The names box is one paragraph, which Qt lays out whole at every
    // change of it: the names added until the event loop comes back (a
    // treatment's, or any added in one go) are one change, laid out once.
    // Names added while the box cannot show them (its text already runs
    // past its foot) wait, laid out together, for the box's next look (the
    // mouse over it, its focus, a scroll, a resize) or the dialog's close:
    // a name added one at a time then costs the same however many the box
    // holds. Until that look its scroll bar measures the lines it last laid
    // out, and the names that waited are one step of its undo.
    void abreLoteNomes();
    void fechaLoteNomes();
    void fimDaVoltaNomes();
    QTextCursor m_loteNomes;
    bool m_loteNomesAberto = false;
    bool m_loteNomesVisivel = true;  // the box showed the end of its text when the lot opened
};

extern TFGerar_Receita_Remedio *FGerar_Receita_Remedio;
TFGerar_Receita_Remedio *Cria_FGerar_Receita_Remedio();
