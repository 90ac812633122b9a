#pragma once
#include <exception>
#include <functional>

namespace ui {

// The program's handler of errors no screen caught (it shows them, and a
// lost connection starts the reconnection). The application sets it once.
void setErrorHandler(std::function<void(std::exception_ptr)> handler);

// Hands `error` to the handler; without one (a tool, a test that set none)
// the error is thrown on.
void handleError(std::exception_ptr error);

// Runs code that Qt called from inside its own event delivery (an event
// filter, a slot of a widget's signal) and hands its error to the handler
// right there: thrown on, the error would unwind Qt's frames, which are built
// without exception support, and skip their clean-up.
template <typename F>
void deliverErrors(F &&code)
{
    try {
        code();
    } catch (...) {
        handleError(std::current_exception());
    }
}

} // namespace ui
