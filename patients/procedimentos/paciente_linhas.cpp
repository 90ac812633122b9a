// The patient form's procedures and reminders: their lists and the buttons
// that open the row dialogs or delete a row (pending in the form's unit of
// work until the patient is saved).
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "patients/cad_pacientes.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include "patients/procedimentos/procedimentos.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/switches.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// The lines of the procedures' statement that each choice of the two
// check boxes keeps.
QStringList linhasExames(bool manual, bool agenda)
{
    // When both boxes share a state, every line is kept. Otherwise the list keeps indices 8 to 13
    // (agenda only) or 0 to 4 (manual only), plus index 15. Example: manual on and agenda off give
    // six lines, indices 0, 1, 2, 3, 4 and 15. value() yields an empty string for an index past
    // the end.
    const QStringList todas = DmPacientes->Qy_lista_exames_aux.sqlLines();
    if (manual == agenda)
        return todas;
    QStringList l;
    const int de = agenda ? 8 : 0, ate = agenda ? 13 : 4;
    for (int i = de; i <= ate; ++i)
        l << todas.value(i);
    l << todas.value(15);
    return l;
}

void reabre(db::Query &q, ui::DataGrid *grid, int cod_paciente)
{
    // Remembers the current row's COD, so the reopened list lands on the same row, or on the first
    // row when that row is gone or none was current.
    const int atual = (q.active() && !q.isEmpty()) ? q.field(QStringLiteral("COD")).asInteger() : -1;
    q.close();
    q.setParam(QStringLiteral("cod_paciente"), cod_paciente);
    TFUtil::Abre(&q);
    if (atual < 0 || !q.locate(QStringLiteral("COD"), atual))
        q.first();
    if (grid->query() != &q)
        grid->setQuery(&q);
    grid->reset();
    q.notifyScrolled();
}

// Gives -1 when the query is closed or empty; abrir and the reminder handlers treat a negative
// value as no row.
int codAtual(db::Query &q) { return (q.active() && !q.isEmpty()) ? q.field(QStringLiteral("COD")).asInteger() : -1; }

// A dialog of the form is open: the automatic save waits for it.
struct Filho_Aberto
{
    TFCad_Pacientes *f;
    // Raises the form's count for the dialog's lifetime. The destructor undoes it even when
    // Mostra_Modal throws, so the count cannot stay raised.
    explicit Filho_Aberto(TFCad_Pacientes *form) : f(form) { ++f->Filhos_Abertos; }
    ~Filho_Aberto() { --f->Filhos_Abertos; }
};

template <typename Dialogo>
bool abreDialogo(TFCad_Pacientes *f, Dialogo *d, bool inserir, int cod)
{
    Filho_Aberto aberto(f);
    // The dialog reads the patient's code through this hook while it is open. The hook is cleared
    // after the modal returns, so the dialog keeps no reference to the form.
    d->Paciente_Atual = [f] { return f->Codigo_Registro; };
    if (inserir)
        d->Carrega_Campos(true, true, true, -1, f->Codigo_Registro, QStringLiteral("Inserir"));
    else
        d->Carrega_Campos(true, false, false, cod, f->Codigo_Registro, QStringLiteral("Alterar"));
    Mostra_Modal(d);
    d->Paciente_Atual = {};
    return d->Salvou;
}

bool exclui(const char *tabela, int cod)
{
    // Returns false when the user declines. Otherwise the deletion runs on the patients' exams
    // transaction and stays pending with the form's other changes until the patient is saved.
    if (!FUtil->Confirmar(QStringLiteral("Você realmente deseja excluir este registro?")))
        return false;
    return FUtil->SQL_Del(false, QString::fromLatin1(tabela), cod, nullptr, &DmPacientes->Trans_Exames_Pacientes, false,
                          false);
}

// Delete in a grid is its "Excluir" button, while that button may act.
class Tecla_Excluir : public QObject
{
public:
    Tecla_Excluir(ui::BitBtn *botao, QObject *pai) : QObject(pai), m_botao(botao) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Delete is swallowed even when the button cannot act, so the grid never handles that key
        // itself.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
            if (m_botao->isEnabled() && m_botao->isVisible())
                m_botao->click();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    ui::BitBtn *m_botao;
};

} // namespace

