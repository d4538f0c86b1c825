// What the printer-communication classes read of a job's DEVMODE through the
// data manager's DEVMODE converter.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

namespace DataMgr {

// The answer of CheckDEVMODE that the launchers accept: the current private
// layout. The check answers 0 (invalid), 1 (another layout), 2 (damaged) or 3;
// the driver reads no older private layout, so there is no other answer.
inline constexpr int kDevmodeLayoutCurrent = 3;

// DEVMODE items the launchers read.
inline constexpr DWORD kDevmodeItemJobArranger = 112;
inline constexpr DWORD kDevmodeItemPreview = 113;
inline constexpr DWORD kDevmodeItemLanguage = 114;
inline constexpr DWORD kDevmodeItemJobMonitorMode = 221;

class IDevmodeItemReader {
public:
    virtual ~IDevmodeItemReader() = default;
    // Layout code of the record (0 invalid, 3 the current private layout).
    virtual int CheckDEVMODE(const DEVMODEW* devmode, DWORD size) = 0;
    // 1 when the item was read from a private DEVMODE.
    virtual BOOL GetDEVMODEItem(const DEVMODEW* devmode, DWORD size, DWORD item, DWORD* value) = 0;
};

} // namespace DataMgr
