#include "patients/cad_pacientes.h"
#include "patients/nome_paciente.h"
#include "patients/registro_paciente.h"
#include "core/session/pratica.h"
#include "core/session/sessao.h"
#include "core/controls/checkdocedit.h"
#include "core/family/editdialog.h"
#include "core/family/insere_altera.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/futil/telefone.h"
#include "core/shell/application.h"
#include "core/shell/dmdb.h"
#include "core/shell/reconexao.h"
#include "core/shell/softlocks.h"
#include "core/shell/startup.h"
#include "platform/ui/timer.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/info/acesso_info.h"
#include "patients/info/paginas_info.h"
#include "patients/valores/grade_valores.h"
#include "patients/fluxograma/fluxograma.h"
#include "patients/fotos/fotos_arquivos.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/formstorage.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/screenfit.h"
#include "platform/ui/switches.h"
#include "platform/ui/typeahead.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"

TFCad_Pacientes *FCad_Pacientes = nullptr;

TFCad_Pacientes *Cria_FCad_Pacientes() { return Cria_Forma_Unica(FCad_Pacientes); }

bool Pergunta_Paciente_Em_Uso(int Codigo, QWidget *Pai, bool *Excluido)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select cod from pacientes where cod = :cod"));
    q.setParam(QStringLiteral("cod"), Codigo);
    TFUtil::Abre(&q);
    const bool existe = !q.isEmpty();
    q.close();
    if (Excluido)
        *Excluido = !existe;
    if (!existe) {
        // Listed a moment ago, deleted by another workstation since: opening
        // would show an empty form.
        ui::Messages::information(QString::fromUtf8("Este paciente foi excluído em outro computador."), Pai);
        return false;
    }
    // Only a mark of a workstation still connected counts.
    if (!softlocks::patientHeldElsewhere(DmDB->Db, Codigo))
        return true;
    return ui::Messages::show(QStringLiteral("Esta paciente já está sendo visualizada em outro computador. Deseja "
                                             "continuar com esta operação?"),
                              ui::MsgType::Information, ui::BtnYes | ui::BtnNo, Pai) == ui::ModalResult::Yes;
}

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

// A save refused by a check made in its own transaction (a patient, number,
// RG or CPF another one has), with the check's words and its field.
struct Recusa_Cadastro : std::exception
{
    Recusa_Cadastro(const QString &Manual, const QString &Automatico, QWidget *Controle)
        : manual(Manual), automatico(Automatico), controle(Controle)
    {
    }
    const char *what() const noexcept override { return "the patient's save was refused by a check"; }
    QString manual, automatico;
    QWidget *controle;
};

bool separar() { return session().Opcao_Separar_Pacientes; }
bool medico() { return session().Usuario_Logado.medico(); }
int usuarioCod() { return session().Usuario_Logado.Cod; }

const char *const kCaptions[16] = {"Pai",         "Mãe",  "Irmãos", "Cônjuge",   "Filhos", "Diabetes",
                                   "Câncer",      "Alergia", "Psicopat.", "Tuberculose", "Fumo", "Álcool",
                                   "Operações",   "HAS",  "Transfusões", "Doença Renal"};
const char *const kNomes[16] = {"Pai",  "Mae",    "Irmaos", "Conjuge",  "Filhos",     "Diabetes", "Cancer",
                                "Alergia", "Psicopatia", "Tuberculose", "Fumo", "Alcool", "Operacoes", "HAS",
                                "Transfusoes", "Doenca_Renal"};

QLineEdit *edit(QWidget *pai, const char *nome, int max, bool maiusculo = true)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(max);
    if (maiusculo)
        Maiusculas(e);
    return e;
}

void minusculas(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, ui::guarded([e](const QString &t) {
        const QString l = t.toLower();
        if (l != t) {
            const int pos = e->cursorPosition();
            e->setText(l);
            e->setCursorPosition(pos);
        }
    }));
}

} // namespace

TFCad_Pacientes::TFCad_Pacientes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCad_Pacientes"));
    setWindowTitle(QStringLiteral("Cadastro de Pacientes"));
    auto *layout = new QVBoxLayout(this);

    Pcontrol = new QTabWidget(this);
    Pcontrol->setObjectName(QStringLiteral("Pcontrol"));
    layout->addWidget(Pcontrol, 1);
    TbDados = new QWidget;
    TbDados->setObjectName(QStringLiteral("TbDados"));
    // On a screen smaller than the practice's the page scrolls rather than
    // pushing the form's buttons off the screen.
    auto *rolagem = new QScrollArea(TbDados);
    rolagem->setObjectName(QStringLiteral("RolagemDados"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("DadosConteudo"));
    criaDados(conteudo);
    rolagem->setWidget(conteudo);
    auto *pagina = new QVBoxLayout(TbDados);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->addWidget(rolagem);
    Pcontrol->addTab(TbDados, QStringLiteral("Dados do Paciente"));
    TbFotos = new QWidget;
    TbFotos->setObjectName(QStringLiteral("TbFotos"));
    Fotos_Arquivos = new TFotos_Arquivos([this] { return Codigo_Registro; }, TbFotos);
    (new QVBoxLayout(TbFotos))->addWidget(Fotos_Arquivos);
    Pcontrol->addTab(TbFotos, QStringLiteral("Fotos / Arquivos"));
    // The laboratory values arrive with their own screen; until then their
    // page is there and closed.
    TbExames = new QWidget;
    TbExames->setObjectName(QStringLiteral("TbExames"));
    Pcontrol->addTab(TbExames, QStringLiteral("Exames Laboratoriais"));
    TbExames_Fisicos_Aux = new QWidget;
    TbExames_Fisicos_Aux->setObjectName(QStringLiteral("TbExames_Fisicos_Aux"));
    Pcontrol->addTab(TbExames_Fisicos_Aux, QString());
    Pcontrol->setTabVisible(3, false);
    Primeira_Pagina_Info = 4;

    auto *barra = new QHBoxLayout;
    auto botao = [this, barra](const char *texto, const char *nome) {
        auto *b = new ui::BitBtn(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        barra->addWidget(b);
        return b;
    };
    BtReceita = botao("Receita", "BtReceita");
    BtConfirmar = botao("Inserir", "BtConfirmar");
    ui::setTag(BtConfirmar, 2);
    ui::setHint(BtConfirmar, QStringLiteral("Confirma dados informados."));
    BtTexto = botao("Texto", "BtTexto");
    BtExames = botao("Exames", "BtExames");
    BtVoltar = botao("Voltar", "BtVoltar");
    BtNova_Evolucao = botao("Nova Entrada", "BtNova_Evolucao");
    BtNova_Evolucao->hide();
    BtFluxograma = botao("Fluxograma", "BtFluxograma");
    BtFluxograma->hide();
    BtImprimir = botao("Imprimir", "BtImprimir");
    barra->addStretch(1);
    layout->addLayout(barra);

    PaConflito = new QWidget(this);
    PaConflito->setObjectName(QStringLiteral("PaConflito"));
    auto *pc = new QHBoxLayout(PaConflito);
    pc->setContentsMargins(4, 0, 4, 0);
    LbConflito = new QLabel(PaConflito);
    LbConflito->setObjectName(QStringLiteral("LbConflito"));
    LbConflito->setWordWrap(true);
    // Two lines at most, as wide as the form gives it: its words never
    // widen or lengthen the form past the screen (all of them in its tip).
    LbConflito->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LbConflito->setFixedHeight(LbConflito->fontMetrics().lineSpacing() * 2 + 4);
    LbConflito->setStyleSheet(QStringLiteral("color: #a00000;"));
    pc->addWidget(LbConflito, 1);
    BtUsar_Gravado = new ui::BitBtn(QStringLiteral("Usar o gravado lá"), PaConflito);
    BtUsar_Gravado->setObjectName(QStringLiteral("BtUsar_Gravado"));
    BtUsar_Gravado->setAutoDefault(false);
    pc->addWidget(BtUsar_Gravado);
    connect(BtUsar_Gravado, &QPushButton::clicked, this, ui::guarded([this] { Usa_Gravado(); }));
    PaConflito->hide();
    layout->addWidget(PaConflito);

    PaErro = new QWidget(this);
    PaErro->setObjectName(QStringLiteral("PaErro"));
    auto *pe = new QHBoxLayout(PaErro);
    pe->setContentsMargins(4, 0, 4, 0);
    LbErro = new QLabel(PaErro);
    LbErro->setObjectName(QStringLiteral("LbErro"));
    LbErro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long message is cut at the form's edge, never widens the form.
    LbErro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pe->addWidget(LbErro);
    layout->addWidget(PaErro);

    Timer_Salvar = new TTimer(this);
    Timer_Salvar->setObjectName(QStringLiteral("Timer_Salvar"));
    Timer_Retira_Mensagem = new TTimer(this);
    Timer_Retira_Mensagem->setObjectName(QStringLiteral("Timer_Retira_Mensagem"));
    Timer_Salvar2 = new TTimer(this);
    Timer_Salvar2->setObjectName(QStringLiteral("Timer_Salvar2"));
    Timer_Salvar2->setInterval(1);
    connect(Timer_Salvar, &TTimer::timeout, this, &TFCad_Pacientes::Timer_SalvarTimer);
    connect(Timer_Retira_Mensagem, &TTimer::timeout, this, &TFCad_Pacientes::Timer_Retira_MensagemTimer);
    connect(Timer_Salvar2, &TTimer::timeout, this, &TFCad_Pacientes::Timer_Salvar2Timer);

    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFCad_Pacientes::BtConfirmarClick));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    connect(BtReceita, &QPushButton::clicked, this, ui::guarded([this] { if (Abre_Receita) Abre_Receita(this); }));
    connect(BtTexto, &QPushButton::clicked, this, ui::guarded([this] { if (Abre_Texto) Abre_Texto(this); }));
    connect(BtExames, &QPushButton::clicked, this, ui::guarded([this] { if (Abre_Exames) Abre_Exames(this); }));
    // Hidden: nothing shows it; the sheet is reachable only through it.
    connect(BtFluxograma, &QPushButton::clicked, this, ui::guarded([this] {
        TFFluxograma *f = Cria_FFluxograma();
        f->Cod_Paciente_Fluxograma = Codigo_Registro;
        Mostra_Modal(f);
    }));
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded([this] { if (Abre_Impressao) Abre_Impressao(this); }));
    connect(BtLaudo_Vorn, &QPushButton::clicked, this, ui::guarded(this, &TFCad_Pacientes::BtLaudo_VornClick));
    Cria_Paginas_Clinicas();
    Liga_Campos();
    Liga_Botoes_Linhas();
    connect(Pcontrol, &QTabWidget::currentChanged, this, ui::guarded([this](int atual) {
        // The active page's tab is the highlighted one.
        for (int i = 0; i < Pcontrol->count(); ++i) {
            QFont f = Pcontrol->tabBar()->font();
            f.setBold(i == atual);
            Pcontrol->tabBar()->setTabTextColor(i, i == atual ? QColor(Qt::darkBlue) : QColor());
        }
    }));
    if (DmPacientes)
        DmPacientes->Ao_Mover_Exames = [this](bool manual, bool vorn) {
            // The row buttons' one switch: the read-only copy keeps its own
            // reason on the buttons that write.
            ui::setOffFor(BtLaudo_Vorn, ui::kOffNoRow, !vorn);
            // Only hand-entered procedures are opened or deleted here.
            ui::setOffFor(btalterar, ui::kOffNoRow, !manual);
            ui::setOffFor(btexcluir, ui::kOffNoRow, !manual);
        };
    m_autoSaveInterval.setName(QStringLiteral("tempo_salvar_paciente"));
    m_autoSaveInterval.setSql(QStringLiteral("select tempo_salvar_paciente from opcoes where cod_opcao = 0"));
    // Room on the practice's screen of 1000 x 680 for the title bar and the
    // borders; Mostra_Modal and the placement file keep the form within
    // whatever screen it opens on.
    resize(990, 640);
}

