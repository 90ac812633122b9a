#pragma once
// The patient form: loads, validates and saves one patient, by its confirm
// button, by a timer (automatic save) or after the close prompt; marks the
// patient as in use by this workstation while it is open.
//
// What the form loaded is a copy: a save writes only what the user changed
// since (a timed save that finds nothing changed writes nothing), each
// column, page text and value on condition that it still holds what was
// loaded. When another workstation changed the same thing meanwhile nothing
// of the save is written: the user is told, the stored values become the
// loaded ones and show where he changed nothing, and what he typed stays for
// a second, deliberate save.
//
// Rows the form writes for the patient (procedures, reminders, attachments,
// values) wait in DmPacientes->Trans_Exames_Pacientes, private to this form,
// until a save commits them or the close rolls them back. The first save of
// a new patient writes the patient, re-points those rows and commits, all in
// that one transaction; a failure undoes the save's own writes (a savepoint)
// and leaves the pending rows and the open form as they were.
#include "patients/dmpacientes.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/rowbinding.h"
#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;
class TCheckDocEdit;
class TGrade_Valores;
class TPaginas_Info;
class TTimer;
class TFotos_Arquivos;
namespace db { class Transaction; }
namespace ui { class BitBtn; class DataGrid; class DateEdit; class FormStorage; class LookupCombo; class MaskEdit; }

class TFCad_Pacientes : public QDialog
{
    Q_OBJECT
public:
    explicit TFCad_Pacientes(QWidget *parent = nullptr);
    ~TFCad_Pacientes() override;

    // ---- state
    bool Externo = false;
    bool Limpar_Ao_Mostrar = false;
    bool Inserindo = true;
    int Codigo_Registro = 0;
    bool Salvou = false;
    QString Nome, Fones_Antigo, Fone, Celular;  // prefill of a new patient

    // ---- pages
    QTabWidget *Pcontrol = nullptr;
    QWidget *TbDados = nullptr, *TbFotos = nullptr, *TbExames = nullptr, *TbExames_Fisicos_Aux = nullptr;
    // Index of the first additional-information page.
    int Primeira_Pagina_Info = 4;

    // ---- "Dados do Paciente"
    QLineEdit *ednome = nullptr, *edendereco = nullptr, *edbairro = nullptr, *edcidade = nullptr, *EdEstado = nullptr;
    ui::MaskEdit *edcep = nullptr;
    QLineEdit *EdNaturalde = nullptr;
    ui::DateEdit *EdData_Nasc = nullptr;
    QLabel *LbAnos = nullptr;
    QRadioButton *CkMasculino = nullptr, *CkFeminino = nullptr;
    QComboBox *EdCor = nullptr, *EdEstado_Civil = nullptr;
    QLineEdit *EdProfissao = nullptr, *edemail = nullptr, *ednum_registro = nullptr, *edrg = nullptr;
    TCheckDocEdit *edcpf = nullptr;
    QComboBox *EdConvenio = nullptr;
    QLineEdit *EdMatricula_Convenio = nullptr;
    ui::DateEdit *EdValidade = nullptr;
    QLineEdit *EdAcomodacao = nullptr, *EdIndicacao = nullptr, *EdTipo_Sanguineo = nullptr;
    QLabel *lbmedico = nullptr;
    ui::LookupCombo *EdMedico = nullptr;
    QCheckBox *ckLista_Negra = nullptr;
    QLineEdit *EdLista_Negra = nullptr;
    QLineEdit *edfones_antigo = nullptr;
    ui::MaskEdit *EdFone = nullptr, *EdCelular = nullptr;
    QGroupBox *grAntecedentes = nullptr;
    std::array<QCheckBox *, 16> ckAntecedentes{};
    std::array<QLineEdit *, 16> EdAntecedentes{};
    ui::DataGrid *GridExames = nullptr;     // " Procedimentos Realizados "
    ui::DataGrid *GridLembretes = nullptr;  // " Lembretes "
    QCheckBox *Ckmanual = nullptr, *CkAgenda = nullptr;
    // The placement and the two ticks above, kept per computer.
    ui::FormStorage *FormStorage = nullptr;
    ui::BitBtn *btinserir = nullptr, *btalterar = nullptr, *btexcluir = nullptr;  // procedures
    ui::BitBtn *Btinserir_Lembrete = nullptr, *BtExcluir_Lembrete = nullptr;

