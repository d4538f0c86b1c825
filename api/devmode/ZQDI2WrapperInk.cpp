/*
 * Adds the ink behaviour on top of the common ZQDI2 operations. A write first refreshes the
 * status-monitor item, runs the common write and records its result, and only then copies switches
 * to the settings store and reacts to a changed monitor item. A read of the settings record goes
 * through BuildSettingsRecord with the bulk flag raised, while other reads go straight to the
 * common code. Expansion margins are worked out from item values, element attributes and the ink
 * printer summary of the bound data manager.
 */
#include "api/devmode/ZQDI2WrapperInk.h"

#include <cstring>

#include "api/devmode/DevmodeDataManager.h"
#include "api/devmode/QualityNames.h"
#include "api/devmode/ZQDI2SettingsRecord.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/LogPrinterInk.h"
#include "services/AUDFCtrl.h"
#include "services/CommonHelpers.h"
#include "services/STMCtrlInk.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kMonitorSettingOffBit = 0x1;
constexpr DWORD kMonitorKinds[] = {3, 4};
constexpr int kMonitorStartAction = 12;
constexpr DWORD kMonitorOn = 1, kMonitorOff = 0;

// Pairs a switch item with the name of the store value that receives a copy after a successful
// write.
struct SMirrorRow {
    DWORD functionId;
    const WCHAR* valueName;
};

// clang-format off
constexpr SMirrorRow kMirrorRows[] = {
    {210, u"SilentMode"},
    {211, u"FastFeedMode"},
    {228, u"CheckPaperThick"},
    {230, u"CheckPaperWidth"},
    {238, u"SelectiveCompBk"},
};
// clang-format on

// The settings-store key of the driver is built into this many characters.
constexpr std::size_t kStoreKeyChars = 520;
constexpr DWORD kExpansionItem = 213, kExpansionKindItem = 214, kRetainSizeItem = 215;
constexpr DWORD kExpansionFunction = 35, kDefaultExpansionElement = 9, kDefaultExpansionKind = 2;
constexpr DWORD kQualityFunction = 5, kMediaFunction = 1, kPaperFunction = 9;
constexpr DWORD kQualityName = 100, kQualityNameWithResolution = 101, kLineText102 = 102;
constexpr DWORD kLineFlagFirstType = 1007, kLineFlagFirstBit = 25;

bool IsMonitorKind(int kind)
{
    for (DWORD known : kMonitorKinds) {
        if (static_cast<DWORD>(kind) == known) {
            return true;
        }
    }
    return false;
}

// The status monitor is usable when its information loads with a kind that
// shows a monitor.
bool MonitorAvailable(CommuUtil::CSTMCtrlInk& monitor, HANDLE printer)
{
    return monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind) && IsMonitorKind(monitor.GetMonitorKind());
}

} // namespace

// The raw pointer carries ownership out of the unique_ptr, so whoever receives it has to dispose
// of it.
DataMgr::CDataManagerCommon* CZQDI2WrapperInk::CreateDataManager()
{
    return MakeDataManager(HandleLine::Ink).release();
}

DataMgr::CDataManagerCommon* CZQDI2WrapperUnivLIJ::CreateDataManager()
{
    return MakeDataManager(HandleLine::UnivLIJ).release();
}

