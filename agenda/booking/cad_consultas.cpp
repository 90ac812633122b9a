/*
 * The appointment dialog for inserting, altering and transferring agenda bookings: it builds its
 * widgets, fills them from a booking row and its patient, lets the user edit the booking's exams
 * and patient, and confirms everything through Agendamento (TAgendamento), which owns the
 * transaction, the in-use marks and the exam query. The entry points at the end check rights and
 * the row the list showed, then call Carrega_Campos before showing the dialog. The mode is the
 * confirm button's caption, read back by Modo. Carrega_Campos sets m_aberto and Fecha clears it
 * and discards the booking, so each opening is ended by one Fecha: from hideEvent, the destructor,
 * a failed opening or the next Carrega_Campos. The patient fields are bound to Paciente_Carregado
 * through Campos_Paciente, so changes stored at another workstation can be shown beside what was
 * typed.
 */
#include "agenda/booking/cad_consultas.h"
#include "agenda/acoes/comandos_agenda.h"
#include "agenda/dmagenda.h"
#include "agenda/gravacao_agenda.h"
#include "clinical/dmexames.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/futil/futil_formularios.h"
#include "core/futil/hora_texto.h"
#include "core/futil/telefone.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "core/shell/startup.h"
#include "core/users/dmusuarios.h"
#include "platform/os/quietly.h"
#include "patients/cad_pacientes.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include "patients/nome_paciente.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/typeahead.h"
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QPointer>
#include <QTimer>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The one dialog instance; the destructor clears it only while it still points at that instance,
// and mostrando uses it to refuse a second opening while one is visible.
TFCad_Consultas *FCad_Consultas = nullptr;

// The agenda module's own wording for a row changed elsewhere, so this dialog and the list tell it
// in the same words.
const QString TFCad_Consultas::Msg_Alterado_Em_Outro = agenda::Alterado_Em_Outro();
const QString TFCad_Consultas::Msg_Paciente_Diferente =
    QStringLiteral("Um paciente com este nome foi cadastrado em outro computador com outros dados; nada foi gravado. "
                   "Confira os dados mostrados e confirme novamente.");
const QString TFCad_Consultas::Msg_Homonimos =
    QStringLiteral("Há mais de um paciente com este nome; nada foi gravado. Escolha na lista qual deles é o paciente "
                   "desta consulta.");
const QString TFCad_Consultas::Msg_Homonimos_Abrir =
    QStringLiteral("Há mais de um paciente com este nome. Escolha na lista qual deles deseja abrir.");
const QString TFCad_Consultas::Msg_Convenio_Alterado =
    QStringLiteral("O convênio escolhido foi alterado ou excluído em outro computador; nada foi gravado. Escolha o "
                   "convênio novamente.");
const QString TFCad_Consultas::Msg_Falha_Vorn = QStringLiteral("Não foi possível enviar o agendamento ao Vorn.");
const QString TFCad_Consultas::Msg_Marca_Nao_Retirada =
    QStringLiteral("Não foi possível retirar a marca de uso deste agendamento; os outros computadores ainda o verão "
                   "como aberto.");
const QString TFCad_Consultas::Msg_Exames_Perdidos =
    QStringLiteral("A conexão com o servidor foi restabelecida, mas os exames incluídos e ainda não confirmados se "
                   "perderam. Confira os exames e confirme novamente.");

// Reads a masked "hh:mm" text; a text that is not a time gives an invalid QTime, which valida
// refuses instead of storing nothing.
QTime TFCad_Consultas::Hora_Digitada(const QString &Texto)
{
    return futil::parseTime(Texto, futil::TimeForm::Mask);
}

// Every entry point below gets the dialog through here, so they all work on the FCad_Consultas
// pointer that mostrando checks.
TFCad_Consultas *Cria_FCad_Consultas() { return Cria_Forma_Unica(FCad_Consultas); }

