/*
 * Shows a patient's measured values as a grid: one row per catalogue item, one column per date,
 * with row 0 holding the dates and column 0 the item names, the catalogue and tables being chosen
 * by a Definicao. Carrega reads the catalogue on the shell's transaction and the patient's dates
 * and values on the patient form's transaction, keeping in m_base each shown cell's row code and
 * loaded value and in m_datas_base the loaded dates. Grava compares the grid with m_base, writes
 * updates, inserts and removed columns on the given transaction and stages the new baseline in
 * m_nova_base; Completa then stores empty rows for the remaining empty cells, and Confirmado
 * adopts the baseline after the commit. Rebase reloads while keeping the user's own changes,
 * turning those overtaken by another workstation into conflicts that Campos hands to a row
 * binding.
 */
#include "patients/valores/grade_valores.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/dmpacientes.h"
#include "patients/info/acesso_info.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/switches.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

// Every table and column name here is pasted into SQL text by the constructor, Grava and Completa.
const TGrade_Valores::Definicao TGrade_Valores::Laboratoriais = {
    "laboratoriais", "cod_laboratorial", "laboratoriais_pacientes", "GbLaboratoriais", " Exames Laboratoriais ",
    "GrLaboratoriais", "EdData_Laboratorial", "Btincluir_Laboratorial", "BtExcluir_Laboratorial", "Exames Laboratoriais"};
// The empty title leaves this group box without a caption.
const TGrade_Valores::Definicao TGrade_Valores::Fisicos = {
    "fisicos", "cod_fisico", "fisicos_pacientes", "GrExames_Fisicos", "", "GrFisicos", "EdData_Fisico",
    "BtIncluir_Fisico", "BtExcluir_Fisico", "Exames Físicos"};

namespace {

// Role holding the catalogue code on each name cell of column 0; rows are matched by this code,
// never by their position.
constexpr int kChave = Qt::UserRole + 1;
// Dates live as text in row 0 in this format: dates are compared by this text, and a header that
// does not parse with it gives an invalid date and is skipped.
const QString kFormato = QStringLiteral("dd/MM/yyyy");
const QString kValor = QStringLiteral("VALOR");

// A header cell: selectable but not editable, so dates and names cannot be typed over even while
// the grid takes edits.
QTableWidgetItem *fixo(const QString &texto)
{
    auto *i = new QTableWidgetItem(texto);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    i->setBackground(QColor(0xd4, 0xd0, 0xc8));
    return i;
}

// An absent item reads as an empty string, so a cell never filled and one emptied compare equal.
QString celula(const QTableWidget *g, int linha, int coluna)
{
    const QTableWidgetItem *i = g->item(linha, coluna);
    return i ? i->text() : QString();
}

} // namespace

