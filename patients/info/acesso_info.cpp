/*
 * Answers each clinical-page access question from the session's logged user and its read-only
 * flag; every answer except the message and textsDoctor requires sees(), so losing the
 * additional-information right closes all of them at once.
 */
#include "patients/info/acesso_info.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"

namespace info_access {

bool sees()
{
    const LoggedUser &u = session().Usuario_Logado;
    return u.Administrador || u.Acesso_Info_Adicional;
}

bool writes()
{
    const LoggedUser &u = session().Usuario_Logado;
    return sees() && !session().Somente_Leitura && (u.Administrador || u.medico());
}

bool editsHistory() { return sees() && !session().Somente_Leitura && session().Usuario_Logado.Administrador; }

bool saves() { return sees() && !session().Somente_Leitura; }

bool stillSees()
{
    // Refreshes the logged user's rights from his row, so the sees() that follows reads the
    // refreshed values.
    direitos::Rele_Usuario();
    return sees();
}

QString Mensagem_Paginas_Retiradas()
{
    return QStringLiteral("Você não possui mais acesso às informações clínicas: o seu acesso foi retirado em outro "
                          "computador. O que foi digitado nelas não foi gravado.");
}

int textsDoctor() { return session().Opcao_Separar_Info_Adicional ? session().Usuario_Logado.Cod : -1; }

} // namespace info_access
