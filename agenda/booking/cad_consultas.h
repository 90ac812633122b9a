#pragma once
// The booking dialog: creates, changes and transfers appointments. Its
// caption "Agendamento"; the confirm button's caption is its mode
// ("Inserir", "Alterar" or "Transferir"). What it writes waits in its own unit
// of work (TAgendamento) until the confirmation; every way out discards the
// rest and clears the in-use marks.
#include "agenda/acoes/escritas_agenda.h"
#include "agenda/booking/agendamento.h"
#include "platform/ui/rowbinding.h"
#include <QDate>
#include <QDialog>
#include <QTime>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
namespace db { class ChangedElsewhere; }
namespace ui { class BitBtn; class CalcEdit; class DataGrid; class DateEdit; class LookupCombo; class MaskEdit; }

// What the patient form gives back to the booking dialog.
struct TRetorno_Paciente
{
    bool Salvou = false;
    int Codigo = 0;  // the patient saved (0: none)
    QString Nome, Fones_Antigo, Fone, Celular;
};

class TFCad_Consultas : public QDialog
{
    Q_OBJECT
public:
    explicit TFCad_Consultas(QWidget *parent = nullptr);
    ~TFCad_Consultas() override;

    // ---- the family's state
    bool Externo = false;
    bool Limpar_Ao_Mostrar = false;
    bool Inserindo = true;
    int Codigo_Registro = -1;
    bool Salvou = false;
    int Situacao_Anterior = 0;
    QString Paciente_Ao_Entrar;
    // The program folder holds "hide_pac.ini": no new-patient button.
    bool Ocultar_Novo_Paciente = false;

    // The unit of work of this opening.
    TAgendamento Agendamento;
    // The patient's fields the dialog writes, bound to his loaded row.
    ui::RowBinding Campos_Paciente;

    // ---- controls (named as the layout names them)
    QComboBox *EdPaciente;
    QLineEdit *EdPaciente_rapido;
    QRadioButton *ckRapido, *ckCompleto;
    ui::BitBtn *BtNovo_Paciente, *BtAltera_Paciente;
    ui::DateEdit *EdData;
    ui::MaskEdit *EdHora, *EdHora_Chegada, *EdFone, *EdCelular;
    QLineEdit *EdFones_Antigo;
    QPlainTextEdit *EdDescricao;
    ui::CalcEdit *EdValor;
    QComboBox *Edconvenio;
    ui::LookupCombo *EdSituacao, *EdForma_Pag, *EdMedico, *EdExame;
    QRadioButton *CkConfirmou_Nao, *CkConfirmou_Sim, *CkPrimeira_Consulta_Sim, *CkPrimeira_Consulta_Nao;
    QRadioButton *ckPago_Sim, *ckPago_Nao;
    ui::DataGrid *grid_historico, *Grid_Exames;
    ui::BitBtn *Btincluir_Exame, *Btalterar_Exame, *BtExcluir_Exame;
    ui::BitBtn *BtConfirmar, *BtVoltar;

