// One line per lookup, in the order the registry keeps them: fifteen queries
// under fourteen table names.
#include "app/combos.h"
#include "core/shell/principal.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "agenda/dmagenda.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmatestados.h"
#include "clinical/dmexames.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "printing/dmimpressao.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"

void Registra_Combos(TFPrincipal *p)
{
    // A null data module means no entry is registered at all; the query address is formed only
    // when the module exists, and the registration order follows these lines.
    auto registra = [p](const char *tabela, QObject *modulo, db::Query *query) {
        if (modulo)
            p->Adiciona_Combo(QString::fromLatin1(tabela), query);
    };
    registra("Pacientes", DmPacientes, DmPacientes ? &DmPacientes->Qy_Pacientes : nullptr);
    registra("Convenios", DmConvenios, DmConvenios ? &DmConvenios->Qy_Convenios : nullptr);
    registra("grupo_remedios", Dm_Grupos, Dm_Grupos ? &Dm_Grupos->Qy_Grupos : nullptr);
    registra("remedios", DmRemedios, DmRemedios ? &DmRemedios->Qy_Remedios : nullptr);
    registra("tratamentos", DmTratamentos, DmTratamentos ? &DmTratamentos->Qy_Tratamentos : nullptr);
    registra("atestados", DmAtestados, DmAtestados ? &DmAtestados->Qy_Textos : nullptr);
    registra("modelos_evolucoes", DmModelos_Evolucoes, DmModelos_Evolucoes ? &DmModelos_Evolucoes->Qy_modelos : nullptr);
    registra("exames", DmExames, DmExames ? &DmExames->Qy_Exames : nullptr);
    registra("Selecao_exames", DmSelecao_Exames, DmSelecao_Exames ? &DmSelecao_Exames->Qy_Selecoes : nullptr);
    registra("opcoes", DmOpcoes, DmOpcoes ? &DmOpcoes->Qy_Lista : nullptr);
    // "usuarios" is registered twice, first with the users query and then with the doctors query.
    registra("usuarios", DmUsuarios, DmUsuarios ? &DmUsuarios->Qy_Usuarios : nullptr);
    registra("usuarios", DmUsuarios, DmUsuarios ? &DmUsuarios->Qy_Medicos : nullptr);
    registra("modelos", dmImpressao, dmImpressao ? &dmImpressao->qy_modelos : nullptr);
    // DmAgenda supplies two queries, under the table names "agenda" and "formas_pagamento".
    registra("agenda", DmAgenda, DmAgenda ? &DmAgenda->Qy_Situacoes : nullptr);
    registra("formas_pagamento", DmAgenda, DmAgenda ? &DmAgenda->Qy_formas_pag : nullptr);
}