TFCad_Pacientes::~TFCad_Pacientes()
{
    if (DmPacientes)
        DmPacientes->Ao_Mover_Exames = {};
    if (FCad_Pacientes == this)
        FCad_Pacientes = nullptr;
}

void TFCad_Pacientes::criaDados(QWidget *pagina)
{
    // Tight rows: the page, its antecedents and both lists fit the
    // practice's screen without scrolling.
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto *dados = new QGroupBox(pagina);
    auto *g = new QGridLayout(dados);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    int linha = 0;
    auto campo = [&](const char *rotulo, QWidget *w, int coluna, int span = 1) {
        auto *l = new QLabel(QString::fromUtf8(rotulo), dados);
        l->setBuddy(w);
        g->addWidget(l, linha, coluna);
        g->addWidget(w, linha, coluna + 1, 1, span);
        return l;
    };
    ednome = edit(dados, "ednome", 59);
    campo("Nome (*):", ednome, 0, 5);
    ++linha;
    edendereco = edit(dados, "edendereco", 59);
    campo("Endereço:", edendereco, 0, 3);
    edbairro = edit(dados, "edbairro", 39);
    campo("Bairro:", edbairro, 4);
    ++linha;
    edcidade = edit(dados, "edcidade", 39);
    campo("Cidade:", edcidade, 0);
    EdEstado = edit(dados, "EdEstado", 2);
    campo("UF:", EdEstado, 2);
    edcep = new ui::MaskEdit(QStringLiteral("99999-999;1; "), dados);
    edcep->setObjectName(QStringLiteral("edcep"));
    campo("Cep:", edcep, 4);
    ++linha;
    EdNaturalde = edit(dados, "EdNaturalde", 39);
    campo("Natural de:", EdNaturalde, 0);
    EdData_Nasc = new ui::DateEdit(dados);
    EdData_Nasc->setObjectName(QStringLiteral("EdData_Nasc"));
    campo("Data nasc.:", EdData_Nasc, 2);
    LbAnos = new QLabel(dados);
    LbAnos->setObjectName(QStringLiteral("LbAnos"));
    LbAnos->hide();
    g->addWidget(LbAnos, linha, 4);
    ++linha;
    auto *sexo = new QWidget(dados);
    auto *sh = new QHBoxLayout(sexo);
    sh->setContentsMargins(0, 0, 0, 0);
    CkMasculino = new QRadioButton(QStringLiteral("Masculino"), sexo);
    CkMasculino->setObjectName(QStringLiteral("CkMasculino"));
    ui::setHint(CkMasculino, QStringLiteral("padrao"));
    CkFeminino = new QRadioButton(QStringLiteral("Feminino"), sexo);
    CkFeminino->setObjectName(QStringLiteral("CkFeminino"));
    sh->addWidget(CkMasculino);
    sh->addWidget(CkFeminino);
    campo("Sexo:", sexo, 0);
    EdCor = new QComboBox(dados);
    EdCor->setObjectName(QStringLiteral("EdCor"));
    EdCor->addItems({QStringLiteral("BR"), QStringLiteral("PT"), QStringLiteral("AM"), QStringLiteral("PD")});
    EdCor->setCurrentIndex(-1);
    campo("Cor:", EdCor, 2);
    EdEstado_Civil = new QComboBox(dados);
    EdEstado_Civil->setObjectName(QStringLiteral("EdEstado_Civil"));
    EdEstado_Civil->addItems({QStringLiteral("Casado(a)"), QStringLiteral("Solteiro(a)"), QStringLiteral("Divorciado(a)"),
                              U("Viúvo(a)"), QStringLiteral("Outro")});
    EdEstado_Civil->setCurrentIndex(-1);
    campo("Est. civil:", EdEstado_Civil, 4);
    ++linha;
    EdProfissao = edit(dados, "EdProfissao", 49);
    campo("Profissão:", EdProfissao, 0);
    edemail = edit(dados, "edemail", 99, false);
    minusculas(edemail);
    campo("E-mail:", edemail, 2, 3);
    ++linha;
    ednum_registro = edit(dados, "ednum_registro", 9);
    campo("Nº Registro:", ednum_registro, 0);
    edrg = edit(dados, "edrg", 15);
    campo("Rg:", edrg, 2);
    edcpf = new TCheckDocEdit(dados);
    edcpf->setObjectName(QStringLiteral("edcpf"));
    edcpf->setMode(moCPF);
    edcpf->setOptions(opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask);
    campo("Cpf:", edcpf, 4);
    ++linha;
    EdConvenio = new QComboBox(dados);
    EdConvenio->setObjectName(QStringLiteral("EdConvenio"));
    // Free text, typed ahead over the plan names: Enter takes the highlighted plan.
    ui::makeTypeAhead(EdConvenio);
    EdConvenio->lineEdit()->setMaxLength(40);
    Maiusculas(EdConvenio->lineEdit());
    campo("Convênio (*):", EdConvenio, 0);
    EdMatricula_Convenio = edit(dados, "EdMatricula_Convenio", 39);
    campo("Matr.:", EdMatricula_Convenio, 2);
    EdValidade = new ui::DateEdit(dados);
    EdValidade->setObjectName(QStringLiteral("EdValidade"));
    campo("Val.:", EdValidade, 4);
    ++linha;
    EdAcomodacao = edit(dados, "EdAcomodacao", 12);
    campo("Acomodação:", EdAcomodacao, 0);
    EdIndicacao = edit(dados, "EdIndicacao", 50);
    campo("Indicação:", EdIndicacao, 2);
    EdTipo_Sanguineo = edit(dados, "EdTipo_Sanguineo", 5);
    campo("Tipo Sanguíneo:", EdTipo_Sanguineo, 4);
    ++linha;
    EdMedico = new ui::LookupCombo(dados);
    EdMedico->setObjectName(QStringLiteral("EdMedico"));
    if (DmUsuarios)
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    lbmedico = campo("Médico:", EdMedico, 0);
    lbmedico->setObjectName(QStringLiteral("lbmedico"));
    ckLista_Negra = new QCheckBox(QStringLiteral("Lista negra"), dados);
    ckLista_Negra->setObjectName(QStringLiteral("ckLista_Negra"));
    g->addWidget(ckLista_Negra, linha, 2);
    EdLista_Negra = edit(dados, "EdLista_Negra", 250);
    g->addWidget(EdLista_Negra, linha, 3, 1, 3);
    ++linha;
    edfones_antigo = edit(dados, "edfones_antigo", 79);
    edfones_antigo->setReadOnly(true);
    edfones_antigo->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    campo("Fones Antigo:", edfones_antigo, 0);
    EdFone = new ui::MaskEdit(QStringLiteral("(99)999999999;1; "), dados);
    EdFone->setObjectName(QStringLiteral("EdFone"));
    campo("Telefone:", EdFone, 2);
    EdCelular = new ui::MaskEdit(QStringLiteral("(99)999999999;1; "), dados);
    EdCelular->setObjectName(QStringLiteral("EdCelular"));
    campo("Celular:", EdCelular, 4);
    dados->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(dados);

    grAntecedentes = new QGroupBox(QStringLiteral(" Antecedentes "), pagina);
    grAntecedentes->setObjectName(QStringLiteral("grAntecedentes"));
    auto *ga = new QGridLayout(grAntecedentes);
    ga->setContentsMargins(6, 2, 6, 4);
    ga->setVerticalSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto *ck = new QCheckBox(U(kCaptions[i]), grAntecedentes);
        ck->setObjectName(QStringLiteral("ck") + QString::fromLatin1(kNomes[i]));
        auto *ed = edit(grAntecedentes, "", 200);
        ed->setObjectName(QStringLiteral("Ed") + QString::fromLatin1(kNomes[i]));
        ed->hide();
        ckAntecedentes[i] = ck;
        EdAntecedentes[i] = ed;
        ga->addWidget(ck, i % 4, (i / 4) * 2);
        ga->addWidget(ed, i % 4, (i / 4) * 2 + 1);
        connect(ck, &QCheckBox::toggled, ed, ui::guarded(ed, &QWidget::setVisible));
    }
    grAntecedentes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(grAntecedentes);

    auto *baixo = new QHBoxLayout;
    auto *proc = new QGroupBox(QStringLiteral(" Procedimentos Realizados "), pagina);
    proc->setObjectName(QStringLiteral("GbProcedimentos"));
    auto *pv = new QVBoxLayout(proc);
    GridExames = new ui::DataGrid(proc);
    GridExames->setObjectName(QStringLiteral("GridExames"));
    GridExames->queryModel()->setColumnFields(
        {QStringLiteral("DATA"), QStringLiteral("EXAME"), QStringLiteral("MEDICO"), QStringLiteral("ORIGEM"), QStringLiteral("FATURADO")});
    pv->addWidget(GridExames);
    auto *marcas = new QHBoxLayout;
    // Kept when the form is cleared (Tag -2).
    Ckmanual = new QCheckBox(QStringLiteral("Cad. Manual"), proc);
    Ckmanual->setObjectName(QStringLiteral("Ckmanual"));
    Ckmanual->setChecked(true);
    ui::setTag(Ckmanual, -2);
    CkAgenda = new QCheckBox(QStringLiteral("Agenda"), proc);
    CkAgenda->setObjectName(QStringLiteral("CkAgenda"));
    CkAgenda->setChecked(true);
    ui::setTag(CkAgenda, -2);
    marcas->addWidget(Ckmanual);
    marcas->addWidget(CkAgenda);
    marcas->addStretch(1);
    auto botaoLinha = [](QWidget *pai, const char *texto, const char *nome, const char *dica, QHBoxLayout *onde) {
        auto *bt = new ui::BitBtn(QString::fromUtf8(texto), pai);
        bt->setObjectName(QString::fromLatin1(nome));
        bt->setAutoDefault(false);
        ui::setHint(bt, QString::fromUtf8(dica));
        bt->setToolTip(QString::fromUtf8(dica));
        onde->addWidget(bt);
        return bt;
    };
    btinserir = botaoLinha(proc, "Novo", "btinserir", "Inserir Novo Procedimento", marcas);
    ui::setTag(btinserir, 2);
    btalterar = botaoLinha(proc, "Abrir", "btalterar", "Alterar Procedimento Selecionado", marcas);
    btexcluir = botaoLinha(proc, "Excluir", "btexcluir", "Excluir Procedimento", marcas);
    ui::setTag(btexcluir, 2);
    // Shown only where the Vorn link is configured; enabled on an appointment
    // exam that was sent to Vorn.
    BtLaudo_Vorn = botaoLinha(proc, "Abrir Laudo do Vorn", "BtLaudo_Vorn", "Abrir laudo do exame criado no Vorn", marcas);
    ui::setOffFor(BtLaudo_Vorn, ui::kOffNoRow, true);
    BtLaudo_Vorn->hide();
    pv->addLayout(marcas);
    baixo->addWidget(proc, 3);
    auto *lem = new QGroupBox(QStringLiteral(" Lembretes "), pagina);
    lem->setObjectName(QStringLiteral("GbLembretes"));
    auto *lv = new QVBoxLayout(lem);
    GridLembretes = new ui::DataGrid(lem);
    GridLembretes->setObjectName(QStringLiteral("GridLembretes"));
    GridLembretes->queryModel()->setColumnFields({QStringLiteral("DATA"), QStringLiteral("MOTIVO"), QStringLiteral("MEDICO")});
    GridLembretes->horizontalHeader()->hide();
    lv->addWidget(GridLembretes);
    auto *lb = new QHBoxLayout;
    lb->addStretch(1);
    Btinserir_Lembrete = botaoLinha(lem, "Novo", "Btinserir_Lembrete", "Inserir Novo Lembrete", lb);
    ui::setTag(Btinserir_Lembrete, 2);
    BtExcluir_Lembrete = botaoLinha(lem, "Excluir", "BtExcluir_Lembrete", "Excluir Lembrete", lb);
    ui::setTag(BtExcluir_Lembrete, 2);
    // It acts on the chosen reminder: off while the list has none.
    GridLembretes->addRowButton(BtExcluir_Lembrete);
    lv->addLayout(lb);
    baixo->addWidget(lem, 2);
    v->addLayout(baixo, 1);

    // Their ticks now are the defaults a missing or damaged file gives back.
    FormStorage = new ui::FormStorage(this);
    FormStorage->addStoredProp(Ckmanual, QStringLiteral("Checked"));
    FormStorage->addStoredProp(CkAgenda, QStringLiteral("Checked"));

    connect(EdData_Nasc, &QLineEdit::textChanged, this, ui::guarded([this] { Atualiza_Idade(); }));
    connect(ckLista_Negra, &QCheckBox::toggled, this, ui::guarded([this] { Mostra_Lista_Negra(); }));
    EdLista_Negra->hide();
}

