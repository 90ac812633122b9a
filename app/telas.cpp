#include "app/telas.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmatestados.h"
#include "clinical/dmexames.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "core/recados/dmlembretes.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "printing/dmimpressao.h"
#include "reports/receipts/dmrecibos.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "app/liga_consultas.h"
#include "agenda/dayview/fragenda.h"
#include "app/liga_impressao_agenda.h"
#include "app/liga_agenda.h"
#include "app/combos.h"
#include "app/liga_clinica.h"
#include "core/futil/futil.h"
#include "app/liga_lembretes.h"
#include "app/liga_recado.h"
#include "core/services/backup.h"
#include "core/services/email_lembretes.h"
#include "core/shell/dmdb.h"
#include "core/shell/espera.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "app/liga_usuarios.h"
#include "app/liga_documentos.h"
#include "app/liga_recibos.h"
#include "app/liga_recibo_agenda.h"
#include "app/liga_relatorios.h"
#include "app/liga_vorn.h"
#include "patients/dmvorn.h"
#include "app/liga_pacientes.h"
#include <QPlainTextEdit>

namespace {

template <typename T>
void cria(T *&instancia, QList<QObject *> &criados)
{
    instancia = new T(nullptr);
    criados.append(instancia);
}

} // namespace

void Cria_Modulos(QList<QObject *> &Criados)
{
    cria(DmDB, Criados);
    cria(DmVorn, Criados);
    cria(DmUsuarios, Criados);
    cria(DmPacientes, Criados);
    cria(Dm_Grupos, Criados);
    cria(DmRemedios, Criados);
    cria(DmExames, Criados);
    cria(DmLembretes, Criados);
    cria(DmAtestados, Criados);
    cria(DmAgenda, Criados);
    cria(DmSelecao_Exames, Criados);
    cria(dmImpressao, Criados);
    cria(DmRecibos, Criados);
    cria(DmOpcoes_Agenda, Criados);
    cria(DmOpcoes, Criados);
    cria(DmRecados_Usuarios, Criados);
    cria(DmConvenios, Criados);
    cria(DmTratamentos, Criados);
    cria(DmModelos_Evolucoes, Criados);
    cria(DmLogs, Criados);
}

void Liga_Telas(TFPrincipal *principal)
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
        email.Pasta_Programa = Session::Pasta_Programa();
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
    principal->Ao_Criar_Frame(QStringLiteral("FrAgenda"), [](QWidget *) {
        Liga_Recibo_Agenda(FrAgenda);
        // Its printouts, column choice, consent term and spreadsheet export.
        Liga_Impressao_Agenda(FrAgenda);
    });
    // "Relatórios" and the patient list's mailing labels.
    Liga_Relatorios(principal);

    // The clinical catalogues' frames and the document dialogs.
    Liga_Clinica(principal);

    auto backup = [principal] {
        Comando_Backup c;
        c.Faz_Backup = [](db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo) {
            return FUtil->Faz_Backup(Banco, Pasta, So_Base, Arquivo);
        };
        c.Restaurar_Backup = [](db::Database *Banco, const QString &Pasta, const QString &Arquivo) {
            return FUtil->Restaurar_Backup(Banco, Pasta, Arquivo);
        };
        c.Banco = &DmDB->Db;
        c.Pasta_Dados = session().Pasta_Dados();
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

