/*
 * Two dialogs of the print-model designer. TFAbrir_Modelo shows the models of
 * dmImpressao->qy_lista in a grid, opens the current row through Designer, or deletes it after
 * checking that it is not the default, not read-only and not open. TFSalvar_Como asks for a model
 * name and leaves Cancelado for the caller to read after it closes. Every button, show and key
 * handler runs through ui::guarded or ui::deliverErrors.
 */
#include "printing/designer/abrir_modelo.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "printing/designer/config_modelos.h"
#include "printing/dmimpressao.h"
#include "platform/db/dberror.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The dialogs' global pointers, null until an instance is assigned.
TFAbrir_Modelo *FAbrir_Modelo = nullptr;
TFSalvar_Como *FSalvar_Como = nullptr;

namespace {

// An empty hint sets neither the "Hint" property nor the tooltip.
ui::BitBtn *botao(const char *nome, const QString &texto, const QString &dica = QString())
{
    auto *b = new ui::BitBtn(texto);
    b->setObjectName(QString::fromLatin1(nome));
    if (!dica.isEmpty()) {
        b->setProperty("Hint", dica);
        b->setToolTip(dica);
    }
    return b;
}

} // namespace

TFAbrir_Modelo::TFAbrir_Modelo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbrir_Modelo"));
    setWindowTitle(QStringLiteral("Abrir"));
    auto *lay = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral(" Escolha abaixo o modelo que desejas abrir "));
    auto *g = new QVBoxLayout(grupo);
    grid = new ui::DataGrid;
    grid->setObjectName(QStringLiteral("grid"));
    g->addWidget(grid);
    lay->addWidget(grupo, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Total:")));
    LbTotal = new QLabel;
    LbTotal->setObjectName(QStringLiteral("LbTotal"));
    h->addWidget(LbTotal);
    h->addStretch(1);
    BtAbrir = botao("BtAbrir", QStringLiteral("Abrir"), QStringLiteral("Abrir Modelo Selecionado"));
    BtExcluir = botao("BtExcluir", QStringLiteral("Excluir"), QStringLiteral("Excluir Modelo Selecionado"));
    BtVoltar = botao("BtVoltar", QStringLiteral("Cancelar"));
    h->addWidget(BtAbrir);
    h->addWidget(BtExcluir);
    h->addWidget(BtVoltar);
    lay->addLayout(h);
    resize(380, 380);

    // The query is shared through dmImpressao. COD_MODELO and SOMENTE_LEITURA are hidden in the
    // grid but still read by the open and delete handlers.
    db::Query &q = dmImpressao->qy_lista;
    q.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome");
    q.fieldMeta(QStringLiteral("COD_MODELO")).visible = false;
    q.fieldMeta(QStringLiteral("SOMENTE_LEITURA")).visible = false;
    grid->setQuery(&q);
    // Lets Enter, Delete and Esc on the grid act like the three buttons.
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::doubleClicked, this, ui::guarded([this] { BtAbrirClick(); }));
    connect(BtAbrir, &QPushButton::clicked, this, ui::guarded([this] { BtAbrirClick(); }));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded([this] { BtExcluirClick(); }));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded([this] { BtVoltarClick(); }));
}

void TFAbrir_Modelo::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        FormShow();
    });
}

void TFAbrir_Modelo::FormShow()
{
    if (FUtil)
        FUtil->Configura_Teclado_Form(this);
    // Read again each time the dialog shows, so models saved or deleted since the last visit
    // appear.
    Atualiza_Lista();
    grid->setFocus();
}

void TFAbrir_Modelo::Atualiza_Lista()
{
    FUtil->SQL_Open_Qy_Lista(QStringLiteral("cod_modelo"), {QStringLiteral("where cod_modelo>-1")},
                             QStringLiteral("order by nome"), &dmImpressao->qy_lista, {2}, 3, grid, LbTotal);
}

void TFAbrir_Modelo::BtAbrirClick()
{
    db::Query &q = dmImpressao->qy_lista;
    // Does nothing without an open, non-empty list or without a Designer. The current row of
    // qy_lista is the chosen model.
    if (!q.active() || q.isEmpty() || !Designer)
        return;
    const int cod = q.field(QStringLiteral("COD_MODELO")).asInteger();
    Designer->Cod_Modelo_Aberto = cod;
    Designer->abrir(cod);
    accept();
}

