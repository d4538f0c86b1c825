/*
 * Answers queries about a loaded settings model (states, lists, values, attributes and texts),
 * changes attributes and resets functions. A caller names a node by function id or by
 * CNodeDataAccessor; the lookups resolve that to a tree node through functions_ or itemRoot_, and
 * the getters read from the node. Current values come from a function's current element, defaults
 * and limits of values from a separate model element. State queries hand the current snapshot to
 * the shared prohibit_ checker before it weighs a condition, so those calls must keep their order.
 * Results are returned as HRESULTs, state codes or 0/1, and several methods rely on outputs
 * staying untouched on failure.
 */
#include "settings/UICore.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "platform/WideString.h"
#include "settings/CoreItemInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ValueContent.h"

namespace UICore {

namespace {

constexpr SHORT kDisableKind = 13;
// An element without a list order sorts after every ordered one, by position.
constexpr DWORD kUnorderedKeyBase = 10000;
// Conditions naming a function the model lacks count as holding.
constexpr int kConditionFallback = 1;
// Largest buffer size accepted from a caller, so that a capacity also fits a signed int.
constexpr DWORD kMaxTextCapacity = INT_MAX;

// Defaults of the logical-filter functions when they are missing.
constexpr DWORD kFid155 = 155, kFid132 = 132, kFid154 = 154;
// Used while function 154 has no current element; the other two filter values fall back to 0.
constexpr DWORD kDefaultE154 = 1;

namespace ListMode {
// Modes are compared for equality and cannot be combined as bits. Mode 0 applies the list order
// and the optional-element filter. Raw skips just the sorting, and Reversed still sorts before it
// turns the list round.
constexpr DWORD UserOnly = 1, ModelOnly = 2, Logical = 3, AllOptional = 4, Raw = 10, Reversed = 20;
} // namespace ListMode

// A keyword or integer attribute that is present and 0.
bool IsExplicitlyOff(const CCoreBaseInfo* node, SHORT attributeId)
{
    // Starts at non-zero, so that only a value actually read as 0 can count as off.
    LONG value = 1;
    return HasAttribute(node, attributeId, &value) && value == 0;
}

// Refuses an empty buffer and sizes above INT_MAX; a capacity of -1 passed as DWORD becomes
// 0xFFFFFFFF and is rejected too.
bool ValidCapacity(DWORD capacity) { return capacity != 0 && capacity <= kMaxTextCapacity; }

// Copies a text into a caller's buffer; false when it had to be cut.
bool CopyText(const std::u16string& text, WCHAR* buffer, DWORD capacity)
{
    return zq::WideCopyBounded(buffer, capacity, text);
}

// Searches the first Recommend child only; entries in further ones are not seen. With a null eid
// the first entry for the function matches whatever its element, otherwise both ids must agree. A
// null element gives null, so a failed lookup can be passed straight in. The result stays owned by
// the tree.
const CCoreBaseInfo* FirstRecommendEntry(const CCoreBaseInfo* element, DWORD functionId, const DWORD* eid)
{
    const CCoreBaseInfo* recommend = element ? element->FirstChildOfKind(NodeKind::Recommend) : nullptr;
    if (!recommend)
        return nullptr;
    for (const auto& entry : recommend->Children()) {
        if (entry->Kind() != NodeKind::Element)
            continue;
        LONG fid = 0;
        if (!HasAttribute(entry.get(), NodeAttr::Fid, &fid) || static_cast<DWORD>(fid) != functionId)
            continue;
        if (eid && GetNodeEid(entry.get()) != *eid)
            continue;
        return entry.get();
    }
    return nullptr;
}

} // namespace

// The map keeps ownership, so the pointer must not be deleted or held beyond the life of its
// entry. Null means the model has no such function.
CCoreFunction* CUICore::FindFunction(DWORD functionId) const
{
    auto it = functions_.find(functionId);
    return it == functions_.end() ? nullptr : it->second.get();
}

// Takes ownership of the element the model source hands out, so it is released when the caller's
// pointer goes out of scope. Null when there is no model info, no source or no element.
std::unique_ptr<CCoreItemInfo> CUICore::ModelValueElement(DWORD functionId) const
{
    IModelInfoHandler* source = modelInfo_ ? modelInfo_->ModelSource() : nullptr;
    return std::unique_ptr<CCoreItemInfo>(source ? source->GetElement(functionId, 0) : nullptr);
}

// Gives the fallback for a function that is missing, is not a list or has no current element,
// because GetCurrentElementId succeeds for list functions only.
DWORD CUICore::CurrentEidOr(DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

// Allocation failure gives null instead of an exception, so the result needs a null check. The
// caller receives a raw owning pointer.
CModelInfo* CUICore::CreateModelInfo() { return new (std::nothrow) CModelInfo(); }

// --- functions ------------------------------------------------------------

int CUICore::HasFunction(DWORD functionId) const { return FindFunction(functionId) ? 1 : 0; }

// An unknown function reports the List type, the same as a real list function. Use HasFunction
// where the difference matters; the numeric and string reads rely on this to turn unknown ids away
// by their type check.
DWORD CUICore::GetFunctionType(DWORD functionId) const
{
    const CCoreFunction* function = FindFunction(functionId);
    return function ? function->ValueType() : FunctionValueType::List;
}

DWORD CUICore::GetFunctionFlags(DWORD functionId) const
{
    const CCoreFunction* function = FindFunction(functionId);
    return function ? function->Flags() : 0;
}

DWORD CUICore::GetFunctionFlags2(DWORD functionId) const
{
    const CCoreFunction* function = FindFunction(functionId);
    return function ? function->CustomizeFlags() : 0;
}

// The reverse argument counts only together with priority; without priority the ids come in the
// iteration order of functions_. The list is cleared before the priority object is checked, so
// E_FAIL leaves it empty.
HRESULT CUICore::GetFunctionIdList(std::vector<DWORD>* out, DWORD priority, DWORD reverse) const
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    if (priority) {
        if (!priority_)
            return E_FAIL;
        if (reverse)
            priority_->GetReverseOrder(out);
        else
            priority_->GetOrder(out);
        return S_OK;
    }
    for (const auto& [id, function] : functions_)
        out->push_back(id);
    return S_OK;
}

// Same two orders as GetFunctionIdList, without the reverse one, but each entry also carries the
// value type of its function.
HRESULT CUICore::GetFunctionAccessorList(AccessorList* out, DWORD priority) const
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    if (priority) {
        if (!priority_)
            return E_FAIL;
        std::vector<DWORD> order;
        priority_->GetOrder(&order);
        // The priority order is a list of bare ids, so the type is looked up here; an id the model
        // lacks is still listed, with the List type.
        for (DWORD id : order)
            out->push_back(CNodeDataAccessor::Function(id, static_cast<WORD>(GetFunctionType(id))));
        return S_OK;
    }
    for (const auto& [id, function] : functions_)
        out->push_back(CNodeDataAccessor::Function(id, static_cast<WORD>(function->ValueType())));
    return S_OK;
}

