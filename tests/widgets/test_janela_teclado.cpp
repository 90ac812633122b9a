// A window the program shows takes the keyboard at once: the field its form
// focused gets what is typed without a click, whether the window is modal or
// shown beside another, and a window that closes hands the keyboard back to
// the one it was shown over. Where no window manager hands windows the
// keyboard (the practice's 1000 x 680 screen under Xvfb, as the program is
// walked), a window shown beside the day view and the day view after a
// dialog of its own took no key until clicked.
#include "core/futil/futil_formularios.h"
#include "tests/support/janela_real.h"
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// A window with one field that its form focuses before showing it, as the
// program's forms do in their show event.
template <typename W>
struct ComCampo
{
    std::unique_ptr<W> janela;
    QLineEdit *campo = nullptr;

    ComCampo(QWidget *pai, Qt::WindowFlags flags, const QString &nome)
        : janela(std::make_unique<W>(pai, flags))
    {
        janela->setObjectName(nome);
        janela->setWindowTitle(nome);
        auto *layout = new QVBoxLayout(janela.get());
        campo = new QLineEdit(janela.get());
        campo->setObjectName(nome + QStringLiteral("_campo"));
        layout->addWidget(campo);
        layout->addWidget(new QLineEdit(janela.get()));
        janela->resize(300, 100);
        campo->setFocus();
    }
};

QString nomeDoFoco()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(nothing)");
}

// Waits for `campo` to have the keyboard, as a user's keys would find it,
// then types into whatever has it: what `campo` holds after.
QString digita(QLineEdit *campo)
{
    QTest::qWaitFor([campo] { return QApplication::focusWidget() == campo; }, 3000);
    QWidget *foco = QApplication::focusWidget();
    if (!foco)
        return QStringLiteral("(nothing has the focus)");
    QTest::keyClicks(foco, QStringLiteral("ABC"));
    return campo->text();
}

