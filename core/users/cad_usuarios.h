#pragma once
// The users form: a user's data and rights ("Usuário") and, for a doctor,
// his weekly schedule template ("Agenda"). The template changes wait on the
// template transaction until the form is confirmed; closing the form drops
// them.
#include "core/family/editdialog.h"
#include "core/family/insere_altera.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class TCheckDocEdit;
namespace ui { class BitBtn; class CalcEdit; class DataGrid; class LookupCombo; class SpinEdit; }

class TFCad_usuarios : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_usuarios(QWidget *parent = nullptr);
    ~TFCad_usuarios() override;

    QTabWidget *PageControl = nullptr;
    QWidget *TsUsuario = nullptr;
    QWidget *TsAgenda = nullptr;

    // "Usuário"
    QRadioButton *RbMedico = nullptr;
    QRadioButton *RbOutro = nullptr;
    QLineEdit *EdNome = nullptr;
    QLineEdit *EdSenha = nullptr;
    QLineEdit *EdConfirma = nullptr;
    QLineEdit *EdCrm = nullptr;
    QLineEdit *EdEspecialidade = nullptr;
    ui::CalcEdit *EdValor = nullptr;
    TCheckDocEdit *EdCpf = nullptr;
    QLineEdit *EdEmail = nullptr;
    QCheckBox *CkAdministrador = nullptr;
    QCheckBox *CkInfo_Adicional = nullptr;
    QCheckBox *CkAgendar = nullptr;

    // "Agenda"
    QComboBox *CbDia = nullptr;
    QComboBox *CbHora_Inicial = nullptr;
    QComboBox *CbMin_Inicial = nullptr;
    QComboBox *CbHora_Final = nullptr;
    QComboBox *CbMin_Final = nullptr;
    ui::SpinEdit *EdIntervalo = nullptr;
    ui::BitBtn *BtInserir_Horario = nullptr;
    ui::BitBtn *BtAlterar_Horario = nullptr;
    ui::BitBtn *BtExcluir_Horario = nullptr;
    ui::BitBtn *BtMais_Informacoes = nullptr;
    ui::DataGrid *GridHorarios = nullptr;
    QPlainTextEdit *EdTexto_Horarios = nullptr;
    QGroupBox *GbExames = nullptr;
    QCheckBox *CkTodos = nullptr;
    QWidget *PaExames = nullptr;
    ui::LookupCombo *EdExame = nullptr;
    ui::BitBtn *BtAdicionar_Exame = nullptr;
    ui::BitBtn *BtAlterar_Exame = nullptr;
    ui::BitBtn *BtExcluir_Exame = nullptr;
    ui::DataGrid *GridExames = nullptr;
    QPlainTextEdit *MeObs = nullptr;

    void Carrega_Campos(bool Externo, bool Limpar_Ao_Mostrar, bool Inserindo, int Codigo_Registro,
                        const QString &Caption) override;

    // The role's rule: doctor-only fields (Tag 1) enabled for a doctor,
    // otherwise disabled and emptied; the "Agenda" tab only for a doctor.
    void Aplica_Funcao();

    // ---- "Agenda" tab
    void Recarrega_Horarios();
    // The current template row into the editors.
    void Mostra_Horario();
    void BtInserir_HorarioClick();
    void BtAlterar_HorarioClick();
    void BtExcluir_HorarioClick();
    void CkTodosClick();
    void Grava_Exame(bool Alterar);
    void BtExcluir_ExameClick();
    void Grava_Obs();
    void BtMais_InformacoesClick();

protected:
    QString Tabela() const override { return QStringLiteral("usuarios"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    void Valores_Padrao() override;
    void Prepara_Exibicao() override;
    QWidget *Primeiro_Campo() const override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString Assunto() const override { return QStringLiteral("Este usuário"); }

private:
    // The user's columns as the fields hold them (the password aside).
    Valores_Registro valores_tela() const;
    // Whether this save takes the administrator right away.
    bool Tira_Administrador();
    void grava_horario(bool Alterar);
    // After a refused alteration of a template row: the stored row beside
    // what was typed, the columns changed at both places marked.
    void mostra_recusa_horario(const db::ChangedElsewhere &Recusa);
    // The current template row as the list shows it becomes the loaded copy.
    void carrega_horario();
    struct Campo_Horario
    {
        QString coluna;
        QWidget *campo;
        QString legenda;
    };
    QList<Campo_Horario> campos_horario() const;
    void recarrega_exames();
    void mostra_painel_exames();
    int horario_atual() const;
    QButtonGroup *m_funcao = nullptr;
    // The template row as the editors were filled from it ("Alterar"
    // writes through it).
    db::LoadedRow m_horario;
    ui::RowBinding m_campos_horario;
};

extern TFCad_usuarios *FCad_usuarios;
TFCad_usuarios *Cria_FCad_usuarios();
