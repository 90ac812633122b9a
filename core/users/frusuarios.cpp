/*
 * Lists the practice's users on the TFrLista frame and supplies its hooks: the list query, a name
 * filter, the users dialog, the checks that refuse a delete, and the deletion of a user's
 * dependent rows ahead of the user row itself. F11 in the grid lets a doctor mark the selected
 * user as logged out.
 */
#include "core/users/frusuarios.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "core/users/cad_usuarios.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QKeyEvent>
#include <QLineEdit>

TFrUsuarios *FrUsuarios = nullptr;

TFrUsuarios::TFrUsuarios(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrUsuarios"));
    ui::setHint(this, QStringLiteral("Usuários"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
}

db::Query *TFrUsuarios::Query_Lista() const { return &DmUsuarios->Qy_Lista; }

// The name matches anywhere in the text and travels as a bound parameter; an empty name becomes
// "%%" and lists every user with a key above 0.
TFrLista::Filtro TFrUsuarios::Monta_Filtro()
{
    // The seed rows (key 0 and below) never show.
    return {QStringLiteral("where cod_usuario >0  and nome like :BUSCA_NOME"),
            {{QStringLiteral("BUSCA_NOME"), QStringLiteral("%") + EdNome->text() + QStringLiteral("%")}}};
}

TFCad_Base *TFrUsuarios::Dialogo() { return Cria_FCad_usuarios(); }

// True refuses the delete. The logged-in user cannot be deleted, and neither can any user when no
// other real user holds the administrator right.
bool TFrUsuarios::Recusa_Exclusao(int Codigo)
{
    if (FUtil->Alerta(Codigo == session().Usuario_Logado.Cod,
                      QStringLiteral("Você não pode excluir este usuário. Este usuário está logado no momento."),
                      ui::MsgType::Information, nullptr))
        return true;
    if (!DmUsuarios->existe_administrador(Codigo)) {
        ui::Messages::show(QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador."),
                           ui::MsgType::Custom, ui::BtnOk, window());
        return true;
    }
    return false;
}

// Returning false stops the delete before anything is written: first the user must confirm, then
// hold the administrator right.
bool TFrUsuarios::Exclui_Dependentes(int Codigo)
{
    if (!ui::Messages::confirm(
            QStringLiteral("Esta operação excluirá o usuário, sua agenda e seus pacientes. Você realmente deseja continuar?"),
            window()))
        return false;
    // The right as the user's row says now, where the delete writes.
    if (!direitos::Vigente(QStringLiteral("ADMINISTRADOR"))) {
        ui::Messages::information(direitos::Mensagem_Sem_Acesso(), window());
        return false;
    }
    // Pending on Trans_Up: the user row's delete commits the whole unit; a
    // refused step has already rolled it back and been shown.
    return DmUsuarios->Exclui_Dependentes_Usuario(Codigo);
}

void TFrUsuarios::Marca_Deslogado()
{
    // Nothing happens on an empty list, when the logged user is not a doctor, or in read-only
    // mode, where nothing is written.
    if (!Tem_Registros() || !session().Usuario_Logado.medico() ||
        session().Somente_Leitura)
        return;
    DmUsuarios->Altera_Logado(Codigo_Atual(), false);
}

bool TFrUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        // F11 is consumed here only in the grid; every other event goes on to TFrLista.
        if (watched == grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F11) {
            Marca_Deslogado();
            return true;
        }
        return TFrLista::eventFilter(watched, event);
    });
}
