#include "app/liga_agenda.h"
#include "app/liga_acoes_dia.h"
#include "agenda/semana/fragenda2.h"
#include "agenda/dayview/fragenda.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "core/users/cad_usuarios.h"
#include "platform/ui/datagrid.h"
#include <QAbstractItemModel>

void Liga_Agenda(TFPrincipal *Principal)
{
    // The day view is made the first time it is shown (after the log-in),
    // never before the log-in dialog.
    Principal->Adiciona_Frame(
        QStringLiteral("FrAgenda"), [Principal] { return FrAgenda ? FrAgenda : FrAgenda = new TFrAgenda(Principal); },
        [] { FrAgenda->Inicializa(); });
    Principal->Ao_Criar_Frame(QStringLiteral("FrAgenda"), [Principal](QWidget *) {
        Liga_Acoes_Dia(FrAgenda);
        FrAgenda->Abre_Usuarios = [Principal] { Principal->UsuariosClick(); };
        // The week view's menu item is hidden, and a hidden action never
        // triggers: its handler is called directly.
        FrAgenda->Mostra_Semana = [Principal] {
            if (!Principal->Frame(QStringLiteral("FrAgenda2")))
                return false;
            Principal->Agenda21Click();
            return true;
        };
        FrAgenda->Abre_Configuracao_Horario = [](int Cod_Medico) {
            TFCad_usuarios *f = Cria_FCad_usuarios();
            f->Carrega_Campos(true, false, false, Cod_Medico, QStringLiteral("Alterar"));
            Mostra_Modal(f);
        };
    });
    // The week view, reached from the day view's "Visualizar Semana Inteira".
    Principal->Adiciona_Frame(
        QStringLiteral("FrAgenda2"), [Principal] { return FrAgenda2 ? FrAgenda2 : FrAgenda2 = new TFrAgenda2(Principal); },
        [] { FrAgenda2->inicializa(); });
    Principal->Ao_Criar_Frame(QStringLiteral("FrAgenda2"), [Principal](QWidget *) {
        FrAgenda2->Mostra_Agenda = [Principal] { Principal->btagendaClick(); };
    });
    Principal->hooks.saveDayViewColumns = [](const QString &Arquivo) {
        // Only a real layout is kept: one bare column means the list never showed.
        if (FrAgenda && FrAgenda->grid->model() && FrAgenda->grid->model()->columnCount() > 1)
            FrAgenda->Salva_Colunas(Arquivo);
    };
}
