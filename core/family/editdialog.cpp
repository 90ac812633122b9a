/*
 * Drives the family's insert and alter dialog. Carrega_Campos stores the mode and key, fills the
 * fields and Registro_Carregado from the stored row, and binds Campos to them. The show event
 * prepares the form and clears it for an insert that asked to be cleared. Confirma validates,
 * then, when the member names a unique name, holds and checks it on the writer's transaction
 * before calling Grava and then Depois_De_Gravar. A refusal from elsewhere is shown by
 * Mostra_Recusa; any other error is rethrown once the hold is released.
 */
#include "core/family/editdialog.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/registeronce.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

void Maiusculas(QLineEdit *Edit)
{
    // Runs only on textEdited, which setText does not emit, so the setText here never loops back
    // into it. The cursor is put back because setText moves it to the end. Typing "ab" gives "AB"
    // with the cursor still after the B.
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, ui::guarded([Edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = Edit->cursorPosition();
        Edit->setText(upper);
        Edit->setCursorPosition(pos);
    }));
}

TFCad_Base::TFCad_Base(QWidget *parent) : QDialog(parent)
{
    m_layout = new QVBoxLayout(this);
    Area_Campos = new QWidget(this);
    m_layout->addWidget(Area_Campos, 1);
    Barra_Botoes = new QHBoxLayout;
    Barra_Botoes->addStretch(1);
    btconfirmar = new ui::BitBtn(this);
    btconfirmar->setObjectName(QStringLiteral("btconfirmar"));
    ui::setTag(btconfirmar, 2);
    ui::setHint(btconfirmar, QStringLiteral("Confirma dados informados."));
    btconfirmar->setToolTip(QStringLiteral("Confirma dados informados."));
    btconfirmar->setAutoDefault(false);
    btvoltar = new ui::BitBtn(QStringLiteral("Voltar"), this);
    btvoltar->setObjectName(QStringLiteral("btvoltar"));
    ui::setHint(btvoltar, QStringLiteral("Voltar"));
    btvoltar->setToolTip(QStringLiteral("Voltar"));
    btvoltar->setAutoDefault(false);
    Barra_Botoes->addWidget(btconfirmar);
    Barra_Botoes->addWidget(btvoltar);
    m_layout->addLayout(Barra_Botoes);
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded([this] { Confirma(); }));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFCad_Base::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                const QString &Caption)
{
    Externo = Externo_;
    Limpar_Ao_Mostrar = Limpar_Ao_Mostrar_;
    Inserindo = Inserindo_;
    Codigo_Registro = Codigo_Registro_;
    btconfirmar->setText(Caption);
    // The copy is reset empty first, so with no key or a row not found it stays empty.
    // Preenche_Campos still runs on whatever the query returned.
    Registro_Carregado = db::LoadedRow(Tabela(), {});
    if (Codigo_Registro > 0) {
        db::Query *registro = FUtil->SQL_Open_Registro(Tabela(), Codigo_Registro, &DmDB->Trans);
        Preenche_Campos(*registro);
        if (!registro->isEmpty())
            Registro_Carregado.loadFrom(*registro);
    }
    Campos.bindForm(Area_Campos, &Registro_Carregado);
    Campos.formShown();
}

void TFCad_Base::Mostra_Recusa(const db::ChangedElsewhere &Recusa)
{
    // What is stored now, read again, fills the fields.
    Campos.tellFormRefusal(Assunto(), this, [&] {
        // Returns true only once the fields were refilled from a stored row; a deleted row, no key
        // or a row not found gives false.
        if (Recusa.deleted() || Codigo_Registro <= 0)
            return false;
        db::Query *registro = FUtil->SQL_Open_Registro(Tabela(), Codigo_Registro, &DmDB->Trans);
        if (registro->isEmpty())
            return false;
        Preenche_Campos(*registro);
        return true;
    });
}

void TFCad_Base::Limpa_Campos()
{
    FUtil->Limpa_Form(this);
    // Defaults come after Limpa_Form so that it does not wipe them.
    Valores_Padrao();
    Codigo_Registro = -1;
    // A cleared dialog is a new record: nothing of the last one is loaded.
    Registro_Carregado = db::LoadedRow(Tabela(), {});
    if (QWidget *w = Primeiro_Campo())
        FUtil->Focus_Component(w);
}

