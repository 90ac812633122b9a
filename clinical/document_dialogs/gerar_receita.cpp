/*
 * Builds the prescription dialog. The right-hand side searches medicines through DmRemedios using
 * text fields and a group combo; Enter in a field or a change of group reruns the search. A double
 * click on the grid, or each key of a chosen treatment, goes to Adiciona_Remedio, which reads the
 * medicine by its key, appends its block to the editable prescription and its name to the names
 * box. Name appends are grouped in one text edit block, opened by abreLoteNomes and closed at the
 * event loop's next turn, or later by a look at the box or the dialog's close. Printing sends the
 * prescription with CR LF line ends, and closing condenses it into Receita_Texto, may copy the
 * names, saves the marks and clears the form.
 */
#include "clinical/document_dialogs/gerar_receita.h"
#include "clinical/catalogues/remedios.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmremedios.h"
#include "clinical/dmtratamentos.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

// The dialog's single instance, handed out by Cria_FGerar_Receita_Remedio; the destructor clears
// it only when it still points at the dialog being destroyed.
TFGerar_Receita_Remedio *FGerar_Receita_Remedio = nullptr;

namespace {

// The names box, which can tell from its last layout whether it shows the
// end of its text (without laying anything out again).
class CaixaNomes : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Reads only the layout already made. The last block's geometry, shifted by contentOffset,
    // gives that block's top in the viewport, and the y of its last line is added to it. The end
    // counts as shown when that top lies above the viewport's height. For example, a last line
    // starting at 40 in a viewport 44 high is shown, and one starting at 50 is not. A line cut off
    // at the foot still counts as shown.
    bool mostraOFim() const
    {
        const QTextBlock ultimo = document()->lastBlock();
        const QTextLayout *l = ultimo.layout();
        // A box not shown, or not laid out yet, has no layout to keep: its
        // lot ends at the event loop's next turn, as any other.
        if (!isVisible() || !l || l->lineCount() == 0)
            return true;
        const qreal topo =
            blockBoundingGeometry(ultimo).translated(contentOffset()).top() + l->lineAt(l->lineCount() - 1).y();
        return topo < viewport()->height();
    }
};

} // namespace

TFGerar_Receita_Remedio *Cria_FGerar_Receita_Remedio() { return Cria_Forma_Unica(FGerar_Receita_Remedio); }

