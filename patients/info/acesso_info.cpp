#include "patients/info/acesso_info.h"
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

int textsDoctor() { return session().Opcao_Separar_Info_Adicional ? session().Usuario_Logado.Cod : -1; }

} // namespace info_access