// The first matching test decides, so their order is the precedence: hidden, disabled, disabled by
// condition, locked. A function with both Show and Enable at 0 therefore reports Hidden.
LONG CUICore::GetFunctionState(const CNodeDataAccessor& accessor)
{
    if (!loaded_ || accessor.kind != AccessorKind::Function)
        return NodeState::NotFound;
    CCoreFunction* function = FindFunction(accessor.id1);
    if (!function)
        return NodeState::NotFound;
    if (IsExplicitlyOff(function, EngineAttr::Show))
        return NodeState::Hidden;
    if (IsExplicitlyOff(function, EngineAttr::Enable))
        return NodeState::Disabled;
    if (const CCoreBaseInfo* disable = function->FirstChildOfKind(kDisableKind)) {
        CCoreDevmode* snapshot = GetCurrentSnapshot();
        // Without a snapshot or checker the condition cannot be weighed and the function goes on
        // to the lock tests. GetElementState answers NotFound in the same situation.
        if (snapshot && prohibit_) {
            // The checker is shared between queries, so it must be given the current snapshot
            // before the condition is evaluated.
            prohibit_->SetSnapshot(snapshot);
            if (prohibit_->IsConditionTrue(disable, kConditionFallback))
                return NodeState::Disabled;
        }
    }
    DWORD eid = 0;
    const DWORD flags = function->Flags();
    // The general lock holds when the current element of the lock function is kLockedEid. A model
    // without that function locks nothing here, since GetCurrentEid then returns 0.
    if (!(flags & EngineFlag::NotLockedBy170) && GetCurrentEid(EngineFid::Lock, &eid) && eid == kLockedEid)
        return NodeState::Locked;
    LONG lockFid = 0;
    // A second lock, through a function that this one names itself. It is tested independently of
    // NotLockedBy170, so a function exempt from the general lock can still be locked here.
    if ((flags & EngineFlag::ForceLock) && HasAttribute(function, EngineAttr::ForceLockFid, &lockFid) &&
        GetCurrentEid(static_cast<DWORD>(lockFid), &eid) && eid == kLockedEid)
        return NodeState::Locked;
    return NodeState::Selectable;
}

// Returns kNotAvailable while nothing is loaded or when the function is not a list, and E_FAIL
// when the function or the element is missing. On failure *eid keeps its old value.
HRESULT CUICore::GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults)
{
    if (!eid)
        return E_INVALIDARG;
    if (!loaded_)
        return kNotAvailable;
    CCoreFunction* function = FindFunction(functionId);
    if (!function)
        return E_FAIL;
    if (function->ValueType() != FunctionValueType::List)
        return kNotAvailable;
    const CCoreBaseInfo* node = defaults ? function->GetDefaultElement() : function->GetCurrentElement();
    if (!node)
        return E_FAIL;
    *eid = GetNodeEid(node);
    return S_OK;
}

CCoreBaseInfo* CUICore::GetCurrentElementNode(DWORD functionId)
{
    CCoreFunction* function = FindFunction(functionId);
    return function ? function->GetCurrentElement() : nullptr;
}

// Unlike GetCurrentElementId, this checks neither loaded_ nor the value type. It writes *eid only
// on success; GetElementList depends on that to keep its preset filter values.
int CUICore::GetCurrentEid(DWORD functionId, DWORD* eid)
{
    const CCoreBaseInfo* node = GetCurrentElementNode(functionId);
    if (!node || !eid)
        return 0;
    *eid = GetNodeEid(node);
    return 1;
}

CCoreBaseInfo* CUICore::GetDefaultElementNode(DWORD functionId)
{
    CCoreFunction* function = FindFunction(functionId);
    return function ? function->GetDefaultElement() : nullptr;
}

// --- values -----------------------------------------------------------------

