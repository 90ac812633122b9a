/*
 * Prepares printing at start-up. It installs the font aliases and registers the preview's default
 * export filters. It points the placeholder source at the patient register, gives the model
 * designer the session's data folder and binds the designer command.
 */
#include "app/liga_documentos.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "patients/dmpacientes.h"
#include "printing/designer/config_modelos.h"
#include "printing/models/campos_impressao.h"
#include "printing/preview/visualizacao.h"
#include "platform/report/output.h"

void Liga_Documentos(TFPrincipal *Principal)
{
    report::installFontAliases();
    TFVisualizacao::Registra_Filtros(TFVisualizacao::Filtros_Padrao());
    // The print models' placeholders come from the patient register.
    placeholderSource() = {[](std::optional<int> Cod) { return DmPacientes->patientPlaceholders(Cod); },
                           [](std::optional<int> Cod) { return DmPacientes->doctorPlaceholders(Cod); }};

    // The folder is read from the session on each call, not captured now.
    TFConfig_Modelos_Impressao::Pasta_Dados = [] { return session().Pasta_Dados(); };
    Principal->Define_Comando(QStringLiteral("ConfigurarModelosdeImpresso1"), [] { Abre_Designer_Modelos(); });
}