namespace {

// The three captions double as the dialog's modes: Modo returns the confirm button's text and
// compares it with these, so changing a caption changes the mode tests too.
const QString kLivre = QStringLiteral("Inserir");
const QString kAlterar = QStringLiteral("Alterar");
const QString kTransferir = QStringLiteral("Transferir");

// Names the widget and returns the same pointer, so creating and naming fit in one expression.
template <typename T>
T *nomeado(T *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

QRadioButton *radio(const QString &texto, const char *nome, QWidget *pai)
{
    return nomeado(new QRadioButton(texto, pai), nome);
}

// One row of a table read now, on the read transaction.
struct Linha
{
    // Keys are upper-case column names; operator[] upper-cases its argument, so "fone" and "FONE"
    // find the same value. A missing column, or an empty row, gives an invalid QVariant, which
    // converts to 0 or an empty string.
    QVariantMap campos;
    bool vazia() const { return campos.isEmpty(); }
    QVariant operator[](const char *c) const { return campos.value(QString::fromLatin1(c).toUpper()); }
};

// Runs a query with one parameter :k on DmDB->Trans and copies the fields at the position open
// leaves, that is the first row. With no row the result stays empty, so vazia() is true and every
// lookup reads as 0 or "". For example, valorDoMedico for a doctor without a row gives 0.0.
Linha le(const QString &sql, int chave)
{
    db::Query q(&DmDB->Trans);
    q.setSql(sql);
    q.setParam(QStringLiteral("k"), chave);
    q.open();
    Linha l;
    if (!q.isEmpty())
        for (int i = 0; i < q.fieldCount(); ++i)
            l.campos.insert(q.field(i).fieldName().toUpper(), q.field(i).value());
    return l;
}

} // namespace

// Agendamento works on DmDB->Db, the connection whose generation carregaExames and
// BtConfirmarClick compare to spot a reconnection.
TFCad_Consultas::TFCad_Consultas(QWidget *parent) : QDialog(parent), Agendamento(&DmDB->Db)
{
    setObjectName(QStringLiteral("FCad_Consultas"));
    setWindowTitle(QStringLiteral("Agendamento"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Only whether the file exists counts; its content is never read. mostraModo reads the flag on
    // every mode change.
    Ocultar_Novo_Paciente = QFile::exists(Session::Arquivo_Programa(QStringLiteral("hide_pac.ini")));

    auto *raiz = new QVBoxLayout(this);
    auto *dados = nomeado(new QGroupBox(QStringLiteral(" Dados do Agendamento "), this), "GbDados");
    raiz->addWidget(dados);
    auto *g = new QGridLayout(dados);
    int l = 0;
    // Adds a caption in the data grid's cell and returns it, so the caller can give it a buddy
    // field.
    auto rotulo = [&](const QString &t, int linha, int coluna) {
        auto *r = new QLabel(t, dados);
        g->addWidget(r, linha, coluna);
        return r;
    };

    rotulo(QStringLiteral("Paciente:"), l, 0);
    EdPaciente = nomeado(new QComboBox(dados), "EdPaciente");
    EdPaciente->setEditable(true);
    EdPaciente->setInsertPolicy(QComboBox::NoInsert);
    EdPaciente->setMaxVisibleItems(8);
    EdPaciente->lineEdit()->setMaxLength(60);
    Maiusculas(EdPaciente->lineEdit());
    EdPaciente_rapido = nomeado(new QLineEdit(dados), "EdPaciente_rapido");
    EdPaciente_rapido->setMaxLength(50);
    Maiusculas(EdPaciente_rapido);
    auto *linhaPaciente = new QHBoxLayout;
    linhaPaciente->addWidget(EdPaciente, 1);
    linhaPaciente->addWidget(EdPaciente_rapido, 1);
    BtNovo_Paciente = nomeado(new ui::BitBtn(QStringLiteral("+"), dados), "BtNovo_Paciente");
    ui::setTag(BtNovo_Paciente, 2);
    BtNovo_Paciente->setToolTip(QStringLiteral("Inserir Novo Paciente"));
    BtAltera_Paciente = nomeado(new ui::BitBtn(QStringLiteral("..."), dados), "BtAltera_Paciente");
    ui::setTag(BtAltera_Paciente, 2);
    BtAltera_Paciente->setToolTip(QStringLiteral("Abrir Paciente Selecionado"));
    linhaPaciente->addWidget(BtNovo_Paciente);
    linhaPaciente->addWidget(BtAltera_Paciente);
    ckRapido = radio(QStringLiteral("Cad. rápido"), "ckRapido", dados);
    ckCompleto = radio(QStringLiteral("Cad. completo"), "ckCompleto", dados);
    // One group holds the two registration modes, so checking either one unchecks the other.
    auto *modos = new QButtonGroup(this);
    modos->addButton(ckRapido);
    modos->addButton(ckCompleto);
    linhaPaciente->addWidget(ckRapido);
    linhaPaciente->addWidget(ckCompleto);
    // The patient row spans columns 1 to 5 of the grid, beside its caption in column 0.
    g->addLayout(linhaPaciente, l++, 1, 1, 5);

    rotulo(QStringLiteral("Data:"), l, 0);
    EdData = nomeado(new ui::DateEdit(dados), "EdData");
    g->addWidget(EdData, l, 1);
    rotulo(QStringLiteral("Hora:"), l, 2);
    EdHora = nomeado(new ui::MaskEdit(QStringLiteral("!99:99;1; "), dados), "EdHora");
    g->addWidget(EdHora, l, 3);
    rotulo(QStringLiteral("Chegada:"), l, 4);
    EdHora_Chegada = nomeado(new ui::MaskEdit(QStringLiteral("!99:99;1; "), dados), "EdHora_Chegada");
    g->addWidget(EdHora_Chegada, l++, 5);

    QLabel *rotuloEdFone = rotulo(QStringLiteral("Telefone:"), l, 0);
    EdFone = nomeado(new ui::MaskEdit(QStringLiteral("(99)999999999;9; "), dados), "EdFone");
    g->addWidget(EdFone, l, 1);
    rotuloEdFone->setBuddy(EdFone);
    QLabel *rotuloEdCelular = rotulo(QStringLiteral("Celular:"), l, 2);
    EdCelular = nomeado(new ui::MaskEdit(QStringLiteral("(99)999999999;9; "), dados), "EdCelular");
    g->addWidget(EdCelular, l, 3);
    rotuloEdCelular->setBuddy(EdCelular);
    QLabel *rotuloEdFones_Antigo = rotulo(QStringLiteral("Antigo:"), l, 4);
    EdFones_Antigo = nomeado(new QLineEdit(dados), "EdFones_Antigo");
    EdFones_Antigo->setReadOnly(true);
    EdFones_Antigo->setMaxLength(79);
    g->addWidget(EdFones_Antigo, l++, 5);
    rotuloEdFones_Antigo->setBuddy(EdFones_Antigo);

    rotulo(QStringLiteral("Descrição:"), l, 0);
    EdDescricao = nomeado(new QPlainTextEdit(dados), "EdDescricao");
    EdDescricao->setFixedHeight(50);
    g->addWidget(EdDescricao, l++, 1, 1, 5);

    rotulo(QStringLiteral("Valor:"), l, 0);
    EdValor = nomeado(new ui::CalcEdit(dados), "EdValor");
    EdValor->setDisplayFormat(QStringLiteral(",0.00"));
    g->addWidget(EdValor, l, 1);
    QLabel *rotuloEdconvenio = rotulo(QStringLiteral("Convênio:"), l, 2);
    Edconvenio = nomeado(new QComboBox(dados), "Edconvenio");
    Edconvenio->setEditable(true);
    Edconvenio->setInsertPolicy(QComboBox::NoInsert);
    Edconvenio->setMaxVisibleItems(8);
    Edconvenio->lineEdit()->setMaxLength(40);
    Maiusculas(Edconvenio->lineEdit());
    g->addWidget(Edconvenio, l++, 3, 1, 3);
    rotuloEdconvenio->setBuddy(Edconvenio);
    // Binds each of the four patient fields to Paciente_Carregado. Its column is the one whose
    // campoDoPaciente widget is this field, so EdFone gets "FONE" and Edconvenio "CONVENIO". Its
    // value closure reads camposDoPaciente again on every call, so the binding always compares the
    // screen as it is now.
    for (QWidget *campo : {static_cast<QWidget *>(EdFones_Antigo), static_cast<QWidget *>(EdFone),
                           static_cast<QWidget *>(EdCelular), static_cast<QWidget *>(Edconvenio)}) {
        ui::RowBinding::Field f;
        f.row = &Agendamento.Paciente_Carregado;
        f.widget = campo;
        f.caption = ui::fieldCaption(campo);
        for (const auto &c : camposDoPaciente())
            if (campoDoPaciente(c.first) == campo)
                f.column = c.first;
        const QString coluna = f.column;
        // The column is copied into the closure because f is rebuilt on each pass; a column with
        // no match gives an invalid QVariant.
        f.value = [this, coluna] {
            for (const auto &c : camposDoPaciente())
                if (c.first == coluna)
                    return c.second;
            return QVariant();
        };
        Campos_Paciente.bind(f);
    }

    rotulo(QStringLiteral("Situação:"), l, 0);
    EdSituacao = nomeado(new ui::LookupCombo(dados), "EdSituacao");
    if (DmAgenda)
        EdSituacao->setLookupSource(&DmAgenda->Qy_Situacoes, QStringLiteral("COD_SITUACAO"), QStringLiteral("NOME"));
    g->addWidget(EdSituacao, l, 1);
    rotulo(QStringLiteral("Forma Pag.:"), l, 2);
    EdForma_Pag = nomeado(new ui::LookupCombo(dados), "EdForma_Pag");
    if (DmAgenda)
        EdForma_Pag->setLookupSource(&DmAgenda->Qy_formas_pag, QStringLiteral("COD_FORMA_PAGAMENTO"), QStringLiteral("NOME"));
    g->addWidget(EdForma_Pag, l++, 3, 1, 3);

    // Puts two radios in a row of their own with their own button group, so each yes/no pair is
    // exclusive only within itself and not with the other pairs in the same box.
    auto par = [&](const QString &texto, QRadioButton *a, QRadioButton *b, int coluna) {
        rotulo(texto, l, coluna);
        auto *box = new QWidget(dados);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        h->addWidget(b);
        auto *grupo = new QButtonGroup(box);
        grupo->addButton(a);
        grupo->addButton(b);
        g->addWidget(box, l, coluna + 1);
    };
    CkConfirmou_Nao = radio(QStringLiteral("Não"), "CkConfirmou_Nao", dados);
    CkConfirmou_Sim = radio(QStringLiteral("Sim"), "CkConfirmou_Sim", dados);
    par(QStringLiteral("Confirmou Cons.:"), CkConfirmou_Nao, CkConfirmou_Sim, 0);
    CkPrimeira_Consulta_Sim = radio(QStringLiteral("Sim"), "CkPrimeira_Consulta_Sim", dados);
    CkPrimeira_Consulta_Nao = radio(QStringLiteral("Não"), "CkPrimeira_Consulta_Nao", dados);
    par(QStringLiteral("1º Consulta:"), CkPrimeira_Consulta_Sim, CkPrimeira_Consulta_Nao, 2);
    ckPago_Sim = radio(QStringLiteral("Sim"), "ckPago_Sim", dados);
    ckPago_Nao = radio(QStringLiteral("Não"), "ckPago_Nao", dados);
    par(QStringLiteral("Pago:"), ckPago_Sim, ckPago_Nao, 4);
    ++l;

    auto *meio = new QHBoxLayout;
    raiz->addLayout(meio);
    auto *grMedico = nomeado(new QGroupBox(QStringLiteral(" Médico "), this), "GbMedico");
    auto *vm = new QVBoxLayout(grMedico);
    EdMedico = nomeado(new ui::LookupCombo(grMedico), "EdMedico");
    ui::setTag(EdMedico, 1);
    if (DmUsuarios)
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    // The doctor cannot be picked by hand; only code sets it: the opening, the transfer's
    // follow-the-agenda signal and a double click during a transfer.
    EdMedico->setEnabled(false);
    vm->addWidget(EdMedico);
    auto *grHistorico = nomeado(new QGroupBox(QStringLiteral(" Últimos Atendimentos "), grMedico), "GbHistorico");
    auto *vh = new QVBoxLayout(grHistorico);
    grid_historico = nomeado(new ui::DataGrid(grHistorico), "grid_historico");
    vh->addWidget(grid_historico);
    vm->addWidget(grHistorico);
    meio->addWidget(grMedico);

    auto *grExames = nomeado(new QGroupBox(QStringLiteral(" Consultas / Exames do Agendamento "), this), "GbExames");
    auto *ve = new QVBoxLayout(grExames);
    auto *linhaExame = new QHBoxLayout;
    EdExame = nomeado(new ui::LookupCombo(grExames), "EdExame");
    if (DmExames)
        EdExame->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    linhaExame->addWidget(EdExame, 1);
    Btincluir_Exame = nomeado(new ui::BitBtn(QStringLiteral("Incluir"), grExames), "Btincluir_Exame");
    Btalterar_Exame = nomeado(new ui::BitBtn(QStringLiteral("Alterar"), grExames), "Btalterar_Exame");
    BtExcluir_Exame = nomeado(new ui::BitBtn(QStringLiteral("Excluir"), grExames), "BtExcluir_Exame");
    for (ui::BitBtn *b : {Btincluir_Exame, Btalterar_Exame, BtExcluir_Exame}) {
        ui::setTag(b, 2);
        linhaExame->addWidget(b);
    }
    ve->addLayout(linhaExame);
    Grid_Exames = nomeado(new ui::DataGrid(grExames), "Grid_Exames");
    // The exam grid shows Agendamento's own exam query, so every reload through carregaExames
    // shows there once the grid syncs.
    Grid_Exames->setQuery(&Agendamento.Qy_exames);
    ve->addWidget(Grid_Exames);
    meio->addWidget(grExames, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    BtConfirmar = nomeado(new ui::BitBtn(kLivre, this), "BtConfirmar");
    ui::setTag(BtConfirmar, 2);
    BtConfirmar->setToolTip(QStringLiteral("Confirma dados informados."));
    BtVoltar = nomeado(new ui::BitBtn(QStringLiteral("Voltar"), this), "BtVoltar");
    BtVoltar->setToolTip(QStringLiteral("Voltar"));
    botoes->addWidget(BtConfirmar);
    botoes->addWidget(BtVoltar);
    raiz->addLayout(botoes);

    // Without "hide_pac.ini" both patient buttons show; with it the open
    // button takes the new button's place.
    if (Ocultar_Novo_Paciente)
        BtNovo_Paciente->hide();

    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded([this] { BtConfirmarClick(); }));
    // A lost connection does not cost the user what he typed here: the
    // reconnection leaves this dialog open, to confirm again.
    setProperty(startup::Propriedade_Mantem_Na_Reconexao, true);
    // A transfer follows the agenda to another doctor: the day view's new
    // doctor becomes the target's doctor.
    connect(Agenda_Estado(), &TAgenda_Estado::medicoAlterado, this, [this](int Cod_Medico) {
        // Only an open, visible transfer follows the agenda's doctor; a zero or negative code
        // leaves the target doctor as it is.
        if (m_aberto && isVisible() && Modo() == kTransferir && Cod_Medico > 0)
            EdMedico->setKeyValue(Cod_Medico);
    });
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded([this] { BtVoltarClick(); }));
    connect(Btincluir_Exame, &QPushButton::clicked, this, ui::guarded([this] { Btincluir_ExameClick(); }));
    connect(Btalterar_Exame, &QPushButton::clicked, this, ui::guarded([this] { Btalterar_ExameClick(); }));
    connect(BtExcluir_Exame, &QPushButton::clicked, this, ui::guarded([this] { BtExcluir_ExameClick(); }));
    connect(BtNovo_Paciente, &QPushButton::clicked, this, ui::guarded([this] { BtNovo_PacienteClick(); }));
    connect(BtAltera_Paciente, &QPushButton::clicked, this, ui::guarded([this] { BtAltera_PacienteClick(); }));
    connect(ckRapido, &QRadioButton::clicked, this, ui::guarded([this] { ckRapidoClick(); }));
    connect(ckCompleto, &QRadioButton::clicked, this, ui::guarded([this] { ckCompletoClick(); }));
    connect(EdSituacao, &ui::LookupCombo::changed, this, [this] { EdSituacaoChange(); });
    // Moving in the exam list puts the row's exam in the lookup, so "Alterar"
    // replaces that row's exam.
    Agendamento.Qy_exames.afterScroll = [this](db::Query &q) {
        // A closed or empty query leaves the lookup alone, so it keeps its default exam.
        if (q.active() && !q.isEmpty())
            EdExame->setKeyValue(q.field(QStringLiteral("COD_EXAME")).asInteger());
    };
    // Every new dialog starts in quick mode; mostraModo then shows the quick name box and hides
    // the patient buttons.
    ckRapido->setChecked(true);
    mostraModo();

    // One keyboard handler for the fields; the patient and plan combos have
    // their own type-ahead rules.
    for (QComboBox *c : {EdPaciente, Edconvenio}) {
        ui::makeTypeAhead(c);
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             EdData, EdHora, EdHora_Chegada, EdFone, EdCelular, EdPaciente_rapido, EdFones_Antigo, EdValor, EdSituacao,
             EdForma_Pag, EdMedico, EdExame, ckRapido, ckCompleto, CkConfirmou_Nao, CkConfirmou_Sim,
             CkPrimeira_Consulta_Sim, CkPrimeira_Consulta_Nao, ckPago_Sim, ckPago_Nao})
        w->installEventFilter(this);
}

// Closing while a booking is still open releases its marks; any failure there is swallowed by
// quietly, so destruction goes on.
TFCad_Consultas::~TFCad_Consultas()
{
    // Shutting down: the marks are the least of it.
    if (m_aberto)
        quietly("releasing the booking's in-use marks while closing", [this] { Fecha(); });
    if (FCad_Consultas == this)
        FCad_Consultas = nullptr;
}

// The mode is the caption Carrega_Campos put on the button: kLivre, kAlterar or kTransferir.
QString TFCad_Consultas::Modo() const { return BtConfirmar->text(); }

bool TFCad_Consultas::Modo_Rapido() const { return ckRapido->isChecked(); }

int TFCad_Consultas::medicoDaAgenda() const { return Agenda_Estado()->Cod_Medico(); }

double TFCad_Consultas::valorDoMedico() const
{
    // The fee of the doctor the agenda shows; a doctor without a row, or a null fee, gives 0.0.
    return le(QStringLiteral("select valor_consulta from usuarios where cod_usuario = :k"), medicoDaAgenda())["valor_consulta"]
        .toDouble();
}

void TFCad_Consultas::carregaPacientes()
{
    if (DmPacientes)
        DmPacientes->Carregar_Combo(medicoDaAgenda(), EdPaciente);
}

void TFCad_Consultas::carregaConvenios()
{
    // The combo's text is saved before the reload and put back after it, so a plan typed or shown
    // before the reload survives it.
    const QString texto = Edconvenio->currentText();
    if (DmConvenios)
        DmConvenios->carregar_combo(Edconvenio);
    Edconvenio->setEditText(texto);
}

void TFCad_Consultas::corNormal()
{
    setPalette(QPalette());
    setAutoFillBackground(false);
}

void TFCad_Consultas::corListaNegra()
{
    QPalette p = palette();
    // A light red background marks a patient on the black list; corNormal gives back the default
    // palette.
    p.setColor(QPalette::Window, QColor(255, 210, 210));
    setPalette(p);
    setAutoFillBackground(true);
}

// Quick mode shows only the free-text name box. The full mode shows the patient combo, plus the
// buttons when a patient form (Cadastro_Paciente) exists. The "new" button also hides when
// hide_pac.ini is present.
void TFCad_Consultas::mostraModo()
{
    const bool rapido = Modo_Rapido();
    EdPaciente_rapido->setVisible(rapido);
    EdPaciente->setVisible(!rapido);
    const bool haForm = bool(Cadastro_Paciente);
    BtNovo_Paciente->setVisible(!rapido && haForm && !Ocultar_Novo_Paciente);
    BtAltera_Paciente->setVisible(!rapido && haForm);
}

void TFCad_Consultas::carregaExames()
{
    // fetchAll comes before fetchedCount so m_exames counts every exam row and not just a first
    // batch. m_exames and m_geracao are the baseline that BtConfirmarClick compares after a
    // reconnection.
    Agendamento.Abre_Exames();
    Grid_Exames->syncFromQuery();
    Agendamento.Qy_exames.fetchAll();
    m_exames = Agendamento.Qy_exames.fetchedCount();
    m_geracao = DmDB->Db.generation();
}

void TFCad_Consultas::Carrega_Ultimas_Consultas()
{
    // Per doctor, the patient's latest row in the book, past or future.
    static db::Query *q = nullptr;
    if (!q) {
        q = new db::Query(&DmDB->Trans);
        q->setName(QStringLiteral("Qy_Ultimas_Consultas"));
        q->setSqlLines({QStringLiteral("select max (data), m.nome"), QStringLiteral("from agenda a"),
                        QStringLiteral("join usuarios m on a.cod_medico=m.cod_usuario"),
                        QStringLiteral("where cod_paciente=:cod_paciente"), QStringLiteral("group by m.nome"),
                        QStringLiteral("order by m.nome")});
        // The aggregate column comes back named "MAX", so its label and its date format are
        // attached under that name.
        q->fieldMeta(QStringLiteral("MAX")).displayLabel = QStringLiteral("Data");
        q->fieldMeta(QStringLiteral("MAX")).displayFormat = QStringLiteral("dd/mm/yy hh:nn");
        q->fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Médico");
        grid_historico->setQuery(q);
    }
    q->setTransaction(&DmDB->Trans);
    q->close();
    // The patient the name box stands for; a name of nobody, or of several, has no history.
    int cod = TDmPacientes::Sem_Paciente;
    if (!Modo_Rapido() && !EdPaciente->currentText().trimmed().isEmpty() && DmPacientes)
        if (const int dele = pacienteDoNome(); dele > 0)
            cod = dele;
    q->setParam(QStringLiteral("cod_paciente"), cod);
    q->open();
    grid_historico->syncFromQuery();
}

void TFCad_Consultas::preencheFonesDoPaciente(int Cod_Paciente)
{
    // A missing patient row gives empty strings, so the three phone fields are cleared rather than
    // kept.
    const Linha p = le(QStringLiteral("select * from pacientes where cod = :k"), Cod_Paciente);
    EdFones_Antigo->setText(p["fones_antigo"].toString());
    EdFone->setText(p["fone"].toString());
    EdCelular->setText(p["celular"].toString());
}

db::RowValues TFCad_Consultas::camposDoPaciente() const
{
    // Read as every form reads a field: a phone showing only its mask holds nothing.
    auto campo = [](QWidget *w) { return ui::fieldValue(w).toString(); };
    return TAgendamento::Colunas_Paciente(campo(EdFones_Antigo), campo(EdFone), campo(EdCelular),
                                          Edconvenio->currentText());
}

QWidget *TFCad_Consultas::campoDoPaciente(const QString &Coluna) const
{
    // Maps a column to its widget, whatever the case of the column; any other column gives
    // nullptr, which the binding loop and esquecePaciente pass over.
    const QHash<QString, QWidget *> campos{{QStringLiteral("FONES_ANTIGO"), EdFones_Antigo},
                                           {QStringLiteral("FONE"), EdFone},
                                           {QStringLiteral("CELULAR"), EdCelular},
                                           {QStringLiteral("CONVENIO"), Edconvenio}};
    return campos.value(Coluna.toUpper());
}

void TFCad_Consultas::carregaPaciente(int Cod_Paciente)
{
    // Read before the patient row replaces the baseline: they are what the user has on screen now.
    const db::RowValues tela = camposDoPaciente();
    db::LoadedRow p = TAgendamento::Le_Paciente(DmDB->Trans, Cod_Paciente);
    QString nome;
    // An empty key means no patient (code 0) or a row that is gone: the baseline becomes the
    // screen itself, with an empty loaded name, so nothing shows as changed.
    if (p.key().isEmpty()) {
        p = TAgendamento::Sem_Paciente(tela);
    } else {
        nome = EdPaciente->currentText();
        // What the dialog shows now is what his changes count from: a field
        // it filled from his row shows his value; one it did not shows what
        // was typed before he was chosen, which is this appointment's, not
        // a change of his.
        for (const auto &c : tela)
            p.shown(c.first, c.second);
        // Binds the name box to this code, so a namesake with the same name is not taken for him
        // later.
        ui::chooseTypeAhead(EdPaciente, Cod_Paciente, nome);
    }
    Agendamento.Paciente_Carregado = p;
    Agendamento.Nome_Carregado = nome;
    // Redraws the change marks against the new baseline.
    Campos_Paciente.showMarks();
}

// Resolves the name box to a patient code, in this order: a row chosen in the list; then the
// patient already loaded, when the normalized names match; then, for an empty name, Sem_Paciente;
// and otherwise a lookup by name for the dialog's doctor. The last can return Homonimos when
// several patients share the name. For example, a renamed patient still shown under his old name
// keeps his code through the second rule.
int TFCad_Consultas::pacienteDoNome()
{
    const QString nome = EdPaciente->currentText();
    const QVariant escolhido = ui::typeAheadKey(EdPaciente);
    if (escolhido.isValid() && escolhido.toInt() > 0)
        return escolhido.toInt();
    const int visto = Agendamento.Cod_Carregado();
    if (visto > 0 && patients::normalizedName(nome) == patients::normalizedName(Agendamento.Nome_Carregado))
        return visto;
    if (nome.trimmed().isEmpty() || !DmPacientes)
        return TDmPacientes::Sem_Paciente;
    return DmPacientes->Get_Cod_Paciente(nome, EdMedico->keyValue().toInt());
}

void TFCad_Consultas::pedeEscolhaDoPaciente(const QString &Mensagem)
{
    // The message box comes first, then the list opens, so the user reads the reason and then
    // picks from the namesakes.
    FUtil->Alerta(true, Mensagem, ui::MsgType::Information, EdPaciente);
    abreListaDePacientes();
    // The message's window closing gives the dialog back its activation,
    // which closes a list opened before it: the list opens again then.
    m_listaAoAtivar = isVisible() && !isActiveWindow();
}

void TFCad_Consultas::abreListaDePacientes()
{
    // The screen of the name, its namesakes side by side with what tells
    // them apart.
    ui::reloadTypeAhead(EdPaciente);
    if (EdPaciente->isVisible())
        EdPaciente->showPopup();
}

void TFCad_Consultas::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_listaAoAtivar) {
        m_listaAoAtivar = false;
        // Deferred to the event loop so the activation finishes first; it opens the list only when
        // the dialog is still active and the list is not already open.
        QTimer::singleShot(0, this, ui::guarded([this] {
            if (isActiveWindow() && !Lista_Aberta(EdPaciente))
                abreListaDePacientes();
        }));
    }
}