TFGerar_Receita_Remedio::TFGerar_Receita_Remedio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FGerar_Receita_Remedio"));
    setWindowTitle(QStringLiteral("Gerar Receita de Remédios"));
    auto *topo = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    topo->addLayout(esquerda, 3);

    auto *dados = new QGroupBox(QStringLiteral(" Dados da Receita "), this);
    esquerda->addWidget(dados);
    auto *g = new QGridLayout(dados);
    CbPaciente = paineis::Paciente(g, 0);
    CbModelo = paineis::Modelo(g, 1, &BtPadrao, QStringLiteral("Tornar este Modelo o Padrão para Impressão de Receita"));
    CbTratamento = paineis::Combo(g, 2, QStringLiteral("Tratamento:"), QStringLiteral("CbTratamento"));
    CbTratamento->setLookupSource(&DmTratamentos->Qy_Tratamentos, QStringLiteral("COD_TRATAMENTO"), QStringLiteral("NOME"));
    BtAdiciona_Tratamento = paineis::Botao(g, 2, 2, QStringLiteral("+"), QStringLiteral("BtAdiciona_Tratamento"),
                                           QString(), false);
    auto *lbReceita = new QLabel(QStringLiteral("Receita:"), dados);
    MeReceita = new QPlainTextEdit(dados);
    MeReceita->setObjectName(QStringLiteral("MeReceita"));
    MeReceita->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbReceita->setBuddy(MeReceita);
    g->addWidget(lbReceita, 3, 0, Qt::AlignTop);
    g->addWidget(MeReceita, 3, 1, 1, 2);
    CkFarmacologico = new QCheckBox(QStringLiteral("Mostrar nome farmacológico"), dados);
    CkFarmacologico->setObjectName(QStringLiteral("CkFarmacologico"));
    CkFarmacologico->setFocusPolicy(Qt::NoFocus);
    CkCopiar_Aba = new QCheckBox(
        QStringLiteral("Ao fechar a janela, copiar texto da receita para dentro da aba medicações do paciente"), dados);
    CkCopiar_Aba->setObjectName(QStringLiteral("CkCopiar_Aba"));
    ui::setTag(CkCopiar_Aba, -2);  // clearing the form leaves it alone
    CkClipboard = new QCheckBox(
        QStringLiteral("Ao fechar a janela, copiar p/ área de transferência os remédios selecionados"), dados);
    CkClipboard->setObjectName(QStringLiteral("CkClipboard"));
    MeNomes = new CaixaNomes(dados);
    MeNomes->setObjectName(QStringLiteral("MeNomes"));
    // The 48-pixel cap on the box's height means a growing list soon runs past its foot, which is
    // when names wait in an open lot.
    MeNomes->setMaximumHeight(48);
    // What the user does to look at the box or into it shows the names
    // that waited (see abreLoteNomes).
    for (QWidget *w : {static_cast<QWidget *>(MeNomes), MeNomes->viewport(),
                       static_cast<QWidget *>(MeNomes->verticalScrollBar()),
                       static_cast<QWidget *>(MeNomes->horizontalScrollBar())})
        w->installEventFilter(this);
    g->addWidget(CkFarmacologico, 4, 1, 1, 2);
    g->addWidget(CkCopiar_Aba, 5, 0, 1, 3);
    g->addWidget(CkClipboard, 6, 0, 1, 3);
    g->addWidget(MeNomes, 7, 0, 1, 3);
    paineis::Rodape(this, esquerda, &BtImprimir, QStringLiteral("Imprime Receita"), &BtVoltar);

    auto *busca = new QGroupBox(QStringLiteral(" Remédios "), this);
    topo->addWidget(busca, 2);
    auto *b = new QGridLayout(busca);
    // Each search field is upper-cased through Maiusculas and tagged -1. The dialog filters its
    // events, so Enter in the field reruns the search through eventFilter.
    auto campo = [&](int linha, const QString &rotulo, const QString &nome) {
        auto *label = new QLabel(rotulo, busca);
        auto *edit = new QLineEdit(busca);
        edit->setObjectName(nome);
        Maiusculas(edit);
        ui::setTag(edit, -1);
        label->setBuddy(edit);
        b->addWidget(label, linha, 0);
        b->addWidget(edit, linha, 1);
        edit->installEventFilter(this);
        return edit;
    };
    EdNome = campo(0, QStringLiteral("Nome comercial:"), QStringLiteral("EdNome"));
    EdFarmaco = campo(1, QStringLiteral("Nome Farmaco:"), QStringLiteral("EdFarmaco"));
    EdForma = campo(2, QStringLiteral("Forma Apres.:"), QStringLiteral("EdForma"));
    EdVia = campo(3, QStringLiteral("Via de uso:"), QStringLiteral("EdVia"));
    auto *lbGrupo = new QLabel(QStringLiteral("Grupo:"), busca);
    CbGrupo = new ui::LookupCombo(busca);
    CbGrupo->setObjectName(QStringLiteral("CbGrupo"));
    CbGrupo->setLookupSource(&Dm_Grupos->Qy_Grupos, QStringLiteral("COD_GRUPO"), QStringLiteral("GRUPO"));
    ui::setTag(CbGrupo, -1);
    lbGrupo->setBuddy(CbGrupo);
    b->addWidget(lbGrupo, 4, 0);
    b->addWidget(CbGrupo, 4, 1);
    GridRemedios = new ui::DataGrid(busca);
    GridRemedios->setObjectName(QStringLiteral("GridRemedios"));
    GridRemedios->setQuery(&DmRemedios->Qy_Lista_Pesquisa);
    b->addWidget(GridRemedios, 5, 0, 1, 2);
    auto *botoes = new QHBoxLayout;
    BtEditar_Remedio = new ui::BitBtn(QStringLiteral("Editar Remédio"), busca);
    BtEditar_Remedio->setObjectName(QStringLiteral("BtEditar_Remedio"));
    ui::setHint(BtEditar_Remedio, QStringLiteral("Alterar Dados do Remédio Selecionado"));
    BtNovo_Remedio = new ui::BitBtn(QStringLiteral("Novo Remédio"), busca);
    BtNovo_Remedio->setObjectName(QStringLiteral("BtNovo_Remedio"));
    ui::setHint(BtNovo_Remedio, QStringLiteral("Insere Novo Remédio"));
    // setAutoDefault(false) keeps these buttons from becoming the dialog's default button when
    // they take focus, so Enter does not press them.
    for (ui::BitBtn *bt : {BtEditar_Remedio, BtNovo_Remedio}) {
        ui::setTag(bt, 2);
        bt->setToolTip(ui::hint(bt));
        bt->setAutoDefault(false);
        botoes->addWidget(bt);
    }
    b->addLayout(botoes, 6, 0, 1, 2);

    // A change of group reruns the search only while the dialog is visible, so changes made while
    // it is hidden run no query.
    connect(CbGrupo, &ui::LookupCombo::changed, this, [this] {
        if (isVisible())
            Atualiza_Pesquisa();
    });
    // The medicine is taken from the search query's current record, not from the clicked index. It
    // is added only when the query is open, has rows and that record's name is not empty.
    connect(GridRemedios, &QAbstractItemView::doubleClicked, this, ui::guarded([this] {
        db::Query &q = DmRemedios->Qy_Lista_Pesquisa;
        if (q.active() && !q.isEmpty() && !q.field(QStringLiteral("NOME")).asString().isEmpty())
            Adiciona_Remedio(q.field(QStringLiteral("COD_REMEDIO")).asInteger());
    }));
    connect(BtAdiciona_Tratamento, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Receita_Remedio::BtAdiciona_TratamentoClick));
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Receita_Remedio::BtImprimirClick));
    connect(BtPadrao, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Receita_Remedio::BtPadraoClick));
    connect(BtNovo_Remedio, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Receita_Remedio::BtNovo_RemedioClick));
    connect(BtEditar_Remedio, &QPushButton::clicked, this, ui::guarded(this, &TFGerar_Receita_Remedio::BtEditar_RemedioClick));
    resize(980, 600);
}