bool TFCad_Pacientes::Acesso_Info() const { return info_access::sees(); }

QString TFCad_Pacientes::Arquivo_Posicao() const
{
    return session().Arquivo_Por_Computador(QStringLiteral("_form_cad_paciente.ini"));
}

void TFCad_Pacientes::Atualiza_Idade()
{
    LbAnos->hide();
    if (!TFUtil::TryStrToDate(EdData_Nasc->text()))
        return;
    LbAnos->setText(QString::number(TFUtil::Calcula_Idade(EdData_Nasc->date().startOfDay(), QDateTime::currentDateTime())) +
                    QStringLiteral(" Anos"));
    LbAnos->show();
}

void TFCad_Pacientes::Mostra_Lista_Negra()
{
    EdLista_Negra->setVisible(ckLista_Negra->isChecked());
    if (!ckLista_Negra->isChecked())
        EdLista_Negra->clear();
}

void TFCad_Pacientes::Recarrega_Listas()
{
    if (!DmPacientes)
        return;
    Atualiza_Exames();
    Atualiza_Lembretes();
    Fotos_Arquivos->Atualiza_fotos();
    Fotos_Arquivos->Atualiza_arquivos();
    Fotos_Arquivos->limpa_campos_arquivo();
    m_listas_carregadas = true;
}