// Records what filled the plan box and from where; BtConfirmarClick compares this against the
// box's text to pick the plan's source. The patient code is kept only when the patient's row
// filled it.
void TFCad_Consultas::planoPreenchido(const QString &Texto, OrigemPlano Origem, int Cod_Paciente)
{
    m_planoMostrado = Texto;
    m_planoOrigem = Origem;
    m_planoPaciente = Origem == OrigemPlano::Paciente ? Cod_Paciente : 0;
}

void TFCad_Consultas::planoMostradoDoPaciente(const QString &Antes)
{
    // The plan the patient's row holds now, put in the box by a refusal: the
    // patient's, not a plan the user typed.
    if (Edconvenio->currentText() != Antes)
        planoPreenchido(Edconvenio->currentText(), OrigemPlano::Paciente, Agendamento.Cod_Carregado());
}

// Drops the loaded patient when his row was deleted elsewhere. Only fields still showing his
// loaded value untouched are emptied; a field the user typed into keeps what was typed. The name
// box is unbound from his code, so the name is looked up again. The colour and history go back to
// having no patient.
void TFCad_Consultas::esquecePaciente()
{
    db::LoadedRow &antes = Agendamento.Paciente_Carregado;
    if (Agendamento.Cod_Carregado() > 0) {
        // Makes the baseline's current values the screen's, so isChanged tells which fields the
        // user edited.
        antes.setCurrent(camposDoPaciente());
        // A field showing his value as it was loaded, untouched since.
        for (const QString &c : antes.columns()) {
            // Skips a field the user changed, or one whose screen value differs from the loaded
            // one; only the untouched ones are cleared.
            if (antes.isChanged(c) || !db::sameColumnValue(antes.current(c), antes.loaded(c)))
                continue;
            QWidget *campo = campoDoPaciente(c);
            if (auto *m = qobject_cast<ui::MaskEdit *>(campo))
                m->clear();
            else if (auto *e = qobject_cast<QLineEdit *>(campo))
                e->clear();
            else if (auto *combo = qobject_cast<QComboBox *>(campo))
                combo->setEditText(QString());
        }
    }
    carregaPaciente(0);
    // The name box no longer stands for him: the name is looked up again.
    ui::chooseTypeAhead(EdPaciente, QVariant(), EdPaciente->currentText());
    corNormal();
    Carrega_Ultimas_Consultas();
}