namespace {

// Supplies ReadNumericValue with the expected value type, the limits and the value read for each
// number type. The primary template is left undefined, so using another type fails to compile.
template <class T>
struct NumericValue;

template <>
struct NumericValue<LONG> {
    static constexpr DWORD kType = FunctionValueType::Integer;
    static bool Range(const CCoreBaseInfo& model, LONG* low, LONG* high)
    {
        // Both limits must be present. When only the minimum exists, low may already have been
        // written although the result is false, so the outputs count only on success.
        return model.GetAttribute(NodeKind::Value, NodeAttr::Min, low) &&
               model.GetAttribute(NodeKind::Value, NodeAttr::Max, high);
    }
    static bool Read(const CCoreBaseInfo* node, LONG* value)
    {
        return node && node->GetIntValue(NodeKind::Value, value);
    }
};

template <>
struct NumericValue<double> {
    static constexpr DWORD kType = FunctionValueType::Double;
    static bool Range(const CCoreBaseInfo& model, double* low, double* high)
    {
        return model.GetValueRangeDouble(low, high) != 0;
    }
    static bool Read(const CCoreBaseInfo* node, double* value) { return ReadValueDouble(node, value); }
};

} // namespace

// The integer and double reads: the current value, or the model's default,
// with the model's limits; the model copy only when one of those is asked.
template <class T>
static HRESULT ReadNumericValue(CUICore& engine, DWORD functionId, T* value, T* minimum, T* maximum, DWORD defaults)
{
    // At least one output must be asked for; each of the three may be null on its own.
    if (!value && !minimum && !maximum)
        return E_INVALIDARG;
    if (!engine.IsLoaded() || engine.GetFunctionType(functionId) != NumericValue<T>::kType)
        return kNotAvailable;
    std::unique_ptr<CCoreItemInfo> model;
    T low{};
    T high{};
    // Limits are read even when only the default value is wanted, so a model element without a
    // complete range makes a default read return kNotAvailable. A plain read of the current value
    // skips this step and does not need the model element.
    if (defaults || minimum || maximum) {
        model = engine.ModelValueElement(functionId);
        if (!model)
            return E_FAIL;
        if (!NumericValue<T>::Range(*model, &low, &high))
            return kNotAvailable;
    }
    if (value) {
        // With defaults set, node points into the element owned by model, which must therefore
        // stay alive until the value has been read.
        const CCoreBaseInfo* node = defaults ? model.get() : engine.GetCurrentElementNode(functionId);
        // Reading into a local keeps *value unchanged on failure. The limits are written after it,
        // so a failed value read leaves all three outputs as they were.
        T current{};
        if (!NumericValue<T>::Read(node, &current))
            return E_FAIL;
        *value = current;
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    return S_OK;
}

HRESULT CUICore::GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults)
{
    return ReadNumericValue(*this, functionId, value, minimum, maximum, defaults);
}

HRESULT CUICore::GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum, DWORD defaults)
{
    return ReadNumericValue(*this, functionId, value, minimum, maximum, defaults);
}

// Passing a null buffer asks for the maximum length alone, and capacity is then not checked. With
// both outputs, *maxLength is written first and can be set even though the text read fails
// afterwards.
HRESULT CUICore::GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength, DWORD defaults)
{
    if (!buffer && !maxLength)
        return E_INVALIDARG;
    if (!loaded_ || GetFunctionType(functionId) != FunctionValueType::String)
        return kNotAvailable;
    std::unique_ptr<CCoreItemInfo> model;
    if (defaults || maxLength) {
        model = ModelValueElement(functionId);
        if (!model)
            return E_FAIL;
    }
    if (maxLength) {
        LONG length = 0;
        if (!model->GetAttribute(NodeKind::String, EngineAttr::MaxLength, &length))
            return kNotAvailable;
        *maxLength = static_cast<DWORD>(length);
    }
    if (!buffer)
        return S_OK;
    if (!ValidCapacity(capacity))
        return E_INVALIDARG;
    // The default text is read from the model element loaded above, the current one from the
    // function's current element.
    const CCoreBaseInfo* node = defaults ? model.get() : GetCurrentElementNode(functionId);
    if (!node)
        return E_FAIL;
    const CCoreBaseInfo* text = node->FirstChildOfKind(NodeKind::String);
    if (!text)
        return kNotAvailable;
    // A text that does not fit is still delivered, cut and with its line breaks normalised, while
    // the result is E_FAIL. A caller that can use a shortened text may thus read the buffer after
    // that code.
    const bool fits = CopyText(text->TextContent(), buffer, capacity);
    NormalizeLineBreaks(buffer, capacity);
    return fits ? S_OK : E_FAIL;
}

// --- elements ---------------------------------------------------------------

CCoreBaseInfo* CUICore::FindElementNode(DWORD functionId, DWORD eid)
{
    CCoreFunction* function = FindFunction(functionId);
    return function ? function->FindElement(eid) : nullptr;
}

// Scans the function's elements in order and returns the first whose attribute equals the id; an
// element without the attribute is passed over, even when the id is 0.
CCoreBaseInfo* CUICore::FindElementByAttribute(DWORD functionId, SHORT attributeId, DWORD id)
{
    CCoreFunction* function = FindFunction(functionId);
    if (!function)
        return nullptr;
    // Must come before Elements() is read, here and in the other methods that walk a function's
    // elements.
    function->EnsureElements();
    for (const auto& element : function->Elements()) {
        LONG value = 0;
        if (HasAttribute(element.get(), attributeId, &value) && static_cast<DWORD>(value) == id)
            return element.get();
    }
    return nullptr;
}

CCoreBaseInfo* CUICore::FindElementByIsotopeEid(DWORD functionId, DWORD id)
{
    return FindElementByAttribute(functionId, EngineAttr::IsotopeEid, id);
}

