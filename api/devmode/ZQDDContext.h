// The caller's context record of the forwarded DEVMODE API. The record is the
// caller's and the outside module's: this side reads only the layout word and
// the printer name, and keeps a data manager in the pointer slot of the newer
// layout. The caller lays the record out differently with 4-byte pointers,
// so every offset is pinned for both pointer sizes.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Bitness.h"
#include "platform/WinTypes.h"

namespace DevmodeAPI {

// The longest printer name read from either layout, in characters (bytes for
// the ANSI name); a name without its terminator inside is no name.
inline constexpr std::size_t kZQDDNameChars = 260;

// Layout words from this one up select the newer layout.
inline constexpr WORD kZQDDNewerLayoutWord = zq::ForBuild<WORD>(3012, 3032);

// The fields this side uses, at their places; the gaps are the caller's.
// The record is only ever reached through a caller's pointer, never made
// here, and is read byte-wise: the caller's record need not be aligned.
struct ZQDDContext {
    BYTE callerHead[zq::ForBuild<std::size_t>(122, 130)];
    WORD layoutWord;
    BYTE callerData1[514];
    char ansiName[kZQDDNameChars];
    BYTE callerData2[zq::ForBuild<std::size_t>(2, 6)];
    void* dataManager;
    BYTE callerData3[1068];
    WCHAR wideName[kZQDDNameChars];
};

static_assert(offsetof(ZQDDContext, layoutWord) == (zq::kIsX64Build ? 130 : 122));
static_assert(offsetof(ZQDDContext, ansiName) == (zq::kIsX64Build ? 646 : 638));
static_assert(offsetof(ZQDDContext, dataManager) == (zq::kIsX64Build ? 912 : 900));
static_assert(offsetof(ZQDDContext, wideName) == (zq::kIsX64Build ? 1988 : 1972));

// True when the record's layout word selects the newer layout.
bool IsNewerZQDDLayout(const void* context);

// The printer name the record carries, as UTF-16: the wide name of the newer
// layout, else the ANSI name converted from the system code page. Empty when
// the name is missing or has no terminator within its bounds.
std::u16string ZQDDPrinterName(const void* context);

// The printer the record names, opened with default access; null when there
// is none.
HANDLE OpenPrinterOfContext(const void* context);

} // namespace DevmodeAPI
