// No enabled button does nothing: every push button, tool button and action
// of the hosted frames and of the dialogs they and the menu open is either
// connected to something or disabled.
#include "programa_fixture.h"

namespace {

TEST_F(Botoes, EveryEnabledButtonOfTheFramesMenusAndTheirDialogsDoesSomething)
{
    Habilitacoes observador;
    observador.destino = &habilitados;
    qApp->installEventFilter(&observador);
    // A patient with a hand-entered procedure and an appointment exam sent
    // to Vorn, so the patient form's row buttons have their rows.
    executa(QStringLiteral("insert into pacientes (nome) values ('ANA')"));
    executa(QStringLiteral("insert into exames (nome) values ('ECG')"));
    executa(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) "
                           "select max(p.cod), max(e.cod_exame), '2024-01-01', -1 from pacientes p, exames e"));
    executa(QStringLiteral("insert into agenda (cod_paciente, cod_medico, data) select max(cod), -1, '2024-02-01' from pacientes"));
    executa(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame, cod_vorn) "
                           "select max(a.cod_agenda), max(e.cod_exame), 4711 from agenda a, exames e"));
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
    for (QAction *a : FPrincipal->findChildren<QAction *>()) {
        if (a->objectName().isEmpty() || kForaDoMenu.contains(a->objectName()) || !a->isEnabled() || a->menu())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        a->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != FPrincipal && w->isVisible())
                verifica(w);
    }
    EXPECT_FALSE(janelas.isEmpty());
    EXPECT_TRUE(achados.isEmpty()) << qPrintable(achados.join(QLatin1Char('\n')));
    qApp->removeEventFilter(&observador);
    // Enabled by what this walk does not do: a chosen object on the model
    // designer's sheet (its own tests), a capture device with a settings
    // dialog of its own (none here), a booked slot of the day view's doctor.
    const QStringList porOutros{QStringLiteral("FConfig_Modelos_Impressao/ToolBar1/"),
                                QStringLiteral("FConfiguracao_Placa/QGroupBox/BtOpcoes"),
                                QStringLiteral("/FrAgenda/SbOpcoes/")};
    QStringList nunca = QStringList(vistos.begin(), vistos.end());
    nunca.removeIf([&](const QString &b) {
        return habilitados.contains(b) ||
               std::any_of(porOutros.begin(), porOutros.end(), [&b](const QString &p) { return b.contains(p); });
    });
    nunca.sort();
    EXPECT_TRUE(nunca.isEmpty()) << "connected, never enabled:\n" << qPrintable(nunca.join(QLatin1Char('\n')));
}

TEST_F(BotoesSomenteLeitura, EveryScreenOfTheReadOnlyCopyCanBeWalkedAndNoButtonShowsAnEngineError)
{
    ASSERT_TRUE(session().Somente_Leitura);
    pressionar = true;
    // Rows on the copy, so the buttons that act on a row have one.
    executa(QStringLiteral("insert into laboratoriais (nome, ordem) values ('GLICOSE', 1)"));
    executa(QStringLiteral("insert into laboratoriais (nome, ordem) values ('UREIA', 2)"));
    executa(QStringLiteral("insert into convenios (convenio) values ('PART')"));
    executa(QStringLiteral("insert into convenios (convenio) values ('PARTICULAR')"));
    executa(QStringLiteral("insert into pacientes (nome) values ('ANA')"));
    executa(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) "
                           "select max(cod), 'LAUDO', '.pdf', current_date from pacientes"));
    int mostrados = 0;
    for (const char *nome : kFrames) {
        SCOPED_TRACE(nome);
        if (!FPrincipal->Mostra_Frame(QString::fromLatin1(nome)))
            continue;
        ++mostrados;
        // The frame, made on first use, keeps the read-only rule too.
        for (const ui::BitBtn *b : FPrincipal->Frame_Visivel()->findChildren<ui::BitBtn *>())
            if (ui::tag(b) == 2) {
                EXPECT_FALSE(b->isEnabled()) << qPrintable(caminho(b));
            }
        pressiona(FPrincipal->Frame_Visivel());
    }
    EXPECT_GE(mostrados, 10);
    for (QAction *a : FPrincipal->findChildren<QAction *>()) {
        if (a->objectName().isEmpty() || kForaDoMenu.contains(a->objectName()) || !a->isEnabled() || a->menu())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        try {
            a->trigger();
        } catch (const std::exception &e) {
            textos << QString::fromUtf8(e.what());
        }
    }
    EXPECT_FALSE(pressionadas.isEmpty());
    EXPECT_TRUE(doMotor(textos).isEmpty()) << qPrintable(doMotor(textos).join(QLatin1Char('\n')));
}

} // namespace
