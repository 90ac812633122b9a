/*
 * Edits the single settings row: two ticks separate patients and their additional information by
 * doctor, and two intervals in seconds each pair a tick with a label and spin box. The constructor
 * binds the four fields to their columns through m_campos. Each non-spontaneous show loads the
 * first row of DmOpcoes->Qy_Lista into m_carregado and from it into the fields. Confirmar writes
 * through that loaded copy, so a show must come first; it saves through DmOpcoes and applies the
 * saved values to the session and the main window.
 */
#include "core/users/opcoes.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/users/dmopcoes.h"
#include "core/futil/futil.h"
#include "core/shell/principal.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/spinedit.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

TFOpcoes *FOpcoes = nullptr;

TFOpcoes *Cria_FOpcoes()
{
    return Cria_Forma_Unica(FOpcoes);
}

TFOpcoes::TFOpcoes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOpcoes"));
    // Marks the dialog with the right it needs, "ADMINISTRADOR", under the property name direitos
    // uses.
    setProperty(direitos::Propriedade_Necessario, QStringLiteral("ADMINISTRADOR"));
    setWindowTitle(QStringLiteral("Configurações"));
    resize(512, 188);
    auto *layout = new QVBoxLayout(this);
    auto caixa = [this, layout](const char *nome, const QString &texto) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(QString::fromLatin1(nome));
        layout->addWidget(c);
        return c;
    };
    CkSepara_Paciente = caixa("CkSepara_Paciente", QStringLiteral(
        "Separar pacientes por médico. Desta forma cada médico possui o seu cadastro de pacientes"));
    ckSepara_info_adicional = caixa("ckSepara_info_adicional", QStringLiteral(
        "Separar as informações adicionais dos pacientes por médico. "));
    // Builds one row: the tick takes the stretch, and the label and spin box sit at its right; the
    // spin box's range starts at 0.
    auto intervalo = [this, layout](QCheckBox *&ck, QLabel *&lb, ui::SpinEdit *&ed, const char *ckNome,
                                    const QString &texto, const char *lbNome, const char *edNome) {
        auto *linha = new QHBoxLayout;
        ck = new QCheckBox(texto, this);
        ck->setObjectName(QString::fromLatin1(ckNome));
        lb = new QLabel(QStringLiteral("Intervalo (segundos) :"), this);
        lb->setObjectName(QString::fromLatin1(lbNome));
        ed = new ui::SpinEdit(this);
        ed->setObjectName(QString::fromLatin1(edNome));
        ed->setMinValue(0);
        ed->setMaxValue(100000020);
        linha->addWidget(ck, 1);
        linha->addWidget(lb);
        linha->addWidget(ed);
        layout->addLayout(linha);
    };
    intervalo(CkAtualizar, LbTempo, EdTempo, "CkAtualizar", QStringLiteral("Atualizar Automáticamente as Listagens"),
              "LbTempo", "EdTempo");
    intervalo(CkSalvar_Paciente, LbTempo2, EdTempo2, "CkSalvar_Paciente",
              QStringLiteral("Salvar automaticamente dados do paciente aberto"), "LbTempo2", "EdTempo2");
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btconfirmar = new ui::BitBtn(QStringLiteral("Confirmar"), this);
    btconfirmar->setObjectName(QStringLiteral("btconfirmar"));
    ui::setTag(btconfirmar, 2);
    btconfirmar->setAutoDefault(false);
    btvoltar = new ui::BitBtn(QStringLiteral("Voltar"), this);
    btvoltar->setObjectName(QStringLiteral("btvoltar"));
    btvoltar->setAutoDefault(false);
    botoes->addWidget(btconfirmar);
    botoes->addWidget(btvoltar);
    layout->addLayout(botoes);

    // Connected to clicked, which fires only on user clicks; when mostra ticks a box, it calls the
    // same handler itself.
    connect(CkAtualizar, &QCheckBox::clicked, this, ui::guarded(this, &TFOpcoes::CkAtualizarClick));
    connect(CkSalvar_Paciente, &QCheckBox::clicked, this, ui::guarded(this, &TFOpcoes::CkSalvar_PacienteClick));
    // Binds each column that campos lists. value reads the widget, put goes through mostra so an
    // interval also sets its tick, and text renders a stored value for the marks, e.g. "S" as a
    // ticked box and 30 as "30".
    for (const Campo &c : campos()) {
        ui::RowBinding::Field f{&m_carregado, c.coluna, c.legenda, c.campo};
        const QString coluna = c.coluna;
        // Two of the four listed fields are checkboxes and two are spin boxes, so exactly one cast
        // here is non-null.
        auto *caixa = qobject_cast<QCheckBox *>(c.campo);
        auto *tempo = qobject_cast<ui::SpinEdit *>(c.campo);
        // As the copy holds the column: "S"/"N" for a tick, seconds for a time.
        f.value = [caixa, tempo]() -> QVariant {
            return caixa ? QVariant(TFUtil::BoolToStr(caixa->isChecked())) : QVariant(tempo->asInteger());
        };
        f.put = [this, coluna](const QVariant &v) { mostra(coluna, v); };
        f.text = [caixa](const QVariant &v) {
            return caixa ? ui::fieldText(caixa, v.toString() == QLatin1String("S")) : QString::number(v.toInt());
        };
        m_campos.bind(f);
    }
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFOpcoes::btconfirmarClick));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFOpcoes::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Only shows the application starts itself reload the fields; a spontaneous one from the
        // window system keeps what was typed.
        if (!event->spontaneous())
            FormShow();
    });
}

