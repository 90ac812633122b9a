/*
 * A user registration form with two tabs: the user's own data and, for a doctor, the agenda
 * template rows. The constructor builds every widget and binds the six schedule editors to
 * m_horario. Carrega_Campos and Valores_Padrao prepare the form for editing or inserting, and both
 * end by reloading the template list for Codigo_Registro. Valida and then Grava write the user
 * through DmUsuarios. Template rows edited on the Agenda tab are written through the shared
 * Horarios_Medico module and its transaction; Grava commits or rolls that transaction back with
 * the user, and done drops whatever is still pending.
 */
#include "core/users/cad_usuarios.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "core/users/horarios_medico.h"
#include "core/controls/checkdocedit.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/crypto/password.h"
#include "platform/os/quietly.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/spinedit.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The agenda-template module shared with the rest of the program. The constructor,
// Recarrega_Horarios, Grava's doctor path and done test it for null before using it.
THorarios_Medico *Horarios_Medico = nullptr;

namespace {

// The first lookup query registered under a table name, if any.
db::Query *Consulta_Combo(const QString &Tabela)
{
    if (!FUtil)
        return nullptr;
    for (const Lista_Combos &c : FUtil->Combos())
        if (c.Tabela.compare(Tabela, Qt::CaseInsensitive) == 0)
            return c.Querys.value(0);
    return nullptr;
}

} // namespace

TFCad_usuarios *FCad_usuarios = nullptr;

// Builds the form through Cria_Forma_Unica, which is handed the global pointer declared just
// above.
TFCad_usuarios *Cria_FCad_usuarios()
{
    return Cria_Forma_Unica(FCad_usuarios);
}

