// Salvora: front desk and clinical paperwork of a medical practice.
#include "app/combos.h"
#include "app/splash.h"
#include "core/shell/application.h"
#include "core/shell/dmdb.h"
#include "core/services/backup.h"
#include "core/recados/dmlembretes.h"
#include "core/users/dmlogs.h"
#include "core/shell/espera.h"
#include "core/futil/futil.h"
#include "core/recados/lembretes_principal.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/recados/recado_principal.h"
#include "platform/ui/messages.h"
#include "core/users/login_telas.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "core/services/email_lembretes.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "agenda/booking/cad_consultas.h"
#include "core/shell/sinais.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "agenda/liga_agenda.h"
#include "agenda/impressao/liga_impressao_agenda.h"
#include "clinical/cad_exames.h"
#include "clinical/dm_grupos.h"
#include "clinical/frexames.h"
#include "clinical/dmexames.h"
#include "clinical/liga_clinica.h"
#include "clinical/dmatestados.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "documents/dmimpressao.h"
#include "documents/receipts/dmrecibos.h"
#include "documents/receipts/frrecibos.h"
#include "documents/receipts/recibo_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "documents/liga_documentos.h"
#include "documents/relatorios/imp_relatorios.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include "patients/liga_pacientes.h"
#include <QList>
#include <QPlainTextEdit>
#include <QObject>
#include <exception>

namespace {

// Every singleton in its order of creation; destroyed in reverse order.
QList<QObject *> criados;

template <typename T>
T *cria(T *&instancia)
{
    instancia = new T(nullptr);
    criados.append(instancia);
    return instancia;
}

void destroiTodos()
{
    while (!criados.isEmpty())
        delete criados.takeLast();
}

// Screens and services built elsewhere, given to the main window as they exist.
void ligaTelas(TFPrincipal *principal)
{
    // Log-in, first user, "Usuários" and "Log" frames, settings and password.
    Liga_Telas_Usuarios(principal);
    // The lookups of every subsystem, in their order.
    Registra_Combos(principal);
    // Unread-message count and window, "Escrever Recado", "Recados" frame.
    Liga_Lembretes(principal);
    // Daily note: F2, the log-in marker, following the agenda's day.
    Liga_Recado(principal);
    // The Vorn link, connected at start-up when "config_vorn.ini" exists.
    Liga_Vorn(principal);
    // "Pacientes" and "Convênios" frames, the patient form, the plan merge tool.
    Liga_Pacientes(principal);
    // Documents: who prints, the placeholder queries, the preview's exports.
    Liga_Documentos(principal);
    principal->hooks.sendDailyReminders = [principal] {
        TEmail_Lembretes email(&DmDB->Trans, &DmDB->Trans_Up);
        email.Pasta_Programa = startup::Pasta_Programa();
        email.Somente_Leitura = principal->Somente_Leitura;
        email.Mostra_Corpo = [principal](const QString &corpo) { principal->MeEmail->setPlainText(corpo); };
        email.Envia_Lembretes_Do_Dia();
    };

    // "Recibos": the receipts frame, its dialog and printouts.
    Liga_Recibos(principal);
    // The day view, shown after every log-in.
    Liga_Agenda(principal);
    // The booking dialog behind the day view's "Novo", "Abrir" and "Tranferir".
    Liga_Consultas(principal);
    // Its "Recibo": the receipt of the selected appointment.
    Liga_Recibo_Agenda(FrAgenda);
    // Its printouts, column choice, consent term and spreadsheet export.
    Liga_Impressao_Agenda(FrAgenda);
    // "Relatórios" and the patient list's mailing labels.
    Liga_Relatorios(principal);

    // The clinical catalogues' frames and the document dialogs.
    Liga_Clinica(principal);

    auto backup = [principal] {
        Comando_Backup c;
        c.Util = FUtil;
        c.Banco = &DmDB->Db;
        c.Pasta_Dados = principal->Pasta_Dados();
        c.Administrador = principal->Usuario_Administrador;
        c.Mostra_Espera = [] { TFWait::Mostra(); };
        c.Fecha_Espera = [] { TFWait::Fecha(); };
        c.Recarrega = [principal] {
            principal->Carrega_Querys();
            principal->resize(principal->size());
            principal->btagendaClick();
        };
        return c;
    };
    principal->Define_Comando(QStringLiteral("FazerCpiadeSegurana1"), [backup] { FazerCopiaDeSeguranca(backup()); });
    principal->Define_Comando(QStringLiteral("RestaurarCpiadeSegurana1"), [backup] { RestaurarCopiaDeSeguranca(backup()); });
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);

    auto *splash = new TFSplash;
    splash->show();
    TApplication::processEvents();

    TApplication::setApplicationName(QStringLiteral("Salvora"));
    // Qt's own dialogs in Portuguese.
    ui::installPortugueseTranslations();
    startup::Define_Pasta_Programa(TApplication::applicationDirPath());

    int codigo = 1;
    try {
        cria(DmDB);
        cria(DmVorn);
        cria(DmUsuarios);
        cria(DmPacientes);
        cria(Dm_Grupos);
        cria(DmRemedios);
        cria(DmExames);
        cria(DmLembretes);
        cria(DmAtestados);
        cria(DmAgenda);
        cria(DmSelecao_Exames);
        cria(dmImpressao);
        cria(DmRecibos);
        cria(DmOpcoes_Agenda);
        cria(DmOpcoes);
        cria(DmRecados_Usuarios);
        cria(DmConvenios);
        cria(DmTratamentos);
        cria(DmModelos_Evolucoes);
        cria(DmLogs);
        cria(FPrincipal);
        FPrincipal->Splash = splash;
        ligaTelas(FPrincipal);

        if (FPrincipal->FormCreate() && !startup::Encerramento_Pedido()) {
            Liga_Sinais_Encerramento(FPrincipal);
            FPrincipal->show();
            codigo = app.exec();
        } else {
            codigo = startup::Codigo_Encerramento();
        }
    } catch (...) {
        TApplication::Trata_Erro(std::current_exception());
    }
    delete splash;
    // The utility service was made by the main window's creation, after the
    // data modules: it goes before them, with its queries.
    delete FUtil;
    FUtil = nullptr;
    destroiTodos();
    return codigo;
}
