// One reference to a COM object, released when the holder goes.
#pragma once

#include <utility>

#include "platform/Com.h"
#include "platform/WinError.h"

namespace zq {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller holds.
    static ComPtr Attach(T* object)
    {
        ComPtr held;
        held.p_ = object;
        return held;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* object)
    {
        if (object)
            object->AddRef();
        return Attach(object);
    }
    ComPtr(const ComPtr& other) : p_(other.p_)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Releases what is held and gives the slot an out argument fills.
    T** put()
    {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset()
    {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(p_, nullptr); }

    // The object's interface U (a new holder, empty when it has none).
    template <class U>
    ComPtr<U> As(REFIID iid) const
    {
        ComPtr<U> other;
        if (p_ && FAILED(p_->QueryInterface(iid, other.putVoid())))
            other.reset();
        return other;
    }

private:
    T* p_ = nullptr;
};

} // namespace zq