namespace {
// The exact texts CbDia lists. Mostra_Horario selects a day by finding the stored DIA text among
// these, so a stored text that differs selects nothing.
const char *const Dias[] = {"SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                            "SEXTA-FEIRA",   "SÁBADO",      "DOMINGO"};

// The list starts with nothing selected (index -1), which is how grava_horario tells that a value
// was never chosen.
QComboBox *lista(QWidget *pai, const char *nome, const QStringList &itens)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(itens);
    c->setCurrentIndex(-1);
    return c;
}

// Zero-padded two-digit texts. For example, numeros(0, 55, 5) gives "00", "05" up to "55", which
// is twelve items.
QStringList numeros(int de, int ate, int passo)
{
    QStringList l;
    for (int i = de; i <= ate; i += passo)
        l << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return l;
}

// An empty text, meaning nothing chosen, converts to 0.
int valor(QComboBox *c) { return c->currentText().toInt(); }

// Selects by the padded text, so 7 looks for "07". A value the list lacks, such as minute 7 in a
// list stepped by 5, makes findText return -1 and clears the selection.
void escolhe(QComboBox *c, int v) { c->setCurrentIndex(c->findText(QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')))); }
} // namespace

TFCad_usuarios::TFCad_usuarios(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_usuarios"));
    // Only administrators edit users (the first user excepted, made before
    // anybody is logged in).
    setProperty(direitos::Propriedade_Necessario, QStringLiteral("ADMINISTRADOR"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));
    // The fields go into the base form's Area_Campos.
    auto *raiz = new QVBoxLayout(Area_Campos);
    raiz->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(Area_Campos);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    raiz->addWidget(PageControl);

    // ---- "Usuário"
    TsUsuario = new QWidget;
    TsUsuario->setObjectName(QStringLiteral("TsUsuario"));
    PageControl->addTab(TsUsuario, QStringLiteral("Usuário"));
    auto *tsLayout = new QVBoxLayout(TsUsuario);
    auto *gb = new QGroupBox(QStringLiteral(" Dados do Usuário "), TsUsuario);
    gb->setObjectName(QStringLiteral("GbDados"));
    tsLayout->addWidget(gb);
    auto *g = new QGridLayout(gb);
    int linha = 0;
    // A label carries the same tag as its field, so Aplica_Funcao enables and clears it together
    // with the field. Tag 1 marks what only a doctor has.
    auto rotulo = [gb](const QString &texto, int tag) {
        auto *l = new QLabel(texto, gb);
        ui::setTag(l, tag);
        return l;
    };
    RbMedico = new QRadioButton(QStringLiteral("Médico"), gb);
    RbMedico->setObjectName(QStringLiteral("RbMedico"));
    RbOutro = new QRadioButton(QStringLiteral("Outra função"), gb);
    RbOutro->setObjectName(QStringLiteral("RbOutro"));
    // An exclusive group of the two role buttons; Valores_Padrao relies on being able to switch
    // that exclusivity off.
    m_funcao = new QButtonGroup(this);
    m_funcao->addButton(RbMedico);
    m_funcao->addButton(RbOutro);
    auto *funcao = new QHBoxLayout;
    funcao->addWidget(RbMedico);
    funcao->addWidget(RbOutro);
    funcao->addStretch(1);
    g->addWidget(rotulo(QStringLiteral("Usuário (*):"), 0), linha, 0);
    g->addLayout(funcao, linha++, 1);
    // Each call takes the next grid row, because linha is captured by reference and advanced here.
    auto edit = [gb, g, &linha, &rotulo](const char *nome, const QString &texto, int max, int tag) {
        auto *e = new QLineEdit(gb);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(max);
        ui::setTag(e, tag);
        g->addWidget(rotulo(texto, tag), linha, 0);
        g->addWidget(e, linha++, 1);
        return e;
    };
    EdNome = edit("EdNome", QStringLiteral("Nome (*):"), 29, 0);
    Maiusculas(EdNome);
    EdSenha = edit("EdSenha", QStringLiteral("Senha:"), 0, 0);
    TFUtil::Configura_Caixa_Senha(EdSenha);
    EdConfirma = edit("EdConfirma", QStringLiteral("Confirma:"), 0, 0);
    TFUtil::Configura_Caixa_Senha(EdConfirma);
    // From here to the e-mail field every field is doctor-only (tag 1).
    EdCrm = edit("EdCrm", QStringLiteral("CRM (*):"), 19, 1);
    EdEspecialidade = edit("EdEspecialidade", QStringLiteral("Especialidade:"), 70, 1);
    EdValor = new ui::CalcEdit(gb);
    EdValor->setObjectName(QStringLiteral("EdValor"));
    ui::setTag(EdValor, 1);
    g->addWidget(rotulo(QStringLiteral("Valor da Consulta:"), 1), linha, 0);
    g->addWidget(EdValor, linha++, 1);
    EdCpf = new TCheckDocEdit(gb);
    EdCpf->setObjectName(QStringLiteral("EdCpf"));
    EdCpf->setMode(moAutoDetect);
    ui::setTag(EdCpf, 1);
    g->addWidget(rotulo(QStringLiteral("CPF:"), 1), linha, 0);
    g->addWidget(EdCpf, linha++, 1);
    EdEmail = edit("EdEmail", QStringLiteral("E-mail:"), 100, 1);
    // Check boxes sit in column 1 without a label of their own.
    auto caixa = [gb, g, &linha](const char *nome, const QString &texto) {
        auto *c = new QCheckBox(texto, gb);
        c->setObjectName(QString::fromLatin1(nome));
        g->addWidget(c, linha++, 1);
        return c;
    };
    CkAdministrador = caixa("CkAdministrador", QStringLiteral("Administrador"));
    CkInfo_Adicional = caixa("CkInfo_Adicional", QStringLiteral("Possui acesso as informações adicionais dos pacientes"));
    CkAgendar = caixa("CkAgendar", QStringLiteral("Pode agendar pacientes"));

    // ---- "Agenda"
    TsAgenda = new QWidget;
    TsAgenda->setObjectName(QStringLiteral("TsAgenda"));
    PageControl->addTab(TsAgenda, QStringLiteral("Agenda"));
    auto *agLayout = new QVBoxLayout(TsAgenda);
    auto *gbHor = new QGroupBox(QStringLiteral(" Horários da Agenda "), TsAgenda);
    gbHor->setObjectName(QStringLiteral("GbHorarios"));
    agLayout->addWidget(gbHor, 1);
    auto *h = new QGridLayout(gbHor);
    QStringList dias;
    for (const char *d : Dias)
        dias << QString::fromUtf8(d);
    CbDia = lista(gbHor, "CbDia", dias);
    CbHora_Inicial = lista(gbHor, "CbHora_Inicial", numeros(0, 23, 1));
    CbMin_Inicial = lista(gbHor, "CbMin_Inicial", numeros(0, 55, 5));
    CbHora_Final = lista(gbHor, "CbHora_Final", numeros(0, 23, 1));
    CbMin_Final = lista(gbHor, "CbMin_Final", numeros(0, 55, 5));
    // The interval is kept between 1 and 300, with 30 as the starting value that Valores_Padrao
    // also restores.
    EdIntervalo = new ui::SpinEdit(gbHor);
    EdIntervalo->setObjectName(QStringLiteral("EdIntervalo"));
    EdIntervalo->setMinValue(1);
    EdIntervalo->setMaxValue(300);
    EdIntervalo->setValue(30);
    // Binds each schedule column to m_horario so changes can be marked. Hour and minute lists
    // convert by number, so a stored 8 selects and shows "08". The day list converts by its text.
    // The only editor that is not a list, the interval, converts through the spin edit.
    for (const Campo_Horario &c : campos_horario()) {
        ui::RowBinding::Field f{&m_horario, c.coluna, c.legenda, c.campo};
        const bool dia = c.coluna == QLatin1String("DIA");
        auto *lista = qobject_cast<QComboBox *>(c.campo);
        // A day by its name, an hour or a minute by its number, as the lists show them.
        if (lista && !dia) {
            f.value = [lista]() -> QVariant { return valor(lista); };
            f.put = [lista](const QVariant &v) { escolhe(lista, v.toInt()); };
            f.text = [](const QVariant &v) { return QStringLiteral("%1").arg(v.toInt(), 2, 10, QLatin1Char('0')); };
        } else if (lista) {
            f.put = [lista](const QVariant &v) { lista->setCurrentIndex(lista->findText(v.toString())); };
            f.value = [lista]() -> QVariant { return lista->currentText(); };
            f.text = [](const QVariant &v) { return v.toString(); };
        } else {
            f.value = [this]() -> QVariant { return EdIntervalo->asInteger(); };
            f.put = [this](const QVariant &v) { EdIntervalo->setValue(v.toInt()); };
            f.text = [](const QVariant &v) { return QString::number(v.toInt()); };
        }
        m_campos_horario.bind(f);
    }
    h->addWidget(new QLabel(QStringLiteral("Dia:"), gbHor), 0, 0);
    h->addWidget(CbDia, 0, 1);
    h->addWidget(new QLabel(QStringLiteral("Hora Inicial:"), gbHor), 0, 2);
    h->addWidget(CbHora_Inicial, 0, 3);
    h->addWidget(CbMin_Inicial, 0, 4);
    h->addWidget(new QLabel(QStringLiteral("Hora Final:"), gbHor), 0, 5);
    h->addWidget(CbHora_Final, 0, 6);
    h->addWidget(CbMin_Final, 0, 7);
    h->addWidget(new QLabel(QStringLiteral("Intervalo (min):"), gbHor), 1, 0);
    h->addWidget(EdIntervalo, 1, 1);
    BtInserir_Horario = new ui::BitBtn(QStringLiteral("Inserir"), gbHor);
    BtInserir_Horario->setObjectName(QStringLiteral("BtInserir_Horario"));
    BtAlterar_Horario = new ui::BitBtn(QStringLiteral("Alterar"), gbHor);
    BtAlterar_Horario->setObjectName(QStringLiteral("BtAlterar_Horario"));
    BtExcluir_Horario = new ui::BitBtn(QStringLiteral("Excluir"), gbHor);
    BtExcluir_Horario->setObjectName(QStringLiteral("BtExcluir_Horario"));
    BtMais_Informacoes = new ui::BitBtn(QStringLiteral("Mais Informações"), gbHor);
    BtMais_Informacoes->setObjectName(QStringLiteral("BtMais_Informacoes"));
    BtMais_Informacoes->setFlat(true);
    h->addWidget(BtInserir_Horario, 1, 3);
    h->addWidget(BtAlterar_Horario, 1, 4);
    h->addWidget(BtExcluir_Horario, 1, 5);
    h->addWidget(BtMais_Informacoes, 1, 7);
    // The four hour and minute lists as wide as one another (the buttons
    // below would otherwise leave the final hour's list the narrowest).
    const int largura = qMax(BtInserir_Horario->sizeHint().width(), BtAlterar_Horario->sizeHint().width());
    // Columns 3, 4, 6 and 7 hold the initial and final hour and minute lists.
    for (int coluna : {3, 4, 6, 7})
        h->setColumnMinimumWidth(coluna, largura);
    auto *gbLista = new QGroupBox(QStringLiteral(" Listagem de Horários "), gbHor);
    gbLista->setObjectName(QStringLiteral("GbListagem_Horarios"));
    auto *l = new QGridLayout(gbLista);
    GridHorarios = new ui::DataGrid(gbLista);
    GridHorarios->setObjectName(QStringLiteral("GridHorarios"));
    // The text box shares the grid's cell; Recarrega_Horarios shows it in place of the grid when
    // the user has no rows.
    EdTexto_Horarios = new QPlainTextEdit(gbLista);
    EdTexto_Horarios->setObjectName(QStringLiteral("EdTexto_Horarios"));
    EdTexto_Horarios->setEnabled(false);
    EdTexto_Horarios->hide();
    ui::setTag(EdTexto_Horarios, -2);
    l->addWidget(GridHorarios, 0, 0);
    l->addWidget(EdTexto_Horarios, 0, 0);
    h->addWidget(gbLista, 2, 0, 1, 8);

    GbExames = new QGroupBox(QStringLiteral(" Exames / Consultas Atendidas no Horário Selecionado "), TsAgenda);
    GbExames->setObjectName(QStringLiteral("GbExames"));
    auto *ex = new QVBoxLayout(GbExames);
    CkTodos = new QCheckBox(QStringLiteral("Todos"), GbExames);
    CkTodos->setObjectName(QStringLiteral("CkTodos"));
    ex->addWidget(CkTodos);
    PaExames = new QWidget(GbExames);
    PaExames->setObjectName(QStringLiteral("PaExames"));
    auto *pe = new QGridLayout(PaExames);
    EdExame = new ui::LookupCombo(PaExames);
    EdExame->setObjectName(QStringLiteral("EdExame"));
    // The exam catalogue's lookup, as the lookup registry holds it.
    if (db::Query *exames = Consulta_Combo(QStringLiteral("exames")))
        EdExame->setLookupSource(exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    // At most eight exams show in the drop-down at once.
    EdExame->setDropDownCount(8);
    BtAdicionar_Exame = new ui::BitBtn(QStringLiteral("+"), PaExames);
    BtAdicionar_Exame->setObjectName(QStringLiteral("BtAdicionar_Exame"));
    BtAlterar_Exame = new ui::BitBtn(QStringLiteral("Alterar"), PaExames);
    BtAlterar_Exame->setObjectName(QStringLiteral("BtAlterar_Exame"));
    BtExcluir_Exame = new ui::BitBtn(QStringLiteral("-"), PaExames);
    BtExcluir_Exame->setObjectName(QStringLiteral("BtExcluir_Exame"));
    GridExames = new ui::DataGrid(PaExames);
    GridExames->setObjectName(QStringLiteral("GridExames"));
    pe->addWidget(EdExame, 0, 0);
    pe->addWidget(BtAdicionar_Exame, 0, 1);
    pe->addWidget(BtAlterar_Exame, 0, 2);
    pe->addWidget(BtExcluir_Exame, 0, 3);
    pe->addWidget(GridExames, 1, 0, 1, 4);
    ex->addWidget(PaExames);
    agLayout->addWidget(GbExames);
    auto *gbObs = new QGroupBox(QStringLiteral(" Observações do Horário Selecionado "), TsAgenda);
    gbObs->setObjectName(QStringLiteral("GbObs"));
    auto *ob = new QVBoxLayout(gbObs);
    MeObs = new QPlainTextEdit(gbObs);
    MeObs->setObjectName(QStringLiteral("MeObs"));
    ob->addWidget(MeObs);
    agLayout->addWidget(gbObs);

    // Without the module the grids stay unbound.
    if (Horarios_Medico) {
        GridHorarios->setQuery(&Horarios_Medico->Lista());
        GridExames->setQuery(&Horarios_Medico->Exames());
    }

    connect(RbMedico, &QRadioButton::clicked, this, ui::guarded(this, &TFCad_usuarios::Aplica_Funcao));
    connect(RbOutro, &QRadioButton::clicked, this, ui::guarded(this, &TFCad_usuarios::Aplica_Funcao));
    connect(BtInserir_Horario, &QPushButton::clicked, this, ui::guarded(this, &TFCad_usuarios::BtInserir_HorarioClick));
    connect(BtAlterar_Horario, &QPushButton::clicked, this, ui::guarded(this, &TFCad_usuarios::BtAlterar_HorarioClick));
    connect(BtExcluir_Horario, &QPushButton::clicked, this, ui::guarded(this, &TFCad_usuarios::BtExcluir_HorarioClick));
    connect(BtMais_Informacoes, &QPushButton::clicked, this, ui::guarded(this, &TFCad_usuarios::BtMais_InformacoesClick));
    connect(CkTodos, &QCheckBox::clicked, this, ui::guarded(this, &TFCad_usuarios::CkTodosClick));
    // The "+" and "Alterar" buttons reach the same writer, and only the flag tells insert from
    // change.
    connect(BtAdicionar_Exame, &QPushButton::clicked, this, ui::guarded([this] { Grava_Exame(false); }));
    connect(BtAlterar_Exame, &QPushButton::clicked, this, ui::guarded([this] { Grava_Exame(true); }));
    connect(BtExcluir_Exame, &QPushButton::clicked, this, ui::guarded(this, &TFCad_usuarios::BtExcluir_ExameClick));
    // Clicking a template row loads it into the editors.
    connect(GridHorarios, &QAbstractItemView::clicked, this, ui::guarded([this] { Mostra_Horario(); }));
    // The filter handles Enter in the exam lookup and focus leaving the observations memo.
    EdExame->installEventFilter(this);
    MeObs->installEventFilter(this);
}

TFCad_usuarios::~TFCad_usuarios() = default;

QWidget *TFCad_usuarios::Primeiro_Campo() const { return EdNome; }

// Aplica_Funcao runs before the shown values are recorded, because for a non-doctor it clears the
// doctor-only fields. The recorded values must be what the fields finally show.
void TFCad_usuarios::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                    const QString &Caption)
{
    TFCad_Base::Carrega_Campos(Externo_, Limpar_Ao_Mostrar_, Inserindo_, Codigo_Registro_, Caption);
    Aplica_Funcao();
    // What the writer compares with is what the fields show now (an empty
    // CPF shows as its mask, a fee never set as 0), not the stored text:
    // a field the user leaves alone is then never written.
    if (!Registro_Carregado.isEmpty())
        for (const auto &v : valores_tela())
            Registro_Carregado.shown(v.first, v.second);
    // Clearing m_horario means no row loaded for a previously shown user can serve as the base of
    // a change.
    m_horario.clear();
    PageControl->setCurrentWidget(TsUsuario);
    Recarrega_Horarios();
}

// Keys are the column names in lower case. The role becomes "M" for a doctor and "S" otherwise,
// and each box becomes BoolToStr's text.
Valores_Registro TFCad_usuarios::valores_tela() const
{
    return {{QStringLiteral("nome"), EdNome->text()},
            {QStringLiteral("descricao"), RbMedico->isChecked() ? QStringLiteral("M") : QStringLiteral("S")},
            {QStringLiteral("crm"), EdCrm->text()},
            {QStringLiteral("especialidade"), EdEspecialidade->text()},
            {QStringLiteral("valor_consulta"), EdValor->value()},
            {QStringLiteral("cpf"), EdCpf->text()},
            {QStringLiteral("email"), EdEmail->text()},
            {QStringLiteral("administrador"), TFUtil::BoolToStr(CkAdministrador->isChecked())},
            {QStringLiteral("acesso_info_adicional"), TFUtil::BoolToStr(CkInfo_Adicional->isChecked())},
            {QStringLiteral("acesso_agendar"), TFUtil::BoolToStr(CkAgendar->isChecked())}};
}

void TFCad_usuarios::Preenche_Campos(db::Query &r)
{
    EdNome->setText(r.field(QStringLiteral("NOME")).asString());
    // The stored password is a hash and is never shown: empty fields keep it.
    EdSenha->clear();
    EdConfirma->clear();
    // Only "M" means doctor; any other stored text, empty included, shows as another role.
    const bool medico = r.field(QStringLiteral("DESCRICAO")).asString() == QLatin1String("M");
    RbMedico->setChecked(medico);
    RbOutro->setChecked(!medico);
    EdCrm->setText(r.field(QStringLiteral("CRM")).asString());
    EdEspecialidade->setText(r.field(QStringLiteral("ESPECIALIDADE")).asString());
    EdValor->setValue(r.field(QStringLiteral("VALOR_CONSULTA")).asFloat());
    EdCpf->setText(r.field(QStringLiteral("CPF")).asString());
    EdEmail->setText(r.field(QStringLiteral("EMAIL")).asString());
    // A right is ticked only when its column holds exactly "S".
    CkAdministrador->setChecked(r.field(QStringLiteral("ADMINISTRADOR")).asString() == QLatin1String("S"));
    CkInfo_Adicional->setChecked(r.field(QStringLiteral("ACESSO_INFO_ADICIONAL")).asString() == QLatin1String("S"));
    CkAgendar->setChecked(r.field(QStringLiteral("ACESSO_AGENDAR")).asString() == QLatin1String("S"));
}

void TFCad_usuarios::Prepara_Exibicao()
{
    // A user's role cannot change once he exists.
    RbMedico->setEnabled(Inserindo);
    RbOutro->setEnabled(Inserindo);
}

// An exclusive group refuses to leave both buttons unchecked, so exclusivity is lifted while both
// are cleared. With no role chosen, Aplica_Funcao then disables the doctor fields and hides
// Agenda, and Valida forces a choice. The list is reloaded for code -1.
void TFCad_usuarios::Valores_Padrao()
{
    m_funcao->setExclusive(false);
    RbMedico->setChecked(false);
    RbOutro->setChecked(false);
    m_funcao->setExclusive(true);
    Aplica_Funcao();
    CkTodos->setChecked(true);
    EdIntervalo->setValue(30);
    for (QComboBox *c : {CbDia, CbHora_Inicial, CbMin_Inicial, CbHora_Final, CbMin_Final})
        c->setCurrentIndex(-1);
    PageControl->setCurrentWidget(TsUsuario);
    Codigo_Registro = -1;
    Recarrega_Horarios();
}

// Walks every child of the user tab. Widgets with tag 1 are enabled only for a doctor, and for
// anyone else they are also emptied so that Grava writes them blank. The Agenda tab is both hidden
// and disabled for a non-doctor.
void TFCad_usuarios::Aplica_Funcao()
{
    const bool medico = RbMedico->isChecked();
    for (QWidget *w : TsUsuario->findChildren<QWidget *>()) {
        if (ui::tag(w) != 1)
            continue;
        w->setEnabled(medico);
        if (!medico)
            FUtil->Clear_Component(w);
    }
    const int agenda = PageControl->indexOf(TsAgenda);
    PageControl->setTabVisible(agenda, medico);
    PageControl->setTabEnabled(agenda, medico);
}

// Checks run in order and the first failure stops, with Alerta showing the message and focusing
// the given field when its condition is true. The user tab is shown first so that field is
// visible.
bool TFCad_usuarios::Valida()
{
    // The right as the user's row says now, at the moment of writing: taken
    // away elsewhere, nothing is written (his own right ticked back least of all).
    if (session().Usuario_Logado.logged() && !direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        ui::Messages::information(direitos::Mensagem_Sem_Acesso(), this);
        reject();
        return false;
    }
    PageControl->setCurrentWidget(TsUsuario);
    // No role chosen yet, which is the state Valores_Padrao leaves.
    if (FUtil->Alerta(!RbMedico->isChecked() && !RbOutro->isChecked(),
                      QStringLiteral("Você deve informar a função do usuário."), ui::MsgType::Information, EdNome))
        return false;
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do usuário."),
                      ui::MsgType::Information, EdNome))
        return false;
    if (FUtil->Alerta(RbMedico->isChecked() && EdCrm->text().trimmed().isEmpty(),
                      QStringLiteral("Você deve informar o CRM do médico."), ui::MsgType::Information, EdCrm))
        return false;
    // The duplicate name search leaves out this user's own code and runs in DmDB->Trans.
    if (FUtil->Alerta(FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("usuarios"), {QStringLiteral("nome")},
                                                       {EdNome->text()}, Codigo_Registro, &DmDB->Trans),
                      QStringLiteral("Nome já existente."), ui::MsgType::Information, EdNome))
        return false;
    if (FUtil->Senha_Longa(EdSenha->text(), EdSenha))
        return false;
    // Both boxes left empty pass, and an empty password keeps the stored one.
    if (FUtil->Alerta(EdConfirma->text() != EdSenha->text(), QStringLiteral("A confirmação da senha não equivale a senha."),
                      ui::MsgType::Information, EdConfirma))
        return false;
    // Only a save that takes the right away asks whether another administrator remains, passing
    // this user's code. On an insert that code is -1, so a first user left without the box ticked
    // is refused when no administrator exists.
    if (Tira_Administrador() && !DmUsuarios->existe_administrador(Codigo_Registro)) {
        ui::Messages::show(QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador."),
                           ui::MsgType::Custom, ui::BtnOk, this);
        return false;
    }
    return true;
}