void TFCad_Pacientes::Recarrega_Linhas()
{
    // The photograph shown and the attachment being typed are the user's
    // place on "Fotos / Arquivos": a save in the background keeps them.
    Atualiza_Exames();
    Atualiza_Lembretes();
    Fotos_Arquivos->Atualiza_arquivos();
}

bool TFCad_Pacientes::adicionar_foto(const QString &Arquivo) { return Fotos_Arquivos->adicionar_foto(Arquivo); }

void TFCad_Pacientes::Atualiza_Botoes_Documentos()
{
    const bool existente = BtConfirmar->text() != QLatin1String("Inserir");
    BtReceita->setEnabled(existente && Abre_Receita);
    BtTexto->setEnabled(existente && Abre_Texto);
    BtExames->setEnabled(existente && Abre_Exames);
    BtImprimir->setEnabled(bool(Abre_Impressao));
}

void TFCad_Pacientes::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                     const QString &Caption, const QString &Nome_, const QString &Fones_Antigo_,
                                     const QString &Fone_, const QString &Celular_)
{
    Externo = Externo_;
    Limpar_Ao_Mostrar = Limpar_Ao_Mostrar_;
    Inserindo = Inserindo_;
    Codigo_Registro = Codigo_Registro_;
    Nome = Nome_;
    Fones_Antigo = Fones_Antigo_;
    Fone = Fone_;
    Celular = Celular_;
    BtConfirmar->setText(Caption);
    if (DmDB)
        m_campos.setDatabase(&DmDB->Db);
    m_travado = false;
    m_fechar_sem_pergunta = false;
    m_listas_carregadas = false;
    // The stored ticks choose what the procedures list loads below, so they
    // are in place before it, also the first time in a run.
    FormStorage->setIniFileName(Arquivo_Posicao());
    FormStorage->restoreProps(this);
    DmConvenios->carregar_combo(EdConvenio);
    if (medico())
        EdMedico->setKeyValue(usuarioCod());
    // An existing patient's number is his own: no hint of another.
    ednum_registro->setPlaceholderText(QString());
    if (Codigo_Registro <= 0)
        return;
    // The in-use mark, this connection's own (the read-only copy sets none).
    if (!session().Somente_Leitura) {
        softlocks::markPatient(DmDB->Db, Codigo_Registro);
        m_travado = true;
    }
    db::Query &r = DmPacientes->Qy_get_dados;
    r.close();
    r.setParam(QStringLiteral("cod"), Codigo_Registro);
    TFUtil::Abre(&r);
    // Every column into its control, and the row as loaded: a save writes
    // only what the user changed since, and only while the row still holds it.
    QHash<QString, QVariant> banco;
    for (const auto &c : Colunas_Form()) {
        const QVariant v = r.field(c.first).value();
        banco.insert(c.first, v);
        Poe_Coluna(c.first, v);
    }
    Marca_Carregado(banco);
    r.close();
    Recarrega_Listas();
}

void TFCad_Pacientes::Limpa_Campos()
{
    FUtil->Limpa_Form(this);
    Salvou = false;
    // The number is taken when the patient is written, not now: another
    // workstation may take the next one first. Left empty, the field shows
    // which it would be as a hint, never as a value of this patient's.
    ednum_registro->clear();
    Dica_Num_Registro();
    if (medico())
        EdMedico->setKeyValue(usuarioCod());
    // The emptied form is what a new patient "loaded": what the caller hands
    // over below counts as typed, like what the user types.
    Marca_Carregado({});
    ednome->setText(Nome);
    edfones_antigo->setText(Fones_Antigo);
    EdFone->setText(Fone);
    EdCelular->setText(Celular);
    Atualiza_Idade();
    Codigo_Registro = 0;
    Recarrega_Listas();
    Carrega_Paginas_Clinicas();
    Mostra_Lista_Negra();
    FUtil->Focus_Component(ednome);
}

void TFCad_Pacientes::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        if (event->spontaneous())
            return;
        FormStorage->setIniFileName(Arquivo_Posicao());
        FormStorage->restore(this);
        // A placement kept by an older, bigger form or on a bigger screen.
        ui::fitToScreen(this);
        LbErro->clear();
        BtLaudo_Vorn->setVisible(session().vornConfigurado());
        BtConfirmar->setEnabled(true);
        FUtil->Carrega_Local_Config(this);
        const bool mostraMedico = !medico() && separar();
        EdMedico->setVisible(mostraMedico);
        lbmedico->setVisible(mostraMedico);
        EdMedico->setEnabled(mostraMedico);
        Salvou = false;
        FUtil->Configura_Teclado_Form(this);
        Atualiza_Botoes_Documentos();
        if (Inserindo && Limpar_Ao_Mostrar)
            Limpa_Campos();
        else
            Carrega_Paginas_Clinicas();
        Pcontrol->setCurrentIndex(0);
        BtNova_Evolucao->hide();
        Mostra_Lista_Negra();
        // Loading the patient has just read them.
        if (!m_listas_carregadas)
            Recarrega_Listas();
        grAntecedentes->setVisible(session().Usuario_Logado.Acesso_Info_Adicional);
        Pcontrol->setTabVisible(2, Acesso_Info());
        for (int i = 0; i < 16; ++i)
            EdAntecedentes[i]->setVisible(ckAntecedentes[i]->isChecked());
        // A new patient starts at his name, so what is typed at once is not lost.
        if (Inserindo && Limpar_Ao_Mostrar)
            FUtil->Focus_Component(ednome);
        else
            FUtil->Focus_Component(Pcontrol);

        // The automatic save, from the settings as they are now.
        int segundos = 0;
        if (DmDB) {
            db::Query &q = m_autoSaveInterval;
            q.setTransaction(&DmDB->Trans);
            q.close();
            TFUtil::Abre(&q);
            segundos = q.isEmpty() ? 0 : q.field(0).asInteger();
            q.close();
        }
        FUtil->SQL_Open_Combos(QStringLiteral("opcoes"));
        Timer_Salvar->setIntervalSeconds(segundos);
        Timer_Salvar->setEnabled(segundos != 0);
        PaErro->setVisible(segundos != 0);
        const int intervalo = Timer_Salvar->interval();
        Timer_Retira_Mensagem->setInterval(intervalo <= 4000 ? intervalo - 1000 : 4000);
    });
}

bool TFCad_Pacientes::Dialogo_Filho_Aberto() const
{
    if (Filhos_Abertos > 0)
        return true;
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != this)
        return true;
    for (const QDialog *d : findChildren<QDialog *>())
        if (d->isVisible())
            return true;
    return false;
}

namespace {

// The text columns and their controls' captions, in the order they are shown.
struct Coluna_Texto
{
    const char *coluna;
    const char *legenda;
};
const Coluna_Texto kLegendas[] = {
    {"NOME", "Nome"}, {"ENDERECO", "Endereço"}, {"BAIRRO", "Bairro"}, {"CIDADE", "Cidade"}, {"ESTADO", "UF"},
    {"CEP", "Cep"}, {"NATURALDE", "Natural de"}, {"DATA_NASC", "Data nasc."}, {"SEXO", "Sexo"}, {"COR", "Cor"},
    {"ESTADO_CIVIL", "Est. civil"}, {"PROFISSAO", "Profissão"}, {"EMAIL", "E-mail"}, {"NUM_REGISTRO", "Nº Registro"},
    {"RG", "Rg"}, {"CPF", "Cpf"}, {"CONVENIO", "Convênio"}, {"MATRICULA_CONVENIO", "Matr."}, {"VALIDADE", "Val."},
    {"ACOMODACAO", "Acomodação"}, {"INDICACAO", "Indicação"}, {"TIPO_SANGUINEO", "Tipo Sanguíneo"},
    {"COD_MEDICO", "Médico"}, {"LISTA_NEGRA", "Lista negra"}, {"LISTA_NEGRA_OBS", "Lista negra"},
    {"FONES_ANTIGO", "Fones Antigo"}, {"FONE", "Telefone"}, {"CELULAR", "Celular"}};

} // namespace

QString TFCad_Pacientes::Legenda_Coluna(const QString &Coluna)
{
    for (const Coluna_Texto &c : kLegendas)
        if (Coluna == QLatin1String(c.coluna))
            return QString::fromUtf8(c.legenda);
    for (size_t i = 0; i < TDmPacientes::Antecedentes.size(); ++i)
        if (Coluna.mid(2) == QLatin1String(TDmPacientes::Antecedentes[i]))
            return QString::fromUtf8(kCaptions[i]);
    return Coluna;
}

