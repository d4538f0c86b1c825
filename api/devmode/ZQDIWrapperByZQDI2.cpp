/*
 * Passes ZQDD calls on to the outside module. Each operation names an export and the value to
 * answer when no entry point is found, and Forward resolves the export and calls it with the
 * context record. The stored data manager lives in that record, not in this object.
 */
#include "api/devmode/ZQDIWrapperByZQDI2.h"

#include <cstring>
#include <new>

#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDDContext.h"
#include "api/devmode/ZQDDModule.h"

namespace DevmodeAPI {
namespace {

BYTE* DataManagerSlot(void* context) { return static_cast<BYTE*>(context) + offsetof(ZQDDContext, dataManager); }

} // namespace

// The layout test has to come first, because an older record has no such slot to read. The bytes
// are copied, so the record needs no particular alignment.
DataMgr::CDataManagerCommon* CZQDIWrapperByZQDI2::GetStoredDataManager()
{
    if (!IsNewerZQDDLayout(Context()))
        return nullptr;
    DataMgr::CDataManagerCommon* stored = nullptr;
    std::memcpy(&stored, DataManagerSlot(Context()), sizeof stored);
    return stored;
}

void CZQDIWrapperByZQDI2::SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager)
{
    if (IsNewerZQDDLayout(Context()))
        std::memcpy(DataManagerSlot(Context()), &dataManager, sizeof dataManager);
}

// The export's signature is built from the argument types as passed, so callers cast DWORD to
// uint32_t to fix the width; a changed argument type silently changes the call.
template <class... Args>
LONG CZQDIWrapperByZQDI2::Forward(const char* exportName, LONG noModule, Args... args)
{
    using Export = int32_t (*)(void*, Args...);
    CZQDDModule module(Context());
    // Through void*: the export's own type is not FARPROC's.
    const auto entry = reinterpret_cast<Export>(reinterpret_cast<void*>(module.GetProc(exportName)));
    if (entry == nullptr)
        return noModule;
    return entry(Context(), args...);
}

LONG CZQDIWrapperByZQDI2::Open() { return Forward("ZQDD_Open", ZQDD_NO_MODULE_OPEN); }

LONG CZQDIWrapperByZQDI2::Close() { return Forward("ZQDD_Close", ZQDD_NO_MODULE_OTHER); }

LONG CZQDIWrapperByZQDI2::GetOrgDevMode(void* devmode)
{
    return Forward("ZQDD_GetOrgDevMode", ZQDD_NO_MODULE_OTHER, devmode);
}

LONG CZQDIWrapperByZQDI2::GetDrivInfo(void* info) { return Forward("ZQDD_GetDrivInfo", ZQDD_NO_MODULE_OTHER, info); }

LONG CZQDIWrapperByZQDI2::GetCmdLevel(DWORD level)
{
    return Forward("ZQDD_GetCmdLevel", ZQDD_NO_MODULE, static_cast<uint32_t>(level));
}

LONG CZQDIWrapperByZQDI2::GetData(DWORD functionId, void* data)
{
    return Forward("ZQDD_GetData", ZQDD_NO_MODULE, static_cast<uint32_t>(functionId), data);
}

LONG CZQDIWrapperByZQDI2::SetData(DWORD functionId, void* data)
{
    return Forward("ZQDD_SetData", ZQDD_NO_MODULE, static_cast<uint32_t>(functionId), data);
}

LONG CZQDIWrapperByZQDI2::GetRange(DWORD functionId, void* range)
{
    return Forward("ZQDD_GetRange", ZQDD_NO_MODULE, static_cast<uint32_t>(functionId), range);
}

// The allocation does not throw, so callers must test for null.
std::unique_ptr<CZQDIWrapperByZQDI2> CreateZQDIWrapperByZQDI2(void* context)
{
    return std::unique_ptr<CZQDIWrapperByZQDI2>(new (std::nothrow) CZQDIWrapperByZQDI2(context));
}

} // namespace DevmodeAPI