// True when saving would leave this user without the administrator right. A ticked box never
// removes it. An insert, or an edit with no recorded row, counts as removing it.
bool TFCad_usuarios::Tira_Administrador()
{
    if (CkAdministrador->isChecked())
        return false;
    if (Inserindo || Registro_Carregado.isEmpty())
        return true;
    // A box left unticked as it was shown writes nothing: another
    // workstation may have given the right meanwhile, and it stays.
    Registro_Carregado.setCurrent(QStringLiteral("administrador"), TFUtil::BoolToStr(false));
    return Registro_Carregado.isChanged(QStringLiteral("administrador"));
}

// The returned value is the user's code from the writer.
int TFCad_usuarios::Grava()
{
    const bool medico = RbMedico->isChecked();
    // The third argument tells an update from an insert. Only an edit passes Registro_Carregado,
    // so only shown fields the user changed are compared and written.
    auto grava = [&](bool Atualizar, bool Commit) {
        return DmUsuarios->Insere_Altera(
            Atualizar, Commit, !Inserindo, Codigo_Registro, EdValor->value(), EdCpf->text(), EdSenha->text(),
            EdCrm->text(), EdEspecialidade->text(), EdNome->text(), medico ? QStringLiteral("M") : QStringLiteral("S"),
            EdEmail->text(), TFUtil::BoolToStr(CkAdministrador->isChecked()),
            TFUtil::BoolToStr(CkInfo_Adicional->isChecked()), TFUtil::BoolToStr(CkAgendar->isChecked()),
            Inserindo ? nullptr : &Registro_Carregado);
    };
    if (Inserindo && medico && Horarios_Medico) {
        // A new doctor and the template rows entered for him are one unit:
        // the user row is written in the templates' transaction, the rows
        // become his and everything commits together, or nothing does.
        db::Query &ins = DmUsuarios->Qy_Ins;
        // The query's own transaction is kept and restored on both paths, so that later inserts
        // through Qy_Ins no longer run in the templates' transaction.
        db::Transaction *propria = ins.transaction();
        ins.setTransaction(&Horarios_Medico->Transacao());
        int codigo = -1;
        try {
            // Written without committing; the commit happens with the template rows in
            // Confirma_Pendentes.
            codigo = grava(false, false);
            ins.setTransaction(propria);
            Horarios_Medico->Confirma_Pendentes(codigo);
        } catch (const db::DbError &) {
            ins.setTransaction(propria);
            Horarios_Medico->Rollback();
            throw;
        }
        // Shown once committed.
        if (!Externo)
            TFUtil_Frames::Clica_Atualizar();
        // Lookups listing users are told the table changed.
        FUtil->Combo_Alterado(QStringLiteral("usuarios"));
        return codigo;
    }
    // A user who is no doctor, or an edit, commits on its own connection first.
    const int codigo = grava(!Externo, true);
    if (Inserindo) {
        // A user who is no doctor has no template rows.
        Horarios_Medico->Rollback();
    } else {
        // The user row is saved; a failure here leaves the template rows
        // pending in their transaction and the form open, so the error
        // reaches the user and a second confirm saves them.
        Horarios_Medico->Commit();
    }
    return codigo;
}

