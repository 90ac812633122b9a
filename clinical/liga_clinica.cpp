/*
 * Connects the clinical module to the main window. It creates the shared exam-selection data
 * module owned by that window when none exists yet, and points the exam dialog's Vorn check at the
 * window's configuration. It builds seven catalogue list frames, each handed to the window with a
 * callback that initializes it. Last, it sets the hooks through which the catalogue frames open
 * their document dialogs with no patient.
 */
#include "clinical/liga_clinica.h"
#include "clinical/cad_exames.h"
#include "clinical/catalogues/grupos.h"
#include "clinical/catalogues/modelos_evolucoes.h"
#include "clinical/catalogues/remedios.h"
#include "clinical/catalogues/selecao_exames.h"
#include "clinical/catalogues/textos.h"
#include "clinical/catalogues/tratamentos.h"
#include "clinical/dmexames_selecao.h"
#include "clinical/documents/abre_documentos.h"
#include "clinical/frexames.h"
#include "core/shell/principal.h"

void Liga_Clinica(TFPrincipal *Principal)
{
    // The exam sets' pending unit of work lives as long as the main window.
    if (!DmExames_Selecao)
        DmExames_Selecao = new TDmExames_Selecao(Principal);

    // The lambda reads LsConfig_Vorn at each call, so later changes to the configuration are seen.
    TFCad_Exames::Vorn_Configurado = [Principal] { return !Principal->LsConfig_Vorn.isEmpty(); };

    auto hospeda = [Principal](TFrLista *frame) { Principal->Adiciona_Frame(frame, [frame] { frame->Inicializa(); }); };
    hospeda(FrExames = new TFrExames(Principal));
    hospeda(FrGrupos = new TFrGrupos(Principal));
    hospeda(FrRemedios = new TFrRemedios(Principal));
    hospeda(FrTratamentos = new TFrTratamentos(Principal));
    hospeda(FrTextos = new TFrTextos(Principal));
    hospeda(FrModelos_Evolucoes = new TFrModelos_Evolucoes(Principal));
    hospeda(FrSelecaoExames = new TFrSelecaoExames(Principal));

    // The document dialogs the catalogue frames open, with no patient.
    TFrExames::Abre_Pedido_Exame = [] { Abre_Gerar_Exames(0); };
    TFrRemedios::Abre_Receita = [] { Abre_Gerar_Receita(0); };
    TFrTextos::Abre_Texto = [](int Cod_Atestado) { Abre_Gerar_Texto(0, Cod_Atestado); };
}
