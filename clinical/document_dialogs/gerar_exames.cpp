/*
 * Builds the exam-request dialog. Exams are collected as unique names in a list, either picked one
 * at a time from a lookup combo or read all at once for a chosen selection through a shared query.
 * Printing checks the model and patient, then hands the model key, the list as body (from Corpo),
 * the patient key and a title to documento::Entrega when one is set. A show started by the
 * application reopens patients, restores the checkbox marks and local configuration, and selects
 * the default model. A hide started by the application stores the joined names and the copy-to-tab
 * decision, may fill the clipboard, saves the marks and clears the form.
 */
#include "clinical/document_dialogs/gerar_exames.h"
#include "clinical/cad_exames.h"
#include "clinical/dmexames.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

// The dialog's single instance, handed out by Cria_FGerar_Exames; the destructor sets it back to
// null only when it still points at the dialog being destroyed.
TFGerar_Exames *FGerar_Exames = nullptr;

TFGerar_Exames *Cria_FGerar_Exames() { return Cria_Forma_Unica(FGerar_Exames); }

TFGerar_Exames::TFGerar_Exames(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FGerar_Exames"));
    setWindowTitle(QStringLiteral("Gerar Exames"));
    auto *layout = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral(" Dados para Impressão "), this);
    layout->addWidget(grupo);
    auto *g = new QGridLayout(grupo);
    CbPaciente = paineis::Paciente(g, 0);
    CbModelo = paineis::Modelo(g, 1, &BtPadrao, QStringLiteral("Tornar este Modelo o Padrão para Impressão de Exames"));

    CbExames = paineis::Combo(g, 2, QStringLiteral("Exames:"), QStringLiteral("CbExames"));
    CbExames->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    BtAdiciona_Exame = paineis::Botao(g, 2, 2, QStringLiteral("+"), QStringLiteral("BtAdiciona_Exame"), QStringLiteral("Adiciona Exame"), false);
    BtNovo_Exame = paineis::Botao(g, 2, 3, QStringLiteral("Novo"), QStringLiteral("BtNovo_Exame"), QStringLiteral("Insere Novo Exame"), true);

    CbSelecao = paineis::Combo(g, 3, QStringLiteral("Seleção:"), QStringLiteral("CbSelecao"));
    CbSelecao->setLookupSource(&DmSelecao_Exames->Qy_Selecoes, QStringLiteral("COD_SELECAO"), QStringLiteral("EXAME"));
    BtAdiciona_Selecao = paineis::Botao(g, 3, 2, QStringLiteral("+"), QStringLiteral("BtAdiciona_Selecao"),
                                        QStringLiteral("Adiciona Todos os Exames da Seleção"), false);

    g->addWidget(new QLabel(QStringLiteral("Exames Incluídos na Impressão:"), grupo), 4, 0, 1, 3);
    LbExames = new QListWidget(grupo);
    LbExames->setObjectName(QStringLiteral("LbExames"));
    g->addWidget(LbExames, 5, 0, 1, 3);
    BtExclui_Exame = paineis::Botao(g, 5, 3, QStringLiteral("-"), QStringLiteral("BtExclui_Exame"), QStringLiteral("Exclui Exame"), false);

    CkClipboard = new QCheckBox(QStringLiteral("Ao fechar a janela, copiar p/ área de transferência os exames selecionados"), grupo);
    CkClipboard->setObjectName(QStringLiteral("CkClipboard"));
    CkCopiar_Aba = new QCheckBox(QStringLiteral("Ao fechar a janela, copiar os exames para dentro da aba exames do paciente"), grupo);
    CkCopiar_Aba->setObjectName(QStringLiteral("CkCopiar_Aba"));
    ui::setTag(CkCopiar_Aba, -2);  // clearing the form leaves it alone
    g->addWidget(CkClipboard, 6, 0, 1, 4);
    g->addWidget(CkCopiar_Aba, 7, 0, 1, 4);

    paineis::Rodape(this, layout, &BtImprimir, QStringLiteral("Imprime Exames"), &BtVoltar);

    connect(BtAdiciona_Exame, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtAdiciona_ExameClick));
    connect(BtAdiciona_Selecao, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtAdiciona_SelecaoClick));
    connect(BtExclui_Exame, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtExclui_ExameClick));
    connect(BtNovo_Exame, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtNovo_ExameClick));
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtImprimirClick));
    connect(BtPadrao, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Exames::BtPadraoClick));
    resize(560, 520);
}

TFGerar_Exames::~TFGerar_Exames()
{
    // The comparison keeps a dialog that is not the registered one from clearing the pointer to
    // another.
    if (FGerar_Exames == this)
        FGerar_Exames = nullptr;
}

// A name is added only when no item already matches it exactly, so an exam added by hand and again
// through a selection, or through two selections, is listed once.
void TFGerar_Exames::adicionaNome(const QString &Nome)
{
    if (LbExames->findItems(Nome, Qt::MatchExactly).isEmpty())
        LbExames->addItem(Nome);
}

void TFGerar_Exames::BtAdiciona_ExameClick()
{
    // With nothing chosen in the combo, the user gets a message and the list is left as it was.
    if (!CbExames->hasValue()) {
        ui::Messages::information(QStringLiteral("Você deve informar um exame primeiro."), this);
        return;
    }
    adicionaNome(CbExames->displayText());
}