TDados_Paciente TFCad_Pacientes::Dados_Form() const
{
    TDados_Paciente d;
    d.SEXO = CkMasculino->isChecked() ? QStringLiteral("M") : CkFeminino->isChecked() ? QStringLiteral("F") : QString();
    d.CEP = edcep->text();
    d.FONES_ANTIGO = edfones_antigo->text();
    d.FONE = EdFone->text();
    d.CELULAR = EdCelular->text();
    d.ESTADO_CIVIL = EdEstado_Civil->currentText();
    // One name, one key: compared and stored as the register keeps names.
    d.NOME = patients::normalizedName(ednome->text());
    d.PROFISSAO = EdProfissao->text();
    d.NATURALDE = EdNaturalde->text();
    d.ENDERECO = edendereco->text();
    d.CONVENIO = EdConvenio->currentText();
    d.MATRICULA_CONVENIO = EdMatricula_Convenio->text();
    d.ACOMODACAO = EdAcomodacao->text();
    d.INDICACAO = EdIndicacao->text();
    d.BAIRRO = edbairro->text();
    d.NUM_REGISTRO = ednum_registro->text();
    d.CIDADE = edcidade->text();
    d.EMAIL = edemail->text();
    d.ESTADO = EdEstado->text();
    d.RG = edrg->text();
    d.CPF = edcpf->text();
    d.COR = EdCor->currentText();
    d.TIPO_SANGUINEO = EdTipo_Sanguineo->text();
    d.LISTA_NEGRA = TFUtil::BoolToStr(ckLista_Negra->isChecked());
    d.LISTA_NEGRA_OBS = EdLista_Negra->text();
    for (int i = 0; i < 16; ++i) {
        d.A[i] = TFUtil::BoolToStr(ckAntecedentes[i]->isChecked());
        d.B[i] = EdAntecedentes[i]->text();
    }
    return d;
}

db::RowValues TFCad_Pacientes::Colunas_Form() const
{
    // A date typed in part is no date here; the save's checks refuse it.
    const QDateTime dataNasc =
        EdData_Nasc->isEmpty() || !EdData_Nasc->date().isValid() ? QDateTime() : EdData_Nasc->date().startOfDay();
    const QDate validade = EdValidade->isEmpty() || !EdValidade->date().isValid() ? QDate() : EdValidade->date();
    return TDmPacientes::Colunas_Paciente(Dados_Form(), EdMedico->hasValue() ? EdMedico->keyValue().toInt() : -1,
                                          dataNasc, validade);
}

void TFCad_Pacientes::Poe_Coluna(const QString &Coluna, const QVariant &Valor)
{
    const QString t = Valor.isNull() ? QString() : Valor.toString();
    const QHash<QString, QLineEdit *> edits{
        {QStringLiteral("CEP"), edcep}, {QStringLiteral("FONES_ANTIGO"), edfones_antigo}, {QStringLiteral("FONE"), EdFone},
        {QStringLiteral("CELULAR"), EdCelular}, {QStringLiteral("NOME"), ednome}, {QStringLiteral("PROFISSAO"), EdProfissao},
        {QStringLiteral("NATURALDE"), EdNaturalde}, {QStringLiteral("ENDERECO"), edendereco},
        {QStringLiteral("MATRICULA_CONVENIO"), EdMatricula_Convenio}, {QStringLiteral("ACOMODACAO"), EdAcomodacao},
        {QStringLiteral("INDICACAO"), EdIndicacao}, {QStringLiteral("BAIRRO"), edbairro},
        {QStringLiteral("NUM_REGISTRO"), ednum_registro}, {QStringLiteral("CIDADE"), edcidade},
        {QStringLiteral("EMAIL"), edemail}, {QStringLiteral("ESTADO"), EdEstado}, {QStringLiteral("RG"), edrg},
        {QStringLiteral("CPF"), edcpf}, {QStringLiteral("TIPO_SANGUINEO"), EdTipo_Sanguineo},
        {QStringLiteral("LISTA_NEGRA_OBS"), EdLista_Negra}};
    if (QLineEdit *e = edits.value(Coluna)) {
        e->setText(t);
    } else if (Coluna == QLatin1String("SEXO")) {
        CkMasculino->setAutoExclusive(false);
        CkFeminino->setAutoExclusive(false);
        CkMasculino->setChecked(t == QLatin1String("M"));
        CkFeminino->setChecked(t == QLatin1String("F"));
        CkMasculino->setAutoExclusive(true);
        CkFeminino->setAutoExclusive(true);
    } else if (Coluna == QLatin1String("COR")) {
        EdCor->setCurrentIndex(EdCor->findText(t.trimmed()));
    } else if (Coluna == QLatin1String("ESTADO_CIVIL")) {
        EdEstado_Civil->setCurrentIndex(EdEstado_Civil->findText(t));
    } else if (Coluna == QLatin1String("CONVENIO")) {
        EdConvenio->setCurrentIndex(-1);
        EdConvenio->setEditText(t);
    } else if (Coluna == QLatin1String("LISTA_NEGRA")) {
        ckLista_Negra->setChecked(t == QLatin1String("S"));
    } else if (Coluna == QLatin1String("COD_MEDICO")) {
        EdMedico->setKeyValue(Valor.isNull() ? -1 : Valor.toInt());
    } else if (Coluna == QLatin1String("DATA_NASC") || Coluna == QLatin1String("VALIDADE")) {
        ui::DateEdit *e = Coluna == QLatin1String("DATA_NASC") ? EdData_Nasc : EdValidade;
        const QDate d = Valor.typeId() == QMetaType::QDateTime ? Valor.toDateTime().date() : Valor.toDate();
        if (d.isValid())
            e->setDate(d);
        else
            e->clear();
    } else {
        for (size_t i = 0; i < TDmPacientes::Antecedentes.size(); ++i) {
            const QString suf = QString::fromLatin1(TDmPacientes::Antecedentes[i]);
            if (Coluna == QStringLiteral("A_") + suf)
                ckAntecedentes[i]->setChecked(t == QLatin1String("S"));
            else if (Coluna == QStringLiteral("B_") + suf)
                EdAntecedentes[i]->setText(t);
        }
    }
}

QVariant TFCad_Pacientes::Valor_Form(const QString &Coluna) const
{
    for (const auto &c : Colunas_Form())
        if (c.first == Coluna)
            return c.second;
    return QVariant();
}

QWidget *TFCad_Pacientes::Controle_Coluna(const QString &Coluna) const
{
    const QHash<QString, QWidget *> controles{
        {QStringLiteral("CEP"), edcep}, {QStringLiteral("FONES_ANTIGO"), edfones_antigo}, {QStringLiteral("FONE"), EdFone},
        {QStringLiteral("CELULAR"), EdCelular}, {QStringLiteral("NOME"), ednome}, {QStringLiteral("PROFISSAO"), EdProfissao},
        {QStringLiteral("NATURALDE"), EdNaturalde}, {QStringLiteral("ENDERECO"), edendereco},
        {QStringLiteral("MATRICULA_CONVENIO"), EdMatricula_Convenio}, {QStringLiteral("ACOMODACAO"), EdAcomodacao},
        {QStringLiteral("INDICACAO"), EdIndicacao}, {QStringLiteral("BAIRRO"), edbairro},
        {QStringLiteral("NUM_REGISTRO"), ednum_registro}, {QStringLiteral("CIDADE"), edcidade},
        {QStringLiteral("EMAIL"), edemail}, {QStringLiteral("ESTADO"), EdEstado}, {QStringLiteral("RG"), edrg},
        {QStringLiteral("CPF"), edcpf}, {QStringLiteral("TIPO_SANGUINEO"), EdTipo_Sanguineo},
        {QStringLiteral("LISTA_NEGRA_OBS"), EdLista_Negra}, {QStringLiteral("SEXO"), CkMasculino->parentWidget()},
        {QStringLiteral("COR"), EdCor}, {QStringLiteral("ESTADO_CIVIL"), EdEstado_Civil},
        {QStringLiteral("CONVENIO"), EdConvenio}, {QStringLiteral("LISTA_NEGRA"), ckLista_Negra},
        {QStringLiteral("COD_MEDICO"), EdMedico}, {QStringLiteral("DATA_NASC"), EdData_Nasc},
        {QStringLiteral("VALIDADE"), EdValidade}};
    if (QWidget *w = controles.value(Coluna))
        return w;
    for (size_t i = 0; i < TDmPacientes::Antecedentes.size(); ++i) {
        const QString suf = QString::fromLatin1(TDmPacientes::Antecedentes[i]);
        if (Coluna == QStringLiteral("A_") + suf)
            return ckAntecedentes[i];
        if (Coluna == QStringLiteral("B_") + suf)
            return EdAntecedentes[i];
    }
    return nullptr;
}

