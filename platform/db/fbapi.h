#pragma once
// Private to the database layer: the Firebird interface and error translation.
#include <firebird/Interface.h>
#include "dberror.h"

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

DbError toError(const Firebird::IStatus *status);

// Runs `f` with a throwing status wrapper; Firebird errors come out as DbError.
template <typename F>
auto call(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()))
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        return f(status);
    } catch (const Firebird::FbException &e) {
        throw toError(e.getStatus());
    }
}

// Releases an interface pointer when it goes out of scope.
template <typename T>
struct Ref
{
    T *p = nullptr;
    Ref() = default;
    explicit Ref(T *x) : p(x) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref() { reset(); }
    void reset(T *x = nullptr)
    {
        if (p)
            p->release();
        p = x;
    }
    T *operator->() const { return p; }
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace db::fb
