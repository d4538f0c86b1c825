/*
 * Supplies the ink line's part of the UI manager: resource ids for the dialogs, the quality text,
 * the paper-source check and the monitor and quiet-mode selections. Initialize has to bind the
 * data manager before the other methods can read settings through it. Most methods test the line
 * first and leave the caller's record or text untouched for another line. The id methods fill
 * records that the caller owns and sizes, and the quality text draws on one of those records for
 * its level names.
 */
#include "ui/productline/UIProcManagerInk.h"

#include <algorithm>
#include <array>
#include <memory>

#include "api/devmode/QualityNames.h"
#include "services/LaunchChecks.h"
#include "services/STMCtrlInk.h"
#include "services/SupportPortalLibrary.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/QualityNameTable.h"
#include "ui/productline/QuietModeChoice.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// clang-format off
constexpr WORD kSimplePreviewTextIds[] = {
    3770, 20000, 20001, 20002, 20003, 20004, 20300, 20301, 20009, 20302, 20303, 3774, 20304, 20025, 3334, 20305, 4639,
    20016, 20040, 54427, 20082, 20233, 20083, 7517, 20127, 20232, 20111, 20080};
constexpr WORD kQualityIconIds[] = {6956, 6957, 6962, 6958, 6959, 6960, 6963, 6961, 6955};
constexpr WORD kPreviewImageBitmapIds[] = {4251, 4252, 4253, 4254, 7571, 7572};
constexpr WORD kColorCircleIds[] = {4255, 4256, 4200, 7570};
constexpr WORD kPaperSizeIds[] = {2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638, 3909, 3912, 3910, 3911, 1030, 1020, 1031, 1021};
constexpr WORD kSortIconIds[] = {57472, 57473, 57471};
constexpr WORD kMachineImageIds[] = {57451, 57452, 33, 4643, 4642};
constexpr WORD kUpdateButtonIds[] = {3384, 3392, 3399};
// clang-format on

// The direction icons: pairs of (7120 + i, 7128 + i) for the eight directions.
constexpr WORD kDirectionFirst = 7120, kDirectionSecond = 7128;
constexpr std::size_t kDirectionCount = 8;

// The fifth paper-size id names the borderless size when item 619 is there.
constexpr std::size_t kBorderlessSlot = 4;
constexpr WORD kBorderlessSizeId = 6300;
constexpr DWORD kBorderlessItem = 619;

// The paper-source record: entries 0, 1 and 3; entry 2 belongs to the caller.
constexpr WORD kPaperSourceFirst = 5580, kPaperSourceSecond = 10279, kPaperSourceFourth = 57900;

constexpr WORD kInkLineQualityString = 5737;

constexpr DWORD kMarkedMediaBit = 0x2000000;
constexpr DWORD kReportsPaperBit = 0x2000;
constexpr DWORD kQualityByModeBit = 0x40;
constexpr DWORD kSingleIconColorMode = 2, kSingleIconItem82 = 1;
constexpr DWORD kSingleIconItem95[] = {6, 10, 11, 12};

constexpr UINT kFollowUpOneSource = 7830, kFollowUpSources = 7700, kPaperAlertDialog = 7850;

// The monitor switch: its "off" bit and value.
constexpr DWORD kSwitchOffBit = 0x1;
constexpr DWORD kSwitchOff = 1;

} // namespace

// ProductLine::Third passes as well, so whatever is guarded by this test applies to both lines.
bool CUIProcManagerInk::IsInkLine() { return LineIs(ProductLine::Ink, ProductLine::Third); }

// ---- Binding: the status monitor's usability ----