void TFCad_usuarios::done(int r)
{
    // Template changes not confirmed are dropped; the form closes even when
    // dropping them fails (the engine drops them with the connection).
    if (Horarios_Medico)
        quietly("dropping the unconfirmed template rows", [] { Horarios_Medico->Rollback(); });
    TFCad_Base::done(r);
}

// Runs the filter inside filterDeliveringErrors, so a failing write from Enter or focus-out
// reaches the user.
bool TFCad_usuarios::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (watched == EdExame && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // With the drop-down open, Enter is left to the list for picking an exam. With it
            // closed, Enter adds the exam and the key is consumed.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !EdExame->isDroppedDown()) {
                Grava_Exame(false);
                return true;
            }
        }
        // Only what was typed is stored: walking through the memo writes
        // nothing (on the read-only copy it would only bring a refusal).
        if (watched == MeObs && event->type() == QEvent::FocusOut && MeObs->document()->isModified())
            Grava_Obs();
        // Every other event goes on to the base form's filter.
        return TFCad_Base::eventFilter(watched, event);
    });
}

// ---------------------------------------------------------------- "Agenda" tab

int TFCad_usuarios::horario_atual() const
{
    const db::Query &q = Horarios_Medico->Lista();
    return q.active() && !q.isEmpty() ? q.field(QStringLiteral("COD")).asInteger() : -1;
}

