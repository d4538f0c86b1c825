// Whether the current settings are what a preset (an element of function 111)
// stands for: every function compared with the preset's entry for it, or
// with its default when the preset does not name it.
#include <memory>
#include <string>

#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "settings/ValueContent.h"

namespace UICore {

namespace {

constexpr DWORD kModeDependentFid = 6, kOptionDependentFid = 305, kOptionFid = 132, kModeFid = 155;
constexpr DWORD kMarginModeFid = 39;
constexpr DWORD kStringCompareMax = 384;

enum class Compare { Match, Mismatch, Skip };

// What one function is compared with: a node of the model or of the preset,
// and the model copy the comparison owns when it had to fetch one.
struct Target {
    const CCoreBaseInfo* node = nullptr;
    std::unique_ptr<CCoreItemInfo> modelCopy;
};

bool IsExcludedFromPresets(const CCoreFunction& function)
{
    LONG exclusion = 0;
    if (ReadAttr(function, EngineAttr::PresetExclusion, &exclusion))
        return exclusion == 1;
    return (function.Flags() & EngineFlag::PresetExcludedByDefault) != 0;
}

bool IsForceLocked(CUICore& engine, const CCoreFunction& function)
{
    if (!(function.Flags() & (EngineFlag::ForceLock | EngineFlag::PresetForceLock)))
        return false;
    LONG lockFid = 0;
    DWORD lockEid = 0;
    return ReadAttr(function, EngineAttr::ForceLockFid, &lockFid) &&
           engine.GetCurrentEid(static_cast<DWORD>(lockFid), &lockEid) && lockEid == kLockedEid;
}

// The preset's entry for a function: the first one over the kept Recommend
// nodes in order; function 39 is also named through 231.
const CCoreBaseInfo* PresetEntry(const std::vector<const CCoreBaseInfo*>& recommends, DWORD functionId)
{
    for (const CCoreBaseInfo* recommend : recommends) {
        for (const auto& child : recommend->Children()) {
            if (child->Kind() != NodeKind::Element)
                continue;
            const DWORD fid = static_cast<DWORD>(AttrOr(*child, NodeAttr::Fid, 0));
            if (fid == functionId || (functionId == kMarginModeFid && fid == EngineFid::PresetAlias39))
                return child.get();
        }
    }
    return nullptr;
}

// The default a function is compared with; false when it is skipped.
bool DefaultTarget(CUICore& engine, CCoreFunction& function, Target* target)
{
    if (function.ValueType() == FunctionValueType::List) {
        target->node = function.GetDefaultElement();
        return target->node != nullptr;
    }
    if (function.ValueType() == FunctionValueType::Integer && (function.Flags() & EngineFlag::NorthAmericaUnits))
        return false;
    target->modelCopy = engine.ModelValueElement(function.FunctionId());
    target->node = target->modelCopy.get();
    return target->node != nullptr;
}

Compare CompareList(CUICore& engine, CCoreFunction& function, const CCoreBaseInfo& target)
{
    const CCoreBaseInfo* current = function.GetCurrentElement();
    if (!current)
        return Compare::Mismatch;
    LONG id = 0;
    const bool groupMode = !ReadAttr(target, NodeAttr::Eid, &id);
    if (groupMode && !ReadAttr(target, EngineAttr::SetGroupMainEid, &id))
        return Compare::Skip;
    const DWORD targetEid = static_cast<DWORD>(id);
    const DWORD currentEid = GetNodeEid(current);
    if (currentEid == targetEid)
        return Compare::Match;
    if (groupMode && SameGroup(current, function.FindElement(targetEid)))
        return Compare::Match;
    const DWORD fid = function.FunctionId();
    if (fid == kModeDependentFid) {
        const DWORD mode = engine.CurrentEidOr(kModeFid, 0);
        const CCoreBaseInfo* fallback = function.GetDefaultElement();
        if ((mode == 2 || mode == 4 || mode == 6 || mode == 8) && GetNodeEid(fallback) == 2 && currentEid == 1 &&
            targetEid == 2)
            return Compare::Match;
    }
    if (fid == kOptionDependentFid)
        return engine.CurrentEidOr(kOptionFid, 0) == 4 && engine.CurrentEidOr(kModeDependentFid, 0) == 1
                   ? Compare::Mismatch
                   : Compare::Skip;
    return Compare::Mismatch;
}

Compare CompareInteger(const CCoreBaseInfo* current, const CCoreBaseInfo& target)
{
    LONG now = 0;
    LONG wanted = 0;
    if (!current || !current->GetIntValue(NodeKind::Value, &now))
        return Compare::Mismatch;
    if (!target.GetIntValue(NodeKind::Value, &wanted))
        return Compare::Skip;
    return now == wanted ? Compare::Match : Compare::Mismatch;
}

Compare CompareDouble(const CCoreBaseInfo* current, const CCoreBaseInfo& target)
{
    double now = 0;
    double wanted = 0;
    if (!current || !ReadValueDouble(current, &now))
        return Compare::Mismatch;
    if (!ReadValueDouble(&target, &wanted))
        return Compare::Skip;
    return now == wanted ? Compare::Match : Compare::Mismatch;
}

Compare CompareString(const CCoreBaseInfo* current, const CCoreBaseInfo& target)
{
    if (!current)
        return Compare::Mismatch;
    LONG currentRscid = 0;
    LONG targetRscid = 0;
    const bool currentHas = ReadAttr(*current, EngineAttr::DataRscid, &currentRscid);
    const bool targetHas = ReadAttr(target, EngineAttr::DataRscid, &targetRscid);
    if (currentHas != targetHas)
        return Compare::Mismatch;
    if (currentHas)
        return currentRscid == targetRscid ? Compare::Match : Compare::Mismatch;
    return NormalizedStringChild(*current, kStringCompareMax) == NormalizedStringChild(target, kStringCompareMax)
               ? Compare::Match
               : Compare::Mismatch;
}

Compare CompareFunction(CUICore& engine, CCoreFunction& function, const CCoreBaseInfo& target)
{
    switch (function.ValueType()) {
    case FunctionValueType::List: return CompareList(engine, function, target);
    case FunctionValueType::Integer: return CompareInteger(function.GetCurrentElement(), target);
    case FunctionValueType::Double: return CompareDouble(function.GetCurrentElement(), target);
    case FunctionValueType::String: return CompareString(function.GetCurrentElement(), target);
    default: return Compare::Skip;
    }
}

// One function against the preset: its entry, or its default when the preset
// does not name it (a shortcut preset leaves such functions alone).
Compare CompareWithPreset(CUICore& engine, CCoreFunction& function, const std::vector<const CCoreBaseInfo*>& recommends,
                          bool shortcut)
{
    if (IsExcludedFromPresets(function) || IsForceLocked(engine, function))
        return Compare::Skip;
    const CCoreBaseInfo* entry = PresetEntry(recommends, function.FunctionId());
    if (!entry && shortcut)
        return Compare::Skip;
    Target target;
    if (!entry || AttrOr(*entry, EngineAttr::SetDefault, 0) == 1) {
        if (!DefaultTarget(engine, function, &target))
            return Compare::Skip;
    } else {
        target.node = entry;
    }
    return CompareFunction(engine, function, *target.node);
}

} // namespace

int CUICore::MatchesPreset(DWORD presetId)
{
    // Element 0 is compared like any preset: a model whose element 0 sets
    // something (its default settings) must see it chosen while they hold; one
    // that sets nothing has no Recommend child and never matches.
    if (!loaded_ || !FindFunction(EngineFid::Preset))
        return 0;
    const CCoreBaseInfo* preset = FindElementNode(EngineFid::Preset, presetId);
    if (!preset)
        return 0;
    const bool shortcut = AttrOr(*preset, EngineAttr::ShortcutPreset, 0) == 1;
    std::vector<CCoreBaseInfo*> recommends;
    if (!preset->GetRecommendChildren(&recommends))
        return 0;
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    if (!snapshot || !prohibit_)
        return 0;
    prohibit_->SetSnapshot(snapshot);
    std::vector<const CCoreBaseInfo*> kept;
    for (const CCoreBaseInfo* recommend : recommends) {
        if (prohibit_->IsConditionTrue(recommend, 1))
            kept.push_back(recommend);
    }
    for (auto& [fid, function] : functions_) {
        if (function && CompareWithPreset(*this, *function, kept, shortcut) == Compare::Mismatch)
            return 0;
    }
    return 1;
}

} // namespace UICore