bool TFCad_Pacientes::Alterado()
{
    m_carregado.setCurrent(Colunas_Form());
    if (!m_carregado.changedColumns().isEmpty())
        return true;
    if (Info->Alterado() || Laboratoriais->Alterado() || Fisicos->Alterado())
        return true;
    // The question is no place for a database error: when the pending rows
    // cannot be told, there may be something to save.
    try {
        return DmPacientes && DmPacientes->Tem_Pendentes();
    } catch (const std::exception &) {
        return true;
    }
}

void TFCad_Pacientes::Marca_Carregado(const QHash<QString, QVariant> &Banco)
{
    m_carregado = db::LoadedRow(QStringLiteral("PACIENTES"), {});
    for (const auto &c : Colunas_Form()) {
        m_carregado.load(c.first, Banco.value(c.first), c.second);
        ui::clearConflict(Controle_Coluna(c.first));
    }
    if (PaConflito)
        PaConflito->hide();
}

namespace {

// A stored value as the patient's fields show it.
QString textoGuardado(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString().trimmed();
}

} // namespace

void TFCad_Pacientes::Liga_Campos()
{
    m_campos.clear();
    for (const auto &c : Colunas_Form()) {
        const QString coluna = c.first;
        ui::RowBinding::Field f{&m_carregado, coluna, Legenda_Coluna(coluna), Controle_Coluna(coluna)};
        f.value = [this, coluna] { return Valor_Form(coluna); };
        f.put = [this, coluna](const QVariant &v) { Poe_Coluna(coluna, v); };
        f.text = [this, coluna](const QVariant &v) {
            // A doctor by his name, a tick as "Sim"/"Não".
            if (coluna == QLatin1String("COD_MEDICO"))
                return ui::fieldText(EdMedico, v);
            if (coluna == QLatin1String("LISTA_NEGRA") || coluna.startsWith(QLatin1String("A_")))
                return ui::fieldText(ckLista_Negra, v.toString() == QLatin1String("S"));
            return textoGuardado(v);
        };
        m_campos.bind(f);
    }
    m_campos.bindSource([this] { return Info->Campos(); });
    m_campos.bindSource([this] { return Laboratoriais->Campos(); });
    m_campos.bindSource([this] { return Fisicos->Campos(); });
}

bool TFCad_Pacientes::Rebase_Paciente()
{
    if (Codigo_Registro <= 0)
        return true;
    m_carregado.setKey({{QStringLiteral("COD"), Codigo_Registro}});
    m_carregado.setCurrent(Colunas_Form());
    // A transaction of its own sees what the other workstation committed.
    db::Transaction leitura(&DmDB->Db);
    leitura.setReadOnly(true);
    const db::LoadedRow::Refresh r = m_carregado.refresh(leitura);
    db::rollbackQuietly(leitura, "the patient's refresh after a refused save");
    if (r.deleted)
        return false;
    m_campos.showTaken(&m_carregado, r.taken);
    Atualiza_Idade();
    Mostra_Lista_Negra();
    for (int i = 0; i < 16; ++i)
        EdAntecedentes[i]->setVisible(ckAntecedentes[i]->isChecked());
    return true;
}

void TFCad_Pacientes::Mostra_Conflitos()
{
    m_campos.showMarks();
    const QStringList conflitos = m_campos.conflicts();
    LbConflito->setText(conflitos.isEmpty() ? QString() : db::conflictText(conflitos));
    LbConflito->setToolTip(LbConflito->text());
    PaConflito->setVisible(!conflitos.isEmpty());
}

void TFCad_Pacientes::Usa_Gravado()
{
    m_carregado.setKey({{QStringLiteral("COD"), Codigo_Registro}});
    if (!m_campos.useStored())
        m_campos.tellRefusal(db::RowWrite::Deleted, QStringLiteral("Este paciente"), this);
    Atualiza_Idade();
    Mostra_Lista_Negra();
    for (int i = 0; i < 16; ++i)
        EdAntecedentes[i]->setVisible(ckAntecedentes[i]->isChecked());
    Mostra_Conflitos();
}

bool TFCad_Pacientes::Mostra_Erro(bool Automatico, const QString &Manual, const QString &Auto, QWidget *Controle)
{
    if (Automatico)
        LbErro->setText(Auto);
    else
        FUtil->Alerta(true, Manual, ui::MsgType::Information, Controle);
    return false;
}

void TFCad_Pacientes::Dica_Num_Registro()
{
    ednum_registro->setPlaceholderText(U("próximo: ") + DmPacientes->get_num_registro());
}

void TFCad_Pacientes::Registra_Unicos(db::Transaction &Tr, bool Novo, TDados_Paciente &Dados)
{
    const int medicoEscolhido = EdMedico->hasValue() ? EdMedico->keyValue().toInt() : -1;
    // Read on the writing transaction, under the value's hold: what another
    // workstation registered is seen, what it is registering waited for.
    auto duplicado = [&](const char *coluna, const QString &valor) {
        QStringList campos{QString::fromLatin1(coluna)}, valores{valor};
        if (separar()) {
            campos << QStringLiteral("cod_medico");
            valores << QString::number(medicoEscolhido);
        }
        return FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("pacientes"), campos, valores, Codigo_Registro, &Tr);
    };
    auto unico = [&](const char *coluna, const QString &valor) {
        patients::holdValue(Tr, QString::fromLatin1(coluna), valor);
        return !duplicado(coluna, valor);
    };
    try {
        patients::holdName(Tr, Dados.NOME);
        if (duplicado("nome", Dados.NOME))
            throw Recusa_Cadastro(U("Nome do paciente já existente."),
                                  U("Erro no salvar automático: nome do paciente já existente."), ednome);
        if (Novo && Dados.NUM_REGISTRO.trimmed().isEmpty()) {
            // Nothing typed: the next number, taken now, one nobody else gets.
            Dados.NUM_REGISTRO = patients::takeRegistrationNumber(Tr);
        } else if (!Dados.NUM_REGISTRO.trimmed().isEmpty() && !unico("num_registro", Dados.NUM_REGISTRO)) {
            throw Recusa_Cadastro(U("Nº de registro já existente."),
                                  U("Erro no salvar automático: nº de registro já existente."), ednum_registro);
        }
        if (!Dados.RG.trimmed().isEmpty() && !unico("rg", Dados.RG))
            throw Recusa_Cadastro(U("RG já existente."), U("Erro no salvar automático: RG já existente."), edrg);
        const QString cpf = Dados.CPF.trimmed();
        if (!cpf.isEmpty() && cpf != QLatin1String(".   .   -") && !unico("cpf", Dados.CPF))
            throw Recusa_Cadastro(U("CPF já existente."), U("Erro no salvar automático: CPF já existente."), edcpf);
    } catch (const db::DbError &e) {
        // A value the database cannot take (a character outside its set, a
        // text longer than its column), or a patient another workstation
        // keeps registering, is refused as these checks refuse.
        if (e.isConnectionLost())
            throw;
        throw Recusa_Cadastro(e.message(), U("Erro no salvar automático: ") + e.message(), nullptr);
    }
}

bool TFCad_Pacientes::Valida_Campos(bool Automatico)
{
    if (ednome->text().trimmed().isEmpty())
        return Mostra_Erro(Automatico, U("Você deve informar o nome do paciente."),
                           U("Erro no salvar automático: nome do paciente em branco."), ednome);
    // Read as it is written: a half-typed year is no date, never "no date".
    if (!EdData_Nasc->isEmpty() && !EdData_Nasc->date().isValid())
        return Mostra_Erro(Automatico, U("Data de nascimento inválida."),
                           U("Erro no salvar automático: data de nascimento inválida."), EdData_Nasc);
    // The plan card's validity likewise: typed in part, it is refused, not
    // stored as no validity.
    if (!EdValidade->isEmpty() && !EdValidade->date().isValid())
        return Mostra_Erro(Automatico, U("Data de validade inválida."),
                           U("Erro no salvar automático: data de validade inválida."), EdValidade);
    if (futil::lacksAreaCode(EdFone->text()))
        return Mostra_Erro(Automatico, U("Você deve informar o DDD do telefone."),
                           U("Erro no salvar automático: deve informar o DDD do telefone."), EdFone);
    if (futil::lacksAreaCode(EdCelular->text()))
        return Mostra_Erro(Automatico, U("Você deve informar o DDD do celular."),
                           U("Erro no salvar automático: deve informar o DDD do celular."), EdCelular);
    if (separar() && EdMedico->displayText().trimmed().isEmpty())
        return Mostra_Erro(Automatico, U("Você deve informar o médico do paciente."),
                           U("Erro no salvar automático: deve ser informado o médico."), EdMedico);
    return true;
}

