#include <mutex>
#include <set>

#include "api/devmode/ZQDI2Handle.h"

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

void CZQDI2HandleTable::Add(ZQDI2Handle* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.handles.insert(handle);
}

bool CZQDI2HandleTable::Contains(const void* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return handle != nullptr && table.handles.count(handle) != 0;
}

void CZQDI2HandleTable::Remove(const ZQDI2Handle* handle)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.handles.erase(handle);
}

} // namespace DevmodeAPI