void TFOpcoes::FormShow()
{
    FUtil->SQL_Open_Combos(QStringLiteral("opcoes"));
    db::Query &op = DmOpcoes->Qy_Lista;
    if (!op.active())
        FUtil->Reabre_Query(&op);
    op.first();
    m_carregado = TDmOpcoes::Carrega_Configuracoes(op);
    // Goes through mostra rather than the binding, so each interval also ticks or unticks its box
    // and enables or disables its field.
    for (const Campo &c : campos())
        mostra(c.coluna, m_carregado.current(c.coluna));
    m_campos.showMarks();
    FUtil->Carrega_Local_Config(this);
}

QList<TFOpcoes::Campo> TFOpcoes::campos() const
{
    return {{QStringLiteral("SEPARAR_PACIENTES"), CkSepara_Paciente, QStringLiteral("Separar pacientes por médico")},
            {QStringLiteral("SEPARAR_INFO_ADICIONAL"), ckSepara_info_adicional,
             QStringLiteral("Separar as informações adicionais dos pacientes por médico")},
            {QStringLiteral("TEMPO_ATUALIZACAO"), EdTempo, CkAtualizar->text()},
            {QStringLiteral("TEMPO_SALVAR_PACIENTE"), EdTempo2, CkSalvar_Paciente->text()}};
}

// Any column other than the first three lands in the save-interval branch. Example:
// TEMPO_ATUALIZACAO 45 sets the spin to 45, ticks CkAtualizar and enables its label and spin; 0
// sets 0, unticks the box and disables them.
void TFOpcoes::mostra(const QString &Coluna, const QVariant &Valor)
{
    if (Coluna == QLatin1String("SEPARAR_PACIENTES")) {
        CkSepara_Paciente->setChecked(Valor.toString() == QLatin1String("S"));
    } else if (Coluna == QLatin1String("SEPARAR_INFO_ADICIONAL")) {
        ckSepara_info_adicional->setChecked(Valor.toString() == QLatin1String("S"));
    } else if (Coluna == QLatin1String("TEMPO_ATUALIZACAO")) {
        // The value is set before the click handler runs, because an unticked box zeroes its spin.
        EdTempo->setValue(Valor.toInt());
        CkAtualizar->setChecked(Valor.toInt() != 0);
        CkAtualizarClick();
    } else {
        EdTempo2->setValue(Valor.toInt());
        CkSalvar_Paciente->setChecked(Valor.toInt() != 0);
        CkSalvar_PacienteClick();
    }
}

void TFOpcoes::mostra_recusa(const db::ChangedElsewhere &Recusa)
{
    // Changed only there: the stored value; changed only here: as typed;
    // changed at both: as typed, marked beside what is stored there.
    m_campos.showRefreshed();
    m_campos.tellRefusal(Recusa.kind(), QString(), this);
}

