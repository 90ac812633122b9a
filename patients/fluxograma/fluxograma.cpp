/*
 * Edits a patient's exam flowchart, a grid whose first row holds dates and whose first column
 * holds exam names, kept as an .xls sheet in the data folder. FormShow clears the grid and loads
 * the sheet of Cod_Paciente_Fluxograma. The "+" buttons append a date column or an exam row, the
 * context menu removes them, and dragging a header moves whole rows or columns. BtConfirmarClick
 * saves, keeping a copy of the old sheet until the new one is written. done() offers to save
 * unsaved changes and stores the window's placement.
 */
#include "patients/fluxograma/fluxograma.h"
#include "core/session/pratica.h"
#include "core/session/sessao.h"
#include "clinical/cad_exames.h"
#include "clinical/dmexames.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "platform/os/folders.h"
#include "platform/sheet/xlsreader.h"
#include "platform/sheet/xlswriter.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/speedbutton.h"
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

TFFluxograma *FFluxograma = nullptr;

TFFluxograma *Cria_FFluxograma() { return Cria_Forma_Unica(FFluxograma); }

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }
QString pastaDados() { return session().Pasta_Dados(); }

// Writes bytes to a file through a temporary file and an atomic rename.
bool gravaInteiro(const QString &arquivo, const QByteArray &dados, QString *erro)
{
    // Any failure, including a short write, leaves the existing file as it was and reports the
    // QSaveFile error text.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

QByteArray leTudo(const QString &arquivo, bool *ok)
{
    QFile f(arquivo);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

TFFluxograma::TFFluxograma(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FFluxograma"));
    setWindowTitle(QStringLiteral("Fluxograma de Exames "));
    setMinimumSize(600, 400);
    auto *layout = new QVBoxLayout(this);
    grid = new QTableWidget(2, 2, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setWordWrap(true);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows and columns are dragged by their handles on the grid's borders.
    grid->verticalHeader()->show();
    grid->horizontalHeader()->show();
    grid->verticalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    // Rows default to 19 px and date columns to 150 px.
    grid->verticalHeader()->setDefaultSectionSize(19);
    grid->horizontalHeader()->setDefaultSectionSize(150);
    layout->addWidget(grid, 1);

    auto *opcoes = new QHBoxLayout;
    opcoes->addStretch(1);
    opcoes->addWidget(new QLabel(QStringLiteral("Inserir Exame:"), this));
    edexame = new ui::LookupCombo(this);
    edexame->setObjectName(QStringLiteral("edexame"));
    if (DmExames)
        edexame->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    edexame->setMinimumWidth(200);
    opcoes->addWidget(edexame);
    BtAdiciona_Exame = new ui::SpeedButton(QStringLiteral("+"), this);
    BtAdiciona_Exame->setObjectName(QStringLiteral("BtAdiciona_Exame"));
    opcoes->addWidget(BtAdiciona_Exame);
    BtNovo_Exame = new ui::SpeedButton(QStringLiteral("..."), this);
    BtNovo_Exame->setObjectName(QStringLiteral("BtNovo_Exame"));
    ui::setHint(BtNovo_Exame, QStringLiteral("Insere Novo Exame"));
    opcoes->addWidget(BtNovo_Exame);
    opcoes->addWidget(new QLabel(QStringLiteral("Inserir Data:"), this));
    eddata = new ui::DateEdit(this);
    eddata->setObjectName(QStringLiteral("eddata"));
    opcoes->addWidget(eddata);
    BtAdiciona_Data = new ui::SpeedButton(QStringLiteral("+"), this);
    BtAdiciona_Data->setObjectName(QStringLiteral("BtAdiciona_Data"));
    opcoes->addWidget(BtAdiciona_Data);
    BtConfirmar = new ui::BitBtn(QStringLiteral("Confirmar"), this);
    BtConfirmar->setObjectName(QStringLiteral("BtConfirmar"));
    ui::setTag(BtConfirmar, 2);
    BtVoltar = new ui::BitBtn(QStringLiteral("Voltar"), this);
    BtVoltar->setObjectName(QStringLiteral("BtVoltar"));
    for (auto *b : {BtConfirmar, BtVoltar}) {
        b->setAutoDefault(false);
        opcoes->addWidget(b);
    }
    opcoes->addStretch(1);
    layout->addLayout(opcoes);

    connect(BtAdiciona_Exame, &QToolButton::clicked, this, ui::guarded(this, &TFFluxograma::BtAdiciona_ExameClick));
    connect(BtAdiciona_Data, &QToolButton::clicked, this, ui::guarded(this, &TFFluxograma::BtAdiciona_DataClick));
    connect(BtNovo_Exame, &QToolButton::clicked, this, ui::guarded(this, &TFFluxograma::BtNovo_ExameClick));
    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded([this] { BtConfirmarClick(); }));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    connect(eddata, &QLineEdit::returnPressed, this, ui::guarded(this, &TFFluxograma::BtAdiciona_DataClick));
    edexame->installEventFilter(this);
    // A right click on a cell selects it and offers to remove its column or row; a click outside
    // every cell does nothing.
    connect(grid, &QWidget::customContextMenuRequested, this, ui::guarded([this](const QPoint &pos) {
        const QModelIndex i = grid->indexAt(pos);
        if (!i.isValid())
            return;
        grid->setCurrentCell(i.row(), i.column());
        QMenu menu(this);
        QAction *col = menu.addAction(QStringLiteral("Remover Coluna"));
        QAction *lin = menu.addAction(QStringLiteral("Remover Linha"));
        QAction *escolha = menu.exec(grid->viewport()->mapToGlobal(pos));
        if (escolha == col)
            Remover_Coluna(i.column());
        else if (escolha == lin)
            Remover_Linha(i.row());
    }));
    // A dragged row or column takes its cells along; the first row and
    // column (dates and exam names) stay where they are.
    connect(grid->verticalHeader(), &QHeaderView::sectionMoved, this,
            ui::guarded([this](int, int de, int para) { movePartes(true, de, para); }));
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            ui::guarded([this](int, int de, int para) { movePartes(false, de, para); }));

    // Placement of this computer, or centred.
    QFile f(arquivoPosicao());
    bool posicionado = false;
    // The file holds four lines: width, height, x, y, as done() writes them. If any line is
    // unreadable, all four are ignored. The size is held to at least 600×400.
    if (!arquivoPosicao().isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        int v[4];
        bool ok = true;
        for (int &x : v) {
            bool b = false;
            x = in.readLine().trimmed().toInt(&b);
            ok = ok && b;
        }
        if (ok) {
            setGeometry(v[2], v[3], std::max(600, v[0]), std::max(400, v[1]));
            posicionado = true;
        }
    }
    if (!posicionado) {
        // Without a stored placement: 900×600, centred on the primary screen's available area.
        resize(900, 600);
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    limpaGrade();
}

TFFluxograma::~TFFluxograma() = default;

QString TFFluxograma::arquivoPosicao() const
{
    return session().Arquivo_Por_Computador(QStringLiteral("_fluxograma.ini"));
}

QString TFFluxograma::Arquivo_Fluxograma(int Cod_Paciente)
{
    // A sheet made before the patient has a code is named after the logged user. Example: user 7
    // gives data folder + "-7.xls"; patient 123 gives data folder + "123.xls".
    if (Cod_Paciente <= 0)
        return pastaDados() + QStringLiteral("-") + QString::number(session().Usuario_Logado.Cod) +
               QStringLiteral(".xls");
    return pastaDados() + QString::number(Cod_Paciente) + QStringLiteral(".xls");
}

QString TFFluxograma::Arquivo_Copia(int Cod_Paciente)
{
    const QString nome = QFileInfo(Arquivo_Fluxograma(Cod_Paciente)).fileName();
    const QString pasta = session().Pasta_Copia_Fluxograma();
    // Without a copy folder the copy sits beside the sheet, never in
    // whatever folder the program happens to run from.
    if (pasta.trimmed().isEmpty())
        return Arquivo_Fluxograma(Cod_Paciente) + QStringLiteral(".copia");
    // The folder is joined directly to the sheet's file name.
    return pasta + nome;
}

bool TFFluxograma::Move_Fluxograma_Novo(int Cod_Paciente)
{
    const QString de = Arquivo_Fluxograma(0);
    // Having no code yet, or no new sheet, counts as success. The patient's existing sheet is
    // removed first because QFile::rename does not overwrite.
    if (Cod_Paciente <= 0 || !QFile::exists(de))
        return true;
    const QString para = Arquivo_Fluxograma(Cod_Paciente);
    QFile::remove(para);
    return QFile::rename(de, para);
}

void TFFluxograma::Descarta_Fluxograma_Novo() { QFile::remove(Arquivo_Fluxograma(0)); }

QString TFFluxograma::Celula(int Linha, int Coluna) const
{
    const QTableWidgetItem *i = grid->item(Linha, Coluna);
    return i ? i->text() : QString();
}

void TFFluxograma::Define_Celula(int Linha, int Coluna, const QString &Texto)
{
    // An existing item is reused, otherwise one is created; cells of row 0 and column 0 get the
    // button colour to mark them as headers.
    if (QTableWidgetItem *i = grid->item(Linha, Coluna))
        i->setText(Texto);
    else
        grid->setItem(Linha, Coluna, new QTableWidgetItem(Texto));
    if (Linha == 0 || Coluna == 0)
        grid->item(Linha, Coluna)->setBackground(palette().button());
}

void TFFluxograma::limpaGrade()
{
    // After clearing, every cell gets an empty item, so later reads and writes find one.
    grid->clearContents();
    grid->setRowCount(2);
    grid->setColumnCount(2);
    grid->setColumnWidth(0, 172);
    grid->setColumnWidth(1, 150);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            Define_Celula(r, c, QString());
}

void TFFluxograma::movePartes(bool linhas, int de, int para)
{
    // moveSection below emits sectionMoved again; the flag stops that re-entry.
    if (m_movendo)
        return;
    m_movendo = true;
    QHeaderView *h = linhas ? grid->verticalHeader() : grid->horizontalHeader();
    // The header only moved its picture: put it back and move the cells.
    h->moveSection(para, de);
    // Cells move only between rows or columns from 1 on, so dates and exam names stay put.
    // Example: row 2 dragged to 4 takes row 2's items, shifts rows 3 and 4 up to 2 and 3, and puts
    // the taken items in row 4.
    if (de > 0 && para > 0) {
        const int n = linhas ? grid->columnCount() : grid->rowCount();
        QList<QTableWidgetItem *> itens;
        for (int k = 0; k < n; ++k)
            itens << (linhas ? grid->takeItem(de, k) : grid->takeItem(k, de));
        const int passo = para > de ? 1 : -1;
        for (int p = de; p != para; p += passo)
            for (int k = 0; k < n; ++k) {
                if (linhas)
                    grid->setItem(p, k, grid->takeItem(p + passo, k));
                else
                    grid->setItem(k, p, grid->takeItem(k, p + passo));
            }
        for (int k = 0; k < n; ++k) {
            if (linhas)
                grid->setItem(para, k, itens[k]);
            else
                grid->setItem(k, para, itens[k]);
        }
    }
    m_movendo = false;
}

void TFFluxograma::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        // Only a show the program asked for reloads the sheet, not one the window system caused.
        if (!e->spontaneous())
            FormShow();
    });
}

