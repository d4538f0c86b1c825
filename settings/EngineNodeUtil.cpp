#include "settings/EngineNodeUtil.h"

#include <algorithm>

#include "platform/WideString.h"

namespace UICore {

std::unique_ptr<CCoreItemInfo> NewRunTimeNode(SHORT kind, const WCHAR* name)
{
    auto node = std::make_unique<CCoreItemInfo>();
    node->SetKind(kind);
    node->SetContentType(0);
    node->SetName(name);
    return node;
}

bool ReadAttr(const CCoreBaseInfo& node, SHORT attributeId, LONG* value)
{
    return node.GetAttribute(kSelfKind, attributeId, value) != 0;
}

bool HasAttribute(const CCoreBaseInfo* node, SHORT attributeId, LONG* value)
{
    LONG ignored = 0;
    return node && ReadAttr(*node, attributeId, value ? value : &ignored);
}

LONG AttrOr(const CCoreBaseInfo& node, SHORT attributeId, LONG fallback)
{
    LONG value = 0;
    return ReadAttr(node, attributeId, &value) ? value : fallback;
}

int NormalizeLineBreaks(WCHAR* buffer, DWORD capacity)
{
    if (!buffer || buffer[0] == 0 || capacity == 0)
        return -1;
    std::u16string out;
    WCHAR previous = 0;
    for (DWORD i = 0; i < capacity && buffer[i] != 0; ++i) {
        if (buffer[i] == u'\n' && previous != u'\r')
            out.push_back(u'\r');
        out.push_back(buffer[i]);
        previous = buffer[i];
    }
    zq::WideCopyBounded(buffer, capacity, out);
    return 1;
}

std::u16string NormalizedText(const std::u16string& text, DWORD maxChars)
{
    // The buffer is sized by the text (normalising at most doubles it), not
    // by a maximum the model may set as high as it likes.
    const std::size_t capacity = std::min<std::size_t>(maxChars, text.size() * 2) + 1;
    std::u16string buffer = text.substr(0, maxChars);
    buffer.resize(capacity, u'\0');
    NormalizeLineBreaks(buffer.data(), static_cast<DWORD>(capacity));
    return std::u16string(buffer.c_str());
}

std::u16string NormalizedStringChild(const CCoreBaseInfo& node, DWORD maxChars)
{
    const CCoreBaseInfo* child = node.FirstChildOfKind(NodeKind::String);
    return child ? NormalizedText(child->TextContent(), maxChars) : std::u16string();
}

bool SameGroup(const CCoreBaseInfo* a, const CCoreBaseInfo* b)
{
    LONG groupA = 0;
    LONG groupB = 0;
    return HasAttribute(a, EngineAttr::GroupId, &groupA) && HasAttribute(b, EngineAttr::GroupId, &groupB) &&
           groupA == groupB;
}

} // namespace UICore
