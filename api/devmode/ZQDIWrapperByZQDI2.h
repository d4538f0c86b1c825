// The forwarder behind the ZQDD exports: one object per call, bound to the
// caller's context record, that hands the call to the export of the same
// name in the outside DEVMODE-API module. Operations answer the forwarded
// call's result, or the family's value when it cannot be forwarded.
#pragma once

#include <memory>

#include "api/devmode/ZQDIWrapperCommon.h"
#include "platform/WinTypes.h"

namespace DevmodeAPI {

class CZQDIWrapperByZQDI2 : public CZQDIWrapperCommon {
public:
    explicit CZQDIWrapperByZQDI2(void* context = nullptr) : CZQDIWrapperCommon(context) {}

    // The pointer slot of the newer layout; the older layout has none, and
    // what would be stored there is dropped.
    DataMgr::CDataManagerCommon* GetStoredDataManager() override;
    void SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager) override;
    int SkipsUserPaperSizes() override { return 1; }

    virtual LONG Open();
    virtual LONG Close();
    virtual LONG GetOrgDevMode(void* devmode);
    virtual LONG GetDrivInfo(void* info);
    virtual LONG GetCmdLevel(DWORD level);
    virtual LONG GetData(DWORD functionId, void* data);
    virtual LONG SetData(DWORD functionId, void* data);
    virtual LONG GetRange(DWORD functionId, void* range);

private:
    // Loads the module for this call, calls its export of that name with the
    // context and the arguments, and frees the module again.
    template <class... Args>
    LONG Forward(const char* exportName, LONG noModule, Args... args);
};

// The forwarder for the caller's context record; null when it cannot be made.
std::unique_ptr<CZQDIWrapperByZQDI2> CreateZQDIWrapperByZQDI2(void* context);

} // namespace DevmodeAPI