// Turns a refusal of the patient write into what the dialog shows and the words for the caller's
// box. A deleted row drops the patient. A patient found only by the typed name shows his stored
// row and Msg_Paciente_Diferente. Otherwise the refreshed values show beside the typed ones, and
// the refusal text comes back.
QString TFCad_Consultas::mostraRecusaDoPaciente(const db::ChangedElsewhere &Recusa)
{
    const QString assunto = QStringLiteral("Este paciente");
    if (Recusa.deleted()) {
        esquecePaciente();
        return Campos_Paciente.refusalText(db::RowWrite::Deleted, assunto);
    }
    db::LoadedRow &p = Agendamento.Paciente_Carregado;
    if (Agendamento.Paciente_Encontrado > 0) {
        // A patient the dialog never showed (found by the name typed): what
        // he holds now stands, and shows, for the user to confirm again with.
        db::Transaction leitura(&DmDB->Db);
        leitura.setReadOnly(true);
        const db::LoadedRow::Refresh r = p.takeStored(leitura);
        const QString planoAntes = Edconvenio->currentText();
        // The fields to show as stored are the ones this refresh took plus the ones Agendamento's
        // reread already took.
        Campos_Paciente.showTaken(&p, r.taken + Agendamento.Paciente_Relido.taken);
        Campos_Paciente.showMarks();
        planoMostradoDoPaciente(planoAntes);
        if (le(QStringLiteral("select lista_negra from pacientes where cod = :k"), Agendamento.Paciente_Encontrado)["lista_negra"]
                .toString() == QLatin1String("S"))
            corListaNegra();
        Carrega_Ultimas_Consultas();
        return Msg_Paciente_Diferente;
    }
    // What only the other workstation changed shows as stored there; what
    // the user typed stays, marked beside what is stored there. The caller
    // shows the words in a box: the user is told.
    const QString planoAntes = Edconvenio->currentText();
    Campos_Paciente.showRefreshed();
    planoMostradoDoPaciente(planoAntes);
    const QString texto = Campos_Paciente.refusalText(db::RowWrite::ChangedElsewhere, assunto);
    // Records that the refusal was told, after its text has been built from the current marks.
    Campos_Paciente.told();
    return texto;
}

