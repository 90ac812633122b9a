#pragma once
// Private to the database layer: the Firebird interface and error translation.
#include <firebird/Interface.h>
#include "platform/db/dberror.h"

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

DbError toError(const Firebird::IStatus *status);

// One status object per thread, reused by every call of that thread: the
// wrapper checks it right after each interface call, so calls made between
// them may clear it freely.
Firebird::IStatus *sharedStatus();

// Runs `f` with a throwing status wrapper; Firebird errors come out as DbError.
template <typename F>
auto call(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()))
{
    Firebird::IStatus *shared = sharedStatus();
    shared->init();
    Firebird::ThrowStatusWrapper status(shared);
    try {
        return f(status);
    } catch (const Firebird::FbException &e) {
        throw toError(e.getStatus());
    }
}

// Runs `f` and swallows Firebird errors: for letting go of handles whose
// connection may already be gone. Returns false when `f` failed.
template <typename F>
bool quietly(F &&f)
{
    Firebird::IStatus *shared = sharedStatus();
    shared->init();
    Firebird::ThrowStatusWrapper status(shared);
    try {
        f(status);
        return true;
    } catch (const Firebird::FbException &) {
        return false;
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
