/*
 * Builds and fills the start-up dialog of birthdays and due reminders. Both lists are shared
 * DmPacientes queries that abre reopens with an optional per-doctor filter line and hands to a
 * grid. Abre_Listas opens both and tells Mostra_Aniversariantes whether the dialog is worth
 * showing. Marking a reminder runs its own update transaction, then reopens only the reminders.
 * One dialog exists at a time, tracked by FAniversariantes.
 */
#include "patients/procedimentos/aniversariantes.h"
#include "core/session/sessao.h"
#include "core/family/editdialog.h"
#include "core/family/insere_altera.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/dmpacientes.h"
#include "patients/info/acesso_info.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TFAniversariantes *FAniversariantes = nullptr;
// Returns the one live dialog and creates it when FAniversariantes is null; the destructor resets
// that pointer, so a closed dialog is created anew.
TFAniversariantes *Cria_FAniversariantes() { return Cria_Forma_Unica(FAniversariantes); }

namespace {

// Index of the statement line that abre replaces with the doctor filter, or empties when no filter
// applies.
constexpr int kLinhaFiltro = 5;

// A doctor of a practice that keeps patients per doctor sees only his own.
bool filtraMedico()
{
    return session().Opcao_Separar_Pacientes && session().Usuario_Logado.medico();
}

// The query is closed first because its text and parameters change. The filter line is rewritten
// on every open, so a filter set for one user never stays for a later user without it.
void abre(db::Query &q, const QString &filtro)
{
    q.close();
    const bool filtra = filtraMedico();
    q.setSqlLine(kLinhaFiltro, filtra ? filtro : QString());
    q.setParam(QStringLiteral("HOJE"), QVariant());
    // cod_medico is set only together with the filter line, the one case where the statement names
    // it.
    if (filtra)
        q.setParam(QStringLiteral("cod_medico"), session().Usuario_Logado.Cod);
    TFUtil::Abre(&q);
}

} // namespace

TFAniversariantes::TFAniversariantes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAniversariantes"));
    setWindowTitle(QStringLiteral("Aniversariantes e Lembretes"));
    auto *v = new QVBoxLayout(this);
    auto *gn = new QGroupBox(QStringLiteral(" Aniversariantes do dia "), this);
    auto *gnl = new QVBoxLayout(gn);
    GridAniversariantes = new ui::DataGrid(gn);
    GridAniversariantes->setObjectName(QStringLiteral("GridAniversariantes"));
    gnl->addWidget(GridAniversariantes);
    v->addWidget(gn, 1);
    auto *gl = new QGroupBox(QStringLiteral(" Lembretes "), this);
    auto *gll = new QVBoxLayout(gl);
    GridLembretes = new ui::DataGrid(gl);
    GridLembretes->setObjectName(QStringLiteral("GridLembretes"));
    gll->addWidget(GridLembretes);
    auto *barra = new QHBoxLayout;
    barra->addStretch(1);
    BtMarcar = new ui::BitBtn(QStringLiteral("Marcar lembrete como lido"), gl);
    BtMarcar->setObjectName(QStringLiteral("BtMarcar"));
    ui::setTag(BtMarcar, 2);
    BtMarcar->setAutoDefault(false);
    barra->addWidget(BtMarcar);
    gll->addLayout(barra);
    v->addWidget(gl, 1);
    connect(BtMarcar, &QPushButton::clicked, this, ui::guarded([this] { BtMarcarClick(); }));
    resize(640, 520);
}

TFAniversariantes::~TFAniversariantes()
{
    if (FAniversariantes == this)
        FAniversariantes = nullptr;
}

void TFAniversariantes::abreLembretes()
{
    db::Query &l = DmPacientes->Qy_lembretes;
    abre(l, QStringLiteral("and l.cod_medico = :cod_medico"));
    // The reason is clinical: only for who sees the clinical pages.
    l.fieldMeta(QStringLiteral("MOTIVO")).visible = info_access::sees();
    // The grid is attached only on the first open; later opens just reset it to the reopened rows.
    if (GridLembretes->query() != &l)
        GridLembretes->setQuery(&l);
    GridLembretes->reset();
}

bool TFAniversariantes::Abre_Listas()
{
    db::Query &n = DmPacientes->Qy_niver;
    // Besides the doctor's own patients, the list also keeps those whose cod_medico is -1.
    abre(n, QStringLiteral("and (p.cod_medico = :cod_medico or p.cod_medico = -1)"));
    if (GridAniversariantes->query() != &n)
        GridAniversariantes->setQuery(&n);
    GridAniversariantes->reset();
    abreLembretes();
    // True when either list has a row; with both empty the start-up shows nothing.
    return !n.isEmpty() || !DmPacientes->Qy_lembretes.isEmpty();
}

void TFAniversariantes::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Spontaneous shows, such as a restore from minimised, skip the keyboard setup and the
        // button state; these run only on shows the program itself asks for.
        if (event->spontaneous())
            return;
        FUtil->Configura_Teclado_Form(this);
        BtMarcar->setEnabled(!session().Somente_Leitura);
    });
}

void TFAniversariantes::BtMarcarClick()
{
    // The read-only copy is checked again here because the button's state is set only when the
    // dialog shows.
    if (!BtMarcar->isEnabled() || session().Somente_Leitura)
        return;
    if (ui::Messages::show(QStringLiteral("Você realmente deseja marcar este lembrete como lido?"), ui::MsgType::Warning,
                           ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;
    db::Query &l = DmPacientes->Qy_lembretes;
    // With no reminder shown, cod is -1: the update still runs, and perdido stays false.
    const int cod = (l.active() && !l.isEmpty()) ? l.field(QStringLiteral("COD")).asInteger() : -1;
    // A short transaction of its own: nothing else pending is committed with it.
    db::Transaction tr(&DmDB->Db);
    db::Query up(&tr);
    up.setSqlLines(DmPacientes->Qy_ler_lembrete.sqlLines());
    up.setParam(QStringLiteral("COD"), cod);
    up.execSql();
    // The reminder shown was deleted at another workstation: said, not
    // passed off as marked.
    const bool perdido = cod > 0 && up.rowsAffected() == 0;
    // Commits before reopening, so the list reads the marked row. The error is raised after the
    // reopen, so the list already shows the reminder gone when the message appears.
    tr.commit();
    abreLembretes();
    if (perdido)
        throw db::DbError(Texto_Registro_Excluido());
}

void Mostra_Aniversariantes()
{
    if (!DmPacientes)
        return;
    TFAniversariantes *f = Cria_FAniversariantes();
    if (f->Abre_Listas())
        Mostra_Modal(f);
}
