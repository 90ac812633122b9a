/*
 * Builds the two dialogs that add or alter one row of a patient: a procedure (exam, date, doctor,
 * notes, billed) and a reminder (date, doctor, reason). Both derive from TFPaciente_Filho, whose
 * Carrega_Campos reads the row on the patients' exams transaction and keeps it as the loaded copy.
 * Each subclass fills its fields in Preenche_Campos, checks them in Valida and passes them to a
 * DmPacientes call in Grava. Each dialog exists once at a time in its global pointer, which its
 * destructor clears.
 */
#include "patients/procedimentos/procedimentos.h"
#include "core/session/sessao.h"
#include "clinical/cad_exames.h"
#include "clinical/dmexames.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/users/dmusuarios.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

TFProcedimentos *FProcedimentos = nullptr;
TFProcedimentos *Cria_FProcedimentos() { return Cria_Forma_Unica(FProcedimentos); }
TFCad_Lembretes_Pacientes *FCad_Lembretes_Pacientes = nullptr;
TFCad_Lembretes_Pacientes *Cria_FCad_Lembretes_Pacientes() { return Cria_Forma_Unica(FCad_Lembretes_Pacientes); }

namespace {

// Wraps the area in a borderless vertical layout that holds one titled group box, and returns that
// box's grid for the fields.
QGridLayout *grupo(QWidget *area, const char *titulo)
{
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QString::fromUtf8(titulo), area);
    v->addWidget(g);
    return new QGridLayout(g);
}

void campo(QGridLayout *g, int linha, const char *rotulo, QWidget *w)
{
    // Column 0 holds the label and column 1 the field; the label is made the field's buddy.
    auto *l = new QLabel(QString::fromUtf8(rotulo), w->parentWidget());
    l->setBuddy(w);
    g->addWidget(l, linha, 0);
    g->addWidget(w, linha, 1);
}

ui::LookupCombo *medicos(QWidget *pai)
{
    auto *m = new ui::LookupCombo(pai);
    m->setObjectName(QStringLiteral("EdMedico"));
    // Without DmUsuarios the combo has no list of doctors to pick from.
    if (DmUsuarios)
        m->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    return m;
}

ui::DateEdit *campoData(QWidget *pai)
{
    auto *d = new ui::DateEdit(pai);
    d->setObjectName(QStringLiteral("EdData"));
    return d;
}

} // namespace

TFPaciente_Filho::TFPaciente_Filho(QWidget *parent) : TFCad_Base(parent)
{
    btconfirmar->setObjectName(QStringLiteral("BtConfirmar"));
    btvoltar->setObjectName(QStringLiteral("BtVoltar"));
}

void TFPaciente_Filho::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                      int Cod_Paciente_, const QString &Caption)
{
    Cod_Paciente = Cod_Paciente_;
    // The row is read on the form's own unit of work, so its rows not saved
    // yet are found too; the family's load reads on the shared read
    // transaction, which cannot see them. The fields are filled first: the
    // family's load then takes them as shown, and the row read here becomes
    // the loaded copy an alteration writes through.
    db::LoadedRow carregado(Tabela(), {});
    // A code of zero or below reads nothing, so the loaded copy stays empty, as for an insert.
    if (Codigo_Registro_ > 0) {
        db::Query *registro = FUtil->SQL_Open_Registro(Tabela(), Codigo_Registro_, &DmPacientes->Trans_Exames_Pacientes);
        Preenche_Campos(*registro);
        if (!registro->isEmpty())
            carregado.loadFrom(*registro);
    }
    // The base gets -1, so it reads no row of its own. Codigo_Registro and Registro_Carregado are
    // set only after it returns, so they hold the values read here.
    TFCad_Base::Carrega_Campos(Externo_, Limpar_Ao_Mostrar_, Inserindo_, -1, Caption);
    Codigo_Registro = Codigo_Registro_;
    Registro_Carregado = carregado;
}

void TFPaciente_Filho::Depois_De_Gravar(bool Inseriu)
{
    // After an insert in a dialog that is not external, the fields are cleared for another entry
    // and the dialog stays open. Every other save closes it with accept.
    if (Inseriu && !Externo)
        Limpa_Campos();
    else
        accept();
}

// ---------------------------------------------------------------- procedures

