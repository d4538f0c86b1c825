// The record behind a customisation handle: what outlives one call of the
// customisation export (the data manager with its open printer and settings
// engine, the printer name and the product line). Callers hold it as an
// opaque pointer; its size is the one they have always seen (the layout
// helper is the ZQDI2 record's).
#pragma once

#include <cstddef>

#include "api/devmode/ZQDI2Handle.h"
#include "platform/DevMode.h"
#include "platform/WinTypes.h"

namespace DataMgr {
class CDataManagerCommon;
}

namespace DevmodeAPI {

struct UICFHandle {
    DEVMODEW* devmode;                        // never filled here; applied to a new binding when set
    DWORD devmodeSize;                        // size of the private DEVMODE, 0 when the open failed
    DataMgr::CDataManagerCommon* dataManager; // owned from open to close
    WCHAR* printerName;                       // the handle's own copy
    DWORD productLine;                        // 1 ink, 2 page, 3 the third line
};

static_assert(sizeof(UICFHandle) == HandleLayout::Pick(40, 20));
static_assert(offsetof(UICFHandle, devmodeSize) == HandleLayout::Pick(8, 4));
static_assert(offsetof(UICFHandle, dataManager) == HandleLayout::Pick(16, 8));
static_assert(offsetof(UICFHandle, printerName) == HandleLayout::Pick(24, 12));
static_assert(offsetof(UICFHandle, productLine) == HandleLayout::Pick(32, 16));

// The handles an open gave out and a close has not freed. A pointer a caller
// passes in is read only when it is one of them.
class CUICFHandleTable {
public:
    static void Add(const UICFHandle* handle);
    static bool Contains(const void* handle);
    static void Remove(const UICFHandle* handle);
};

} // namespace DevmodeAPI
