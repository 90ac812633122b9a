/*
 * Wires the patients module into the main window. It creates the patients and health-plan frames
 * and registers each with a deferred Inicializa call, binds the two menu commands to modal
 * dialogs, and fills the static hooks that the patient form and frame call for printing and for
 * asking whether a Vorn configuration exists.
 */
#include "patients/liga_pacientes.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "patients/cad_pacientes.h"
#include "patients/corrigir_convenios.h"
#include "patients/frconvenios.h"
#include "patients/evolucao/imp_evolucao.h"
#include "patients/fotos/configuracao_placa.h"
#include "patients/frpacientes.h"

void Liga_Pacientes(TFPrincipal *Principal)
{
    FrPacientes = new TFrPacientes(Principal);
    Principal->Adiciona_Frame(FrPacientes, [] { FrPacientes->Inicializa(); });
    FrConvenios = new TFrConvenios(Principal);
    Principal->Adiciona_Frame(FrConvenios, [] { FrConvenios->Inicializa(); });
    Principal->Define_Comando(QStringLiteral("CorrigirCadastrodeConvnios1"),
                              [] { Mostra_Modal(Cria_FCorrigir_Convenios()); });
    Principal->Define_Comando(QStringLiteral("ConfigurarWebcamPlacadeCaptura1"),
                              [] { Mostra_Modal(Cria_FConfiguracao_Placa()); });
    TFCad_Pacientes::Abre_Impressao = [](TFCad_Pacientes *Form) { Imprime_Ficha(QStringLiteral("FCAD_PACIENTES"), Form); };
    TFrPacientes::Imprime_Ficha = [] { ::Imprime_Ficha(QStringLiteral("FRPACIENTES"), nullptr); };
    // Captures Principal and reads its list on every call, so a configuration loaded later counts.
    TFCad_Pacientes::Vorn_Configurado = [Principal] { return !Principal->LsConfig_Vorn.isEmpty(); };
}
