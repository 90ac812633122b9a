#include "patients/info/acesso_info.h"
#include "core/shell/principal.h"

Perfil_Info Perfil_Info::Logado()
{
    Perfil_Info p;
    if (!FPrincipal)
        return p;
    p.Cod = FPrincipal->Usuario_Cod;
    p.Administrador = FPrincipal->Usuario_Administrador;
    p.Medico = FPrincipal->Usuario_Descricao == QLatin1String("M");
    p.Acesso_Info = FPrincipal->Usuario_Acesso_Info_Adicional;
    p.Separar_Info = FPrincipal->Opcao_Separar_Info_Adicional;
    p.Somente_Leitura = FPrincipal->Somente_Leitura;
    return p;
}