int CUIProcManagerInk::Initialize(IUIDataManager* dataManager)
{
    // Ends before any printer access or selection when the data manager cannot be bound, belongs
    // to another line or has no engine.
    if (!Bind(dataManager) || !IsInkLine() || !Engine())
        return 0;
    DWORD modelDefault = 0;
    const bool defaultRead = ReadDefaultElement(LineFunction::Monitor, &modelDefault);
    const PrinterHandle printer = OpenBoundPrinter();
    bool usable = false;
    if (printer) {
        // Elements and switch count in opposite directions: a model default of 1 (on) gives
        // fallback 0, a default of 0 gives fallback 1 (off). A default that cannot be read gives
        // 0.
        const DWORD fallback = defaultRead && modelDefault != 1 ? 1 : 0;
        usable = IsMonitorUsable(printer.get(), fallback);
    }
    // A printer that did not open ends here as element 0, the same as an unusable monitor.
    SelectElement(LineFunction::Monitor, usable ? 1 : 0);
    return 1;
}

bool CUIProcManagerInk::IsMonitorUsable(HANDLE printer, DWORD fallback)
{
    CommuUtil::CSTMCtrlInk monitor;
    DWORD flags = 0;
    DWORD monitorSwitch = 0;
    monitor.ResolveSTMSetting(printer, &flags, &monitorSwitch, &fallback);
    // Only the lowest bit decides, and a switch that is off ends the check before the monitor
    // information is asked for.
    if (monitorSwitch & kSwitchOffBit)
        return false;
    if (!monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind)) {
        // A failed load is also recorded at the printer: the switch is set to off, the same bit
        // that is tested above.
        monitor.SetSTMSetting(printer, kSwitchOff);
        return false;
    }
    return CommuUtil::IsUsableMonitorKind(monitor.GetMonitorKind());
}

// ---- The support address ----

int CUIProcManagerInk::GetSupportUrl(DWORD kind, DWORD value, LPWSTR buffer, DWORD capacity)
{
    if (!IsInkLine())
        return 0;
    const LPCWSTR printerName = PrinterName();
    // Declared before the library so that the handle is closed only after the library object is
    // destroyed.
    const PrinterHandle printer = OpenBoundPrinter();
    CommuUtil::CSupportPortalLibrary library;
    if (!library.Bind(printer.get()))
        return 0;
    // Only the low eight bits of kind are passed on: 0x101 would arrive as 1.
    return library.CopyUrl(printerName, static_cast<BYTE>(kind), value, buffer, capacity);
}

// ---- Records of every line ----

void CUIProcManagerInk::GetPreviewImageIds(IdRecord record) { Write(record, kSimplePreviewTextIds); }
void CUIProcManagerInk::GetQualityIconIds(IdRecord record) { Write(record, kQualityIconIds); }

void CUIProcManagerInk::GetDirectionIconIds(IdRecord record)
{
    // Both words of a pair must fit. A record of five words takes two pairs, 7120 and 7128, then
    // 7121 and 7129, and its last word stays as it was.
    for (std::size_t i = 0; i < kDirectionCount && 2 * i + 1 < record.size(); ++i) {
        record[2 * i] = static_cast<WORD>(kDirectionFirst + i);
        record[2 * i + 1] = static_cast<WORD>(kDirectionSecond + i);
    }
}

// ---- Records of the ink line ----

void CUIProcManagerInk::GetColorPreviewImageIds(IdRecord record) { WriteOwn(record, kPreviewImageBitmapIds); }
void CUIProcManagerInk::GetColorCircleImageIds(IdRecord record) { WriteOwn(record, kColorCircleIds); }

void CUIProcManagerInk::GetPaperSizeIds(IdRecord record)
{
    if (!IsInkLine())
        return;
    Write(record, kPaperSizeIds);
    // Must follow the table copy, which would otherwise overwrite it: slot 4 first receives 3860
    // and then 6300 if the item is available.
    if (record.size() > kBorderlessSlot && Data() && Data()->IsItemAvailable(kBorderlessItem))
        record[kBorderlessSlot] = kBorderlessSizeId;
}

