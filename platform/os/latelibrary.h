#pragma once
// A shared library the program loads when a feature is first used instead of
// at start-up: it, and what it brings, cost every start otherwise.
#include <dlfcn.h>
#include <type_traits>

namespace os {

class LateLibrary
{
public:
    // Opens the library by its file name ("libzip.so.4"); never closed.
    explicit LateLibrary(const char *file) : m_handle(::dlopen(file, RTLD_NOW | RTLD_LOCAL)) {}

    bool opened() const { return m_handle != nullptr; }

    // Points `fn` at the library's symbol `name`; false when it is missing.
    template <typename F>
    bool bind(F &fn, const char *name) const
    {
        fn = m_handle ? reinterpret_cast<std::remove_reference_t<F>>(::dlsym(m_handle, name)) : nullptr;
        return fn != nullptr;
    }

private:
    void *m_handle;
};

} // namespace os