void TFAbrir_Modelo::BtExcluirClick()
{
    db::Query &q = dmImpressao->qy_lista;
    if (!q.active() || q.isEmpty())
        return;
    const int cod = q.field(QStringLiteral("COD_MODELO")).asInteger();
    const QString nome = q.field(QStringLiteral("NOME")).asString().trimmed();
    // Either the name "MODELO" or code 0 marks the default model. The trimmed name is compared, so
    // trailing blanks in the column do not matter.
    if (nome == QLatin1String("MODELO") || cod == 0) {
        ui::Messages::information(
            QStringLiteral("Não é permitida a exclusão deste modelo. Este é o modelo padrão do sistema."));
        return;
    }
    if (q.field(QStringLiteral("SOMENTE_LEITURA")).asString().trimmed() == QLatin1String("S")) {
        ui::Messages::information(QStringLiteral("Não é permitida a exclusão deste modelo."));
        return;
    }
    // The model that Designer has open, as recorded by BtAbrirClick, cannot be deleted.
    if (Designer && cod == Designer->Cod_Modelo_Aberto) {
        ui::Messages::information(QStringLiteral("Não é permitida a exclusão deste modelo. Feche-o para poder excluí-lo."));
        return;
    }
    if (!ui::Messages::confirm(QStringLiteral("Você realmente deseja excluir este modelo?")))
        return;
    try {
        dmImpressao->Exclui_Modelo(cod);
        ui::Messages::information(QStringLiteral("Registro excluído com sucesso."));
    } catch (const db::DbError &e) {
        // A lost connection is the program's to tell and mend (one message,
        // then the reconnection).
        if (e.isConnectionLost())
            throw;
        // Nothing was deleted. Only a row that points at the model keeps it
        // "associated"; anything else (a row another workstation holds, a
        // full disk) says what it is, in the database layer's words.
        if (e.isForeignKeyViolation())
            ui::Messages::information(QStringLiteral(
                "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
        else
            ui::Messages::error(QStringLiteral("Não foi possível excluir este modelo: %1").arg(e.message()));
    }
    // Runs after a deletion or a reported failure alike; only a lost connection skips it, by
    // rethrowing.
    Atualiza_Lista();
}

void TFAbrir_Modelo::BtVoltarClick() { reject(); }

bool TFAbrir_Modelo::eventFilter(QObject *o, QEvent *e)
{
    return ui::filterDeliveringErrors([&] {
        if (o == grid && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                BtAbrirClick();
                // Returning true keeps the grid from handling the key itself.
                return true;
            }
            if (k == Qt::Key_Delete) {
                BtExcluirClick();
                return true;
            }
            if (k == Qt::Key_Escape) {
                // Esc closes the dialog like Cancelar.
                BtVoltarClick();
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    });
}

// ---------------------------------------------------------------- save as

TFSalvar_Como::TFSalvar_Como(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSalvar_Como"));
    setWindowTitle(QStringLiteral("Salvar Como"));
    auto *lay = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Nome:")));
    EdNome = new QLineEdit;
    EdNome->setObjectName(QStringLiteral("EdNome"));
    // Names are limited to 39 characters.
    EdNome->setMaxLength(39);
    Maiusculas(EdNome);
    h->addWidget(EdNome, 1);
    lay->addLayout(h);
    auto *b = new QHBoxLayout;
    b->addStretch(1);
    BtSalvar = botao("BtSalvar", QStringLiteral("Salvar"));
    BtVoltar = botao("BtVoltar", QStringLiteral("Cancelar"));
    b->addWidget(BtSalvar);
    b->addWidget(BtVoltar);
    lay->addLayout(b);
    resize(360, 90);
    connect(BtSalvar, &QPushButton::clicked, this, ui::guarded([this] { BtSalvarClick(); }));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded([this] { BtVoltarClick(); }));
}

void TFSalvar_Como::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        FormShow();
    });
}

void TFSalvar_Como::FormShow()
{
    if (FUtil)
        FUtil->Configura_Teclado_Form(this);
    // Set at each show, so a window closed any way other than Salvar counts as cancelled. The
    // field is cleared so the previous name is not offered again.
    Cancelado = true;
    if (FUtil)
        FUtil->Limpa_Form(this);
    else
        EdNome->clear();
    EdNome->setFocus();
}

void TFSalvar_Como::BtSalvarClick()
{
    // A name of blanks only is refused and the focus returns to the field.
    if (EdNome->text().trimmed().isEmpty()) {
        ui::Messages::information(QStringLiteral("Você deve informar um nome para o modelo."));
        EdNome->setFocus();
        return;
    }
    // The only place Cancelado becomes false, just before the dialog is accepted.
    Cancelado = false;
    accept();
}

void TFSalvar_Como::BtVoltarClick()
{
    Cancelado = true;
    reject();
}