// Works the item out afresh from the monitor's own setting and stores it, so a later GetValue sees
// the current state. Without a printer handle the item is off. The optional value receives the
// same state.
void CZQDI2WrapperInk::RefreshStatusMonitorItem(DWORD* value)
{
    HANDLE printer = DataManager() != nullptr ? DataManager()->GetPrinterHandle() : nullptr;
    DWORD state = kMonitorOff;
    if (printer != nullptr) {
        CommuUtil::CSTMCtrlInk monitor;
        DWORD setting = 0;
        // A setting that cannot be read counts as on; the monitor kind is not looked at in that
        // case.
        if (!monitor.GetSTMSetting(printer, &setting)) {
            state = kMonitorOn;
        } else if ((setting & kMonitorSettingOffBit) != 0) {
            state = kMonitorOff;
        } else if (!monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind)) {
            // Monitor information that will not load also turns the stored setting off, so the
            // next refresh stops at the bit test above.
            monitor.SetSTMSetting(printer, kMonitorSettingOffBit);
            state = kMonitorOff;
        } else {
            state = IsMonitorKind(monitor.GetMonitorKind()) ? kMonitorOn : kMonitorOff;
        }
    }
    SetValue(kStatusMonitorItem, state, 0, 0, 0);
    if (value != nullptr) {
        *value = state;
    }
}

// Acts only after SetDataBody has recorded a successful result through SetHandled, and only when
// the item now differs from the value it had before the write.
void CZQDI2WrapperInk::OnItemChanged(DWORD functionId, DWORD previous)
{
    if (functionId != kStatusMonitorItem || Handled() == 0 || CallResult() != ZQDI2_OK) {
        return;
    }
    DWORD now = 0;
    if (GetValue(kStatusMonitorItem, &now, 0) != S_OK || now == previous) {
        return;
    }
    HANDLE printer = DataManager()->GetPrinterHandle();
    CommuUtil::CSTMCtrlInk monitor;
    // The stored bit means off, so the item is inverted here: item 1 writes 0 and item 0 writes 1.
    // The setting is written even if the monitor then proves unavailable and is not launched.
    monitor.SetSTMSetting(printer, now == kMonitorOn ? 0 : kMonitorSettingOffBit);
    if (now == kMonitorOn && MonitorAvailable(monitor, printer)) {
        monitor.LaunchMonitor(kMonitorStartAction, printer, nullptr, TRUE);
    }
}

// The bulk flag is up while the record is built, so reads made through this object can tell they
// belong to it. The refresh and BeforeCall are skipped when the flag is already up on entry.
LONG CZQDI2WrapperInk::GetDataBody(DWORD functionId, void* record, DWORD* size, DWORD request)
{
    if (functionId != ZQDI2_FUNCTION_SETTINGS_RECORD) {
        return CZQDI2WrapperCommon::GetDataBody(functionId, record, size, request);
    }
    if (BulkRead() == 0) {
        RefreshStatusMonitorItem(nullptr);
        BeforeCall();
    }
    SetBulkRead(1);
    const LONG result = BuildSettingsRecord(*this, record, size, request);
    SetBulkRead(0);
    return result;
}

// The order matters: the old monitor value must be taken before the write, and the result recorded
// before OnItemChanged, which does nothing without it.
LONG CZQDI2WrapperInk::SetDataBody(DWORD functionId, const void* record, DWORD size, DWORD request)
{
    DWORD before = 0;
    RefreshStatusMonitorItem(&before);
    BeforeCall();
    // Drops the result of an earlier call, so that nothing run during the write can take it for
    // this one's.
    ClearCall();
    const LONG result = CZQDI2WrapperCommon::SetDataBody(functionId, record, size, request);
    SetHandled(result);
    if (result == ZQDI2_OK) {
        MirrorToSettingsStore(functionId);
    }
    OnItemChanged(functionId, before);
    return result;
}

// Copies the value read back from the settings, not the caller's record, so the store gets what
// the write settled on. Items outside the table are ignored, and a store or driver name that is
// absent ends the copy silently. A data manager must be bound.
void CZQDI2WrapperInk::MirrorToSettingsStore(DWORD functionId)
{
    const WCHAR* valueName = nullptr;
    for (const SMirrorRow& row : kMirrorRows) {
        if (row.functionId == functionId) {
            valueName = row.valueName;
        }
    }
    IAUDFCtrl* store = DataManager()->GetAUDFController();
    const PRINTER_INFO_2W* info = DataManager()->GetPrinterInfo2();
    DWORD value = 0;
    if (valueName == nullptr || store == nullptr || info == nullptr || info->pDriverName == nullptr ||
        GetValue(functionId, &value, 0) != S_OK) {
        return;
    }
    // The longest key accepted is 519 characters.
    if (DriverStoreKey(info->pDriverName).size() >= kStoreKeyChars) {
        return;
    }
    // Written through the store's own key path, which makes the driver's
    // key when it is not there yet: a read-only open of a missing key would
    // drop the value.
    store->SetDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, valueName, value);
}

