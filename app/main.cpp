// Salvora: front desk and clinical paperwork of a medical practice.
#include "platform/db/engine.h"
#include "app/splash.h"
#include "app/telas.h"
#include "core/shell/application.h"
#include "core/futil/futil.h"
#include "platform/ui/messages.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "app/liga_sinais.h"
#include "platform/os/shutdownsignals.h"
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <exception>

Q_LOGGING_CATEGORY(lcPrograma, "salvora.startup", QtWarningMsg)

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

// The sanitizers' runtime, in a build that has one: it is set up by its own
// library's initialiser, which runs after this program's first instant.
extern "C" void __asan_init() __attribute__((weak));

// The program's first instant, before any of its libraries is set up (Qt,
// the database client and the rest take most of the time before main()): a
// signal from here on is noted and ends the start where it stands, never
// lost, even when the parent left SIGINT ignored (a program a shell starts
// in the background) nor fatal before anything could end in order.
void primeiroInstante(int, char **, char **)
{
    if (__asan_init)
        __asan_init();
    os::ShutdownSignals::installEarly();
}

// Run by the loader before every library's initialiser.
__attribute__((section(".preinit_array"), used)) void (*primeiroInstanteNoCarregamento)(int, char **, char **) =
    primeiroInstante;

} // namespace

int main(int argc, char **argv)
{
    // Taken at the first instant already (above); again here, should a
    // sanitizer's runtime have kept that from working.
    os::ShutdownSignals::installEarly();
    qCInfo(lcPrograma, "program started");
    TApplication app(argc, argv);
    // SIGTERM and SIGINT end the program from here on, the database's first
    // attach included.
    os::ShutdownSignals::holdDuring([&app] {
        db::prepareClient();
        Instala_Sinais_Inicio(&app);
    });

    auto *splash = new TFSplash;
    splash->show();
    TApplication::processEvents();

    TApplication::setApplicationName(QStringLiteral("Salvora"));
    // Qt's own dialogs in Portuguese.
    ui::installPortugueseTranslations();
    Session::Define_Pasta_Programa(TApplication::applicationDirPath());

    int codigo = 1;
    try {
        Cria_Modulos(criados);
        cria(FPrincipal);
        FPrincipal->Splash = splash;
        Liga_Telas(FPrincipal);

        // Told to end while starting: the start ends where it stands.
        if (!os::ShutdownSignals::received() && FPrincipal->FormCreate() && !startup::Encerramento_Pedido() &&
            !os::ShutdownSignals::received()) {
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
