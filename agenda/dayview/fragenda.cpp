/*
 * The agenda's day view: a list of appointments, either one doctor's day (calendar mode) or the
 * rows matching a set of search filters (search mode), beside a column of filters and command
 * buttons. The constructor builds and wires the widgets; Inicializa then reads the per-computer
 * files for sorting, columns and printing, fills the exam filter and takes the doctor and day from
 * the shared agenda state. Every reload goes through Atualiza_Agenda, which builds the filter and
 * order lines, reopens DmAgenda->Qy_Lista and returns to the row that was current. The command
 * buttons run actions that later screens register with Define_Acao, and aplicaRegras enables each
 * one from TDmAgenda::Regras_Botoes, the current row and read-only mode. m_sincronizando is raised
 * around programmatic changes so that the widgets and TAgenda_Estado do not echo changes back to
 * each other or reload more than once.
 */
#include "agenda/dayview/fragenda.h"
#include "core/session/sessao.h"
#include "agenda/dayview/obs.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "agenda/slots/gerador_horarios.h"
#include "agenda/slots/gerar_horarios.h"
#include "agenda/slots/mensagem.h"
#include "clinical/dmexames.h"
#include "core/controls/checkdocedit.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "platform/os/quietly.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextStream>
#include <QVBoxLayout>

// The single day view. The destructor resets this pointer only when it still points at the frame
// being destroyed.
TFrAgenda *FrAgenda = nullptr;

// Troca_Modo puts this text in the patient search box when search mode is entered. The first
// search of that mode therefore runs with it as the patient text, and Atualiza_Agenda empties the
// box afterwards only if it still holds exactly this text.
const QString TFrAgenda::Marcador = QStringLiteral("¢¬§");

namespace {

// The selected row keeps its situation colour: the selection shows as blue
// text (set by the cell colours), not as the style's highlight.
class SemRealce : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Works on a copy of the option so that the grid's own option stays untouched. Only the state
    // flags change; the cell colours set by the styler are painted as they are.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // Dropping both states keeps the base paint from drawing the style's highlight and its
        // focus frame, so the selected row keeps its situation colour.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// A Windows colour value (0x00BBGGRR).
QColor corWindows(int cor) { return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF); }

// Returns every line of a text file with the line breaks removed. An empty path, or a file that
// cannot be opened, yields an empty list. The callers treat that as "nothing saved", and
// Carrega_Colunas returns false on it.
QStringList leLinhas(const QString &arquivo)
{
    QStringList out;
    // No data folder: nothing is kept on this computer.
    if (arquivo.isEmpty())
        return out;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream s(&f);
    while (!s.atEnd())
        out << s.readLine();
    // A final line break ends the last line; it is no line of its own.
    return out;
}

// The object name becomes the button's key in m_botoes and m_acoes, which is the name Define_Acao
// must use. A tag of 2 is what aplicaRegras reads to disable a command in read-only mode. Tag 0
// sets nothing.
ui::BitBtn *botao(QWidget *pai, const char *nome, const QString &texto, int tag = 0)
{
    auto *b = new ui::BitBtn(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    if (tag)
        ui::setTag(b, tag);
    return b;
}

} // namespace

// perComputerFile maps a suffix such as "_colunas.ini" to this computer's file through the
// session. Arquivo goes through it, so code that replaces it changes where every saved layout is
// read.
TFrAgenda::TFrAgenda(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrAgenda"));
    ui::setTag(this, 1);
    ui::setHint(this, QStringLiteral("Agenda"));
    perComputerFile = [](const QString &Sufixo) { return session().Arquivo_Por_Computador(Sufixo); };
    montaTela();
}

// Qy_Lista holds the two listeners registered in montaTela. Each id in m_ouvintes is removed here,
// so that a later scroll or open does not call aplicaRegras on a frame that is gone.
TFrAgenda::~TFrAgenda()
{
    // The list outlives the frame at shut-down: it must not call back here.
    if (DmAgenda)
        for (int id : m_ouvintes)
            DmAgenda->Qy_Lista.unlisten(id);
    if (FrAgenda == this)
        FrAgenda = nullptr;
}