namespace {
// Keeps a tick and its interval in step: unticked, the label and spin are disabled and the spin is
// reset to 0. The saved interval is therefore 0 whenever the box is off, and Confirmar turns that
// into a stopped timer.
void regraCaixa(QCheckBox *ck, QLabel *lb, ui::SpinEdit *ed)
{
    ed->setEnabled(ck->isChecked());
    lb->setEnabled(ck->isChecked());
    if (!ck->isChecked())
        ed->setValue(0);
}
} // namespace

void TFOpcoes::CkAtualizarClick() { regraCaixa(CkAtualizar, LbTempo, EdTempo); }
void TFOpcoes::CkSalvar_PacienteClick() { regraCaixa(CkSalvar_Paciente, LbTempo2, EdTempo2); }

void TFOpcoes::btconfirmarClick()
{
    if (!btconfirmar->isEnabled())
        return;
    if (ui::Messages::show(QStringLiteral("Você realmente deseja alterar as configurações?"), ui::MsgType::Warning,
                           ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;
    // The right as the user's row says now: another workstation may have
    // taken it since the form was shown.
    if (session().Usuario_Logado.logged() && !direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        // Reached only when someone is logged in and lacks the right now; with nobody logged in,
        // the right is not checked. The dialog then closes unsaved.
        ui::Messages::information(direitos::Mensagem_Sem_Acesso(), this);
        reject();
        return;
    }
    TDmOpcoes::Configuracoes c;
    c.Tempo_Salvar_Paciente = EdTempo2->asInteger();
    c.Tempo_Atualizacao = EdTempo->asInteger();
    c.Separar_Info_Adicional = ckSepara_info_adicional->isChecked();
    c.Separar_Pacientes = CkSepara_Paciente->isChecked();
    // What is stored now (another workstation may have changed it since the
    // form was shown). Only a box this user unticked unlinks the patients: one
    // left as shown writes nothing and keeps what is stored.
    FUtil->Reabre_Query(&DmOpcoes->Qy_Lista);
    // Read from the row just reread, not from the copy. Example: the box was shown ticked, is
    // still stored ticked, and this user unticked it, so the question is asked; a No returns with
    // nothing written and the dialog still open.
    const bool separava = DmOpcoes->Qy_Lista.field(QStringLiteral("SEPARAR_PACIENTES")).asString() == QLatin1String("S");
    m_carregado.setCurrent(QStringLiteral("SEPARAR_PACIENTES"), TFUtil::BoolToStr(c.Separar_Pacientes));
    if (separava && !c.Separar_Pacientes && m_carregado.isChanged(QStringLiteral("SEPARAR_PACIENTES")) &&
        ui::Messages::show(QStringLiteral("Esta operação irá desvincular os pacientes de seus respectivos médicos. "
                                          "Você realmente deseja continuar?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;

    // One transaction; an error reaches the application's handler with nothing written.
    try {
        // The returned settings replace the typed ones, so the session and the timer below get
        // what was saved.
        c = DmOpcoes->Salva_Configuracoes(c, m_carregado);
    } catch (const db::ChangedElsewhere &recusa) {
        // A row changed elsewhere leaves the dialog open with the fields refreshed and marked;
        // nothing is applied.
        mostra_recusa(recusa);
        return;
    }
    m_campos.showMarks();
    FUtil->SQL_Open_Combos(QStringLiteral("opcoes"));

    // Without a main window the settings are stored, but neither the timer nor the session
    // changes.
    if (FPrincipal) {
        FPrincipal->Timer_Atualizacao_Automatica->setIntervalSeconds(c.Tempo_Atualizacao);
        // An interval of 0 disables the automatic refresh; any other value sets it in seconds and
        // enables it.
        FPrincipal->Timer_Atualizacao_Automatica->setEnabled(c.Tempo_Atualizacao != 0);
        session().Opcao_Separar_Pacientes = c.Separar_Pacientes;
        session().Opcao_Separar_Info_Adicional = c.Separar_Info_Adicional;
        FPrincipal->btagendaClick();
    }
    accept();
}