// Opens the dialog on a booking. A code of zero or less starts a new one and returns true. A
// positive code reads the agenda row: a missing row throws DbError when there is no Vista, and
// returns false after Fecha when there is one. A row that Inicia refuses also returns false after
// Fecha. Any exception releases the in-use mark and is rethrown.
bool TFCad_Consultas::Carrega_Campos(bool externo, bool limpar, bool inserindo, int codigo, int Cod_Medico,
                                     const QString &Caption, const agenda::SeenSlot *Vista)
{
    // Reopening first ends the previous booking, so its in-use mark is not left behind.
    if (m_aberto)
        Fecha();
    Externo = externo;
    Limpar_Ao_Mostrar = limpar;
    Inserindo = inserindo;
    Codigo_Registro = codigo;
    BtConfirmar->setText(Caption);
    m_aberto = true;
    // Openings from the patient's screens ask no booking right; the agenda's
    // own openings of a new or a free slot do (see its entry points below).
    auto precisaAgendar = [this](bool sim) {
        m_agenda_livre = sim;
        setProperty(direitos::Propriedade_Necessario, sim ? QStringLiteral("ACESSO_AGENDAR") : QString());
    };
    precisaAgendar(!externo && codigo <= 0);
    try {
        EdMedico->setKeyValue(Cod_Medico);
        carregaPacientes();
        carregaConvenios();
        if (codigo <= 0) {
            // A new booking starts with code -1, no date and no patient; the fields are left for
            // Limpa_Campos, which showEvent calls in insert mode.
            Agendamento.Inicia(-1, Cod_Medico, QDateTime(), 0, 0);
            return true;
        }
        const Linha a = le(QStringLiteral("select * from agenda where cod_agenda = :k"), codigo);
        if (a.vazia() && !Vista)
            throw db::DbError(QStringLiteral("O agendamento não existe mais."));
        const QDateTime data = a["data"].toDateTime();
        const int paciente = a["cod_paciente"].toInt();
        precisaAgendar(!externo && (paciente == 0 || paciente == -2));
        // Kept so valida and BtConfirmarClick can tell whether the user changed the situation.
        Situacao_Anterior = a["cod_situacao"].toInt();
        // Opened from a list: only on the row the user saw there.
        if (a.vazia() || !Agendamento.Inicia(codigo, a["cod_medico"].toInt(), data, Situacao_Anterior, paciente,
                                             a["paciente"].toString(), Vista)) {
            Fecha();
            return false;
        }

        EdForma_Pag->setKeyValue(a["cod_forma_pagamento"]);
        EdValor->setValue(a["valor_consulta"].toDouble());
        EdData->setDate(data.date());
        EdHora->setText(data.toString(QStringLiteral("hh:mm")));
        const QDateTime chegada = a["data_chegada"].toDateTime();
        // A row without an arrival shows "00:00", the value EdSituacaoChange looks for before it
        // fills in the current time.
        EdHora_Chegada->setText(chegada.isValid() ? chegada.toString(QStringLiteral("hh:mm")) : QStringLiteral("00:00"));
        // A value other than "S" or "N" leaves both radios as they already were.
        auto par = [](const QVariant &v, QRadioButton *sim, QRadioButton *nao) {
            if (v.toString() == QLatin1String("S"))
                sim->setChecked(true);
            else if (v.toString() == QLatin1String("N"))
                nao->setChecked(true);
        };
        par(a["compareceu"], CkConfirmou_Sim, CkConfirmou_Nao);
        par(a["primeira_vez"], CkPrimeira_Consulta_Sim, CkPrimeira_Consulta_Nao);
        par(a["pago"], ckPago_Sim, ckPago_Nao);
        EdDescricao->setPlainText(a["descricao"].toString());
        EdSituacao->setKeyValue(Situacao_Anterior);
        // The plan's name comes from its code in the row; a code with no plan gives an empty box.
        // The origin is recorded as the agenda row.
        Edconvenio->setEditText(
            le(QStringLiteral("select convenio from convenios where cod_convenio = :k"), a["cod_convenio"].toInt())["convenio"]
                .toString());
        planoPreenchido(Edconvenio->currentText(), OrigemPlano::Agenda);

        (paciente < 1 ? ckRapido : ckCompleto)->setChecked(true);
        corNormal();
        // Code -3 keeps its name and phones in the agenda row itself, so they come from there and
        // not from a patient row.
        if (paciente == -3) {
            EdPaciente->setEditText(QString());
            EdPaciente_rapido->setText(a["paciente"].toString());
            EdFones_Antigo->setText(a["fones_antigo"].toString());
            EdFone->setText(a["fone"].toString());
            EdCelular->setText(a["celular"].toString());
        } else if (paciente > 0) {
            const Linha p = le(QStringLiteral("select * from pacientes where cod = :k"), paciente);
            // Him, by his code, whoever else bears his name.
            ui::chooseTypeAhead(EdPaciente, paciente, p["nome"].toString());
            // The phones come from the patient's row and override any phones stored in the agenda
            // row.
            preencheFonesDoPaciente(paciente);
            if (p["lista_negra"].toString() == QLatin1String("S"))
                corListaNegra();
            // The phones shown are his; the plan shown is the appointment's.
            carregaPaciente(paciente);
        } else {
            EdValor->setValue(valorDoMedico());
            EdFones_Antigo->clear();
            EdFone->clear();
            EdCelular->clear();
            EdPaciente->setEditText(QString());
            EdPaciente_rapido->clear();
        }
        if (paciente <= 0)
            carregaPaciente(0);
        mostraModo();
        Carrega_Ultimas_Consultas();
        carregaExames();
        // The exam lookup starts on the default exam, ready for "Incluir".
        EdExame->setKeyValue(TDmExames::COD_EXAME_PADRAO);
        return true;
    } catch (...) {
        // The in-use mark goes with the failed opening; the opening's own error is the one to show.
        quietly("releasing the in-use mark after a failed opening", [this] { Fecha(); });
        throw;
    }
}

// Resets the dialog to a new insert for the doctor and the date the agenda shows: fields emptied,
// radios set to "Não", the doctor's fee, quick mode, focus on the time, and the history and exams
// reloaded.
void TFCad_Consultas::Limpa_Campos()
{
    for (QLineEdit *e : {static_cast<QLineEdit *>(EdPaciente_rapido), static_cast<QLineEdit *>(EdFones_Antigo)})
        e->clear();
    for (ui::MaskEdit *e : {EdHora, EdHora_Chegada, EdFone, EdCelular})
        e->clear();
    EdData->clear();
    EdPaciente->setEditText(QString());
    ui::chooseTypeAhead(EdPaciente, QVariant(), QString());
    // The name that had no patient at the last exit is forgotten, so BtConfirmarClick cannot count
    // a new name as registered elsewhere.
    m_nomeSemPaciente.clear();
    Edconvenio->setEditText(QString());
    planoPreenchido(QString(), OrigemPlano::Nenhuma);
    EdDescricao->clear();
    EdSituacao->clear();
    EdForma_Pag->clear();
    corNormal();
    EdMedico->setKeyValue(medicoDaAgenda());
    CkConfirmou_Nao->setChecked(true);
    CkPrimeira_Consulta_Nao->setChecked(true);
    ckPago_Nao->setChecked(true);
    Codigo_Registro = -1;
    Situacao_Anterior = 0;
    // A new booking is started only when no transaction is active or the current one holds an
    // existing row; an insert already started is kept.
    if (!Agendamento.Trans.active() || Agendamento.Codigo_Registro > 0)
        Agendamento.Inicia(-1, medicoDaAgenda(), QDateTime(), 0, 0);
    EdExame->setKeyValue(TDmExames::COD_EXAME_PADRAO);
    EdValor->setValue(valorDoMedico());
    // An invalid agenda date leaves the date empty, and valida then refuses it.
    if (Agenda_Estado()->Data().isValid())
        EdData->setDate(Agenda_Estado()->Data());
    ckRapido->setChecked(true);
    carregaPaciente(0);
    mostraModo();
    EdHora->setFocus();
    Carrega_Ultimas_Consultas();
    carregaExames();
}

void TFCad_Consultas::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Salvou is reset on each showing, so it tells only whether this showing saved.
        Salvou = false;
        if (FUtil)
            FUtil->Carrega_Local_Config(this);
        // Only insert mode clears on showing; alter and transfer keep what Carrega_Campos loaded.
        if (Modo() == kLivre)
            Limpa_Campos();
        // Focus goes to the first thing still to fill: the time when its mask is empty, otherwise
        // the name in quick mode, otherwise the exam.
        if (EdHora->isEmptyMasked())
            EdHora->setFocus();
        else if (Modo_Rapido())
            EdPaciente_rapido->setFocus();
        else
            EdExame->setFocus();
    });
}

void TFCad_Consultas::hideEvent(QHideEvent *event)
{
    ui::deliverErrors([&] {
        // Closing, Esc and "Voltar" all end here.
        QDialog::hideEvent(event);
        // Spontaneous hides come from the window system, such as minimizing, and keep the booking
        // open; a hide the program asks for releases it.
        if (m_aberto && !event->spontaneous()) {
            try {
                Fecha();
            } catch (const db::DbError &e) {
                // A failure to release the mark is told and the hide goes on; the booking is
                // already marked closed by Fecha.
                ui::Messages::error(Msg_Marca_Nao_Retirada + QStringLiteral("\r") + agenda::userMessage(e), this);
            }
        }
    });
}

// Ends the open booking. m_aberto is cleared first, so an exception from Descarta still leaves the
// dialog closed and the destructor does not try again. Descarta is told whether this was a
// transfer, and stay-on-top, which a transfer set, is turned off.
void TFCad_Consultas::Fecha()
{
    m_aberto = false;
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Agendamento.Descarta(Modo() == kTransferir);
    Codigo_Registro = -1;
}

bool TFCad_Consultas::Lista_Aberta(const QComboBox *Combo) { return ui::comboListOpen(Combo); }

void TFCad_Consultas::focoDigitacao(QComboBox *Combo, QEvent *event)
{
    // The shared type-ahead rules run too; these are the patient's own.
    if (Combo != EdPaciente)
        return;
    // A focus loss while the list is open is a click into the list, not a leave, so the name is
    // not resolved yet.
    if (event->type() == QEvent::FocusIn)
        EdPacienteEnter();
    else if (event->type() == QEvent::FocusOut && !Lista_Aberta(Combo))
        EdPacienteExit();
}

