// Changing settings: the value setters, making an element current with the
// prohibition check, the dependency pass over the elements' recommendations
// and the resolution of prohibitions in priority order.
#include "settings/UICore.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/CoreStamp.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/TraceLog.h"
#include "settings/CoreItemInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ValueContent.h"
#include "stamp/StampDataValue.h"

namespace UICore {

namespace {

// The value's unit; the other attribute ids are the engine's shared ones.
constexpr SHORT kUnitAttribute = 25;

// Every caller of the condition test passes this fallback.
constexpr int kConditionFallback = 1;
// A recommended text is copied with at most this many characters.
constexpr DWORD kRecommendTextChars = 384;
constexpr const char* kDependencyTraceLabel = "UICore::CUICore::RunDependencyPass";
// Levels of one dependency pass: far beyond any real model's chains, and well
// inside the stack, for a model whose long chains never come back round.
constexpr std::size_t kMaxDependencyDepth = 256;

// An absent attribute and one set to 0 mean the same to the callers.
bool HasNonZeroAttribute(const CCoreBaseInfo* node, SHORT attributeId)
{
    LONG value = 0;
    return HasAttribute(node, attributeId, &value) && value != 0;
}

// Appends the node's `mid`, `sub_mid` and `sub_mid2`, each when present.
void AppendMessageIds(const CCoreBaseInfo* node, MessageList* messages)
{
    if (!node || !messages)
        return;
    for (SHORT attribute : {NodeAttr::Mid, NodeAttr::SubMid, NodeAttr::SubMid2}) {
        LONG id = 0;
        if (HasAttribute(node, attribute, &id))
            messages->push_back(static_cast<DWORD>(id));
    }
}

// Several locked functions in one pass can raise the same message, and this keeps it to one
// appearance. A null list is accepted and ignored.
void AppendOnce(MessageList* messages, DWORD id)
{
    if (messages && std::find(messages->begin(), messages->end(), id) == messages->end())
        messages->push_back(id);
}

// Having no stamp binding is success, so setters can call this unconditionally; E_FAIL means that
// the binding itself turned the change down.
HRESULT TellStamp(ConvDev::ICoreStamp* binding, const Stamp::CStampDataValue& value, DWORD functionId, DWORD restore)
{
    if (!binding)
        return S_OK;
    return binding->OnFunctionChanged(value, functionId, restore) ? S_OK : E_FAIL;
}

HRESULT TellStampInt(ConvDev::ICoreStamp* binding, LONG value, DWORD functionId, DWORD restore)
{
    return TellStamp(binding, Stamp::CStampDataValue::FromInt(value), functionId, restore);
}

HRESULT TellStampText(ConvDev::ICoreStamp* binding, const std::u16string& text, DWORD functionId, DWORD restore)
{
    Stamp::CStampDataValue value;
    value.AssignString(text);
    return TellStamp(binding, value, functionId, restore);
}

// Puts the source's `data_rscid` on the target, or removes the target's when
// the source has none (or, with skipZero, a zero one). Source and target may
// be one node.
void CopyResourceId(const CCoreBaseInfo* source, CCoreBaseInfo* target, bool skipZero, LONG* copied)
{
    LONG id = 0;
    const bool present = HasAttribute(source, EngineAttr::DataRscid, &id) && !(skipZero && id == 0);
    *copied = present ? id : 0;
    // The id has to be read before this removal: when source and target are one node, removing
    // first would lose it. *copied is 0 when nothing was put on the target, and callers use that
    // to choose between reporting the id and the text.
    target->RemoveAttribute(EngineAttr::DataRscid);
    if (present)
        target->SetAttributeInt(kSelfKind, EngineAttr::DataRscid, id);
}

// Returns a separate copy, so a loop over it keeps its order while deeper passes run. Without a
// priority object the list is empty and such loops do nothing.
std::vector<DWORD> PriorityOrder(const CCorePriority* priority)
{
    std::vector<DWORD> order;
    if (priority)
        priority->GetOrder(&order);
    return order;
}

// One dependency pass with every level below it. The elements whose
// recommendations are being applied form a chain; model data may recommend in
// a circle, so an element already on the chain is not entered again, nor is a
// level beyond the depth bound: the pass then ends there and reports through
// the all-applied flag that not every recommendation could be followed.
class DependencyPass {
public:
    // Everything passed in is borrowed and must outlive the pass. A null evaluator makes every
    // Recommend count as holding, and the message list and flag may be null.
    DependencyPass(CUICore& engine, MessageList* messages, DWORD* allApplied, DWORD lockBypass)
        : engine_(engine), evaluator_(engine.Prohibit()), messages_(messages), allApplied_(allApplied),
          lockBypass_(lockBypass)
    {
    }

