/*
 * Runs the customisation operations for the ink lines on top of the shared bodies. Reads, writes
 * and selectable-only lists first bring the status-monitor function into step with the printer,
 * then pass the id to the common body or, for the media and quality id, work on an index into a
 * list of selectable pairs. That list is rebuilt on each call by trying selections on the live
 * settings between a snapshot and its restore, so an index has meaning only against the present
 * settings. The pair methods report through SetHandled, not through a return value.
 */
#include "api/devmode/UICFWrapperInk.h"

#include "api/devmode/DevmodeDataManager.h"
#include "datamgr/DataManagerCommon.h"
#include "services/STMCtrlInk.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kInkInterfaceVersion = 0x00010004;
constexpr DWORD kMediaFunction = 1, kQualityFunction = 5;
constexpr DWORD kMonitorFunction = 222;
constexpr DWORD kMonitorSettingOffBit = 0x1;
constexpr DWORD kMonitorOn = 1, kMonitorOff = 0;
constexpr int kMonitorKinds[] = {3, 4};

bool IsMonitorKind(int kind)
{
    for (int known : kMonitorKinds) {
        if (kind == known) {
            return true;
        }
    }
    return false;
}

// Whether the status monitor is in use, as the printer says; a printer that
// says nothing and reports no monitor is marked as without one.
DWORD MonitorState(HANDLE printer)
{
    CommuUtil::CSTMCtrlInk monitor;
    DWORD setting = 0;
    // A readable setting wins over the monitor's own report. Only the lowest bit counts and it
    // means off: 0x0 gives on, 0x1 and 0x3 give off.
    if (monitor.GetSTMSetting(printer, &setting)) {
        return (setting & kMonitorSettingOffBit) != 0 ? kMonitorOff : kMonitorOn;
    }
    if (monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind)) {
        return IsMonitorKind(monitor.GetMonitorKind()) ? kMonitorOn : kMonitorOff;
    }
    // Reached only when both queries fail, so merely asking for the state can write the off bit to
    // the printer.
    monitor.SetSTMSetting(printer, kMonitorSettingOffBit);
    return kMonitorOff;
}

// The common id the ink-only alias stands for.
DWORD CommonId(DWORD id) { return id == UICFId::ColorAlias ? UICFId::Color : id; }

} // namespace

DataMgr::CDataManagerCommon* CUICFWrapperInk::CreateDataManager()
{
    // release() gives the new object up as a raw pointer, so ownership passes to the caller.
    return MakeDataManager(DataMgr::kProductLineInk).release();
}

DataMgr::CDataManagerCommon* CUICFWrapperUnivLIJ::CreateDataManager()
{
    return MakeDataManager(DataMgr::kProductLineUnivLIJ).release();
}

HRESULT CUICFWrapperInk::GetDevMode(DEVMODEW* buffer, int kind, DWORD* size)
{
    // Refreshing comes first so that the base call works on settings that already hold the current
    // monitor state.
    UpdateMonitorFunction();
    return CUICFWrapperCommon::GetDevMode(buffer, kind, size);
}

void CUICFWrapperInk::UpdateMonitorFunction()
{
    DataMgr::CDataManagerCommon* stored = GetStoredDataManager();
    HANDLE printer = stored != nullptr ? stored->GetPrinterHandle() : nullptr;
    // Without a data manager or a printer handle nothing is asked of the printer and the function
    // is set to off.
    SetValue(kMonitorFunction, printer != nullptr ? MonitorState(printer) : kMonitorOff, 0, 0, 0);
}

DWORD CUICFWrapperInk::GetInterfaceVersion(DWORD, DWORD* version)
{
    *version = kInkInterfaceVersion;
    SetHandled(UICFResult::Ok);
    return UICFResult::Ok;
}

void CUICFWrapperInk::ReadCustomValue(DWORD id, DWORD* value)
{
    UpdateMonitorFunction();
    if (id == UICFId::MediaQuality) {
        GetMediaQualityIndex(value);
        return;
    }
    // 20001 becomes 2 here, so both ids reach the same setting.
    ReadCommonValue(CommonId(id), value);
}

void CUICFWrapperInk::ReadCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size)
{
    if (id == UICFId::MediaQuality) {
        GetMediaQualityName(value, text, size);
        return;
    }
    ReadCommonValueName(CommonId(id), value, text, size);
}

void CUICFWrapperInk::WriteCustomValue(DWORD id, DWORD value)
{
    // Refreshing before the write leaves the caller's value as the last one set.
    UpdateMonitorFunction();
    if (id == UICFId::MediaQuality) {
        SetMediaQualityIndex(value);
        return;
    }
    WriteCommonValue(CommonId(id), value);
}

void CUICFWrapperInk::ReadCustomValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll)
{
    if (includeAll == 0) {
        UpdateMonitorFunction();
    }
    if (id == UICFId::MediaQuality) {
        ListMediaQualityIndexes(values, size, includeAll);
        return;
    }
    ReadCommonValueList(CommonId(id), values, size, includeAll);
}