// Opens the list for the current user ordered by type and start time. With no rows it shows the
// message text instead of the grid. The dependent exams, memo and panel follow the new current
// row, so they are loaded after the list.
void TFCad_usuarios::Recarrega_Horarios()
{
    if (!Horarios_Medico)
        return;
    db::Query &q = Horarios_Medico->Lista();
    const int n = FUtil->SQL_Open_Qy_Lista(QStringLiteral("cod"),
                                           {QStringLiteral(" where cod_medico=") + QString::number(Codigo_Registro)},
                                           QStringLiteral("order by tipo, hora_inicial, min_inicial"), &q, {2}, 3,
                                           GridHorarios);
    GridHorarios->reset();
    FUtil->Abre_Fecha_Texto(EdTexto_Horarios, n == 0, QStringLiteral(" Não há horários cadastrados para este usuário."));
    const bool linhas = !q.isEmpty();
    // "N" in FILTRAR_EXAMES means every exam is served, and an empty list counts as all as well.
    CkTodos->setChecked(!linhas || q.field(QStringLiteral("FILTRAR_EXAMES")).asString() == QLatin1String("N"));
    recarrega_exames();
    MeObs->setPlainText(linhas ? q.field(QStringLiteral("OBS")).asString() : QString());
    mostra_painel_exames();
}

