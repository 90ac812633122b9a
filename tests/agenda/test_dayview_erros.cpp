// The day view's help texts drop no error: a failure reading the day's notes
// is logged and the list still reloads; a lost connection there goes on to
// the application's reconnection.
#include "dayview_fixture.h"
#include "platform/db/dberror.h"
#include <QPlainTextEdit>

TEST_F(DayViewTest, AFailureReadingTheDaysNotesIsLoggedOrReachesTheReconnection)
{
    entra();
    static QStringList avisos;
    struct Caso
    {
        const char *nome;
        QString texto;
        bool perdida;
    };
    const Caso casos[] = {
        {"a plain error", QStringLiteral("Falha de teste."), false},
        {"a lost connection", QStringLiteral("Unable to complete network request to host \"srv\"."), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        avisos.clear();
        // Both the open and its one retry fail.
        DmOpcoes_Agenda->Qy_get_obs2.beforeOpen = [&c](db::Query &) { throw db::DbError(c.texto); };
        DmAgenda->Qy_Lista.close();
        const QtMessageHandler anterior = qInstallMessageHandler(
            [](QtMsgType tipo, const QMessageLogContext &, const QString &m) {
                if (tipo == QtWarningMsg)
                    avisos << m;
            });
        bool perdida = false;
        try {
            frame->Atualiza_Agenda();
        } catch (const db::DbError &e) {
            perdida = e.isConnectionLost();
        }
        qInstallMessageHandler(anterior);
        DmOpcoes_Agenda->Qy_get_obs2.beforeOpen = {};
        EXPECT_EQ(perdida, c.perdida);
        if (!c.perdida) {
            EXPECT_EQ(avisos.filter(QStringLiteral("Falha de teste.")).size(), 1) << avisos.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(DmAgenda->Qy_Lista.active());
            EXPECT_TRUE(frame->MeObs->toPlainText().isEmpty());
        }
    }
}
