/*
 * Lets the logged user change his own password in a dialog of three masked boxes. Each
 * non-spontaneous show clears the form, sets up its keyboard handling and focuses the
 * current-password box. Confirmar runs its checks in a fixed order and stops at the first that
 * fails, leaving the dialog open; only then does it store the new password through DmUsuarios.
 */
#include "core/users/trocar_senha.h"
#include "core/session/sessao.h"
#include "core/family/forma_unica.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TFTrocar_Senha *FTrocar_Senha = nullptr;

TFTrocar_Senha *Cria_FTrocar_Senha()
{
    return Cria_Forma_Unica(FTrocar_Senha);
}

TFTrocar_Senha::TFTrocar_Senha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTrocar_Senha"));
    setWindowTitle(QStringLiteral("Trocar Senha"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto senha = [this, form](const char *nome, const QString &rotulo) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        TFUtil::Configura_Caixa_Senha(e);
        form->addRow(rotulo, e);
        return e;
    };
    EdAtual = senha("EdAtual", QStringLiteral("Atual:"));
    EdNova = senha("EdNova", QStringLiteral("Nova:"));
    EdConfirma = senha("EdConfirma", QStringLiteral("Confirma:"));
    layout->addLayout(form);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btconfirmar = new ui::BitBtn(QStringLiteral("Confirmar"), this);
    btconfirmar->setObjectName(QStringLiteral("btconfirmar"));
    btconfirmar->setAutoDefault(false);
    btvoltar = new ui::BitBtn(QStringLiteral("Voltar"), this);
    btvoltar->setObjectName(QStringLiteral("btvoltar"));
    btvoltar->setAutoDefault(false);
    botoes->addWidget(btconfirmar);
    botoes->addWidget(btvoltar);
    layout->addLayout(botoes);
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFTrocar_Senha::btconfirmarClick));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFTrocar_Senha::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // A spontaneous show, such as restoring the window, keeps what was typed.
        if (event->spontaneous())
            return;
        FUtil->Limpa_Form(this);
        FUtil->Configura_Teclado_Form(this);
        FUtil->Focus_Component(EdAtual);
    });
}

void TFTrocar_Senha::btconfirmarClick()
{
    // The user is read from the session at click time, so the check and the change apply to
    // whoever is logged in then.
    const int usuario = session().Usuario_Logado.Cod;
    // Order matters: with a wrong current password and a mismatched confirmation, only "Senha
    // atual incorreta" appears, and focus goes to the current box.
    if (FUtil->Senha_Longa(EdAtual->text(), EdAtual))
        return;
    if (FUtil->Alerta(!DmUsuarios->Confere_Senha(usuario, EdAtual->text()), QStringLiteral("Senha atual incorreta"),
                      ui::MsgType::Information, EdAtual))
        return;
    if (FUtil->Senha_Longa(EdNova->text(), EdNova))
        return;
    // Plain string comparison, so two empty boxes pass this check.
    if (FUtil->Alerta(EdNova->text() != EdConfirma->text(), QStringLiteral("Confirmação de senha incorreta."),
                      ui::MsgType::Information, EdConfirma))
        return;
    // Stored only after every check passed; the success message comes before the dialog closes.
    DmUsuarios->Altera_Senha(usuario, EdNova->text());
    ui::Messages::information(QStringLiteral("Senha alterada com sucesso."), this);
    accept();
}
