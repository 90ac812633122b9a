#include "core/shell/application.h"
#include "core/shell/principal.h"
#include "platform/db/dberror.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/messages.h"
#include "platform/ui/style.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    ui::installProgramStyle();
    ui::installKeyboardConventions();
    ui::setErrorHandler(&TApplication::Trata_Erro);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Trata_Erro(std::current_exception());
        return false;
    }
}

void TApplication::Trata_Erro(std::exception_ptr erro)
{
    QString texto;
    bool perdida = false;
    try {
        std::rethrow_exception(erro);
    } catch (const db::DbError &e) {
        texto = e.message();
        perdida = e.isConnectionLost();
        // The user reads the program's words; the log keeps the engine's and where it came from.
        qWarning("%s", qPrintable(e.logText()));
    } catch (const std::exception &e) {
        texto = QString::fromUtf8(e.what());
        perdida = texto.toLower().contains(QStringLiteral("unable to complete network request "));
    } catch (...) {
        texto = QStringLiteral("Erro desconhecido.");
    }
    try {
        if (FPrincipal)
            FPrincipal->ApplicationEvents1Exception(texto, perdida);
        else
            ui::Messages::error(texto);
    } catch (const db::DbError &e) {
        // An error while handling an error (the reconnection's own reloads):
        // shown, and the program goes on.
        ui::Messages::error(e.message());
    } catch (const std::exception &e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
    } catch (...) {
        // Nothing is left to show it with: the log is all there is.
        qWarning("an unknown failure while handling an error: %s", qPrintable(texto));
    }
}
