// The functions, logical-printer bits and resource ids the print-setting
// combos share.
#pragma once

#include <functional>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

namespace SettingFid {
inline constexpr DWORD Resolution = 3, QualityMode = 5, PaperSource = 7, PaperSize = 9, CustomWidth = 10,
                       CustomLength = 11, PagesPerSheet = 20, Poster = 23, Duplex = 26, BindingEdge = 27,
                       ScalingMode = 34, OutputPaperSize = 35, PreviewMode = 112, SourceSettings = 136,
                       SourceSettings820 = 820, SourceSettings821 = 821, SourceSettings822 = 822,
                       SourceSettings823 = 823, SourceSettings824 = 824;
} // namespace SettingFid

// Bits of the logical printer's capability word.
namespace LogPrinterBit {
inline constexpr DWORD KeepsBindingEdge = 0x400;
} // namespace LogPrinterBit

// Function 34's two scaling modes.
inline constexpr DWORD kScaleToOutputPaper = 1;
inline constexpr DWORD kScaleByPercent = 2;

// Bit of a message node's `flag`: the message waits for the control's
// conditional-message switch.
inline constexpr DWORD kConditionalMessage = 0x40;

} // namespace UIProc

namespace UIProc {

class CComCtrl;
class CUIProcManagerCommon;

// The logical printer's capability word; 0 without one.
DWORD LogPrinterFlags(CComCtrl& control);
// Function 34 is in one of its scaling modes.
bool IsScaling(CComCtrl& control);

// Sets function 27 back to the value it had at construction when the
// logical printer keeps the binding edge across the change.
class CBindingEdgeKeeper {
public:
    explicit CBindingEdgeKeeper(CComCtrl& control);
    // Call after the change succeeded.
    void Restore();

private:
    CComCtrl& control_;
    bool keep_ = false;
    DWORD edge_ = 0;
};

} // namespace UIProc

namespace DataMgr {
class CDataManagerCommon;
}

namespace UIProc {

// The line data manager behind the control's view of it; null for another
// kind of data manager.
DataMgr::CDataManagerCommon* LineDataManagerOf(CComCtrl& control);
// The first edit level 0 to 9 that opens exclusively; -1 when all are taken.
int OpenFirstFreeEditLevel(CUIProcManagerCommon& manager);
// Shows the messages a change raised, but those whose message flag `skip`
// accepts. A message with bit 0x10 answered Cancel or No (and, when
// `positiveRollsBack`, one with bit 0x20 answered OK or Yes) rolls the edit
// level back and ends the round; true then.
bool ShowMessagesOfChange(CComCtrl& control, const std::vector<DWORD>& messages,
                          const std::function<bool(DWORD flag)>& skip, int level, bool positiveRollsBack);

} // namespace UIProc