// The query is closed before its parameter changes; with no current row the parameter is -1.
void TFCad_usuarios::recarrega_exames()
{
    db::Query &e = Horarios_Medico->Exames();
    e.close();
    e.setParam(QStringLiteral("cod_opcao_agenda"), horario_atual());
    TFUtil::Abre(&e);
    GridExames->reset();
}

// The exam panel appears only for a real row whose exams are filtered.
void TFCad_usuarios::mostra_painel_exames()
{
    const bool linhas = horario_atual() > 0;
    PaExames->setVisible(!CkTodos->isChecked() && linhas);
}

// Fills the editors from the current row. carrega_horario comes after them so the recorded row and
// the marks match what the editors now show.
void TFCad_usuarios::Mostra_Horario()
{
    db::Query &q = Horarios_Medico->Lista();
    if (!q.active() || q.isEmpty())
        return;
    EdIntervalo->setValue(q.field(QStringLiteral("INTERVALO")).asInteger());
    escolhe(CbHora_Inicial, q.field(QStringLiteral("HORA_INICIAL")).asInteger());
    escolhe(CbMin_Inicial, q.field(QStringLiteral("MIN_INICIAL")).asInteger());
    escolhe(CbHora_Final, q.field(QStringLiteral("HORA_FINAL")).asInteger());
    escolhe(CbMin_Final, q.field(QStringLiteral("MIN_FINAL")).asInteger());
    CbDia->setCurrentIndex(CbDia->findText(q.field(QStringLiteral("DIA")).asString()));
    CkTodos->setChecked(q.field(QStringLiteral("FILTRAR_EXAMES")).asString() == QLatin1String("N"));
    MeObs->setPlainText(q.field(QStringLiteral("OBS")).asString());
    carrega_horario();
    recarrega_exames();
    mostra_painel_exames();
}

