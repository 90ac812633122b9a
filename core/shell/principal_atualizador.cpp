// The menu command of the program updater: it stays invisible, as the
// practice's menus have it, but works when triggered.
#include "core/shell/principal.h"
#include "core/futil/futil_formularios.h"
#include "core/services/atualizador.h"
#include "core/shell/startup.h"
#include "platform/os/newfile.h"
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>

QString TFPrincipal::Arquivo_Caminho_Programa()
{
    // The update program reads the program folder from this file; it lives
    // in the user's configuration folder, the place a program may write.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Salvora/Brindleaf.txt");
}

void TFPrincipal::BuscarPoratulizaesnaInternet1Click()
{
    static QPointer<TFAtualizador> janela;

    const QString linha = QDir::fromNativeSeparators(Session::Pasta_Programa()) + QLatin1Char('/');
    lscaminho = QStringList{linha};
    const QString arquivo = Arquivo_Caminho_Programa();
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // Only a help for the update program: the window opens without it.
    os::replaceFileContents(arquivo, (linha + QLatin1Char('\n')).toUtf8());

    if (!janela) {
        janela = new TFAtualizador(nullptr);  // kept until the program ends
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    janela->Pasta_Programa = Session::Pasta_Programa();
    janela->Pasta_Dados = session().Pasta_Dados();
    Mostra_Modal(janela);
}