void TFGerar_Exames::BtAdiciona_SelecaoClick()
{
    // The selection is taken as missing when its displayed text is only blanks; the handler stops
    // whenever Alerta returns true for that condition.
    if (FUtil->Alerta(CbSelecao->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar uma seleção primeiro."),
                      ui::MsgType::Information, nullptr))
        return;
    db::Query &q = DmExames->Qy_Get_Exames_Selecao;
    // The shared query is closed before its SQL or parameter change. Its fourth SQL line (index 3)
    // is rewritten only when it differs from the wanted condition, so it is put back whatever that
    // line held before.
    q.close();
    const QString condicao = QStringLiteral(" and es.cod_selecao_exame = :COD_SELECAO");
    if (q.sqlLine(3) != condicao)
        q.setSqlLine(3, condicao);
    q.setParam(QStringLiteral("COD_SELECAO"), CbSelecao->keyValue().toInt());
    q.open();
    // Every exam of the selection goes through adicionaNome in query order, so names already
    // listed are skipped; the query is closed again afterwards.
    for (q.first(); !q.eof(); q.next())
        adicionaNome(q.field(QStringLiteral("NOME")).asString());
    q.close();
}

void TFGerar_Exames::BtExclui_ExameClick()
{
    // Nothing is removed unless there is a current row whose item is also selected. After removal,
    // the row above becomes current, or row 0 when the first row went. For example, removing row 3
    // of 5 leaves row 2 current, and removing row 0 leaves the new row 0 current. An emptied list
    // gets no current row.
    const int linha = LbExames->currentRow();
    if (linha < 0 || !LbExames->currentItem() || !LbExames->currentItem()->isSelected())
        return;
    delete LbExames->takeItem(linha);
    if (LbExames->count() > 0)
        LbExames->setCurrentRow(qMax(0, linha - 1));
}

void TFGerar_Exames::BtNovo_ExameClick()
{
    // The enabled check makes the slot do nothing when it is reached while the button is disabled.
    if (!BtNovo_Exame->isEnabled())
        return;
    // Opens the exam registration modally in insert mode. When it saved, the new record's key is
    // put into CbExames, so + can add that exam at once.
    TFCad_Exames *d = Cria_FCad_Exames();
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(d);
    if (d->Salvou)
        CbExames->setKeyValue(d->Codigo_Registro);
}

QString TFGerar_Exames::Corpo() const
{
    QString corpo;
    for (int i = 0; i < LbExames->count(); ++i)
        corpo += QStringLiteral("      ") + LbExames->item(i)->text() + QLatin1Char('\r');
    return corpo;
}

void TFGerar_Exames::BtImprimirClick()
{
    // Printing stops when Valida_Impressao rejects the model or patient. When no Entrega handler
    // is set, nothing is sent.
    if (!documento::Valida_Impressao(CbModelo, CbPaciente))
        return;
    if (documento::Entrega)
        documento::Entrega({CbModelo->keyValue().toInt(), Corpo(), CbPaciente->keyValue().toInt(), QStringLiteral("Pedido de Exames")});
}

void TFGerar_Exames::BtPadraoClick()
{
    // Same enabled guard as the other buttons. The model in CbModelo is handed to
    // Define_Modelo_Padrao under the key COD_MODELO_padrao_exame, along with the question text.
    if (!BtPadrao->isEnabled())
        return;
    documento::Define_Modelo_Padrao(
        CbModelo, QStringLiteral("COD_MODELO_padrao_exame"),
        QStringLiteral("Esta operação irá alterar seu modelo padrão para a impressão de exames. Deseja alterá-lo?"));
}

void TFGerar_Exames::showEvent(QShowEvent *event)
{
    // Runs inside ui::deliverErrors. Show events that come from the window system are spontaneous
    // and skip all setup, so the form is reset only when the application shows the dialog.
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        if (event->spontaneous())
            return;
        paineis::Reabre_Pacientes();
        documento::Mostra_Marcas(this, QStringLiteral("_form_gerar_exames.ini"), QStringLiteral("EXAMES SOLICITADOS"), CkClipboard, CkCopiar_Aba);
        FUtil->Configura_Teclado_Form(this);
        FUtil->Carrega_Local_Config(this);
        // The default model is written into CbModelo after the local configuration is loaded, so
        // it is the last value set there before focus moves to that combo.
        CbModelo->setKeyValue(documento::Modelo_Padrao(QStringLiteral("COD_MODELO_PADRAO_EXAME")));
        FUtil->Focus_Component(CbModelo);
    });
}

void TFGerar_Exames::hideEvent(QHideEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::hideEvent(event);
        if (event->spontaneous())
            return;
        // Names are joined in list order with ", ". For example, A and B become "A, B", and an
        // empty list gives an empty string. The clipboard gets that same string only when its box
        // is ticked.
        QStringList nomes;
        for (int i = 0; i < LbExames->count(); ++i)
            nomes << LbExames->item(i)->text();
        Exames_Texto = nomes.join(QStringLiteral(", "));
        if (CkClipboard->isChecked())
            QApplication::clipboard()->setText(Exames_Texto);
        // Copiar_Para_Aba is true only when the box is ticked, the box is not hidden and the
        // logged-in user may copy. The same permission goes to Salva with the marks.
        const bool pode = documento::Pode_Copiar_Para_Aba(session().Usuario_Logado);
        Copiar_Para_Aba = CkCopiar_Aba->isChecked() && !CkCopiar_Aba->isHidden() && pode;
        documento::Marcas{documento::Arquivo_Por_Computador(QStringLiteral("_form_gerar_exames.ini")), objectName(), this}
            .Salva(CkClipboard, CkCopiar_Aba, pode);
        // Clearing comes last because every value above is read from the widgets it empties.
        FUtil->Limpa_Form(this);
    });
}
