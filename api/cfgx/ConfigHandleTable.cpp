/*
 * Keeps the open handles in one process-wide map that owns them, keyed by the object's own
 * address, which is also the value the caller holds. One mutex guards each access.
 */
#include "api/cfgx/ConfigHandleTable.h"

#include <map>
#include <mutex>

#include "api/cfgx/ConfigCustomAPICommon.h"

namespace CFGXAPI {

namespace {

struct LiveHandles {
    std::mutex lock;
    std::map<ZQCFGXHANDLE, std::unique_ptr<CConfigCustomAPICommon>> handles;
};

LiveHandles& Table()
{
    // Built on first use, and C++ makes that initialisation thread-safe.
    static LiveHandles table;
    return table;
}

} // namespace

ZQCFGXHANDLE CConfigHandleTable::Add(std::unique_ptr<CConfigCustomAPICommon> handle)
{
    // Taken before the move below, which leaves the pointer null.
    ZQCFGXHANDLE value = handle.get();
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.handles.emplace(value, std::move(handle));
    return value;
}

CConfigCustomAPICommon* CConfigHandleTable::Find(ZQCFGXHANDLE value)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.handles.find(value);
    return found != table.handles.end() ? found->second.get() : nullptr;
}

std::unique_ptr<CConfigCustomAPICommon> CConfigHandleTable::Remove(ZQCFGXHANDLE value)
{
    LiveHandles& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.handles.find(value);
    if (found == table.handles.end())
        return nullptr;
    // Ownership leaves the map before the erase, so the object is destroyed by the caller, outside
    // the lock.
    std::unique_ptr<CConfigCustomAPICommon> handle = std::move(found->second);
    table.handles.erase(found);
    return handle;
}

} // namespace CFGXAPI
