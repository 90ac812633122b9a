#pragma once
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// The program's handler of errors no screen caught (it shows them, and a
// lost connection starts the reconnection). The application sets it once.
void setErrorHandler(std::function<void(std::exception_ptr)> handler);

// Hands `error` to the handler; without one (a tool, a test that set none)
// the error is thrown on.
void handleError(std::exception_ptr error);

// Runs code that Qt called from inside its own event delivery (an event
// handler, a slot of a widget's signal) and hands its error to the handler
// right there: thrown on, the error would unwind Qt's frames, which are built
// without exception support, and skip their clean-up. Says whether the code
// ran to its end.
template <typename F>
bool deliverErrors(F &&code)
{
    try {
        code();
        return true;
    } catch (...) {
        handleError(std::current_exception());
        return false;
    }
}

// The same for the body of an event filter: an event whose handling failed
// counts as taken, so nothing else acts on it.
template <typename F>
bool filterDeliveringErrors(F &&filter)
{
    try {
        return filter();
    } catch (...) {
        handleError(std::current_exception());
        return true;
    }
}

// A handler for a Qt signal (a click, a menu command, a timer, a change of
// selection) that runs `command` under deliverErrors. The signal's arguments
// reach `command` when it takes them; a command that takes none ignores them.
template <typename F>
auto guarded(F command)
{
    return [command = std::move(command)](const auto &...args) mutable {
        deliverErrors([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                std::invoke(command, args...);
            else
                std::invoke(command);
        });
    };
}

// The same for a member function of `object`, as connect() takes it.
template <typename Object, typename Class, typename R, typename... Args>
auto guarded(Object *object, R (Class::*slot)(Args...))
{
    return guarded([object, slot](Args... args) { (object->*slot)(std::forward<Args>(args)...); });
}

} // namespace ui
