#include <mutex>
#include <set>

#include "api/devmode/UICFHandle.h"

namespace DevmodeAPI {

namespace {

struct LiveHandles {
    std::mutex lock;
    std::set<const void*> handles;
};

LiveHandles& Table()
{
    static LiveHandles table;
    return table;
}

} // namespace

void CUICFHandleTable::Add(const UICFHandle* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.handles.insert(handle);
}

bool CUICFHandleTable::Contains(const void* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return handle != nullptr && table.handles.count(handle) != 0;
}

void CUICFHandleTable::Remove(const UICFHandle* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.handles.erase(handle);
}

} // namespace DevmodeAPI