TFProcedimentos::TFProcedimentos(QWidget *parent) : TFPaciente_Filho(parent)
{
    setObjectName(QStringLiteral("FProcedimentos"));
    setWindowTitle(QStringLiteral("Procedimentos Realizados"));
    QGridLayout *g = grupo(Area_Campos, " Dados do Procedimento ");
    QWidget *pai = g->parentWidget();
    auto *linhaExame = new QWidget(pai);
    auto *h = new QHBoxLayout(linhaExame);
    h->setContentsMargins(0, 0, 0, 0);
    EdExame = new ui::LookupCombo(linhaExame);
    EdExame->setObjectName(QStringLiteral("EdExame"));
    if (DmExames)
        EdExame->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    btnovo = new ui::BitBtn(QStringLiteral("..."), linhaExame);
    btnovo->setObjectName(QStringLiteral("btnovo"));
    ui::setTag(btnovo, 2);
    ui::setHint(btnovo, QStringLiteral("Insere Novo Exame"));
    btnovo->setToolTip(QStringLiteral("Insere Novo Exame"));
    btnovo->setAutoDefault(false);
    h->addWidget(EdExame, 1);
    h->addWidget(btnovo);
    campo(g, 0, "Exame:", linhaExame);
    EdData = campoData(pai);
    campo(g, 1, "Data:", EdData);
    EdObs = new QPlainTextEdit(pai);
    EdObs->setObjectName(QStringLiteral("EdObs"));
    campo(g, 2, "Obs:", EdObs);
    EdMedico = medicos(pai);
    campo(g, 3, "Médico:", EdMedico);
    auto *fat = new QWidget(pai);
    auto *fh = new QHBoxLayout(fat);
    fh->setContentsMargins(0, 0, 0, 0);
    ckSim = new QRadioButton(QStringLiteral("Sim"), fat);
    ckSim->setObjectName(QStringLiteral("ckSim"));
    ckNao = new QRadioButton(QStringLiteral("Não"), fat);
    ckNao->setObjectName(QStringLiteral("ckNao"));
    fh->addWidget(ckSim);
    fh->addWidget(ckNao);
    fh->addStretch(1);
    campo(g, 4, "Faturado:", fat);
    connect(btnovo, &QPushButton::clicked, this, ui::guarded([this] { btnovoClick(); }));
    resize(460, 340);
}

TFProcedimentos::~TFProcedimentos()
{
    // Clears the global only when it points to this dialog, so a newer instance is never dropped.
    if (FProcedimentos == this)
        FProcedimentos = nullptr;
}

QWidget *TFProcedimentos::Primeiro_Campo() const { return EdExame; }

void TFProcedimentos::Valores_Padrao()
{
    // A cleared procedure starts as a new row, marked as not billed.
    Codigo_Registro = 0;
    ckNao->setChecked(true);
}

void TFProcedimentos::Preenche_Campos(db::Query &r)
{
    EdExame->setKeyValue(r.field(QStringLiteral("COD_EXAME")).asInteger());
    EdMedico->setKeyValue(r.field(QStringLiteral("COD_MEDICO")).asInteger());
    EdData->setDate(r.field(QStringLiteral("DATA")).asDate());  // none: empty
    EdObs->setPlainText(r.field(QStringLiteral("OBS")).asString());
    const QString f = r.field(QStringLiteral("FATURADO")).asString();
    // A FATURADO value other than S or N leaves both radio buttons as they were.
    if (f == QLatin1String("S"))
        ckSim->setChecked(true);
    else if (f == QLatin1String("N"))
        ckNao->setChecked(true);
}

void TFProcedimentos::btnovoClick()
{
    // Inserts a new exam in its own dialog; when that dialog saves, the new exam becomes this
    // procedure's exam.
    TFCad_Exames *d = Cria_FCad_Exames();
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(d);
    if (d->Salvou)
        EdExame->setKeyValue(d->Codigo_Registro);
}

bool TFProcedimentos::Valida()
{
    // Validation stops at the first failure. The exam's text must not be blank, and then
    // Valida_Data_Hora must not report the date as invalid.
    if (FUtil->Alerta(EdExame->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar o exame."),
                      ui::MsgType::Information, EdExame))
        return false;
    return !FUtil->Valida_Data_Hora(true, false, false, EdData->text(), QStringLiteral("Data inválida."),
                                    ui::MsgType::Information, EdData);
}

int TFProcedimentos::Grava()
{
    // Passes !Externo and !Inserindo as flags. The doctor goes as -1 when none is picked, the date
    // at the start of its day, and billing as S or N. The loaded row is passed only when altering,
    // so an insert carries no loaded copy.
    return DmPacientes->Insere_Altera_Exame(!Externo, false, !Inserindo, Codigo_Registro, paciente(),
                                            EdExame->keyValue().toInt(),
                                            EdMedico->hasValue() ? EdMedico->keyValue().toInt() : -1,
                                            EdData->date().startOfDay(), ckSim->isChecked() ? QStringLiteral("S")
                                                                                            : QStringLiteral("N"),
                                            EdObs->toPlainText(), Inserindo ? nullptr : &Registro_Carregado);
}

