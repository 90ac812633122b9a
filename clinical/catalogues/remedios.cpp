/*
 * Medicines: a dialog edits a medicine's names, group, presentation, route and two texts through
 * DmRemedios. A list frame filters medicines by name, pharmacological name and group. Both pick
 * groups with the same kind of combo over Dm_Grupos->Qy_Grupos. The dialog can open the group
 * dialog modally and then select the group just saved, and the frame's Grupos and Gerar Receita
 * buttons run static hooks. The dialog's instance lives in FCad_Remedio, which its destructor
 * clears.
 */
#include "clinical/catalogues/remedios.h"
#include "clinical/catalogues/campos.h"
#include "clinical/catalogues/grupos.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmremedios.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>

TFCad_Remedio *FCad_Remedio = nullptr;
TFrRemedios *FrRemedios = nullptr;

TFCad_Remedio *Cria_FCad_Remedio() { return Cria_Forma_Unica(FCad_Remedio); }

namespace {

// Both the dialog's and the frame's group pickers come from here. The key is COD_GRUPO and the
// shown text is GRUPO, both read from Dm_Grupos->Qy_Grupos.
ui::LookupCombo *comboGrupos(QWidget *pai, const QString &nome)
{
    auto *c = new ui::LookupCombo(pai);
    c->setObjectName(nome);
    c->setLookupSource(&Dm_Grupos->Qy_Grupos, QStringLiteral("COD_GRUPO"), QStringLiteral("GRUPO"));
    return c;
}

} // namespace

TFCad_Remedio::TFCad_Remedio(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Remedio"));
    setWindowTitle(QStringLiteral("Cadastro de Remédios"));
    QGridLayout *g = campos::Grupo(Area_Campos, QStringLiteral(" Dados do Remédio "));
    EdNome = campos::Nome(g, 0, QStringLiteral("Nome (*):"), QStringLiteral("EdNome"), 49);
    // The lengths cap what can be typed: 49 for the name, 99 for the pharmacological name, 29 for
    // the form and 19 for the route.
    EdFarmaco = campos::Nome(g, 1, QStringLiteral("N. Farmac:"), QStringLiteral("EdFarmaco"), 99);
    // The group row is built by hand because campos offers no picker. Its label goes on the group
    // box, like the labels the helpers create.
    auto *lbGrupo = new QLabel(QStringLiteral("Grupo (*):"), g->parentWidget());
    CbGrupo = comboGrupos(g->parentWidget(), QStringLiteral("CbGrupo"));
    lbGrupo->setBuddy(CbGrupo);
    g->addWidget(lbGrupo, 2, 0);
    g->addWidget(CbGrupo, 2, 1, 1, 2);
    EdForma = campos::Nome(g, 3, QStringLiteral("Forma apres.:"), QStringLiteral("EdForma"), 29);
    EdVia = campos::Nome(g, 4, QStringLiteral("Via de uso:"), QStringLiteral("EdVia"), 19);
    MeDescricao = campos::Memo(g, 5, QStringLiteral("Modo de uso\npadrão:"), QStringLiteral("MeDescricao"));
    MeDescricao_Medica = campos::Memo(g, 6, QStringLiteral("Desc. méd.:"), QStringLiteral("MeDescricao_Medica"));

    // Parented to the dialog and placed in the base's button bar, not in the field group.
    BtNovo_Grupo = new ui::BitBtn(QStringLiteral("Novo Grupo"), this);
    BtNovo_Grupo->setObjectName(QStringLiteral("BtNovo_Grupo"));
    ui::setTag(BtNovo_Grupo, 2);
    ui::setHint(BtNovo_Grupo, QStringLiteral("Insere Novo Grupo de Remédios"));
    BtNovo_Grupo->setToolTip(QStringLiteral("Insere Novo Grupo de Remédios"));
    BtNovo_Grupo->setAutoDefault(false);
    Barra_Botoes->addWidget(BtNovo_Grupo);
    connect(BtNovo_Grupo, &QPushButton::clicked, this, ui::guarded(this, &TFCad_Remedio::BtNovo_GrupoClick));

    setTabOrder(EdNome, EdFarmaco);
    setTabOrder(EdFarmaco, CbGrupo);
    setTabOrder(CbGrupo, EdForma);
    setTabOrder(EdForma, EdVia);
    setTabOrder(EdVia, MeDescricao);
    setTabOrder(MeDescricao, MeDescricao_Medica);
    setTabOrder(MeDescricao_Medica, btconfirmar);
    setTabOrder(btconfirmar, btvoltar);
    // Novo Grupo comes last in the tab order, after the confirm and back buttons.
    setTabOrder(btvoltar, BtNovo_Grupo);
}

TFCad_Remedio::~TFCad_Remedio()
{
    if (FCad_Remedio == this)
        FCad_Remedio = nullptr;
}

QWidget *TFCad_Remedio::Primeiro_Campo() const { return EdNome; }

void TFCad_Remedio::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("NOME")).asString());
    EdFarmaco->setText(Registro.field(QStringLiteral("FARMACOLOGICO")).asString());
    EdForma->setText(Registro.field(QStringLiteral("FORMA_APRESENTACAO")).asString());
    EdVia->setText(Registro.field(QStringLiteral("VIA_USO")).asString());
    MeDescricao->setPlainText(Registro.field(QStringLiteral("DESCRICAO")).asString());
    MeDescricao_Medica->setPlainText(Registro.field(QStringLiteral("DESCRICAO_MEDICA")).asString());
    // The group is chosen by its key, COD_GRUPO, not by its name.
    CbGrupo->setKeyValue(Registro.field(QStringLiteral("COD_GRUPO")).asInteger());
}