    // ---- the clinical pages: additional information, laboratory and
    // physical values (patients/info, patients/valores)
    TPaginas_Info *Info = nullptr;
    TGrade_Valores *Laboratoriais = nullptr;
    TGrade_Valores *Fisicos = nullptr;
    // Dialogs of the form open now (the automatic save waits for them).
    int Filhos_Abertos = 0;

    // Reload the procedures and the reminders of the open patient, keeping
    // the row shown.
    void Atualiza_Exames();
    void Atualiza_Lembretes();

    // ---- "Fotos / Arquivos"
    TFotos_Arquivos *Fotos_Arquivos = nullptr;
    // Stores a picture file as a photograph of the open patient (the capture
    // window's still, a chosen file).
    bool adicionar_foto(const QString &Arquivo);

    // ---- buttons and the status panel
    ui::BitBtn *BtReceita = nullptr, *BtConfirmar = nullptr, *BtTexto = nullptr, *BtExames = nullptr,
               *BtVoltar = nullptr, *BtNova_Evolucao = nullptr, *BtFluxograma = nullptr, *BtImprimir = nullptr,
               *BtLaudo_Vorn = nullptr;
    QWidget *PaErro = nullptr;
    QLabel *LbErro = nullptr;
    // What stays said while a refused save left fields, pages or cells in
    // conflict (the automatic save writes everything else meanwhile), with
    // the button that takes what the other workstation stored.
    QWidget *PaConflito = nullptr;
    QLabel *LbConflito = nullptr;
    ui::BitBtn *BtUsar_Gravado = nullptr;

    TTimer *Timer_Salvar = nullptr;
    TTimer *Timer_Retira_Mensagem = nullptr;
    TTimer *Timer_Salvar2 = nullptr;

    // Prepares the form before it is shown modally.
    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro,
                        const QString &Caption, const QString &Nome = QString(), const QString &Fones_Antigo = QString(),
                        const QString &Fone = QString(), const QString &Celular = QString());
    void Limpa_Campos();
    // The save: manual (false, false), automatic (true, false), or after the
    // close prompt (false, true). True when the patient was written.
    bool salvar(bool Automatico, bool Fechar);

    // Some dialog of this form is open over it (the automatic save waits).
    bool Dialogo_Filho_Aberto() const;

    // Something of the patient differs from what the form loaded (or, for a
    // new patient, from the emptied form): a column, a page's text, a value,
    // or a row of the form's pending unit of work.
    bool Alterado();

    // The patient's columns as the form holds them now, by column name.
    db::RowValues Colunas_Form() const;
    TDados_Paciente Dados_Form() const;
    // Shows one column's stored value in its control.
    void Poe_Coluna(const QString &Coluna, const QVariant &Valor);
    // The caption of a column's control, as the user reads it.
    static QString Legenda_Coluna(const QString &Coluna);
    // The control that shows a column.
    QWidget *Controle_Coluna(const QString &Coluna) const;
    // "Usar o gravado lá": wherever a refused save left a conflict, the
    // user takes what is stored there now.
    void Usa_Gravado();

    // ---- what later screens give the form; each button stays disabled
    // (or hidden) while its hook is empty.
    static inline std::function<void(TFCad_Pacientes *)> Abre_Receita;     // "Receita"
    static inline std::function<void(TFCad_Pacientes *)> Abre_Texto;       // "Texto"
    static inline std::function<void(TFCad_Pacientes *)> Abre_Exames;      // "Exames"
    static inline std::function<void(TFCad_Pacientes *)> Abre_Impressao;   // "Imprimir"

