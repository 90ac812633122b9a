// The daily note: one row per user and day, the window that follows the
// agenda's day, its position file and the marker that reopens it at the
// next log-in.
#include "recados_fixture.h"
#include "core/shell/application.h"
#include "platform/db/dberror.h"
#include "platform/ui/errorsink.h"
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextStream>
#include <QTest>
#include <QApplication>
#include <chrono>
#include <thread>

namespace {

using RecadoDia = RecadosTest;

const QDate kDia(2024, 3, 5);


TEST_F(RecadoDia, OneRowPerUserAndDayTheLaterSaveUpdates)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    struct Save { int usuario; QDate dia; QString texto; };
    const QList<Save> saves{
        {ana, kDia, QStringLiteral("primeira")},
        {ana, kDia, QStringLiteral("  segunda, com brancos  ")},
        {ana, kDia.addDays(1), QStringLiteral("outro dia")},
        {bia, kDia, QStringLiteral("outra pessoa")},
        {bia, kDia, QString()},
    };
    for (const Save &s : saves)
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(s.usuario, s.texto, s.dia);

    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 3);
    EXPECT_EQ(count(QStringLiteral("recados_usuarios where cod is null")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct cod) from recados_usuarios")).toInt(), 3);
    // Stored as typed; an empty note is a note.
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("  segunda, com brancos  "));
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, QDateTime(kDia.addDays(1), QTime(17, 45))), QStringLiteral("outro dia"));
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(bia, kDia), QString());
    EXPECT_EQ(count(QStringLiteral("recados_usuarios where cod_usuario = %1 and data = '2024-03-05'").arg(bia)), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(bia, kDia.addDays(3)), QString());
}

TEST_F(RecadoDia, ThePlaceholderNeverReachesTheDatabase)
{
    const int ana = usuario(QStringLiteral("ANA"));
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("guardada"), kDia);
    for (const QString &texto : {QStringLiteral("°¬¢£"), QStringLiteral("  °¬¢£ \n")}) {
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, texto, kDia);
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, texto, kDia.addDays(1));
    }
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("guardada"));
}

TEST_F(RecadoDia, AnotherWorkstationsNoteOfTheSameDayIsUpdatedNotDoubled)
{
    const int ana = usuario(QStringLiteral("ANA"));
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("insert into recados_usuarios (cod_usuario, data, recado) "
                                           "values (%1, '2024-03-05', 'do outro posto')").arg(ana));
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("deste posto"), kDia);
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("deste posto"));
}

// The other workstation is writing the day's first note and holds it: ours
// waits once, for the few seconds it may, and then says what happened (the
// other workstation is writing it, nothing was written, try again), never
// that the note already exists; it adds no second row, and goes through once
// theirs is in.
TEST_F(RecadoDia, ANoteAnotherWorkstationIsCreatingIsRefusedAfterOneWaitInTrueWords)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const QDate dia = kDia.addDays(1);
    testenv::OtherWorkstation outra(path);
    outra.execute(QStringLiteral("insert into recados_usuarios (cod_usuario, data, recado) "
                                 "values (:u, :d, 'concorrente')"),
                  {{QStringLiteral("u"), ana}, {QStringLiteral("d"), dia}});
    QList<int> esperas;  // the seconds each try of ours could wait
    DmRecados_Usuarios->Antes_De_Gravar = [&](int espera) { esperas << espera; };
    try {
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("minha"), dia);
        ADD_FAILURE() << "saved while the other workstation holds the note";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), db::DbError::lockConflictMessage());
    }
    int total = 0;
    for (int espera : esperas)
        total += espera;
    EXPECT_LE(total, TDmRecados_Usuarios::Espera_Outro_Posto) << esperas.size() << " tries";
    EXPECT_EQ(esperas.value(0), TDmRecados_Usuarios::Espera_Outro_Posto);

    outra.transaction.commit();
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, dia), QStringLiteral("concorrente"));
    esperas.clear();
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("minha"), dia);
    EXPECT_EQ(esperas.size(), 1);
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, dia), QStringLiteral("minha"));
}