// A cell takes no more than its column holds: the limit is met while typing,
// never as a failed save.
//
// It also knows the editor open now: a reload waits for it, a manual save
// takes its value.
class TGrade_Valores::Delegado_Valor : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        // The length cap applies to line editors only; other editors keep their own limits.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setMaxLength(TGrade_Valores::Tamanho_Valor);
        // Remembered so editando and confirma know which editor is open now.
        m_aberto = w;
        return w;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Only the remembered editor clears the mark; destroying some other editor leaves it.
        if (m_aberto == editor)
            m_aberto = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    bool editando() const { return m_aberto != nullptr; }
    // Puts the open editor's value into its cell and closes it.
    void confirma()
    {
        if (QWidget *e = m_aberto) {
            // The value is committed before the editor closes, so it reaches the cell first; with
            // no editor open nothing happens.
            emit commitData(e);
            emit closeEditor(e, QAbstractItemDelegate::NoHint);
        }
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor)) {
            // Trimmed again here, so no text longer than Tamanho_Valor reaches the cell through
            // this editor.
            model->setData(index, e->text().left(TGrade_Valores::Tamanho_Valor), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // A QPointer reads as null once the editor is deleted by any path; mutable because the const
    // overrides set it.
    mutable QPointer<QWidget> m_aberto;
};

TGrade_Valores::TGrade_Valores(const Definicao &Def, QWidget *Pai)
    : QObject(Pai), m_def(Def), m_testes(nullptr), m_datas(nullptr), m_valores(nullptr)
{
    const QString catalogo = QString::fromLatin1(Def.Catalogo), chave = QString::fromLatin1(Def.Chave),
                  tabela = QString::fromLatin1(Def.Tabela);
    m_testes.setName(QStringLiteral("%1_testes").arg(catalogo));
    // Catalogue items in their order: one grid row each.
    m_testes.setSql(QStringLiteral("select %1, nome from %2 order by ordem").arg(chave, catalogo));
    m_datas.setName(QStringLiteral("%1_datas").arg(tabela));
    // The patient's distinct dates, oldest first: one grid column each.
    m_datas.setSql(QStringLiteral("select data from %1 where cod_paciente = :p group by data order by data").arg(tabela));
    m_valores.setName(QStringLiteral("%1_valores").arg(tabela));
    // Every stored value with its row code, which becomes the cell's key for later writes.
    m_valores.setSql(QStringLiteral("select data, %1, valor, cod from %2 where cod_paciente = :p").arg(chave, tabela));

    Grupo = new QGroupBox(QString::fromUtf8(Def.Titulo), Pai);
    Grupo->setObjectName(QString::fromLatin1(Def.Grupo));
    auto *v = new QVBoxLayout(Grupo);
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Nova coluna:"), Grupo));
    EdData = new ui::DateEdit(Grupo);
    EdData->setObjectName(QString::fromLatin1(Def.Data));
    barra->addWidget(EdData);
    BtIncluir = new ui::BitBtn(QStringLiteral("Incluir"), Grupo);
    BtIncluir->setObjectName(QString::fromLatin1(Def.Incluir));
    BtIncluir->setAutoDefault(false);
    barra->addWidget(BtIncluir);
    BtExcluir = new ui::BitBtn(QStringLiteral("Excluir"), Grupo);
    BtExcluir->setObjectName(QString::fromLatin1(Def.Excluir));
    BtExcluir->setAutoDefault(false);
    barra->addWidget(BtExcluir);
    barra->addStretch(1);
    v->addLayout(barra);
    Grade = new QTableWidget(Grupo);
    Grade->setObjectName(QString::fromLatin1(Def.Grade));
    Grade->horizontalHeader()->hide();
    Grade->verticalHeader()->hide();
    Grade->verticalHeader()->setDefaultSectionSize(19);
    Grade->horizontalHeader()->setDefaultSectionSize(80);
    m_delegado = new Delegado_Valor(Grade);
    Grade->setItemDelegate(m_delegado);
    v->addWidget(Grade, 1);
    connect(BtIncluir, &QPushButton::clicked, this, ui::guarded([this] { Incluir(); }));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded([this] { Excluir(); }));
    // Starts from the empty shape Carrega and Tem_Data expect.
    limpa();
}

void TGrade_Valores::limpa()
{
    // With no baseline, Alterado and Grava see nothing as loaded.
    m_base.clear();
    m_datas_base.clear();
    m_nova_base.reset();
    Grade->clear();
    // Row 0 for the dates and column 1 waiting for the first date: with its header empty, Tem_Data
    // is false.
    Grade->setRowCount(1);
    Grade->setColumnCount(2);
    // No typing until a date column exists.
    habilita_grid(false);
    atualiza_excluir();
}

void TGrade_Valores::atualiza_excluir() { ui::setOffFor(BtExcluir, ui::kOffNoRow, !Tem_Data()); }

