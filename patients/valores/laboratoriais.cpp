/*
 * Builds and runs the dialog that edits the list of laboratory tests held by DmLaboratoriais: its
 * Qy_Lista feeds the grid, and its Insere, Exclui and Altera_Ordem write each change. After every
 * change reabre closes and reopens the list and puts the cursor back on a row number, so the grid
 * shows what is stored. "Confirmar" commits Trans_Laboratoriais when it is active, and done rolls
 * it back quietly on every close. Every button's handler runs inside ui::guarded.
 */
#include "patients/valores/laboratoriais.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "patients/valores/dmlaboratoriais.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include "platform/db/unitofwork.h"

// Set through Cria_FLaboratoriais; the destructor clears it only while it still points at the
// instance being destroyed.
TFLaboratoriais *FLaboratoriais = nullptr;

TFLaboratoriais *Cria_FLaboratoriais() { return Cria_Forma_Unica(FLaboratoriais); }

TFLaboratoriais::TFLaboratoriais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLaboratoriais"));
    setWindowTitle(QStringLiteral("Configuração Exames Laboratoriais"));
    auto *v = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Exame:"), this));
    EdNome = new QLineEdit(this);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    EdNome->setMaxLength(20);
    // Lets eventFilter turn Enter in the name field into a click on "+".
    EdNome->installEventFilter(this);
    linha->addWidget(EdNome, 1);
    auto botao = [this](const char *texto, const char *nome, const char *dica) {
        auto *b = new ui::BitBtn(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        // With auto-default off, a button that has focus does not become the dialog's default
        // button for Enter.
        b->setAutoDefault(false);
        // Only the buttons with a hint get Tag 2 here; "Confirmar" has none, so it gets its tag at
        // its own creation.
        if (dica) {
            ui::setTag(b, 2);
            ui::setHint(b, QString::fromUtf8(dica));
            b->setToolTip(QString::fromUtf8(dica));
        }
        return b;
    };
    btmais = botao("+", "btmais", "Adiciona Descrição");
    btmenos = botao("-", "btmenos", "Exclui Descrição");
    linha->addWidget(btmais);
    linha->addWidget(btmenos);
    v->addLayout(linha);
    auto *meio = new QHBoxLayout;
    Grid = new ui::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The grid is bound to the list only when the data module exists when the dialog is built.
    if (DmLaboratoriais)
        Grid->setQuery(&DmLaboratoriais->Qy_Lista);
    meio->addWidget(Grid, 1);
    auto *setas = new QVBoxLayout;
    auto seta = [this, setas](Qt::ArrowType tipo, const char *nome, const char *dica) {
        auto *b = new QToolButton(this);
        b->setArrowType(tipo);
        b->setObjectName(QString::fromLatin1(nome));
        ui::setHint(b, QString::fromUtf8(dica));
        b->setToolTip(QString::fromUtf8(dica));
        setas->addWidget(b);
        return b;
    };
    BtSubir = seta(Qt::UpArrow, "BtSubir", "Sobe a posição do campo selecionado");
    BtDesce = seta(Qt::DownArrow, "BtDesce", "Desce a posição do campo selecionado");
    setas->addStretch(1);
    meio->addLayout(setas);
    v->addLayout(meio, 1);
    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btconfirmar = botao("Confirmar", "btconfirmar", nullptr);
    ui::setTag(btconfirmar, 2);
    btvoltar = botao("Voltar", "btvoltar", nullptr);
    baixo->addWidget(btconfirmar);
    baixo->addWidget(btvoltar);
    v->addLayout(baixo);
    connect(btmais, &QPushButton::clicked, this, ui::guarded([this] { btmaisClick(); }));
    connect(btmenos, &QPushButton::clicked, this, ui::guarded([this] { btmenosClick(); }));
    connect(BtSubir, &QToolButton::clicked, this, ui::guarded([this] { Move(-1); }));
    connect(BtDesce, &QToolButton::clicked, this, ui::guarded([this] { Move(+1); }));
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded([this] { btconfirmarClick(); }));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    resize(380, 420);
}

TFLaboratoriais::~TFLaboratoriais()
{
    if (FLaboratoriais == this)
        FLaboratoriais = nullptr;
}

// Linha is a 1-based record number, the same one recNo returns, so a caller can put the cursor
// back where it was before the list was reopened.
void TFLaboratoriais::reabre(int Linha)
{
    db::Query &q = DmLaboratoriais->Qy_Lista;
    q.close();
    TFUtil::Abre(&q);
    q.setRecNo(Linha);
    Grid->reset();
}

