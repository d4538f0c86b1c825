#include "settings/ElementRecordView.h"

#include <memory>
#include <string>
#include <vector>

#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"

namespace UICore {

CElementRecordView::CElementRecordView(CUICore& engine, CCoreBaseInfo& element) : engine_(engine)
{
    std::vector<CCoreBaseInfo*> recommends;
    if (element.GetRecommendChildren(&recommends))
        recommend_ = recommends.front();
}

CCoreBaseInfo* CElementRecordView::Entry(DWORD functionId) const
{
    if (!recommend_)
        return nullptr;
    for (const auto& child : recommend_->Children()) {
        LONG fid = 0;
        if (child->Kind() == NodeKind::Element && ReadAttr(*child, NodeAttr::Fid, &fid) &&
            static_cast<DWORD>(fid) == functionId)
            return child.get();
    }
    return nullptr;
}

// A preset read from a compiled image holds entries without a name: an entry
// added is named as those beside it, so that a save that compares the preset
// as converted at its load with the preset as stored finds no change.
std::u16string CElementRecordView::EntryName() const
{
    for (const auto& child : recommend_->Children()) {
        if (child->Kind() == NodeKind::Element)
            return child->Name();
    }
    return u"E";
}

bool CElementRecordView::IsInteger(DWORD functionId) const
{
    return engine_.GetFunctionType(functionId) == FunctionValueType::Integer;
}

bool CElementRecordView::Get(DWORD functionId, LONG* value) const
{
    const CCoreBaseInfo* entry = Entry(functionId);
    if (!entry || !value)
        return false;
    if (IsInteger(functionId))
        return entry->GetIntValue(NodeKind::Value, value) != 0;
    return ReadAttr(*entry, NodeAttr::Eid, value);
}

void CElementRecordView::Set(DWORD functionId, LONG value)
{
    if (!recommend_)
        return;
    CCoreBaseInfo* entry = Entry(functionId);
    if (!entry) {
        auto created = NewRunTimeNode(NodeKind::Element, EntryName().c_str());
        entry = created.get();
        entry->SetAttributeInt(kSelfKind, NodeAttr::Fid, static_cast<LONG>(functionId));
        entry->SetAttributeInt(kSelfKind, NodeAttr::Eid, IsInteger(functionId) ? 0 : value);
        recommend_->AddChild(created.release());
    }
    if (IsInteger(functionId))
        entry->SetIntValue(NodeKind::Value, value);
    else
        entry->SetAttributeInt(kSelfKind, NodeAttr::Eid, value);
}

} // namespace UICore