// Builds the whole frame. On the left are the list, the day's notes and the total. On the right is
// a 300-pixel column: a scrolling part holds the mode, calendar, search and doctor groups, and
// below it sit the command and consent groups. Along the bottom are the day and week choices. The
// method also creates hidden widgets for the sort state, then binds the data sources and connects
// every signal.
void TFrAgenda::montaTela()
{
    auto *raiz = new QGridLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    // ---- left: the list and the notes of the day
    auto *gbListagem = new QGroupBox(QStringLiteral(" Listagem "), this);
    gbListagem->setObjectName(QStringLiteral("GbListagem"));
    auto *lista = new QVBoxLayout(gbListagem);
    // Widths and order are left to Monta_Colunas and Carrega_Colunas, not fitted automatically.
    grid = new ui::DataGrid(gbListagem);
    // Its widths come from the per-computer layout file and the column choice.
    grid->setFitColumns(false);
    grid->setObjectName(QStringLiteral("grid"));
    // Several rows can be selected. Cod_Agendas_Selecionados returns the key of each one.
    grid->setMultiSelect(true);
    grid->setItemDelegate(new SemRealce(grid));
    // Each row is one line of the grid font plus 4 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    lista->addWidget(grid, 1);
    PaObs = new QWidget(gbListagem);
    PaObs->setObjectName(QStringLiteral("PaObs"));
    auto *obs = new QVBoxLayout(PaObs);
    obs->setContentsMargins(0, 0, 0, 0);
    MeObs = new QPlainTextEdit(PaObs);
    MeObs->setObjectName(QStringLiteral("MeObs"));
    MeObs->setReadOnly(true);
    MeObs->setMaximumHeight(70);
    obs->addWidget(MeObs);
    lista->addWidget(PaObs);
    auto *rodape = new QHBoxLayout;
    // Tag 2 marks it as a writing command. aplicaRegras enables it only outside read-only mode.
    BtObs = botao(gbListagem, "BtObs", QStringLiteral("Editar observação do dia"), 2);
    rodape->addWidget(BtObs);
    rodape->addStretch();
    rodape->addWidget(new QLabel(QStringLiteral("Total:"), gbListagem));
    // Atualiza_Agenda writes the number of rows the list holds here, or 0 when a reload fails.
    lbtotal = new QLabel(QStringLiteral("0"), gbListagem);
    lbtotal->setObjectName(QStringLiteral("lbtotal"));
    rodape->addWidget(lbtotal);
    lista->addLayout(rodape);
    raiz->addWidget(gbListagem, 0, 0);

    // ---- right column
    auto *direita = new QVBoxLayout;
    direita->setContentsMargins(0, 0, 2, 0);
    direita->setSpacing(2);
    auto *gbMostrar = new QGroupBox(QStringLiteral(" Mostrar consultas por: "), this);
    auto *mostrar = new QHBoxLayout(gbMostrar);
    CkCalendario = new QRadioButton(QStringLiteral("Calendário"), gbMostrar);
    CkCalendario->setObjectName(QStringLiteral("CkCalendario"));
    // Calendar mode is the starting mode. Modo_Calendario reads this button to decide the filter,
    // the visible groups and the button rules.
    CkCalendario->setChecked(true);
    CkPesquisa = new QRadioButton(QStringLiteral("Pesquisa "), gbMostrar);
    CkPesquisa->setObjectName(QStringLiteral("CkPesquisa"));
    ui::setTag(CkCalendario, 1);
    ui::setTag(CkPesquisa, 1);
    mostrar->addWidget(CkCalendario);
    mostrar->addWidget(CkPesquisa);
    direita->addWidget(gbMostrar);

    GbCalendario = new QGroupBox(QStringLiteral(" Calendário "), this);
    GbCalendario->setObjectName(QStringLiteral("GbCalendario"));
    auto *cal = new QVBoxLayout(GbCalendario);
    Calendario = new QCalendarWidget(GbCalendario);
    Calendario->setObjectName(QStringLiteral("Calendario"));
    // Weeks start on Sunday, without week numbers, in Brazilian Portuguese.
    Calendario->setFirstDayOfWeek(Qt::Sunday);
    Calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Calendario->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cal->addWidget(Calendario);
    BtHoje = botao(GbCalendario, "BtHoje", QStringLiteral("Hoje"));
    cal->addWidget(BtHoje);
    direita->addWidget(GbCalendario);

    gbpesquisa = new QGroupBox(QStringLiteral(" Pesquisa "), this);
    gbpesquisa->setObjectName(QStringLiteral("gbpesquisa"));
    auto *pes = new QGridLayout(gbpesquisa);
    pes->setVerticalSpacing(2);
    // Each search field gets a name and tag 0, and this frame filters its keys. In eventFilter,
    // Enter in any of these fields reloads the list, and Delete or Backspace in a closed lookup
    // combo empties it.
    auto campo = [this](QWidget *w, const char *nome) {
        w->setObjectName(QString::fromLatin1(nome));
        ui::setTag(w, 0);
        w->installEventFilter(this);
        return w;
    };
    auto rotulo = [this](const char *t) { return new QLabel(QString::fromUtf8(t), gbpesquisa); };
    EdPacientes = new QLineEdit(gbpesquisa);
    campo(EdPacientes, "EdPacientes");
    Maiusculas(EdPacientes);
    EdConvenios = new ui::LookupCombo(gbpesquisa);
    campo(EdConvenios, "EdConvenios");
    EdData1 = new ui::DateEdit(gbpesquisa);
    campo(EdData1, "EdData1");
    EdData2 = new ui::DateEdit(gbpesquisa);
    campo(EdData2, "EdData2");
    EdEndereco = new QLineEdit(gbpesquisa);
    campo(EdEndereco, "EdEndereco");
    Maiusculas(EdEndereco);
    EdFones = new QLineEdit(gbpesquisa);
    campo(EdFones, "EdFones");
    Maiusculas(EdFones);
    // The CPF field accepts blank and invalid values and keeps its mask in the text. Monta_Filtro
    // therefore skips a value that trims to nothing or to the bare mask punctuation.
    EdCpf = new TCheckDocEdit(gbpesquisa);
    EdCpf->setMode(moCPF);
    EdCpf->setOptions(opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask);
    EdCpf->setDefaultBlank(QLatin1Char(' '));
    campo(EdCpf, "EdCpf");
    EdNasc1 = new ui::DateEdit(gbpesquisa);
    campo(EdNasc1, "EdNasc1");
    EdNasc2 = new ui::DateEdit(gbpesquisa);
    campo(EdNasc2, "EdNasc2");
    ckPago_Sim = new QRadioButton(QStringLiteral("Sim"), gbpesquisa);
    ckPago_Sim->setObjectName(QStringLiteral("ckPago_Sim"));
    ckPago_Nao = new QRadioButton(QStringLiteral("Não"), gbpesquisa);
    ckPago_Nao->setObjectName(QStringLiteral("ckPago_Nao"));
    ckPago_Ambos = new QRadioButton(QStringLiteral("Ambos"), gbpesquisa);
    ckPago_Ambos->setObjectName(QStringLiteral("ckPago_Ambos"));
    // "Ambos" adds no payment condition to the search.
    ckPago_Ambos->setChecked(true);
    // One checkable item per exam name, filled by preencheExames. Ticking or unticking an item
    // reloads the list, and every ticked name becomes one OR'ed condition in Monta_Filtro.
    ckExames = new QListWidget(gbpesquisa);
    ckExames->setObjectName(QStringLiteral("ckExames"));
    ckExames->setMaximumHeight(48);
    // Unticked, the search excludes rows whose patient code is 0. Ticked, those rows are listed
    // too.
    CkBranco = new QCheckBox(QStringLiteral("Mostrar consultas em branco"), gbpesquisa);
    CkBranco->setObjectName(QStringLiteral("CkBranco"));
    ui::setTag(CkBranco, 0);
    BtPesquisar = botao(gbpesquisa, "BtPesquisar", QStringLiteral("Pesquisar"));
    BtPesquisar->setToolTip(QStringLiteral("Pesquisar Consultas Segundo os Filtros Preenchidos Acima"));
    BtLimpar = botao(gbpesquisa, "BtLimpar", QStringLiteral("Limpar Pesquisa"));
    BtLimpar->setToolTip(QStringLiteral("Limpar Pesquisa e Listar Todos as Consultas Cadastrados"));
    // r is the grid row being filled. Each r++ moves the next label and field one row down, and
    // the date and birth ranges share a row across columns 1 to 3.
    int r = 0;
    pes->addWidget(rotulo("Paciente:"), r, 0);
    pes->addWidget(EdPacientes, r++, 1, 1, 3);
    pes->addWidget(rotulo("Convênio:"), r, 0);
    pes->addWidget(EdConvenios, r++, 1, 1, 3);
    pes->addWidget(rotulo("Data: De:"), r, 0);
    pes->addWidget(EdData1, r, 1);
    pes->addWidget(rotulo("A:"), r, 2);
    pes->addWidget(EdData2, r++, 3);
    pes->addWidget(rotulo("Endereço:"), r, 0);
    pes->addWidget(EdEndereco, r++, 1, 1, 3);
    pes->addWidget(rotulo("Fones:"), r, 0);
    pes->addWidget(EdFones, r++, 1, 1, 3);
    pes->addWidget(rotulo("CPF:"), r, 0);
    pes->addWidget(EdCpf, r++, 1, 1, 3);
    pes->addWidget(rotulo("Nasc: De:"), r, 0);
    pes->addWidget(EdNasc1, r, 1);
    pes->addWidget(rotulo("A:"), r, 2);
    pes->addWidget(EdNasc2, r++, 3);
    auto *pago = new QHBoxLayout;
    pago->addWidget(ckPago_Sim);
    pago->addWidget(ckPago_Nao);
    pago->addWidget(ckPago_Ambos);
    pes->addWidget(rotulo("Pago:"), r, 0);
    pes->addLayout(pago, r++, 1, 1, 3);
    pes->addWidget(rotulo("Proced.:"), r, 0);
    pes->addWidget(ckExames, r++, 1, 1, 3);
    pes->addWidget(CkBranco, r++, 0, 1, 4);
    auto *pbot = new QHBoxLayout;
    pbot->addWidget(BtPesquisar);
    pbot->addWidget(BtLimpar);
    pes->addLayout(pbot, r++, 0, 1, 4);
    direita->addWidget(gbpesquisa);

    GrMedico = new QGroupBox(QStringLiteral(" Médico "), this);
    GrMedico->setObjectName(QStringLiteral("GrMedico"));
    auto *med = new QGridLayout(GrMedico);
    EdMedico = new ui::LookupCombo(GrMedico);
    EdMedico->setObjectName(QStringLiteral("EdMedico"));
    ui::setTag(EdMedico, 1);
    EdMedico->installEventFilter(this);
    BtConfiguracao_Horario = botao(GrMedico, "BtConfiguracao_Horario", QStringLiteral("..."));
    BtConfiguracao_Horario->setToolTip(QStringLiteral("Configurar horários fixos da agenda do médico"));
    BtConfiguracao_Horario->setMaximumWidth(28);
    BtDias_Atendimento = botao(GrMedico, "BtDias_Atendimento", QStringLiteral("Dias Atend."));
    BtGerar_Horarios_Dia = botao(GrMedico, "BtGerar_Horarios_Dia", QStringLiteral("Gerar Horários p/ Único Dia"));
    BtGerar_Horarios_Dia->setToolTip(QStringLiteral("Gerar horários do médico para um determinado dia"));
    // Compact, so the options below stay in sight at the main window's first size.
    med->addWidget(EdMedico, 0, 0, 1, 2);
    med->addWidget(BtConfiguracao_Horario, 0, 2);
    med->addWidget(BtDias_Atendimento, 1, 0);
    med->addWidget(BtGerar_Horarios_Dia, 1, 1, 1, 2);
    direita->addWidget(GrMedico);

    // The search mode's doctor filter. A key of 0 or less adds no doctor condition, so the search
    // covers every doctor.
    GrMedico2 = new QGroupBox(QStringLiteral(" Médico "), this);
    GrMedico2->setObjectName(QStringLiteral("GrMedico2"));
    auto *med2 = new QVBoxLayout(GrMedico2);
    EdMedico2 = new ui::LookupCombo(GrMedico2);
    EdMedico2->setObjectName(QStringLiteral("EdMedico2"));
    ui::setTag(EdMedico2, 1);
    EdMedico2->installEventFilter(this);
    med2->addWidget(EdMedico2);
    direita->addWidget(GrMedico2);

    GbOpcoes = new QGroupBox(QStringLiteral(" Opções "), this);
    GbOpcoes->setObjectName(QStringLiteral("GbOpcoes"));
    auto *op = new QGridLayout(GbOpcoes);
    // Buttons with tag 2 change data, and read-only mode disables them through aplicaRegras.
    BtInserir = botao(GbOpcoes, "BtInserir", QStringLiteral("Novo"), 2);
    BtAlterar = botao(GbOpcoes, "BtAlterar", QStringLiteral("Abrir"));
    BtExcluir = botao(GbOpcoes, "BtExcluir", QStringLiteral("Excluir"), 2);
    BtTransferir = botao(GbOpcoes, "BtTransferir", QStringLiteral("Tranferir"), 2);
    BtComparecer = botao(GbOpcoes, "BtComparecer", QStringLiteral("Confirmar"), 2);
    BtReservar = botao(GbOpcoes, "BtReservar", QStringLiteral("Reservar"), 2);
    BtProximo = botao(GbOpcoes, "BtProximo", QStringLiteral("Prox. Horário"), 2);
    BtCancelar = botao(GbOpcoes, "BtCancelar", QStringLiteral("Cancelar"));
    BtPaciente = botao(GbOpcoes, "BtPaciente", QStringLiteral("Paciente"));
    BtRenovar_Dia = botao(GbOpcoes, "BtRenovar_Dia", QStringLiteral("Renovar Dia"), 2);
    BtGerar_Recibo = botao(GbOpcoes, "BtGerar_Recibo", QStringLiteral("Recibo"), 2);
    BtImprimir = botao(GbOpcoes, "BtImprimir", QStringLiteral("Imprimir"));
    BtConfiguracao_Coluna = botao(GbOpcoes, "BtConfiguracao_Coluna", QStringLiteral("Config."), 2);
    BtSalvar_XLS = botao(GbOpcoes, "BtSalvar_XLS", QStringLiteral("Salvar XLS"));
    // Fourteen buttons placed three to a row, the row being i / 3 and the column i % 3. For
    // example, i = 13 lands on row 4, column 1.
    const QList<ui::BitBtn *> opcoes{BtInserir,  BtAlterar,  BtExcluir,     BtTransferir,  BtComparecer,
                                     BtReservar, BtProximo,  BtCancelar,    BtPaciente,    BtRenovar_Dia,
                                     BtGerar_Recibo, BtImprimir, BtConfiguracao_Coluna, BtSalvar_XLS};
    // Three to a row: every command in sight without scrolling.
    for (int i = 0; i < opcoes.size(); ++i)
        op->addWidget(opcoes[i], i / 3, i % 3);
    op->setVerticalSpacing(3);

    GrConsentimento = new QGroupBox(QStringLiteral(" Termo de Consentimento "), this);
    GrConsentimento->setObjectName(QStringLiteral("GrConsentimento"));
    auto *termo = new QHBoxLayout(GrConsentimento);
    BtImprimir_Consentimento = botao(GrConsentimento, "BtImprimir_Consentimento", QStringLiteral("Imprimir"));
    termo->addWidget(BtImprimir_Consentimento);
    // Starts hidden. aplicaRegras still sets its print button's enabled state from the row rules.
    GrConsentimento->setVisible(false);
    direita->addStretch();
    // The top of the right column scrolls rather than grow the main window
    // past the screen (the search group is tall); the commands stay below
    // it, always in sight.
    auto *coluna = new QWidget;
    coluna->setLayout(direita);
    auto *rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("SbOpcoes"));
    rolagem->setWidget(coluna);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lado = new QWidget(this);
    // The right side keeps a fixed width. Column 0, the list, takes all remaining width through
    // the stretch set below.
    lado->setFixedWidth(300);
    auto *ladoLayout = new QVBoxLayout(lado);
    ladoLayout->setContentsMargins(0, 0, 0, 0);
    ladoLayout->setSpacing(2);
    ladoLayout->addWidget(rolagem, 1);
    ladoLayout->addWidget(GbOpcoes);
    ladoLayout->addWidget(GrConsentimento);
    raiz->addWidget(lado, 0, 1);
    raiz->setColumnStretch(0, 1);

    auto *base = new QHBoxLayout;
    CkDia = new QRadioButton(QStringLiteral("Visualizar Apenas um Dia"), this);
    CkDia->setObjectName(QStringLiteral("CkDia"));
    CkDia->setChecked(true);
    CkSemana = new QRadioButton(QStringLiteral("Visualizar Semana Inteira"), this);
    CkSemana->setObjectName(QStringLiteral("CkSemana"));
    base->addWidget(CkDia);
    base->addWidget(CkSemana);
    // One of the two, whichever screen last checked one.
    auto *vista = new QButtonGroup(this);
    vista->addButton(CkDia);
    vista->addButton(CkSemana);
    base->addStretch();
    raiz->addLayout(base, 1, 0, 1, 2);

    // Hidden holders of the sort state. EdColuna_order is the sort column as a visual position (0
    // to 1000), and EdAsc_Desc is "asc", "desc" or empty. carregaArmazenamento loads them,
    // marca_order changes them, and Ordem_Atual and estiloTitulos read them.
    EdColuna_order = new QSpinBox(this);
    EdColuna_order->setObjectName(QStringLiteral("EdColuna_order"));
    EdColuna_order->setRange(0, 1000);
    EdColuna_order->hide();
    EdAsc_Desc = new QLineEdit(this);
    EdAsc_Desc->setObjectName(QStringLiteral("EdAsc_Desc"));
    EdAsc_Desc->hide();

    // Buttons whose commands come from later screens.
    for (ui::BitBtn *b : {BtInserir, BtAlterar, BtExcluir, BtTransferir, BtComparecer, BtReservar, BtProximo,
                          BtCancelar, BtPaciente, BtGerar_Recibo, BtDias_Atendimento, BtImprimir,
                          BtConfiguracao_Coluna, BtSalvar_XLS, BtImprimir_Consentimento}) {
        // Every command starts disabled and gets its action by name later. aplicaRegras enables a
        // button only once m_acoes has an entry for it.
        m_botoes.insert(b->objectName(), b);
        b->setEnabled(false);
        const QString nome = b->objectName();
        // The action is looked up at click time, so an action registered or removed after
        // construction takes effect without reconnecting. A click with no action does nothing.
        connect(b, &QPushButton::clicked, this, ui::guarded([this, nome] {
            if (const auto acao = m_acoes.value(nome))
                acao();
        }));
    }

    // ---- data
    if (DmAgenda) {
        // The grid shows Qy_Lista directly. Both listeners re-run aplicaRegras whenever the
        // current row moves or the list reopens, so the row buttons always follow the current row.
        grid->setQuery(&DmAgenda->Qy_Lista);
        m_ouvintes << DmAgenda->Qy_Lista.listenAfterScroll([this](db::Query &) { aplicaRegras(); });
        m_ouvintes << DmAgenda->Qy_Lista.listenAfterOpen([this](db::Query &) { aplicaRegras(); });
    }
    if (DmUsuarios) {
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
        EdMedico2->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    }
    if (DmConvenios)
        EdConvenios->setLookupSource(&DmConvenios->Qy_Convenios, QStringLiteral("COD_CONVENIO"), QStringLiteral("CONVENIO"));
    // recNo is 1-based, so the selection check uses row recNo - 1. The attendance column
    // (COMPARECEU2) is filled green or red, with foreground and background equal, only for a
    // patient code above 0 or equal to -3. Its other rows keep white, and it never takes the COR
    // colour. Every other cell uses COR as its background when COR is set. For example, COR
    // 0x00FF8040 gives red 64, green 128, blue 255.
    grid->setCellStyler([this](int recNo, const QString &campo, ui::CellStyle &s) {
        s.background = Qt::white;
        s.foreground = Qt::black;
        const bool selecionada = grid->selectionModel() && grid->model() &&
                                 grid->selectionModel()->isRowSelected(recNo - 1, QModelIndex());
        if (selecionada)
            s.foreground = Qt::blue;
        const int p = grid->valueAt(recNo, QStringLiteral("COD_PACIENTE")).toInt();
        if (campo.compare(QLatin1String("COMPARECEU2"), Qt::CaseInsensitive) == 0) {
            if (p > 0 || p == -3) {
                const bool veio = grid->valueAt(recNo, QStringLiteral("COMPARECEU")).toString() == QLatin1String("S");
                s.background = s.foreground = veio ? QColor(Qt::green) : QColor(Qt::red);
            }
            return;
        }
        const QVariant cor = grid->valueAt(recNo, QStringLiteral("COR"));
        if (!cor.isNull())
            s.background = corWindows(cor.toInt());
    });

    // ---- events
    grid->installEventFilter(this);
    // A double click acts as "Abrir", but only while that button is enabled.
    connect(grid, &QAbstractItemView::doubleClicked, this, ui::guarded([this] {
        if (BtAlterar->isEnabled())
            BtAlterar->click();
    }));
    // The sort column is kept as a visual position, so the field's logical column is converted
    // before marca_order gets it. A field that is not in the grid is ignored.
    connect(grid, &ui::DataGrid::titleClicked, this, [this](const QString &campo) {
        const int logica = grid->columnOfField(campo);
        if (logica >= 0)
            marca_order(grid->horizontalHeader()->visualIndex(logica));
    });
    connect(BtPesquisar, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtPesquisarClick));
    connect(BtLimpar, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtLimparClick));
    // These filters search again at once. Setting them from code with setChecked emits no click,
    // so BtLimparClick does not trigger a search through them.
    connect(CkBranco, &QCheckBox::clicked, this, ui::guarded(this, &TFrAgenda::BtPesquisarClick));
    for (QRadioButton *b : {ckPago_Sim, ckPago_Nao, ckPago_Ambos})
        connect(b, &QRadioButton::clicked, this, ui::guarded(this, &TFrAgenda::BtPesquisarClick));
    // Changes made while m_sincronizando is up, such as those from BtLimparClick, do not search.
    // Only a user's change does.
    connect(EdConvenios, &ui::LookupCombo::changed, this, [this] {
        if (!m_sincronizando)
            BtPesquisarClick();
    });
    connect(EdMedico2, &ui::LookupCombo::changed, this, [this] {
        if (!m_sincronizando)
            BtPesquisarClick();
    });
    // preencheExames raises the flag while it adds items, so filling the list does not reload once
    // per exam.
    connect(ckExames, &QListWidget::itemChanged, this, ui::guarded([this] {
        if (!m_sincronizando)
            Atualiza_Agenda();
    }));
    connect(BtHoje, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtHojeClick));
    // The new day goes to the shared state under the flag, so the state's dataAlterada echo does
    // not set the calendar again. The reload runs after the flag is lowered. Selections made by
    // code under the flag (Inicializa, BtHoje, the state) return early here.
    connect(Calendario, &QCalendarWidget::selectionChanged, this, ui::guarded([this] {
        if (m_sincronizando)
            return;
        m_sincronizando = true;
        Agenda_Estado()->Define_Data(Calendario->selectedDate());
        m_sincronizando = false;
        CalendarioClick();
    }));
    // Works the same way for the doctor: the shared state learns the doctor, then EdMedicoChange
    // reloads the list.
    connect(EdMedico, &ui::LookupCombo::changed, this, [this] {
        if (m_sincronizando)
            return;
        m_sincronizando = true;
        Agenda_Estado()->Define_Medico(EdMedico->keyValue().toInt());
        m_sincronizando = false;
        EdMedicoChange();
    });
    // A doctor chosen on another screen is shown here without reloading. The flag keeps EdMedico's
    // changed signal from sending the doctor back to the state.
    connect(Agenda_Estado(), &TAgenda_Estado::medicoAlterado, this, [this](int cod) {
        if (m_sincronizando)
            return;
        m_sincronizando = true;
        EdMedico->setKeyValue(cod);
        m_sincronizando = false;
    });
    // Invalid dates from the state are ignored, and the calendar keeps its day.
    connect(Agenda_Estado(), &TAgenda_Estado::dataAlterada, this, [this](const QDate &d) {
        if (m_sincronizando || !d.isValid())
            return;
        m_sincronizando = true;
        Calendario->setSelectedDate(d);
        m_sincronizando = false;
    });
    for (QRadioButton *b : {CkCalendario, CkPesquisa})
        connect(b, &QRadioButton::clicked, this, ui::guarded(this, &TFrAgenda::Troca_Modo));
    // With no week view registered, or one that refuses to show, the choice falls back to "one
    // day".
    connect(CkSemana, &QRadioButton::clicked, this, ui::guarded([this] {
        if (!Mostra_Semana || !Mostra_Semana())
            CkDia->setChecked(true);
    }));
    connect(BtObs, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtObsClick));
    connect(BtGerar_Horarios_Dia, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtGerar_Horarios_DiaClick));
    connect(BtRenovar_Dia, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtRenovar_DiaClick));
    connect(BtConfiguracao_Horario, &QPushButton::clicked, this, ui::guarded(this, &TFrAgenda::BtConfiguracao_HorarioClick));
    mostraModo();
}