bool TFCad_Pacientes::salvar(bool Automatico, bool Fechar)
{
    if (!BtConfirmar->isEnabled() || m_salvando)
        return false;
    // Disabled for the whole save: a save that starts meanwhile does nothing.
    BtConfirmar->setEnabled(false);
    m_salvando = true;
    struct Reabilita {
        TFCad_Pacientes *f;
        ~Reabilita() { f->BtConfirmar->setEnabled(true); f->m_salvando = false; }
    } reabilita{this};

    LbErro->clear();
    LbErro->setStyleSheet(QStringLiteral("color: red;"));
    // The user saves what he sees: a value still in a cell's editor goes
    // with it. The timer's save leaves an open editor alone instead: closing
    // it under the typist would send his next keys to a new edit.
    if (!Automatico) {
        Laboratoriais->Confirma_Edicao();
        Fisicos->Confirma_Edicao();
    }

    // A plan chosen in the list is that plan, by its name as stored now
    // (renamed elsewhere since it was chosen). A plan is registered only when
    // the user typed a new one: a box he left alone (its plan renamed or
    // merged elsewhere meanwhile) or a plan he chose registers nothing.
    const QVariant planoEscolhido = ui::typeAheadKey(EdConvenio);
    if (planoEscolhido.isValid())
        if (const std::optional<QString> agora = DmConvenios->Nome_Convenio(planoEscolhido.toInt());
            agora && *agora != EdConvenio->currentText())
            ui::chooseTypeAhead(EdConvenio, planoEscolhido, *agora);
    auto planoDigitado = [this, planoEscolhido](const QString &Plano) {
        return m_carregado.isChanged(QStringLiteral("CONVENIO")) && !Plano.trimmed().isEmpty() && !planoEscolhido.isValid();
    };

    if (!Valida_Campos(Automatico))
        return false;
    // The user's own save shows the name as it is stored; the timer's leaves
    // the field alone, under a user who may be typing in it.
    if (!Automatico && ednome->text() != patients::normalizedName(ednome->text()))
        ednome->setText(patients::normalizedName(ednome->text()));
    // The user's own save writes over a value stored at another workstation
    // only once he was shown it in a box: when he was not, he is asked now,
    // with what is stored there now. "Não" writes nothing.
    m_carregado.setKey({{QStringLiteral("COD"), Codigo_Registro}});
    if (!Automatico && !m_campos.confirmOverwrite(this)) {
        Mostra_Conflitos();
        return false;
    }
    Mostra_Conflitos();

    // What the save writes of the patient's row: for a patient already
    // stored, only the columns the user changed since the form loaded them,
    // each on condition that it still holds what was loaded. A timed save
    // leaves a column in conflict alone; the user's own save writes it once
    // he was told.
    const auto intencao = Automatico ? db::LoadedRow::Intent::Automatic : db::LoadedRow::Intent::Deliberate;

    // The clinical pages and values are written only by who holds their
    // right now: another workstation may have taken it since the form loaded
    // them. Without it the rest is saved and nothing of them, in words.
    const bool paginasAlteradas = Info->Alterado() || Laboratoriais->Alterado() || Fisicos->Alterado();
    bool paginasRecusadas = false;
    if (paginasAlteradas || info_access::sees())
        paginasRecusadas = !info_access::stillSees() && paginasAlteradas;

    // One unit of work: the plan, the patient, its pages and values and the
    // re-pointed pending rows, with the form's pending rows.
    db::Transaction *tr = &DmPacientes->Trans_Exames_Pacientes;
    const int antigo = Codigo_Registro;
    const bool inserindo = Inserindo;
    bool planoNovo = false;
    bool gravou = false;
    bool pendentes = false;
    int novo = antigo;
    TDados_Paciente d;
    db::RowValues atual;
    // A refusal that leaves nothing to decide (the other workstation changed
    // only what this save did not write, or stored the same) is no refusal:
    // the save goes again with what the refresh showed.
    for (int vez = 0;; ++vez) {
        planoNovo = false;
        gravou = false;
        novo = antigo;
        const int medicoEscolhido = EdMedico->hasValue() ? EdMedico->keyValue().toInt() : -1;
        d = Dados_Form();
        const QDateTime dataNasc = EdData_Nasc->isEmpty() ? QDateTime() : EdData_Nasc->date().startOfDay();
        const QDate validade = EdValidade->isEmpty() ? QDate() : EdValidade->date();
        atual = Colunas_Form();
        m_carregado.setCurrent(atual);
        try {
            db::Savepoint salvar(*tr, QStringLiteral("SALVAR_PACIENTE"));
            try {
                gravou = pendentes = DmPacientes->Tem_Pendentes();
                // What the register keeps unique is held and checked here, in
                // the transaction that writes it: nothing is written twice.
                Registra_Unicos(*tr, inserindo, d);
                // Only a manual save registers a plan: a timed one would register
                // whatever half-typed name the box holds at that moment.
                if (!Automatico && planoDigitado(d.CONVENIO) && DmConvenios->Codigo_Convenio(d.CONVENIO, tr) < 0) {
                    DmConvenios->Insere_Altera(false, false, false, -1, d.CONVENIO, TDmConvenios::Sem_Nome_Antigo, tr);
                    planoNovo = true;
                }
                bool outro = false;
                auto conta = [&](db::RowWrite w) {
                    gravou |= w == db::RowWrite::Written;
                    outro |= w == db::RowWrite::ChangedElsewhere;
                };
                if (inserindo) {
                    novo = DmPacientes->Insere_Altera(Automatico, false, false, false, antigo, medicoEscolhido, dataNasc,
                                                      validade, d, tr);
                    gravou = true;
                } else {
                    conta(DmPacientes->Altera_Alterados(m_carregado, intencao, tr));
                }
                // The pages and the values of the patient, all or nothing with it.
                conta(Info->Grava(Automatico, novo, tr));
                conta(Laboratoriais->Grava(Automatico, novo, tr));
                conta(Fisicos->Grava(Automatico, novo, tr));
                // Another workstation changed what this save would write: nothing of it is kept.
                if (outro)
                    throw db::ChangedElsewhere(db::RowWrite::ChangedElsewhere, {}, QStringLiteral("Este paciente"));
                if (gravou) {
                    // Every page and every cell shown gets its row with the save.
                    Info->Completa(novo, tr);
                    Laboratoriais->Completa(novo, tr);
                    Fisicos->Completa(novo, tr);
                }
                if (inserindo) {
                    // Only the rows this very unit of work wrote for the new
                    // patient: rows of code 0 of other forms and workstations stay.
                    for (const char *tabela : {"fotos", "exames_pacientes", "lembretes_pacientes", "arquivos"}) {
                        db::Query q(tr);
                        q.setSql(QStringLiteral("update ") + QString::fromLatin1(tabela) +
                                 QStringLiteral(" set cod_paciente = :novo where cod_paciente = 0"
                                                " and rdb$record_version = current_transaction"));
                        q.setParam(QStringLiteral("novo"), novo);
                        q.execSql();
                    }
                }
                // Inside the savepoint: a refusal leaves nothing of this save.
                DmPacientes->Verifica_Arquivos_Pendentes();
                // The commit too: one refused with the transaction still open
                // takes this save back, so confirming again does not write the
                // patient twice. Once committed, the savepoint ended with it.
                DmPacientes->Confirma_Pendentes();
            } catch (const std::exception &) {
                try {
                    salvar.rollback();
                } catch (const std::exception &) {
                    // The save cannot be taken back alone: the whole unit goes, with its files.
                    DmPacientes->Desfaz_Pendentes();
                }
                throw;
            }
            if (inserindo)
                TFFluxograma::Move_Fluxograma_Novo(novo);
        } catch (const db::ChangedElsewhere &recusa) {
            Codigo_Registro = antigo;
            QStringList avisos;
            const db::RowWrite w = Rebase(recusa, avisos);
            if (w == db::RowWrite::NothingChanged && vez < 2)
                continue;
            return Apos_Recusa(Automatico, w == db::RowWrite::NothingChanged ? db::RowWrite::ChangedElsewhere : w, avisos);
        } catch (const Recusa_Cadastro &recusa) {
            // Refused before anything was written: everything typed stays.
            // With nothing else pending, the unit of work ends with its
            // holds, so it counts no write of theirs; its lists read again.
            Codigo_Registro = antigo;
            if (!pendentes && tr->active()) {
                db::rollbackQuietly(*tr, "a refused patient save");
                Recarrega_Linhas();
            }
            return Mostra_Erro(Automatico, recusa.manual, recusa.automatico, recusa.controle);
        } catch (const std::exception &e) {
            Info->Desfeito();
            Laboratoriais->Desfeito();
            Fisicos->Desfeito();
            Codigo_Registro = antigo;
            QString texto = QString::fromUtf8(e.what());
            const auto *dbe = dynamic_cast<const db::DbError *>(&e);
            if (dbe && dbe->isConnectionLost()) {
                // The reconnection is all the user hears of it; nothing was
                // saved, and the form keeps what was typed to be saved again.
                TApplication::Trata_Erro(std::current_exception());
                return false;
            }
            if (dbe)
                texto = dbe->message();
            if (Automatico)
                LbErro->setText(U("Erro no salvar automático: ") + texto);
            else
                ui::Messages::error(texto, this);
            Recarrega_Linhas();
            return false;
        }
        break;
    }
    Codigo_Registro = novo;
    Info->Confirmado();
    Laboratoriais->Confirmado();
    Fisicos->Confirmado();
    // What was written is what the form has loaded now; a conflict a timed
    // save left alone stays.
    if (inserindo) {
        QHash<QString, QVariant> banco;
        for (const auto &c : atual)
            banco.insert(c.first, c.second);
        // The number taken at the write is the patient's from now on.
        if (ednum_registro->text() != d.NUM_REGISTRO) {
            ednum_registro->setText(d.NUM_REGISTRO);
            banco.insert(QStringLiteral("NUM_REGISTRO"), d.NUM_REGISTRO);
        }
        Marca_Carregado(banco);
    } else {
        m_carregado.written(intencao);
    }
    Mostra_Conflitos();
    if (planoNovo) {
        // The plan went in with the patient's commit: the other workstations'
        // plan lookups learn of it at their next look, as after a plan
        // written in its own screen.
        FUtil->Combo_Alterado(QStringLiteral("convenios"));
        DmConvenios->carregar_combo(EdConvenio);
    }
    if (gravou || planoNovo)
        DmPacientes->Apos_Gravar(Automatico, !Externo && !Automatico, !inserindo, d.NOME);
    if (!Automatico)
        Salvou = true;
    if (paginasRecusadas) {
        if (Automatico)
            LbErro->setText(U("Erro no salvar automático: ") + info_access::Mensagem_Paginas_Retiradas());
        else
            ui::Messages::warning(info_access::Mensagem_Paginas_Retiradas(), this);
    }

    if (inserindo) {
        if (Automatico) {
            BtConfirmar->setText(QStringLiteral("Alterar"));
            Inserindo = false;
            Atualiza_Botoes_Documentos();
        } else {
            ui::Messages::information(QStringLiteral("Cadastrado efetuado com sucesso."), this);
            if (Externo || Fechar) {
                m_fechar_sem_pergunta = true;
                accept();
                return true;
            }
            Limpa_Campos();
        }
    } else if (!Automatico) {
        m_fechar_sem_pergunta = true;
        accept();
        return true;
    }
    // A timed save that found nothing changed wrote nothing, and says nothing.
    if (Automatico && gravou) {
        if (!paginasRecusadas) {
            LbErro->setStyleSheet(QStringLiteral("color: black;"));
            LbErro->setText(QStringLiteral("Dados salvos automaticamente com sucesso."));
        }
        Recarrega_Linhas();
        Laboratoriais->Recarrega(Codigo_Registro);
    }
    return true;
}