void TGrade_Valores::habilita_grid(bool Flag)
{
    Grade->setEditTriggers(Flag ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

// True once column 1 has a header: after limpa there are two columns and no date, so it is false;
// after the first Incluir it is true.
bool TGrade_Valores::Tem_Data() const { return Grade->columnCount() > 1 && !celula(Grade, 0, 1).isEmpty(); }

void TGrade_Valores::Carrega(int Cod_Paciente)
{
    limpa();
    m_conflitos.clear();
    // The buttons follow the write right even when the user may not see the values and the load
    // stops below.
    ui::setOffFor(BtIncluir, ui::kOffNoRight, !info_access::writes());
    ui::setOffFor(BtExcluir, ui::kOffNoRight, !info_access::writes());
    if (!info_access::sees() || !DmDB)
        return;
    m_testes.setTransaction(&DmDB->Trans);
    m_testes.close();
    TFUtil::Abre(&m_testes);
    m_testes.fetchAll();
    // One row per item plus the header row; names go from row 1 on.
    Grade->setRowCount(m_testes.fetchedCount() + 1);
    for (int r = 0; r < m_testes.fetchedCount(); ++r) {
        QTableWidgetItem *nome = fixo(m_testes.valueAt(r, 1).toString());
        nome->setData(kChave, m_testes.valueAt(r, 0).toInt());
        Grade->setItem(r + 1, 0, nome);
    }
    m_testes.close();

    // The form's own unit of work: what it holds pending shows too.
    db::Transaction *tr = DmPacientes ? &DmPacientes->Trans_Exames_Pacientes : &DmDB->Trans;
    m_datas.setTransaction(tr);
    m_datas.close();
    m_datas.setParam(QStringLiteral("p"), Cod_Paciente);
    TFUtil::Abre(&m_datas);
    m_datas.fetchAll();
    // With no stored date the grid keeps the empty column 1 from limpa, so Tem_Data stays false.
    if (m_datas.fetchedCount() > 0)
        Grade->setColumnCount(m_datas.fetchedCount() + 1);
    for (int c = 0; c < m_datas.fetchedCount(); ++c)
        Grade->setItem(0, c + 1, fixo(m_datas.valueAt(c, 0).toDate().toString(kFormato)));
    m_datas.close();

    m_valores.setTransaction(tr);
    m_valores.close();
    m_valores.setParam(QStringLiteral("p"), Cod_Paciente);
    TFUtil::Abre(&m_valores);
    m_valores.fetchAll();
    // Built once from the headers, so preenche_grid does not rebuild it for every value; Fim drops
    // it at the end of the block.
    m_indice = indice();
    {
        // The index lives for this load only, whatever ends it.
        struct Fim { std::optional<Indice> &indice; ~Fim() { indice.reset(); } } fim{m_indice};
        for (int r = 0; r < m_valores.fetchedCount(); ++r) {
            const QDate data = m_valores.valueAt(r, 0).toDate();
            const int teste = m_valores.valueAt(r, 1).toInt();
            // A value whose date or item has no row or column in the grid is dropped by
            // preenche_grid.
            preenche_grid(data.toString(kFormato), teste, m_valores.valueAt(r, 2).toString());
            // Only the values the grid shows are its to write.
            if (m_indice->colunaDaData.contains(data.toString(kFormato)) && m_indice->linhaDoTeste.contains(teste))
                m_base.insert({teste, data}, {m_valores.valueAt(r, 3).toInt(), m_valores.valueAt(r, 2).toString()});
        }
    }
    // The dates loaded: Alterado and Grava take an empty cell under one of these as no change.
    for (int c = 1; c < Grade->columnCount(); ++c) {
        const QDate d = QDate::fromString(celula(Grade, 0, c), kFormato);
        if (d.isValid())
            m_datas_base.insert(d);
    }
    m_valores.close();
    Grade->resizeColumnToContents(0);
    atualiza_excluir();
    // Editing opens only with a date column and the right to write.
    if (Tem_Data() && info_access::writes())
        habilita_grid(true);
}

// True while a cell editor is open, from the delegate's record.
bool TGrade_Valores::Editando() const { return m_delegado->editando(); }

// Puts an open editor's text into its cell, so a save that reads the grid next sees it.
void TGrade_Valores::Confirma_Edicao() { m_delegado->confirma(); }

void TGrade_Valores::Recarrega(int Cod_Paciente)
{
    // A cell in conflict keeps what the user typed until he decides.
    podaConflitos();
    // An open editor blocks the reload too, since Carrega would clear the cell under it.
    if (Editando() || !m_conflitos.empty())
        return;
    // The cell the user is on, by its test and its date: the reload may put
    // the columns in another order.
    const int linha = Grade->currentRow(), coluna = Grade->currentColumn();
    // Row 0 or column 0 gives no cell to return to after the reload.
    const QTableWidgetItem *nome = linha > 0 ? Grade->item(linha, 0) : nullptr;
    const int chave = nome ? nome->data(kChave).toInt() : 0;
    const QString data = coluna > 0 ? celula(Grade, 0, coluna) : QString();
    Carrega(Cod_Paciente);
    if (!nome || data.isEmpty())
        return;
    // Both loops run to the end, so with a repeated item or date the last match is selected.
    for (int r = 1; r < Grade->rowCount(); ++r) {
        if (!Grade->item(r, 0) || Grade->item(r, 0)->data(kChave).toInt() != chave)
            continue;
        for (int c = 1; c < Grade->columnCount(); ++c)
            if (celula(Grade, 0, c) == data)
                Grade->setCurrentCell(r, c);
    }
}

// Maps each header text to its column and each item code to its row.
TGrade_Valores::Indice TGrade_Valores::indice() const
{
    // When two edges bear the same date or test, the last one is the cell.
    Indice i;
    for (int c = 1; c < Grade->columnCount(); ++c)
        i.colunaDaData.insert(celula(Grade, 0, c), c);
    for (int r = 1; r < Grade->rowCount(); ++r)
        if (const QTableWidgetItem *nome = Grade->item(r, 0))
            i.linhaDoTeste.insert(nome->data(kChave).toInt(), r);
    return i;
}

void TGrade_Valores::preenche_grid(const QString &Data, int Chave, const QString &Valor)
{
    // Uses the index cached during Carrega; outside a load it builds one for this single call.
    const Indice i = m_indice ? *m_indice : indice();
    const int coluna = i.colunaDaData.value(Data, -1);
    const int linha = i.linhaDoTeste.value(Chave, -1);
    // An unknown date or item writes nothing, silently.
    if (coluna < 0 || linha < 0)
        return;
    Grade->setItem(linha, coluna, new QTableWidgetItem(Valor));
}

void TGrade_Valores::Incluir()
{
    // A true answer from the date check stops the add before anything changes.
    if (FUtil->Valida_Data_Hora(true, false, false, EdData->text(), QStringLiteral("Data inválida."),
                                ui::MsgType::Information, EdData))
        return;
    const QString data = EdData->date().toString(kFormato);
    // Column 0 is checked too; its header is empty, so it never matches a date.
    for (int c = 0; c < Grade->columnCount(); ++c)
        if (celula(Grade, 0, c) == data) {
            ui::Messages::show(QStringLiteral("Data já existente."), ui::MsgType::Information, ui::BtnOk);
            return;
        }
    // The first date takes the empty column 1 left by limpa; each later one adds a column. E.g. a
    // fresh grid has two columns: the first date goes to column 1, the second makes three columns
    // and goes to column 2.
    if (Tem_Data())
        Grade->setColumnCount(Grade->columnCount() + 1);
    Grade->setItem(0, Grade->columnCount() - 1, fixo(data));
    EdData->clear();
    habilita_grid(true);
    atualiza_excluir();
}

// Removes a column from the grid only; its stored values are deleted by the next Grava, which
// deletes baseline cells no longer in the grid.
void TGrade_Valores::Excluir()
{
    if (!Tem_Data())
        return;
    // Only a date column goes: the names' column is never removed.
    int coluna = Grade->currentColumn();
    if (coluna < 1)
        return;
    const QString data = celula(Grade, 0, coluna);
    if (ui::Messages::show(QStringLiteral("Você realmente deseja excluir a coluna ") + data +
                               QStringLiteral(" e todos os seus valores preenchidos?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo) != ui::ModalResult::Yes)
        return;
    // The last date column is emptied rather than removed, keeping the two-column shape; with its
    // header empty Tem_Data turns false and editing stops.
    if (Grade->columnCount() == 2) {
        for (int r = 0; r < Grade->rowCount(); ++r)
            delete Grade->takeItem(r, 1);
        habilita_grid(false);
        atualiza_excluir();
        return;
    }
    deleta_coluna_grid(coluna);
    atualiza_excluir();
}

void TGrade_Valores::deleta_coluna_grid(int Coluna)
{
    // Column 0 and columns past the end are ignored.
    if (Coluna < 1 || Coluna >= Grade->columnCount())
        return;
    Grade->removeColumn(Coluna);
}

// Snapshot of every cell keyed by item code and date, empty cells included as empty strings; when
// two columns carry the same date, the later column wins.
QHash<TGrade_Valores::Celula, QString> TGrade_Valores::celulas() const
{
    QHash<Celula, QString> c;
    for (int r = 1; r < Grade->rowCount(); ++r) {
        const QTableWidgetItem *nome = Grade->item(r, 0);
        if (!nome)
            continue;
        for (int col = 1; col < Grade->columnCount(); ++col) {
            const QDate d = QDate::fromString(celula(Grade, 0, col), kFormato);
            if (d.isValid())
                c.insert({nome->data(kChave).toInt(), d}, celula(Grade, r, col));
        }
    }
    return c;
}

// Names a cell for messages, e.g. "Exames Laboratoriais (item date)"; the item part stays blank
// when no row carries the code.
QString TGrade_Valores::nomeCelula(const Celula &C) const
{
    QString teste;
    for (int r = 1; r < Grade->rowCount(); ++r)
        if (const QTableWidgetItem *nome = Grade->item(r, 0); nome && nome->data(kChave).toInt() == C.first)
            teste = nome->text();
    return QString::fromUtf8(m_def.Nome) + QStringLiteral(" (") + teste + QLatin1Char(' ') + C.second.toString(kFormato) +
           QLatin1Char(')');
}

bool TGrade_Valores::Alterado() const
{
    const QHash<Celula, QString> atual = celulas();
    for (auto i = atual.cbegin(); i != atual.cend(); ++i) {
        const auto b = m_base.constFind(i.key());
        // A cell counts as changed when its loaded value differs, or when it was not loaded and
        // either holds text or sits under a new date: a new date column counts even while all
        // empty.
        if (b != m_base.cend() ? b->second != i.value() : (!i.value().isEmpty() || !m_datas_base.contains(i.key().second)))
            return true;
    }
    // A loaded cell missing from the grid, because its column was removed, is a change too.
    for (auto b = m_base.cbegin(); b != m_base.cend(); ++b)
        if (!atual.contains(b.key()))
            return true;
    return false;
}

db::RowWrite TGrade_Valores::Grava(bool Automatico, int Cod_Paciente, db::Transaction *Transacao)
{
    // Nothing stays staged from an earlier attempt: without save rights m_nova_base stays empty
    // and Confirmado does nothing.
    m_nova_base.reset();
    m_conflitos_gravados.clear();
    podaConflitos();
    // Remembered for Confirmado, which marks conflicts written with the same intent.
    m_gravou_manual = !Automatico;
    if (!info_access::saves())
        return db::RowWrite::NothingChanged;
    const QString chave = QString::fromLatin1(m_def.Chave), tabela = QString::fromLatin1(m_def.Tabela);
    const QHash<Celula, QString> atual = celulas();
    // Becomes m_nova_base and is adopted only by Confirmado, so a failed commit leaves m_base at
    // the last committed state.
    QHash<Celula, Linha> base = m_base;
    db::RowWrite resultado = db::RowWrite::NothingChanged;
    // Keeps the strongest outcome: ChangedElsewhere above Written above NothingChanged, and once
    // ChangedElsewhere it stays.
    auto soma = [&resultado](db::RowWrite w) {
        if (w == db::RowWrite::ChangedElsewhere || (w == db::RowWrite::Written && resultado == db::RowWrite::NothingChanged))
            resultado = w;
    };
    const auto intencao = Automatico ? db::LoadedRow::Intent::Automatic : db::LoadedRow::Intent::Deliberate;
    // Writes one stored cell through LoadedRow, keyed by COD, giving it the loaded value and the
    // new one.
    auto valor = [&](int cod, const QString &carregado, const QString &novo) {
        db::LoadedRow linha(tabela, {{QStringLiteral("COD"), cod}});
        linha.load(QStringLiteral("VALOR"), carregado);
        linha.setCurrent(QStringLiteral("VALOR"), novo);
        const db::RowWrite w = linha.write(*Transacao, intencao);
        // A cell whose row is gone was changed elsewhere as much as one that moved.
        return w == db::RowWrite::Deleted ? db::RowWrite::ChangedElsewhere : w;
    };
    for (auto i = atual.cbegin(); i != atual.cend(); ++i) {
        const Celula &c = i.key();
        if (const auto k = m_conflitos.find(c); k != m_conflitos.end()) {
            db::LoadedRow &linha = k->second;
            linha.setCurrent(kValor, i.value());
            // A timed save leaves a cell in conflict as the user typed it,
            // unwritten; his own writes it once he was told of what is there.
            if (linha.columnsToWrite(intencao).isEmpty())
                continue;
            // Recorded so Confirmado can mark these cells written once the commit succeeds.
            m_conflitos_gravados << c;
            // An empty key means no row is stored for the cell.
            if (!linha.key().isEmpty()) {
                const db::RowWrite w = linha.write(*Transacao, intencao);
                soma(w == db::RowWrite::Deleted ? db::RowWrite::ChangedElsewhere : w);
                // The new baseline takes the conflict row's code with the value just written.
                base[c] = {linha.key().value(0).second.toInt(), i.value()};
                continue;
            }
            // Stored nowhere now: written anew below.
        }
        const auto b = m_base.constFind(c);
        // A loaded cell is written against its loaded value.
        if (b != m_base.cend()) {
            soma(valor(b->first, b->second, i.value()));
            base[c] = {b->first, i.value()};
            continue;
        }
        // An empty cell under a date the grid loaded is no change; under a
        // new date it keeps the column.
        if (i.value().isEmpty() && m_datas_base.contains(c.second))
            continue;
        // The same parameters serve the lookup below and the insert.
        const db::RowValues onde{{QStringLiteral("p"), Cod_Paciente}, {QStringLiteral("k"), c.first}, {QStringLiteral("d"), c.second}};
        // Another workstation may have written this very cell since the load:
        // it was loaded as empty.
        const int existente =
            db::firstValue(*Transacao,
                           QStringLiteral("select first 1 cod from %1 where cod_paciente = :p and %2 = :k and data = :d order by cod")
                               .arg(tabela, chave),
                           onde)
                .toInt();
        // Found: written as a cell loaded empty, so a value stored there by another workstation
        // differs from what was loaded; the lowest code is used when several rows share the cell.
        if (existente > 0) {
            soma(valor(existente, QString(), i.value()));
            base[c] = {existente, i.value()};
            continue;
        }
        db::Query ins(Transacao);
        // The returned code goes into the baseline, so the next save updates this row instead of
        // inserting again; an empty value under a new date is inserted too.
        ins.setSql(QStringLiteral("insert into %1 (cod_paciente, %2, valor, data) values (:p, :k, :v, :d) returning cod")
                       .arg(tabela, chave));
        for (const auto &o : onde)
            ins.setParam(o.first, o.second);
        ins.setParam(QStringLiteral("v"), i.value());
        ins.execSql();
        const int cod = ins.field(QStringLiteral("COD")).asInteger();
        ins.close();
        soma(db::RowWrite::Written);
        base[c] = {cod, i.value()};
    }
    // The values of the columns the user removed, each while it still holds
    // what was loaded; one already gone is as good as removed.
    for (auto b = m_base.cbegin(); b != m_base.cend(); ++b) {
        if (atual.contains(b.key()))
            continue;
        // Leaves the new baseline whatever the delete finds.
        base.remove(b.key());
        // An empty loaded value matches NULL or empty text; otherwise only the exact loaded value
        // is deleted, so a value another workstation changed survives.
        const int n = b->second.isEmpty()
                          ? db::executeStatement(*Transacao,
                                                 QStringLiteral("delete from %1 where cod = :c and coalesce(valor, '') = ''").arg(tabela),
                                                 {{QStringLiteral("c"), b->first}})
                          : db::executeStatement(*Transacao, QStringLiteral("delete from %1 where cod = :c and valor = :v").arg(tabela),
                                                 {{QStringLiteral("c"), b->first}, {QStringLiteral("v"), b->second}});
        // One row deleted is a write; a row that still exists was changed elsewhere; a row already
        // gone adds nothing.
        if (n == 1) {
            soma(db::RowWrite::Written);
        } else if (db::firstValue(*Transacao, QStringLiteral("select cod from %1 where cod = :c").arg(tabela),
                                  {{QStringLiteral("c"), b->first}})
                       .isValid()) {
            soma(db::RowWrite::ChangedElsewhere);
        }
    }
    m_nova_base = std::move(base);
    return resultado;
}

// Must follow Grava on the same transaction: it needs the staged baseline and stores an empty row
// for each empty cell still without one.
void TGrade_Valores::Completa(int Cod_Paciente, db::Transaction *Transacao)
{
    if (!m_nova_base || !info_access::saves())
        return;
    const QString chave = QString::fromLatin1(m_def.Chave), tabela = QString::fromLatin1(m_def.Tabela);
    const QHash<Celula, QString> atual = celulas();
    for (auto i = atual.cbegin(); i != atual.cend(); ++i) {
        // Cells already in the new baseline or holding text are left to Grava.
        if (m_nova_base->contains(i.key()) || !i.value().isEmpty())
            continue;
        const db::RowValues onde{{QStringLiteral("p"), Cod_Paciente}, {QStringLiteral("k"), i.key().first},
                                 {QStringLiteral("d"), i.key().second}};
        // A row already there, e.g. written by another workstation, is left alone and not added to
        // the baseline.
        if (db::firstValue(*Transacao,
                           QStringLiteral("select first 1 cod from %1 where cod_paciente = :p and %2 = :k and data = :d")
                               .arg(tabela, chave),
                           onde)
                .isValid())
            continue;
        db::Query ins(Transacao);
        ins.setSql(QStringLiteral("insert into %1 (cod_paciente, %2, valor, data) values (:p, :k, '', :d) returning cod")
                       .arg(tabela, chave));
        for (const auto &o : onde)
            ins.setParam(o.first, o.second);
        ins.execSql();
        // Recorded so the next save updates this row instead of inserting another.
        m_nova_base->insert(i.key(), {ins.field(QStringLiteral("COD")).asInteger(), QString()});
        ins.close();
    }
}

// Call after the commit; with nothing staged, because Grava did not run or had no rights, nothing
// changes.
void TGrade_Valores::Confirmado()
{
    if (!m_nova_base)
        return;
    // The baseline written becomes the loaded state for later comparisons.
    m_base = *m_nova_base;
    // The user's own save wrote the cells in conflict he was told of.
    for (const Celula &c : m_conflitos_gravados)
        if (const auto k = m_conflitos.find(c); k != m_conflitos.end())
            k->second.written(m_gravou_manual ? db::LoadedRow::Intent::Deliberate : db::LoadedRow::Intent::Automatic);
    m_conflitos_gravados.clear();
    podaConflitos();
    marcaConflitos();
    m_nova_base.reset();
    // Rebuilt from the headers, so date columns added before the save now count as loaded.
    m_datas_base.clear();
    for (int c = 1; c < Grade->columnCount(); ++c) {
        const QDate d = QDate::fromString(celula(Grade, 0, c), kFormato);
        if (d.isValid())
            m_datas_base.insert(d);
    }
}

// Returns the names of cells under dates the user removed but another workstation changed since
// the load; those columns are kept.
QStringList TGrade_Valores::Rebase(int Cod_Paciente)
{
    QStringList conflitos;
    if (!info_access::sees())
        return conflitos;
    // The open editor's text must count among the user's changes before the grid is reloaded.
    Confirma_Edicao();
    const QHash<Celula, QString> atual = celulas();
    QHash<Celula, QString> meus;
    // Same test as Alterado: these are the user's changes to carry over the reload.
    for (auto i = atual.cbegin(); i != atual.cend(); ++i) {
        const auto b = m_base.constFind(i.key());
        if (b != m_base.cend() ? b->second != i.value() : (!i.value().isEmpty() || !m_datas_base.contains(i.key().second)))
            meus.insert(i.key(), i.value());
    }
    // Loaded dates the user has removed from the grid.
    QSet<QDate> removidas = m_datas_base;
    for (auto i = atual.cbegin(); i != atual.cend(); ++i)
        removidas.remove(i.key().second);
    const QHash<Celula, Linha> antes = m_base;
    const int linhaAtual = Grade->currentRow(), colunaAtual = Grade->currentColumn();
    // Carrega clears the conflicts, so they are moved out and put back after it.
    std::map<Celula, db::LoadedRow> conflitosAntes = std::move(m_conflitos);
    Carrega(Cod_Paciente);
    m_conflitos = std::move(conflitosAntes);
    // An absent cell reads as an empty string, so no row and an empty stored value compare equal.
    auto guardado = [](const QHash<Celula, Linha> &h, const Celula &c) {
        const auto i = h.constFind(c);
        return i == h.cend() ? QString() : i->second;
    };
    // The row of a cell as it is stored now (none when it is not).
    auto chaveDe = [this](const Celula &c) {
        const auto b = m_base.constFind(c);
        return b == m_base.cend() ? db::RowValues() : db::RowValues{{QStringLiteral("COD"), b->first}};
    };
    const QString tabela = QString::fromLatin1(m_def.Tabela);
    for (auto i = meus.cbegin(); i != meus.cend(); ++i) {
        const Celula &c = i.key();
        if (const auto k = m_conflitos.find(c); k != m_conflitos.end()) {
            // Still in conflict unless what is stored there now settles it;
            // a value stored since is one the user was not told of.
            k->second.setKey(chaveDe(c));
            k->second.setCurrent(kValor, i.value());
            k->second.setStoredElsewhere(kValor, guardado(m_base, c));
        } else if (guardado(m_base, c) != guardado(antes, c) && guardado(m_base, c) != i.value()) {
            db::LoadedRow linha(tabela, chaveDe(c));
            linha.load(kValor, guardado(antes, c));
            linha.setCurrent(kValor, i.value());
            linha.setStoredElsewhere(kValor, guardado(m_base, c));
            m_conflitos.emplace(c, std::move(linha));
        }
        const QString data = c.second.toString(kFormato);
        int coluna = -1;
        for (int col = 1; col < Grade->columnCount(); ++col)
            if (celula(Grade, 0, col) == data)
                coluna = col;
        // The user's date column is recreated when the reload lacked it, taking the empty column 1
        // if no date exists.
        if (coluna < 0) {
            if (Tem_Data())
                Grade->setColumnCount(Grade->columnCount() + 1);
            coluna = Grade->columnCount() - 1;
            Grade->setItem(0, coluna, fixo(data));
        }
        for (int r = 1; r < Grade->rowCount(); ++r)
            if (const QTableWidgetItem *nome = Grade->item(r, 0); nome && nome->data(kChave).toInt() == c.first)
                Grade->setItem(r, coluna, new QTableWidgetItem(i.value()));
    }
    // A removed date stays when any stored value under it changed since the load; otherwise its
    // column leaves the reloaded grid.
    for (const QDate &d : removidas) {
        bool mudouLa = false;
        for (auto b = m_base.cbegin(); b != m_base.cend(); ++b)
            if (b.key().second == d && b->second != guardado(antes, b.key())) {
                mudouLa = true;
                conflitos << nomeCelula(b.key());
            }
        if (mudouLa)
            continue;
        for (int col = Grade->columnCount() - 1; col >= 1; --col)
            if (celula(Grade, 0, col) == d.toString(kFormato)) {
                // Same two-column rule as Excluir: the last date column is emptied, not removed.
                if (Grade->columnCount() == 2) {
                    for (int r = 0; r < Grade->rowCount(); ++r)
                        delete Grade->takeItem(r, 1);
                } else {
                    Grade->removeColumn(col);
                }
            }
    }
    if (Tem_Data() && info_access::writes())
        habilita_grid(true);
    atualiza_excluir();
    // The position is restored by coordinates, and only while they still fall inside the grid.
    if (linhaAtual >= 0 && colunaAtual >= 0 && linhaAtual < Grade->rowCount() && colunaAtual < Grade->columnCount())
        Grade->setCurrentCell(linhaAtual, colunaAtual);
    podaConflitos();
    marcaConflitos();
    return conflitos;
}

// Drops every entry LoadedRow no longer reports as a conflict on VALOR.
void TGrade_Valores::podaConflitos()
{
    for (auto k = m_conflitos.begin(); k != m_conflitos.end();)
        k = k->second.isConflict(kValor) ? std::next(k) : m_conflitos.erase(k);
}

void TGrade_Valores::marcaConflitos()
{
    for (int col = 1; col < Grade->columnCount(); ++col) {
        const QDate d = QDate::fromString(celula(Grade, 0, col), kFormato);
        for (int r = 1; r < Grade->rowCount(); ++r) {
            const QTableWidgetItem *nome = Grade->item(r, 0);
            QTableWidgetItem *item = Grade->item(r, col);
            if (!nome || !item)
                continue;
            // Only a mark that changes is touched: a change of an item's data
            // puts its value back into an editor open on it.
            const auto k = m_conflitos.find({nome->data(kChave).toInt(), d});
            if (k == m_conflitos.end() || !k->second.isConflict(kValor)) {
                if (item->data(Qt::BackgroundRole).isValid())
                    item->setData(Qt::BackgroundRole, QVariant());
                if (!item->toolTip().isEmpty())
                    item->setToolTip(QString());
            } else {
                const QString dica = ui::conflictToolTip(k->second.storedElsewhere(kValor).toString());
                if (item->toolTip() != dica) {
                    item->setBackground(ui::conflictColor());
                    item->setToolTip(dica);
                }
            }
        }
    }
}

// Reads a cell by item code and date; empty when no column or row matches.
QString TGrade_Valores::celulaDe(const Celula &C) const
{
    const QString data = C.second.toString(kFormato);
    for (int col = 1; col < Grade->columnCount(); ++col) {
        if (celula(Grade, 0, col) != data)
            continue;
        for (int r = 1; r < Grade->rowCount(); ++r)
            if (const QTableWidgetItem *nome = Grade->item(r, 0); nome && nome->data(kChave).toInt() == C.first)
                return celula(Grade, r, col);
    }
    return QString();
}

// Writes a value by item code and date into every matching cell.
void TGrade_Valores::poeCelula(const Celula &C, const QString &Valor)
{
    const QString data = C.second.toString(kFormato);
    for (int col = 1; col < Grade->columnCount(); ++col) {
        if (celula(Grade, 0, col) != data)
            continue;
        for (int r = 1; r < Grade->rowCount(); ++r)
            if (const QTableWidgetItem *nome = Grade->item(r, 0); nome && nome->data(kChave).toInt() == C.first)
                Grade->setItem(r, col, new QTableWidgetItem(Valor));
    }
    // What is stored there now is what the cell loaded: later changes count from it.
    const auto k = m_conflitos.find(C);
    const db::RowValues chave = k == m_conflitos.end() ? db::RowValues() : k->second.key();
    // With a stored row the baseline takes its code and this value; without one the cell leaves
    // the baseline, so the next save inserts it.
    if (!chave.isEmpty())
        m_base[C] = {chave.value(0).second.toInt(), Valor};
    else
        m_base.remove(C);
    marcaConflitos();
}

// One field per conflict, holding the address of its LoadedRow inside m_conflitos: valid while
// that entry stays in the map, which podaConflitos erasing it ends.
QList<ui::RowBinding::Field> TGrade_Valores::Campos()
{
    QList<ui::RowBinding::Field> r;
    for (auto k = m_conflitos.begin(); k != m_conflitos.end(); ++k) {
        const Celula c = k->first;
        ui::RowBinding::Field f;
        f.row = &k->second;
        f.column = kValor;
        f.caption = nomeCelula(c);
        // Captures the cell by item code and date, so it finds the cell after a reload reorders
        // the columns.
        f.value = [this, c] { return celulaDe(c); };
        f.put = [this, c](const QVariant &v) { poeCelula(c, v.toString()); };
        f.text = [](const QVariant &v) { return v.toString(); };
        // The grid marks its cells itself, from the cells' state.
        f.mark = [this](const QString &) { marcaConflitos(); };
        f.unmark = [this] { marcaConflitos(); };
        r << f;
    }
    return r;
}