// ---------------------------------------------------------------- state read by commands


bool TFrAgenda::Modo_Calendario() const { return CkCalendario->isChecked(); }
// The doctor chosen in calendar mode. Atualiza_Agenda refuses to reload while this is 0 or less,
// in either mode.
int TFrAgenda::Cod_Medico() const { return EdMedico->keyValue().toInt(); }
QDate TFrAgenda::Data() const { return Calendario->selectedDate(); }

// True only while the list is open and holds at least one row. The row accessors below fall back
// to their defaults otherwise.
bool TFrAgenda::Tem_Registros() const
{
    return DmAgenda && DmAgenda->Qy_Lista.active() && !DmAgenda->Qy_Lista.isEmpty();
}

// -1 when there is no row.
int TFrAgenda::Cod_Agenda_Atual() const
{
    return Tem_Registros() ? DmAgenda->Qy_Lista.field(QStringLiteral("COD_AGENDA")).asInteger() : -1;
}

// 0 when there is no row, the same value aplicaRegras passes to the rules for an empty day.
int TFrAgenda::Cod_Paciente_Atual() const
{
    return Tem_Registros() ? DmAgenda->Qy_Lista.field(QStringLiteral("COD_PACIENTE")).asInteger() : 0;
}

// The selected rows' keys in the order selectedRecNos gives them, or an empty list when the list
// has no rows.
QList<int> TFrAgenda::Cod_Agendas_Selecionados() const
{
    QList<int> out;
    if (!Tem_Registros())
        return out;
    for (int rec : grid->selectedRecNos())
        out << grid->valueAt(rec, QStringLiteral("COD_AGENDA")).toInt();
    return out;
}

