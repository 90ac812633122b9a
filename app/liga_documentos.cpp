#include "app/liga_documentos.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "patients/dmpacientes.h"
#include "printing/designer/config_modelos.h"
#include "printing/models/qrimpressao.h"
#include "printing/preview/visualizacao.h"
#include "platform/report/output.h"

void Liga_Documentos(TFPrincipal *Principal)
{
    report::installFontAliases();
    TFVisualizacao::Registra_Filtros(TFVisualizacao::Filtros_Padrao());
    TQrImpressao *qr = Qr_Impressao();
    qr->Qy_Paciente = &DmPacientes->qy_imp_modelo;
    qr->Qy_Medico = &DmPacientes->qy_imp_modelo1;

    TFConfig_Modelos_Impressao::Pasta_Dados = [Principal] { return Principal->Pasta_Dados(); };
    Principal->Define_Comando(QStringLiteral("ConfigurarModelosdeImpresso1"), [] { Abre_Designer_Modelos(); });
}