// Keys for fields other than the two type-ahead combos. Return or Enter accepts an open lookup's
// choice, lets an open combo list take the key, and otherwise moves on to the next field. Delete
// or Backspace empties a closed lookup's value. Every other key is left to the field.
bool TFCad_Consultas::teclaCampo(QWidget *Campo, QKeyEvent *k)
{
    auto *lookup = qobject_cast<ui::LookupCombo *>(Campo);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (lookup && lookup->isDroppedDown()) {
            lookup->closeUpAccepting();
            return true;
        }
        if (auto *c = qobject_cast<QComboBox *>(Campo); c && Lista_Aberta(c))
            return false;
        ui::focusNext(Campo);
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (lookup && !lookup->isDroppedDown()) {
            lookup->clear();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TFCad_Consultas::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        // The two type-ahead combos go to the patient focus rules and never to teclaCampo, since
        // their own type-ahead rules handle their keys.
        for (QComboBox *c : {EdPaciente, Edconvenio})
            if (watched == c || watched == c->lineEdit()) {
                focoDigitacao(c, event);
                return QDialog::eventFilter(watched, event);
            }
        if (event->type() == QEvent::KeyPress)
            if (auto *w = qobject_cast<QWidget *>(watched); w && teclaCampo(w, static_cast<QKeyEvent *>(event)))
                return true;
        return QDialog::eventFilter(watched, event);
    });
}

// Keeps the name as it was on entry, so EdPacienteExit can tell whether it was edited.
void TFCad_Consultas::EdPacienteEnter() { Paciente_Ao_Entrar = EdPaciente->currentText(); }

void TFCad_Consultas::EdPacienteExit()
{
    if (!DmPacientes)
        return;
    // The patient the dialog shows keeps his code while his name is shown,
    // whatever another workstation renamed meanwhile; a row chosen in the
    // list is that patient; another name is looked up, and stands for a
    // patient only when it is one patient's.
    db::LoadedRow &visto = Agendamento.Paciente_Carregado;
    // Read before pacienteDoNome, which may find another patient.
    const int codVisto = Agendamento.Cod_Carregado();
    const int cod = pacienteDoNome();
    // Remembers a name that stood for nobody at this exit (not one shared by several), normalized,
    // for BtConfirmarClick's test of a patient registered elsewhere meanwhile.
    m_nomeSemPaciente = cod == TDmPacientes::Sem_Paciente ? patients::normalizedName(EdPaciente->currentText()) : QString();
    if (cod <= 0)
        return;
    const bool mesmo = cod == codVisto;
    const Linha p = le(QStringLiteral("select * from pacientes where cod = :k"), cod);
    if (p.vazia())
        return;
    // The patient's plan goes in only when the box is empty; a plan the user typed is kept.
    const bool plano = Edconvenio->currentText().isEmpty();
    if (plano) {
        Edconvenio->setEditText(p["convenio"].toString());
        planoPreenchido(Edconvenio->currentText(), OrigemPlano::Paciente, cod);
    }
    // Another patient shows his own phones, never the ones shown for
    // someone else (a namesake among them).
    const bool fones = (EdFone->isEmptyMasked() && EdCelular->isEmptyMasked()) || !mesmo ||
                       EdPaciente->currentText().trimmed() != Paciente_Ao_Entrar.trimmed();
    if (fones)
        preencheFonesDoPaciente(cod);
    if (!mesmo) {
        carregaPaciente(cod);
    } else if (fones || plano) {
        // The same patient, some of his fields shown again as his row holds
        // them now; the others keep what they were compared with.
        const db::LoadedRow agora = TAgendamento::Le_Paciente(DmDB->Trans, cod);
        if (!agora.key().isEmpty())
            for (const auto &c : camposDoPaciente())
                if (c.first == QLatin1String("CONVENIO") ? plano : fones) {
                    visto.load(c.first, agora.loaded(c.first), c.second);
                    Campos_Paciente.showMarks();
                }
        // Binds the box to his code again under the name it shows now.
        ui::chooseTypeAhead(EdPaciente, cod, EdPaciente->currentText());
    }
    if (p["lista_negra"].toString() == QLatin1String("S")) {
        corListaNegra();
        ui::Messages::show(QStringLiteral("ATENÇÃO! O paciente selecionado está cadastrado na lista negra."),
                           ui::MsgType::Warning, ui::BtnOk, this);
    } else {
        // A patient off the black list clears any red left by the previous patient.
        corNormal();
    }
    Carrega_Ultimas_Consultas();
}

void TFCad_Consultas::ckRapidoClick()
{
    ckRapido->setChecked(true);
    corNormal();
    mostraModo();
    EdPaciente_rapido->setFocus();
}

void TFCad_Consultas::ckCompletoClick()
{
    ckCompleto->setChecked(true);
    // Carries the quick name into the full combo, caret at its end, so the typing goes on there.
    EdPaciente->setEditText(EdPaciente_rapido->text());
    mostraModo();
    EdPaciente->setFocus();
    EdPaciente->lineEdit()->end(false);
}