    // The element must not be null; both callers check it. Popping after the level means the chain
    // holds open levels only: if A recommends B and C and both recommend D, D is entered twice,
    // whereas A, B, A stops at the second A.
    void Run(DWORD functionId, const CCoreBaseInfo* element)
    {
        chain_.emplace_back(functionId, element);
        ApplyLevel(functionId, *element);
        chain_.pop_back();
    }

private:
    // `eid` says which element to select and `source` where the value is copied from. They can
    // differ: an entry that names a group's main element is the source, but that main element is
    // selected.
    struct Target {
        const CCoreBaseInfo* source = nullptr;
        DWORD eid = 0;
    };
    using Claims = std::map<DWORD, const CCoreBaseInfo*>;

    static DWORD EntryFunctionId(const CCoreBaseInfo& entry)
    {
        LONG fid = 0;
        if (!HasAttribute(&entry, NodeAttr::Fid, &fid))
            return 0;
        // The alias id is folded into 39 so that entries written under either id compete for one
        // claim and match 39 in the priority order.
        return static_cast<DWORD>(fid) == EngineFid::PresetAlias39 ? 39 : static_cast<DWORD>(fid);
    }

    std::vector<const CCoreBaseInfo*> HoldingRecommends(const CCoreBaseInfo& element) const
    {
        std::vector<const CCoreBaseInfo*> kept;
        // Set again for each level, because the conditions are to be tested against the engine's
        // current snapshot.
        if (evaluator_)
            evaluator_->SetSnapshot(engine_.GetCurrentSnapshot());
        for (const auto& child : element.Children()) {
            if (child->Kind() != NodeKind::Recommend)
                continue;
            if (!evaluator_ || evaluator_->IsConditionTrue(child.get(), kConditionFallback))
                kept.push_back(child.get());
        }
        return kept;
    }

    // A node whose entries name a function an earlier node claimed is left
    // out whole; within a node the first entry for a function counts.
    static Claims ClaimEntries(const std::vector<const CCoreBaseInfo*>& recommends)
    {
        // If the first node names functions 5 and 6 and the second 6 and 7, the second clashes on
        // 6 and is dropped, 7 included; a third node naming just 7 is then accepted.
        Claims claims;
        for (const CCoreBaseInfo* recommend : recommends) {
            std::vector<std::pair<DWORD, const CCoreBaseInfo*>> entries;
            bool clash = false;
            for (const auto& child : recommend->Children()) {
                if (child->Kind() != NodeKind::Element)
                    continue;
                const DWORD fid = EntryFunctionId(*child);
                clash = clash || claims.count(fid) != 0;
                // Entries are gathered first and claimed after the loop, so a function named twice
                // within one node isn't taken for a clash, and a clashing node leaves no claims
                // behind.
                entries.emplace_back(fid, child.get());
            }
            if (clash)
                continue;
            for (const auto& [fid, entry] : entries)
                claims.emplace(fid, entry);
        }
        return claims;
    }

    // False when the function is to be left alone.
    static bool ChooseTarget(CCoreFunction& function, const CCoreBaseInfo& entry, Target* target)
    {
        // SetDefault goes before SetCurrent, and both before the entry's own data. With either of
        // them the function's own default or current element supplies eid and value, and the
        // entry's are ignored.
        if (HasNonZeroAttribute(&entry, EngineAttr::SetDefault)) {
            target->source = function.GetDefaultElement();
        } else if (HasNonZeroAttribute(&entry, EngineAttr::SetCurrent)) {
            target->source = function.GetCurrentElement();
        } else {
            target->source = &entry;
            LONG mainEid = 0;
            if (!HasAttribute(&entry, NodeAttr::Eid, nullptr) && function.ValueType() == FunctionValueType::List &&
                HasAttribute(&entry, EngineAttr::SetGroupMainEid, &mainEid)) {
                target->eid = static_cast<DWORD>(mainEid);
                // A list entry without an eid recommends a group. If the current element is
                // already in the group of the main element, the function is left alone, so another
                // member of that group stays selected.
                return !SameGroup(function.GetCurrentElement(), function.FindElement(target->eid));
            }
        }
        // The function may have no default or current element, and then there is nothing to apply.
        if (!target->source)
            return false;
        target->eid = GetNodeEid(target->source);
        return true;
    }

