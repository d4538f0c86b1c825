// Code 50 of the ink-line object: the caller's DEVMODE adapted to the paper
// and media the printer reports as loaded.
#include <optional>

#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/DRVUIExFuncInkIds.h"
#include "api/uiexp/DRVUIExFuncInkStatusTable.h"
#include "datamgr/DataManagerInk.h"
#include "services/BidiInk.h"
#include "services/STMCtrlInk.h"
#include "services/STMStatus.h"
#include "settings/UICoreDataValidater.h"

namespace UIExpFunc {

namespace {

using UICore::CNodeDataAccessor;

// Read only to rank entries whose source is not marked; the lowest value wins in
// GetDevicePaperInfo.
constexpr SHORT kAttrSourceOrder = 166;
constexpr DWORD kFunctionPrintMode = 3;
constexpr DWORD kFunctionFirstElement = 81;
constexpr DWORD kFunctionPaperQuery = 254;
constexpr DWORD kDevmodeItemA = 478;
constexpr DWORD kDevmodeItemB = 479;
// One key serves the save, restore and delete of a single trial, so trials under it must not be
// nested.
constexpr DWORD kSnapshotKey = 100;

// Fields follow the column order of the parsed reply: column 0 is the source, 1 the media, 2 the
// paper.
struct SPaperEntry {
    WORD source;
    WORD media;
    WORD paper;
};

} // namespace

// A failed read and a real zero look the same to callers, so every flag bit of an unknown element
// tests as clear.
DWORD CDRVUIExFuncInk::ElementAttribute(DWORD functionId, DWORD eid, SHORT attribute)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    DWORD value = 0;
    if (engine == nullptr ||
        engine->GetAttribute(CNodeDataAccessor::Element(functionId, eid), attribute, &value) != S_OK)
        return 0;
    return value;
}

// Tries the media on the live settings and sees whether the two-sided value survives as non-zero.
// The snapshot brackets the trial, so the settings come back as they were whichever way the answer
// falls. GetDataManager must already have succeeded, since its result is used unchecked.
bool CDRVUIExFuncInk::MediaKeepsTwoSided(WORD media)
{
    UICore::CUICoreDataValidater* engine = GetDataManager()->GetUICore();
    engine->SaveSnapshot(kSnapshotKey, 0);
    GetDataManager()->SetItemValue(kFunctionMedia, media, nullptr, 0, 0, 1);
    const bool kept = GetFunctionValue(kFunctionTwoSided) != 0;
    engine->RestoreSnapshot(kSnapshotKey);
    engine->DeleteSnapshot(kSnapshotKey);
    return kept;
}