// Under a busy practice the same note may be written elsewhere again and
// again while ours waits: each time the other save ends, ours tries anew, for
// as long as its one wait lasts, and lands.
TEST_F(RecadoDia, ANoteWrittenElsewhereAgainAndAgainWhileOursWaitsStillLands)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const QDate dia = kDia.addDays(2);
    testenv::OtherWorkstation outra(path);
    constexpr int kVezes = 5;  // the other workstation's saves, one before each of our first tries
    int tentativas = 0;
    std::thread termina;
    DmRecados_Usuarios->Antes_De_Gravar = [&](int) {
        if (termina.joinable())
            termina.join();
        if (++tentativas > kVezes)
            return;
        outra.execute(QStringLiteral("update or insert into recados_usuarios (cod_usuario, data, recado) "
                                     "values (:u, :d, :t) matching (cod_usuario, data)"),
                      {{QStringLiteral("u"), ana}, {QStringLiteral("d"), dia},
                       {QStringLiteral("t"), QStringLiteral("do outro posto %1").arg(tentativas)}});
        // Ends while ours waits for it.
        termina = std::thread([&outra] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            outra.transaction.commit();
        });
    };
    try {
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("deste posto"), dia);
    } catch (const db::DbError &e) {
        ADD_FAILURE() << e.logText().toStdString() << " at try " << tentativas;
    }
    if (termina.joinable())
        termina.join();
    DmRecados_Usuarios->Antes_De_Gravar = nullptr;
    EXPECT_GT(tentativas, 1);
    EXPECT_EQ(count(QStringLiteral("recados_usuarios where cod_usuario = %1 and data = '%2'")
                        .arg(ana)
                        .arg(dia.toString(Qt::ISODate))),
              1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, dia), QStringLiteral("deste posto"));
}

// Two workstations save the same user's note of the same day at once: the
// other's save is written but not yet committed when ours runs, and commits
// while ours waits. Both land, and ours, the later, is the text kept, in the
// one row of that day.
TEST_F(RecadoDia, TwoWorkstationsSavingTheSameNoteAtOnceBothLandAndTheLaterIsKept)
{
    const int ana = usuario(QStringLiteral("ANA"));
    struct Caso
    {
        const char *nome;
        QDate dia;
        bool jaExiste;  // the day's row existed before both saves
    };
    const Caso casos[] = {
        {"both create the day's first note", kDia.addDays(10), false},
        {"both change the day's note", kDia.addDays(11), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.jaExiste)
            DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("de ontem"), c.dia);
        testenv::OtherWorkstation outra(path);
        outra.execute(QStringLiteral("update or insert into recados_usuarios (cod_usuario, data, recado) "
                                     "values (:u, :d, 'do outro posto') matching (cod_usuario, data)"),
                      {{QStringLiteral("u"), ana}, {QStringLiteral("d"), c.dia}});
        // The other workstation's save ends while ours is on its way; when it
        // ends does not change the outcome.
        std::thread termina([&outra] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            outra.transaction.commit();
        });
        try {
            DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("deste posto"), c.dia);
        } catch (const db::DbError &e) {
            ADD_FAILURE() << e.logText().toStdString();
        }
        termina.join();
        const QString doDia = QStringLiteral("recados_usuarios where cod_usuario = %1 and data = '%2'")
                                  .arg(ana)
                                  .arg(c.dia.toString(Qt::ISODate));
        EXPECT_EQ(count(doDia), 1);
        EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, c.dia), QStringLiteral("deste posto"));
    }
}

// The note of a user deleted at another workstation is refused in words that
// say so, never the engine's; nothing is written.
TEST_F(RecadoDia, TheNoteOfAUserDeletedElsewhereSaysSo)
{
    const int bia = usuario(QStringLiteral("BIA"));
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("delete from usuarios where cod_usuario = %1").arg(bia));
    try {
        DmRecados_Usuarios->Insere_Altera_Recado_Usuario(bia, QStringLiteral("ligar para o laboratório"), kDia);
        ADD_FAILURE() << "saved for a user who is gone";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), TDmRecados_Usuarios::Texto_Usuario_Excluido());
        EXPECT_TRUE(e.isForeignKeyViolation());
        EXPECT_TRUE(e.logText().contains(QStringLiteral("FK_RECADOS_USUARIOS_USUARIO"))) << e.logText().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 0);
}

