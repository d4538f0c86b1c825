// Owner of one temporary heap object or array, freed when the scope ends,
// so that every early exit of the drawing code frees its temporaries.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

template <typename T>
class CZQStackBuffer {
public:
    CZQStackBuffer() = default;
    template <typename... Args>
    static CZQStackBuffer One(Args&&... args)
    {
        CZQStackBuffer b;
        b.one_ = std::make_unique<T>(std::forward<Args>(args)...);
        return b;
    }
    static CZQStackBuffer Array(std::size_t count)
    {
        CZQStackBuffer b;
        b.many_ = std::make_unique<T[]>(count);
        b.isArray_ = true;
        return b;
    }
    T* get() const { return isArray_ ? many_.get() : one_.get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    bool isArray_ = false;
    std::unique_ptr<T> one_;
    std::unique_ptr<T[]> many_;
};
