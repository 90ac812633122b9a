/*
 * Wires the patient side into the main window. It sets the deletion hook and hosts the patient and
 * insurance frames, which are made on first show. It creates the data modules of the clinical
 * pages, owned by the main window, and binds the commands and hooks that open the patient dialogs
 * and run the patient chores.
 */
#include "app/liga_pacientes.h"
#include "agenda/gravacao_agenda.h"
#include "core/family/editdialog.h"
#include "core/session/sessao.h"
#include "core/shell/principal.h"
#include "patients/cad_pacientes.h"
#include "patients/corrigir_convenios.h"
#include "patients/frconvenios.h"
#include "patients/evolucao/imp_evolucao.h"
#include "patients/fotos/configuracao_placa.h"
#include "patients/fotos/pendentes.h"
#include "core/shell/dmdb.h"
#include "patients/frpacientes.h"
#include "patients/info/dminfo.h"
#include "patients/info/opcoes_info.h"
#include "patients/procedimentos/aniversariantes.h"
#include "patients/valores/dmlaboratoriais.h"
#include "patients/valores/laboratoriais.h"

// On deletion, the patient list releases the patient's bookings inside the transaction the frame
// passes in, so both commit or fail together.
void Liga_Exclusao_Paciente()
{
    TFrPacientes::Libera_Consultas = [](db::Transaction &Trans, int Cod_Paciente) {
        agenda::releasePatient(Trans, Cod_Paciente);
    };
}

void Liga_Pacientes(TFPrincipal *Principal)
{
    // Set first, so the deletion callback exists before the patient frame can be made.
    Liga_Exclusao_Paciente();
    // Each frame is made the first time it is shown.
    Principal->Adiciona_Frame(
        QStringLiteral("FrPacientes"), [Principal] { return FrPacientes ? FrPacientes : FrPacientes = new TFrPacientes(Principal); },
        [] { FrPacientes->Inicializa(); });
    Principal->Adiciona_Frame(
        QStringLiteral("FrConvenios"), [Principal] { return FrConvenios ? FrConvenios : FrConvenios = new TFrConvenios(Principal); },
        [] { FrConvenios->Inicializa(); });
    Principal->Define_Comando(QStringLiteral("CorrigirCadastrodeConvnios1"),
                              [] { Mostra_Modal(Cria_FCorrigir_Convenios()); });
    // The data modules of the clinical pages live as long as the main window.
    if (!DmOpcoes_Info_Adicional)
        DmOpcoes_Info_Adicional = new TDmOpcoes_Info_Adicional(Principal);
    if (!DmInformacoes_Adicionais)
        DmInformacoes_Adicionais = new TDmInformacoes_Adicionais(Principal);
    if (!DmLaboratoriais)
        DmLaboratoriais = new TDmLaboratoriais(Principal);
    if (!DmFisicos)
        DmFisicos = new TDmFisicos(Principal);
    Principal->Define_Comando(QStringLiteral("InformaesAdicionais1"),
                              [] { Mostra_Modal(Cria_FOpcoes_Informacoes_Adicionais()); });
    Principal->Define_Comando(QStringLiteral("ExamesLaboratoriais1"), [] { Mostra_Modal(Cria_FLaboratoriais()); });
    Principal->hooks.showBirthdays = [] { Mostra_Aniversariantes(); };
    // Orphan photo files are removed against the shared database.
    Principal->hooks.removeOrphanFiles = [] { pendentes::Remove_Orfaos(DmDB->Db); };
    Principal->Define_Comando(QStringLiteral("ConfigurarWebcamPlacadeCaptura1"),
                              [] { Mostra_Modal(Cria_FConfiguracao_Placa()); });
    // The two print entries differ only in the form name passed; the list passes no form.
    TFCad_Pacientes::Abre_Impressao = [](TFCad_Pacientes *Form) { Imprime_Ficha(QStringLiteral("FCAD_PACIENTES"), Form); };
    TFrPacientes::Imprime_Ficha = [] { ::Imprime_Ficha(QStringLiteral("FRPACIENTES"), nullptr); };
    // Whether the Vorn link is configured, for every screen that offers it.
    session().Vorn_Configurado = [Principal] { return !Principal->LsConfig_Vorn.isEmpty(); };
}