// An empty path when no per-computer mapping is set. leLinhas then reads nothing, and
// Monta_Colunas skips its existence check.
QString TFrAgenda::Arquivo(const QString &Sufixo) const
{
    return perComputerFile ? perComputerFile(Sufixo) : QString();
}

// Passing an empty function removes the action. The button rules are applied right away, so the
// button's enabled state changes without waiting for a scroll or a reload.
void TFrAgenda::Define_Acao(const QString &Botao, std::function<void()> Acao)
{
    if (Acao)
        m_acoes.insert(Botao, std::move(Acao));
    else
        m_acoes.remove(Botao);
    aplicaRegras();
}

// ---------------------------------------------------------------- initialisation

void TFrAgenda::carregaArmazenamento()
{
    // A file that is not exactly two lines counts as column 0, no direction;
    // what it holds is checked, never taken as SQL.
    LsStorage = leLinhas(Arquivo(QStringLiteral("_fragenda.ini")));
    // Only the text of the two lines is used, and only after the checks below.
    if (LsStorage.size() != 2)
        LsStorage = QStringList{QStringLiteral("0"), QString()};
    bool ok = false;
    // The first line must be a whole number of 0 or more. For example, "3" gives column 3, while
    // "-2" or "x" give 0.
    const int coluna = LsStorage.at(0).trimmed().toInt(&ok);
    EdColuna_order->setValue(ok && coluna >= 0 ? coluna : 0);
    // The direction is kept only as "asc" or "desc", in any case and with spaces allowed. For
    // example, " DESC " becomes "desc", and "up" becomes empty.
    const QString direcao = LsStorage.at(1).trimmed().toLower();
    EdAsc_Desc->setText(direcao == QLatin1String("asc") || direcao == QLatin1String("desc") ? direcao : QString());
}

