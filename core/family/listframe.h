#pragma once
// The list frame of the catalogue family: a searchable list of one table's
// records hosted by the main window, with "Novo", "Abrir" and "Excluir".
//
// A member adds its search fields and buttons, names its list query, key and
// name columns, builds its filter (typed text only as bound parameters) and
// gives its edit dialog; the reload, the keys, the type-ahead and the delete
// flow are the same for all.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class TFCad_Base;

namespace db { class Query; }
namespace ui { class BitBtn; class DataGrid; }

class TFrLista : public QWidget
{
    Q_OBJECT
public:
    explicit TFrLista(QWidget *parent = nullptr);
    ~TFrLista() override;

    // Binds the list query, reloads it and focuses the grid; the main
    // window calls it each time it shows the frame.
    virtual void Inicializa();
    // Rebuilds the filter from the search fields and reloads the list.
    virtual void Atualiza_Lista();

    // The filter of a reload: the text of the filter line and the values of
    // the parameters it names.
    struct Filtro
    {
        QString Texto;
        QHash<QString, QVariant> Parametros;
        // The order line of this reload; empty: the member's Ordem(). A
        // member whose list can be read in the order of an index for some
        // searches and is better sorted for others says so per search.
        QString Ordem;
    };

    QGroupBox *GbPesquisa = nullptr;
    QGroupBox *GbOpcoes = nullptr;
    QGroupBox *GbListagem = nullptr;
    ui::BitBtn *BtPesquisar = nullptr;
    ui::BitBtn *BtLimpar = nullptr;
    ui::BitBtn *btinserir = nullptr;
    ui::BitBtn *BtAlterar = nullptr;
    ui::BitBtn *BtExcluir = nullptr;
    QWidget *PaListagem = nullptr;
    QFrame *ShBordaTop = nullptr;
    QFrame *ShBordaBottom = nullptr;
    QFrame *ShBordaRight = nullptr;
    QFrame *ShBordaLeft = nullptr;
    QProgressBar *Busca = nullptr;
    QPlainTextEdit *EdTexto = nullptr;
    ui::DataGrid *grid = nullptr;
    QLabel *lbtotal = nullptr;
    QTimer *Timer_Grid = nullptr;

    db::Query *Qy_Lista_Frame = nullptr;
    QString Busca_Incremental;

    // The list has rows.
    bool Tem_Registros() const;
    // Key of the current row, -1 when none.
    int Codigo_Atual() const;

public slots:
    void BtPesquisarClick();
    void BtLimparClick();
    void btinserirClick();
    void BtAlterarClick();
    void BtExcluirClick();
    // The type-ahead timer's tick: the typed prefix ends.
    void Timer_GridTimer();

protected:
    // ---- what a member says
    virtual db::Query *Query_Lista() const = 0;
    virtual QString Tabela() const = 0;
    virtual QString Campo_Chave() const = 0;
    // The column the type-ahead searches.
    virtual QString Campo_Nome() const { return QStringLiteral("nome"); }
    virtual Filtro Monta_Filtro() = 0;
    virtual QString Ordem() const { return QStringLiteral("order by nome"); }
    virtual int Linha_Filtro() const { return 2; }
    virtual int Linha_Ordem() const { return 3; }
    // The line that holds the select list alone, which the total's count
    // does without; -1: the count reads the whole statement.
    virtual int Linha_Colunas() const { return -1; }
    // A list that can be long: its total, when the rows go past the first
    // screen, is counted after that screen is shown rather than before.
    virtual bool Total_Depois() const { return false; }
    // The member's edit dialog, created on first use; none: no dialog.
    virtual TFCad_Base *Dialogo() = 0;
    // Refusals before the delete question, each through FUtil->Alerta.
    virtual bool Recusa_Exclusao(int Codigo) { return false; }
    // Refusals before a record is opened for alteration, the same way.
    virtual bool Recusa_Alteracao(int Codigo) { return false; }
    // After the delete question: asks about and deletes the dependent rows
    // with SQL_Del_Lixo without commit on Trans_Up; false stops (and must
    // leave nothing pending).
    virtual bool Exclui_Dependentes(int Codigo) { return true; }

    // ---- building blocks for members
    // A search field (Tag 0) with its label, in the search group.
    QLineEdit *Adiciona_Campo_Pesquisa(const QString &Rotulo, const QString &Nome, bool Maiusculo);
    // A button in the options group, after the family's three.
    ui::BitBtn *Adiciona_Botao(const QString &Texto, const QString &Nome, bool Altera_Dados);
    void Registra_Campo_Pesquisa(QWidget *Campo);

    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void setVisible(bool visible) override;

private:
    // The options go under the search when both side by side would not fit
    // the room the main window gives the frame (it would grow past its size).
    void arrumaOpcoes();

    void Tecla_Grid(const QString &Texto);
    // The total of the reload numbered Recarga, unless another came since.
    void Conta_Total(int Recarga);

    QHBoxLayout *m_campos = nullptr;
    QHBoxLayout *m_botoes = nullptr;
    QHBoxLayout *m_topo = nullptr;
    int m_recargas = 0;
};
