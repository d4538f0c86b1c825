// The forwarder behind the ZQDD exports: one object per call, bound to the
// caller's context record, that hands the call to the export of the same
// name in the outside DEVMODE-API module. Operations answer the forwarded
// call's result, or the family's value when it cannot be forwarded.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace DevmodeAPI {

class CZQDIWrapperByZQDI2 {
public:
    virtual ~CZQDIWrapperByZQDI2() = default;
    virtual LONG Open() = 0;
    virtual LONG Close() = 0;
    virtual LONG GetOrgDevMode(void* devmode) = 0;
    virtual LONG GetDrivInfo(void* info) = 0;
    virtual LONG GetCmdLevel(DWORD level) = 0;
    virtual LONG GetData(DWORD functionId, void* data) = 0;
    virtual LONG SetData(DWORD functionId, void* data) = 0;
    virtual LONG GetRange(DWORD functionId, void* range) = 0;
};

// The forwarder for the caller's context record; null when it cannot be made.
// Defined by the forwarding back end.
std::unique_ptr<CZQDIWrapperByZQDI2> CreateZQDIWrapperByZQDI2(void* context);

} // namespace DevmodeAPI