CCoreBaseInfo* CUICore::FindElementBySubEid(DWORD functionId, DWORD id)
{
    return FindElementByAttribute(functionId, EngineAttr::SubEid, id);
}

// An id is tried as the element's own eid, then as isotope eid, then as sub eid. If 5 is the eid
// of one element and the sub eid of another, the first is returned, wherever the two stand in the
// list. GetDisplayName and GetValueString use FindElementNode instead and do not resolve the two
// alias ids.
CCoreBaseInfo* CUICore::LookupElement(DWORD functionId, DWORD id)
{
    if (CCoreBaseInfo* node = FindElementNode(functionId, id))
        return node;
    if (CCoreBaseInfo* node = FindElementByIsotopeEid(functionId, id))
        return node;
    return FindElementBySubEid(functionId, id);
}

// Returns 0 for an empty list as well as for a missing function. The pointers remain owned by the
// function's elements, so the caller must not delete them.
int CUICore::GetElementNodes(DWORD functionId, std::vector<CCoreBaseInfo*>* out)
{
    if (!out)
        return 0;
    out->clear();
    CCoreFunction* function = FindFunction(functionId);
    if (!function)
        return 0;
    function->EnsureElements();
    for (const auto& element : function->Elements())
        out->push_back(element.get());
    return out->empty() ? 0 : 1;
}

int CUICore::IsUserDefinedElement(const CNodeDataAccessor& accessor)
{
    if (!loaded_ || accessor.kind != AccessorKind::Element)
        return 0;
    return IsUserDefinedNode(LookupElement(accessor.id1, accessor.id2)) ? 1 : 0;
}

// A refused accessor leaves the list as it was, whereas GetElementList clears it before its own
// checks.
HRESULT CUICore::GetNodeList(const CNodeDataAccessor& accessor, AccessorList* out, DWORD mode)
{
    if (accessor.kind != AccessorKind::Function)
        return kNotAvailable;
    return GetElementList(accessor.id1, out, mode);
}

// ignoreHidden skips the Show test only; a disabled or prohibited element is still reported as
// such. *soft is written only when the query gets as far as the prohibition check, so it keeps its
// old value on the earlier returns.
LONG CUICore::GetElementState(const CNodeDataAccessor& accessor, DWORD ignoreHidden, DWORD* soft)
{
    if (!loaded_ || accessor.kind != AccessorKind::Element)
        return NodeState::NotFound;
    const CCoreBaseInfo* element = LookupElement(accessor.id1, accessor.id2);
    if (!element)
        return NodeState::NotFound;
    if (!ignoreHidden && IsExplicitlyOff(element, EngineAttr::Show))
        return NodeState::Hidden;
    if (IsExplicitlyOff(element, EngineAttr::Enable))
        return NodeState::Disabled;
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    // Prohibition cannot be judged without a snapshot and a checker, and the element then counts
    // as not found rather than selectable.
    if (!snapshot || !prohibit_)
        return NodeState::NotFound;
    // Both must be set before IsProhibited, because the checker is shared and GetFunctionState
    // sets only the snapshot.
    prohibit_->SetPriority(priority_.get());
    prohibit_->SetSnapshot(snapshot);
    if (soft)
        *soft = 0;
    // Tested before the element's own disable condition, so an element to which both apply reports
    // Prohibited.
    if (prohibit_->IsProhibited(accessor.id1, element, nullptr, soft))
        return NodeState::Prohibited;
    const CCoreBaseInfo* disable = element->FirstChildOfKind(kDisableKind);
    if (disable && prohibit_->IsConditionTrue(disable, kConditionFallback))
        return NodeState::Disabled;
    return NodeState::Selectable;
}

namespace {

// Sorts by `list_order`; an element without one (or with 0) keys on its
// position after every ordered one. A key already taken drops the element.
std::vector<CCoreBaseInfo*> SortByListOrder(const std::vector<CCoreBaseInfo*>& list)
{
    std::vector<std::pair<DWORD, CCoreBaseInfo*>> keyed;
    for (std::size_t i = 0; i < list.size(); ++i) {
        LONG order = 0;
        const bool ordered = HasAttribute(list[i], EngineAttr::ListOrder, &order) && order != 0;
        // Three elements with the orders 3, none and 1 get the keys 3, 10001 and 1, so the third
        // comes first, then the first, then the second.
        keyed.emplace_back(ordered ? static_cast<DWORD>(order) : kUnorderedKeyBase + static_cast<DWORD>(i), list[i]);
    }
    // The sort must be stable: of two elements with the same key, the earlier one then stands
    // first and is the one the loop below keeps.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CCoreBaseInfo*> sorted;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first == keyed[i - 1].first)
            continue;
        sorted.push_back(keyed[i].second);
    }
    return sorted;
}

constexpr DWORD kBitsInMask = 32;

// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool MaskBit(DWORD mask, std::size_t position) { return position < kBitsInMask && (mask & (1u << position)) != 0; }

// A list can be ordered or masked by the position in another list, which
// the model may make a ring (a function naming itself, or two naming each
// other); nested reads stop here instead of recursing without end.
constexpr int kMaxNestedListReads = 4;
// Kept per thread, so that list reads running on one thread do not use up the depth of another.
thread_local int nestedListReads = 0;

// Raises the depth for the life of a scope, so each return path of ListedPosition lowers it again.
// Copying is deleted because a copy would lower the count without having raised it.
class NestedListRead {
public:
    NestedListRead() { ++nestedListReads; }
    ~NestedListRead() { --nestedListReads; }
    NestedListRead(const NestedListRead&) = delete;
    NestedListRead& operator=(const NestedListRead&) = delete;
};

} // namespace

