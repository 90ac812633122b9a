#pragma once
// "Log": the audit log list, with its filters, title sorting and export.
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace ui { class BitBtn; class DataGrid; class DateEdit; class LookupCombo; }

class TFrLogs : public QWidget
{
    Q_OBJECT
public:
    explicit TFrLogs(QWidget *parent = nullptr);

    QGroupBox *GbPesquisa = nullptr;
    ui::LookupCombo *EdTabela = nullptr;
    QLineEdit *EdRegistro = nullptr;
    QLineEdit *EdUsuario = nullptr;
    ui::DateEdit *edde = nullptr;
    ui::DateEdit *edate = nullptr;
    ui::BitBtn *BtPesquisar = nullptr;
    ui::BitBtn *BtLimpar = nullptr;
    ui::BitBtn *BtSalvar_XLS = nullptr;
    QGroupBox *GbListagem = nullptr;
    ui::DataGrid *Grid = nullptr;
    QPlainTextEdit *EdTexto = nullptr;
    QLabel *lbtotal = nullptr;
    // Hidden sort state: the grid column (0 to 3) and "", "asc" or "desc".
    QLineEdit *EdColuna_order = nullptr;
    QLineEdit *EdAsc_Desc = nullptr;

    void Inicializa();
    void Atualiza_Lista();
    // A click on a column title: sort by it (again: the other way round).
    void GridTitleClick(const QString &Campo);
    void BtLimparClick();
    void BtSalvar_XLSClick();

    // The file name the save dialog returns (empty: cancelled); tests replace it.
    static void Define_Escolha_Arquivo(std::function<QString()> Escolha);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void marca_order(int Coluna);
    int colunaOrdem() const;
    QString direcao() const;
    bool m_limpando = false;
};

extern TFrLogs *FrLogs;