// ---------------------------------------------------------------- window

class JanelaRecado : public RecadosTest
{
protected:
    void SetUp() override
    {
        RecadosTest::SetUp();
        ana = usuario(QStringLiteral("ANA"));
        bia = usuario(QStringLiteral("BIA"));
        entra(ana, QStringLiteral("ANA"));
        Agenda_Estado()->Define_Data(kDia);
        // As in the program: errors raised inside Qt's event delivery go to
        // the application's handler.
        ui::setErrorHandler(&TApplication::Trata_Erro);
    }
    void TearDown() override
    {
        ui::setErrorHandler({});
        RecadosTest::TearDown();
    }
    QString marcador(int cod) const { return session().Arquivo_Por_Usuario(cod, QStringLiteral("_mostrar_recado.ini")); }
    void digita(const QString &texto) { FRecados->eddescricao->setPlainText(texto); }

    int ana = 0, bia = 0;
};

TEST_F(JanelaRecado, F2ShowsTheDaysNoteAndHidesItSaving)
{
    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->windowTitle(), QStringLiteral("Lembrete do dia 05/03/2024"));
    // A day without a note: an empty box, not the placeholder.
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QString());

    // Leaving the text box saves (here an empty note for the day).
    QFocusEvent saida(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(FRecados->eddescricao, &saida);
    EXPECT_EQ(count(QStringLiteral("recados_usuarios where cod_usuario = %1").arg(ana)), 1);

    digita(QStringLiteral("ligar para o fornecedor"));
    FRecados->FormDeactivate();
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("ligar para o fornecedor"));

    digita(QStringLiteral("ligar para o fornecedor às 15h"));
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("ligar para o fornecedor às 15h"));
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);

    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("ligar para o fornecedor às 15h"));
}

TEST_F(JanelaRecado, OnTheReadOnlyCopyTheNoteIsShownButNeverSaved)
{
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("nota do servidor"), kDia);
    somenteLeitura();
    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("nota do servidor"));
    EXPECT_TRUE(FRecados->eddescricao->isReadOnly());

    // Every moment that saves elsewhere passes without a write or an error.
    digita(QStringLiteral("outra coisa"));
    QFocusEvent saida(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(FRecados->eddescricao, &saida);
    FRecados->FormDeactivate();
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.last().toStdString();
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("nota do servidor"));
    // Another day's note is not made either.
    Agenda_Estado()->Define_Data(kDia.addDays(1));
    aciona(QStringLiteral("VisualizarLembrete1"));
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 1);
}

// Hiding the note saves it; a save that fails is said and leaves the window
// open with the typed text, which the next hiding saves.
TEST_F(JanelaRecado, ANoteThatCannotBeSavedStaysOnTheScreenWithItsText)
{
    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    exec(QStringLiteral("create exception e_recado 'recado recusado'"));
    exec(QStringLiteral("create trigger t_recado for recados_usuarios before insert or update as begin "
                        "if (new.recado = 'pagar a conta') then exception e_recado; end"));
    digita(QStringLiteral("pagar a conta"));
    responder.clear();
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("pagar a conta"));
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);

    exec(QStringLiteral("drop trigger t_recado"));
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("pagar a conta"));
}

// The logged user deleted at another workstation while his note is open:
// hiding it says so in the program's words, and the note keeps its text.
TEST_F(JanelaRecado, ANoteOfTheLoggedUserDeletedElsewhereSaysSoAndKeepsItsText)
{
    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("delete from usuarios where cod_usuario = %1").arg(ana));
    digita(QStringLiteral("ligar para o laboratório"));
    responder.clear();
    aciona(QStringLiteral("VisualizarLembrete1"));
    EXPECT_EQ(responder.texts(), QStringList{TDmRecados_Usuarios::Texto_Usuario_Excluido()});
    EXPECT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("ligar para o laboratório"));
}