bool CUICFWrapperInk::TrySelect(const MediaQualityPair& pair)
{
    // Quality is tested only after the media is set, because validity is judged against the
    // current settings. A refused quality leaves the media changed, so the caller must hold a
    // snapshot.
    return IsValueValid(kMediaFunction, pair.first, 0, 0) != 0 &&
           SetValue(kMediaFunction, pair.first, 0, 0, 0) == S_OK &&
           IsValueValid(kQualityFunction, pair.second, 0, 0) != 0 &&
           SetValue(kQualityFunction, pair.second, 0, 0, 0) == S_OK;
}

bool CUICFWrapperInk::BuildMediaQualityPairs(std::vector<MediaQualityPair>* pairs)
{
    pairs->clear();
    std::vector<WORD> media, quality;
    // The snapshot is the last test, so a failed element list returns before one is taken.
    if (GetElementIdVector(kMediaFunction, &media, 1) != S_OK ||
        GetElementIdVector(kQualityFunction, &quality, 1) != S_OK || SaveSettingsSnapshot() != S_OK) {
        return false;
    }
    // The media decides which qualities remain, never the other way round.
    std::vector<DWORD> order;
    const bool orderSaved = GetFunctionOrder(&order) == S_OK;
    SetFunctionOrder({kMediaFunction, kQualityFunction});
    for (WORD mediaId : media) {
        if (IsValueValid(kMediaFunction, mediaId, 0, 0) == 0 || SetValue(kMediaFunction, mediaId, 0, 0, 0) != S_OK) {
            continue;
        }
        for (WORD qualityId : quality) {
            if (IsValueValid(kQualityFunction, qualityId, 0, 0) != 0 &&
                SetValue(kQualityFunction, qualityId, 0, 0, 0) == S_OK) {
                // A pair's position becomes its customize value. With media 1 and 2, qualities 4
                // and 5, and 2 with 4 refused, the list is (1,4), (1,5), (2,5) at indexes 0, 1 and
                // 2.
                pairs->emplace_back(mediaId, qualityId);
            }
        }
    }
    if (orderSaved) {
        SetFunctionOrder(order);
    }
    RestoreSettingsSnapshot();
    // An empty list counts as failure, so callers need no separate test for it.
    return !pairs->empty();
}

void CUICFWrapperInk::GetMediaQualityIndex(DWORD* index)
{
    // Failed is recorded up front, so an early return, or a current pair that is not in the list,
    // still ends as handled.
    SetHandled(UICFResult::Failed);
    DWORD media = 0, quality = 0;
    std::vector<MediaQualityPair> pairs;
    if (GetValue(kMediaFunction, &media, 0) != S_OK || GetValue(kQualityFunction, &quality, 0) != S_OK ||
        !BuildMediaQualityPairs(&pairs)) {
        return;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] == MediaQualityPair{media, quality}) {
            *index = static_cast<DWORD>(i);
            SetHandled(UICFResult::Ok);
            return;
        }
    }
}

void CUICFWrapperInk::GetMediaQualityName(DWORD index, WCHAR* text, DWORD* size)
{
    SetHandled(UICFResult::Failed);
    std::vector<MediaQualityPair> pairs;
    std::u16string media, quality;
    // The range test stands before the name lookups that use the index; with three pairs, index 3
    // fails here.
    if (!BuildMediaQualityPairs(&pairs) || index >= pairs.size() ||
        GetElementName(kMediaFunction, pairs[index].first, &media) != S_OK ||
        GetElementName(kQualityFunction, pairs[index].second, &quality) != S_OK) {
        return;
    }
    SetHandled(CopyText(media + u"," + quality, text, size));
}

void CUICFWrapperInk::SetMediaQualityIndex(DWORD index)
{
    SetHandled(UICFResult::Failed);
    std::vector<MediaQualityPair> pairs;
    if (!BuildMediaQualityPairs(&pairs) || index >= pairs.size()) {
        return;
    }
    const MediaQualityPair& pair = pairs[index];
    // Media goes first because it decides which qualities are valid. The trial selections pass 0
    // as the fourth argument where this lasting one passes 1.
    if (SetValue(kMediaFunction, pair.first, 0, 1, 0) == S_OK &&
        SetValue(kQualityFunction, pair.second, 0, 1, 0) == S_OK) {
        SetHandled(UICFResult::Ok);
    }
}

void CUICFWrapperInk::ListMediaQualityIndexes(DWORD* values, DWORD* size, DWORD includeAll)
{
    SetHandled(UICFResult::Failed);
    std::vector<MediaQualityPair> pairs;
    if (!BuildMediaQualityPairs(&pairs)) {
        return;
    }
    std::vector<DWORD> indexes;
    if (includeAll != 0) {
        // The full form gives two numbers instead of one entry per pair: 0 and the pair count, so
        // five pairs give 0 and 5.
        indexes = {0, static_cast<DWORD>(pairs.size())};
        SetHandled(CopyValues(indexes, values, size));
        return;
    }
    // The builder has already restored its own snapshot, so the trials below need a new one.
    if (SaveSettingsSnapshot() != S_OK) {
        return;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (TrySelect(pairs[i])) {
            indexes.push_back(static_cast<DWORD>(i));
        }
    }
    // The settings are put back before the copy, so a buffer that is too small does not affect
    // them.
    RestoreSettingsSnapshot();
    SetHandled(CopyValues(indexes, values, size));
}

} // namespace DevmodeAPI