// A fresh loaded row keyed by the current COD in OPCOES_AGENDA. It is what grava_horario passes as
// the base of a change.
void TFCad_usuarios::carrega_horario()
{
    const db::Query &q = Horarios_Medico->Lista();
    m_horario = db::LoadedRow(QStringLiteral("OPCOES_AGENDA"), {{QStringLiteral("COD"), horario_atual()}});
    m_horario.loadFrom(q);
    m_campos_horario.showMarks();
}

// Column, editor and legend of each bound schedule field. The interval is the only editor that is
// not a list.
QList<TFCad_usuarios::Campo_Horario> TFCad_usuarios::campos_horario() const
{
    return {{QStringLiteral("DIA"), CbDia, QStringLiteral("Dia")},
            {QStringLiteral("HORA_INICIAL"), CbHora_Inicial, QStringLiteral("Hora Inicial")},
            {QStringLiteral("MIN_INICIAL"), CbMin_Inicial, QStringLiteral("Minuto Inicial")},
            {QStringLiteral("HORA_FINAL"), CbHora_Final, QStringLiteral("Hora Final")},
            {QStringLiteral("MIN_FINAL"), CbMin_Final, QStringLiteral("Minuto Final")},
            {QStringLiteral("INTERVALO"), EdIntervalo, QStringLiteral("Intervalo")}};
}

// All six editors must hold a value, and the end must follow the start. For example, 08:30 to
// 08:30 gives inicio 510 and fim 510 and is refused, while 08:00 to 12:00 gives 480 and 720 and
// passes.
void TFCad_usuarios::grava_horario(bool Alterar)
{
    const ui::MsgType info = ui::MsgType::Information;
    if (FUtil->Alerta(CbDia->currentIndex() < 0, QStringLiteral("Você deve informar o dia."), info, CbDia) ||
        FUtil->Alerta(CbHora_Inicial->currentIndex() < 0, QStringLiteral("Você deve a hora inicial."), info, CbHora_Inicial) ||
        FUtil->Alerta(CbMin_Inicial->currentIndex() < 0, QStringLiteral("Você deve o minuto inicial."), info, CbMin_Inicial) ||
        FUtil->Alerta(CbHora_Final->currentIndex() < 0, QStringLiteral("Você deve a hora final."), info, CbHora_Final) ||
        FUtil->Alerta(CbMin_Final->currentIndex() < 0, QStringLiteral("Você deve o minuto final."), info, CbMin_Final) ||
        FUtil->Alerta(EdIntervalo->text().trimmed().isEmpty(), QStringLiteral("Você deve o intervalo."), info, EdIntervalo))
        return;
    // A row runs within one day: slots are generated from its start up to
    // its end, so an end at or before the start (21:40 to 00:50) gives none.
    const int inicio = valor(CbHora_Inicial) * 60 + valor(CbMin_Inicial);
    const int fim = valor(CbHora_Final) * 60 + valor(CbMin_Final);
    if (FUtil->Alerta(fim <= inicio, QStringLiteral("O horário final deve ser posterior ao horário inicial."), info, CbHora_Final))
        return;
    // An insert passes no loaded row.
    db::LoadedRow *carregado = nullptr;
    if (Alterar) {
        // The row as the editors were filled from it; a row the user never
        // opened into them is taken as the list shows it.
        const db::RowValues chave{{QStringLiteral("COD"), horario_atual()}};
        if (m_horario.isEmpty() || m_horario.key() != chave)
            carrega_horario();
        carregado = &m_horario;
    }
    try {
        // The argument order puts the final hour before the initial one, and the minutes likewise.
        // Swapping them would store inverted times.
        Horarios_Medico->Insere_Altera(false, Alterar, Alterar ? horario_atual() : -1, Codigo_Registro,
                                       valor(CbHora_Final), valor(CbHora_Inicial), EdIntervalo->asInteger(),
                                       valor(CbMin_Final), valor(CbMin_Inicial), CbDia->currentText(), carregado);
    } catch (const db::ChangedElsewhere &recusa) {
        mostra_recusa_horario(recusa);
        return;
    }
    // After a successful write the marks are refreshed and the list is reloaded.
    m_campos_horario.showMarks();
    Recarrega_Horarios();
}