TEST_F(JanelaRecado, ChangingTheAgendaDaySavesTheOldDayAndShowsTheNew)
{
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("nota do dia 6"), kDia.addDays(1));
    Abre_Recado();
    ASSERT_TRUE(Recado_Visivel());
    digita(QStringLiteral("nota do dia 5"));

    Agenda_Estado()->Define_Data(kDia.addDays(1));
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->Data_Recado(), kDia.addDays(1));
    EXPECT_EQ(FRecados->windowTitle(), QStringLiteral("Lembrete do dia 06/03/2024"));
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("nota do dia 6"));
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("nota do dia 5"));

    // The day view reopening it for the same day changes nothing.
    digita(QStringLiteral("nota do dia 6, revista"));
    Abre_Recado();
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("nota do dia 6, revista"));

    // A hidden note does not follow the agenda.
    aciona(QStringLiteral("VisualizarLembrete1"));
    Agenda_Estado()->Define_Data(kDia.addDays(2));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_EQ(count(QStringLiteral("recados_usuarios")), 2);
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia.addDays(1)), QStringLiteral("nota do dia 6, revista"));
}

TEST_F(JanelaRecado, WithTheUsersMarkerAnotherAgendaDayOpensTheNote)
{
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(ana, QStringLiteral("nota do dia 6"), kDia.addDays(1));
    ASSERT_FALSE(Recado_Visivel());
    // Another user's marker opens nothing for this one.
    QFile outro(marcador(bia));
    ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
    outro.close();
    Agenda_Estado()->Define_Data(kDia.addDays(2));
    EXPECT_FALSE(Recado_Visivel());

    QFile proprio(marcador(ana));
    ASSERT_TRUE(proprio.open(QIODevice::WriteOnly));
    proprio.close();
    Agenda_Estado()->Define_Data(kDia.addDays(1));
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->Data_Recado(), kDia.addDays(1));
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("nota do dia 6"));
}

TEST_F(JanelaRecado, TheMarkerReopensTheNoteAtTheUsersNextLogIn)
{
    aciona(QStringLiteral("VisualizarLembrete1"));
    digita(QStringLiteral("nota da ana"));

    // Ana leaves with the note shown: it is saved, closed and remembered.
    entra(bia, QStringLiteral("BIA"));
    EXPECT_TRUE(QFile::exists(marcador(ana)));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("nota da ana"));
    principal->Carrega_Querys();
    EXPECT_FALSE(Recado_Visivel());

    // Bia leaves without it; Ana comes back and gets hers.
    entra(ana, QStringLiteral("ANA"));
    EXPECT_FALSE(QFile::exists(marcador(bia)));
    principal->Carrega_Querys();
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->Usuario_Recado(), ana);
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("nota da ana"));

    // Hidden when she leaves: the marker goes.
    aciona(QStringLiteral("VisualizarLembrete1"));
    entra(bia, QStringLiteral("BIA"));
    EXPECT_FALSE(QFile::exists(marcador(ana)));
    entra(ana, QStringLiteral("ANA"));
    principal->Carrega_Querys();
    EXPECT_FALSE(Recado_Visivel());
}

TEST_F(JanelaRecado, ShutDownWithTheNoteShownReopensItAtTheNextRun)
{
    aciona(QStringLiteral("VisualizarLembrete1"));
    digita(QStringLiteral("antes de sair"));
    principal->FormClose();
    EXPECT_TRUE(QFile::exists(marcador(ana)));
    EXPECT_FALSE(Recado_Visivel());
    EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("antes de sair"));

    // The next run: the same user logs in again.
    delete FRecados;
    session().Usuario_Logado.Cod = -1;
    entra(ana, QStringLiteral("ANA"));
    principal->Carrega_Querys();
    ASSERT_TRUE(Recado_Visivel());
    EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("antes de sair"));
}

