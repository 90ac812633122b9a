/*
 * Runs the dialog that keeps the list of additional-information options: a description box with +
 * and - buttons, a grid over the data module's Qy_Lista, and Confirmar and Voltar. The + button
 * checks the description for blank and duplicate before Insere_Altera. The - button checks the row
 * is not in use and asks for a yes before SQL_Del on Trans_Opcoes. After each change, reabre
 * reloads the list and keeps the grid on the same row. Confirmar commits Trans_Opcoes and sets
 * Salvou, and every close passes through done, which rolls back quietly whatever is still pending.
 */
#include "patients/info/opcoes_info.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "patients/info/dminfo.h"
#include "platform/db/dberror.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include "platform/db/unitofwork.h"

// Cria_Forma_Unica is given this pointer, and the destructor clears it only when it still points
// to the dialog being destroyed.
TFOpcoes_Informacoes_Adicionais *FOpcoes_Informacoes_Adicionais = nullptr;

TFOpcoes_Informacoes_Adicionais *Cria_FOpcoes_Informacoes_Adicionais()
{
    return Cria_Forma_Unica(FOpcoes_Informacoes_Adicionais);
}

namespace {
// What the dialog held is gone with the failed transaction anyway.
void quietRollback(db::Transaction &t) { db::rollbackQuietly(t, "additional information options dropped"); }
} // namespace

TFOpcoes_Informacoes_Adicionais::TFOpcoes_Informacoes_Adicionais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOpcoes_Informacoes_Adicionais"));
    setWindowTitle(QStringLiteral("Cadastro de Informações Adicionais"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Descrição:"), this));
    auto *linha = new QHBoxLayout;
    EdDescricao = new QLineEdit(this);
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    Maiusculas(EdDescricao);
    linha->addWidget(EdDescricao, 1);
    // Builds each button; autoDefault is off so Enter in the description box presses none of them,
    // and tag 2 is set on every button but Voltar.
    auto botao = [this](const char *texto, const char *nome, bool tag2) {
        auto *b = new ui::BitBtn(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        if (tag2)
            ui::setTag(b, 2);
        return b;
    };
    btmais = botao("+", "btmais", true);
    btmenos = botao("-", "btmenos", true);
    linha->addWidget(btmais);
    linha->addWidget(btmenos);
    v->addLayout(linha);
    v->addWidget(new QLabel(QStringLiteral("Descrições existentes:"), this));
    Grid = new ui::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Without the data module the grid is left with no query bound.
    if (DmOpcoes_Info_Adicional)
        Grid->setQuery(&DmOpcoes_Info_Adicional->Qy_Lista);
    v->addWidget(Grid, 1);
    auto *baixo = new QHBoxLayout;
    auto *mais = new QLabel(QStringLiteral("<a href=\"#\">Mais Informações</a>"), this);
    mais->setObjectName(QStringLiteral("LbMais_Informacoes"));
    ui::setHint(mais, QStringLiteral("O que é?"));
    mais->setToolTip(QStringLiteral("O que é?"));
    connect(mais, &QLabel::linkActivated, this, ui::guarded([this] { Mais_Informacoes(); }));
    baixo->addWidget(mais);
    baixo->addStretch(1);
    btconfirmar = botao("Confirmar", "btconfirmar", true);
    btvoltar = botao("Voltar", "btvoltar", false);
    baixo->addWidget(btconfirmar);
    baixo->addWidget(btvoltar);
    v->addLayout(baixo);
    connect(btmais, &QPushButton::clicked, this, ui::guarded([this] { btmaisClick(); }));
    connect(btmenos, &QPushButton::clicked, this, ui::guarded([this] { btmenosClick(); }));
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded([this] { btconfirmarClick(); }));
    // Voltar rejects, which goes through done and so drops whatever is pending in Trans_Opcoes.
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    resize(420, 420);
}

TFOpcoes_Informacoes_Adicionais::~TFOpcoes_Informacoes_Adicionais()
{
    // Clears the global only when it is this dialog, so a newer instance held there is left alone.
    if (FOpcoes_Informacoes_Adicionais == this)
        FOpcoes_Informacoes_Adicionais = nullptr;
}

// Reopens the list and comes back to the row it was on, or row 1 when it was closed; e.g. on row
// 5, the query is reopened and setRecNo(5) puts the grid back there.
void TFOpcoes_Informacoes_Adicionais::reabre()
{
    db::Query &q = DmOpcoes_Info_Adicional->Qy_Lista;
    const int linha = q.active() ? q.recNo() : 1;
    q.close();
    TFUtil::Abre(&q);
    q.setRecNo(linha);
    Grid->reset();
}

void TFOpcoes_Informacoes_Adicionais::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Shows raised by the window system, such as a restore, skip the reset, so text being
        // typed and the row survive them.
        if (event->spontaneous())
            return;
        // Reset on each show, so the caller reads true only after Confirmar in this showing.
        Salvou = false;
        FUtil->Configura_Teclado_Form(this);
        FUtil->Carrega_Local_Config(this);
        reabre();
        FUtil->Limpa_Form(this);
        FUtil->Focus_Component(EdDescricao);
    });
}

