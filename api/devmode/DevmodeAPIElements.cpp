// The elements a list function offers a caller: the element list, less the
// elements that are not selectable, locked out, user paper sizes where they
// are not wanted, presets without a picture, and the layout choices that do
// not fit the current layout.
#include <new>

#include "api/devmode/DevmodeAPI.h"
#include "datamgr/DataManagerCommon.h"
#include "settings/UICoreDataValidater.h"

namespace DevmodeAPI {

namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPaperFunction = 9, kPresetFunction = 111;
constexpr DWORD kLayoutFunction = 21, kLayoutChoiceFunction = 20;
constexpr DWORD kPosterFunction = 27, kPosterSourceFunction = 26, kPosterModeFunction = 31;
constexpr DWORD kMarginFunction = 15, kOverlapFunction = 17, kOverlapModeFunction = 202;
constexpr DWORD kPosterSummaryBit = 1u << 27;

} // namespace

// Runs the shared walk with 32-bit output. The walk takes no capacity, so ids must have room for
// as many entries as a call with a null ids reports through count. The ids come out in published
// form.
HRESULT CDevmodeAPI::GetElementIds(DWORD functionId, DWORD* count, DWORD* ids, DWORD includeAll, DWORD stateMode,
                                   DWORD presetFilter)
{
    SOfferWalk walk{};
    walk.count = count;
    walk.ids = ids;
    walk.includeAll = includeAll;
    walk.skipUserSizes = static_cast<DWORD>(SkipsUserPaperSizes());
    walk.stateMode = stateMode;
    walk.presetFilter = presetFilter;
    return ListOfferedElements(functionId, walk);
}

HRESULT CDevmodeAPI::GetElementIds16(DWORD functionId, DWORD* count, WORD* ids, DWORD includeAll, DWORD stateMode,
                                     DWORD presetFilter)
{
    SOfferWalk walk{};
    walk.count = count;
    walk.ids16 = ids;
    walk.includeAll = includeAll;
    walk.skipUserSizes = static_cast<DWORD>(SkipsUserPaperSizes());
    walk.stateMode = stateMode;
    walk.presetFilter = presetFilter;
    return ListOfferedElements(functionId, walk);
}

// Calls the walk twice, first with a null array to learn the count, then to fill the vector sized
// from it. The vector is emptied before the first call, so a failed listing leaves it empty. A
// function that is not a list passes on the result 1.
HRESULT CDevmodeAPI::GetElementIdVector(DWORD functionId, std::vector<WORD>* ids, DWORD includeAll)
{
    if (ids == nullptr) {
        return E_INVALIDARG;
    }
    ids->clear();
    DWORD count = 0;
    HRESULT result = GetElementIds16(functionId, &count, nullptr, includeAll, 0, 0);
    if (result != S_OK) {
        return result;
    }
    try {
        ids->resize(count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    DWORD written = count;
    result = GetElementIds16(functionId, &written, ids->data(), includeAll, 0, 0);
    if (result != S_OK || written > count) {
        ids->clear();
        return result != S_OK ? result : E_FAIL;
    }
    ids->resize(written);
    return S_OK;
}

// Walks the engine's element list once and serves three uses, chosen by the pointers set in walk:
// count, fill an array, or look up one value. The filters work on internal ids, while output and
// lookup use published ids. count and found are written after the loop, so an early error return
// leaves them as the caller set them.
HRESULT CDevmodeAPI::ListOfferedElements(DWORD functionId, SOfferWalk& walk)
{
    if (DataManager() == nullptr) {
        return E_INVALIDARG;
    }
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::List)) {
        return 1;
    }
    UICore::AccessorList elements;
    if (const HRESULT listed = engine->GetElementList(functionId, &elements, 0); listed != S_OK) {
        return listed;
    }
    // For a locked function the offer shrinks to the current element. When that element can't be
    // read, onlyCurrent stays false and the lock narrows nothing; includeAll skips the lock
    // altogether.
    bool onlyCurrent = false;
    DWORD current = 0;
    if (walk.includeAll == 0 &&
        engine->GetFunctionState(CNodeDataAccessor::Function(functionId)) == UICore::NodeState::Locked) {
        onlyCurrent = engine->GetCurrentElementId(functionId, &current, 0) == S_OK;
    }
    DWORD counted = 0;
    DWORD found = 0;
    for (const CNodeDataAccessor& element : elements) {
        const DWORD eid = element.id2;
        if (walk.includeAll == 0 &&
            engine->GetElementState(CNodeDataAccessor::Element(functionId, eid), walk.stateMode, nullptr) != 0) {
            continue;
        }
        if (functionId == kPaperFunction && walk.skipUserSizes != 0 &&
            (IsUserDefinedElement(functionId, eid) == 1 || EvaluateElementLogical(functionId, eid) == 1)) {
            continue;
        }
        if (functionId == kPresetFunction && walk.presetFilter != 0) {
            LONG picture = 0;
            if (!GetElementAttribute(functionId, eid, Attr::PicPreset, &picture) || picture == 0) {
                continue;
            }
        }
        if (onlyCurrent && eid != current) {
            continue;
        }
        if ((functionId == kLayoutFunction && !IsElementOfferedFor21(eid, walk.includeAll)) ||
            (functionId == kPosterFunction && !IsElementOfferedFor27(eid, walk.includeAll)) ||
            !IsElementOfferedFor15And17(functionId, eid, walk.includeAll)) {
            continue;
        }
        const DWORD published = PublishedId(functionId, eid);
        if (walk.found != nullptr && published == walk.value) {
            found = 1;
            // A pure lookup can stop at the first match. With a count or an array requested the
            // loop has to go on, or the count would end at the matching element.
            if (walk.count == nullptr && walk.ids == nullptr && walk.ids16 == nullptr) {
                break;
            }
        }
        if (walk.ids != nullptr) {
            walk.ids[counted] = published;
        }
        if (walk.ids16 != nullptr) {
            walk.ids16[counted] = static_cast<WORD>(published);
        }
        ++counted;
    }
    if (walk.count != nullptr) {
        *walk.count = counted;
    }
    if (walk.found != nullptr) {
        *walk.found = found;
    }
    return S_OK;
}

