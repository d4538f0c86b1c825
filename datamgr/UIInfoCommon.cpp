/*
 * Takes a snapshot of the model's UI items from a bound settings engine, so that later queries are
 * answered from members without the engine. Binding stores the engine pointer, loading fills the
 * members, and only the combined bind-and-load path sets the loaded mark that the readiness check
 * needs. Items the model lacks leave zero or empty values and do not fail the load.
 */
#include "datamgr/UIInfoCommon.h"

#include "datamgr/SummaryItems.h"
#include "settings/UICore.h"

namespace DataMgr {

namespace {

using UICore::CNodeDataAccessor;

// Enable is tested before Show, so an entry with both at 0 is Disabled, not Hidden. An attribute
// that cannot be read restricts nothing: an entry with neither is ShownAndEnabled.
DWORD SubFunctionStateOf(UICore::CUICore& engine, const CNodeDataAccessor& entry)
{
    DWORD value = 0;
    if (ReadItemAttribute(engine, entry, SummaryAttr::Enable, &value) && value == 0) {
        return SubFunctionState::Disabled;
    }
    if (ReadItemAttribute(engine, entry, SummaryAttr::Show, &value) && value == 0) {
        return SubFunctionState::Hidden;
    }
    return SubFunctionState::ShownAndEnabled;
}

// A text item; present only when it is not empty.
int ReadNonEmptyText(UICore::CUICore& engine, DWORD kind, std::u16string* text)
{
    text->clear();
    return ReadItemText(engine, CNodeDataAccessor::UIItem(kind), kSummaryTextChars, text) && !text->empty() ? 1 : 0;
}

} // namespace

// A null engine is refused and leaves an earlier binding in place.
int CUIInfoCommon::Bind(UICore::CUICore* engine)
{
    if (engine == nullptr) {
        return 0;
    }
    engine_ = engine;
    return 1;
}

int CUIInfoCommon::BindAndLoad(UICore::CUICore* engine) { return Bind(engine); }

// Load is virtual, so a derived class's override runs here; its result is reduced to 0 or 1.
int CUIInfoCommon::BindThenLoad(UICore::CUICore* engine)
{
    if (Bind(engine) == 0) {
        return 0;
    }
    loaded_ = Load() != 0 ? 1 : 0;
    return loaded_;
}

// Stays 0 after a plain Bind or a direct call of Load, since neither sets loaded_.
int CUIInfoCommon::IsReady(const void* pointer) const { return pointer != nullptr && loaded_ != 0 ? 1 : 0; }

int CUIInfoCommon::Load()
{
    if (engine_ == nullptr) {
        return 0;
    }
    namespace Item = SummaryItem;
    // Reset before the read, so that a repeated load does not keep the previous value when the
    // item is missing.
    installDMFields_ = 0;
    ReadItemAttribute(*engine_, CNodeDataAccessor::UIItem(Item::InstallDMFields), SummaryAttr::Value,
                      &installDMFields_);
    ReadSubFunctions();
    hasCfgxApiVersion_ = ReadNonEmptyText(*engine_, Item::CfgXAPIVerString, &cfgxApiVersion_);
    customDriverInfo_ = 0;
    ReadItemAttribute(*engine_, CNodeDataAccessor::UIItem(Item::CustomDriverInfo), SummaryAttr::Value,
                      &customDriverInfo_);
    hasCustomModelName_ = ReadNonEmptyText(*engine_, Item::CustomModelName, &customModelName_);
    return 1;
}

void CUIInfoCommon::ReadSubFunctions()
{
    states_.clear();
    flags_.clear();
    UICore::AccessorList entries;
    if (engine_->GetUIInfoItemList(SummaryItem::DrvSubFunction, &entries) != S_OK) {
        return;
    }
    for (const CNodeDataAccessor& entry : entries) {
        DWORD flag = 0;
        ReadItemAttribute(*engine_, entry, SummaryAttr::Flag, &flag);
        // emplace keeps the first entry of a repeated id, in both maps alike, so state and flag
        // come from the same entry.
        states_.emplace(entry.id2, SubFunctionStateOf(*engine_, entry));
        flags_.emplace(entry.id2, flag);
    }
}

bool CUIInfoCommon::GetSubFunctionState(DWORD itemId, DWORD* state) const
{
    const auto found = states_.find(itemId);
    if (found == states_.end() || state == nullptr) {
        return false;
    }
    *state = found->second;
    return true;
}

bool CUIInfoCommon::GetSubFunctionFlag(DWORD itemId, DWORD* flag) const
{
    const auto found = flags_.find(itemId);
    if (found == flags_.end() || flag == nullptr) {
        return false;
    }
    *flag = found->second;
    return true;
}

} // namespace DataMgr