// Rebuilds the exam filter from every row of DmExames->Qy_Exames, opening the query first if
// needed. Every box starts unticked, so a refill also drops the ticks.
void TFrAgenda::preencheExames()
{
    // Raised so that the items added below do not reload the list through itemChanged.
    m_sincronizando = true;
    ckExames->clear();
    if (DmExames) {
        db::Query &q = DmExames->Qy_Exames;
        if (!q.active())
            TFUtil::Abre(&q);
        // Rows are fetched one at a time. fetchTo(r + 1) makes row r available, and the loop
        // breaks when the query ends before row r. An empty query adds nothing.
        for (int r = 0; r < q.fetchedCount() || !q.allFetched(); ++r) {
            q.fetchTo(r + 1);
            if (r >= q.fetchedCount())
                break;
            auto *item = new QListWidgetItem(q.valueAt(r, q.fieldIndex(QStringLiteral("NOME"))).toString(), ckExames);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    m_sincronizando = false;
}

// Applies this computer's _colunas.ini to the grid through FUtil. Each known column is then sized
// as the larger of its width in characters (4 when unset) and its label length plus one, times the
// average character width, plus 8 pixels. For example, width 10 with an 8-letter label at 7 pixels
// per character gives 10 * 7 + 8 = 78.
void TFrAgenda::Monta_Colunas()
{
    if (!DmAgenda)
        return;
    db::Query &q = DmAgenda->Qy_Lista;
    const QString arquivo = Arquivo(QStringLiteral("_colunas.ini"));
    FUtil->Carrega_Colunas_Grid_Conforme_Arquivo(arquivo, grid, &q);
    // Each column as wide as its display width in characters.
    QHeaderView *cabecalho = grid->horizontalHeader();
    const int letra = grid->fontMetrics().averageCharWidth();
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista()) {
        const int logica = grid->columnOfField(c.Campo);
        if (logica >= 0)
            cabecalho->resizeSection(logica, qMax(c.Largura > 0 ? c.Largura : 4, c.Rotulo.size() + 1) * letra + 8);
    }
    // When the columns file exists, the order it gave is kept. Only the widths above were changed.
    if (!arquivo.isEmpty() && QFile::exists(arquivo))
        return;
    // The default columns in the order the list defines them.
    QHeaderView *h = grid->horizontalHeader();
    int destino = 0;
    // Without that file, the columns the grid has are moved, one after the other, into the order
    // Colunas_Lista defines. A field the grid lacks is skipped and takes no position.
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista()) {
        const int logica = grid->columnOfField(c.Campo);
        if (logica >= 0)
            h->moveSection(h->visualIndex(logica), destino++);
    }
}

// Writes one "FIELD width" line per visible column in visual order, for example "DATA_HORA 120",
// which is the format Carrega_Colunas reads. QSaveFile replaces the file only at commit, so a
// failed write leaves the previous file. A file that cannot be opened writes nothing.
void TFrAgenda::Salva_Colunas(const QString &Arquivo) const
{
    QSaveFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream s(&f);
    const QHeaderView *h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logica = h->logicalIndex(v);
        if (h->isSectionHidden(logica))
            continue;
        s << grid->fieldNameOfColumn(logica) << ' ' << h->sectionSize(logica) << '\n';
    }
    s.flush();
    f.commit();
}

// Restores the visible columns, their order and their widths from a file written by Salva_Colunas.
// Every line is checked before anything changes. A line without exactly two tokens, a width
// outside 0 to 2000, a field the list lacks, or a field with no sort expression returns false with
// the grid untouched.
bool TFrAgenda::Carrega_Colunas(const QString &Arquivo)
{
    if (!DmAgenda)
        return false;
    const QStringList linhas = leLinhas(Arquivo);
    if (linhas.isEmpty())
        return false;
    db::Query &q = DmAgenda->Qy_Lista;
    QList<QPair<QString, int>> colunas;
    for (const QString &l : linhas) {
        const QStringList partes = l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int largura = partes.value(1).toInt(&ok);
        if (partes.size() != 2 || !ok || largura < 0 || largura > 2000 || q.fieldIndex(partes[0]) < 0 ||
            TDmAgenda::Ordem_Do_Campo(partes[0]).isEmpty())
            return false;
        colunas.append({partes[0], largura});
    }
    // Every field is hidden, then only the listed ones are shown. The grid reset rebuilds its
    // columns from that visibility before they are placed.
    for (int i = 0; i < q.fieldCount(); ++i)
        q.fieldMeta(q.field(i).fieldName()).visible = false;
    for (const auto &c : colunas)
        q.fieldMeta(c.first).visible = true;
    grid->reset();
    QHeaderView *h = grid->horizontalHeader();
    // Each listed column goes to visual position k and takes its saved width. A column the grid
    // does not have after the reset returns false; Inicializa then lays out the defaults.
    for (int k = 0; k < colunas.size(); ++k) {
        const int logica = grid->columnOfField(colunas[k].first);
        if (logica < 0)
            return false;
        h->moveSection(h->visualIndex(logica), k);
        h->resizeSection(logica, colunas[k].second);
    }
    return true;
}

// Prepares the frame each time it is shown. The steps run in order: sort state and exams, calendar
// mode, the first display after login, syncing the widgets with the state, the print list, then
// the first reload.
void TFrAgenda::Inicializa()
{
    carregaArmazenamento();
    // Held back while preparing, so that any Atualiza_Agenda triggered here reads only the notes
    // and does not reload the list. It is released just before the one CalendarioClick at the end.
    atualizacao_liberada = false;
    preencheExames();
    m_sincronizando = true;
    CkCalendario->setChecked(true);
    m_sincronizando = false;
    mostraModo();
    BtRenovar_Dia->setEnabled(!session().Somente_Leitura);

    // The column layout and the default doctor and day are set only on the first display after
    // login.
    if (Agenda_Estado()->Primeira_Exibicao_Apos_Login()) {
        try {
            db::Query &q = DmAgenda->Qy_Lista;
            q.close();
            // The list is opened once with a filter for doctor code -1, so that its fields and
            // grid columns exist to be laid out before any day is chosen.
            q.setSqlLine(TDmAgenda::Linha_Filtro, QStringLiteral(" and a.cod_medico=-1"));
            q.open();
            Monta_Colunas();
            // The defaults are laid out first, and _tamanho.ini is applied over them. If that file
            // fails its checks, the defaults are laid out again.
            if (!Carrega_Colunas(Arquivo(QStringLiteral("_tamanho.ini"))))
                Monta_Colunas();
            // A grid left with a single untitled column also falls back to the default layout.
            if (grid->model() && grid->model()->columnCount() == 1 &&
                grid->model()->headerData(0, Qt::Horizontal).toString().isEmpty())
                Monta_Colunas();
        } catch (const std::exception &e) {
            // A lost connection is the reconnection's to handle.
            if (const auto *erro = dynamic_cast<const db::DbError *>(&e); erro && erro->isConnectionLost())
                throw;
            // A broken column file leaves the default columns: the user sees
            // the day in them, and the log says what failed.
            qWarning("the day view's saved columns were not applied: %s", e.what());
        }
        const LoggedUser &u = session().Usuario_Logado;
        if (DmUsuarios && !DmUsuarios->Qy_Medicos.active())
            TFUtil::Abre(&DmUsuarios->Qy_Medicos);
        // The first display takes today, and the logged user's own code when he is a doctor;
        // otherwise it takes -1.
        Agenda_Estado()->Consome_Primeira_Exibicao(QDate::currentDate(), u.medico() ? u.Cod : -1);
        // A user who is not a doctor gets the first doctor of Qy_Medicos. Only that row is
        // fetched, and an empty list leaves the state's doctor as it was.
        if (!u.medico() && DmUsuarios) {
            db::Query &m = DmUsuarios->Qy_Medicos;
            m.fetchTo(1);
            if (m.fetchedCount() > 0)
                Agenda_Estado()->Define_Medico(m.valueAt(0, m.fieldIndex(QStringLiteral("COD_USUARIO"))).toInt());
        }
    }
    // The widgets show the agenda's doctor and day.
    m_sincronizando = true;
    // Set under the flag so that the doctor and calendar signals neither write back to the state
    // nor reload. The reload comes from CalendarioClick below.
    EdMedico->setKeyValue(Agenda_Estado()->Cod_Medico());
    if (Agenda_Estado()->Data().isValid())
        Calendario->setSelectedDate(Agenda_Estado()->Data());
    m_sincronizando = false;

    // This computer's print settings, one line each. The list is empty when no such file exists.
    lsimpressao = leLinhas(Arquivo(QStringLiteral("_Impressao.ini")));
    CkDia->setChecked(true);
    // The week view is reached only once it exists.
    CkSemana->setEnabled(bool(Mostra_Semana));
    atualizacao_liberada = true;
    CalendarioClick();
    estiloTitulos();
    grid->setFocus();
}

// ---------------------------------------------------------------- reload

void TFrAgenda::carregaNotas()
{
    MeObs->clear();
    if (!DmOpcoes_Agenda)
        return;
    QStringList notas;
    db::Query &o = DmOpcoes_Agenda->Qy_get_obs2;
    o.close();
    o.setParam(QStringLiteral("cod_medico"), Cod_Medico());
    o.setParam(QStringLiteral("data"), Data());
    TFUtil::Abre(&o);
    if (!o.isEmpty())
        notas << QStringLiteral("- ") + o.field(QStringLiteral("OBS")).asString();
    o.close();
    db::Query &s = DmOpcoes_Agenda->Qy_get_obs;
    s.close();
    s.setParam(QStringLiteral("cod_medico"), Cod_Medico());
    s.setParam(QStringLiteral("dia"), TDmOpcoes_Agenda::Nome_Dia(Data()));
    TFUtil::Abre(&s);
    for (; !s.eof(); s.next()) {
        const QString t = s.field(QStringLiteral("OBS")).asString();
        if (!t.isEmpty())
            notas << QStringLiteral("- ") + t;
    }
    s.close();
    MeObs->setPlainText(notas.join(QLatin1Char('\n')));
}