void TFLaboratoriais::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // A spontaneous show comes from the window system, such as a restore from minimised; only
        // a show asked for by the program reloads the list and the form.
        if (event->spontaneous())
            return;
        const db::Query &q = DmLaboratoriais->Qy_Lista;
        // Keeps the current record if the list is already open; otherwise the first one.
        reabre(q.active() ? q.recNo() : 1);
        // On the read-only copy nothing here may change: "+", "-" and
        // "Confirmar" (Tag 2) are disabled, and the arrows, which reorder the
        // tests, go with them.
        FUtil->Carrega_Local_Config(this);
        // This must come after Carrega_Local_Config, since it copies the enabled state that call
        // leaves on "Confirmar".
        BtSubir->setEnabled(btconfirmar->isEnabled());
        BtDesce->setEnabled(btconfirmar->isEnabled());
        FUtil->Limpa_Form(this);
        FUtil->Focus_Component(EdNome);
    });
}

bool TFLaboratoriais::eventFilter(QObject *o, QEvent *e)
{
    return ui::filterDeliveringErrors([&] {
        if (o == EdNome && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                btmais->click();
                // Returning true consumes the key, so the dialog does not handle the same Enter as
                // well.
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    });
}

void TFLaboratoriais::btmaisClick()
{
    const QString nome = EdNome->text();
    // Each Alerta call stops the method when its condition holds; a name of spaces only counts as
    // empty.
    if (FUtil->Alerta(nome.trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do exame."),
                      ui::MsgType::Information, EdNome))
        return;
    if (FUtil->Alerta(DmLaboratoriais->Existe(nome), QStringLiteral("Exame já existente."), ui::MsgType::Information,
                      EdNome))
        return;
    db::Query &q = DmLaboratoriais->Qy_Lista;
    // Taken before Insere, so the list reopens on the same row number.
    const int linha = q.active() ? q.recNo() : 1;
    DmLaboratoriais->Insere(nome);
    reabre(linha);
    EdNome->clear();
    FUtil->Focus_Component(EdNome);
}

void TFLaboratoriais::btmenosClick()
{
    db::Query &q = DmLaboratoriais->Qy_Lista;
    // The user is asked before the list is checked, so the question appears even when nothing is
    // selected.
    if (ui::Messages::show(QStringLiteral("Todos dados preenchidos deste exame para os pacientes também serão excluídos. "
                                          "Você realmente deseja excluir este exame laboratorial? "),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;
    if (!q.active() || q.isEmpty())
        return;
    const int linha = q.recNo();
    try {
        DmLaboratoriais->Exclui(q.field(QStringLiteral("COD_LABORATORIAL")).asInteger());
    } catch (const std::exception &) {
        // The list shows what is there now, whatever the failure says.
        reabre(linha);
        throw;
    }
    reabre(linha);
}

void TFLaboratoriais::Move(int Sentido)
{
    db::Query &q = DmLaboratoriais->Qy_Lista;
    if (!q.active() || q.isEmpty())
        return;
    // fetchAll makes fetchedCount the whole list, so the bound check below sees every row; valueAt
    // is 0-based, hence the "- 1" on record numbers.
    q.fetchAll();
    const int linha = q.recNo();
    const int outra = linha + Sentido;
    // For example, Move(-1) on row 1 gives 0, and Move(+1) on the last row goes past the count: in
    // both cases nothing changes.
    if (outra < 1 || outra > q.fetchedCount())
        return;
    const int fCod = q.fieldIndex(QStringLiteral("COD_LABORATORIAL")), fOrdem = q.fieldIndex(QStringLiteral("ORDEM"));
    const int cod = q.valueAt(linha - 1, fCod).toInt(), ordem = q.valueAt(linha - 1, fOrdem).toInt();
    const int cod2 = q.valueAt(outra - 1, fCod).toInt(), ordem2 = q.valueAt(outra - 1, fOrdem).toInt();
    try {
        // The two tests swap their ORDEM values: if row 2 holds ORDEM 20 and row 3 holds 30,
        // Move(+1) on row 2 gives the first test 30 and the second 20.
        DmLaboratoriais->Altera_Ordem(cod, ordem2);
        DmLaboratoriais->Altera_Ordem(cod2, ordem);
    } catch (const std::exception &) {
        // A failure keeps the cursor on the original row; a second Altera_Ordem that never ran
        // leaves its ORDEM as it was.
        reabre(linha);
        throw;
    }
    // The cursor moves to the neighbour's row number.
    reabre(outra);
}

void TFLaboratoriais::btconfirmarClick()
{
    try {
        // With no active transaction there is nothing pending, and the dialog simply closes.
        if (DmLaboratoriais->Trans_Laboratoriais.active())
            DmLaboratoriais->Trans_Laboratoriais.commit();
    } catch (const std::exception &e) {
        ui::Messages::error(QString::fromUtf8(e.what()), this);
        // accept is not reached, so the dialog stays open after a failed commit.
        return;
    }
    accept();
}

void TFLaboratoriais::done(int r)
{
    // Nothing of the dialog survives a failed transaction.
    db::rollbackQuietly(DmLaboratoriais->Trans_Laboratoriais, "laboratory values dialog closing");
    // Accept, "Voltar" and closing the window all pass through here.
    QDialog::done(r);
}
