// One record of a style-template condition list, and the node and attribute
// ids of the style-template vocabulary that the records are built from.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIRes {

// Node kinds of the style template.
namespace USTKind {
inline constexpr SHORT Condition = 11;
inline constexpr SHORT Hide = 12;
inline constexpr SHORT Disable = 13;
inline constexpr SHORT LogPrinterData = 40;
inline constexpr SHORT Element = 43;
inline constexpr SHORT PrinterCapsCommon = 64;
inline constexpr SHORT PrinterType = 65;
inline constexpr SHORT PrinterCapsInk1 = 100;
inline constexpr SHORT PrinterCapsInk2 = 101;
inline constexpr SHORT On = 500;
inline constexpr SHORT Off = 501;
inline constexpr SHORT DisableObj = 502;
inline constexpr SHORT PropertySheet = 530;
inline constexpr SHORT Dialog = 531;
inline constexpr SHORT Control = 532;
inline constexpr SHORT Message = 533;
inline constexpr SHORT AppendFunctionInfo = 534;
} // namespace USTKind

// Attributes of the style template that the records read.
namespace USTAttr {
inline constexpr SHORT Fid = 10;
inline constexpr SHORT Eid = 11;
inline constexpr SHORT Mid = 14;
inline constexpr SHORT Inversion = 18;
inline constexpr SHORT Value = 21;
inline constexpr SHORT Flag = 27;
inline constexpr SHORT IconId = 33;
inline constexpr SHORT MsgCtrlIid = 102;
inline constexpr SHORT SubMsgCtrlIid = 150;
inline constexpr SHORT CaptionId = 502;
inline constexpr SHORT TextId = 503;
inline constexpr SHORT ButtonType = 504;
inline constexpr SHORT WhetherExist = 520;
} // namespace USTAttr

// whether_exist of an entry that makes no existence test.
inline constexpr LONG kNoExistenceTest = -1;

struct SUSTConditionEntry {
    DWORD fid = 0;        // function or item tested; 0 tests the printer
    DWORD eid = 0;
    DWORD captionId = 0;
    DWORD textId = 0;
    DWORD flag = 0;
    LONG whetherExist = kNoExistenceTest; // -1, 0 or 1
    DWORD inversion = 0;
    DWORD printerType = 0;
    DWORD capsCommonMask = 0;
    DWORD capsInk1Mask = 0;
    DWORD capsInk2Mask = 0;
};

// An entry, or a Condition group whose entries must all hold.
struct SUSTCondition : SUSTConditionEntry {
    std::vector<SUSTConditionEntry> entries;
};

using USTConditionList = std::vector<SUSTCondition>;

} // namespace UIRes