void TFCad_usuarios::mostra_recusa_horario(const db::ChangedElsewhere &Recusa)
{
    const QString assunto = QStringLiteral("Este horário");
    // The row is gone, so the loaded copy is dropped. A later change then cannot be based on it,
    // and the list no longer shows it.
    if (Recusa.deleted()) {
        m_horario.clear();
        m_campos_horario.showMarks();
        Recarrega_Horarios();
        m_campos_horario.tellRefusal(db::RowWrite::Deleted, assunto, this);
        return;
    }
    // The copy was read again: a column changed only there shows what is
    // stored; one changed here too keeps what was typed, marked.
    m_campos_horario.showRefreshed();
    // The list shows the row as stored; it stays the current one.
    Recarrega_Horarios();
    m_campos_horario.tellRefusal(db::RowWrite::ChangedElsewhere, assunto, this);
}

void TFCad_usuarios::BtInserir_HorarioClick() { grava_horario(false); }

// Changing needs a selected row.
void TFCad_usuarios::BtAlterar_HorarioClick()
{
    if (horario_atual() > 0)
        grava_horario(true);
}

// The delete runs in the templates' transaction, so it stays pending until Grava commits it and
// done's rollback drops it.
void TFCad_usuarios::BtExcluir_HorarioClick()
{
    const int cod = horario_atual();
    if (cod <= 0 || !FUtil->Confirmar(QStringLiteral("Você realmente deseja excluir este registro?")))
        return;
    FUtil->SQL_Del(false, QStringLiteral("opcoes_agenda"), cod, nullptr, &Horarios_Medico->Transacao(), false, false);
    Recarrega_Horarios();
}

// Ticked stores "N" (all exams) and unticked stores "S" (filtered) on the current row. Reloading
// then sets the box from what was stored. Without a row only the panel's visibility follows the
// box.
void TFCad_usuarios::CkTodosClick()
{
    const int cod = horario_atual();
    if (cod > 0) {
        db::Query &u = Horarios_Medico->Filtrar_Exames();
        u.close();
        u.setParam(QStringLiteral("filtrar_exames"), CkTodos->isChecked() ? QStringLiteral("N") : QStringLiteral("S"));
        u.setParam(QStringLiteral("cod"), cod);
        u.execSql();
        Recarrega_Horarios();
    }
    mostra_painel_exames();
}

// atual is the current exam row's COD, or -1. A change needs one, and after writing the lookup is
// emptied and focused for the next exam.
void TFCad_usuarios::Grava_Exame(bool Alterar)
{
    if (FUtil->Alerta(!EdExame->hasValue(), QStringLiteral("Você deve informar o exame."), ui::MsgType::Information,
                      EdExame))
        return;
    const db::Query &e = Horarios_Medico->Exames();
    const int atual = e.active() && !e.isEmpty() ? e.field(QStringLiteral("COD")).asInteger() : -1;
    if (Alterar && atual <= 0)
        return;
    Horarios_Medico->Insere_Altera_Exame(Alterar, atual, horario_atual(), EdExame->keyValue().toInt());
    recarrega_exames();
    EdExame->clear();
    FUtil->Focus_Component(EdExame);
}

// Deletes the current exam row by its COD once the user confirms.
void TFCad_usuarios::BtExcluir_ExameClick()
{
    db::Query &e = Horarios_Medico->Exames();
    if (!e.active() || e.isEmpty())
        return;
    if (!ui::Messages::confirm(QStringLiteral("Você realmente deseja excluir este exame do horário?"), this))
        return;
    db::Query &d = Horarios_Medico->Exclui_Exame();
    d.close();
    d.setParam(QStringLiteral("cod"), e.field(QStringLiteral("COD")).asInteger());
    d.execSql();
    recarrega_exames();
}

// Writes the memo onto the current row only. Clearing the modified flag keeps a later focus-out
// without typing from writing again.
void TFCad_usuarios::Grava_Obs()
{
    const int cod = horario_atual();
    if (cod <= 0)
        return;
    db::Query &u = Horarios_Medico->Observacao();
    u.close();
    u.setParam(QStringLiteral("obs"), MeObs->toPlainText());
    u.setParam(QStringLiteral("cod"), cod);
    u.execSql();
    MeObs->document()->setModified(false);
}

// Explains agenda options and the interval between appointment starts.
void TFCad_usuarios::BtMais_InformacoesClick()
{
    ui::Messages::information(
        QStringLiteral("Opções da agenda são as configurações de horários para montar a agenda de atendimento do médico. "
                       "Pode-se configurar diferentes horários para diferentes dias.") +
        QStringLiteral("\n") +
        QStringLiteral(" Intervalo entre horários é o tempo que o médico vai ter entre o início de cada consulta."));
}