// Builds the SQL filter line and its bound parameters for the current mode. Atualiza_Agenda sets
// the line only when its text changed, and binds every parameter on each reload.
TFrAgenda::Filtro TFrAgenda::Monta_Filtro() const
{
    Filtro f;
    auto param = [&f](const QString &nome, const QVariant &v) { f.Parametros.insert(nome, v); };
    if (Modo_Calendario()) {
        // Calendar mode covers one doctor and a half-open day, from midnight of the day up to but
        // not including midnight of the next day.
        f.Texto = QStringLiteral(" and a.cod_medico = :f_medico and a.data >= :f_inicio and a.data < :f_fim");
        param(QStringLiteral("f_medico"), Cod_Medico());
        param(QStringLiteral("f_inicio"), QDateTime(Data(), QTime(0, 0)));
        param(QStringLiteral("f_fim"), QDateTime(Data().addDays(1), QTime(0, 0)));
        return f;
    }
    // Search mode: every typed text and ticked exam name is a bound value.
    QString t = CkBranco->isChecked() ? QStringLiteral(" and (a.cod_PACIENTE = 0 or a.cod_PACIENTE <> 0) ")
                                      : QStringLiteral(" and a.cod_PACIENTE <> 0 ");
    // A doctor key of 0 or less adds no doctor condition.
    if (EdMedico2->keyValue().toInt() > 0) {
        t += QStringLiteral(" and a.cod_medico = :f_medico2");
        param(QStringLiteral("f_medico2"), EdMedico2->keyValue().toInt());
    }
    if (EdConvenios->hasValue()) {
        t += QStringLiteral(" and a.cod_convenio = :f_convenio");
        param(QStringLiteral("f_convenio"), EdConvenios->keyValue().toInt());
    }
    if (ckPago_Sim->isChecked())
        t += QStringLiteral(" and a.pago = 'S' ");
    else if (ckPago_Nao->isChecked())
        t += QStringLiteral(" and a.pago = 'N' ");
    // A whole number is matched against the registration number, while any other text is matched
    // against the patient's name or the name typed on the appointment. Both are wrapped in "%" as
    // a LIKE. For example, "123" searches registration numbers, and "12A" searches names.
    const QString paciente = EdPacientes->text();
    if (!paciente.isEmpty()) {
        bool numero = false;
        paciente.toInt(&numero);
        if (numero)
            t += QStringLiteral(" and (p.num_registro like cast(:f_paciente as varchar(300))) ");
        else
            t += QStringLiteral(" and (p.nome like cast(:f_paciente as varchar(300)) or a.paciente like cast(:f_paciente as varchar(300))) ");
        param(QStringLiteral("f_paciente"), QStringLiteral("%") + paciente + QStringLiteral("%"));
    }
    QStringList exames;
    for (int i = 0; i < ckExames->count(); ++i)
        if (ckExames->item(i)->checkState() == Qt::Checked)
            exames << ckExames->item(i)->text();
    // Each ticked exam gets its own parameter, f_exame0, f_exame1 and so on. The appointment must
    // have at least one of them. Two ticks give "e2.nome = cast(:f_exame0 …) or e2.nome =
    // cast(:f_exame1 …)" inside the subquery.
    if (!exames.isEmpty()) {
        QStringList ou;
        for (int i = 0; i < exames.size(); ++i) {
            const QString nome = QStringLiteral("f_exame%1").arg(i);
            ou << QStringLiteral(" e2.nome = cast(:") + nome + QStringLiteral(" as varchar(300))");
            param(nome, exames[i]);
        }
        t += QStringLiteral(" and a.cod_agenda in (select ae2.cod_agenda from agenda_exames ae2, exames e2 where "
                            "ae2.cod_exame = e2.cod_exame and (") +
             ou.join(QStringLiteral(" or ")) + QStringLiteral(")) ");
    }
    // The address text is matched against street, district, postal code, city and state alike.
    if (!EdEndereco->text().isEmpty()) {
        t += QStringLiteral(" and ( (p.endereco like cast(:f_endereco as varchar(300))) or  (p.bairro like cast(:f_endereco as varchar(300))) or  (p.cep like "
                            "cast(:f_endereco as varchar(300))) or  (p.cidade like cast(:f_endereco as varchar(300))) or  (p.estado like cast(:f_endereco as varchar(300))) ) ");
        param(QStringLiteral("f_endereco"), QStringLiteral("%") + EdEndereco->text() + QStringLiteral("%"));
    }
    // The phone text is matched against each phone column of the patient and of the appointment.
    if (!EdFones->text().isEmpty()) {
        t += QStringLiteral(" and (p.fone like cast(:f_fones as varchar(300)) or p.celular like cast(:f_fones as varchar(300)) or a.fone like cast(:f_fones as varchar(300)) or "
                            "a.celular like cast(:f_fones as varchar(300)) or p.fones_antigo like cast(:f_fones as varchar(300)) or a.fones_antigo like cast(:f_fones as varchar(300))) ");
        param(QStringLiteral("f_fones"), QStringLiteral("%") + EdFones->text() + QStringLiteral("%"));
    }
    // A CPF is compared exactly, mask included, and only when more than the mask's punctuation was
    // typed.
    if (EdCpf->text().trimmed() != QLatin1String(".   .   -") && !EdCpf->text().trimmed().isEmpty()) {
        t += QStringLiteral(" and p.cpf = cast(:f_cpf as varchar(300))");
        param(QStringLiteral("f_cpf"), EdCpf->text());
    }
    if (EdData1->date().isValid()) {
        t += QStringLiteral(" and a.data >= :f_data1");
        param(QStringLiteral("f_data1"), QDateTime(EdData1->date(), QTime(0, 0)));
    }
    // The end dates are inclusive: the condition is "< end + 1 day", so the whole of the last day
    // counts. The birth range below works the same way.
    if (EdData2->date().isValid()) {
        t += QStringLiteral(" and a.data < :f_data2");
        param(QStringLiteral("f_data2"), QDateTime(EdData2->date().addDays(1), QTime(0, 0)));
    }
    if (EdNasc1->date().isValid()) {
        t += QStringLiteral(" and p.data_nasc >= :f_nasc1");
        param(QStringLiteral("f_nasc1"), QDateTime(EdNasc1->date(), QTime(0, 0)));
    }
    if (EdNasc2->date().isValid()) {
        t += QStringLiteral(" and p.data_nasc < :f_nasc2");
        param(QStringLiteral("f_nasc2"), QDateTime(EdNasc2->date().addDays(1), QTime(0, 0)));
    }
    f.Texto = t;
    return f;
}

// Returns the sort expression and direction for the ORDER BY clause. The column is taken by its
// position among the visible columns in visual order. A position outside them falls back to the
// first visible column. For example, with [DATA_HORA, PACIENTE] visible and position 5, the sort
// uses DATA_HORA.
QString TFrAgenda::Ordem_Atual() const
{
    // The stored column and direction come from a shared file: only a
    // column the grid has and one of the three directions reach the SQL.
    QString campo;
    const QHeaderView *h = grid->horizontalHeader();
    int visiveis = 0;
    QStringList porPosicao;
    for (int v = 0; v < h->count(); ++v) {
        const int logica = h->logicalIndex(v);
        if (!h->isSectionHidden(logica))
            porPosicao << grid->fieldNameOfColumn(logica);
    }
    visiveis = porPosicao.size();
    const int coluna = EdColuna_order->value();
    if (visiveis > 0)
        campo = porPosicao.value(coluna >= 0 && coluna < visiveis ? coluna : 0);
    QString expressao = TDmAgenda::Ordem_Do_Campo(campo);
    // No visible column, or a field with no sort expression, sorts by a.DATA.
    if (expressao.isEmpty())
        expressao = QStringLiteral("a.DATA");
    const QString d = EdAsc_Desc->text().trimmed().toLower();
    const QString direcao = d == QLatin1String("asc") || d == QLatin1String("desc") ? d : QString();
    // An empty direction leaves a trailing space, such as "a.DATA ", and the database's default
    // order then applies.
    return expressao + QLatin1Char(' ') + direcao;
}

