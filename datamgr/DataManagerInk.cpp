/*
 * Adds to the shared hub a remembered silent mode, extra conditions that close single items, and a
 * flag of the current paper. Gating runs from the general to the special: the common check can
 * close an item outright, and capability bits or INI pairs are looked at only after it passes.
 */
#include "datamgr/DataManagerInk.h"

#include <string_view>

#include "datamgr/LogPrinterInk.h"
#include "services/FilePath.h"
#include "settings/CoreBaseInfo.h"
#include "settings/NodeDataAccessor.h"

namespace DataMgr {

namespace {

// Both bits of PrinterCapsInk1 close item 164.
constexpr DWORD kItemCaps164 = 164;
constexpr DWORD kCaps164Bits = 0x10 | 0x40;

// Items that are open only when the INI holds a value pair.
struct SIniPairGate {
    DWORD item;
    DWORD firstId;
    DWORD secondId;
};
constexpr SIniPairGate kIniPairGates[] = {
    {611, 1460, 1461},
    {614, 1462, 1463},
    {620, 1464, 1465},
};

// The INI's way of saying a first value is not set.
constexpr WCHAR kUnsetIniValue[] = u"-";
constexpr DWORD kIniValueChars = 261;

constexpr DWORD kPaperFunction = 7;
constexpr LONG kPaperLineFlag = 0x40;

} // namespace

int CDataManagerInk::Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                                int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags,
                                int locationMode)
{
    // Cleared first so that a value from an earlier Initialize cannot be seen while the common
    // part runs. The mode is read afterwards whatever the common result was.
    silentMode_ = 0;
    const int result = CDataManagerCommon::Initialize(printer, callerKind, dataFile, itemIds, consoleLocale, convMode,
                                                      componentFolder, loadFlags, locationMode);
    silentMode_ = ReadSilentMode();
    return result;
}

int CDataManagerInk::HasIniValuePair(DWORD firstId, DWORD secondId)
{
    IFilePath* paths = GetFilePathManager();
    if (paths == nullptr) {
        return 0;
    }
    WCHAR first[kIniValueChars] = {};
    // The dash counts as unset only for the first value; a second value of "-" passes, since that
    // one is tested only for being empty.
    if (paths->GetIniString(firstId, first, kIniValueChars) == 0 || std::u16string_view(first) == kUnsetIniValue) {
        return 0;
    }
    WCHAR second[kIniValueChars] = {};
    return paths->GetIniString(secondId, second, kIniValueChars) != 0 && second[0] != u'\0' ? 1 : 0;
}

int CDataManagerInk::IsItemEnabledByIni(DWORD id)
{
    if (CDataManagerCommon::IsItemEnabledByIni(id) == 0) {
        return 0;
    }
    if (id == kItemCaps164) {
        const auto* summary = dynamic_cast<const CLogPrinterInk*>(GetLogPrinter());
        // The mask is 0x50: caps of 0x50 close the item, while 0x10 or 0x40 alone leave it open.
        // So does a missing summary or one of another type, for which the cast gives null.
        return summary != nullptr && (summary->PrinterCapsInk1() & kCaps164Bits) == kCaps164Bits ? 0 : 1;
    }
    for (const SIniPairGate& gate : kIniPairGates) {
        if (gate.item == id) {
            return HasIniValuePair(gate.firstId, gate.secondId);
        }
    }
    return 1;
}

int CDataManagerInk::IsLineFeatureFlagSet()
{
    UICore::CUICoreDataValidater* engine = GetUICore();
    if (engine == nullptr) {
        return 0;
    }
    const DWORD paper = GetItemValue(kPaperFunction);
    LONG flag = 0;
    // The flag belongs to the paper element, not to the function, so the key needs the current
    // paper's id. A flag of 0x41 gives 1, 0x3F gives 0.
    if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(kPaperFunction, paper), UICore::NodeAttr::Flag,
                             &flag) != S_OK) {
        return 0;
    }
    return (flag & kPaperLineFlag) != 0 ? 1 : 0;
}

} // namespace DataMgr
