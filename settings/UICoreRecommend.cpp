// Recommendations of elements: listing their entries, the element a
// recommendation gives for a function, writing entries from the current
// values (user presets) and the logical rule of an element.
#include <algorithm>
#include <string>

#include "platform/WideString.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "settings/ValueContent.h"

namespace UICore {

namespace {

constexpr DWORD kLogicalFid155 = 155, kLogicalFid132 = 132, kLogicalFid154 = 154;
constexpr DWORD kDefault154 = 1;

bool IsEntry(const CCoreBaseInfo& node) { return node.Kind() == NodeKind::Element; }

DWORD EntryFid(const CCoreBaseInfo& entry) { return static_cast<DWORD>(AttrOr(entry, NodeAttr::Fid, 0)); }

// The returned node still belongs to the element; don't delete it or keep it past the element's
// removal of that child.
CCoreBaseInfo* FirstRecommend(const CCoreBaseInfo& element)
{
    for (const auto& child : element.Children()) {
        if (child->Kind() == NodeKind::Recommend)
            return child.get();
    }
    return nullptr;
}

// A Condition of a Recommend holds when every entry's function is on (or,
// with inversion, off) the entry's element; the walk stops at the first
// entry that fails.
bool RecommendConditionHolds(CUICore& engine, const CCoreBaseInfo& condition)
{
    // Children that are not entries are passed over, so a Condition without entries holds.
    for (const auto& child : condition.Children()) {
        if (!IsEntry(*child))
            continue;
        DWORD current = 0;
        if (!engine.GetCurrentEid(EntryFid(*child), &current))
            return false;
        const bool equal = current == GetNodeEid(child.get());
        // With inversion 1 an entry for eid 3 fails while the function is at 3 and passes at any
        // other eid; without inversion it is the reverse. A function whose current eid can't be
        // read fails the Condition in both cases.
        if (AttrOr(*child, NodeAttr::Inversion, 0) == 1 ? equal : !equal)
            return false;
    }
    return true;
}

// The id one Recommend gives for a function: the last matching entry that
// carries the attribute. *conditional and *holds describe its Conditions.
bool RecommendCandidate(CUICore& engine, const CCoreBaseInfo& recommend, DWORD functionId, SHORT attributeId,
                        DWORD* candidate, bool* conditional, bool* holds)
{
    // The caller must pass *conditional and *holds as false, because this function only ever
    // raises them.
    bool found = false;
    for (const auto& child : recommend.Children()) {
        // Several Conditions in one Recommend are alternatives: once one holds, *holds stays true
        // and the rest are not evaluated. They may stand before or after the entries, so the whole
        // child list is walked before the caller judges the result.
        if (child->Kind() == NodeKind::Condition) {
            *conditional = true;
            if (!*holds)
                *holds = RecommendConditionHolds(engine, *child);
            continue;
        }
        LONG value = 0;
        if (!IsEntry(*child) || EntryFid(*child) != functionId || !ReadAttr(*child, attributeId, &value))
            continue;
        *candidate = static_cast<DWORD>(value);
        found = true;
    }
    return found;
}

// A conditional Recommend whose condition holds wins at once; otherwise the
// last unconditional one that names the function.
HRESULT RecommendedId(CUICore& engine, const CCoreBaseInfo& element, DWORD functionId, SHORT attributeId, DWORD* out)
{
    // If the element has an unconditional Recommend giving 2, then a conditional one giving 5, the
    // result is 5 while the condition holds and 2 while it doesn't. A Recommend that doesn't name
    // the function is skipped whatever its Conditions say.
    bool haveFallback = false;
    DWORD fallback = 0;
    for (const auto& child : element.Children()) {
        if (child->Kind() != NodeKind::Recommend)
            continue;
        DWORD candidate = 0;
        bool conditional = false;
        bool holds = false;
        if (!RecommendCandidate(engine, *child, functionId, attributeId, &candidate, &conditional, &holds))
            continue;
        if (!conditional) {
            fallback = candidate;
            haveFallback = true;
            continue;
        }
        if (holds) {
            *out = candidate;
            return S_OK;
        }
    }
    if (!haveFallback)
        return kNotAvailable;
    *out = fallback;
    return S_OK;
}

// The entry of the element's first Recommend that names (fid, id). For an
// integer function the id may be the entry's value, as the entry lists give it.
CCoreBaseInfo* FindRecommendEntry(CUICore& engine, const CCoreBaseInfo& element, DWORD functionId, DWORD id)
{
    CCoreBaseInfo* recommend = FirstRecommend(element);
    if (!recommend)
        return nullptr;
    // An integer function's entry can be found by either number: one with eid 2 and value 5
    // matches id 2 and id 5. The first entry in child order that matches wins.
    const bool integer = engine.GetFunctionType(functionId) == FunctionValueType::Integer;
    for (const auto& child : recommend->Children()) {
        if (!IsEntry(*child) || EntryFid(*child) != functionId)
            continue;
        LONG value = 0;
        if (GetNodeEid(child.get()) == id ||
            (integer && child->GetIntValue(NodeKind::Value, &value) && static_cast<DWORD>(value) == id))
            return child.get();
    }
    return nullptr;
}

// Copies the value of a value function's current node into a new entry.
bool CopyValueIntoEntry(DWORD valueType, const CCoreBaseInfo& node, CCoreBaseInfo& entry)
{
    // False means that a write to the new entry failed. A source node without a readable value is
    // no error; the entry is then simply left without one.
    if (valueType == FunctionValueType::Integer) {
        LONG value = 0;
        return !node.GetIntValue(NodeKind::Value, &value) || entry.SetIntValue(NodeKind::Value, value);
    }
    if (valueType == FunctionValueType::Double) {
        double value = 0;
        return !ReadValueDouble(&node, &value) || entry.SetDoubleValue(NodeKind::Value, value);
    }
    // Other types, list functions among them, have no value to copy: their eid, which the caller
    // writes, says it all.
    if (valueType != FunctionValueType::String)
        return true;
    LONG maxLength = 0;
    const CCoreBaseInfo* string = node.FirstChildOfKind(NodeKind::String);
    // Text is copied only from a String child that states a MaxLength of 0 or more, which is also
    // handed to NormalizedText as the length.
    if (string && ReadAttr(*string, EngineAttr::MaxLength, &maxLength) && maxLength >= 0 &&
        !entry.SetText(NodeKind::String, NormalizedText(string->TextContent(), static_cast<DWORD>(maxLength)).c_str()))
        return false;
    LONG rscid = 0;
    if (ReadAttr(node, EngineAttr::DataRscid, &rscid))
        return entry.SetAttributeInt(kSelfKind, EngineAttr::DataRscid, rscid) != 0;
    // Keeps entry and source in step: a node without a resource id must not leave one on the
    // entry.
    entry.RemoveAttribute(EngineAttr::DataRscid);
    return true;
}

// The element of a list function that an element accessor names; the
// result code when there is none to work on.
HRESULT ListElementOf(CUICore& engine, const CNodeDataAccessor& accessor, CCoreBaseInfo** element)
{
    // The two codes differ on purpose: kNotAvailable for an engine that isn't loaded, another kind
    // of accessor or a function that isn't a list, E_FAIL for a function or element that can't be
    // found. Callers pass the code on unchanged.
    if (!engine.IsLoaded() || accessor.kind != AccessorKind::Element)
        return kNotAvailable;
    CCoreFunction* function = engine.FindFunction(accessor.id1);
    if (!function)
        return E_FAIL;
    if (function->ValueType() != FunctionValueType::List)
        return kNotAvailable;
    *element = engine.FindElementNode(accessor.id1, accessor.id2);
    return *element ? S_OK : E_FAIL;
}

// The shared body of the two public lookups, which differ just in the attribute the id is read
// from. The engine and accessor are checked before the out pointer, and *eid is written only when
// a recommendation is found.
HRESULT RecommendedIdOf(CUICore& engine, const CNodeDataAccessor& element, DWORD functionId, SHORT attributeId,
                        DWORD* eid)
{
    if (!engine.IsLoaded() || element.kind == AccessorKind::None)
        return kNotAvailable;
    if (!eid)
        return E_FAIL;
    CCoreBaseInfo* node = nullptr;
    const HRESULT found = ListElementOf(engine, element, &node);
    return found != S_OK ? found : RecommendedId(engine, *node, functionId, attributeId, eid);
}

// The recommendation entry a kind-6 accessor names; the result code when
// there is none.
HRESULT RecommendEntryOf(CUICore& engine, const CNodeDataAccessor& entry, CCoreBaseInfo** found)
{
    if (!engine.IsLoaded() || entry.kind == AccessorKind::None)
        return kNotAvailable;
    if (entry.kind != AccessorKind::RecommendEntry)
        return E_FAIL;
    // In such an accessor id1 and id2 name the entry's function and id, while id3 and id4 name the
    // element that owns the Recommend. GetRecommendEntryList builds its accessors in this order.
    CCoreBaseInfo* element = engine.FindElementNode(entry.id3, entry.id4);
    *found = element ? FindRecommendEntry(engine, *element, entry.id1, entry.id2) : nullptr;
    return *found ? S_OK : kNotAvailable;
}

} // namespace

// Lists the entries of the first Recommend only, without looking at its Conditions. `out` is
// cleared after all checks have passed, so a failed call leaves the caller's list as it was.
HRESULT CUICore::GetRecommendEntryList(const CNodeDataAccessor& element, AccessorList* out)
{
    CCoreBaseInfo* node = nullptr;
    const HRESULT found = ListElementOf(*this, element, &node);
    if (found != S_OK)
        return found;
    if (!out)
        return E_INVALIDARG;
    CCoreBaseInfo* recommend = FirstRecommend(*node);
    if (!recommend)
        return kNotAvailable;
    out->clear();
    const DWORD ownerEid = GetNodeEid(node);
    for (const auto& child : recommend->Children()) {
        if (!IsEntry(*child))
            continue;
        const DWORD fid = EntryFid(*child);
        DWORD id = GetNodeEid(child.get());
        LONG value = 0;
        // For an integer function the value takes the place of the eid: an entry with value 5 is
        // listed with id 5, and FindRecommendEntry later finds it again by that value. A missing
        // value is listed as 0.
        if (GetFunctionType(fid) == FunctionValueType::Integer)
            id = child->GetIntValue(NodeKind::Value, &value) ? static_cast<DWORD>(value) : 0;
        out->push_back(CNodeDataAccessor::RecommendEntry(fid, id, element.id1, ownerEid));
    }
    return S_OK;
}

// Turns the entry list into plain element accessors, dropping the owner. For integer functions the
// second id is therefore the recommended value, not an eid.
HRESULT CUICore::GetRecommendedElementList(const CNodeDataAccessor& element, AccessorList* out)
{
    AccessorList entries;
    const HRESULT result = GetRecommendEntryList(element, &entries);
    if (result != S_OK)
        return result;
    if (!out)
        return E_INVALIDARG;
    out->clear();
    for (const CNodeDataAccessor& entry : entries)
        out->push_back(CNodeDataAccessor::Element(entry.id1, entry.id2));
    return S_OK;
}

// Reads the id from the entry's own eid; entries without that attribute are skipped.
HRESULT CUICore::GetRecommendedElementId(const CNodeDataAccessor& element, DWORD functionId, DWORD* eid)
{
    return RecommendedIdOf(*this, element, functionId, NodeAttr::Eid, eid);
}

// Reads the group's main eid instead, so it answers for entries that carry that attribute even if
// they have no eid of their own.
HRESULT CUICore::GetRecommendedElementIdAlt(const CNodeDataAccessor& element, DWORD functionId, DWORD* eid)
{
    return RecommendedIdOf(*this, element, functionId, EngineAttr::SetGroupMainEid, eid);
}

// With merge 1 the existing Recommends stay and lose just their entries for the listed functions;
// with any other value all Recommends are removed. Either way the current values are then written
// as new entries into a single Recommend.
HRESULT CUICore::SetRecommendFromCurrent(const CNodeDataAccessor& element, const std::vector<DWORD>& functionIds,
                                         DWORD merge)
{
    CCoreBaseInfo* node = nullptr;
    const HRESULT found = ListElementOf(*this, element, &node);
    if (found != S_OK)
        return found;
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    if (!snapshot)
        return E_FAIL;

    // Collected before the loop because RemoveChild changes the child list that a direct walk
    // would be iterating over. The same reason is behind `stale` below.
    std::vector<CCoreBaseInfo*> recommends;
    node->GetRecommendChildren(&recommends);
    CCoreBaseInfo* target = nullptr;
    for (CCoreBaseInfo* recommend : recommends) {
        if (merge != 1) {
            node->RemoveChild(recommend);
            continue;
        }
        std::vector<CCoreBaseInfo*> stale;
        for (const auto& child : recommend->Children()) {
            if (IsEntry(*child) &&
                std::find(functionIds.begin(), functionIds.end(), EntryFid(*child)) != functionIds.end())
                stale.push_back(child.get());
        }
        for (CCoreBaseInfo* entry : stale)
            recommend->RemoveChild(entry);
        // After the loop this is the last Recommend, which receives the new entries; entries for
        // the listed functions have been taken out of the earlier ones too.
        target = recommend;
    }
    // Reached when merge is not 1 or the element had no Recommend. The raw pointer is taken before
    // release(), since the element owns the node from AddChild on.
    if (!target) {
        auto created = NewRunTimeNode(NodeKind::Recommend, u"R");
        target = created.get();
        node->AddChild(created.release());
    }

    for (DWORD fid : functionIds) {
        const CCoreBaseInfo* current = snapshot->GetSlot(fid);
        // A function without a slot in the snapshot gets no entry, which is not an error.
        if (!current)
            continue;
        // The entry is held by a smart pointer until it is complete, so the early return below
        // frees it and no half-filled entry is attached.
        auto entry = NewRunTimeNode(NodeKind::Element, u"E");
        if (!entry->SetAttributeInt(kSelfKind, NodeAttr::Fid, static_cast<LONG>(fid)) ||
            !entry->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(GetNodeEid(current))) ||
            !CopyValueIntoEntry(GetFunctionType(fid), *current, *entry))
            return E_FAIL;
        target->AddChild(entry.release());
    }
    return S_OK;
}