void TFFluxograma::FormShow()
{
    if (FUtil)
        FUtil->Carrega_Local_Config(this);
    // Reset so that closing without saving asks again.
    Salvou = false;
    limpaGrade();
    const QString arquivo = Arquivo_Fluxograma(Cod_Paciente_Fluxograma);
    // Column widths are restored only after a successful load; a failed load leaves the grid
    // cleared.
    if (QFile::exists(arquivo) && Carrega(arquivo))
        leLarguras();
}

bool TFFluxograma::Carrega(const QString &Arquivo)
{
    sheet::SheetData dados;
    QString erro;
    if (!sheet::readXls(Arquivo, &dados, 0, &erro)) {
        limpaGrade();
        ui::Messages::error(U("Não foi possível ler o fluxograma: ") + erro, this);
        return false;
    }
    grid->clearContents();
    // At least 2×2, even for a smaller sheet; only the first worksheet (index 0) is read.
    grid->setRowCount(std::max(2, dados.rowCount()));
    grid->setColumnCount(std::max(2, dados.columnCount));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            Define_Celula(r, c, dados.text(r, c));
    return true;
}

bool TFFluxograma::Grava(const QString &Arquivo, QString *Erro)
{
    sheet::XlsWriter xls;
    // An out_of_range from the writer means the grid has more cells than the sheet can hold;
    // nothing is written to disk then.
    try {
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString t = Celula(r, c);
                // Empty cells are not written.
                if (!t.isEmpty())
                    xls.setText(r, c, t);
            }
    } catch (const std::out_of_range &) {
        if (Erro)
            *Erro = QStringLiteral("grade maior que a planilha");
        return false;
    }
    return gravaInteiro(Arquivo, xls.toBytes(), Erro);
}