// The position of the current element of a list function in its listed
// elements; -1 when it is not listed or the lists nest too deep.
static LONG ListedPosition(CUICore& engine, DWORD functionId)
{
    // GetElementList calls back into this function when a list depends on another. With a limit of
    // 4, the fifth nested call returns -1; the innermost list then does without the position, and
    // the outer ones finish normally.
    if (nestedListReads >= kMaxNestedListReads)
        return -1;
    NestedListRead nested;
    DWORD current = 0;
    if (!engine.GetCurrentEid(functionId, &current))
        return -1;
    AccessorList listed;
    // Mode 0 means that the position counts in the list after sorting and after the optional
    // elements are filtered, not in the model's own order.
    if (engine.GetElementList(functionId, &listed, 0) != S_OK)
        return -1;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // In an element accessor id1 is the function and id2 the eid.
        if (listed[i].id2 == current)
            return static_cast<LONG>(i);
    }
    return -1;
}

// The current element at position 3 gives 1 << 3 = 8. A position of -1, or one of 32 and above,
// gives 0, an empty mask.
DWORD CUICore::CurrentPositionBit(DWORD functionId)
{
    const LONG position = ListedPosition(*this, functionId);
    return position >= 0 && position < static_cast<LONG>(kBitsInMask) ? 1u << position : 0;
}

// Works in three stages: put the elements in order, read the current values that steer the
// filters, then filter and build the accessors. A function without elements gives kNotAvailable,
// but filters that drop everything give S_OK with an empty list.
HRESULT CUICore::GetElementList(DWORD functionId, AccessorList* out, DWORD mode)
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    if (!loaded_)
        return kNotAvailable;
    CCoreFunction* function = FindFunction(functionId);
    if (!function)
        return kNotAvailable;
    function->EnsureElements();
    if (function->Elements().empty())
        return kNotAvailable;
    std::vector<CCoreBaseInfo*> ordered;
    for (const auto& element : function->Elements())
        ordered.push_back(element.get());

    const DWORD flags = function->Flags();
    if (mode != ListMode::Raw && (flags & EngineFlag::SortByListOrder)) {
        // When this becomes true the elements stay in the function's own order and SortByListOrder
        // is skipped.
        bool keepListOrder = false;
        LONG caseFid = 0;
        LONG caseBits = 0;
        if (HasAttribute(function, EngineAttr::ListOrderProhibitFid, &caseFid) &&
            HasAttribute(function, EngineAttr::ListOrderProhibitCase, &caseBits)) {
            const CCoreFunction* named = FindFunction(static_cast<DWORD>(caseFid));
            // Only a list function has a current position; for other types the sort goes ahead.
            if (named && named->ValueType() == FunctionValueType::List) {
                const LONG position = ListedPosition(*this, static_cast<DWORD>(caseFid));
                constexpr LONG kCaseBits = 16;
                // The current position in the named function's list selects one of the low 16
                // bits. At position 2 with case bits 0x4, 0x4 & (1 << 2) is non-zero and the sort
                // is skipped; with 0x3 it takes place. An unlisted element (-1) never matches.
                keepListOrder = position >= 0 && position < kCaseBits && (caseBits & (1L << position)) != 0;
            }
        }
        if (!keepListOrder)
            ordered = SortByListOrder(ordered);
    }

    // These presets remain when a function is missing, because GetCurrentEid does not write on
    // failure. They matter in Logical mode only.
    DWORD e155 = 0, e132 = 0, e154 = kDefaultE154;
    if (flags & EngineFlag::LogicalFilterFunctions) {
        GetCurrentEid(kFid155, &e155);
        GetCurrentEid(kFid132, &e132);
        GetCurrentEid(kFid154, &e154);
    }
    const DWORD paperMask = (flags & EngineFlag::PaperMaskFromFunction7) ? CurrentPositionBit(EngineFid::Paper) : 0;
    // All bits set is the neutral mask, kept when the function names no control function or that
    // one has no readable integer value.
    DWORD optionMask = 0xFFFFFFFF;
    LONG optionFid = 0;
    if ((flags & EngineFlag::OptionalElements) && HasAttribute(function, EngineAttr::OptCtrlFid, &optionFid)) {
        LONG value = 0;
        const CCoreBaseInfo* control = GetCurrentElementNode(static_cast<DWORD>(optionFid));
        if (control && control->GetIntValue(NodeKind::Value, &value))
            optionMask = static_cast<DWORD>(value);
    }

    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const CCoreBaseInfo* element = ordered[i];
        LONG optional = 0;
        // The bit belongs to the position in the ordered list before filtering, so dropping one
        // element does not shift the bits of the next. With mask 0x5 the element at position 1 is
        // dropped if it is marked optional, while the one at position 2 is still tested against
        // bit 2.
        if (mode != ListMode::AllOptional && (flags & EngineFlag::OptionalElements) && !MaskBit(optionMask, i) &&
            HasAttribute(element, EngineAttr::Optional, &optional) && optional == Keyword::True)
            continue;
        // Without an eid no accessor could name the element, so it is left out in each mode.
        if (!HasAttribute(element, NodeAttr::Eid))
            continue;
        if (mode == ListMode::UserOnly && !IsUserDefinedNode(element))
            continue;
        if (mode == ListMode::ModelOnly && IsUserDefinedNode(element))
            continue;
        // Reads the values gathered above, so the exclusion follows the current settings and can
        // differ from one call to the next.
        if (mode == ListMode::Logical && element->IsLogicallyExcluded(e155, e132, e154, paperMask))
            continue;
        const CNodeDataAccessor accessor = CNodeDataAccessor::Element(functionId, GetNodeEid(element));
        // Inserting at the front turns a, b, c into c, b, a.
        if (mode == ListMode::Reversed)
            out->insert(out->begin(), accessor);
        else
            out->push_back(accessor);
    }
    return S_OK;
}

