/*
 * Answers capability questions about one driver function from a UI engine loaded for a printer and
 * an optional DEVMODE. Initialize must succeed first; it keeps plain pointers to the data manager
 * and its engine, so the manager has to outlive the queries. The int queries return 0 unless
 * IsReady holds, and then ask the engine. Ids and names are both built on TakeElements, which
 * turns a selection mode into element ids. The helpers that read the engine directly do not test
 * readiness, so their callers must.
 */
#include "ddi/FunctionCapCommon.h"

#include <algorithm>
#include <string>

#include "platform/WinError.h"
#include "uires/UIResource.h"

namespace DDI {

namespace {

// The engine is loaded without the elements' Disable conditions and
// Recommend entries.
constexpr DWORD kCapabilityLoadFlags = 12;
constexpr DWORD kListAll = 0;
constexpr DWORD kCamouflageFlag = 0x1;

using UICore::CNodeDataAccessor;
namespace NodeState = UICore::NodeState;

// Looser than the availability tests below: any state except missing or hidden passes.
bool IsNotHidden(LONG state) { return state != NodeState::NotFound && state != NodeState::Hidden; }

} // namespace

// Loads the data manager for the printer and applies the DEVMODE to its engine. The order matters:
// converter and engine are fetched only after Initialize, and the DEVMODE is applied last, over
// the loaded state. The engine comes from the data manager, so the caller does not delete it.
UICore::CUICore* PrepareCapabilityEngine(HANDLE printer, const DEVMODEW* devMode,
                                         DataMgr::CDataManagerCommon* dataManager)
{
    if (!printer || !dataManager)
        return nullptr;
    if (!dataManager->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kCapabilityLoadFlags,
                                 0))
        return nullptr;
    ConvDev::IConvDev* converter = dataManager->GetConvDev();
    UICore::CUICore* engine = dataManager->GetUICore();
    if (!converter || !engine)
        return nullptr;
    // A DEVMODE the converter cannot use leaves the engine at what the
    // converter makes of it, normally the printer's defaults.
    if (devMode)
        converter->SetDEVMODEtoUICore(devMode, static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra, nullptr,
                                      ConvDev::kListOnly, 0);
    return engine;
}

CFunctionCapCommon::~CFunctionCapCommon() = default;

// Binds the object to a printer and function. A function that is 0 or not in the engine's list is
// no error: the result is still 1, but the function then counts as not present.
int CFunctionCapCommon::Initialize(HANDLE printer, const DEVMODEW* devMode, DWORD functionId,
                                   DataMgr::CDataManagerCommon* dataManager)
{
    if (!printer || !dataManager)
        return 0;
    printer_ = printer;
    devMode_ = devMode;
    functionId_ = functionId;
    dataManager_ = dataManager;
    engine_ = PrepareCapabilityEngine(printer, devMode, dataManager);
    if (!engine_)
        return 0;
    std::vector<DWORD> ids;
    if (functionId != 0 && engine_->GetFunctionIdList(&ids, 0, 0) == S_OK &&
        std::find(ids.begin(), ids.end(), functionId) != ids.end()) {
        present_ = 1;
        valueType_ = engine_->GetFunctionType(functionId);
    }
    initialized_ = 1;
    return 1;
}

int CFunctionCapCommon::IsFunctionAvailable()
{
    if (!IsReady() || !present_)
        return 0;
    const LONG state = engine_->GetFunctionState(CNodeDataAccessor::Function(functionId_));
    // Disabled and Locked count as available although the user cannot change them;
    // IsFunctionEnabled accepts Selectable alone.
    return state == NodeState::Selectable || state == NodeState::Disabled || state == NodeState::Locked ? 1 : 0;
}

int CFunctionCapCommon::IsFunctionEnabled()
{
    if (!IsReady() || !present_)
        return 0;
    return engine_->GetFunctionState(CNodeDataAccessor::Function(functionId_)) == NodeState::Selectable ? 1 : 0;
}