void TFCad_Base::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Show events from the window system, such as a restore, leave the fields alone; only a
        // show by the program prepares the form and may clear it.
        if (event->spontaneous())
            return;
        Prepara_Exibicao();
        FUtil->Carrega_Local_Config(this);
        FUtil->Configura_Teclado_Form(this);
        Salvou = false;
        if (Inserindo && Limpar_Ao_Mostrar)
            Limpa_Campos();
        if (QWidget *w = Primeiro_Campo())
            FUtil->Focus_Component(w);
    });
}

db::Transaction &TFCad_Base::Transacao_Gravacao() const { return DmDB->Trans_Up; }

void TFCad_Base::Confirma()
{
    if (!btconfirmar->isEnabled() || !Valida())
        return;
    const bool inserindo = Inserindo;
    // A name the table keeps unique is held in the writer's transaction and
    // checked there: the writer's commit ends the hold. When nothing is
    // written the hold is let go at once, and nothing else: a unit of work
    // already pending (a dialog's child rows) goes back only to where it
    // stood, one started here goes back whole.
    const Nome_Unico unico = Nome_Registrado();
    db::Transaction &tr = Transacao_Gravacao();
    // Records whether the writer's transaction was active before this confirm. If it was, a
    // savepoint rollback lets the hold go and keeps the pending work; if not, the transaction
    // started here is rolled back whole.
    const bool emCurso = tr.active();
    const void *retida = nullptr;
    const QString ponto = QStringLiteral("NOME_UNICO");
    // Acts only while the hold's transaction handle is still the active one; clearing retida first
    // turns later calls into no-ops. A failed savepoint rollback is logged and becomes a whole
    // rollback.
    auto solta = [&] {
        if (!retida || !tr.active() || tr.handle() != retida)
            return;
        retida = nullptr;
        if (!emCurso) {
            db::rollbackQuietly(tr, "a name's hold let go");
            return;
        }
        try {
            tr.defaultDatabase()->executeImmediate(QStringLiteral("rollback to savepoint ") + ponto, &tr);
        } catch (const db::DbError &e) {
            qWarning("%s", qPrintable(e.logText()));
            db::rollbackQuietly(tr, "a name's hold not let go alone");
        }
    };
    // Salvou only once the writer has succeeded; its errors go on to the
    // application's handler and leave the dialog as it was.
    int codigo = Gravacao_Falhou;
    try {
        if (unico.Campo) {
            tr.start();
            if (emCurso)
                tr.defaultDatabase()->executeImmediate(QStringLiteral("savepoint ") + ponto, &tr);
            retida = tr.handle();
            db::holdOnce(tr, Tabela().toUpper(), unico.Campo->text(),
                         QStringLiteral("Este nome está sendo cadastrado em outro computador; nada foi gravado. "
                                        "Tente novamente."));
            // Codigo_Registro keeps an alteration from finding its own record. On a duplicate the
            // hold goes, the alert points at the name field, and Grava never runs.
            if (FUtil->SQL_Check_Campo_Duplicado(Tabela(), {unico.Coluna}, {unico.Campo->text()}, Codigo_Registro, &tr)) {
                solta();
                FUtil->Alerta(true, QStringLiteral("Nome já existente."), ui::MsgType::Information, unico.Campo);
                return;
            }
        }
        codigo = Grava();
    } catch (const db::ChangedElsewhere &recusa) {
        solta();
        Mostra_Recusa(recusa);
        return;
    } catch (...) {
        solta();
        throw;
    }
    // Grava has already shown why it failed; only the hold is released, and Salvou is left as it
    // was.
    if (codigo == Gravacao_Falhou) {
        solta();
        return;
    }
    Codigo_Registro = codigo;
    Salvou = true;
    // What was written is what the fields show of the record now.
    Campos.formShown();
    Depois_De_Gravar(inserindo);
}

// With Externo false, an insert shows the message and clears the dialog for the next record while
// it stays open; with Externo true it closes. An alteration closes in every case.
void TFCad_Base::Depois_De_Gravar(bool Inseriu)
{
    if (Inseriu) {
        ui::Messages::information(QStringLiteral("Cadastrado efetuado com sucesso."), this);
        if (Externo)
            accept();
        else
            Limpa_Campos();
    } else {
        accept();
    }
}
