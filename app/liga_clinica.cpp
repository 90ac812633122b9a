#include "app/liga_clinica.h"
#include "clinical/cad_exames.h"
#include "clinical/catalogues/grupos.h"
#include "clinical/catalogues/modelos_evolucoes.h"
#include "clinical/catalogues/remedios.h"
#include "clinical/catalogues/selecao_exames.h"
#include "clinical/catalogues/textos.h"
#include "clinical/catalogues/tratamentos.h"
#include "clinical/dmexames_selecao.h"
#include "clinical/document_dialogs/abre_documentos.h"
#include "clinical/frexames.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/paineis.h"
#include "core/shell/principal.h"
#include "printing/models/qrimpressao.h"
#include "patients/cad_pacientes.h"
#include "patients/dmpacientes.h"
#include "patients/frpacientes.h"
#include "patients/info/paginas_info.h"

namespace {

// A catalogue frame, made the first time it is shown.
template <typename T>
void hospeda(TFPrincipal *Principal, const QString &Nome, T *&Frame)
{
    Principal->Adiciona_Frame(
        Nome, [Principal, &Frame] { return Frame ? Frame : Frame = new T(Principal); },
        [&Frame] {
            if (Frame)
                Frame->Inicializa();
        });
}

} // namespace

void Liga_Clinica(TFPrincipal *Principal)
{
    // The exam sets' pending unit of work lives as long as the main window.
    if (!DmExames_Selecao)
        DmExames_Selecao = new TDmExames_Selecao(Principal);

    hospeda(Principal, QStringLiteral("FrExames"), FrExames);
    hospeda(Principal, QStringLiteral("FrGrupos"), FrGrupos);
    hospeda(Principal, QStringLiteral("FrRemedios"), FrRemedios);
    hospeda(Principal, QStringLiteral("FrTratamentos"), FrTratamentos);
    hospeda(Principal, QStringLiteral("FrTextos"), FrTextos);
    hospeda(Principal, QStringLiteral("FrModelos_Evolucoes"), FrModelos_Evolucoes);
    hospeda(Principal, QStringLiteral("FrSelecaoExames"), FrSelecaoExames);

    // The document dialogs pick their patient from the patient register.
    paineis::patientSearch = [] { return TDmPacientes::Busca_Pacientes(); };
    // The document dialogs the catalogue frames open, with no patient.
    TFrExames::Abre_Pedido_Exame = [] { Abre_Gerar_Exames(0); };
    TFrRemedios::Abre_Receita = [] { Abre_Gerar_Receita(0); };
    TFrTextos::Abre_Texto = [](int Cod_Atestado) { Abre_Gerar_Texto(0, Cod_Atestado); };
    // The catalogue frames that lead to another catalogue's frame.
    TFrRemedios::Abre_Grupos = [] {
        if (FPrincipal)
            FPrincipal->Grupos1Click();
    };
    TFrExames::Abre_Selecoes = [] {
        if (FPrincipal)
            FPrincipal->SelecaodeexamesClick();
    };

    // The patient list opens them on its current patient, the patient form on
    // its patient, with the hand-back into its tabs.
    TFrPacientes::Gera_Exame = [](int Cod_Paciente) { Abre_Gerar_Exames(Cod_Paciente); };
    TFrPacientes::Gera_Texto = [](int Cod_Paciente) { Abre_Gerar_Texto(Cod_Paciente); };
    TFrPacientes::Gera_Receita = [](int Cod_Paciente) { Abre_Gerar_Receita(Cod_Paciente); };
    // The form's entry stamp goes before the text, without that page's prompts.
    TFCad_Pacientes::Abre_Exames = [](TFCad_Pacientes *F) {
        Abre_Gerar_Exames(F->Codigo_Registro, F->Pcontrol,
                          [F](QPlainTextEdit *E) { F->Info->Carimbo_Copia(E, TPaginas_Info::Copia::Exames); });
    };
    TFCad_Pacientes::Abre_Texto = [](TFCad_Pacientes *F) { Abre_Gerar_Texto(F->Codigo_Registro); };
    TFCad_Pacientes::Abre_Receita = [](TFCad_Pacientes *F) {
        Abre_Gerar_Receita(F->Codigo_Registro, F->Pcontrol,
                           [F](QPlainTextEdit *E) { F->Info->Carimbo_Copia(E, TPaginas_Info::Copia::Receita); });
    };

    // "Imprimir" of the three dialogs: the renderer and its preview.
    documento::Entrega = [](const PrintRequest &L) { TQrImpressao::Visualiza(L); };
}