void CUIProcManagerInk::GetSortIconIds(IdRecord record) { WriteOwn(record, kSortIconIds); }
void CUIProcManagerInk::GetFinishingPreviewIds(IdRecord record) { WriteOwn(record, kMachineImageIds); }
void CUIProcManagerInk::GetLineIdsC(IdRecord record) { WriteOwn(record, kUpdateButtonIds); }

void CUIProcManagerInk::GetPaperSourceIds(IdRecord record)
{
    if (!IsInkLine())
        return;
    // Slots are written one by one so that slot 2 keeps the caller's value. A record of three
    // words receives slots 0 and 1, and the entry for slot 3 is skipped.
    const std::pair<std::size_t, WORD> entries[] = {
        {0, kPaperSourceFirst}, {1, kPaperSourceSecond}, {3, kPaperSourceFourth}};
    for (const auto& [slot, id] : entries) {
        if (slot < record.size())
            record[slot] = id;
    }
}

void CUIProcManagerInk::GetQualityNameTable(IdRecord record)
{
    if (IsInkLine())
        FillQualityNameTable(record, kInkLineQualityString);
}

// ---- The quality icon ----

int CUIProcManagerInk::IsFixedQualityIcon()
{
    // Answers 1 only when all four conditions hold: color mode 2, a marked medium, item 82 at 1
    // and item 95 at 6, 10, 11 or 12.
    IUIDataManager* data = Data();
    if (!data || data->GetItemValue(LineFunction::ColorMode, 0) != kSingleIconColorMode ||
        IsCurrentMediaMarked() != 1 || data->GetItemValue(LineFunction::Item82, 0) != kSingleIconItem82)
        return 0;
    const DWORD item95 = data->GetItemValue(LineFunction::Item95, 0);
    return std::find(std::begin(kSingleIconItem95), std::end(kSingleIconItem95), item95) != std::end(kSingleIconItem95)
               ? 1
               : 0;
}

int CUIProcManagerInk::IsCurrentMediaMarked()
{
    UICore::CUICore* engine = Engine();
    DWORD media = 0;
    // The same bit is tested twice, here in the printer's flags and below in the flag of the
    // selected medium; both must have it. A failed read at any step answers 0.
    if (!engine || !(LogPrinterFlags() & kMarkedMediaBit) || !ReadCurrentElement(LineFunction::Media, &media))
        return 0;
    DWORD flag = 0;
    if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(LineFunction::Media, media), kFlagAttribute, &flag) !=
        S_OK)
        return 0;
    return (flag & kMarkedMediaBit) ? 1 : 0;
}

// ---- The quality text ----

void CUIProcManagerInk::GetQualityText(std::u16string& text, DWORD)
{
    if (!IsInkLine())
        return;
    // Cleared only after the line test, so another line's text survives. From here on a setting
    // that cannot be read leaves the text empty.
    text.clear();
    DWORD quality = 0;
    // Printers with this bit take the name from the quality mode alone; the resolution function is
    // not consulted.
    if (LogPrinterFlags() & kQualityByModeBit) {
        DataMgr::CDataManagerCommon* dataManager = LineDataManager();
        if (!dataManager || !ReadCurrentElement(LineFunction::QualityMode, &quality))
            return;
        // Starts as zeros, so a field that the table does not fill reads as 0 instead of a random
        // id.
        std::array<WORD, QualityNameField::Count> record{};
        GetQualityNameTable(record);
        DevmodeAPI::FormatQualityName(&text, 0, quality, dataManager, AsQualityNameTable(record));
        return;
    }
    DWORD resolution = 0;
    if (!ReadCurrentElement(LineFunction::Resolution, &resolution))
        return;
    // A nonzero resolution is named by its own element. Resolution 0 falls through to the quality
    // mode.
    if (resolution != 0) {
        ElementName(LineFunction::Resolution, resolution, text);
        return;
    }
    if (ReadCurrentElement(LineFunction::QualityMode, &quality))
        QualityTextOfMode(text, quality);
}

