#include "settings/ElementRecordView.h"

#include <memory>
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
        auto created = NewRunTimeNode(NodeKind::Element, u"E");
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
