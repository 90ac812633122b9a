/*
 * A modal dialog for choosing which of TDmAgenda's list columns the day grid shows, in what order,
 * and the sheet mode of the screen-columns printout. carrega_colunas fills the two lists from the
 * frame's "_colunas.ini", or from each column's Tag when that file is missing or defaults are
 * asked for. The arrow and up/down buttons only move entries between and within the lists. Nothing
 * is written until Confirmar saves the chosen labels and the mode, deletes the saved grid layout
 * and has the frame rebuild its columns. Frame must be set before FormShow, and
 * Cria_FConfig_Colunas hands the dialog out through the `instancia` pointer.
 */
#include "reports/agenda/config_colunas.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "core/family/forma_unica.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// The one pointer passed to Cria_Forma_Unica by every Cria_FConfig_Colunas call.
TFConfig_Colunas *instancia = nullptr;

ui::BitBtn *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new ui::BitBtn(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// A missing or unreadable file gives an empty list. The newline gravaLinhas writes after the last
// line would leave an empty last entry, so it is dropped: "A\nB\n" reads as {"A", "B"}.
QStringList leLinhas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Writes whole lines through a temporary file, so a failed write leaves the
// previous file; false when it could not be written.
bool gravaLinhas(const QString &arquivo, const QStringList &linhas)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so any
    // failure before that leaves the old file in place.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString &l : linhas)
        f.write(l.toUtf8() + '\n');
    return f.commit();
}

// Moves the selected entry of `de` to the end of `para`; the selection
// stays at the same position, or on the last entry.
void moveEntrada(QListWidget *de, QListWidget *para)
{
    // Nothing happens when no entry is selected.
    const int i = de->currentRow();
    if (i < 0)
        return;
    para->addItem(de->takeItem(i));
    // The selection moves to the entry that took the removed one's place. With three entries and
    // the last (row 2) moved, two remain and the selection goes to min(2, 1) = 1.
    if (de->count() > 0)
        de->setCurrentRow(std::min(i, de->count() - 1));
}

} // namespace

TFConfig_Colunas *Cria_FConfig_Colunas() { return Cria_Forma_Unica(instancia); }

TFConfig_Colunas::TFConfig_Colunas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConfig_Colunas"));
    setWindowTitle(QStringLiteral("Configuração"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral(" Campos a serem visualizados "), this);
    auto *g = new QGridLayout(grupo);
    g->addWidget(new QLabel(QStringLiteral("Campos disponíveis:"), grupo), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Campos escolhidos:"), grupo), 0, 2);
    LsDisponiveis = new QListWidget(grupo);
    LsDisponiveis->setObjectName(QStringLiteral("LsDisponiveis"));
    LsEscolhidos = new QListWidget(grupo);
    LsEscolhidos->setObjectName(QStringLiteral("LsEscolhidos"));
    g->addWidget(LsDisponiveis, 1, 0);
    g->addWidget(LsEscolhidos, 1, 2);
    auto *meio = new QVBoxLayout;
    BtAdicionar = botao(grupo, "BtAdicionar", QStringLiteral(">"));
    BtRemover = botao(grupo, "BtRemover", QStringLiteral("<"));
    meio->addStretch();
    meio->addWidget(BtAdicionar);
    meio->addWidget(BtRemover);
    meio->addStretch();
    g->addLayout(meio, 1, 1);
    auto *lado = new QVBoxLayout;
    BtSubir = botao(grupo, "BtSubir", QStringLiteral("Subir"));
    BtDesce = botao(grupo, "BtDesce", QStringLiteral("Descer"));
    lado->addStretch();
    lado->addWidget(BtSubir);
    lado->addWidget(BtDesce);
    lado->addStretch();
    g->addLayout(lado, 1, 3);
    BtLimpar = botao(grupo, "BtLimpar", QStringLiteral("Retonar para as configurações padrões"));
    g->addWidget(BtLimpar, 2, 0, 1, 4);
    raiz->addWidget(grupo);

    auto *modo = new QHBoxLayout;
    modo->addWidget(new QLabel(QStringLiteral("Modo da folha de impresão:"), this));
    CkRetrato = new QRadioButton(QStringLiteral("Retrato"), this);
    CkRetrato->setObjectName(QStringLiteral("CkRetrato"));
    CkPaisagem = new QRadioButton(QStringLiteral("Paisagem"), this);
    CkPaisagem->setObjectName(QStringLiteral("CkPaisagem"));
    modo->addWidget(CkRetrato);
    modo->addWidget(CkPaisagem);
    modo->addStretch();
    raiz->addLayout(modo);

    auto *fim = new QHBoxLayout;
    fim->addStretch();
    BtConfirmar = botao(this, "BtConfirmar", QStringLiteral("Confirmar"));
    BtVoltar = botao(this, "BtVoltar", QStringLiteral("Voltar"));
    fim->addWidget(BtConfirmar);
    fim->addWidget(BtVoltar);
    raiz->addLayout(fim);

    connect(BtAdicionar, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtAdicionarClick));
    connect(BtRemover, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtRemoverClick));
    connect(BtSubir, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtSubirClick));
    connect(BtDesce, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtDesceClick));
    connect(BtLimpar, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtLimparClick));
    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtConfirmarClick));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &TFConfig_Colunas::BtVoltarClick));
    resize(620, 460);
}