    // A function locked through its `forcelock_fid` keeps its element unless
    // the lock belongs to the function whose recommendations these are.
    bool IsLockedAgainst(const CCoreFunction& function, DWORD ownerId, DWORD targetEid) const
    {
        LONG lockFid = 0;
        if (lockBypass_ || !(function.Flags() & EngineFlag::ForceLock) ||
            !HasAttribute(&function, EngineAttr::ForceLockFid, &lockFid))
            return false;
        // The link runs both ways: the function names its lock function, and the lock function
        // names through the same attribute the function that controls it. The lock counts only
        // while the lock function is at kLockedEid, and it doesn't hold back the controlling
        // function's own recommendations.
        CCoreFunction* lock = engine_.FindFunction(static_cast<DWORD>(lockFid));
        DWORD lockEid = 0;
        LONG lockOwner = 0;
        if (!lock || !lock->GetCurrentEid(&lockEid) || lockEid != kLockedEid ||
            !HasAttribute(lock, EngineAttr::ForceLockFid, &lockOwner) || static_cast<DWORD>(lockOwner) == ownerId)
            return false;
        // The message is for preset passes only, and only if the controlling function is now at an
        // eid other than the one this recommendation would select. The function is skipped with or
        // without a message.
        if (messages_ && ownerId == EngineFid::Preset && (lock->Flags() & EngineFlag::LockReportsToPreset)) {
            const CCoreFunction* controlled = engine_.FindFunction(static_cast<DWORD>(lockOwner));
            DWORD controlledEid = 0;
            if (controlled && controlled->GetCurrentEid(&controlledEid) && controlledEid != targetEid)
                AppendOnce(messages_, kMessagePresetMetLock);
        }
        return true;
    }

    // The flag is only ever cleared here. It has to be set to 1 before the pass, as
    // ApplyCurrentElement does, and one refused or missing element then keeps it 0 to the end.
    bool Select(CCoreFunction& function, DWORD eid)
    {
        CCoreBaseInfo* element = function.FindElement(eid);
        const bool selected = element && function.SetCurrentElement(element, evaluator_, messages_, 0);
        if (!selected && allApplied_)
            *allApplied_ = 0;
        return selected;
    }

    // Writes into the function's current element, so it has to run after Select. The stamp is told
    // with restore 1, unlike a direct setter call, which passes on its caller's flag.
    void CopyValue(DWORD functionId, CCoreFunction& function, const CCoreBaseInfo& source)
    {
        ConvDev::ICoreStamp* binding = engine_.GetCoreStamp();
        CCoreBaseInfo* current = function.GetCurrentElement();
        switch (function.ValueType()) {
        case FunctionValueType::List:
            // A list function has no value to write and its eid is just reported. An entry that
            // gives only a group's main eid has none of its own, so nothing is reported for it.
            if (HasAttribute(&source, NodeAttr::Eid, nullptr))
                TellStampInt(binding, static_cast<LONG>(GetNodeEid(&source)), functionId, 1);
            return;
        case FunctionValueType::Integer: {
            LONG value = 0;
            if (!current || !source.GetIntValue(NodeKind::Value, &value))
                return;
            current->SetIntValue(NodeKind::Value, value);
            TellStampInt(binding, value, functionId, 1);
            return;
        }
        case FunctionValueType::Double: {
            double value = 0.0;
            if (current && ReadValueDouble(&source, &value))
                current->SetDoubleValue(NodeKind::Value, value);
            return;
        }
        case FunctionValueType::String: {
            if (!current)
                return;
            LONG resourceId = 0;
            CopyResourceId(&source, current, false, &resourceId);
            // Read before SetText because with SetCurrent the source is the current element
            // itself.
            const std::u16string text = NormalizedStringChild(source, kRecommendTextChars);
            current->SetText(NodeKind::String, text.c_str());
            // A resource id takes precedence over the text in the report, though the text is
            // stored in both cases.
            if (resourceId != 0)
                TellStampInt(binding, resourceId, functionId, 1);
            else
                TellStampText(binding, text, functionId, 1);
            return;
        }
        default: return;
        }
    }

