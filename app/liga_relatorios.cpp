/*
 * Wires the report menu commands and the patient list's mailing button. Each command builds its
 * report dialog, runs its FormShow step and shows it modally; the button is hooked only once the
 * patient frame has been made.
 */
#include "app/liga_relatorios.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "patients/frpacientes.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/switches.h"
#include "reports/relatorios/imp_relatorios.h"

void Liga_Relatorios(TFPrincipal *Principal)
{
    // Shared by all three commands: FormShow first, then the modal loop.
    auto mostra = [](TFImp_Base *f) {
        f->FormShow();
        Mostra_Modal(f);
    };
    Principal->Define_Comando(QStringLiteral("RelatriodeConsultas1"), [mostra] { mostra(Cria_FImp_Consultas()); });
    Principal->Define_Comando(QStringLiteral("ProcedimentosRealizados1"), [mostra] { mostra(Cria_FImp_Procedimentos()); });
    Principal->Define_Comando(QStringLiteral("PacientesdoMdico1"), [mostra] { mostra(Cria_FImp_Pacientes_Medico()); });
    // The patient list's button, once the list is made.
    Principal->Ao_Criar_Frame(QStringLiteral("FrPacientes"), [](QWidget *) {
        // With no frame or no button, nothing is connected.
        if (FrPacientes && FrPacientes->BtMala_Direta) {
            ui::BitBtn *b = FrPacientes->BtMala_Direta;
            QObject::connect(b, &QPushButton::clicked, b, ui::guarded([] { Imprime_Mala_Direta(); }));
            // Lifts the kOffNotWired switch from the button now that a click handler exists.
            ui::setOffFor(b, ui::kOffNotWired, false);
        }
    });
}