TFGerar_Receita_Remedio::~TFGerar_Receita_Remedio()
{
    if (FGerar_Receita_Remedio == this)
        FGerar_Receita_Remedio = nullptr;
}

// Example: route ORAL, name X, pharmacological name Y shown, description " 1 cp " gives "Uso:
// ORAL", CR LF, "X  ( Y )", CR LF, "1 cp", CR LF. A blank description adds no third line.
QString TFGerar_Receita_Remedio::Bloco(const QString &Via, const QString &Nome, const QString &Farmacologico,
                                      const QString &Descricao, bool Mostrar_Farmacologico)
{
    const QString crlf = QStringLiteral("\r\n");
    QString bloco = QStringLiteral("Uso:  ") + Via + crlf + Nome;
    if (Mostrar_Farmacologico)
        bloco += QStringLiteral("  ( ") + Farmacologico + QStringLiteral(" )");
    bloco += crlf;
    if (!Descricao.trimmed().isEmpty())
        bloco += Descricao.trimmed() + crlf;
    return bloco;
}

// Non-blank lines gather into a paragraph, each followed by ";   ", and a blank line closes the
// paragraph with CR LF. The lines a, b, blank, c give "a;   b;   " CR LF "c;   ". Each further
// blank line adds a bare CR LF, and the last paragraph gets no CR LF.
QString TFGerar_Receita_Remedio::Condensa(const QStringList &Linhas)
{
    QString texto, paragrafo;
    for (const QString &linha : Linhas) {
        if (!linha.trimmed().isEmpty()) {
            paragrafo += linha + QStringLiteral(";   ");
        } else {
            texto += paragrafo + QStringLiteral("\r\n");
            paragrafo.clear();
        }
    }
    if (!paragrafo.isEmpty())
        texto += paragrafo;
    return texto;
}

bool TFGerar_Receita_Remedio::Adiciona_Remedio(int Cod_Remedio)
{
    // By its key: another medicine of the same name never lends its route
    // and instructions.
    if (!DmRemedios->Le_Remedio(Cod_Remedio)) {
        ui::Messages::information(QStringLiteral("Um remédio escolhido não existe mais e não foi incluído na receita."), this);
        return false;
    }
    db::Query &r = DmRemedios->Qy_Remedio;
    const QString nome = r.field(QStringLiteral("NOME")).asString();
    const QString bloco = Bloco(r.field(QStringLiteral("VIA_USO")).asString(), nome,
                                r.field(QStringLiteral("FARMACOLOGICO")).asString(),
                                r.field(QStringLiteral("DESCRICAO")).asString(), CkFarmacologico->isChecked());
    // The fields are copied into locals and the block is built before Qy_Remedio is closed.
    r.close();
    // The block goes at the end, after the empty line its predecessor's
    // final CR LF left: only what is added is laid out, so a prescription of
    // hundreds of medicines costs each one the same.
    QTextDocument *receita = MeReceita->document();
    // The block's CR LF become LF inside the document. Once text exists, the document already ends
    // in an empty line, and the extra LF leaves a blank line between blocks; Condensa later reads
    // that blank line as a paragraph break.
    QTextCursor fim(receita);
    fim.movePosition(QTextCursor::End);
    QString novas = bloco;
    novas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    fim.insertText(receita->isEmpty() ? novas : QLatin1Char('\n') + novas);
    // Moving the edit's own cursor to the end scrolls the new block into view.
    MeReceita->moveCursor(QTextCursor::End);
    // The names, separated by commas once the box holds more than blanks
    // (found from its start: one character after the first name).
    QTextDocument *nomes = MeNomes->document();
    // The box counts as empty while every character is blank. characterCount includes the final
    // paragraph separator, hence the -1. The scan stops at the first non-blank character, so with
    // "A" already present it stops at index 0.
    bool vazio = true;
    for (int i = 0, n = nomes->characterCount() - 1; i < n && vazio; ++i)
        vazio = nomes->characterAt(i).isSpace();
    abreLoteNomes();
    // The lot's cursor is created at the document's start, so it is moved to the end before each
    // insertion.
    m_loteNomes.movePosition(QTextCursor::End);
    m_loteNomes.insertText(vazio ? nome : QStringLiteral(", ") + nome);
    return true;
}