    // Compares function and element together: the same function may appear again on the chain with
    // another element, which is what the depth bound is for.
    bool OnChain(DWORD functionId, const CCoreBaseInfo* element) const
    {
        return std::find(chain_.begin(), chain_.end(), std::make_pair(functionId, element)) != chain_.end();
    }

    void Descend(DWORD functionId, const CCoreBaseInfo* element)
    {
        if (!element)
            return;
        // The size is tested before the next level is pushed, so the chain holds at most 256
        // elements. With the bound reached, or the element already on the chain, the flag is
        // cleared and this branch ends, while the levels above go on with their remaining
        // functions.
        if (chain_.size() < kMaxDependencyDepth && !OnChain(functionId, element)) {
            Run(functionId, element);
            return;
        }
        if (allApplied_)
            *allApplied_ = 0;
        if (GetTraceMode() & kTraceModeWrite)
            WriteTraceLog(kDependencyTraceLabel,
                          zq::FormatWide(u"recommendations of function %u element %u come back round or run too deep; "
                                         u"pass stopped.",
                                         functionId, GetNodeEid(element))
                              .c_str());
    }

    void ApplyLevel(DWORD ownerId, const CCoreBaseInfo& element)
    {
        // All conditions of the element are tested here, before any of its recommendations is
        // applied, so one recommendation can't switch a sibling on or off within this level.
        const Claims claims = ClaimEntries(HoldingRecommends(element));
        if (claims.empty())
            return;
        // The priority order decides the sequence, not the order of entries in the model. A
        // claimed function that is missing from that order is not touched.
        for (DWORD functionId : PriorityOrder(engine_.Priority())) {
            auto claim = claims.find(functionId);
            CCoreFunction* function = claim == claims.end() ? nullptr : engine_.FindFunction(functionId);
            if (!function)
                continue;
            Target target;
            if (!ChooseTarget(*function, *claim->second, &target))
                continue;
            if (IsLockedAgainst(*function, ownerId, target.eid))
                continue;
            const bool selected = Select(*function, target.eid);
            // Runs whatever Select returned; going down a level, in contrast, needs a successful
            // selection and the function's DependencyOnChoice flag.
            CopyValue(functionId, *function, *target.source);
            // The walk is depth first: the recommendations of the element just selected are
            // applied in full before the next function of this level gets its turn.
            if (selected && (function->Flags() & EngineFlag::DependencyOnChoice))
                Descend(functionId, function->GetCurrentElement());
        }
    }

