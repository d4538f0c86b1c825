// What the printer-communication classes and the style-template conditions
// read of the model's logical-printer summary.
#pragma once

#include "platform/WinTypes.h"

namespace DataMgr {

// Bits of the launch-flags word.
inline constexpr DWORD kLaunchFlagJobMonitorNeedsClient = 0x20000;
inline constexpr DWORD kLaunchFlagPreviewOldWindowsOnly = 0x10000;
inline constexpr DWORD kLaunchFlagArrangerOldWindowsOnly = 0x40000;

// Bits of the UI flag word.
inline constexpr DWORD kUIFlagNoPresetIcons = 0x20;
inline constexpr DWORD kUIFlagCurrentSettingsFirst = 0x20000000;

class ILogPrinterSummary {
public:
    virtual ~ILogPrinterSummary() = default;
    // The word the launcher of the printer's programs tests: the model's
    // common capability word (log item 64, with the ink line's own mark).
    virtual DWORD GetLaunchFlags() = 0;
    // The word the property sheets and dialogs test (whether the model's
    // presets have icons, whether the current-settings popup opens with the
    // sheet): log item 100 on the ink and page lines, 0 in the common form.
    virtual DWORD GetUIFlags() const { return 0; }
    // Entry `slot` (from 0) of the model's ink list; 0 when there is none.
    virtual BOOL GetInkEntry(DWORD slot, DWORD* id, DWORD* value, LPWSTR name, DWORD nameChars) = 0;
    // The words the style-template conditions test: the printer type, the
    // common capability word and the product line's first two capability
    // words (0 on a line without them).
    virtual DWORD GetPrinterType() const = 0;
    virtual DWORD GetPrinterCapsCommon() const = 0;
    virtual DWORD GetLineCaps1() const = 0;
    virtual DWORD GetLineCaps2() const = 0;
    // The model's default gamma in tenths (22 is 2.2); 0 when the model
    // names none.
    virtual DWORD GetDefaultGamma() const { return 0; }
};

} // namespace DataMgr
