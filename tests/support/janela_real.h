#pragma once
// Runs one test of the running test program again in a copy of it on a real
// window system: an Xvfb server of its own at the practice's 1000 x 680, no
// window manager, Qt's xcb platform. For what only a window system shows (who
// gets the keyboard, what size a window can be drawn at).
#include <QString>

namespace testenv {

struct RealWindowRun
{
    QString skipped;   // why it could not run (no Xvfb, no xcb plugin); empty when it ran
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// `filter` names the test (usually a DISABLED_ one) for --gtest_filter.
RealWindowRun runOnRealWindowSystem(const QString &filter);

} // namespace testenv