// Decides by the current element of function 20. Choice 0 leaves element 0; choice 1 leaves 4 and
// 5 in portrait, or 6 otherwise; choice 2 leaves 0 to 3. If the choice can't be read nothing is
// offered, and ids above 6 are refused even with includeAll.
int CDevmodeAPI::IsElementOfferedFor21(DWORD eid, DWORD includeAll)
{
    constexpr DWORD kLastKnown = 6;
    if (includeAll != 0) {
        return eid <= kLastKnown ? 1 : 0;
    }
    DWORD choice = 0;
    if (Engine()->GetCurrentElementId(kLayoutChoiceFunction, &choice, 0) != S_OK) {
        return 0;
    }
    switch (eid) {
    case 0: return choice != 1 ? 1 : 0;
    case 1:
    case 2:
    case 3: return choice != 0 && choice != 1 ? 1 : 0;
    case 4:
    case 5: return choice == 1 && Engine()->IsPortraitLayout(0) ? 1 : 0;
    case 6: return choice == 1 && !Engine()->IsPortraitLayout(0) ? 1 : 0;
    default: return 0;
    }
}

int CDevmodeAPI::IsElementOfferedFor27(DWORD eid, DWORD includeAll)
{
    constexpr DWORD kLastKnown = 2;
    if (eid > kLastKnown) {
        return 0;
    }
    if (includeAll != 0) {
        return 1;
    }
    DWORD source = 0, mode = 0;
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine->GetCurrentElementId(kPosterSourceFunction, &source, 0) != S_OK ||
        engine->GetCurrentElementId(kPosterModeFunction, &mode, 0) != S_OK) {
        return 0;
    }
    // With source 0 the elements are offered if bit 27 of the printer's flags is set; a missing
    // summary counts as no flags, so nothing is offered then.
    DataMgr::CLogPrinterCommon* summary = DataManager()->GetLogPrinter();
    const DWORD flags = summary != nullptr ? summary->PrinterCapsCommon() : 0;
    if (source == 0 && (flags & kPosterSummaryBit) == 0) {
        return 0;
    }
    if (mode != 1) {
        return 1;
    }
    const bool portrait = engine->IsPortraitLayout(0) != 0;
    // In mode 1 the orientation splits the elements: portrait gives true for 0 and 1, otherwise
    // false == false holds for 2 alone.
    return (eid <= 1) == portrait ? 1 : 0;
}

// Answers 1 for functions other than 15 and 17, so the walk can call it whatever the function. A
// nonzero source leaves one element, 1 for function 15 or 2 for function 17. With source 0,
// function 15 offers 0 and 1, and function 17 offers 0 to 2 unless function 202 is at 1, which
// again leaves 2.
int CDevmodeAPI::IsElementOfferedFor15And17(DWORD functionId, DWORD eid, DWORD includeAll)
{
    if (functionId != kMarginFunction && functionId != kOverlapFunction) {
        return 1;
    }
    const bool margin = functionId == kMarginFunction;
    const DWORD last = margin ? 1 : 2;
    const DWORD target = margin ? 1 : 2;
    if (eid > last) {
        return 0;
    }
    if (includeAll != 0) {
        return 1;
    }
    UICore::CUICoreDataValidater* engine = Engine();
    DWORD source = 0;
    // An unreadable source is taken as 0 here, which widens the offer, whereas the checks for 21
    // and 27 refuse the element.
    if (engine->GetCurrentElementId(kPosterSourceFunction, &source, 0) != S_OK) {
        source = 0;
    }
    if (source != 0) {
        return eid == target ? 1 : 0;
    }
    if (margin) {
        return 1;
    }
    DWORD overlap = 0;
    if (engine->GetCurrentElementId(kOverlapModeFunction, &overlap, 0) != S_OK) {
        overlap = 0;
    }
    return overlap == 1 ? (eid == target ? 1 : 0) : 1;
}

} // namespace DevmodeAPI