// Changes the entry's eid to the user-defined one and drops its UserDef mark; the two unnamed
// arguments have no effect. Since entries are looked up by eid, the caller should list them again
// before addressing this one.
HRESULT CUICore::ResetRecommendElement(const CNodeDataAccessor& entry, DWORD, DWORD)
{
    CCoreBaseInfo* found = nullptr;
    const HRESULT addressed = RecommendEntryOf(*this, entry, &found);
    if (addressed != S_OK)
        return addressed;
    if (!found->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(kUserDefinedPaperEid)))
        return E_FAIL;
    found->RemoveAttribute(NodeAttr::UserDef);
    return S_OK;
}

// Writes the value without checking the function's type or range. For an integer function the
// value also serves as the entry's id in the lists, so an accessor made from the old value no
// longer matches by value afterwards.
HRESULT CUICore::SetRecommendIntValue(const CNodeDataAccessor& entry, LONG value)
{
    CCoreBaseInfo* found = nullptr;
    const HRESULT addressed = RecommendEntryOf(*this, entry, &found);
    if (addressed != S_OK)
        return addressed;
    return found->SetIntValue(NodeKind::Value, value) ? S_OK : E_FAIL;
}

// Plain true and false rules are settled from the element alone. The three dependent rules ask the
// element whether the current eids of functions 155, 132 and 154 exclude it. An unknown element
// gives 0.
int CUICore::EvaluateLogical(const CNodeDataAccessor& element)
{
    if (!loaded_ || element.kind != AccessorKind::Element)
        return 0;
    const CCoreBaseInfo* node = LookupElement(element.id1, element.id2);
    if (!node)
        return 0;
    const LONG rule = AttrOr(*node, NodeAttr::Logical, Keyword::False);
    if (rule == Keyword::True)
        return 1;
    if (rule != Keyword::TrueMsizPdlDep && rule != Keyword::TrueMdlPdlDep && rule != Keyword::TrueInbinDep)
        return 0;
    // The paper position counts for the input-bin rule only; the other two dependent rules pass an
    // empty mask.
    const DWORD paperMask = rule == Keyword::TrueInbinDep ? CurrentPositionBit(EngineFid::Paper) : 0;
    return node->IsLogicallyExcluded(CurrentEidOr(kLogicalFid155, 0), CurrentEidOr(kLogicalFid132, 0),
                                     CurrentEidOr(kLogicalFid154, kDefault154), paperMask)
               ? 1
               : 0;
}

} // namespace UICore