class JanelaTeclado : public ::testing::Test
{
protected:
    void SetUp() override
    {
        principal = std::make_unique<ComCampo<QWidget>>(nullptr, Qt::Window, QStringLiteral("principal"));
        principal->janela->resize(600, 400);
        principal->janela->show();
        principal->janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(principal->janela.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == principal->campo; }, 3000));
    }

    void TearDown() override
    {
        principal.reset();
        QApplication::processEvents();
    }

    // Every kind of window the program shows, each checked as a user would:
    // typing at once.
    void cadaJanela()
    {
        const struct
        {
            const char *nome;
            std::function<void()> caso;
        } casos[] = {
            {"an edit dialog shown modally over the main window (a record opened from a list)",
             [this] {
                 ComCampo<QDialog> d(principal->janela.get(), Qt::Dialog, QStringLiteral("cadastro"));
                 QString digitado;
                 QTimer::singleShot(0, d.janela.get(), [&] {
                     digitado = digita(d.campo);
                     d.janela->reject();
                 });
                 Mostra_Modal(d.janela.get());
                 EXPECT_EQ(digitado, QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            {"a dialog shown beside the main window, not modal (the booking's transfer)",
             [this] {
                 ComCampo<QDialog> d(principal->janela.get(), Qt::Dialog | Qt::WindowStaysOnTopHint,
                                     QStringLiteral("transferencia"));
                 d.janela->setModal(false);
                 Ajusta_Ao_Conteudo(d.janela.get());
                 d.janela->show();
                 EXPECT_EQ(digita(d.campo), QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            {"a window of its own, without a parent, not modal (the messages)",
             [] {
                 ComCampo<QDialog> d(nullptr, Qt::Dialog, QStringLiteral("recados"));
                 d.janela->show();
                 EXPECT_EQ(digita(d.campo), QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            {"the main window again, after a modal dialog without a parent closed (the day's note)",
             [this] {
                 ComCampo<QDialog> d(nullptr, Qt::Dialog, QStringLiteral("observacao"));
                 QTimer::singleShot(0, d.janela.get(), [&] {
                     QTest::qWaitForWindowActive(d.janela.get());
                     d.janela->reject();
                 });
                 Mostra_Modal(d.janela.get());
                 EXPECT_EQ(digita(principal->campo), QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            {"the main window again, after a dialog shown as another closed (the birthdays after the log-in)",
             [this] {
                 ComCampo<QDialog> entrada(nullptr, Qt::Dialog, QStringLiteral("login"));
                 ComCampo<QDialog> aniversarios(nullptr, Qt::Dialog, QStringLiteral("aniversariantes"));
                 QTimer::singleShot(0, entrada.janela.get(), [&] {
                     QTest::qWaitForWindowActive(entrada.janela.get());
                     entrada.janela->accept();
                 });
                 Mostra_Modal(entrada.janela.get());
                 // At once, as the log-in's end shows them.
                 QTimer::singleShot(0, aniversarios.janela.get(), [&] {
                     QTest::qWaitForWindowActive(aniversarios.janela.get());
                     aniversarios.janela->reject();
                 });
                 Mostra_Modal(aniversarios.janela.get());
                 EXPECT_EQ(digita(principal->campo), QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            {"a form again, after a dialog it opened closed (a procedure from the patient form)",
             [this] {
                 ComCampo<QDialog> form(principal->janela.get(), Qt::Dialog, QStringLiteral("paciente"));
                 QString digitado;
                 QTimer::singleShot(0, form.janela.get(), [&] {
                     ComCampo<QDialog> filho(form.janela.get(), Qt::Dialog, QStringLiteral("procedimento"));
                     QTimer::singleShot(0, filho.janela.get(), [&] {
                         QTest::qWaitForWindowActive(filho.janela.get());
                         filho.janela->reject();
                     });
                     Mostra_Modal(filho.janela.get());
                     digitado = digita(form.campo);
                     form.janela->reject();
                 });
                 Mostra_Modal(form.janela.get());
                 EXPECT_EQ(digitado, QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
             }},
            // The offscreen platform itself makes every window it shows the
            // active one: only a real window system tells.
            {"a tool window beside the work (the daily note) leaves the keyboard where it was",
             [this] {
                 if (QGuiApplication::platformName() != QLatin1String("xcb"))
                     return;
                 ComCampo<QWidget> nota(principal->janela.get(), Qt::Tool | Qt::WindowStaysOnTopHint,
                                        QStringLiteral("nota"));
                 nota.janela->show();
                 QTest::qWaitForWindowExposed(nota.janela.get());
                 QTest::qWait(100);
                 EXPECT_EQ(digita(principal->campo), QStringLiteral("ABC")) << "focus: " << nomeDoFoco().toStdString();
                 EXPECT_TRUE(nota.campo->text().isEmpty());
             }},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            // Each starts with the main window active and its field empty.
            principal->campo->clear();
            principal->janela->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(principal->janela.get()));
            principal->campo->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == principal->campo; }, 3000));
            c.caso();
            QApplication::processEvents();
        }
    }

    std::unique_ptr<ComCampo<QWidget>> principal;
};

} // namespace

TEST_F(JanelaTeclado, EachWindowShownTakesWhatIsTypedInItsFocusedField) { cadaJanela(); }

// Run by the test below, in a copy of this program on a real window system.
TEST_F(JanelaTeclado, DISABLED_OnARealWindowSystem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    cadaJanela();
}

TEST(JanelaTecladoReal, EachWindowShownTakesTheKeyboardWithoutAWindowManager)
{
    const testenv::RealWindowRun run =
        testenv::runOnRealWindowSystem(QStringLiteral("JanelaTeclado.DISABLED_OnARealWindowSystem"));
    if (!run.skipped.isEmpty())
        GTEST_SKIP() << run.skipped.toStdString();
    EXPECT_TRUE(run.finished) << "the copy on the real window system stopped answering";
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
}