    // Prepares the dialog: for a key above 0 loads that appointment and marks
    // it in use; otherwise it is cleared when shown. With Vista (what a list
    // showed of the row) it loads only that row: false, nothing loaded nor
    // marked, when the row no longer holds it.
    bool Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro, int Cod_Medico,
                        const QString &Caption, const agenda::SeenSlot *Vista = nullptr);
    void Limpa_Campos();
    // Every way out: discards what is pending and clears the in-use marks.
    void Fecha();

    // The handlers, callable without a user.
    void BtConfirmarClick();
    void BtVoltarClick() { close(); }
    void Btincluir_ExameClick() { gravaExame(false); }
    void Btalterar_ExameClick() { gravaExame(true); }
    void BtExcluir_ExameClick();
    void BtNovo_PacienteClick();
    void BtAltera_PacienteClick();
    void EdPacienteEnter();
    void EdPacienteExit();
    void ckRapidoClick();
    void ckCompletoClick();
    void EdSituacaoChange();
    void Carrega_Ultimas_Consultas();

    QString Modo() const;
    // A time field's text read strictly: exactly "hh:mm", 00:00 to 23:59;
    // invalid otherwise ("08:3 ", " 8:30", "24:00", "08:60").
    static QTime Hora_Digitada(const QString &Texto);
    // What the user reads when the row the dialog loaded was changed by
    // another workstation before the confirm.
    static const QString Msg_Alterado_Em_Outro;
    // What the user reads when the name typed belongs to a patient another
    // workstation registered meanwhile, who holds other values than those
    // typed here.
    static const QString Msg_Paciente_Diferente;
    // What the user reads when the name typed, no patient chosen in the
    // list, is several patients': at the confirm (nothing booked) and at the
    // open-patient button.
    static const QString Msg_Homonimos;
    static const QString Msg_Homonimos_Abrir;
    // What the user reads when the plan he chose in the list was deleted or
    // merged into another at another workstation before the confirm.
    static const QString Msg_Convenio_Alterado;
    // The first line of what the user reads when Vorn refused the booking
    // (the reason follows, in the program's words).
    static const QString Msg_Falha_Vorn;
    // The first line of what the user reads when the in-use mark could not be
    // cleared on leaving.
    static const QString Msg_Marca_Nao_Retirada;
    // What the user reads when a reconnection lost the exams he had added.
    static const QString Msg_Exames_Perdidos;
    bool Modo_Rapido() const;
    // The drop-down list of a patient or plan combo shows (its own list, or
    // the list that opens while typing).
    static bool Lista_Aberta(const QComboBox *Combo);

    // The patient form (opened modally): Inserindo with the name and phones
    // to prefill, or the code of the patient to open. Unset: no patient form
    // in this program, and the two patient buttons stay hidden.
    static inline std::function<TRetorno_Paciente(bool Inserindo, int Codigo, const QString &Nome,
                                                  const QString &Fones_Antigo, const QString &Fone,
                                                  const QString &Celular)>
        Cadastro_Paciente;

    // The logged user, his booking right, the read-only mode and whether the
    // Vorn link is configured are the session's.

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostraModo();
    void carregaExames();
    void gravaExame(bool Alterar);
    // Runs a change or a delete of a shown exam row; one refused (changed
    // elsewhere) is told and the list reloaded. Whether it was written.
    bool exameGravado(const std::function<void()> &Escrita);
    void corNormal();
    void corListaNegra();
    void preencheFonesDoPaciente(int Cod_Paciente);
    // The patient fields as the dialog shows them now, named as his row's
    // columns, and the field that shows a column.
    db::RowValues camposDoPaciente() const;
    QWidget *campoDoPaciente(const QString &Coluna) const;
    // The patient `Cod_Paciente` (0: none) becomes the one the dialog shows:
    // his row is read now, and what the dialog shows of him is what the
    // user's changes are measured against: every field as it shows now, so
    // what was typed before he was chosen (a plan for this appointment) is
    // never taken as a change of his. The name box knows him by his code.
    void carregaPaciente(int Cod_Paciente);
    // The patient the name box stands for: the row the user chose in its
    // list, the patient the dialog shows while his name is shown, or else
    // the one patient of the name typed; Sem_Paciente when nobody has it,
    // Homonimos when several do (TDmPacientes).
    int pacienteDoNome();
    // Tells that the name is several patients' and opens the name box's
    // list, where each shows what tells him apart.
    void pedeEscolhaDoPaciente(const QString &Mensagem);
    // The plan box as the dialog last filled it: its text then, and whence
    // (the appointment loaded, or the patient m_planoPaciente). Left so, the
    // appointment keeps that plan as it is stored now.
    enum class OrigemPlano { Nenhuma, Agenda, Paciente };
    void planoMostradoDoPaciente(const QString &Antes);
    void planoPreenchido(const QString &Texto, OrigemPlano Origem, int Cod_Paciente = 0);
    // The name the name box was last left with when nobody had it: a
    // patient of it found at the confirm was registered elsewhere since.
    QString m_nomeSemPaciente;
    // The name box's list opens again once the dialog is active again (a
    // message box told why): opened under the message, it closed with it.
    bool m_listaAoAtivar = false;
    void abreListaDePacientes();
    QString m_planoMostrado;
    OrigemPlano m_planoOrigem = OrigemPlano::Nenhuma;
    int m_planoPaciente = 0;
    // After a confirm refused for the patient: shows it and returns the
    // words. Deleted elsewhere, he is let go (esquecePaciente). Changed
    // elsewhere, each field changed only there shows what is stored, and
    // each changed at both places keeps what the user typed, marked with what
    // is stored beside it (the next confirm writes it on purpose). A patient
    // the dialog never showed (found by the name typed) becomes the one it
    // shows, each field where he holds another value showing his.
    QString mostraRecusaDoPaciente(const db::ChangedElsewhere &Recusa);
    // After a confirm refused because the patient shown was deleted: he is
    // no longer the dialog's. The fields that still show his values as
    // loaded are emptied (what the user typed stays), and the name is looked
    // up again when the user leaves the name box, or at the next confirm.
    void esquecePaciente();
    double valorDoMedico() const;
    int medicoDaAgenda() const;
    void enviaVorn(int Cod_Paciente);
    bool valida();
    void carregaPacientes();
    void carregaConvenios();
    // The keyboard of the patient and plan combos, and of the other fields.
    void focoDigitacao(QComboBox *Combo, QEvent *Event);
    bool teclaCampo(QWidget *Campo, QKeyEvent *Event);
    bool m_aberto = false;
    // Books a new or a free (or reserved) slot from the agenda: the booking
    // right is read again at the confirm, and the refresh closes the dialog
    // once the user lost it.
    bool m_agenda_livre = false;
    // The date and times read by the last valida().
    QDate m_data;
    QTime m_hora, m_chegada;
    // The exam list as last shown, and the connection it was read on.
    int m_exames = 0;
    unsigned m_geracao = 0;
};

// The one booking dialog of the program, created on first use.
extern TFCad_Consultas *FCad_Consultas;
TFCad_Consultas *Cria_FCad_Consultas();

// ---- what the day and week views call
// "Novo": needs the booking right; nothing when the dialog already shows.
void Consultas_Novo(int Cod_Medico);
// Each acts on the listed row as the user saw it (Linha): a row changed by
// another workstation since is refused with its reason and true is returned,
// so the caller's list reloads.
//
// "Abrir" (and the double click): a free slot needs the booking right; an
// appointment in use elsewhere asks first. Semana: the week view's opening,
// which checked the right itself and opens a reserved slot after a question.
bool Consultas_Abrir(const agenda::Linha_Agenda &Linha, bool Semana = false);
// "Tranferir": the dialog stays on top, modeless, while the user picks the
// target slot in the day view.
bool Consultas_Transferir(const agenda::Linha_Agenda &Linha);
// The day list's double click: with a transfer in progress, the clicked
// slot's time, date and doctor go into the dialog; otherwise "Abrir".
bool Consultas_Duplo_Clique(const agenda::Linha_Agenda &Linha);