void TFFluxograma::leLarguras()
{
    // Widths are stored by column index (Col0, Col1, …), so they apply to every patient's sheet;
    // values outside 1 to 4999 are ignored.
    QSettings ini(os::configFolder() + QStringLiteral("column.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("column.ini"));
    for (int c = 0; c < grid->columnCount(); ++c) {
        bool ok = false;
        const int w = ini.value(QStringLiteral("Col%1").arg(c)).toInt(&ok);
        if (ok && w > 0 && w < 5000)
            grid->setColumnWidth(c, w);
    }
}

void TFFluxograma::gravaLarguras()
{
    QSettings ini(os::configFolder() + QStringLiteral("column.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("column.ini"));
    for (int c = 0; c < grid->columnCount(); ++c)
        ini.setValue(QStringLiteral("Col%1").arg(c), grid->columnWidth(c));
}

void TFFluxograma::BtAdiciona_ExameClick()
{
    // With nothing chosen nothing happens. The first exam fills the empty row 1; each later one
    // appends a row of empty cells.
    if (!edexame->hasValue())
        return;
    const QString nome = edexame->displayText();
    if (Celula(1, 0).isEmpty()) {
        Define_Celula(1, 0, nome);
        return;
    }
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    for (int c = 0; c < grid->columnCount(); ++c)
        Define_Celula(r, c, QString());
    Define_Celula(r, 0, nome);
}

void TFFluxograma::BtAdiciona_DataClick()
{
    // Same rule for dates: the first fills (0,1), later ones append a 150 px column.
    if (!eddata->date().isValid())
        return;
    const QString texto = eddata->text();
    if (Celula(0, 1).isEmpty()) {
        Define_Celula(0, 1, texto);
        return;
    }
    const int c = grid->columnCount();
    grid->setColumnCount(c + 1);
    grid->setColumnWidth(c, 150);
    for (int r = 0; r < grid->rowCount(); ++r)
        Define_Celula(r, c, QString());
    Define_Celula(0, c, texto);
}

void TFFluxograma::BtNovo_ExameClick()
{
    TFCad_Exames *d = Cria_FCad_Exames();
    // After the exam form saves, the combo lists are reloaded and the new exam is selected; it
    // reaches the grid only through "+".
    d->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(d);
    if (d->Salvou) {
        FUtil->SQL_Open_Combos(QStringLiteral("exames"));
        edexame->setKeyValue(d->Codigo_Registro);
    }
}

void TFFluxograma::Remover_Coluna(int Coluna)
{
    // Column 0 is never removed, and the last date column is emptied instead of removed so the
    // grid keeps two columns.
    if (Coluna <= 0 || Coluna >= grid->columnCount())
        return;
    if (Coluna == 1 && grid->columnCount() <= 2) {
        for (int r = 0; r < grid->rowCount(); ++r)
            Define_Celula(r, 1, QString());
        return;
    }
    grid->removeColumn(Coluna);
}

void TFFluxograma::Remover_Linha(int Linha)
{
    // Same rule for rows: row 0 stays, and the last exam row is emptied.
    if (Linha <= 0 || Linha >= grid->rowCount())
        return;
    if (Linha == 1 && grid->rowCount() <= 2) {
        for (int c = 0; c < grid->columnCount(); ++c)
            Define_Celula(1, c, QString());
        return;
    }
    grid->removeRow(Linha);
}

bool TFFluxograma::BtConfirmarClick()
{
    // Saving needs at least a date in (0,1) and an exam in (1,0).
    if (FUtil->Alerta(Celula(0, 1).trimmed().isEmpty() || Celula(1, 0).trimmed().isEmpty(),
                      U("Você deve inserir pelo menos uma data e um exame"), ui::MsgType::Information, nullptr))
        return false;
    const QString arquivo = Arquivo_Fluxograma(Cod_Paciente_Fluxograma);
    const QString copia = Arquivo_Copia(Cod_Paciente_Fluxograma);
    const bool havia = QFile::exists(arquivo);
    QString erro;
    bool ok = true;
    QByteArray anterior;
    // The previous sheet is kept aside until the new one is in place.
    if (havia) {
        // If the old sheet cannot be read or its copy cannot be written, ok is false and the new
        // sheet is not written.
        anterior = leTudo(arquivo, &ok);
        ok = ok && gravaInteiro(copia, anterior, &erro);
    }
    // The new sheet replaces the old one in one rename: at no moment is
    // there no sheet or half a sheet.
    ok = ok && Grava(arquivo, &erro) && QFile::exists(arquivo);
    if (ok) {
        gravaLarguras();
        Salvou = true;
        // The copy is deleted only once the new sheet is in place.
        if (havia)
            QFile::remove(copia);
        accept();
        return true;
    }
    // On failure the copy is written back over the sheet, and it is deleted only if that restore
    // succeeded.
    if (havia && QFile::exists(copia)) {
        bool lido = false;
        const QByteArray salvo = leTudo(copia, &lido);
        if (lido && gravaInteiro(arquivo, salvo, nullptr))
            QFile::remove(copia);
    }
    ui::Messages::warning(U("Erro ao salvar informações."), this);
    return false;
}

void TFFluxograma::done(int r)
{
    // Nothing to ask on the read-only copy, nor when the practice the sheet
    // was loaded from was replaced: neither could save it.
    if (!session().Somente_Leitura && !Salvou && !pratica::Descartando()) {
        const ui::ModalResult resposta = ui::Messages::show(U("Você deseja salvar as alterações?"), ui::MsgType::Warning,
                                                            ui::BtnYes | ui::BtnNo | ui::BtnCancel, this);
        // Cancel, or closing the message box, keeps the window open.
        if (resposta == ui::ModalResult::Cancel || resposta == ui::ModalResult::None)
            return;
        // A save that fails keeps the window (and the sheet) open.
        if (resposta == ui::ModalResult::Yes) {
            // On success BtConfirmarClick calls accept(), which comes back here with Salvou set,
            // so the placement is stored then. "No" falls through and closes without saving.
            BtConfirmarClick();
            return;
        }
    }
    // Written in the order the constructor reads it back: width, height, x, y.
    if (!arquivoPosicao().isEmpty()) {
        QSaveFile f(arquivoPosicao());
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&f);
            out << width() << '\n' << height() << '\n' << x() << '\n' << y() << '\n';
            out.flush();
            f.commit();
        }
    }
    QDialog::done(r);
}

bool TFFluxograma::eventFilter(QObject *o, QEvent *e)
{
    return ui::filterDeliveringErrors([&] {
        // Enter in the exam lookup presses its "+", as Enter in the date does;
        // with the list dropped down Enter first chooses the highlighted row.
        if (o == edexame && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                if (edexame->isDroppedDown())
                    edexame->closeUpAccepting();
                BtAdiciona_Exame->click();
                // Returning true keeps the combo from also handling the Enter key.
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    });
}