// Reloads the list for the current filters. It keeps the current appointment selected when it is
// still listed, updates the total and the row buttons, and first re-reads the day's notes. Any
// failure while opening closes the list and tells the user.
void TFrAgenda::Atualiza_Agenda()
{
    if (!DmAgenda)
        return;
    // A doctor is required even in search mode, whose filter ignores him. With none registered,
    // the user is told and, when possible, sent to the users screen.
    if (Cod_Medico() <= 0) {
        ui::Messages::information(QStringLiteral("Você deve cadastrar um usuário médico."));
        if (Abre_Usuarios)
            Abre_Usuarios();
        return;
    }
    try {
        carregaNotas();
    } catch (const db::DbError &e) {
        // A lost connection is the reconnection's to handle.
        if (e.isConnectionLost())
            throw;
        // The notes are a help: the user sees the box empty and the list
        // still reloads; the log keeps the cause.
        qWarning("the day's notes were not read: %s", qPrintable(e.logText()));
    }
    // Only the notes above are read while Inicializa or BtLimparClick holds updates back.
    if (!atualizacao_liberada)
        return;
    db::Query &q = DmAgenda->Qy_Lista;
    try {
        const Filtro f = Monta_Filtro();
        // The key of the appointment current before the reload, or -1 when there is none. It is
        // located again after the reopen.
        const int chave = Tem_Registros() ? Cod_Agenda_Atual() : -1;
        // Read from the grid's columns before closing the list empties them.
        const QString ordem = QStringLiteral("order by ") + Ordem_Atual() + QStringLiteral(", a.data ");
        q.close();
        // Lines that did not change keep the prepared statement.
        if (q.sqlLine(TDmAgenda::Linha_Filtro) != f.Texto)
            q.setSqlLine(TDmAgenda::Linha_Filtro, f.Texto);
        if (q.sqlLine(TDmAgenda::Linha_Ordem) != ordem)
            q.setSqlLine(TDmAgenda::Linha_Ordem, ordem);
        for (auto it = f.Parametros.cbegin(); it != f.Parametros.cend(); ++it)
            q.setParam(it.key(), it.value());
        // The parameters bound above must be set before the open. A change of filter text alone,
        // with the same parameters, also reopens.
        q.open();
        // Moving to the last row fetches every row, so recNo there is the count. For example, 12
        // rows show "12".
        q.last();
        lbtotal->setText(QString::number(q.isEmpty() ? 0 : q.recNo()));
        // With no previous key, or one the new list lacks, the first row becomes current.
        if (chave < 0 || !q.locate(QStringLiteral("COD_AGENDA"), chave))
            q.first();
        // The grid's selection follows the query's current row, and the rules are applied again
        // for it.
        grid->syncFromQuery();
        if (!q.isEmpty())
            grid->selectRow(q.recNo() - 1);
        aplicaRegras();
    } catch (const std::exception &) {
        q.close();
        lbtotal->setText(QStringLiteral("0"));
        ui::Messages::information(QStringLiteral("Erro no atualizar agenda, tente novamente."));
    }
    // Cleared only after the reload, so the first search of search mode runs with the marker as
    // its patient text.
    if (EdPacientes->text() == Marcador)
        EdPacientes->clear();
}

// Makes sure the shown day has its slots generated. This happens only in calendar mode with a
// doctor and a valid day, and never on a read-only database. When the count finds no slots, the
// day is left to the generator's Gera_Dia_Se_Vazio.
void TFrAgenda::Verifica_Dia()
{
    if (Cod_Medico() <= 0 || !Modo_Calendario() || !Data().isValid())
        return;
    // The read-only copy of the database is never written.
    if (session().Somente_Leitura)
        return;
    // A cheap count first: most refreshes find the day generated and take no lock.
    if (DmAgenda->Verifica_Dia(Cod_Medico(), Data()) > 0)
        return;
    agenda::Gerador_Horarios(&DmDB->Db).Gera_Dia_Se_Vazio(Cod_Medico(), Data());
}

// ---------------------------------------------------------------- sorting