    CUICore& engine_;
    CCoreProhibit* evaluator_;
    MessageList* messages_;
    DWORD* allApplied_;
    DWORD lockBypass_;
    std::vector<std::pair<DWORD, const CCoreBaseInfo*>> chain_;
};

// Gives every function in priority order an allowed current element (the
// evaluator already reads the live snapshot); a function that got a new one
// from the engine and asks for it runs its dependency pass.
void ResolveInPriorityOrder(CUICore& engine, MessageList* messages, DWORD* allApplied, DWORD lockBypass)
{
    for (DWORD id : PriorityOrder(engine.Priority())) {
        CCoreFunction* function = engine.FindFunction(id);
        CCoreBaseInfo* chosen = nullptr;
        // Asks FindAllowedElement to report on a current element that is kept, for functions with
        // the ReportKeptCurrent flag.
        const int reportCurrent = (function && (function->Flags() & EngineFlag::ReportKeptCurrent)) ? 1 : 0;
        if (!function || !function->FindAllowedElement(engine.Prohibit(), &chosen, reportCurrent, messages))
            continue;
        // Each dependency pass started here has its own chain, so the depth bound counts from this
        // element. It can change functions that come earlier in the order, which this loop doesn't
        // visit again.
        if (chosen && (function->Flags() & EngineFlag::DependencyOnChoice))
            engine.RunDependencyPass(id, chosen, messages, allApplied, lockBypass);
    }
}

// The live value node of a value function and a fresh copy of the model's
// value element; the copy is freed with the object.
struct ValueNodes {
    // Borrowed from the engine and written to by the setters; the model copy beside it is only
    // read, for default value, range, unit and maximum length.
    CCoreBaseInfo* current = nullptr;
    std::unique_ptr<CCoreItemInfo> model;
};

// Succeeds only with both nodes present, so the setters can use either without a further check.
bool FetchValueNodes(CUICore& engine, DWORD functionId, ValueNodes* nodes)
{
    nodes->current = engine.GetCurrentElementNode(functionId);
    if (!nodes->current)
        return false;
    nodes->model = engine.ModelValueElement(functionId);
    return nodes->model != nullptr;
}

// The caller's text: at most `length` characters, and never past its end.
std::u16string CallerText(const WCHAR* text, DWORD length)
{
    std::size_t size = 0;
    // The length is tested before the character is read, so text that fills the buffer without a
    // terminator is fine. With length 5 and a zero at index 2, the result has two characters.
    while (size < length && text[size] != 0)
        ++size;
    return std::u16string(text, size);
}

} // namespace

// --- list functions ---------------------------------------------------------

HRESULT CUICore::SetCurrentElement(DWORD functionId, DWORD eid, MessageList* messages, DWORD restore, DWORD dependency,
                                   DWORD front, DWORD resolve, DWORD* allApplied, DWORD, DWORD lockBypass)
{
    if (!loaded_ || !FindFunction(functionId) || GetFunctionType(functionId) != FunctionValueType::List)
        return kNotAvailable;
    // Restoring ignores the caller's eid and its message list, and goes through the function's
    // default element; the direct path adds the element's messages after any the selection itself
    // raised.
    if (!restore) {
        CCoreBaseInfo* element = LookupElement(functionId, eid);
        if (!element)
            return kNotAvailable;
        if (!ApplyCurrentElement(functionId, element, messages, dependency, front, resolve, allApplied, lockBypass))
            return kNotAvailable;
        AppendMessageIds(element, messages);
        CollectRecommendMessages(element, messages);
    } else if (!SelectDefaultElement(functionId)) {
        return E_FAIL;
    }
    // The lock state is cached in locked_, so it has to follow each change of the lock function
    // here, before the stamp hears of it.
    if (functionId == EngineFid::Lock)
        RefreshLock();
    if (!coreStamp_)
        return S_OK;
    // On restore the stamp is told the default element's eid, not the one the caller passed.
    DWORD reported = eid;
    if (restore) {
        const CCoreBaseInfo* fallback = GetDefaultElementNode(functionId);
        if (!fallback || !HasAttribute(fallback, NodeAttr::Eid, nullptr))
            return E_FAIL;
        reported = GetNodeEid(fallback);
    }
    return TellStampInt(coreStamp_, static_cast<LONG>(reported), functionId, restore);
}

// Selects the element, follows its recommendations if `dependency` is 1, then resolves
// prohibitions if `resolve` is set. The return value covers the first step only; whether the
// recommendations took effect is reported through allApplied.
int CUICore::ApplyCurrentElement(DWORD functionId, CCoreBaseInfo* element, MessageList* messages, DWORD dependency,
                                 DWORD front, DWORD resolve, DWORD* allApplied, DWORD lockBypass)
{
    if (!element)
        return 0;
    // Set before the later checks and steps, since the passes below can only clear it.
    if (allApplied)
        *allApplied = 1;
    CCoreFunction* function = FindFunction(functionId);
    if (!function || !prohibit_)
        return 0;
    // Declared at this level so that the guard lives until the function returns: the moved order
    // then also governs the dependency pass and the resolution, not just the selection.
    std::unique_ptr<PriorityOrderGuard> restoreOrder;
    if (front == 1 && priority_) {
        restoreOrder = std::make_unique<PriorityOrderGuard>(priority_.get());
        priority_->MoveToFront(functionId);
    }
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    if (!snapshot)
        return 0;
    // The evaluator must see the live snapshot before the selection is checked and before
    // ResolveInPriorityOrder, which doesn't set it itself.
    prohibit_->SetSnapshot(snapshot);
    // The last argument is 1 exactly when no resolution pass follows this selection.
    const int result = function->SetCurrentElement(element, prohibit_.get(), messages, resolve ? 0 : 1);
    if (result && dependency == 1)
        RunDependencyPass(functionId, element, messages, allApplied, lockBypass);
    // Runs even if the selection was refused, so the other functions are still brought to allowed
    // elements.
    if (resolve)
        ResolveInPriorityOrder(*this, messages, allApplied, lockBypass);
    return result;
}

// A result of 1 says that the pass ran, not that every recommendation was followed; allApplied,
// which this function doesn't set to 1 itself, tells that.
int CUICore::RunDependencyPass(DWORD functionId, CCoreBaseInfo* element, MessageList* messages, DWORD* allApplied,
                               DWORD lockBypass)
{
    if (!element)
        return 0;
    DependencyPass(*this, messages, allApplied, lockBypass).Run(functionId, element);
    return 1;
}

// Restoring always resolves prohibitions and respects locks, and it collects neither messages nor
// the all-applied flag. Recommendations are followed only for functions with the
// DependencyOnRestore flag.
int CUICore::SelectDefaultElement(DWORD functionId)
{
    CCoreFunction* function = FindFunction(functionId);
    CCoreBaseInfo* fallback = function ? function->GetDefaultElement() : nullptr;
    if (!fallback)
        return 0;
    const DWORD dependency = (function->Flags() & EngineFlag::DependencyOnRestore) ? 1 : 0;
    return ApplyCurrentElement(functionId, fallback, nullptr, dependency, 0, 1, nullptr, 0);
}

// Looks at direct Recommend children and doesn't test their conditions, so messages of a Recommend
// that isn't in force are collected too.
void CUICore::CollectRecommendMessages(const CCoreBaseInfo* node, MessageList* messages) const
{
    if (!node || !messages)
        return;
    for (const auto& child : node->Children()) {
        if (child->Kind() == NodeKind::Recommend)
            AppendMessageIds(child.get(), messages);
    }
}

// Reads the cached locked_, so the answer is as recent as the last RefreshLock. An unknown
// function counts as not locked.
int CUICore::IsFunctionLocked(DWORD functionId) const
{
    const CCoreFunction* function = FindFunction(functionId);
    return locked_ && function && !(function->Flags() & EngineFlag::NotLockedBy170) ? 1 : 0;
}

void CUICore::RefreshLock()
{
    DWORD lockEid = 0;
    // A lock function that is missing or can't be read leaves the engine unlocked.
    locked_ = GetCurrentEid(EngineFid::Lock, &lockEid) && lockEid == kLockedEid ? 1 : 0;
}

// Runs the resolution by itself, without a new selection, messages or lock bypass. A missing
// snapshot is refused because the evaluator would have nothing current to read.
HRESULT CUICore::ResolveProhibitions()
{
    if (!loaded_ || !prohibit_)
        return kNotAvailable;
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    if (!snapshot)
        return kNotAvailable;
    prohibit_->SetSnapshot(snapshot);
    ResolveInPriorityOrder(*this, nullptr, nullptr, 0);
    return S_OK;
}

// --- value functions ----------------------------------------------------------

HRESULT CUICore::SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore)
{
    if (!loaded_ || !FindFunction(functionId) || GetFunctionType(functionId) != FunctionValueType::Integer)
        return kNotAvailable;
    ValueNodes nodes;
    if (!FetchValueNodes(*this, functionId, &nodes))
        return E_FAIL;
    if (restore) {
        // Reads the model's value into the parameter, so the caller's number is discarded and the
        // stamp below is told the restored one.
        if (!nodes.model->GetIntValue(NodeKind::Value, &value) || !nodes.current->SetIntValue(NodeKind::Value, value))
            return E_FAIL;
    } else {
        LONG minimum = 0;
        LONG maximum = 0;
        // The range applies only if the model gives both ends; with one of them missing, no limit
        // is checked.
        const bool ranged = nodes.model->GetAttribute(NodeKind::Value, NodeAttr::Min, &minimum) &&
                            nodes.model->GetAttribute(NodeKind::Value, NodeAttr::Max, &maximum);
        // A value beyond the range is refused, not rounded into it; a value
        // that rounding to the unit takes out of the range is refused too.
        if (ranged && (value < minimum || value > maximum))
            return kNotAvailable;
        LONG unit = 0;
        // Integer division cuts toward zero: with unit 5, 47 becomes 45. With a minimum of 12, 13
        // passes the first check but becomes 10 and is refused by the second. Units of 1 or less
        // change nothing, which also keeps 0 out of the division.
        if (HasAttribute(nodes.model.get(), kUnitAttribute, &unit) && unit > 1)
            value = (value / unit) * unit;
        if (ranged && (value < minimum || value > maximum))
            return kNotAvailable;
        if (!nodes.current->SetIntValue(NodeKind::Value, value))
            return kNotAvailable;
        AppendMessageIds(nodes.current, messages);
        CollectRecommendMessages(nodes.current, messages);
    }
    // The model copy is no longer needed and is freed before the stamp binding is called.
    nodes.model.reset();
    return TellStampInt(coreStamp_, value, functionId, restore);
}