LONG CFunctionCapCommon::ElementState(DWORD functionId, DWORD eid)
{
    return engine_->GetElementState(CNodeDataAccessor::Element(functionId, eid), 0, nullptr);
}

int CFunctionCapCommon::IsElementAvailable(DWORD eid)
{
    if (!IsReady())
        return 0;
    const LONG state = ElementState(functionId_, eid);
    // The set differs from the function's: for an element Prohibited counts, while Locked does
    // not.
    return state == NodeState::Selectable || state == NodeState::Disabled || state == NodeState::Prohibited ? 1 : 0;
}

int CFunctionCapCommon::IsElementSelectable(DWORD eid)
{
    return IsReady() && ElementState(functionId_, eid) == NodeState::Selectable ? 1 : 0;
}

DWORD CFunctionCapCommon::GetFunctionType() { return IsReady() ? valueType_ : 0; }

UICore::CUICore* CFunctionCapCommon::GetUICore() { return initialized_ ? engine_ : nullptr; }

// A failed read gives an empty list, which the caller cannot tell from a function without
// elements.
std::vector<DWORD> CFunctionCapCommon::ListedElements(DWORD functionId, DWORD listMode)
{
    std::vector<DWORD> eids;
    UICore::AccessorList list;
    if (engine_->GetElementList(functionId, &list, listMode) != S_OK)
        return eids;
    for (const CNodeDataAccessor& element : list)
        eids.push_back(element.id2);
    return eids;
}

bool CFunctionCapCommon::ReadCurrentEid(DWORD functionId, DWORD* eid)
{
    return engine_->GetCurrentElementId(functionId, eid, 0) == S_OK;
}

// Collects the element ids of the mode, clearing eids first. It returns false only when the
// current element is asked for and neither read finds one; a function that is not present gives
// true with an empty list.
bool CFunctionCapCommon::TakeElements(int mode, std::vector<DWORD>& eids, bool* fromDefault)
{
    eids.clear();
    if (fromDefault)
        *fromDefault = false;
    if (mode == kSelectCurrent) {
        DWORD eid = 0;
        if (ReadCurrentEid(functionId_, &eid)) {
            eids.push_back(eid);
            return true;
        }
        // The second try, with last argument 1, is what fromDefault reports, so GetElementIds can
        // treat such an id differently from a real current one.
        if (engine_->GetCurrentElementId(functionId_, &eid, 1) != S_OK)
            return false;
        if (fromDefault)
            *fromDefault = true;
        eids.push_back(eid);
        return true;
    }
    if (!present_)
        return true;
    for (DWORD eid : ListedElements(functionId_, kListAll)) {
        const LONG state = ElementState(functionId_, eid);
        // With elements in the states Selectable, Disabled and Hidden, kSelectSelectable keeps one
        // id and any other list mode keeps two.
        if (mode == kSelectSelectable ? state == NodeState::Selectable : IsNotHidden(state))
            eids.push_back(eid);
    }
    return true;
}

int CFunctionCapCommon::CountElements(int mode, DWORD* count)
{
    if (!IsReady() || !count)
        return 0;
    // Answers 1 without reading the engine, so GetElementIds can still fail afterwards when there
    // is no current element.
    if (mode == kSelectCurrent) {
        *count = 1;
        return 1;
    }
    std::vector<DWORD> eids;
    // The result can be ignored, as TakeElements returns false only for kSelectCurrent, handled
    // above.
    TakeElements(mode, eids);
    *count = static_cast<DWORD>(eids.size());
    return 1;
}

bool CFunctionCapCommon::ReadElementAttribute(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value)
{
    return engine_->GetAttribute(CNodeDataAccessor::Element(functionId, eid), attributeId, value) == S_OK;
}

