#pragma once
#include "printing/models/objeto_modelo.h"
#include "platform/db/loadedrow.h"
#include "platform/report/pagelist.h"
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TFrImpressao;
class TObjetoFolha;
class TFVisualizacao;
class ObjectsChangedElsewhere;
namespace ui { class SpeedButton; class SpinEdit; class BitBtn; }

// The print-model designer ("Configuração do Modelo de Impressão"): one model
// at a time on the sheet, the tools that place and edit its objects, and the
// model operations (new, open, save, save as, delete, preview).
class TFConfig_Modelos_Impressao : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfig_Modelos_Impressao(QWidget *parent = nullptr);
    ~TFConfig_Modelos_Impressao() override;

    // ---- the user's side, set once by the main window (tests set them); the
    // logged user is the session's. The shared data folder (with its
    // separator).
    static std::function<QString()> Pasta_Dados;
    // The font dialog (false: cancelled) and the picture-open dialog (empty:
    // cancelled); the real dialogs unless replaced.
    static std::function<bool(report::Font &, QWidget *)> Escolhe_Fonte;
    static std::function<QString(QWidget *)> Escolhe_Figura;

    // ---- model state
    int Cod_Modelo_Aberto = -1;
    QString Nome_Modelo_Aberto;
    bool Modelo_Somente_Leitura = false;

    TFrImpressao *Frimpressao1;

    // ---- toolbar
    ui::SpeedButton *BtNovo, *BtAbrir, *BtSalvar, *BtVisualizar;
    ui::SpeedButton *BtSelecao, *BtTexto, *BtBanco, *BtEspaco, *BtLinha, *BtFigura;
    ui::SpeedButton *BtEsq, *BtMeio, *BtDir, *BtExcluir, *BtSair;
    ui::SpeedButton *Ferramenta_Atual = nullptr;

    // ---- menus
    QMenuBar *Menu;
    QAction *miNovo, *miAbrir, *miSalvar, *miSalvar_Como, *miVisualizar, *miSair;
    QAction *mibanco, *miTexto, *miLinha, *miFigura, *miEsq, *miMeio, *miDir, *miExcluir, *miCopiar, *miColar;

    // ---- panels (one shows: the margins while nothing is selected)
    QStackedWidget *Paineis;
    QWidget *PnMargens, *PnTexto, *PnBanco, *PnLinha, *PnFigura, *PnLaudo;
    ui::SpinEdit *EdMargem_Folha_Esq, *EdMargem_Folha_Sup, *EdMargem_Folha_Dir, *EdMargem_Folha_Inf, *EdVias;
    QRadioButton *rbinteira, *rbmeia;
    ui::SpinEdit *EdX_Texto, *EdY_Texto;
    QLineEdit *EdTexto;
    ui::BitBtn *BtFormata_Texto;
    ui::SpinEdit *EdX_banco, *EdY_banco;
    QComboBox *CbCampo;
    ui::BitBtn *BtFormata_Banco;
    ui::SpinEdit *EdX_Linha, *EdY_Linha, *EdTamanho_Linha;
    ui::SpinEdit *EdX_Figura, *EdY_Figura, *EdTamanho_Figura;
    ui::BitBtn *BtAbrir_Figura;
    ui::SpinEdit *EdX_Laudo, *EdY_Laudo, *EdLargura_Laudo, *EdAltura_Laudo;
    ui::BitBtn *BtFormato_Laudo;
    QLabel *Status;

    // ---- sheet and object handlers
    void BtSelecionarClick(ui::SpeedButton *Botao);
    void Atualiza_Dados_Texto();
    void Atualiza_Dados_Banco();
    void Atualiza_Dados_Linha();
    void Atualiza_Dados_Figura();
    void Atualiza_Dados_Laudo();
    void ajusta_Texto();
    void ajusta_banco();
    void ajusta_linha();
    void ajusta_figura();
    void ajusta_laudo();
    void BtFormata_TextoClick();
    void BtFormata_BancoClick();
    void BtFormato_LaudoClick();
    void BtAbrir_FiguraClick();
    void BtEsqClick();
    void BtMeioClick();
    void BtDirClick();
    void BtExcluirClick();
    void miCopiarClick();
    void miColarClick();
    void EdMargem_Folha_EsqChange();
    void inicializa_editor();
    // The placeholder list ("Campo:"), from the patient, doctor and copy queries.
    void Preenche_Campos();

    // ---- model operations
    void FormShow();
    void BtNovoClick();
    void BtAbrirClick();
    // Each false when nothing was written (cancelled or failed; a failure
    // was shown).
    bool BtSalvarClick();
    bool salva_como();
    bool Salvar(bool Novo);
    void abrir(int Cod_Modelo);
    void nome_status(const QString &Texto);
    TFVisualizacao *BtVisualizarClick();
    void BtSairClick();
    // What closing asks; false when the window is to stay open.
    bool FormClose();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void montaBarra();
    void montaMenus();
    void montaPaineis();
    void mostraPaineis();
    void aplicaFonte(TObjetoFolha *objeto);
    TObjetoFolha *selecionado(TipoObjeto tipo) const;  // the selected object when of that kind
    void preenche(TipoObjeto tipo, const std::function<void(const ObjetoModelo &)> &campos);
    void aplicaPainel(TipoObjeto tipo, const std::function<void(int indice)> &ajusta);
    void alinha(int modo);
    bool focoNaJanela() const;
    // Asks to save unsaved changes; false when the user's act is to stop
    // (the save failed).
    bool perguntaSalvar();

    bool m_mostrado = false;
    bool m_preenchendo = false;  // the panels are being filled, not edited
    bool m_cancelou = false;   // the last save ended in a cancelled name dialog
    // What a refused save leaves: the sheet keeps the user's objects, shows
    // what only another workstation changed, marks what both changed, and
    // says so.
    void mostraRecusa(const ObjectsChangedElsewhere &Recusa);

    // The loaded copies of the object rows the sheet was read from (or last
    // saved to): the only rows a save may write or delete, each only while
    // it holds what was loaded.
    std::vector<db::LoadedRow> m_carregados;
    // The loaded copy of the model's own row (name, margins, copies, sheet
    // size) as the sheet was read from it (or last saved to it): a save
    // writes only what the user changed of it, while it still holds that.
    db::LoadedRow m_modelo;
    // The row's columns as the panels hold them now.
    db::RowValues valoresDoModelo() const;
    // Puts on the panels the columns of the row the copy now holds as
    // stored (changed only on another workstation), and counts them as shown.
    void mostraDoModelo(const QStringList &Colunas);
    // The field of the panels that shows a column of the row (none: the name).
    QWidget *campoDoModelo(const QString &Coluna) const;
};

extern TFConfig_Modelos_Impressao *FConfig_Modelos_Impressao;
// What "Configurar Modelos de Impressão" opens: the designer, created when
// it does not exist, shown modally, destroyed when closed.
void Abre_Designer_Modelos();