TEST_F(JanelaRecado, PositionFileIsWrittenOnCloseAndReadOnOpen)
{
    const QString arquivo = session().Arquivo_Por_Computador(QStringLiteral("_recado.ini"));
    // Its right edge on the (small) test screen, so the default place is not clipped.
    principal->move(-300, 30);
    const QRect p = principal->frameGeometry();

    struct Case { const char *name; QByteArray conteudo; bool existe; QRect esperado; };
    const QRect padrao(p.x() + p.width() - 309, p.y() + 20, 309, 99);
    const QList<Case> cases{
        {"no file", QByteArray(), false, padrao},
        {"three lines", "120\n140\n250\n", true, padrao},
        {"a line that is not a number", "120\n140\nlargo\n90\n", true, padrao},
        {"four numbers", "120\n140\n250\n90\n", true, QRect(120, 140, 250, 90)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fecha_Recado();
        QFile::remove(arquivo);
        if (c.existe) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.conteudo);
        }
        Abre_Recado();
        ASSERT_TRUE(Recado_Visivel());
        EXPECT_EQ(QRect(FRecados->pos(), FRecados->size()), c.esperado);
    }

    // Closing writes where it is; another user on this computer gets it back.
    FRecados->resize(280, 120);
    FRecados->move(200, 150);
    Fecha_Recado();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("280"), QStringLiteral("120")}));
    entra(bia, QStringLiteral("BIA"));
    Abre_Recado();
    EXPECT_EQ(QRect(FRecados->pos(), FRecados->size()), QRect(200, 150, 280, 120));
}

TEST_F(JanelaRecado, StaysOnTheScreenAndAboveTheMinimumSize)
{
    const QRect tela(0, 0, 1024, 768);
    const QSize tamanho(309, 99);
    struct Case { const char *name; QPoint de; QPoint para; };
    const QList<Case> cases{
        {"inside", {300, 200}, {300, 200}},
        {"past the right edge", {1000, 200}, {924, 200}},
        {"past the bottom", {300, 760}, {300, 668}},
        {"past the left edge", {-250, 200}, {-209, 200}},
        {"above the top", {300, -40}, {300, 0}},
        {"a corner", {2000, -5}, {924, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFRecados::Limita_Posicao(c.de, tamanho, tela), c.para);
    }
    // On a screen that does not start at 0,0 the limits move with it.
    EXPECT_EQ(TFRecados::Limita_Posicao({3000, -40}, tamanho, QRect(1024, 0, 1280, 1024)), QPoint(2204, 0));

    Abre_Recado();
    ASSERT_TRUE(Recado_Visivel());
    FRecados->move(-1000, -1000);
    EXPECT_EQ(FRecados->pos().y(), FRecados->screen()->geometry().y());
    EXPECT_EQ(FRecados->pos().x(), FRecados->screen()->geometry().x() + 100 - FRecados->frameGeometry().width());
    FRecados->resize(50, 10);
    EXPECT_EQ(FRecados->size(), QSize(200, 50));
}

} // namespace

namespace {

TEST_F(JanelaRecado, TabLeavesTheNoteWithoutTypingATab)
{
    principal->show();
    aciona(QStringLiteral("VisualizarLembrete1"));
    ASSERT_TRUE(Recado_Visivel());
    FRecados->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FRecados));
    FRecados->eddescricao->setFocus();
    QTest::keyClicks(FRecados->eddescricao, QStringLiteral("pagar conta"));
    const struct { const char *nome; Qt::Key tecla; } casos[] = {{"Tab", Qt::Key_Tab}, {"Shift+Tab", Qt::Key_Backtab}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FRecados->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FRecados));
        FRecados->eddescricao->setFocus();
        QTest::keyClick(FRecados->eddescricao, c.tecla);
        QApplication::processEvents();
        EXPECT_EQ(FRecados->eddescricao->toPlainText(), QStringLiteral("pagar conta"));
        EXPECT_FALSE(FRecados->eddescricao->hasFocus());
        // Leaving saved it.
        EXPECT_EQ(DmRecados_Usuarios->Get_Recado(ana, kDia), QStringLiteral("pagar conta"));
    }
}

} // namespace