// Follows the integer setter, but there is no unit rounding and the stamp is not told, on restore
// or otherwise.
HRESULT CUICore::SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore)
{
    if (!loaded_ || !FindFunction(functionId) || GetFunctionType(functionId) != FunctionValueType::Double)
        return kNotAvailable;
    ValueNodes nodes;
    if (!FetchValueNodes(*this, functionId, &nodes))
        return E_FAIL;
    if (restore) {
        // The caller's value is overwritten with the model's; a restore adds no messages.
        if (!ReadValueDouble(nodes.model.get(), &value) || !nodes.current->SetDoubleValue(NodeKind::Value, value))
            return E_FAIL;
        return S_OK;
    }
    double minimum = 0.0;
    double maximum = 0.0;
    // Written as "inside the range" so that a value that is not a number,
    // which compares false both ways, is refused rather than stored.
    if (nodes.model->GetAttributeDouble(NodeKind::Value, NodeAttr::Min, &minimum) &&
        nodes.model->GetAttributeDouble(NodeKind::Value, NodeAttr::Max, &maximum) &&
        !(minimum <= value && value <= maximum))
        return kNotAvailable;
    if (!nodes.current->SetDoubleValue(NodeKind::Value, value))
        return kNotAvailable;
    AppendMessageIds(nodes.current, messages);
    CollectRecommendMessages(nodes.current, messages);
    return S_OK;
}