db::RowWrite TFCad_Pacientes::Rebase(const db::ChangedElsewhere &Recusa, QStringList &Avisos)
{
    Info->Desfeito();
    Laboratoriais->Desfeito();
    Fisicos->Desfeito();
    // What was typed stays on screen; nothing of it can be written.
    if (Recusa.deleted())
        return db::RowWrite::Deleted;
    // What the other workstation stored shows where this user changed
    // nothing; where he did, his value stays, marked, and no timed save
    // writes it until he decides.
    const QStringList antes = m_campos.conflicts();
    if (!Rebase_Paciente())
        return db::RowWrite::Deleted;
    Info->Rebase(Codigo_Registro, &DmPacientes->Trans_Exames_Pacientes);
    Avisos += Laboratoriais->Rebase(Codigo_Registro);
    Avisos += Fisicos->Rebase(Codigo_Registro);
    Mostra_Conflitos();
    // A conflict the user has seen stays as it was: only a new one, or a
    // new value stored at one, is news.
    for (const QString &c : m_campos.conflicts())
        if (!antes.contains(c))
            return db::RowWrite::ChangedElsewhere;
    return Avisos.isEmpty() ? db::RowWrite::NothingChanged : db::RowWrite::ChangedElsewhere;
}

bool TFCad_Pacientes::Apos_Recusa(bool Automatico, db::RowWrite Recusa, const QStringList &Avisos)
{
    const QString assunto = QStringLiteral("Este paciente");
    // A timed save's refusal tells nobody: the panel and the status line say
    // it, and the user's next save asks before it writes over what is stored.
    if (Automatico)
        LbErro->setText(U("Erro no salvar automático: ") + m_campos.refusalText(Recusa, assunto, Avisos));
    else
        m_campos.tellRefusal(Recusa, assunto, this, Avisos);
    Recarrega_Linhas();
    return false;
}

void TFCad_Pacientes::BtConfirmarClick() { salvar(false, false); }

void TFCad_Pacientes::Timer_SalvarTimer()
{
    // While a dialog of the form is open, the save waits for the next tick.
    if (Dialogo_Filho_Aberto())
        return;
    Timer_Salvar->setEnabled(false);
    salvar(true, false);
    Timer_Retira_Mensagem->setEnabled(true);
    if (isVisible())
        Timer_Salvar->setEnabled(true);
}

void TFCad_Pacientes::Timer_Retira_MensagemTimer()
{
    Timer_Retira_Mensagem->setEnabled(false);
    LbErro->clear();
}

void TFCad_Pacientes::Timer_Salvar2Timer()
{
    Timer_Salvar2->setEnabled(false);
    salvar(false, true);
}

void TFCad_Pacientes::done(int r)
{
    // Nothing changed since the load (only read, printed, or a new form
    // left empty): there is nothing to save, so nothing to ask. Nor when the
    // practice it was loaded from was replaced: nothing of it can be saved.
    if (!m_fechar_sem_pergunta && !Salvou && !pratica::Descartando() && Alterado()) {
        // Closed by the reconnection, the question says why; "Sim" then
        // saves once the connection is back, as the user's own save.
        const bool reconexao = startup::closingForReconnection();
        const QString pergunta = reconexao ? U("A conexão com o servidor foi perdida e o que foi digitado neste paciente "
                                               "ainda não foi salvo. Salvar paciente aberto assim que a conexão for "
                                               "restabelecida?")
                                           : QStringLiteral("Salvar paciente aberto?");
        const ui::ModalResult resposta = ui::Messages::show(pergunta, ui::MsgType::Warning,
                                                            ui::BtnYes | ui::BtnNo | ui::BtnCancel, this);
        if (resposta == ui::ModalResult::Cancel || resposta == ui::ModalResult::None)
            return;
        if (resposta == ui::ModalResult::Yes) {
            // The read-only copy saves nothing: said once, and the form stays
            // open with what was typed.
            if (session().Somente_Leitura) {
                ui::Messages::error(db::DbError::readOnlyMessage(), this);
                return;
            }
            if (reconexao)
                startup::afterReconnection(this, [this] { Timer_Salvar2->setEnabled(true); });
            else
                Timer_Salvar2->setEnabled(true);
            return;
        }
    }
    Fechamento();
    QDialog::done(r);
}

void TFCad_Pacientes::Fechamento()
{
    m_fechar_sem_pergunta = false;
    Timer_Salvar->setEnabled(false);
    Timer_Retira_Mensagem->setEnabled(false);
    Timer_Salvar2->setEnabled(false);
    // What was not saved is discarded with its files; nothing another form
    // or workstation wrote is touched.
    DmPacientes->Desfaz_Pendentes();
    if (Codigo_Registro <= 0)
        TFFluxograma::Descarta_Fluxograma_Novo();
    if (m_travado && Codigo_Registro > 0) {
        try {
            softlocks::unmarkPatient(DmDB->Db, Codigo_Registro);
        } catch (const db::DbError &) {
            // Closing goes on: the mark is this connection's and ends with it.
        }
    }
    m_travado = false;
    m_listas_carregadas = false;
    FormStorage->setIniFileName(Arquivo_Posicao());
    FormStorage->save(this);
}
