// The pointers an API family gave out to its callers and has not taken back:
// a pointer a caller passes in is read only when it is one of them.
#pragma once

#include <mutex>
#include <set>

namespace DevmodeAPI {

class CLiveHandleSet {
public:
    void Add(const void* handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        handles_.insert(handle);
    }
    bool Contains(const void* handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return handle != nullptr && handles_.count(handle) != 0;
    }
    void Remove(const void* handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        handles_.erase(handle);
    }

private:
    std::mutex lock_;
    std::set<const void*> handles_;
};

} // namespace DevmodeAPI
