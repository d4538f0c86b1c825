// Reads of the model's fixed facts (LogPrinterData and UIInfoData items) for
// the logical-printer summary and the UI information. Each read answers
// whether the engine had the item and the attribute; the caller keeps its
// initial value otherwise.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "settings/NodeDataAccessor.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {

// Item kinds of the two item sections.
namespace SummaryItem {
inline constexpr DWORD PrintRatePPM = 60, PrintRateUnit = 61, PrintRate = 62, BaseResolution = 63;
inline constexpr DWORD PrinterCapsCommon = 64, PrinterType = 65, PrinterYears = 66, PrinterDefGamma = 67;
inline constexpr DWORD PrinterCollateCapMem = 68, CustomDriverVersion = 69, PrinterCapsCommon2 = 80;
inline constexpr DWORD InstallDMFields = 70, DrvSubFunction = 71, CfgXAPIVerString = 72;
inline constexpr DWORD CustomDriverInfo = 73, CustomModelName = 74;
inline constexpr DWORD PrinterCapsInk1 = 100, PrinterCapsInk2 = 101, InkCartridgeInfo = 102;
inline constexpr DWORD InkCartridgeDetail = 103, PrinterHeadCalibInfo = 104, BorderlessExpansionInfo = 105;
inline constexpr DWORD BorderlessExpansionDetail = 106, MovraStructVersionDataIndex = 107;
inline constexpr DWORD MovraMediaOptCompBandHeight = 108;
inline constexpr DWORD PrinterCapsPage1 = 300, PrinterCapsPage2 = 301, PrinterCapsPage3 = 302;
inline constexpr DWORD PrinterCapsPage4 = 303, PrinterCapsPage5 = 304, PrinterPanel = 305;
} // namespace SummaryItem

// Attributes of the items.
namespace SummaryAttr {
inline constexpr SHORT Eid = 11, Show = 16, Enable = 17, Value = 21, Unit = 25, Flag = 27;
inline constexpr SHORT Type = 37, Number = 38, MarginLeft = 48, MarginTop = 49, MarginRight = 50;
inline constexpr SHORT MarginBottom = 51, Red = 52, Green = 53, Blue = 54, Level = 59;
inline constexpr SHORT DataIndex = 121, StrData = 136, InkCartridgeStr = 146;
} // namespace SummaryAttr

// Sizes of the text buffers the items are read with, terminator included.
inline constexpr DWORD kSummaryTextChars = 260;
inline constexpr DWORD kInkNameChars = 32;

// An integer attribute of the first LogPrinterData item of a kind, or of the
// item addressed by the accessor.
bool ReadLogItemAttribute(UICore::CUICore& engine, DWORD kind, SHORT attribute, DWORD* value);
bool ReadItemAttribute(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, SHORT attribute, DWORD* value);
// A text attribute of an item, read with a buffer of `chars` characters.
bool ReadItemAttributeText(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, SHORT attribute, DWORD chars,
                           std::u16string* text);
// The node text of an item, read with a buffer of `chars` characters.
bool ReadItemText(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, DWORD chars, std::u16string* text);

} // namespace DataMgr
