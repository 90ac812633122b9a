/*
 * Shared part of dialogs that edit a named record with child rows. Monta lays out the name, a
 * picker with "+" and "-" buttons, and the child grid; subclasses supply the transaction, the
 * child table, the key column and how the grid reloads. Child additions and removals run in the
 * dialog's own transaction, and the parent is written in that transaction too. A hide caused by
 * the application rolls it all back. Loading, clearing, removing a child and a failed write all
 * end by reloading the grid, so it shows the pending rows.
 */
#include "clinical/catalogues/filhos.h"
#include "clinical/catalogues/campos.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>

TFCad_Com_Filhos::TFCad_Com_Filhos(QWidget *parent) : TFCad_Base(parent) {}

void TFCad_Com_Filhos::Monta(const QString &Grupo, const QString &Rotulo_Filho, const QString &Rotulo_Grid)
{
    QGridLayout *g = campos::Grupo(Area_Campos, Grupo);
    QWidget *pai = g->parentWidget();
    EdNome = campos::Nome(g, 0, QStringLiteral("Nome (*):"), QStringLiteral("EdNome"), 29);
    auto *lbFilho = new QLabel(Rotulo_Filho, pai);
    CbFilho = new ui::LookupCombo(pai);
    CbFilho->setObjectName(QStringLiteral("CbFilho"));
    lbFilho->setBuddy(CbFilho);
    BtAdicionar = new ui::BitBtn(QStringLiteral("+"), pai);
    BtAdicionar->setObjectName(QStringLiteral("BtAdicionar"));
    BtExcluir = new ui::BitBtn(QStringLiteral("-"), pai);
    BtExcluir->setObjectName(QStringLiteral("BtExcluir"));
    for (ui::BitBtn *b : {BtAdicionar, BtExcluir}) {
        ui::setTag(b, 2);
        // Off, so neither small button becomes the dialog's default button when it takes focus.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    auto *linha = new QHBoxLayout;
    // Stretch 1 gives the picker all the spare width, while the buttons keep their fixed 32
    // pixels.
    linha->addWidget(CbFilho, 1);
    linha->addWidget(BtAdicionar);
    linha->addWidget(BtExcluir);
    g->addWidget(lbFilho, 1, 0);
    g->addLayout(linha, 1, 1, 1, 2);
    g->addWidget(new QLabel(Rotulo_Grid, pai), 2, 0, 1, 3);
    GridFilhos = new ui::DataGrid(pai);
    GridFilhos->setObjectName(QStringLiteral("GridFilhos"));
    g->addWidget(GridFilhos, 3, 0, 1, 3);
    connect(BtAdicionar, &QPushButton::clicked, this, ui::guarded([this] {
        if (BtAdicionar->isEnabled())
            BtAdicionarClick();
    }));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded([this] {
        if (BtExcluir->isEnabled())
            BtExcluirClick();
    }));
    setTabOrder(EdNome, CbFilho);
    setTabOrder(CbFilho, BtAdicionar);
    setTabOrder(BtAdicionar, BtExcluir);
    setTabOrder(BtExcluir, GridFilhos);
    setTabOrder(GridFilhos, btconfirmar);
    setTabOrder(btconfirmar, btvoltar);
    resize(520, 420);
}

QWidget *TFCad_Com_Filhos::Primeiro_Campo() const { return EdNome; }

void TFCad_Com_Filhos::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                      const QString &Caption)
{
    // The grid reloads only after the base load, for whatever Codigo_Registro the base left.
    TFCad_Base::Carrega_Campos(Externo_, Limpar_Ao_Mostrar_, Inserindo_, Codigo_Registro_, Caption);
    Atualizalista();
}

void TFCad_Com_Filhos::Limpa_Campos()
{
    TFCad_Base::Limpa_Campos();
    // Back to 0, so the reload lists the children pending for a record not yet created instead of
    // the last record's children.
    Codigo_Registro = 0;
    Atualizalista();
    FUtil->Focus_Component(EdNome);
}

void TFCad_Com_Filhos::BtExcluirClick()
{
    db::Query *q = GridFilhos->query();
    // With no open query or no rows there is nothing to remove.
    if (!q || !q->active() || q->isEmpty())
        return;
    const int chave = q->field(Chave_Filho()).asInteger();
    // Pending like the additions: the confirmation commits it, closing drops it.
    FUtil->SQL_Del(false, Tabela_Filhos(), chave, nullptr, &Transacao(), false, false);
    Atualizalista();
}

int TFCad_Com_Filhos::Grava_Protegido(const std::function<int()> &Escreve)
{
    try {
        return Escreve();
    } catch (const db::ChangedElsewhere &) {
        // Refused because of another workstation: the dialog shows what is
        // stored beside what was typed; the children stay pending.
        Atualizalista();
        throw;
    } catch (const db::DbError &e) {
        ui::Messages::error(QStringLiteral("Não foi possível salvar: ") + e.message(), this);
        Atualizalista();
        // Any other database error ends here: it is shown, the grid is refreshed, and
        // Gravacao_Falhou is returned instead of a throw.
        return Gravacao_Falhou;
    }
}

void TFCad_Com_Filhos::hideEvent(QHideEvent *event)
{
    // Wrapped so that an error from the base handler or from the rollback is delivered instead of
    // leaving the event handler.
    ui::deliverErrors([&] {
        TFCad_Base::hideEvent(event);
        // Spontaneous hides come from the window system, such as minimizing, and they keep the
        // pending rows. Only a hide caused by the application reaches the rollback.
        if (event->spontaneous())
            return;
        // Rows added or removed without a confirmation are discarded.
        Transacao().rollback();
    });
}