// Writes the ids as DWORDs when wide is set, else as WORDs. There is no capacity parameter, so the
// buffer must have room for what CountElements reports for the same mode. A WORD keeps the low 16
// bits only: id 70000 would be written as 4464.
int CFunctionCapCommon::GetElementIds(int mode, DWORD* count, void* ids, int wide)
{
    if (!IsReady() || !count || !ids)
        return 0;
    std::vector<DWORD> eids;
    bool fromDefault = false;
    if (!TakeElements(mode, eids, &fromDefault))
        return 0;
    // Ids are replaced only in lists or when the current element came from the default; an element
    // that is really current is reported under its own id.
    const bool camouflage = (engine_->GetFunctionFlags2(functionId_) & kCamouflageFlag) != 0 &&
                            (mode != kSelectCurrent || fromDefault);
    for (std::size_t i = 0; i < eids.size(); ++i) {
        // Starts as the real id because the result of the attribute read is not checked.
        LONG shown = static_cast<LONG>(eids[i]);
        if (camouflage)
            ReadElementAttribute(functionId_, eids[i], CapAttr::CamouflageEid, &shown);
        if (wide)
            static_cast<DWORD*>(ids)[i] = static_cast<DWORD>(shown);
        else
            static_cast<WORD*>(ids)[i] = static_cast<WORD>(shown);
    }
    *count = static_cast<DWORD>(eids.size());
    return 1;
}

// Writes names into fixed slots of entryChars characters: with 64, the third name starts at
// character 128. The buffer must hold a slot for each id.
int CFunctionCapCommon::WriteNames(const std::vector<DWORD>& eids, DWORD* count, WCHAR* names, DWORD entryChars)
{
    IUIResource* resources = dataManager_->GetLightUIResource();
    // An entryChars of 0 must be refused, or entryChars - 1 below would wrap to a huge length.
    if (!resources || entryChars == 0)
        return 0;
    for (std::size_t i = 0; i < eids.size(); ++i) {
        std::u16string name;
        // An element without a name leaves its slot untouched but still counts, so names stay in
        // step with the ids from GetElementIds.
        if (!resources->GetElementName(functionId_, eids[i], name))
            continue;
        WCHAR* entry = names + i * entryChars;
        // Longer names are cut to leave room for the terminator: a slot of 64 keeps 63 characters.
        const std::size_t kept = std::min<std::size_t>(name.size(), entryChars - 1);
        std::copy_n(name.data(), kept, entry);
        entry[kept] = u'\0';
    }
    *count = static_cast<DWORD>(eids.size());
    return 1;
}

int CFunctionCapCommon::GetElementNames(int mode, DWORD* count, WCHAR* names, DWORD entryChars)
{
    if (!IsReady() || !count || !names)
        return 0;
    std::vector<DWORD> eids;
    if (!TakeElements(mode, eids))
        return 0;
    return WriteNames(eids, count, names, entryChars);
}

// Reads without the default fallback of TakeElements, so with no current element the answer is 0
// for any eid.
int CFunctionCapCommon::IsCurrentElement(DWORD eid)
{
    DWORD current = 0;
    return IsReady() && ReadCurrentEid(functionId_, &current) && current == eid ? 1 : 0;
}

int CFunctionCapCommon::GetCurrentElementAttribute(SHORT attributeId, LONG* value)
{
    DWORD current = 0;
    if (!IsReady() || !value || !ReadCurrentEid(functionId_, &current))
        return 0;
    return ReadElementAttribute(functionId_, current, attributeId, value) ? 1 : 0;
}

int CFunctionCapCommon::GetIntMax(LONG* value)
{
    // The engine fills value, minimum and maximum through three pointers in that order; null skips
    // the ones not wanted, here and in the two methods below.
    return IsReady() && value && engine_->GetIntValue(functionId_, nullptr, nullptr, value, 0) == S_OK ? 1 : 0;
}

int CFunctionCapCommon::GetIntMin(LONG* value)
{
    return IsReady() && value && engine_->GetIntValue(functionId_, nullptr, value, nullptr, 0) == S_OK ? 1 : 0;
}

int CFunctionCapCommon::GetIntValue(LONG* value)
{
    return IsReady() && value && engine_->GetIntValue(functionId_, value, nullptr, nullptr, 0) == S_OK ? 1 : 0;
}

} // namespace DDI
