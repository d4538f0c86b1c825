// Item access, the driver-INI gates of single items and the region of a
// printer.
#include "datamgr/DataManagerCommon.h"

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/Ini.h"
#include "services/FilePath.h"
#include "services/ZQMLManager.h"

namespace DataMgr {

namespace {

using UICore::FunctionValueType::Integer;

constexpr DWORD kIniPathId = 0;
constexpr DWORD kRegionPathId = 300;
constexpr DWORD kIniPathChars = 260;
constexpr DWORD kRegionChars = 32;
// An absent key reads as 1, so a missing entry leaves its items open and a 0 closes them.
constexpr int kIniGateDefault = 1;
// A set through the hub selects the value given, never the default.
constexpr DWORD kNoRestore = 0;

// Items the driver INI can close, with the value that decides.
struct SIniGate {
    // Both ends are inclusive: 445 falls in 443 to 446 and is decided by ConfidentialJob, while
    // 447 has no gate.
    DWORD first;
    DWORD last;
    const WCHAR* section;
    const WCHAR* key;
};
constexpr SIniGate kIniGates[] = {
    {443, 446, u"SecurityInfo", u"ConfidentialJob"},
    {450, 452, u"SecurityInfo", u"AccessControl"},
    {468, 468, u"OpenPlatform", u"PTUserName"},
};

// Decides who is asked for an item's state: the engine for 0 to 500 and 801 to 1199, the UI
// information for the rest, such as 501 or 1200.
bool IsFunctionId(DWORD id) { return id <= 500 || (id >= 801 && id <= 1199); }

// The region letters in the order they are tried.
constexpr WCHAR kRegionLetters[] = {u'J', u'A', u'W'};

} // namespace

// The second parameter has no effect. Without an engine the answer is 0, which a caller cannot
// tell from a real value of 0.
DWORD CDataManagerCommon::GetItemValue(DWORD id, DWORD)
{
    UICore::CUICoreDataValidater* engine = GetUICore();
    return engine == nullptr ? 0 : CurrentItemValue(*engine, id);
}

int CDataManagerCommon::SetItemValue(DWORD id, DWORD value, UICore::MessageList* messages, DWORD dependency,
                                     DWORD front, DWORD resolve)
{
    UICore::CUICoreDataValidater* engine = GetUICore();
    if (engine == nullptr) {
        return 0;
    }
    // An integer function takes no dependency, front or resolve, so these are dropped for it. The
    // cast to LONG reverses the one in CurrentItemValue: 0xFFFFFFFF sets -1.
    const HRESULT result = engine->GetFunctionType(id) == Integer
                               ? engine->SetIntValue(id, static_cast<LONG>(value), messages, kNoRestore)
                               : engine->SetCurrentElement(id, value, messages, kNoRestore, dependency, front, resolve,
                                                           nullptr, 0, 0);
    // Success codes other than S_OK, such as S_FALSE, are reported as 0.
    return result == S_OK ? 1 : 0;
}

// The item must first be known and not hidden, then not be closed by the INI. The second check is
// virtual, so the extra gates of a line class apply here too.
BOOL CDataManagerCommon::IsItemAvailable(DWORD id)
{
    CUIInfoCommon* uiInfo = GetUIInfo();
    UICore::CUICoreDataValidater* engine = GetUICore();
    // Until both companions exist the state cannot be judged, so the item counts as available and
    // the INI gates are not asked.
    if (uiInfo == nullptr || engine == nullptr) {
        return TRUE;
    }
    if (IsFunctionId(id)) {
        const LONG state = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(id));
        if (state == UICore::NodeState::Hidden || state == UICore::NodeState::NotFound) {
            return FALSE;
        }
    } else {
        DWORD state = 0;
        if (!uiInfo->GetSubFunctionState(id, &state) || state <= SubFunctionState::Hidden) {
            return FALSE;
        }
    }
    return IsItemEnabledByIni(id) != 0 ? TRUE : FALSE;
}

int CDataManagerCommon::IsItemEnabledByIni(DWORD id)
{
    for (const SIniGate& gate : kIniGates) {
        if (id < gate.first || id > gate.last) {
            continue;
        }
        IFilePath* paths = GetFilePathManager();
        WCHAR ini[kIniPathChars] = {};
        // When the INI cannot be located, the item stays open.
        if (paths == nullptr || paths->GetPath(kIniPathId, ini, kIniPathChars, nullptr) == 0) {
            return 1;
        }
        return GetPrivateProfileIntW(gate.section, gate.key, kIniGateDefault, ini) != 0 ? 1 : 0;
    }
    return 1;
}

int CDataManagerCommon::GetRegionString(LPWSTR buffer, DWORD size)
{
    ZQLMW::CZQMLManager* language = GetMLManager();
    IFilePath* paths = GetFilePathManager();
    if (buffer == nullptr || size == 0 || language == nullptr || paths == nullptr) {
        return 0;
    }
    // The call receives a pointer to this copy and may change it; size keeps the real room for the
    // INI fallback.
    DWORD chars = size;
    if (SUCCEEDED(language->GetInformation(ZQLMW::kLMWInfoRegion, nullptr, 0, buffer, &chars))) {
        return 1;
    }
    if (paths->GetIniString(kRegionPathId, buffer, size) == 0) {
        return 0;
    }
    if (size > 1) {
        // Only the INI text is cut to its first character, "JP" to "J"; the language manager's
        // text is passed on whole.
        buffer[1] = 0;
    }
    return 1;
}

// Answers 0 unless the printer's common capabilities carry the region bit. Only the first
// character is compared, and case matters: "JP" gives J, while "j" and "E" give 0.
WCHAR CDataManagerCommon::GetRegionCode()
{
    const CLogPrinterCommon* summary = GetLogPrinter();
    if (summary == nullptr || (summary->GetPrinterCapsCommon() & kCapsCommonRegionCode) == 0) {
        return 0;
    }
    WCHAR region[kRegionChars] = {};
    if (GetRegionString(region, kRegionChars) == 0) {
        return 0;
    }
    for (WCHAR letter : kRegionLetters) {
        if (region[0] == letter) {
            return letter;
        }
    }
    return 0;
}

} // namespace DataMgr