// ---------------------------------------------------------------- reminders

TFCad_Lembretes_Pacientes::TFCad_Lembretes_Pacientes(QWidget *parent) : TFPaciente_Filho(parent)
{
    setObjectName(QStringLiteral("FCad_Lembretes_Pacientes"));
    setWindowTitle(QStringLiteral("Lembrete Paciente"));
    QGridLayout *g = grupo(Area_Campos, " Dados do Lembrete ");
    QWidget *pai = g->parentWidget();
    EdData = campoData(pai);
    campo(g, 0, "Lembrar em:", EdData);
    LbMeses = new QLabel(QStringLiteral("Meses:"), pai);
    LbMeses->setObjectName(QStringLiteral("LbMeses"));
    EdMeses = new QSpinBox(pai);
    EdMeses->setObjectName(QStringLiteral("EdMeses"));
    // Accepts any int, negatives included: a negative count of months sets a date in the past.
    EdMeses->setRange(INT_MIN, INT_MAX);
    g->addWidget(LbMeses, 0, 2);
    g->addWidget(EdMeses, 0, 3);
    EdMedico = medicos(pai);
    campo(g, 1, "Médico:", EdMedico);
    EdMotivo = new QLineEdit(pai);
    EdMotivo->setObjectName(QStringLiteral("EdMotivo"));
    EdMotivo->setMaxLength(200);
    Maiusculas(EdMotivo);
    campo(g, 2, "Motivo:", EdMotivo);
    // Adding the reason again moves it to span columns 1 to 3, under the date and the Meses box.
    g->addWidget(EdMotivo, 2, 1, 1, 3);
    // Each change of Meses sets the date counted from today. For example, 2 chosen on 31 December
    // gives the last day of February.
    connect(EdMeses, qOverload<int>(&QSpinBox::valueChanged), this, ui::guarded([this](int meses) {
        // Calendar months: the day is clipped to the month's end.
        EdData->setDate(QDate::currentDate().addMonths(meses));
    }));
    resize(520, 200);
}

TFCad_Lembretes_Pacientes::~TFCad_Lembretes_Pacientes()
{
    if (FCad_Lembretes_Pacientes == this)
        FCad_Lembretes_Pacientes = nullptr;
}

QWidget *TFCad_Lembretes_Pacientes::Primeiro_Campo() const { return EdData; }

void TFCad_Lembretes_Pacientes::Prepara_Exibicao()
{
    // Meses shows only while inserting.
    LbMeses->setVisible(Inserindo);
    EdMeses->setVisible(Inserindo);
}

void TFCad_Lembretes_Pacientes::Valores_Padrao()
{
    Codigo_Registro = 0;
    // Clearing "Meses:" moved the date; a cleared dialog has none.
    EdData->clear();
    // The doctor defaults to the logged user only when someone is logged in.
    if (session().Usuario_Logado.logged())
        EdMedico->setKeyValue(session().Usuario_Logado.Cod);
}

void TFCad_Lembretes_Pacientes::Preenche_Campos(db::Query &r)
{
    EdMedico->setKeyValue(r.field(QStringLiteral("COD_MEDICO")).asInteger());
    EdData->setDate(r.field(QStringLiteral("DATA")).asDate());  // none: empty
    EdMotivo->setText(r.field(QStringLiteral("MOTIVO")).asString());
}

bool TFCad_Lembretes_Pacientes::Valida()
{
    // A doctor must be picked, and the date must pass the same check as a procedure's date.
    if (FUtil->Alerta(EdMedico->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar o médico."),
                      ui::MsgType::Information, EdMedico))
        return false;
    return !FUtil->Valida_Data_Hora(true, false, false, EdData->text(), QStringLiteral("Data inválida."),
                                    ui::MsgType::Information, EdData);
}

int TFCad_Lembretes_Pacientes::Grava()
{
    // The reminder's date is passed without a time, unlike a procedure's.
    return DmPacientes->Insere_Altera_Lembrete(!Externo, false, !Inserindo, Codigo_Registro, paciente(),
                                               EdMedico->keyValue().toInt(), EdData->date(), EdMotivo->text(),
                                               Inserindo ? nullptr : &Registro_Carregado);
}