void CUIProcManagerInk::QualityTextOfMode(std::u16string& text, DWORD quality)
{
    DataMgr::CDataManagerCommon* dataManager = LineDataManager();
    DWORD withoutResolution = 0;
    DWORD resolution = 0;
    // The null test comes first so that the helpers are not called without a data manager. The
    // level name is used if the first helper fails or sets its flag, or if no nonzero resolution
    // is found for the quality; otherwise that resolution's element gives the text.
    const bool levelName = !dataManager ||
                           DevmodeAPI::HasQualityModeWithoutResolution(dataManager, &withoutResolution) != S_OK ||
                           withoutResolution ||
                           !DevmodeAPI::FindResolutionElementForQuality(&resolution, quality, dataManager) ||
                           resolution == 0;
    if (!levelName) {
        ElementName(LineFunction::Resolution, resolution, text);
        return;
    }
    std::array<WORD, QualityNameField::Count> record{};
    GetQualityNameTable(record);
    LONG index = -1;
    IUIResource* resources = Data() ? Data()->GetUIResource() : nullptr;
    // The index is checked against the count held in the record before it is used as an offset:
    // with a count of 3, indexes 0 to 2 pass. The negative test precedes the cast, which would
    // turn -1 into a huge number.
    if (!dataManager || !resources || !DevmodeAPI::GetQualityLevelIndex(&index, quality, dataManager) || index < 0 ||
        static_cast<std::size_t>(index) >= record[QualityNameField::SecondLevelNameCount])
        return;
    const WORD stringId = record[QualityNameField::SecondLevelNames + static_cast<std::size_t>(index)];
    // A string id of 0 means the level has no name, and the text stays as it was.
    if (stringId != 0)
        resources->LoadString(stringId, text);
}

// ---- The paper check at apply: every line ----

DWORD CUIProcManagerInk::CountReportingSources()
{
    UICore::CUICore* engine = Engine();
    UICore::AccessorList sources;
    // A missing engine or a failed list counts as no sources, so NeedsPaperSourceCheck then
    // answers 0 and no dialog id is given.
    if (!engine || engine->GetElementList(LineFunction::PaperSource, &sources, 0) != S_OK)
        return 0;
    DWORD count = 0;
    for (const UICore::CNodeDataAccessor& source : sources) {
        DWORD flag = 0;
        // A source whose flag cannot be read is skipped, and the rest are still counted.
        if (engine->GetAttribute(source, kFlagAttribute, &flag) == S_OK && (flag & kReportsPaperBit))
            ++count;
    }
    return count;
}

int CUIProcManagerInk::NeedsPaperSourceCheck(CPropertySheetCommon*, DWORD, DWORD)
{
    return CountReportingSources() != 0 ? 1 : 0;
}

UINT CUIProcManagerInk::GetPaperSourceInfoDialogID()
{
    const DWORD count = CountReportingSources();
    // No source gives 0, one gives 7830, and two or more give 7700.
    return count == 0 ? 0 : count == 1 ? kFollowUpOneSource : kFollowUpSources;
}

UINT CUIProcManagerInk::GetPaperAlertDialogID() { return kPaperAlertDialog; }

// ---- Reset to defaults: the quiet mode ----

void CUIProcManagerInk::OnSettingsReset()
{
    DWORD quiet = 0;
    // Without a readable default neither the choice nor the selection changes.
    if (!IsInkLine() || !Engine() || !ReadDefaultElement(LineFunction::QuietMode, &quiet))
        return;
    // The choice is set along with the engine so that a quiet-mode control loaded afterwards shows
    // the default too. The stored value is not written here; the commit at OK compares against it.
    if (const std::unique_ptr<IQuietModeChoice> choice = QuietModeChoiceOf(LineDataManager()))
        choice->SetQuietModeChoice(static_cast<int>(quiet));
    // Runs even when the data manager keeps no choice.
    SelectElement(LineFunction::QuietMode, quiet);
}

} // namespace UIProc
