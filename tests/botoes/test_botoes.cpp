// No enabled button does nothing: every push button, tool button and action
// of the hosted frames and of the dialogs they and the menu open is either
// connected to something or disabled.
#include "programa_fixture.h"

namespace {

// One test: the forms made on first use outlive it (as in the program), and
// this program holds no other test that could find them.
TEST_F(Botoes, EveryEnabledButtonOfTheFramesMenusAndTheirDialogsDoesSomething)
{
    int mostrados = 0;
    for (const char *nome : kFrames) {
        SCOPED_TRACE(nome);
        if (!FPrincipal->Mostra_Frame(QString::fromLatin1(nome)))
            continue;
        ++mostrados;
        QWidget *frame = FPrincipal->Frame_Visivel();
        ASSERT_TRUE(frame);
        verifica(frame);
        // The dialogs a frame opens for a new row and for its current row.
        for (const char *botao : {"btinserir", "btalterar"})
            FPrincipal->Clica_Botao_Frame(QString::fromLatin1(botao));
    }
    // The program hosts frames; a wiring that hosts none would prove nothing.
    EXPECT_GE(mostrados, 10);

    // Then the dialogs of the menu commands.
    // Commands that leave, log off or run outside work rather than open a
    // dialog of the program.
    const QSet<QString> fora{QStringLiteral("Sair3"), QStringLiteral("LogOff1"), QStringLiteral("FazerCpiadeSegurana1"),
                             QStringLiteral("RestaurarCpiadeSegurana1"),
                             QStringLiteral("AtualizarDadosLocaiscomoServidor1"),
                             QStringLiteral("BuscarPoratulizaesnaInternet1")};
    for (QAction *a : FPrincipal->findChildren<QAction *>()) {
        if (a->objectName().isEmpty() || fora.contains(a->objectName()) || !a->isEnabled() || a->menu())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        a->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != FPrincipal && w->isVisible())
                verifica(w);
    }
    EXPECT_FALSE(janelas.isEmpty());
    EXPECT_TRUE(achados.isEmpty()) << qPrintable(achados.join(QLatin1Char('\n')));
}

} // namespace