void TFrAgenda::marca_order(int Coluna)
{
    if (Coluna == EdColuna_order->value())
        EdAsc_Desc->setText(EdAsc_Desc->text() == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc"));
    else {
        EdColuna_order->setValue(Coluna);
        EdAsc_Desc->setText(QStringLiteral("asc"));
    }
    estiloTitulos();
    Atualiza_Agenda();
}

// Colours the title of the sort column: red when descending, dark green otherwise. A stored
// position outside the header leaves every title plain.
void TFrAgenda::estiloTitulos()
{
    grid->clearTitleStyles();
    const QHeaderView *h = grid->horizontalHeader();
    const int v = EdColuna_order->value();
    if (v < 0 || v >= h->count())
        return;
    const QString campo = grid->fieldNameOfColumn(h->logicalIndex(v));
    const bool desc = EdAsc_Desc->text() == QLatin1String("desc");
    grid->setTitleStyle(campo, true, desc ? QColor(Qt::red) : QColor(Qt::darkGreen));
}

// ---------------------------------------------------------------- buttons of the row

void TFrAgenda::aplicaRegras()
{
    if (!DmAgenda)
        return;
    const bool linhas = Tem_Registros();
    const auto e = TDmAgenda::Regras_Botoes(linhas ? Cod_Paciente_Atual() : 0,
                                            linhas ? DmAgenda->Qy_Lista.field(QStringLiteral("COMPARECEU")).asString()
                                                   : QStringLiteral("N"),
                                            session().Somente_Leitura, Modo_Calendario());
    // A row command needs both its rule and an action registered by name.
    auto liga = [this](ui::BitBtn *b, bool regra) { b->setEnabled(regra && m_acoes.contains(b->objectName())); };
    if (linhas) {
        liga(BtComparecer, e.Comparecer);
        liga(BtTransferir, e.Transferir);
        liga(BtCancelar, e.Cancelar);
        liga(BtPaciente, e.Paciente);
        liga(BtAlterar, e.Alterar);
        liga(BtGerar_Recibo, e.Gerar_Recibo);
        liga(BtImprimir_Consentimento, e.Imprimir_Consentimento);
        BtComparecer->setText(e.Legenda_Comparecer);
        BtComparecer->setToolTip(e.Dica_Comparecer);
    } else {
        for (ui::BitBtn *b : {BtComparecer, BtTransferir, BtCancelar, BtPaciente, BtAlterar, BtGerar_Recibo,
                              BtImprimir_Consentimento})
            b->setEnabled(false);
    }
    // Renovar Dia follows only its rule. Its click is connected directly, not through m_acoes.
    BtRenovar_Dia->setEnabled(e.Renovar_Dia);
    // Commands that do not follow the row need only their screen (and
    // write access when they change data); deleting and reserving act on the
    // chosen rows, so an empty day has nothing for them.
    for (ui::BitBtn *b : {BtInserir, BtExcluir, BtReservar, BtProximo, BtDias_Atendimento, BtImprimir,
                          BtConfiguracao_Coluna, BtSalvar_XLS})
        b->setEnabled(m_acoes.contains(b->objectName()) && !(session().Somente_Leitura && ui::tag(b) == 2) &&
                      (linhas || (b != BtExcluir && b != BtReservar)));
    BtObs->setEnabled(!session().Somente_Leitura);
}

// ---------------------------------------------------------------- handlers

void TFrAgenda::BtPesquisarClick()
{
    // A failure to generate the day is reported, but the list still reloads with what is stored.
    try {
        Verifica_Dia();
    } catch (const std::exception &) {
        ui::Messages::information(QStringLiteral("Erro no verificar dia. Tente novamente."));
    }
    Atualiza_Agenda();
}

// The same as BtPesquisarClick; it runs after the calendar's day or the doctor changes.
void TFrAgenda::CalendarioClick()
{
    try {
        Verifica_Dia();
    } catch (const std::exception &) {
        ui::Messages::information(QStringLiteral("Erro no verificar dia. Tente novamente."));
    }
    Atualiza_Agenda();
}

// The calendar and the state are both set under the flag, so selectionChanged does not reload. The
// single reload comes from CalendarioClick.
void TFrAgenda::BtHojeClick()
{
    m_sincronizando = true;
    Calendario->setSelectedDate(QDate::currentDate());
    Agenda_Estado()->Define_Data(QDate::currentDate());
    m_sincronizando = false;
    CalendarioClick();
}

// Calendar mode shows the notes, the calendar and the day's doctor. Search mode shows the filters
// and the search doctor instead.
void TFrAgenda::mostraModo()
{
    const bool calendario = Modo_Calendario();
    BtObs->setVisible(calendario);
    PaObs->setVisible(calendario);
    GbCalendario->setVisible(calendario);
    GrMedico->setVisible(calendario);
    gbpesquisa->setVisible(!calendario);
    GrMedico2->setVisible(!calendario);
}

// Switches the groups, re-lays the columns, and resets the search dates and patient text when
// entering search mode. It then generates the day if needed and reloads. aplicaRegras, run by the
// reload, sets Renovar Dia's state again from its rule.
void TFrAgenda::Troca_Modo()
{
    mostraModo();
    // The columns follow the user's saved layout file: a file that cannot be
    // read leaves the default layout, and the mode still changes.
    quietly("laying out the day list's columns", [this] { Monta_Colunas(); });
    if (Modo_Calendario()) {
        BtRenovar_Dia->setEnabled(!session().Somente_Leitura);
    } else {
        BtRenovar_Dia->setEnabled(false);
        EdData1->clear();
        EdData2->clear();
        EdPacientes->setText(Marcador);
    }
    estiloTitulos();
    BtPesquisarClick();
}

// Empties every search filter and reloads once. Both flags stay up while clearing, so the convenio
// and exam signals neither search nor reload along the way.
void TFrAgenda::BtLimparClick()
{
    atualizacao_liberada = false;
    m_sincronizando = true;
    for (QLineEdit *e : {EdPacientes, EdEndereco, EdFones})
        e->clear();
    EdCpf->clear();
    for (ui::DateEdit *d : {EdData1, EdData2, EdNasc1, EdNasc2})
        d->clear();
    EdConvenios->clear();
    CkBranco->setChecked(false);
    ckPago_Ambos->setChecked(true);
    for (int i = 0; i < ckExames->count(); ++i)
        ckExames->item(i)->setCheckState(Qt::Unchecked);
    m_sincronizando = false;
    atualizacao_liberada = true;
    Atualiza_Agenda();
}

// Goes through the search button's click, so the day is generated if needed before the reload.
void TFrAgenda::EdMedicoChange()
{
    BtPesquisar->click();
}

// Opens the day's notes modally and reloads afterwards, whatever the user did, so the notes box
// shows what is stored.
void TFrAgenda::BtObsClick()
{
    TFObs *d = Cria_FObs();
    Mostra_Modal(d);
    Atualiza_Agenda();
}

// Needs the booking right. The list reloads only when the generator dialog is accepted.
void TFrAgenda::BtGerar_Horarios_DiaClick()
{
    if (!session().Usuario_Logado.Acesso_Agendar) {
        ui::Messages::information(QStringLiteral("Você não possui acesso a este módulo."));
        return;
    }
    TFGerar_Horarios *d = Cria_FGerar_Horarios();
    if (Mostra_Modal(d) == QDialog::Accepted)
        Atualiza_Agenda();
}

namespace {

// The rows the day list shows, as the user sees them.
QList<agenda::SeenRow> linhasMostradas()
{
    QList<agenda::SeenRow> out;
    db::Query &q = DmAgenda->Qy_Lista;
    if (!q.active() || q.isEmpty())
        return out;
    const int recNo = q.recNo();
    q.fetchAll();
    q.setRecNo(recNo);
    const int fk = q.fieldIndex(QStringLiteral("COD_AGENDA")), fp = q.fieldIndex(QStringLiteral("COD_PACIENTE")),
              fm = q.fieldIndex(QStringLiteral("COD_MEDICO")), fd = q.fieldIndex(QStringLiteral("DATA_HORA")),
              fn = q.fieldIndex(QStringLiteral("NOME_RAPIDO"));
    for (int r = 0; r < q.fetchedCount(); ++r)
        out.append({q.valueAt(r, fk).toInt(),
                    {q.valueAt(r, fp).toInt(), q.valueAt(r, fm).toInt(), q.valueAt(r, fd).toDateTime(),
                     q.valueAt(r, fn).toString()}});
    return out;
}

} // namespace

// Shown when Renova_Dia reports that the day changed since the list was read.
const QString TFrAgenda::Msg_Dia_Alterado =
    QStringLiteral("O dia foi alterado em outro computador depois que a lista foi mostrada (um agendamento foi feito, "
                   "movido, cancelado ou excluído); nenhum horário foi excluído. Confira a lista e renove o dia "
                   "novamente se desejar.");

// Administrators only. The rows are taken before the confirmation is asked, so Renova_Dia compares
// the stored day against what the user was looking at while he answered.
void TFrAgenda::BtRenovar_DiaClick()
{
    const LoggedUser &u = session().Usuario_Logado;
    if (!u.Administrador) {
        ui::Messages::information(QStringLiteral("Você não possui acesso a este módulo."));
        return;
    }
    // What the user sees while he answers is what the renewal may delete.
    const QList<agenda::SeenRow> vistas = linhasMostradas();
    if (!Cria_FMensagem()->Pergunta(QStringLiteral("Essa operação EXCLUIRÁ todas os agendamentos marcados neste dia "
                                                   "para o médico informado. Você realmente deseja continuar?")))
        return;
    agenda::Gerador_Horarios::Renovacao r;
    try {
        // Any other database or general error is logged and reported as "nothing deleted", and the
        // list is not reloaded. A successful renewal and a refused one both reach the reload
        // below.
        r = agenda::Gerador_Horarios(&DmDB->Db).Renova_Dia(Cod_Medico(), Data(), u.Cod, vistas);
    } catch (const db::DbError &e) {
        // A lost connection is the reconnection's to tell and mend.
        if (e.isConnectionLost())
            throw;
        qWarning("renewing the day failed: %s", qPrintable(e.logText()));
        ui::Messages::error(QStringLiteral("Não foi possível renovar o dia: nenhum horário foi excluído."));
        return;
    } catch (const std::exception &e) {
        qWarning("renewing the day failed: %s", e.what());
        ui::Messages::error(QStringLiteral("Não foi possível renovar o dia: nenhum horário foi excluído."));
        return;
    }
    if (r == agenda::Gerador_Horarios::Renovacao::Dia_Alterado)
        ui::Messages::information(Msg_Dia_Alterado);
    CalendarioClick();
}

// Administrators only. The schedule screen opens only when registered, but the reminder about
// renewing days is shown either way.
void TFrAgenda::BtConfiguracao_HorarioClick()
{
    if (!session().Usuario_Logado.Administrador) {
        ui::Messages::information(QStringLiteral("Você não possui acesso a este módulo."));
        return;
    }
    if (Abre_Configuracao_Horario)
        Abre_Configuracao_Horario(Cod_Medico());
    ui::Messages::information(QStringLiteral("Para atualizar os horários em dias que já tenham consultas marcadas "
                                             "clique no botão \"renovar dia\"."));
}

// Handles keys for the grid, the search fields and both doctor combos. Each is handled through
// ui::filterDeliveringErrors. Events other than key presses pass through unchanged.
bool TFrAgenda::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        auto *k = static_cast<QKeyEvent *>(event);
        const int tecla = k->key();
        if (watched == grid) {
            // Delete and Enter act only through enabled buttons, so they obey the same rules as
            // the buttons.
            if (tecla == Qt::Key_Delete && BtExcluir->isEnabled()) {
                BtExcluir->click();
                return true;
            }
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && BtAlterar->isEnabled()) {
                BtAlterar->click();
                return true;
            }
            // F11 is always consumed on the grid. Only a doctor, outside read-only mode and with a
            // current row, writes 'N' to that appointment's "ocupado" field through Trans_Up.
            if (tecla == Qt::Key_F11) {
                // A doctor clears the in-use mark of the selected appointment.
                const LoggedUser &u = session().Usuario_Logado;
                if (u.medico() && !session().Somente_Leitura && Tem_Registros()) {
                    FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("agenda"), QStringLiteral("ocupado"),
                                                   QStringLiteral("N"), Cod_Agenda_Atual(), &DmDB->Trans_Up);
                }
                return true;
            }
            return QWidget::eventFilter(watched, event);
        }
        if (auto *combo = qobject_cast<ui::LookupCombo *>(watched)) {
            // Delete or Backspace in a closed lookup combo empties it, and its changed signal may
            // then search again. With the list open, the keys reach the list.
            if ((tecla == Qt::Key_Delete || tecla == Qt::Key_Backspace) && !combo->isDroppedDown()) {
                combo->clear();
                return true;
            }
        }
        // Enter in a search field or in the search doctor reloads the list. An open combo list
        // gets Enter itself. The calendar's doctor combo lets Enter through, since its change
        // already reloads.
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && watched != EdMedico) {
            if (auto *combo = qobject_cast<ui::LookupCombo *>(watched); combo && combo->isDroppedDown())
                return QWidget::eventFilter(watched, event);
            Atualiza_Agenda();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    });
}
