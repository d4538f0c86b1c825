#include "settings/RecordConversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "settings/CoreBaseInfo.h"
#include "settings/EidSet.h"
#include "settings/EngineNodeUtil.h"
#include "settings/IRecordView.h"
#include "settings/PageFrame.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

// Node kinds of the conversion steps (the configuration vocabulary's).
constexpr SHORT kStepKind = 20;       // Target
constexpr SHORT kCapabilityKind = 64; // PrinterCapsCommon
constexpr SHORT kVersionAttr = 28;
constexpr WCHAR kLayoutAttr[] = u"layout";
constexpr WCHAR kLayoutUpright[] = u"upright";
constexpr WCHAR kLayoutTurned[] = u"turned";

// The functions that say how the page lies on its sheet.
constexpr DWORD kUserWidthFid = 10, kUserLengthFid = 11, kOrientationFid = 16, kPagesPerSheetFid = 20, kZoomFid = 34;
constexpr LONG kPortrait = 1;

bool IsTrue(const CCoreBaseInfo& node, SHORT attributeId)
{
    LONG value = 0;
    return ReadAttr(node, attributeId, &value) && value != 0;
}

// The text of an attribute whose name is not in the vocabulary; empty when
// the node has none of that name.
std::u16string NamedAttribute(const CCoreBaseInfo& node, const WCHAR* name)
{
    for (const CoreAttributeItem& item : node.Items()) {
        if (item.name == name)
            return item.text;
    }
    return {};
}

std::vector<const CCoreBaseInfo*> ChildrenOfKind(const CCoreBaseInfo& node, SHORT kind)
{
    std::vector<const CCoreBaseInfo*> children;
    for (const auto& child : node.Children()) {
        if (child->Kind() == kind)
            children.push_back(child.get());
    }
    return children;
}

} // namespace

int CRecordConversion::Run(const CCoreBaseInfo& itemRoot, DWORD recordVersion)
{
    std::vector<std::pair<LONG, const CCoreBaseInfo*>> steps;
    for (const CCoreBaseInfo* step : ChildrenOfKind(itemRoot, kStepKind)) {
        LONG version = 0;
        if (ReadAttr(*step, kVersionAttr, &version) && version >= 0 && static_cast<DWORD>(version) >= recordVersion)
            steps.emplace_back(version, step);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int taken = 0;
    for (const auto& [version, step] : steps) {
        if (RunStep(*step))
            ++taken;
    }
    return taken;
}

bool CRecordConversion::RunStep(const CCoreBaseInfo& step)
{
    upright_.reset();
    if (!AnyConditionHolds(step, true))
        return false;
    // Every rule is weighed against the record as it came to the step, so that
    // one rule's change does not make another rule hold.
    std::vector<const CCoreBaseInfo*> holding;
    for (const CCoreBaseInfo* rule : ChildrenOfKind(step, NodeKind::Recommend)) {
        if (AnyConditionHolds(*rule, true))
            holding.push_back(rule);
    }
    for (const CCoreBaseInfo* rule : holding) {
        for (const CCoreBaseInfo* entry : ChildrenOfKind(*rule, NodeKind::Element)) {
            LONG fid = 0;
            LONG eid = 0;
            if (ReadAttr(*entry, NodeAttr::Fid, &fid) && ReadAttr(*entry, NodeAttr::Eid, &eid))
                record_.Set(static_cast<DWORD>(fid), eid);
        }
    }
    return true;
}

// True when one of the node's Conditions holds; `noneHolds` when it has none.
bool CRecordConversion::AnyConditionHolds(const CCoreBaseInfo& node, bool noneHolds)
{
    const std::vector<const CCoreBaseInfo*> conditions = ChildrenOfKind(node, NodeKind::Condition);
    if (conditions.empty())
        return noneHolds;
    return std::any_of(conditions.begin(), conditions.end(),
                       [this](const CCoreBaseInfo* condition) { return ConditionHolds(*condition); });
}

bool CRecordConversion::ConditionHolds(const CCoreBaseInfo& condition)
{
    for (const auto& entry : condition.Children()) {
        if (!EntryHolds(*entry))
            return false;
    }
    const std::u16string layout = NamedAttribute(condition, kLayoutAttr);
    if (layout.empty())
        return true;
    if (layout == kLayoutUpright)
        return PageUpright();
    if (layout == kLayoutTurned)
        return !PageUpright();
    return false; // a frame this engine does not know
}

bool CRecordConversion::EntryHolds(const CCoreBaseInfo& entry) const
{
    if (entry.Kind() == kCapabilityKind) {
        LONG mask = 0;
        DWORD word = 0;
        return ReadAttr(entry, EngineAttr::Value, &mask) && record_.Capabilities(&word) &&
               (word & static_cast<DWORD>(mask)) == static_cast<DWORD>(mask);
    }
    LONG fid = 0;
    LONG held = 0;
    if (entry.Kind() != NodeKind::Element || !ReadAttr(entry, NodeAttr::Fid, &fid) ||
        !record_.Get(static_cast<DWORD>(fid), &held))
        return false;
    LONG eid = 0;
    if (!ReadAttr(entry, NodeAttr::Eid, &eid))
        return true;
    return (held == eid) != IsTrue(entry, NodeAttr::Inversion);
}

// The page is upright on its sheet when the record's layout is portrait by
// the engine's own rule, read from the record's sheet, orientation and pages
// per sheet instead of the current settings.
bool CRecordConversion::PageUpright()
{
    if (upright_)
        return *upright_;
    auto held = [this](DWORD fid, LONG fallback) {
        LONG value = 0;
        return record_.Get(fid, &value) ? value : fallback;
    };
    const DWORD paperFid = SheetPaperFunction(static_cast<DWORD>(held(kZoomFid, 0)));
    const CCoreBaseInfo* fallback = engine_.GetDefaultElementNode(paperFid);
    const auto paper = static_cast<DWORD>(held(paperFid, fallback ? AttrOr(*fallback, NodeAttr::Eid, 0) : 0));
    SIZE size{0, 0};
    if (paper == kUserDefinedPaperEid)
        size = SIZE{held(kUserWidthFid, 0), held(kUserLengthFid, 0)};
    else
        engine_.GetPaperDimensions(paperFid, paper, &size);
    upright_ = IsPortraitLayoutOn(IsPortraitSheet(size), static_cast<DWORD>(held(kOrientationFid, kPortrait)),
                                  TurnsPage(static_cast<DWORD>(held(kPagesPerSheetFid, 0))));
    return *upright_;
}

} // namespace UICore