// --- items ------------------------------------------------------------------

const CCoreBaseInfo* CUICore::ItemSectionFor(WORD accessorKind) const
{
    // Null stands for a missing root, a missing section or an accessor kind that has no section;
    // callers answer it with kNotAvailable.
    if (!itemRoot_)
        return nullptr;
    if (accessorKind == AccessorKind::UIItem)
        return itemRoot_->FirstChildOfKind(ItemSection::UIInfoData);
    if (accessorKind == AccessorKind::LogItem)
        return itemRoot_->FirstChildOfKind(ItemSection::LogPrinterData);
    return nullptr;
}

namespace {

// Appends without clearing, so the callers empty the list first. A child without an item id is
// skipped because an accessor could not single it out.
void ListItems(const CCoreBaseInfo& section, SHORT itemKind, WORD accessorKind, AccessorList* out)
{
    for (const auto& child : section.Children()) {
        LONG iid = 0;
        if (child->Kind() != itemKind || !HasAttribute(child.get(), EngineAttr::Iid, &iid))
            continue;
        out->push_back(
            {accessorKind, kNoValueType, static_cast<DWORD>(itemKind), static_cast<DWORD>(iid), kUnusedId, kUnusedId});
    }
}

} // namespace

// A present section without items of the kind gives S_OK and an empty list; only a missing section
// is reported as kNotAvailable.
HRESULT CUICore::GetLogPrinterItemList(DWORD itemKind, AccessorList* out) const
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    const CCoreBaseInfo* section = ItemSectionFor(AccessorKind::LogItem);
    if (!section)
        return kNotAvailable;
    ListItems(*section, static_cast<SHORT>(itemKind), AccessorKind::LogItem, out);
    return S_OK;
}

// The first argument is ignored: only items of the DrvSubFunction kind are listed.
HRESULT CUICore::GetUIInfoItemList(DWORD, AccessorList* out) const
{
    if (!out)
        return E_INVALIDARG;
    out->clear();
    const CCoreBaseInfo* section = ItemSectionFor(AccessorKind::UIItem);
    if (!section)
        return kNotAvailable;
    ListItems(*section, ItemSection::DrvSubFunction, AccessorKind::UIItem, out);
    return S_OK;
}

// --- attributes and texts ---------------------------------------------------

HRESULT CUICore::AddressNode(const CNodeDataAccessor& accessor, const CCoreBaseInfo** node)
{
    *node = nullptr;
    // S_OK guarantees a non-null *node, which the callers dereference without a further test.
    if (!loaded_ || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    switch (accessor.kind) {
    case AccessorKind::Function: *node = FindFunction(accessor.id1); return *node ? S_OK : E_FAIL;
    case AccessorKind::Element: *node = LookupElement(accessor.id1, accessor.id2); return *node ? S_OK : E_FAIL;
    case AccessorKind::UIItem:
    case AccessorKind::LogItem: {
        const CCoreBaseInfo* section = ItemSectionFor(accessor.kind);
        if (!section)
            return kNotAvailable;
        for (const auto& child : section->Children()) {
            // Going through WORD prevents sign extension: a kind of -1 compares as 0xFFFF, not as
            // 0xFFFFFFFF.
            if (static_cast<DWORD>(static_cast<WORD>(child->Kind())) != accessor.id1)
                continue;
            LONG iid = 0;
            // kFirstItemId accepts the first child of the kind without looking at its item id, so
            // an item that has none can be found this way.
            if (accessor.id2 == kFirstItemId ||
                (HasAttribute(child.get(), EngineAttr::Iid, &iid) && static_cast<DWORD>(iid) == accessor.id2)) {
                *node = child.get();
                return S_OK;
            }
        }
        // The two kinds of miss differ. Asking for the first item of an absent kind fails, while a
        // specific id that matches nothing resolves to the section node itself with S_OK, and the
        // caller then reads the section's own attributes or text.
        if (accessor.id2 == kFirstItemId)
            return kNotAvailable;
        *node = section;
        return S_OK;
    }
    case AccessorKind::RecommendEntry:
        *node = FirstRecommendEntry(FindElementNode(accessor.id3, accessor.id4), accessor.id1, &accessor.id2);
        return *node ? S_OK : kNotAvailable;
    default: return E_FAIL;
    }
}

// kNotAvailable can mean an address that is not available or a node without the attribute; E_FAIL
// comes from the addressing alone, as for an unknown function or element.
HRESULT CUICore::GetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, LONG* value)
{
    if (!value)
        return E_INVALIDARG;
    const CCoreBaseInfo* node = nullptr;
    const HRESULT hr = AddressNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    return node->GetAttribute(kSelfKind, attributeId, value) ? S_OK : kNotAvailable;
}

// Reads through the LONG overload and keeps the bit pattern, so a stored -1 arrives as 0xFFFFFFFF.
// *value is written on success only.
HRESULT CUICore::GetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, DWORD* value)
{
    if (!value)
        return E_INVALIDARG;
    LONG read = 0;
    const HRESULT hr = GetAttribute(accessor, attributeId, &read);
    if (hr == S_OK)
        *value = static_cast<DWORD>(read);
    return hr;
}