bool TFCad_Remedio::Valida()
{
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do remédio."),
                      ui::MsgType::Information, EdNome))
        return false;
    // A blank shown text and a key of 0 or below are both refused, so a group must be chosen.
    return !FUtil->Alerta(CbGrupo->displayText().trimmed().isEmpty() || CbGrupo->keyValue().toInt() <= 0,
                          QStringLiteral("Você deve informar o grupo do remédio."), ui::MsgType::Information, CbGrupo);
}

int TFCad_Remedio::Grava()
{
    // DmRemedios takes the medical description (MeDescricao_Medica) before the default
    // instructions (MeDescricao).
    return DmRemedios->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, CbGrupo->keyValue().toInt(),
                                     EdNome->text(), EdFarmaco->text(), EdForma->text(), EdVia->text(),
                                     MeDescricao_Medica->toPlainText(), MeDescricao->toPlainText(), &Registro_Carregado);
}

void TFCad_Remedio::BtNovo_GrupoClick()
{
    if (!BtNovo_Grupo->isEnabled())
        return;
    TFCad_Grupos *d = Cria_FCad_Grupos();
    // Opened as an external insert that clears on show, with code -1 and the caption Inserir,
    // following the Carrega_Campos parameter order.
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(d);
    // The group writer reopened the group lookups: the new group is listed.
    if (d->Salvou)
        CbGrupo->setKeyValue(d->Codigo_Registro);
}

// ---------------------------------------------------------------- frame

TFrRemedios::TFrRemedios(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrRemedios"));
    ui::setHint(this, QStringLiteral("Remédios"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
    EdFarmaco = Adiciona_Campo_Pesquisa(QStringLiteral("N. Farmacológico:"), QStringLiteral("EdFarmaco"), true);
    auto *lbGrupo = new QLabel(QStringLiteral("Grupo:"), GbPesquisa);
    CbGrupo = comboGrupos(GbPesquisa, QStringLiteral("CbGrupo"));
    lbGrupo->setBuddy(CbGrupo);
    // Beside the other search fields, before the search buttons.
    if (auto *linha = qobject_cast<QBoxLayout *>(EdNome->parentWidget()->layout()->itemAt(0)->layout())) {
        linha->addWidget(lbGrupo);
        linha->addWidget(CbGrupo, 1);
    }
    Registra_Campo_Pesquisa(CbGrupo);
    // Changing the group reloads the list at once, but only while the frame is visible.
    connect(CbGrupo, &ui::LookupCombo::changed, this, [this] {
        if (isVisible())
            Atualiza_Lista();
    });
    BtGrupos = Adiciona_Botao(QStringLiteral("Grupos"), QStringLiteral("BtGrupos"), false);
    BtGerar_Receita = Adiciona_Botao(QStringLiteral("Gerar Receita"), QStringLiteral("BtGerar_Receita"), false);
    connect(BtGrupos, &QPushButton::clicked, this, ui::guarded(this, &TFrRemedios::BtGruposClick));
    connect(BtGerar_Receita, &QPushButton::clicked, this, ui::guarded(this, &TFrRemedios::BtGerar_ReceitaClick));
}

db::Query *TFrRemedios::Query_Lista() const { return &DmRemedios->Qy_Lista; }

TFrLista::Filtro TFrRemedios::Monta_Filtro()
{
    Filtro f;
    const QString escape = QLatin1String(pesquisa::Escape);
    // Each filled field appends one " and" clause with its parameter, and with nothing filled the
    // filter is empty. For example, "dip" in the name alone gives " and r.NOME like :BUSCA_NOME"
    // plus the escape, with BUSCA_NOME set from pesquisa::Contem("dip"). Emptiness is judged on
    // the trimmed text, while Contem receives the text as typed.
    if (!EdNome->text().trimmed().isEmpty()) {
        f.Texto += QStringLiteral(" and r.NOME like :BUSCA_NOME") + escape;
        f.Parametros.insert(QStringLiteral("BUSCA_NOME"), pesquisa::Contem(EdNome->text()));
    }
    if (!EdFarmaco->text().trimmed().isEmpty()) {
        f.Texto += QStringLiteral(" and r.FARMACOLOGICO like :BUSCA_FARMACO") + escape;
        f.Parametros.insert(QStringLiteral("BUSCA_FARMACO"), pesquisa::Contem(EdFarmaco->text()));
    }
    // The group by its key: a group whose name holds another group's name
    // does not bring that group's medicines along.
    if (CbGrupo->keyValue().toInt() > 0) {
        f.Texto += QStringLiteral(" and r.COD_GRUPO = :BUSCA_GRUPO");
        f.Parametros.insert(QStringLiteral("BUSCA_GRUPO"), CbGrupo->keyValue().toInt());
    }
    return f;
}

TFCad_Base *TFrRemedios::Dialogo() { return Cria_FCad_Remedio(); }

void TFrRemedios::BtGruposClick()
{
    // Runs the hook only if the button is enabled and the hook was set. An empty std::function is
    // skipped, so the button does nothing until the hook is assigned.
    if (BtGrupos->isEnabled() && Abre_Grupos)
        Abre_Grupos();
}

void TFrRemedios::BtGerar_ReceitaClick()
{
    if (BtGerar_Receita->isEnabled() && Abre_Receita)
        Abre_Receita();
}
