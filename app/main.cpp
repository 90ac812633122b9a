// Salvora: front desk and clinical paperwork of a medical practice.
#include "platform/db/engine.h"
#include "app/combos.h"
#include "app/splash.h"
#include "app/telas.h"
#include "core/shell/application.h"
#include "core/shell/dmdb.h"
#include "core/services/backup.h"
#include "core/recados/dmlembretes.h"
#include "core/users/dmlogs.h"
#include "core/shell/espera.h"
#include "core/futil/futil.h"
#include "core/recados/dmrecados_usuarios.h"
#include "platform/ui/messages.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "core/shell/sinais.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "clinical/cad_exames.h"
#include "clinical/dm_grupos.h"
#include "clinical/frexames.h"
#include "clinical/dmexames.h"
#include "clinical/dmatestados.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "documents/dmimpressao.h"
#include "documents/receipts/dmrecibos.h"
#include "agenda/dayview/fragenda.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/dmvorn.h"
#include <QList>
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
        Liga_Telas(FPrincipal);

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
    db::shutdownEngine();
    return codigo;
}