public slots:
    void Timer_SalvarTimer();
    void Timer_Retira_MensagemTimer();
    void Timer_Salvar2Timer();
    void BtConfirmarClick();
    // Starts Vorn's report viewer on the selected appointment exam.
    void BtLaudo_VornClick();

public:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void criaDados(QWidget *pagina);
    void Atualiza_Idade();
    void Mostra_Lista_Negra();
    void Recarrega_Listas();
    // After a save: the row lists only, the "Fotos / Arquivos" page as it is.
    void Recarrega_Linhas();
    // The clinical pages and the row buttons (their own files).
    void Cria_Paginas_Clinicas();
    void Carrega_Paginas_Clinicas();
    void Liga_Botoes_Linhas();
    void Atualiza_Botoes_Documentos();
    bool Acesso_Info() const;
    bool Mostra_Erro(bool Automatico, const QString &Manual, const QString &Auto, QWidget *Controle);
    void Fechamento();
    QString Arquivo_Posicao() const;

    // The patient's row as this form loaded it: the stored values (what a
    // conditional write expects to find) and the controls' values right
    // after showing them (what tells a change of the user).
    void Marca_Carregado(const QHash<QString, QVariant> &Banco);
    QVariant Valor_Form(const QString &Coluna) const;
    // A save met a change of another workstation: the stored values show
    // where the user changed nothing; where he did, what he typed stays and
    // the column is in conflict until he decides. False: the patient is gone.
    bool Rebase_Paciente();
    // Marks what is in conflict (columns, pages, cells) and shows or hides
    // the panel that says so.
    void Mostra_Conflitos();
    // The steps of a save: its checks (false: refused, said), its unit of
    // work, and what a refusal of another workstation's change leaves: the
    // copies refreshed (Rebase); then, when nothing is left to decide (the
    // other changed only what this save did not, or the same), the save is
    // made again without a word; otherwise it is said.
    bool Valida_Campos(bool Automatico);
    // In the save's transaction, before anything is written: holds the name,
    // the registration number, the RG and the CPF (patients::holdName,
    // holdValue) and refuses one another patient has (Recusa_Cadastro, with
    // the check's words); a new patient with no number typed takes the next
    // one into Dados.
    void Registra_Unicos(db::Transaction &Tr, bool Novo, TDados_Paciente &Dados);
    // The next number, as a hint in the empty field of a new patient.
    void Dica_Num_Registro();
    // NothingChanged: nothing to decide, the save goes again; otherwise the
    // refusal to tell, with what it says besides the fields in `Avisos`.
    db::RowWrite Rebase(const db::ChangedElsewhere &Recusa, QStringList &Avisos);
    bool Apos_Recusa(bool Automatico, db::RowWrite Recusa, const QStringList &Avisos);
    db::LoadedRow m_carregado;
    // Every field, page and cell of the patient bound to what it loaded.
    ui::RowBinding m_campos;
    void Liga_Campos();

    bool m_travado = false;      // this form holds the in-use mark of Codigo_Registro
    bool m_fechar_sem_pergunta = false;
    bool m_salvando = false;
    bool m_listas_carregadas = false;  // the lists show Codigo_Registro's rows
    db::Query m_autoSaveInterval{nullptr};  // read at each showing, prepared once
};

extern TFCad_Pacientes *FCad_Pacientes;
TFCad_Pacientes *Cria_FCad_Pacientes();

// The patient's in-use mark, which this form sets while it shows him: when
// another workstation has him open, asks whether to go on. True to go on.
// A patient another workstation deleted meanwhile is said so and is false,
// with `Excluido` set, so the caller can reload its list.
bool Pergunta_Paciente_Em_Uso(int Codigo, QWidget *Pai = nullptr, bool *Excluido = nullptr);