// Only the first call of a lot does any work. It records whether the box showed its end, opens the
// edit block on a fresh cursor and queues fimDaVoltaNomes. m_loteNomesAberto stays true exactly
// while that block is open.
void TFGerar_Receita_Remedio::abreLoteNomes()
{
    if (m_loteNomesAberto)
        return;
    // The box's text is always whole (what is read from it, the clipboard's
    // included, is current); only its layout waits for the lot's end.
    // Appending never moves a line above the last one, so when the last
    // line lies below the box's foot what is added cannot be seen.
    m_loteNomesVisivel = static_cast<const CaixaNomes *>(MeNomes)->mostraOFim();
    m_loteNomesAberto = true;
    m_loteNomes = QTextCursor(MeNomes->document());
    m_loteNomes.beginEditBlock();
    // The queued call runs after the current handler returns, so all names a treatment adds in one
    // click fall in the same lot.
    QMetaObject::invokeMethod(this, ui::guarded([this] { fimDaVoltaNomes(); }), Qt::QueuedConnection);
}

// A lot opened while the box's end was out of view stays open past this turn. Further names join
// it, since abreLoteNomes returns early, until fechaLoteNomes is called by eventFilter or
// hideEvent.
void TFGerar_Receita_Remedio::fimDaVoltaNomes()
{
    if (m_loteNomesVisivel)
        fechaLoteNomes();
}

// Ending the edit block makes the box lay out the waiting names at once. A call when no lot is
// open does nothing.
void TFGerar_Receita_Remedio::fechaLoteNomes()
{
    if (!m_loteNomesAberto)
        return;
    m_loteNomesAberto = false;
    m_loteNomesVisivel = true;
    m_loteNomes.endEditBlock();
}

// An empty group is passed as -1. After the search reopens, the grid is reset so that it reads the
// new rows.
void TFGerar_Receita_Remedio::Atualiza_Pesquisa()
{
    TDmRemedios::Pesquisa p;
    p.Nome = EdNome->text();
    p.Farmacologico = EdFarmaco->text();
    p.Forma_Apresentacao = EdForma->text();
    p.Via_Uso = EdVia->text();
    p.Cod_Grupo = CbGrupo->hasValue() ? CbGrupo->keyValue().toInt() : -1;
    DmRemedios->Abre_Pesquisa(p);
    GridRemedios->reset();
}

void TFGerar_Receita_Remedio::BtAdiciona_TratamentoClick()
{
    // A blank treatment does nothing. Otherwise its medicines are added in the order returned, and
    // each missing one is skipped with its own message.
    if (!CbTratamento->hasValue())
        return;
    for (int cod : DmTratamentos->Remedios_Do_Tratamento(CbTratamento->keyValue().toInt()))
        Adiciona_Remedio(cod);
}

void TFGerar_Receita_Remedio::BtImprimirClick()
{
    if (!documento::Valida_Impressao(CbModelo, CbPaciente))
        return;
    // The body is the prescription as the user left it, edits included.
    const QString corpo = MeReceita->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (documento::Entrega)
        documento::Entrega({CbModelo->keyValue().toInt(), corpo, CbPaciente->keyValue().toInt(), QStringLiteral("Receita")});
}