void TFOpcoes_Informacoes_Adicionais::btmaisClick()
{
    const QString descricao = EdDescricao->text();
    // Alerta returns its condition, so the method stops when it is true; a description of spaces
    // only counts as empty, but the untrimmed text is what is checked and inserted.
    if (FUtil->Alerta(descricao.trimmed().isEmpty(), QStringLiteral("Você deve informar uma descrição primeiro."),
                      ui::MsgType::Information, EdDescricao))
        return;
    if (FUtil->Alerta(DmOpcoes_Info_Adicional->Existe_Descricao(descricao), QStringLiteral("Descrição já existente."),
                      ui::MsgType::Information, EdDescricao))
        return;
    DmOpcoes_Info_Adicional->Insere_Altera(false, false, false, -1, descricao);
    // Reopened so the new description shows in the grid.
    reabre();
    FUtil->Focus_Component(EdDescricao);
}

void TFOpcoes_Informacoes_Adicionais::btmenosClick()
{
    db::Query &q = DmOpcoes_Info_Adicional->Qy_Lista;
    // Nothing to delete on a closed or empty list.
    if (!q.active() || q.isEmpty())
        return;
    const int cod = q.field(QStringLiteral("COD")).asInteger();
    // A description linked to a patient cannot be deleted, and nothing is asked.
    if (FUtil->Alerta(DmOpcoes_Info_Adicional->Em_Uso(cod),
                      QStringLiteral("Você não pode excluir esta descriçao, pois a mesma está associada a um paciente."),
                      ui::MsgType::Information, nullptr))
        return;
    // Only an explicit "Sim" deletes.
    if (ui::Messages::show(QStringLiteral("Você realmente deseja excluir esta descrição?"), ui::MsgType::Warning,
                           ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;
    // The delete goes into Trans_Opcoes and stays pending until Confirmar.
    FUtil->SQL_Del(false, QStringLiteral("OPCOES_INFO_ADICIONAIS"), cod, nullptr, &DmOpcoes_Info_Adicional->Trans_Opcoes,
                   true, false);
    reabre();
}

void TFOpcoes_Informacoes_Adicionais::btconfirmarClick()
{
    try {
        // With no active transaction there is nothing to commit and the save still counts as done.
        if (DmOpcoes_Info_Adicional->Trans_Opcoes.active())
            DmOpcoes_Info_Adicional->Trans_Opcoes.commit();
    } catch (const std::exception &e) {
        // Nothing was kept: say so instead of a success.
        quietRollback(DmOpcoes_Info_Adicional->Trans_Opcoes);
        // A database error's own message is preferred over what().
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        ui::Messages::error(QStringLiteral("Não foi possível confirmar as informações adicionais: ") +
                                (dbe ? dbe->message() : QString::fromUtf8(e.what())),
                            this);
        // After the rollback the grid is reloaded so it shows the list as stored.
        reabre();
        return;
    }
    // Set before accept, whose done then rolls back a transaction with nothing left pending.
    Salvou = true;
    FUtil->Alerta(true, QStringLiteral("Informações adicionais confirmadas com sucesso."), ui::MsgType::Information, nullptr);
    accept();
}

void TFOpcoes_Informacoes_Adicionais::Mais_Informacoes()
{
    ui::Messages::information(QStringLiteral("Informações adicionais dos pacientes são telas, que o médico vai ter disponível, "
                                             "para anotar dados sobre o paciente, tal como doença, histórico, observações..."),
                              this);
}

void TFOpcoes_Informacoes_Adicionais::done(int r)
{
    // Each way out (accept, reject, Esc) ends here, so anything not committed by Confirmar is
    // discarded.
    quietRollback(DmOpcoes_Info_Adicional->Trans_Opcoes);
    QDialog::done(r);
}
