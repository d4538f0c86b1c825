#include "settings/EngineNodeUtil.h"

#include "settings/UICore.h"

namespace UICore {

std::unique_ptr<CCoreItemInfo> NewRunTimeNode(SHORT kind, const WCHAR* name)
{
    auto node = std::make_unique<CCoreItemInfo>();
    node->SetKind(kind);
    node->SetContentType(0);
    node->SetName(name);
    return node;
}

DWORD CurrentEidOr(CUICore& engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

bool ReadAttr(const CCoreBaseInfo& node, SHORT attributeId, LONG* value)
{
    return node.GetAttribute(kSelfKind, attributeId, value) != 0;
}

LONG AttrOr(const CCoreBaseInfo& node, SHORT attributeId, LONG fallback)
{
    LONG value = 0;
    return ReadAttr(node, attributeId, &value) ? value : fallback;
}

} // namespace UICore
