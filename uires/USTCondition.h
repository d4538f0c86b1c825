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

// Attributes of the style template that the UI reads (all integers but
// LogEntry, a text).
namespace USTAttr {
inline constexpr SHORT Fid = 10;
inline constexpr SHORT Eid = 11;
inline constexpr SHORT Mid = 14;
inline constexpr SHORT Show = 16;
inline constexpr SHORT Inversion = 18;
inline constexpr SHORT Default = 20;
inline constexpr SHORT Value = 21;
inline constexpr SHORT Flag = 27;
inline constexpr SHORT IconId = 33;
inline constexpr SHORT Type = 37;
inline constexpr SHORT MsgCtrlIid = 102;
inline constexpr SHORT SubMid = 134;
inline constexpr SHORT SubMsgCtrlIid = 150;
inline constexpr SHORT Did = 500;
inline constexpr SHORT HelpSupport = 501;
inline constexpr SHORT CaptionId = 502;
inline constexpr SHORT TextId = 503;
inline constexpr SHORT ButtonType = 504;
inline constexpr SHORT HelpId = 505;
inline constexpr SHORT CtrlId = 506;
inline constexpr SHORT TooltipId = 507;
inline constexpr SHORT ImageId = 508;
inline constexpr SHORT ImageIdRtl = 509;
inline constexpr SHORT OpenDid = 510;
inline constexpr SHORT BuddyCtrlId = 511;
inline constexpr SHORT IntegrationCtrlId = 512;
inline constexpr SHORT ChangeFlag = 513;
inline constexpr SHORT LogEntry = 514;
inline constexpr SHORT ImageIdPortrait = 515;
inline constexpr SHORT ImageIdLandscape = 516;
inline constexpr SHORT FontWeight = 517;
inline constexpr SHORT ResizeDlg = 518;
inline constexpr SHORT BaseGroup = 519;
inline constexpr SHORT WhetherExist = 520;
inline constexpr SHORT OpenDid2 = 521;
inline constexpr SHORT GroupPos = 522;
inline constexpr SHORT ProhibitTargetFid = 524;
inline constexpr SHORT EnableLevel = 525;
inline constexpr SHORT SubHelpId = 526;
inline constexpr SHORT ResizeFlag = 527;
inline constexpr SHORT ResizeHCtrlId = 528;
inline constexpr SHORT ImageIdPortrait2 = 529;
inline constexpr SHORT ImageIdLandscape2 = 530;
} // namespace USTAttr

// Bits of the `flag` attribute that the framework's common code reads.
namespace USTFlag {
// Controls in restricted mode: shown as not selected, hidden, disabled
// without looking at their condition lists.
inline constexpr DWORD RestrictedUnselected = 0x800;
inline constexpr DWORD RestrictedHidden = 0x1000;
inline constexpr DWORD RestrictedDisabled = 0x2000;
// Messages: not shown when reached by their id alone; shown in the custom
// message dialog; its second switch.
inline constexpr DWORD MessageOffByIdAlone = 0x4000;
inline constexpr DWORD MessageCustomDialog = 0x1;
inline constexpr DWORD MessageCustomSecond = 0x2;
// Dialogs: their own group collapse; the resize layout.
inline constexpr DWORD DialogGroupCollapse = 0x1;
inline constexpr DWORD DialogResizeLayout = 0x2;
} // namespace USTFlag

// whether_exist of an entry that makes no existence test.
inline constexpr LONG kNoExistenceTest = -1;

struct SUSTConditionEntry {
    DWORD fid = 0; // function or item tested; 0 tests the printer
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
