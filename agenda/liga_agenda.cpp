#include "agenda/liga_agenda.h"
#include "agenda/acoes/acoes_dia.h"
#include "agenda/semana/fragenda2.h"
#include "agenda/dayview/fragenda.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "core/users/cad_usuarios.h"
#include "platform/ui/datagrid.h"
#include <QAbstractItemModel>

void Liga_Agenda(TFPrincipal *Principal)
{
    FrAgenda = new TFrAgenda(Principal);
    Principal->Adiciona_Frame(FrAgenda, [] { FrAgenda->Inicializa(); });
    // The week view, reached from the day view's "Visualizar Semana Inteira".
    FrAgenda2 = new TFrAgenda2(Principal);
    Principal->Adiciona_Frame(FrAgenda2, [] { FrAgenda2->inicializa(); });
    Liga_Acoes_Dia(FrAgenda);
    Principal->hooks.saveDayViewColumns = [](const QString &Arquivo) {
        // Only a real layout is kept: one bare column means the list never showed.
        if (FrAgenda && FrAgenda->grid->model() && FrAgenda->grid->model()->columnCount() > 1)
            FrAgenda->Salva_Colunas(Arquivo);
    };
    FrAgenda->Abre_Configuracao_Horario = [](int Cod_Medico) {
        TFCad_usuarios *f = Cria_FCad_usuarios();
        f->Carrega_Campos(true, false, false, Cod_Medico, QStringLiteral("Alterar"));
        Mostra_Modal(f);
    };
}