// Walks the reported entries in order, dropping those the source, media, paper or two-sided tests
// refuse. The first survivor normally wins; only with source bit 24 set can unmarked survivors
// compete by source order. `media` is written only when 1 is returned.
int CDRVUIExFuncInk::GetDevicePaperInfo(CommuUtil::CBidiInk& status, WORD& media)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    // The value is read back because the settings may not hold the request; a zero afterwards ends
    // the search before the reply is parsed.
    manager->SetItemValue(kFunctionPaperQuery, 1, nullptr, 0, 0, 1);
    if (GetFunctionValue(kFunctionPaperQuery) == 0)
        return 0;
    // The current values are read once, ahead of the loop, because MediaKeepsTwoSided changes the
    // settings temporarily while entries are being examined.
    const DWORD currentMedia = GetFunctionValue(kFunctionMedia);
    const DWORD currentPaper = GetFunctionValue(kFunctionPaperAlternative);
    const DWORD currentSource = GetFunctionValue(kFunctionPaperSource);
    const DWORD sourceFlags = CurrentElementAttribute(kFunctionPaperSource, kAttrFlag);
    const bool anySource = HasBit(sourceFlags, 24);
    const bool markedSources = HasBit(sourceFlags, 9);
    const bool twoSided = GetFunctionValue(kFunctionTwoSided) == 1;
    CommuUtil::CSTMStatus reply;
    if (!status.HasReply() || !reply.SetReply(status.ReplyBytes(), status.ReplyLength()))
        return 0;
    const CommuUtil::STMPaperInfo* info = reply.ParsePaperInfo();
    if (info == nullptr || info->count == 0)
        return 0;
    std::optional<SPaperEntry> kept;
    DWORD keptOrder = 0;
    // The count comes from the printer's reply, so it is capped at the table's capacity to keep
    // the index inside the array.
    const DWORD count = std::min<DWORD>(info->count, CommuUtil::kPaperInfoEntries);
    for (DWORD i = 0; i < count; ++i) {
        const SPaperEntry entry{info->entries[i][0], info->entries[i][1], info->entries[i][2]};
        const bool sourceMarked = HasBit(ElementAttribute(kFunctionPaperSource, entry.source, kAttrFlag), 14);
        // Bit 24 of the current source admits every entry, bit 9 only entries whose source has bit
        // 14, and neither only the current source. With neither bit and current source 4, an entry
        // for source 5 is skipped.
        const bool passes = anySource || (markedSources ? sourceMarked : entry.source == currentSource);
        if (!passes)
            continue;
        // The printer already holds what is set: nothing to change.
        if (entry.media == currentMedia && entry.paper == currentPaper)
            return 0;
        // Media bit 29 excludes an entry, while paper bit 15 is required. A paper the model cannot
        // read yields 0 and is therefore refused.
        if (HasBit(ElementAttribute(kFunctionMedia, entry.media, kAttrFlag), 29) ||
            !HasBit(ElementAttribute(kFunctionPaperAlternative, entry.paper, kAttrFlag), 15))
            continue;
        if (twoSided && !MediaKeepsTwoSided(entry.media))
            continue;
        // An unmarked source reaches the ranking below only when bit 24 admitted it. A marked one
        // ends the search at once, even if an earlier entry is already kept.
        if (!anySource || sourceMarked) {
            media = entry.media;
            return 1;
        }
        const DWORD order = ElementAttribute(kFunctionPaperSource, entry.source, kAttrSourceOrder);
        // Strictly lower order replaces the kept entry, so ties stay with the earlier one: orders
        // 3, 1, 1 keep the second entry.
        if (!kept || order < keptOrder) {
            kept = entry;
            keptOrder = order;
        }
    }
    if (!kept)
        return 0;
    media = kept->media;
    return 1;
}

// Takes the first mode in list order whose state is 0 and whose recommended quality equals the
// argument; later matches are not considered.
DWORD CDRVUIExFuncInk::ConvertQualityLevelToMode(DWORD quality)
{
    UICore::CUICoreDataValidater* engine = GetDataManager()->GetUICore();
    UICore::AccessorList modes;
    if (engine->GetElementList(kFunctionPrintMode, &modes, 0) != S_OK)
        return 0;
    for (const CNodeDataAccessor& mode : modes) {
        DWORD recommended = 0;
        if (engine->GetElementState(mode, 0, nullptr) == 0 &&
            engine->GetRecommendedElementId(mode, kFunctionQuality, &recommended) == S_OK && recommended == quality)
            return mode.id2;
    }
    return 0;
}