void TFCad_Pacientes::Atualiza_Exames()
{
    // Until a row says otherwise (the list's move below).
    for (ui::BitBtn *b : {btalterar, btexcluir, BtLaudo_Vorn})
        ui::setOffFor(b, ui::kOffNoRow, true);
    db::Query &q = DmPacientes->Qy_Lista_Exames;
    const int atual = codAtual(q);
    q.close();
    // The statement is replaced only when the boxes call for different lines. It is then reopened
    // for the current patient and keeps the selected row, as reabre does.
    const QStringList linhas = linhasExames(Ckmanual->isChecked(), CkAgenda->isChecked());
    if (q.sqlLines() != linhas)
        q.setSqlLines(linhas);
    q.setParam(QStringLiteral("cod_paciente"), Codigo_Registro);
    TFUtil::Abre(&q);
    if (atual < 0 || !q.locate(QStringLiteral("COD"), atual))
        q.first();
    if (GridExames->query() != &q)
        GridExames->setQuery(&q);
    GridExames->reset();
    q.notifyScrolled();
}

void TFCad_Pacientes::BtLaudo_VornClick()
{
    db::Query &q = DmPacientes->Qy_Lista_Exames;
    if (!q.active() || q.isEmpty())
        return;
    // Does nothing without a row, without a report code above zero, or when DmVorn is not loaded.
    const int laudo = q.field(QStringLiteral("COD_VORN")).asInteger();
    if (laudo <= 0 || !DmVorn)
        return;
    DmVorn->Abre_Visualizador(laudo);
}

void TFCad_Pacientes::Atualiza_Lembretes()
{
    reabre(DmPacientes->Qy_lista_lembretes, GridLembretes, Codigo_Registro);
    // A narrow list: the date and the doctor always whole, the reason in
    // the room between them (cut short with "..." when long), so no column
    // is pushed out of sight.
    GridLembretes->setFitColumns(false);
    QHeaderView *h = GridLembretes->horizontalHeader();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With no MOTIVO column, every column just fits its contents.
    if (const int motivo = GridLembretes->columnOfField(QStringLiteral("MOTIVO")); motivo >= 0)
        h->setSectionResizeMode(motivo, QHeaderView::Stretch);
}

void TFCad_Pacientes::Liga_Botoes_Linhas()
{
    connect(Ckmanual, &QCheckBox::clicked, this, ui::guarded([this] { Atualiza_Exames(); }));
    connect(CkAgenda, &QCheckBox::clicked, this, ui::guarded([this] { Atualiza_Exames(); }));
    connect(btinserir, &QPushButton::clicked, this, ui::guarded([this] {
        if (abreDialogo(this, Cria_FProcedimentos(), true, -1))
            Atualiza_Exames();
    }));
    // The button and the double click share this handler, so a double click also obeys the
    // button's enabled state.
    auto abrir = [this] {
        db::Query &q = DmPacientes->Qy_Lista_Exames;
        if (!btalterar->isEnabled() || codAtual(q) < 0)
            return;
        if (abreDialogo(this, Cria_FProcedimentos(), false, codAtual(q)))
            Atualiza_Exames();
    };
    connect(btalterar, &QPushButton::clicked, this, ui::guarded(abrir));
    connect(GridExames, &QAbstractItemView::doubleClicked, this, ui::guarded(abrir));
    connect(btexcluir, &QPushButton::clicked, this, ui::guarded([this] {
        // The list is reopened only when the deletion went through.
        if (exclui("exames_pacientes", codAtual(DmPacientes->Qy_Lista_Exames)))
            Atualiza_Exames();
    }));
    connect(Btinserir_Lembrete, &QPushButton::clicked, this, ui::guarded([this] {
        if (abreDialogo(this, Cria_FCad_Lembretes_Pacientes(), true, -1))
            Atualiza_Lembretes();
    }));
    connect(GridLembretes, &QAbstractItemView::doubleClicked, this, ui::guarded([this] {
        const int cod = codAtual(DmPacientes->Qy_lista_lembretes);
        if (cod >= 0 && abreDialogo(this, Cria_FCad_Lembretes_Pacientes(), false, cod))
            Atualiza_Lembretes();
    }));
    connect(BtExcluir_Lembrete, &QPushButton::clicked, this, ui::guarded([this] {
        const int cod = codAtual(DmPacientes->Qy_lista_lembretes);
        if (cod < 0)
            return;
        if (exclui("lembretes_pacientes", cod))
            Atualiza_Lembretes();
    }));
    // Each filter is parented to its grid, so it is deleted with the grid.
    GridExames->installEventFilter(new Tecla_Excluir(btexcluir, GridExames));
    GridLembretes->installEventFilter(new Tecla_Excluir(BtExcluir_Lembrete, GridLembretes));
}
