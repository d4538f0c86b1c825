// The record behind a ZQDI2 handle: everything that outlives one exported
// call (the data manager, the printer name, the open mode and the values to
// restore on close). Its layout is the one callers and their debuggers have
// always seen, in 64-bit and 32-bit programs alike.
#pragma once

#include <cstddef>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

namespace DataMgr {
class CDataManagerCommon;
}

namespace DevmodeAPI {

inline constexpr std::size_t kHandlePrinterNameChars = 260;
inline constexpr std::size_t kHandleSecondNameChars = 32;
inline constexpr DWORD kHandleSignature = 0x01010101;

// The items whose values an open with restore saves, in saving order, and
// their bits in the saved-value flags.
inline constexpr DWORD kRestoreItems[] = {210, 211, 228, 230, 238};
inline constexpr DWORD kRestoreItemCount = sizeof(kRestoreItems) / sizeof(kRestoreItems[0]);
inline constexpr DWORD kRestoreFirstBit = 16;
// The status-monitor item.
inline constexpr DWORD kStatusMonitorItem = 222;

struct ZQDI2Handle {
    DEVMODEW* storedDevmode;                  // never filled here; applied to a new binding when set
    DWORD devmodeSize;                        // size of the private DEVMODE, set by a successful open
    DataMgr::CDataManagerCommon* dataManager; // owned from open to close
    WCHAR printerName[kHandlePrinterNameChars];
    WCHAR secondName[kHandleSecondNameChars];
    DWORD mode;
    DWORD signature;
    DWORD restore;
    DWORD savedStatusMonitor;
    DWORD savedFlags;
    DWORD savedValues[kRestoreItemCount];
    BYTE reserved[8];
    DWORD productLine;
};

namespace HandleLayout {
inline constexpr bool kWide = sizeof(void*) == 8;
inline constexpr std::size_t Pick(std::size_t wide, std::size_t narrow) { return kWide ? wide : narrow; }
} // namespace HandleLayout

static_assert(sizeof(ZQDI2Handle) == HandleLayout::Pick(664, 648));
static_assert(offsetof(ZQDI2Handle, devmodeSize) == HandleLayout::Pick(8, 4));
static_assert(offsetof(ZQDI2Handle, dataManager) == HandleLayout::Pick(16, 8));
static_assert(offsetof(ZQDI2Handle, printerName) == HandleLayout::Pick(24, 12));
static_assert(offsetof(ZQDI2Handle, secondName) == HandleLayout::Pick(544, 532));
static_assert(offsetof(ZQDI2Handle, mode) == HandleLayout::Pick(608, 596));
static_assert(offsetof(ZQDI2Handle, signature) == HandleLayout::Pick(612, 600));
static_assert(offsetof(ZQDI2Handle, restore) == HandleLayout::Pick(616, 604));
static_assert(offsetof(ZQDI2Handle, savedStatusMonitor) == HandleLayout::Pick(620, 608));
static_assert(offsetof(ZQDI2Handle, savedFlags) == HandleLayout::Pick(624, 612));
static_assert(offsetof(ZQDI2Handle, savedValues) == HandleLayout::Pick(628, 616));
static_assert(offsetof(ZQDI2Handle, reserved) == HandleLayout::Pick(648, 636));
static_assert(offsetof(ZQDI2Handle, productLine) == HandleLayout::Pick(656, 644));

// The records that ZQDI2_OpenW gave out and ZQDI2_Close has not freed. A
// pointer a caller passes in is read only when it is one of them.
class CZQDI2HandleTable {
public:
    static void Add(ZQDI2Handle* handle);
    static bool Contains(const void* handle);
    static void Remove(const ZQDI2Handle* handle);
};

} // namespace DevmodeAPI
