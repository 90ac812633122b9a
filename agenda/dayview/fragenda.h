#pragma once
// The day view: the slots of one doctor on one day, or the appointments of
// every day that match the search, hosted by the main window and shown
// after every log-in.
//
// The doctor lookup and the calendar are the agenda's doctor and day for
// the whole program (core/shell/agendastate.h): the frame keeps them and the
// agenda state in step both ways.
//
// Commands of later screens (booking, transfer, reserve, receipts,
// printouts) are given to the frame with Define_Acao; a button without its
// command stays disabled.
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class TCheckDocEdit;
namespace ui { class BitBtn; class DataGrid; class DateEdit; class LookupCombo; }

class TFrAgenda : public QWidget
{
    Q_OBJECT
public:
    explicit TFrAgenda(QWidget *parent = nullptr);
    ~TFrAgenda() override;

    // ---- entry points
    // Called by the main window each time it shows the day view.
    void Inicializa();
    // Reloads the notes of the day and, when the refresh is on, the list.
    void Atualiza_Agenda();
    // Generates the shown day of the shown doctor when it has no rows
    // (calendar mode only). Errors go on to the caller.
    void Verifica_Dia();
    // Sets the sort from a clicked column (visual index), then reloads.
    void marca_order(int Coluna);

    // ---- who is logged in and the read-only mode are the session's.
    // The per-computer file of a suffix (column layouts, the doctor's rows):
    // the session's by default, "" without a data folder; tests give their
    // own folder.
    std::function<QString(const QString &Sufixo)> perComputerFile;
    // The main window's users command ("no doctor registered").
    std::function<void()> Abre_Usuarios;
    // Shows the week view ("Visualizar Semana Inteira"); false when it could
    // not. Unset, the week is not reachable and the choice is disabled.
    std::function<bool()> Mostra_Semana;
    // Opens the users form on a doctor (schedule settings), modally.
    std::function<void(int Cod_Medico)> Abre_Configuracao_Horario;

    // ---- commands of later screens
    // Gives the named button (BtInserir, BtAlterar, BtExcluir, BtTransferir,
    // BtComparecer, BtReservar, BtProximo, BtCancelar, BtPaciente,
    // BtGerar_Recibo, BtDias_Atendimento, BtImprimir, BtConfiguracao_Coluna,
    // BtSalvar_XLS, BtImprimir_Consentimento) its command. The grid's
    // double click and Enter click "Abrir"; Delete clicks "Excluir".
    void Define_Acao(const QString &Botao, std::function<void()> Acao);
    bool Tem_Acao(const QString &Botao) const { return m_acoes.contains(Botao); }

    // ---- what commands read
    bool Modo_Calendario() const;
    int Cod_Medico() const;
    QDate Data() const;
    // The current row's appointment key and patient code; -1 / 0 when the list is empty.
    int Cod_Agenda_Atual() const;
    int Cod_Paciente_Atual() const;
    // Appointment keys of the chosen rows.
    QList<int> Cod_Agendas_Selecionados() const;
    bool Tem_Registros() const;
    // The sort expression the reload puts in the order line.
    QString Ordem_Atual() const;
    // The filter the reload puts in the filter line, with its parameters.
    struct Filtro
    {
        QString Texto;
        QHash<QString, QVariant> Parametros;
    };
    Filtro Monta_Filtro() const;

    // ---- components
    ui::DataGrid *grid;
    QWidget *PaObs;
    QPlainTextEdit *MeObs;
    ui::BitBtn *BtObs;
    QLabel *lbtotal;
    QRadioButton *CkCalendario, *CkPesquisa;
    QGroupBox *GbCalendario;
    QCalendarWidget *Calendario;
    ui::BitBtn *BtHoje;
    QGroupBox *gbpesquisa;
    QLineEdit *EdPacientes;
    ui::LookupCombo *EdConvenios;
    ui::DateEdit *EdData1, *EdData2;
    QLineEdit *EdEndereco, *EdFones;
    TCheckDocEdit *EdCpf;
    ui::DateEdit *EdNasc1, *EdNasc2;
    QRadioButton *ckPago_Sim, *ckPago_Nao, *ckPago_Ambos;
    QListWidget *ckExames;
    QCheckBox *CkBranco;
    ui::BitBtn *BtPesquisar, *BtLimpar;
    QGroupBox *GrMedico;
    ui::LookupCombo *EdMedico;
    ui::BitBtn *BtConfiguracao_Horario, *BtDias_Atendimento, *BtGerar_Horarios_Dia;
    QGroupBox *GrMedico2;
    ui::LookupCombo *EdMedico2;
    QGroupBox *GbOpcoes;
    ui::BitBtn *BtInserir, *BtAlterar, *BtExcluir, *BtTransferir, *BtComparecer, *BtReservar, *BtProximo,
        *BtCancelar, *BtPaciente, *BtRenovar_Dia, *BtGerar_Recibo, *BtImprimir, *BtConfiguracao_Coluna, *BtSalvar_XLS;
    QGroupBox *GrConsentimento;
    ui::BitBtn *BtImprimir_Consentimento;
    QRadioButton *CkDia, *CkSemana;
    QSpinBox *EdColuna_order;
    QLineEdit *EdAsc_Desc;
    QStringList LsStorage;
    QStringList lsimpressao;
    bool atualizacao_liberada = false;

    // What the user reads when "Renovar Dia" found the day changed since the
    // list was shown (a booking made, moved, cancelled or deleted at another
    // workstation): nothing was deleted, and the list reloads.
    static const QString Msg_Dia_Alterado;

    // The search marker: put in "Paciente:" so that the first search finds nothing.
    static const QString Marcador;

    // Per-computer file of this frame (Pasta_Dados + computer + suffix).
    QString Arquivo(const QString &Sufixo) const;
    // The grid's columns in the per-computer layout format ("_tamanho.ini").
    void Salva_Colunas(const QString &Arquivo) const;
    bool Carrega_Colunas(const QString &Arquivo);
    // The grid's columns from the chosen-columns file ("_colunas.ini", or the
    // default list without one), each as wide as its display width.
    void Monta_Colunas();

    // ---- handlers (public so the main window and tests reach them)
    void BtPesquisarClick();
    void CalendarioClick();
    void BtHojeClick();
    void Troca_Modo();
    void BtLimparClick();
    void BtObsClick();
    void BtGerar_Horarios_DiaClick();
    void BtRenovar_DiaClick();
    void BtConfiguracao_HorarioClick();
    void EdMedicoChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaTela();
    void aplicaRegras();
    void carregaArmazenamento();
    void estiloTitulos();
    void preencheExames();
    void carregaNotas();
    void mostraModo();

    QHash<QString, std::function<void()>> m_acoes;
    QHash<QString, ui::BitBtn *> m_botoes;
    QList<int> m_ouvintes;  // our listeners on the day list
    bool m_sincronizando = false;
    int m_coluna_titulo = -1;
};

extern TFrAgenda *FrAgenda;