HRESULT CUICore::SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages, DWORD restore)
{
    if (!loaded_)
        return kNotAvailable;
    // Text is required only for a direct set; a restore takes it from the model, so a null pointer
    // or zero length is then accepted.
    if (!restore && (!text || length == 0))
        return E_INVALIDARG;
    if (!FindFunction(functionId) || GetFunctionType(functionId) != FunctionValueType::String)
        return kNotAvailable;
    ValueNodes nodes;
    if (!FetchValueNodes(*this, functionId, &nodes))
        return E_FAIL;
    std::u16string stored;
    LONG resourceId = 0;
    if (restore) {
        // A zero resource id in the model counts as none here: the current node's id is removed
        // and the restored text is reported instead.
        CopyResourceId(nodes.model.get(), nodes.current, true, &resourceId);
        if (!nodes.model->GetStringChildText(&stored) || !nodes.current->SetText(NodeKind::String, stored.c_str()))
            return E_FAIL;
    } else {
        LONG maxLength = 0;
        // It is the caller's length that is compared, not the text up to its terminator: length 10
        // with a maximum of 8 is refused even for a three-character text. Both sides are widened
        // so that a large DWORD stays positive and a negative maximum stays below it.
        if (nodes.model->GetAttribute(NodeKind::String, EngineAttr::MaxLength, &maxLength) &&
            static_cast<LONGLONG>(maxLength) < static_cast<LONGLONG>(length))
            return kNotAvailable;
        stored = CallerText(text, length);
        if (!nodes.current->SetText(NodeKind::String, stored.c_str()))
            return kNotAvailable;
        AppendMessageIds(nodes.current, messages);
        CollectRecommendMessages(nodes.current, messages);
        // The old id belonged to the replaced text. Left in place, it would stand beside the new
        // text, and CopyResourceId would carry it on.
        nodes.current->RemoveAttribute(EngineAttr::DataRscid);
    }
    nodes.model.reset();
    // Only a restore can set this id, so a direct set reports the text as stored, already cut at
    // its terminator.
    if (resourceId != 0)
        return TellStampInt(coreStamp_, resourceId, functionId, restore);
    return TellStampText(coreStamp_, stored, functionId, restore);
}

} // namespace UICore