// Checks the request, merges the caller's DEVMODE, obtains a printer status, picks the media and
// settles a print mode before ApplyPrinterMedia writes the result.
LONG CDRVUIExFuncInk::SetPrinterMedia(void* input, void* output)
{
    if (input == nullptr || output == nullptr || static_cast<SDevmodeResult*>(output)->devmode == nullptr)
        return kExFailed;
    // Copied by value, so writing to the result cannot alter the request even if both pointers
    // name the same memory.
    const SPrePrintDataRequest request = *static_cast<const SPrePrintDataRequest*>(input);
    auto& result = *static_cast<SDevmodeResult*>(output);
    const auto fail = [this](const char* message, LONG answer) {
        Trace(message);
        return answer;
    };
    // Must come before the first trace and the manager, as both work for the stored printer.
    SetPrinter(request.printer);
    Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_Start");
    DataMgr::CDataManagerInk* manager = RecreateDataManager();
    if (manager == nullptr)
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetDataManagerInitNomal is failed)", kExFailed);
    if (!HasBit(LogPrinterWords().first, 30))
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(This Function is not supported)", kExNotServed);
    if (request.devmode == nullptr || !MergeInputDevMode(request.devmode))
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(MergeInputDevMode is failed)", kExFailed);
    bool created = false;
    CommuUtil::CBidiInk* status = TakeStatusObject(request.statusObject, created);
    if (status == nullptr)
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(pCBidiInk == NULL)", kExFailed);
    CommuUtil::CSTMCtrlInk monitor;
    DWORD setting = 1;
    // Going on needs a successful setting read that gives 0. The printer is queried only when the
    // status object holds no reply yet.
    if (!monitor.GetSTMSetting(request.printer, &setting) || setting != 0 ||
        (!status->HasReply() && status->GetPrinterStatus() == 0)) {
        // Only an object made in this call is deleted; one the caller passed in stays issued.
        if (created)
            DeleteIssuedStatusObject(status);
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(bSTMStatus == FALSE)", kExFailed);
    }
    // Stored before the remaining steps, so the caller receives the object, and can have it
    // deleted, even when one of them fails.
    result.statusObject = status;
    WORD media = 0;
    if (GetDevicePaperInfo(*status, media) != 1)
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetDevicePaperInfo is failed)", kExFailed);
    if (manager->GetUICore() == nullptr)
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetUICore is failed)", kExFailed);
    DWORD mode = 0;
    if (!ReadFunction(kFunctionPrintMode, mode))
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetVDMValue is failed)", kExFailed);
    DWORD quality = 0;
    // Print mode 0 means none is set directly, so one is derived from the quality; if that also
    // gives 0, the call fails.
    if (mode == 0 && ReadFunction(kFunctionQuality, quality))
        mode = ConvertQualityLevelToMode(quality);
    if (mode == 0)
        return fail("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(ConvertQualityLevelToMode is failed)", kExFailed);
    return ApplyPrinterMedia(request.devmode, result.devmode, media, mode);
}

// Items A and B are read from the caller's DEVMODE first and written over the generated one last,
// so they keep the caller's values whatever the new media and mode produce.
LONG CDRVUIExFuncInk::ApplyPrinterMedia(const void* input, void* output, WORD media, DWORD mode)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    ConvDev::IConvDev* converter = manager->GetConvDev();
    const DWORD size = CheckedDevModeSize(input);
    const auto* devmode = static_cast<const DEVMODEW*>(input);
    DWORD itemA = 0;
    DWORD itemB = 0;
    if (converter != nullptr && (!converter->GetDEVMODEItem(devmode, size, kDevmodeItemA, &itemA) ||
                                 !converter->GetDEVMODEItem(devmode, size, kDevmodeItemB, &itemB))) {
        Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetValueFromDEVMODE is failed)");
        return kExFailed;
    }
    manager->SetItemValue(kFunctionFirstElement, 1, nullptr, 1, 1, 1);
    // Of the three settings made here, only a refused media stops the call.
    if (!manager->SetItemValue(kFunctionMedia, media, nullptr, 1, 0, 1)) {
        Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(SetVDMValue is failed)");
        return kExFailed;
    }
    manager->SetItemValue(kFunctionPrintMode, mode, nullptr, 1, 0, 1);
    if (converter != nullptr) {
        auto* result = static_cast<DEVMODEW*>(output);
        const DWORD resultSize = converter->GetDEVMODESize();
        if (!converter->GetDEVMODE(result, resultSize)) {
            Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetDEVMODE is failed)");
            return kExFailed;
        }
        if (!converter->SetDEVMODEItem(result, resultSize, kDevmodeItemA, itemA) ||
            !converter->SetDEVMODEItem(result, resultSize, kDevmodeItemB, itemB)) {
            Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(SetValueToDEVMODE is failed)");
            return kExFailed;
        }
    }
    Trace("DRVUIFNC_FNC_SET_PRINTERMEDIA_End");
    return kExDone;
}

} // namespace UIExpFunc