HRESULT CUICore::GetAttributeDouble(const CNodeDataAccessor& accessor, SHORT attributeId, double* value)
{
    if (!value)
        return E_INVALIDARG;
    const CCoreBaseInfo* node = nullptr;
    const HRESULT hr = AddressNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    return node->GetAttributeDouble(kSelfKind, attributeId, value) ? S_OK : kNotAvailable;
}

// *length is the buffer's capacity on entry and the reported text length on return, or 0 when the
// attribute cannot be read. If the node cannot be addressed, it keeps the caller's value.
HRESULT CUICore::GetAttributeString(const CNodeDataAccessor& accessor, SHORT attributeId, WCHAR* buffer, DWORD* length)
{
    if (!buffer || !length)
        return E_INVALIDARG;
    const CCoreBaseInfo* node = nullptr;
    const HRESULT hr = AddressNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    DWORD reported = 0;
    // The capacity is tested first, so that an invalid one never reaches the node's copy.
    const int copied = ValidCapacity(*length) &&
                       node->GetAttributeText(kSelfKind, attributeId, buffer, *length, &reported);
    *length = copied ? reported : 0;
    return copied ? S_OK : kNotAvailable;
}

// The setters resolve their node here instead of through AddressNode, which limits changes to
// functions and elements; items and recommendation entries get E_FAIL. An element may be named by
// its alias ids as well.
HRESULT CUICore::WritableNode(const CNodeDataAccessor& accessor, CCoreBaseInfo** node)
{
    *node = nullptr;
    if (!loaded_ || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    if (accessor.kind == AccessorKind::Function)
        *node = FindFunction(accessor.id1);
    else if (accessor.kind == AccessorKind::Element)
        *node = LookupElement(accessor.id1, accessor.id2);
    else
        return E_FAIL;
    return *node ? S_OK : E_FAIL;
}

HRESULT CUICore::SetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, LONG value)
{
    CCoreBaseInfo* node = nullptr;
    const HRESULT hr = WritableNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    return node->SetAttributeInt(kSelfKind, attributeId, value) ? S_OK : kNotAvailable;
}

HRESULT CUICore::SetAttributeBool(const CNodeDataAccessor& accessor, SHORT attributeId, LONG value)
{
    CCoreBaseInfo* node = nullptr;
    const HRESULT hr = WritableNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    return node->SetAttributeBool(attributeId, value) ? S_OK : kNotAvailable;
}

HRESULT CUICore::RemoveAttribute(const CNodeDataAccessor& accessor, SHORT attributeId)
{
    CCoreBaseInfo* node = nullptr;
    const HRESULT hr = WritableNode(accessor, &node);
    if (hr != S_OK)
        return hr;
    return node->RemoveAttribute(attributeId) ? S_OK : kNotAvailable;
}

