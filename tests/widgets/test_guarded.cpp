// A handler that Qt calls from its own event delivery keeps its error away
// from Qt's frames: the error reaches the program's handler right there.
#include "platform/ui/errorsink.h"
#include "tests/support/testenv.h"
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Slot with a member function: it counts each call and then throws, so calls shows the slot ran,
// and each throw is expected in CaughtErrors instead of leaving button.click().
struct Receiver : QObject
{
    int calls = 0;
    void fail()
    {
        ++calls;
        throw std::runtime_error("member");
    }
};

} // namespace

TEST(Guarded, ACommandThatFailsFromAClickAMenuOrATimerReachesTheHandler)
{
    // Each case fires the command through one path of Qt's event delivery. The command throws
    // "lost", so fire must return normally and the handler must record that text exactly once.
    struct Case { const char *name; std::function<void(std::function<void()>)> fire; };
    const Case cases[] = {
        {"mouse click", [](std::function<void()> command) {
             QPushButton button;
             button.resize(80, 24);
             QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded(command));
             QTest::mouseClick(&button, Qt::LeftButton);
             // The press is over: the button is not left held down.
             EXPECT_FALSE(button.isDown());
         }},
        {"menu command", [](std::function<void()> command) {
             QAction action;
             QObject::connect(&action, &QAction::triggered, &action, ui::guarded(command));
             action.trigger();
         }},
        {"timer", [](std::function<void()> command) {
             QTimer timer;
             timer.setSingleShot(true);
             QObject::connect(&timer, &QTimer::timeout, &timer, ui::guarded(command));
             timer.start(0);
             // The wait runs the event loop, so the zero-interval single shot fires before the
             // timer goes out of scope.
             QTest::qWait(20);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // While caught exists, it records the error texts that reach the program's handler. The
        // test compares them with texts.
        testenv::CaughtErrors caught;
        EXPECT_NO_THROW(c.fire([] { throw std::runtime_error("lost"); }));
        EXPECT_EQ(caught.texts, QStringList{QStringLiteral("lost")});
    }
}

TEST(Guarded, TheSignalsArgumentsReachACommandThatTakesThemAndAMemberSlotIsGuardedToo)
{
    testenv::CaughtErrors caught;
    QPushButton button;
    button.setCheckable(true);
    QList<bool> seen;
    // guarded passes the signal's bool on to a lambda that takes one. A checkable button toggles
    // on the first click and off on the second, which gives true and then false.
    QObject::connect(&button, &QPushButton::toggled, &button, ui::guarded([&](bool on) { seen << on; }));
    Receiver receiver;
    // The object-and-member form of guarded.
    QObject::connect(&button, &QPushButton::clicked, &receiver, ui::guarded(&receiver, &Receiver::fail));
    button.click();
    button.click();
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    EXPECT_EQ(receiver.calls, 2);
    EXPECT_EQ(caught.texts, (QStringList{QStringLiteral("member"), QStringLiteral("member")}));
}

TEST(Guarded, WithoutAHandlerTheErrorGoesOnToTheCaller)
{
    // No CaughtErrors exists here, so the guarded callable lets the exception reach whoever called
    // it.
    auto command = ui::guarded([] { throw std::runtime_error("on"); });
    EXPECT_THROW(command(), std::runtime_error);
}
