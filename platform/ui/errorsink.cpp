/*
 * Keeps one process-wide error handler in a function-local static; handleError calls it, or
 * rethrows the error when none was set.
 */
#include "platform/ui/errorsink.h"

namespace ui {

namespace {
std::function<void(std::exception_ptr)> &handlerSlot()
{
    static std::function<void(std::exception_ptr)> h;
    return h;
}
} // namespace

void setErrorHandler(std::function<void(std::exception_ptr)> handler) { handlerSlot() = std::move(handler); }

void handleError(std::exception_ptr error)
{
    if (!handlerSlot())
        std::rethrow_exception(error);
    handlerSlot()(error);
}

} // namespace ui