void TFCad_Consultas::EdSituacaoChange()
{
    // Setting the situation to "EM ESPERA" fills in the arrival with the current time, but only
    // while the arrival still reads "00:00"; a real arrival time is kept.
    if (EdSituacao->displayText() == QLatin1String("EM ESPERA") && EdHora_Chegada->text() == QLatin1String("00:00"))
        EdHora_Chegada->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

// Adds the lookup's exam to the booking, or with Alterar replaces the current grid row's exam.
// Alterar on an empty or closed list does nothing. After a write the list reloads and the lookup
// is emptied, ready for the next exam.
void TFCad_Consultas::gravaExame(bool Alterar)
{
    if (FUtil->Alerta(!EdExame->hasValue(), QStringLiteral("Você deve informar o exame."), ui::MsgType::Information, EdExame))
        return;
    db::Query &q = Agendamento.Qy_exames;
    if (Alterar) {
        if (!q.active() || q.isEmpty())
            return;
        // A refusal has already reloaded the list and told the user, so nothing more happens here.
        if (!exameGravado([&] { Agendamento.Altera_Exame(q.field(QStringLiteral("COD")).asInteger(), EdExame->keyValue().toInt()); }))
            return;
    } else {
        Agendamento.Inclui_Exame(EdExame->keyValue().toInt());
    }
    carregaExames();
    EdExame->clear();
    EdExame->setFocus();
}

// Deletes the current grid row's exam after a confirmation; an empty or closed list does nothing.
void TFCad_Consultas::BtExcluir_ExameClick()
{
    db::Query &q = Agendamento.Qy_exames;
    if (!q.active() || q.isEmpty())
        return;
    if (!FUtil->Confirmar(QStringLiteral("Você realmente deseja excluir este exame do agendamento?")))
        return;
    if (exameGravado([&] { Agendamento.Exclui_Exame(q.field(QStringLiteral("COD")).asInteger()); }))
        carregaExames();
}

// Runs one exam write. A row changed or removed elsewhere (ChangedElsewhere) reloads the list,
// shows the message and returns false; any other exception passes to the caller.
bool TFCad_Consultas::exameGravado(const std::function<void()> &Escrita)
{
    try {
        Escrita();
        return true;
    } catch (const db::ChangedElsewhere &recusa) {
        // The row changed or went at another workstation after the list
        // showed it: nothing was written, and the list shows it as it is now.
        carregaExames();
        FUtil->Alerta(true, recusa.message(), ui::MsgType::Information, EdExame);
        return false;
    }
}

void TFCad_Consultas::BtNovo_PacienteClick()
{
    if (!Cadastro_Paciente)
        return;
    // The form is started with what the dialog shows, so the name and phones typed here are not
    // typed again.
    const TRetorno_Paciente r = Cadastro_Paciente(true, 0, EdPaciente->currentText(), EdFones_Antigo->text(),
                                                  EdFone->text(), EdCelular->text());
    if (!r.Salvou)
        return;
    carregaPacientes();
    EdPaciente->setEditText(r.Nome);
    // The patient just registered, by the code the form gave him.
    const int novo = r.Codigo > 0 ? r.Codigo
                     : DmPacientes ? DmPacientes->Get_Cod_Paciente(r.Nome, EdMedico->keyValue().toInt())
                                   : TDmPacientes::Sem_Paciente;
    if (novo > 0)
        carregaPaciente(novo);
    EdPaciente->setFocus();
}

// Opens the patient the name stands for in the patient form, after the in-use question. Several
// namesakes ask for a choice first. A cancelled form puts back the name and phones shown before,
// since reloading the combo can change its text. A saved one shows what was saved and makes it the
// new baseline.
void TFCad_Consultas::BtAltera_PacienteClick()
{
    if (!Cadastro_Paciente || !DmPacientes || EdPaciente->currentText().isEmpty())
        return;
    const int cod = pacienteDoNome();
    if (cod == TDmPacientes::Homonimos) {
        pedeEscolhaDoPaciente(Msg_Homonimos_Abrir);
        return;
    }
    if (cod <= 0)
        return;
    if (!Pergunta_Paciente_Em_Uso(cod, this))
        return;
    const QString nome = EdPaciente->currentText();
    const QString fonesAntigo = EdFones_Antigo->text(), fone = EdFone->text(), celular = EdCelular->text();
    const TRetorno_Paciente r = Cadastro_Paciente(false, cod, QString(), QString(), QString(), QString());
    carregaPacientes();
    EdPaciente->setEditText(r.Salvou ? r.Nome : nome);
    ui::chooseTypeAhead(EdPaciente, cod, EdPaciente->currentText());
    EdFones_Antigo->setText(r.Salvou ? r.Fones_Antigo : fonesAntigo);
    EdFone->setText(r.Salvou ? r.Fone : fone);
    EdCelular->setText(r.Salvou ? r.Celular : celular);
    // What the patient form saved is what the dialog shows of him now.
    if (r.Salvou)
        carregaPaciente(cod);
}

// Checks the fields in screen order and stops at the first failure, focused on it. The date, time
// and arrival are parsed once into m_data, m_hora and m_chegada, which BtConfirmarClick then
// writes. The date must fall after 1900-01-01. An empty arrival counts as 00:00, and phones
// without an area code are refused.
bool TFCad_Consultas::valida()
{
    auto info = ui::MsgType::Information;
    if (FUtil->Alerta(!EdMedico->hasValue(), QStringLiteral("Você deve informar o médico."), info, EdMedico))
        return false;
    // Each field is read once, strictly, into what is written: a value that
    // does not read exactly is refused here, never stored as nothing.
    m_data = EdData->date();
    if (FUtil->Alerta(!m_data.isValid() || m_data <= QDate(1900, 1, 1), QStringLiteral("Você digitou uma data inválida."),
                      info, EdData))
        return false;
    m_hora = Hora_Digitada(EdHora->text());
    if (FUtil->Alerta(!m_hora.isValid(), QStringLiteral("Você digitou uma hora inválida."), info, EdHora))
        return false;
    m_chegada = EdHora_Chegada->isEmptyMasked() ? QTime(0, 0) : Hora_Digitada(EdHora_Chegada->text());
    if (FUtil->Alerta(!m_chegada.isValid(), QStringLiteral("Você digitou uma hora de chegada inválida."), info,
                      EdHora_Chegada))
        return false;
    if (FUtil->Alerta(futil::lacksAreaCode(EdFone->text()), QStringLiteral("Você deve informar o DDD do telefone."), info, EdFone))
        return false;
    if (FUtil->Alerta(futil::lacksAreaCode(EdCelular->text()), QStringLiteral("Você deve informar o DDD do celular."), info, EdCelular))
        return false;
    const bool semPaciente = Modo_Rapido() ? EdPaciente_rapido->text().trimmed().isEmpty()
                                           : EdPaciente->currentText().trimmed().isEmpty();
    if (FUtil->Alerta(semPaciente, QStringLiteral("Você deve informar um paciente."), info,
                      Modo_Rapido() ? static_cast<QWidget *>(EdPaciente_rapido) : EdPaciente))
        return false;
    const int situacao = EdSituacao->hasValue() ? EdSituacao->keyValue().toInt() : 0;
    const QString nome = EdSituacao->displayText();
    // A situation may stay "CONFIRMADO SMS" or "CANCELADO SMS" if it was already that, but cannot
    // be changed to either. For example, Situacao_Anterior 5 with the same code 5 passes.
    if (FUtil->Alerta(situacao != Situacao_Anterior &&
                          (nome == QLatin1String("CONFIRMADO SMS") || nome == QLatin1String("CANCELADO SMS")),
                      QStringLiteral("Você não pode mudar a situação de um agendamento para CONFIRMADO SMS ou CANCELADO SMS."),
                      info, EdSituacao))
        return false;
    return true;
}

// Confirms the booking. First it checks for exams lost in a reconnection, validates, checks the
// booking right as stored now and settles which patient the name stands for. Then it collects
// TDados_Consulta, calls Agendamento.Confirma and acts on the result: refusals and conflicts keep
// the dialog open, and a success refreshes the list, sends to Vorn, and then either clears for the
// next insert or closes.
void TFCad_Consultas::BtConfirmarClick()
{
    if (m_geracao != DmDB->Db.generation()) {
        // The connection was lost and made again while the dialog stayed
        // open: exam rows added and not confirmed went with the old one.
        const int antes = m_exames;
        carregaExames();
        if (m_exames < antes) {
            FUtil->Alerta(true, Msg_Exames_Perdidos, ui::MsgType::Information, EdExame);
            return;
        }
    }
    if (!valida())
        return;
    // The right as the user's row holds it now: another workstation may have
    // taken it since the dialog opened.
    if (m_agenda_livre && !direitos::Vigente(QStringLiteral("ACESSO_AGENDAR"))) {
        ui::Messages::information(QString::fromUtf8(agenda::Sem_Permissao_Agendar), this);
        return;
    }
    if (!Modo_Rapido()) {
        // The name box as leaving it would take it (the focus may never have
        // left it): a patient chosen or the name's only one becomes the one
        // the dialog shows, so what was typed before is not taken as his;
        // a name of several patients books none of them. A name nobody had
        // when the box was left and somebody has now was registered
        // elsewhere meanwhile: the confirm books him under the name's hold,
        // keeping what that workstation stored.
        const int cod = pacienteDoNome();
        if (cod == TDmPacientes::Homonimos) {
            pedeEscolhaDoPaciente(Msg_Homonimos);
            return;
        }
        // A name that had no patient when the box was left, is still the same normalized name, and
        // was not chosen from the list.
        const bool registradoLa = !m_nomeSemPaciente.isEmpty() &&
                                  m_nomeSemPaciente == patients::normalizedName(EdPaciente->currentText()) &&
                                  !ui::typeAheadKey(EdPaciente).isValid();
        // A different patient than the loaded one is loaded now through EdPacienteExit; if the
        // load did not take, his row is gone and the confirmation stops.
        if (cod > 0 && cod != Agendamento.Cod_Carregado() && !registradoLa) {
            EdPacienteExit();
            if (Agendamento.Cod_Carregado() != cod) {
                // The one chosen is gone meanwhile.
                ui::chooseTypeAhead(EdPaciente, QVariant(), EdPaciente->currentText());
                FUtil->Alerta(true, db::changedElsewhereText(db::RowWrite::Deleted, QStringLiteral("Este paciente")),
                              ui::MsgType::Information, EdPaciente);
                return;
            }
        }
    }
    TDados_Consulta d;
    d.doctorCode = EdMedico->keyValue().toInt();
    // The text as typed goes along with the parsed date and time.
    d.dateTimeText = EdData->text() + QLatin1Char(' ') + EdHora->text();
    d.dateTime = QDateTime(m_data, m_hora);
    d.arrival = QDateTime(m_data, m_chegada);
    auto sn = [](QRadioButton *sim) { return sim->isChecked() ? QStringLiteral("S") : QStringLiteral("N"); };
    d.attended = sn(CkConfirmou_Sim);
    d.firstVisit = sn(CkPrimeira_Consulta_Sim);
    d.paid = sn(ckPago_Sim);
    d.description = EdDescricao->toPlainText();
    d.fee = EdValor->value();
    // No payment method is sent as -1, no situation as 0.
    d.paymentMethodCode = EdForma_Pag->hasValue() ? EdForma_Pag->keyValue().toInt() : -1;
    d.situationCode = EdSituacao->hasValue() ? EdSituacao->keyValue().toInt() : 0;
    d.quick = Modo_Rapido();
    d.patientName = d.quick ? EdPaciente_rapido->text() : EdPaciente->currentText();
    // The fields as camposDoPaciente reads them, so what the user left alone
    // reads as it was shown.
    d.oldPhones = ui::fieldValue(EdFones_Antigo).toString();
    d.phone = ui::fieldValue(EdFone).toString();
    d.mobile = ui::fieldValue(EdCelular).toString();
    d.planName = Edconvenio->currentText();
    // The plan box left as the dialog filled it keeps that plan as stored
    // now; one chosen in its list is that plan; anything else is typed.
    const QVariant planoEscolhido = ui::typeAheadKey(Edconvenio);
    using Fonte = TDados_Consulta::PlanSource;
    // The plan's source: the agenda row's plan, unchanged; the loaded patient's plan, unchanged
    // and still his in full mode; a plan chosen in the list. Anything else is a typed name. For
    // example, a plan the exit filled for patient 42, with patient 42 still loaded, goes as
    // Patient 42.
    if (d.planName == m_planoMostrado && m_planoOrigem == OrigemPlano::Agenda) {
        d.planSource = Fonte::Appointment;
    } else if (d.planName == m_planoMostrado && m_planoOrigem == OrigemPlano::Paciente && !d.quick &&
               m_planoPaciente == Agendamento.Cod_Carregado()) {
        d.planSource = Fonte::Patient;
        d.planPatient = m_planoPaciente;
    } else if (planoEscolhido.isValid() && planoEscolhido.toInt() >= 0) {
        d.planSource = Fonte::Chosen;
        d.planChosen = planoEscolhido.toInt();
    }
    d.userCode = session().Usuario_Logado.Cod;

    const QString modo = Modo();
    // Setting the situation to "REAGENDOU" when altering counts as a move, like a transfer: the
    // old row's mark is released after the write.
    const bool reagendar = modo == kAlterar && EdSituacao->displayText() == QLatin1String("REAGENDOU") &&
                           d.situationCode != Situacao_Anterior;
    const Modo_Consulta m = modo == kLivre ? Modo_Consulta::Inserir
                            : modo == kTransferir ? Modo_Consulta::Transferir
                                                  : Modo_Consulta::Alterar;
    TAgendamento::Resultado r;
    try {
        // Confirma calls back when the time has no slot, asking whether to create it; the answer
        // comes from the user.
        r = Agendamento.Confirma(m, reagendar, d, [this] {
            return FUtil->Confirmar(QStringLiteral("Horário inexistente. Deseja criá-lo?"), EdHora);
        });
    } catch (const db::ChangedElsewhere &recusa) {
        // The patient was changed or deleted elsewhere and nothing was
        // written: the dialog stays open, able to go on, the list behind
        // shows the book as it is, and the patient's fields what is stored
        // there beside what was typed.
        if (!Externo)
            TFUtil_Frames::Clica_Atualizar();
        FUtil->Alerta(true, mostraRecusaDoPaciente(recusa), ui::MsgType::Information, EdPaciente);
        return;
    } catch (const db::DbError &e) {
        // A lost connection is the program's to tell and mend (one message,
        // then the reconnection); the dialog stays open with what was typed.
        if (e.isConnectionLost())
            throw;
        // Nothing was written; the dialog keeps its data and pending exams.
        ui::Messages::error(agenda::userMessage(e), this);
        return;
    }
    if (r == TAgendamento::Resultado::Horario_Ocupado || r == TAgendamento::Resultado::Alterado) {
        // The list behind the dialog no longer shows the book as it is:
        // it is reloaded, so the user sees who holds that time now.
        if (!Externo)
            TFUtil_Frames::Clica_Atualizar();
        // A free row taken elsewhere was let go of: the dialog holds a new
        // appointment now, with the exams added in it.
        Codigo_Registro = Agendamento.Codigo_Registro;
        carregaExames();
        if (r == TAgendamento::Resultado::Horario_Ocupado)
            FUtil->Alerta(true, QStringLiteral("Já há um paciente marcado neste horário."), ui::MsgType::Information, EdHora);
        else
            FUtil->Alerta(true, Msg_Alterado_Em_Outro, ui::MsgType::Information, nullptr);
        return;
    }
    if (r == TAgendamento::Resultado::Desistiu)
        return;
    if (r == TAgendamento::Resultado::Homonimos) {
        pedeEscolhaDoPaciente(Msg_Homonimos);
        return;
    }
    // The plan combo is reloaded and unbound from its old choice, so the user chooses the plan
    // again.
    if (r == TAgendamento::Resultado::Convenio_Alterado) {
        carregaConvenios();
        ui::chooseTypeAhead(Edconvenio, QVariant(), Edconvenio->currentText());
        FUtil->Alerta(true, Msg_Convenio_Alterado, ui::MsgType::Information, Edconvenio);
        return;
    }

    // Saved: the dialog takes the written code, clears the marks, refreshes the list and the
    // agenda combos, and only then tells the user and sends to Vorn.
    Salvou = true;
    Codigo_Registro = Agendamento.Codigo_Registro;
    // The conflicts this write settled end with it.
    Campos_Paciente.showMarks();
    if (!Externo)
        TFUtil_Frames::Clica_Atualizar();
    if (FUtil)
        FUtil->SQL_Open_Combos(QStringLiteral("agenda"));
    // A transfer or a reschedule leaves the old row; its in-use mark is released, and a failure
    // there is told without undoing the write.
    const bool transferiu = m == Modo_Consulta::Transferir || reagendar;
    if (transferiu) {
        try {
            Agendamento.Marca_Ocupado(Agendamento.Cod_Agenda_Anterior, false);
        } catch (const db::DbError &e) {
            ui::Messages::error(Msg_Marca_Nao_Retirada + QStringLiteral("\r") + agenda::userMessage(e), this);
        }
    }
    if (m == Modo_Consulta::Inserir)
        FUtil->Alerta(true, QStringLiteral("Consulta cadastrada com sucesso."), ui::MsgType::Information, nullptr);
    else if (transferiu)
        FUtil->Alerta(true, QStringLiteral("Agendamento transferido com sucesso."), ui::MsgType::Information, nullptr);
    // Vorn is written after the local commit; its failure is shown and the
    // booking stays.
    enviaVorn(Agendamento.Cod_Paciente);
    // An insert from the agenda stays open, cleared for the next booking; every other case closes,
    // and the hide that follows ends the booking through Fecha.
    if (m == Modo_Consulta::Inserir && !Externo) {
        Limpa_Campos();
        return;
    }
    close();
}

// Sends the saved booking to Vorn only when the session has Vorn configured and its data module
// exists. Both kinds of failure are shown after the program's own text; the local booking is not
// undone.
void TFCad_Consultas::enviaVorn(int Cod_Paciente)
{
    if (!session().vornConfigurado() || !DmVorn)
        return;
    try {
        Envia_Vorn(&DmDB->Db, DmVorn, Agendamento.Codigo_Registro, Cod_Paciente, EdMedico->keyValue().toInt(),
                   EdData->date(), EdHora->text(), Agendamento.Nome_Convenio);
    } catch (const EVornError &e) {
        // Its text is the program's own; what Vorn's engine said is in the log.
        ui::Messages::error(Msg_Falha_Vorn + QStringLiteral("\r") + e.message(), this);
    } catch (const db::DbError &e) {
        ui::Messages::error(Msg_Falha_Vorn + QStringLiteral("\r") + agenda::userMessage(e), this);
    }
}

// ---- entry points of the day and week views

namespace {

// True while the single dialog exists and is visible; each entry point refuses to open a second
// booking then.
bool mostrando() { return FCad_Consultas && FCad_Consultas->isVisible(); }

// The right as the session loaded it at login; BtConfirmarClick checks the stored right again
// before writing.
bool podeAgendar() { return session().Usuario_Logado.Acesso_Agendar; }

} // namespace

// Opens an empty insert for the given doctor, modal; a user without the booking right gets the
// module message instead.
void Consultas_Novo(int Cod_Medico)
{
    if (!podeAgendar()) {
        ui::Messages::show(QStringLiteral("Você não possui acesso a este módulo."), ui::MsgType::Custom, ui::BtnOk);
        return;
    }
    if (mostrando())
        return;
    TFCad_Consultas *f = Cria_FCad_Consultas();
    f->Carrega_Campos(false, true, true, -1, Cod_Medico, kLivre);
    Mostra_Modal(f);
}

// Opens an agenda row to alter it. Returns true only when the row turned out to differ from what
// the list showed, either at the check or at the opening, and false otherwise, including refusals
// and the normal modal showing. The week view may open rows of code -2; the day view may not.
bool Consultas_Abrir(const agenda::Linha_Agenda &Linha, bool Semana)
{
    if (Linha.Cod_Agenda <= 0 || (Linha.Cod_Paciente == -2 && !Semana) || mostrando())
        return false;
    // In the day view a row with patient code 0 needs the booking right; the week view does not
    // ask it.
    if (!Semana && Linha.Cod_Paciente == 0 && !podeAgendar()) {
        ui::Messages::show(QStringLiteral("Você não possui permissão para realizar agendamentos."), ui::MsgType::Custom, ui::BtnOk);
        return false;
    }
    // Only the row the list showed: one changed meanwhile is told and reloaded.
    if (!agenda::Confere_Linha(&DmDB->Db, Linha))
        return true;
    if (!agenda::Pergunta_Em_Uso(&DmDB->Db, Linha.Cod_Agenda))
        return false;
    // A row of code -2 needs the user's yes to the reserved-slot question before it opens.
    if (Linha.Cod_Paciente == -2 &&
        ui::Messages::show(QStringLiteral("Este horário está reservado. Deseja continuar com esta operação?"),
                           ui::MsgType::Confirmation, ui::BtnYes | ui::BtnNo) != ui::ModalResult::Yes)
        return false;
    TFCad_Consultas *f = Cria_FCad_Consultas();
    const agenda::SeenSlot vista = Linha.Vista();
    if (!f->Carrega_Campos(false, false, false, Linha.Cod_Agenda, Linha.Cod_Medico, kAlterar, &vista)) {
        // Changed between the check and the opening.
        agenda::Confere_Linha(&DmDB->Db, Linha);
        return true;
    }
    Mostra_Modal(f);
    return false;
}

// Opens a row to move it. Unlike Consultas_Abrir it shows the dialog non-modal and on top, so the
// agenda behind stays usable. A double click there then sets the target, and a change of the
// agenda's doctor becomes the target doctor. Fecha clears the stay-on-top flag.
bool Consultas_Transferir(const agenda::Linha_Agenda &Linha)
{
    if (Linha.Cod_Agenda <= 0 || Linha.Cod_Paciente == -2 || mostrando())
        return false;
    if (!agenda::Confere_Linha(&DmDB->Db, Linha))
        return true;
    if (!agenda::Pergunta_Em_Uso(&DmDB->Db, Linha.Cod_Agenda))
        return false;
    TFCad_Consultas *f = Cria_FCad_Consultas();
    const agenda::SeenSlot vista = Linha.Vista();
    if (!f->Carrega_Campos(false, false, false, Linha.Cod_Agenda, Linha.Cod_Medico, kTransferir, &vista)) {
        agenda::Confere_Linha(&DmDB->Db, Linha);
        return true;
    }
    f->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    f->setModal(false);
    Ajusta_Ao_Conteudo(f);
    f->show();
    return false;
}

// During a transfer, a double click on the agenda sets the target time, date and doctor and opens
// nothing. Otherwise it opens the row as Consultas_Abrir does with its default view.
bool Consultas_Duplo_Clique(const agenda::Linha_Agenda &Linha)
{
    if (mostrando() && FCad_Consultas->Modo() == kTransferir) {
        FCad_Consultas->EdHora->setText(Linha.Data.toString(QStringLiteral("hh:mm")));
        FCad_Consultas->EdData->setDate(Linha.Data.date());
        FCad_Consultas->EdMedico->setKeyValue(Linha.Cod_Medico);
        return false;
    }
    return Consultas_Abrir(Linha);
}