// *capacity goes in as the buffer size and can come back smaller, when the node states a maximum
// length. A missing function gives E_FAIL but a missing element kNotAvailable.
HRESULT CUICore::GetNodeText(const CNodeDataAccessor& accessor, WCHAR* buffer, DWORD* capacity)
{
    if (!buffer || !capacity)
        return E_INVALIDARG;
    if (!loaded_ || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    const CCoreBaseInfo* node = nullptr;
    switch (accessor.kind) {
    case AccessorKind::Function:
        node = FindFunction(accessor.id1);
        if (!node)
            return E_FAIL;
        break;
    case AccessorKind::Element:
        node = LookupElement(accessor.id1, accessor.id2);
        if (!node)
            return kNotAvailable;
        break;
    case AccessorKind::UIItem:
    case AccessorKind::LogItem: {
        const HRESULT hr = AddressNode(accessor, &node);
        if (hr != S_OK)
            return hr;
        break;
    }
    default: return E_FAIL;
    }
    LONG maxLength = 0;
    // With a maximum length of 32, a capacity of 64 is lowered to 32 and only that much of the
    // buffer is used, while a capacity of 16 is refused even if the actual text would fit. A
    // maximum of 0 or less is ignored.
    if (HasAttribute(node, EngineAttr::MaxLength, &maxLength) && maxLength > 0) {
        if (*capacity < static_cast<DWORD>(maxLength))
            return kNotAvailable;
        *capacity = static_cast<DWORD>(maxLength);
    }
    if (!ValidCapacity(*capacity) || !node->GetText(kSelfKind, buffer, *capacity))
        return kNotAvailable;
    NormalizeLineBreaks(buffer, *capacity);
    return S_OK;
}

// The language the names are shown in: the current value of function 114.
static bool ReadDisplayLanguage(CUICore& engine, LONG* language)
{
    const CCoreBaseInfo* node = engine.GetCurrentElementNode(EngineFid::Language);
    if (!node)
        return false;
    // For a list function the eid of the current element is itself the language number; otherwise
    // the number is the integer in the node's Value.
    if (engine.GetFunctionType(EngineFid::Language) == FunctionValueType::List) {
        *language = static_cast<LONG>(GetNodeEid(node));
        return true;
    }
    return node->GetIntValue(NodeKind::Value, language) != 0;
}

// The buffer must hold at least kDisplayNameCapacity characters, since the whole of that length is
// cleared first and no size is passed. Once cleared, it reads as an empty string on the early
// failures.
HRESULT CUICore::GetDisplayName(const CNodeDataAccessor& accessor, WCHAR* buffer)
{
    if (!buffer)
        return E_INVALIDARG;
    std::fill(buffer, buffer + kDisplayNameCapacity, u'\0');
    if (!loaded_ || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    const CCoreBaseInfo* node = nullptr;
    switch (accessor.kind) {
    case AccessorKind::Function: node = FindFunction(accessor.id1); break;
    case AccessorKind::Element: node = FindElementNode(accessor.id1, accessor.id2); break;
    case AccessorKind::UIItem:
    case AccessorKind::LogItem: {
        const HRESULT hr = AddressNode(accessor, &node);
        // Unlike GetAttribute, this folds the codes of AddressNode into kNotAvailable.
        if (hr != S_OK)
            return kNotAvailable;
        break;
    }
    default: return E_FAIL;
    }
    if (!node)
        return E_FAIL;
    // A language no name carries makes the first name the answer.
    constexpr LONG kNoLanguage = -1;
    LONG language = kNoLanguage;
    // Set back after a failed read, so that a value the read may have left behind is not taken for
    // a language.
    if (!ReadDisplayLanguage(*this, &language))
        language = kNoLanguage;
    if (!node->GetLocalizedName(buffer, language))
        return kNotAvailable;
    NormalizeLineBreaks(buffer, kDisplayNameCapacity);
    return S_OK;
}

// The node whose `Value` an element or recommendation-entry accessor reads:
// for an element, its function's current node; for an entry, the first entry
// of the element's first recommendation that names the function.
static HRESULT ValueHolderOf(CUICore& engine, const CNodeDataAccessor& accessor, const CCoreBaseInfo** holder)
{
    *holder = nullptr;
    if (!engine.IsLoaded() || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    if (accessor.kind == AccessorKind::Element) {
        // The named element only has to exist; the value comes from the function's current
        // element. Two elements of one function thus give the same value.
        if (!engine.FindElementNode(accessor.id1, accessor.id2))
            return E_FAIL;
        *holder = engine.GetCurrentElementNode(accessor.id1);
        return *holder ? S_OK : E_FAIL;
    }
    if (accessor.kind == AccessorKind::RecommendEntry) {
        *holder = FirstRecommendEntry(engine.FindElementNode(accessor.id3, accessor.id4), accessor.id1, nullptr);
        return *holder ? S_OK : kNotAvailable;
    }
    return E_FAIL;
}

// The unnamed argument is ignored. A holder that exists but has no integer value gives E_FAIL,
// whereas an address that is not available gives kNotAvailable.
HRESULT CUICore::GetValueInt(const CNodeDataAccessor& accessor, DWORD, LONG* value)
{
    if (!value)
        return E_INVALIDARG;
    const CCoreBaseInfo* holder = nullptr;
    const HRESULT hr = ValueHolderOf(*this, accessor, &holder);
    if (hr != S_OK)
        return hr;
    return holder->GetIntValue(NodeKind::Value, value) ? S_OK : E_FAIL;
}

HRESULT CUICore::GetValueDouble(const CNodeDataAccessor& accessor, DWORD, double* value)
{
    if (!value)
        return E_INVALIDARG;
    const CCoreBaseInfo* holder = nullptr;
    const HRESULT hr = ValueHolderOf(*this, accessor, &holder);
    if (hr != S_OK)
        return hr;
    return ReadValueDouble(holder, value) ? S_OK : E_FAIL;
}

// Does not go through ValueHolderOf: an element's text is read from the named element itself, not
// from the current one, and a recommendation entry must match the eid as well as the function.
HRESULT CUICore::GetValueString(const CNodeDataAccessor& accessor, SHORT childKind, WCHAR* buffer, DWORD capacity)
{
    if (!buffer)
        return E_INVALIDARG;
    // Must precede the fill, which writes as many characters as capacity says.
    if (!ValidCapacity(capacity))
        return E_INVALIDARG;
    std::fill(buffer, buffer + capacity, u'\0');
    if (!loaded_ || accessor.kind == AccessorKind::None)
        return kNotAvailable;
    const CCoreBaseInfo* node = nullptr;
    if (accessor.kind == AccessorKind::Element) {
        node = FindElementNode(accessor.id1, accessor.id2);
        if (!node)
            return E_FAIL;
    } else if (accessor.kind == AccessorKind::RecommendEntry) {
        node = FirstRecommendEntry(FindElementNode(accessor.id3, accessor.id4), accessor.id1, &accessor.id2);
        if (!node)
            return kNotAvailable;
    } else {
        return E_FAIL;
    }
    if (!node->GetText(childKind, buffer, capacity))
        return kNotAvailable;
    NormalizeLineBreaks(buffer, capacity);
    return S_OK;
}

// --- reset ------------------------------------------------------------------

HRESULT CUICore::ResetFunction(DWORD functionId)
{
    // The value type picks the setter, whose result is passed on. An unknown function reports the
    // List type and so reaches SetCurrentElement; only a type outside these four ends in
    // kNotAvailable.
    switch (GetFunctionType(functionId)) {
    case FunctionValueType::List: return SetCurrentElement(functionId, 0, nullptr, 1, 0, 0, 1, nullptr, 0, 0);
    case FunctionValueType::Integer: return SetIntValue(functionId, 0, nullptr, 1);
    case FunctionValueType::Double: return SetDoubleValue(functionId, 0.0, nullptr, 1);
    case FunctionValueType::String: return SetStringValue(functionId, nullptr, 0, nullptr, 1);
    default: return kNotAvailable;
    }
}

} // namespace UICore
