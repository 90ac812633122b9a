// A control switched off for several reasons is on only when none holds.
#include "platform/ui/switches.h"
#include <QPushButton>
#include <gtest/gtest.h>

TEST(Switches, AControlIsOnOnlyWhenNoReasonHolds)
{
    QPushButton b;
    // Each step sets or lifts one reason on the same button; `ligado` is the enabled state
    // expected afterwards, and `desliga` is whether that reason then holds.
    struct Passo { const char *nome; const char *razao; bool desliga; bool ligado; };
    // The steps share the button's state and must run in this order: read-only is set twice but
    // lifted once, and the control still comes back on.
    const Passo passos[] = {
        {"empty list", ui::kOffNoRow, true, false},
        {"read-only copy", ui::kOffReadOnly, true, false},
        {"a row comes: still read-only", ui::kOffNoRow, false, false},
        {"the same reason twice counts once", ui::kOffReadOnly, true, false},
        {"read-only ends", ui::kOffReadOnly, false, true},
        {"a reason not held, lifted", ui::kOffNotWired, false, true},
    };
    for (const Passo &p : passos) {
        SCOPED_TRACE(p.nome);
        ui::setOffFor(&b, p.razao, p.desliga);
        EXPECT_EQ(b.isEnabled(), p.ligado);
        EXPECT_EQ(ui::isOffFor(&b, p.razao), p.desliga);
    }
    // Lifting a reason that was never set leaves no entry behind.
    EXPECT_TRUE(ui::offReasons(&b).isEmpty());
}