void TFGerar_Receita_Remedio::BtPadraoClick()
{
    // The model in CbModelo is handed to Define_Modelo_Padrao under the key
    // COD_MODELO_padrao_remedio, along with its question text.
    if (!BtPadrao->isEnabled())
        return;
    documento::Define_Modelo_Padrao(
        CbModelo, QStringLiteral("COD_MODELO_padrao_remedio"),
        QStringLiteral("Esta operação irá alterar seu modelo padrão para a impressão de receita. Deseja alterá-lo?"));
}

void TFGerar_Receita_Remedio::abreRemedio(bool Inserir)
{
    db::Query &q = DmRemedios->Qy_Lista_Pesquisa;
    // Editing needs a current row in an open, non-empty search; inserting does not. After a save,
    // the search is rerun, moved to the saved record's key, and the grid follows the query's
    // position.
    if (!Inserir && (!q.active() || q.isEmpty()))
        return;
    TFCad_Remedio *d = Cria_FCad_Remedio();
    if (Inserir)
        d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    else
        d->Carrega_Campos(true, false, false, q.field(QStringLiteral("COD_REMEDIO")).asInteger(), QStringLiteral("Alterar"));
    Mostra_Modal(d);
    if (!d->Salvou)
        return;
    Atualiza_Pesquisa();
    DmRemedios->Qy_Lista_Pesquisa.locate(QStringLiteral("COD_REMEDIO"), d->Codigo_Registro);
    GridRemedios->syncFromQuery();
}

void TFGerar_Receita_Remedio::BtNovo_RemedioClick()
{
    if (BtNovo_Remedio->isEnabled())
        abreRemedio(true);
}

void TFGerar_Receita_Remedio::BtEditar_RemedioClick()
{
    if (BtEditar_Remedio->isEnabled())
        abreRemedio(false);
}

bool TFGerar_Receita_Remedio::eventFilter(QObject *watched, QEvent *event)
{
    // Listed events on the names box, its viewport or either scroll bar close the waiting lot and
    // then pass on unhandled. For the search fields, Return or Enter reruns the search and is
    // consumed.
    return ui::filterDeliveringErrors([&] {
        if (watched == MeNomes || watched == MeNomes->viewport() || watched == MeNomes->verticalScrollBar() ||
            watched == MeNomes->horizontalScrollBar()) {
            switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::Enter:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::Resize:
            case QEvent::Show:
                fechaLoteNomes();
                break;
            default:
                break;
            }
            return QDialog::eventFilter(watched, event);
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Atualiza_Pesquisa();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

void TFGerar_Receita_Remedio::showEvent(QShowEvent *event)
{
    // Spontaneous shows skip setup. Each show by the application unticks the pharmacological
    // option, sets the default model after the local configuration is loaded, and runs the search
    // so the grid starts filled.
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        if (event->spontaneous())
            return;
        paineis::Reabre_Pacientes();
        documento::Mostra_Marcas(this, QStringLiteral("_form_receita.ini"), QStringLiteral("MEDICAÇÕES"), CkClipboard, CkCopiar_Aba);
        CkFarmacologico->setChecked(false);
        FUtil->Configura_Teclado_Form(this);
        FUtil->Carrega_Local_Config(this);
        CbModelo->setKeyValue(documento::Modelo_Padrao(QStringLiteral("COD_MODELO_PADRAO_REMEDIO")));
        Atualiza_Pesquisa();
        FUtil->Focus_Component(CbModelo);
    });
}

void TFGerar_Receita_Remedio::hideEvent(QHideEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::hideEvent(event);
        if (event->spontaneous())
            return;
        // Any open lot is ended before the names are read and the form is cleared, so no edit
        // block stays open through the clearing.
        fechaLoteNomes();
        if (CkClipboard->isChecked())
            QApplication::clipboard()->setText(MeNomes->toPlainText());
        // The plain text is split on LF, the line end used inside the document, before it is
        // condensed.
        Receita_Texto = Condensa(MeReceita->toPlainText().split(QLatin1Char('\n')));
        const bool pode = documento::Pode_Copiar_Para_Aba(session().Usuario_Logado);
        // True only when the box is ticked, not hidden, and the logged-in user may copy; Salva
        // gets the same permission.
        Copiar_Para_Aba = CkCopiar_Aba->isChecked() && !CkCopiar_Aba->isHidden() && pode;
        documento::Marcas{documento::Arquivo_Por_Computador(QStringLiteral("_form_receita.ini")), objectName(), this}
            .Salva(CkClipboard, CkCopiar_Aba, pode);
        FUtil->Limpa_Form(this);
    });
}