void TFConfig_Colunas::FormShow()
{
    carrega_colunas(false);
}

void TFConfig_Colunas::carrega_colunas(bool Padrao)
{
    LsDisponiveis->clear();
    LsEscolhidos->clear();
    // Without a frame there is no file name, so defaults are used.
    const QString arquivo = Frame ? Frame->Arquivo(QStringLiteral("_colunas.ini")) : QString();
    const bool doArquivo = !Padrao && !arquivo.isEmpty() && QFile::exists(arquivo);
    if (doArquivo) {
        // The file holds column labels (Rotulo), not field names, in the chosen order. Every other
        // column whose Tag is not -1 is offered as available, so a Tag -1 column is never shown in
        // either list.
        const QStringList escolhidos = leLinhas(arquivo);
        LsEscolhidos->addItems(escolhidos);
        for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista())
            if (c.Tag != -1 && !escolhidos.contains(c.Rotulo))
                LsDisponiveis->addItem(c.Rotulo);
        // The mode follows the frame's lsimpressao only when a saved file exists; the defaults
        // below always choose portrait.
        const bool retrato = Frame && Frame->lsimpressao.value(1).toLower() == QLatin1String("retrato");
        (retrato ? CkRetrato : CkPaisagem)->setChecked(true);
        return;
    }
    // By default Tag 1 columns are chosen, Tag 0 and 2 columns are available, and any other Tag
    // puts the column in neither list.
    for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista()) {
        if (c.Tag == 1)
            LsEscolhidos->addItem(c.Rotulo);
        else if (c.Tag == 0 || c.Tag == 2)
            LsDisponiveis->addItem(c.Rotulo);
    }
    CkRetrato->setChecked(true);
}

void TFConfig_Colunas::BtAdicionarClick() { moveEntrada(LsDisponiveis, LsEscolhidos); }

void TFConfig_Colunas::BtRemoverClick() { moveEntrada(LsEscolhidos, LsDisponiveis); }

void TFConfig_Colunas::BtSubirClick()
{
    const int i = LsEscolhidos->currentRow();
    // i is -1 with nothing selected and 0 at the top; in both cases there is nothing to move up.
    if (i <= 0)
        return;
    // Taking row i and inserting it at i - 1 swaps it with the entry above, and the selection
    // follows it.
    LsEscolhidos->insertItem(i - 1, LsEscolhidos->takeItem(i));
    LsEscolhidos->setCurrentRow(i - 1);
}

void TFConfig_Colunas::BtDesceClick()
{
    const int i = LsEscolhidos->currentRow();
    // Nothing to move when nothing is selected or the entry is already last.
    if (i < 0 || i >= LsEscolhidos->count() - 1)
        return;
    LsEscolhidos->insertItem(i + 1, LsEscolhidos->takeItem(i));
    LsEscolhidos->setCurrentRow(i + 1);
}

void TFConfig_Colunas::BtLimparClick() { carrega_colunas(true); }

void TFConfig_Colunas::BtConfirmarClick()
{
    // Both file names come from the frame, so nothing can be saved without one.
    if (!Frame)
        return;
    // The saved layout of the grid would bring the old columns back.
    QFile::remove(Frame->Arquivo(QStringLiteral("_tamanho.ini")));
    // The labels in list order, which is the order carrega_colunas reads back.
    QStringList escolhidos;
    for (int i = 0; i < LsEscolhidos->count(); ++i)
        escolhidos << LsEscolhidos->item(i)->text();
    const QString colunas = Frame->Arquivo(QStringLiteral("_colunas.ini"));
    // Only the second entry is read by Le_Dados and carrega_colunas; the first is left empty.
    Frame->lsimpressao = QStringList{QString(), CkRetrato->isChecked() ? QStringLiteral("retrato") : QStringLiteral("paisagem")};
    // The columns file is written first; if that fails the mode file is not touched.
    if (!gravaLinhas(colunas, escolhidos) || !gravaLinhas(Frame->Arquivo(QStringLiteral("_Impressao.ini")), Frame->lsimpressao))
    {
        ui::Messages::error(QStringLiteral("Não foi possível gravar a configuração das colunas em %1.").arg(colunas), this);
        return;
    }
    // Rebuilt as the frame builds it, with its usual widths.
    if (DmAgenda)
        Frame->Monta_Colunas();
    // The dialog only closes on success; after an error it stays open with the choices intact.
    accept();
}

void TFConfig_Colunas::BtVoltarClick() { reject(); }