// Answers one capability bit as a DWORD: type 1007 reads bit 25, type 1008 bit 26, and so on to
// type 1013 at bit 31, the last that fits. A missing summary reads as 0. A null data pointer asks
// for the size only; size itself must not be null.
LONG CZQDI2WrapperInk::GetLineFlag(DWORD type, void* data, DWORD* size)
{
    DataMgr::CLogPrinterCommon* summary = DataManager()->GetLogPrinter();
    const DWORD flags = summary != nullptr ? summary->PrinterCapsCommon() : 0;
    const DWORD bit = kLineFlagFirstBit + (type - kLineFlagFirstType);
    const DWORD value = (flags >> bit) & 1u;
    if (data == nullptr) {
        *size = sizeof(DWORD);
        return ZQDI2_SIZE_RETURNED;
    }
    if (*size < sizeof(DWORD)) {
        *size = sizeof(DWORD);
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    std::memcpy(data, &value, sizeof value);
    return ZQDI2_OK;
}

// A failed read counts as not one, so callers treat an unreadable switch as off.
bool CZQDI2WrapperInk::ItemReadsOne(DWORD functionId)
{
    DWORD value = 0;
    return GetValue(functionId, &value, 0) == S_OK && value == 1;
}

void CZQDI2WrapperInk::AdjustDefaultMargins(SMargins* margins)
{
    if (ItemReadsOne(kExpansionItem)) {
        *margins = SMargins{};
    }
}

LONG CZQDI2WrapperInk::LineAttribute(DWORD attributeId, DWORD functionId, DWORD eid, ZQDI2AttributeRecord* record)
{
    switch (attributeId) {
    case 1003: return ExpansionMargins(record);
    case 1008: return ZQDI2_ERR_NOT_SUPPORTED;
    // Answers the element id it was given, for the media and paper functions only.
    case 1009:
        if (functionId != kMediaFunction && functionId != kPaperFunction) {
            return ZQDI2_ERR_UNKNOWN;
        }
        if (DataManager() == nullptr) {
            return ZQDI2_ERR_FAILED;
        }
        record->recordType = ZQDI2_ATTRIBUTE_INTEGER;
        record->value.integer = static_cast<int32_t>(eid);
        return ZQDI2_OK;
    default: return ZQDI2_ERR_UNKNOWN;
    }
}

// Finds the first ink-group entry whose level equals the expansion kind and whose id equals the
// wanted attribute value, and returns its four margins. The record is zeroed first, so a
// switched-off expansion or a search without a match still succeeds, with four zeros.
LONG CZQDI2WrapperInk::ExpansionMargins(ZQDI2AttributeRecord* record)
{
    record->recordType = ZQDI2_ATTRIBUTE_FOUR;
    std::memset(record->value.values, 0, sizeof record->value.values);
    if (!ItemReadsOne(kExpansionItem)) {
        return ZQDI2_OK;
    }
    auto* summary = dynamic_cast<DataMgr::CLogPrinterInk*>(DataManager()->GetLogPrinter());
    if (summary == nullptr) {
        return ZQDI2_ERR_FAILED;
    }
    DWORD kind = kDefaultExpansionKind;
    if (GetValue(kExpansionKindItem, &kind, 0) != S_OK) {
        // The default is set again because the failed read was given the variable to write to.
        kind = kDefaultExpansionKind;
    }
    DWORD expansion = kDefaultExpansionElement;
    if (GetValue(kExpansionFunction, &expansion, 0) != S_OK) {
        expansion = kDefaultExpansionElement;
    }
    LONG wanted = 0;
    if (ItemReadsOne(kRetainSizeItem)) {
        GetElementAttribute(kExpansionFunction, expansion, Attr::ExpansionRetSize, &wanted);
        // With the size retained, the kind is forced back to 2, whatever item 214 said.
        kind = kDefaultExpansionKind;
    } else {
        GetElementAttribute(kExpansionFunction, expansion, Attr::ExpansionAuto, &wanted);
    }
    const bool convert = summary->BorderlessUnit() != 0;
    const auto resolution = static_cast<int>(summary->BaseResolution());
    for (DWORD index = 0; index < summary->BorderlessCount(); ++index) {
        DWORD eid = 0, level = 0, dataIndex = 0;
        BYTE words[8] = {};
        if (!summary->GetInkGroupEntry(index, &eid, &level, words, &dataIndex) || level != kind ||
            eid != static_cast<DWORD>(wanted)) {
            continue;
        }
        // Both paths keep the entry's order of the four values.
        for (int i = 0; i < 4; ++i) {
            // Each margin is two bytes, low byte first: 0x2C, 0x01 gives 300. It is converted with
            // the base resolution only when the summary's unit is not zero.
            const int value = words[2 * i] | (words[2 * i + 1] << 8);
            record->value.values[i] = convert ? TenthsMmToDots(value, resolution) : value;
        }
        break;
    }
    return ZQDI2_OK;
}

LONG CZQDI2WrapperInk::LineText(DWORD kind, DWORD id1, DWORD id2, std::u16string* text)
{
    if (kind == kLineText102) {
        return id1 == kMediaFunction ? ZQDI2_ERR_NOT_SUPPORTED : ZQDI2_ERR_UNKNOWN;
    }
    if ((kind != kQualityName && kind != kQualityNameWithResolution) || id1 != kQualityFunction) {
        return ZQDI2_ERR_UNKNOWN;
    }
    return QualityLevelName(kind, id2, text);
}

// Turns a quality element into its level index and that into a resource string. Region J has its
// own name list, so the count checked must come from the same list.
LONG CZQDI2WrapperInk::QualityLevelName(DWORD kind, DWORD quality, std::u16string* text)
{
    DataMgr::CDataManagerCommon* dataManager = DataManager();
    LONG index = -1;
    if (dataManager == nullptr || GetQualityLevelIndex(&index, quality, dataManager) == 0) {
        return ZQDI2_ERR_FAILED;
    }
    text->clear();
    // A quality without a level is no failure: it succeeds with an empty text.
    if (index < 0) {
        return ZQDI2_OK;
    }
    const SQualityNameTable table = MakeQualityNameTable(true);
    const bool regionJ = IsRegionCodeJ(dataManager) != 0;
    const WORD* names = regionJ ? table.secondLevelNames : table.levelNames;
    const WORD count = regionJ ? table.secondLevelNameCount : table.levelNameCount;
    if (index >= count) {
        return ZQDI2_ERR_FAILED;
    }
    if (GetResourceString(names[index], text) != S_OK) {
        return ZQDI2_ERR_FAILED;
    }
    // For kind 101 in region J, the resolution's name follows in brackets, as in
    // "Name(Resolution)". A resolution of 0, or one without a name, leaves the plain level name.
    if (kind == kQualityNameWithResolution && regionJ) {
        DWORD resolution = 0;
        if (FindResolutionElementForQuality(&resolution, quality, dataManager) == 0) {
            return ZQDI2_ERR_FAILED;
        }
        std::u16string name;
        if (resolution != 0 && GetElementName(3, resolution, &name) == S_OK) {
            *text += u"(" + name + u")";
        }
    }
    return ZQDI2_OK;
}

} // namespace DevmodeAPI
