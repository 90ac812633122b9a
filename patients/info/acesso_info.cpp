#include "patients/info/acesso_info.h"
#include "core/session/sessao.h"

Perfil_Info Perfil_Info::Logado()
{
    const Session &s = session();
    Perfil_Info p;
    p.Cod = s.Usuario_Logado.Cod;
    p.Administrador = s.Usuario_Logado.Administrador;
    p.Medico = s.Usuario_Logado.medico();
    p.Acesso_Info = s.Usuario_Logado.Acesso_Info_Adicional;
    p.Separar_Info = s.Opcao_Separar_Info_Adicional;
    return p;
}
