/*
 * Builds, reads and compares the nodes that the engine's settings operations share. The attribute
 * readers rest on ReadAttr, which turns the node's integer result into a bool, and the text
 * helpers end in NormalizeLineBreaks, which works within a fixed buffer. SameNodeContent walks two
 * trees side by side and stops at the first difference.
 */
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
    // Takes the value when the caller wants only presence, so that ReadAttr is never handed a null
    // pointer.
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
    // Built apart from the buffer, because the text can grow and writing in place would overwrite
    // characters not yet read.
    std::u16string out;
    WCHAR previous = 0;
    for (DWORD i = 0; i < capacity && buffer[i] != 0; ++i) {
        // A feed already preceded by a carriage return stays as it is; one at the very start gets
        // its return, as previous begins at 0.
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
    // With maxChars 3, "a", LF, "b" fills a buffer of 4; normalising makes it four characters, and
    // the copy back keeps "a", CR, LF.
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

bool SameNodeContent(const CCoreBaseInfo& a, const CCoreBaseInfo& b)
{
    if (a.Kind() != b.Kind() || a.ContentType() != b.ContentType() || a.Name() != b.Name() ||
        a.TextContent() != b.TextContent())
        return false;
    LONG numberA = 0, numberB = 0;
    // The results are compared as well as the numbers, so a node without a number differs from one
    // that holds 0.
    if (a.GetIntValue(kSelfKind, &numberA) != b.GetIntValue(kSelfKind, &numberB) || numberA != numberB)
        return false;
    double realA = 0, realB = 0;
    if (a.GetDoubleValue(kSelfKind, &realA) != b.GetDoubleValue(kSelfKind, &realB) || realA != realB)
        return false;
    const auto& itemsA = a.Items();
    const auto& itemsB = b.Items();
    if (itemsA.size() != itemsB.size())
        return false;
    // Attributes, like the children below, are compared by position: the same ones in another
    // order count as different.
    for (std::size_t i = 0; i < itemsA.size(); ++i) {
        const CoreAttributeItem& x = itemsA[i];
        const CoreAttributeItem& y = itemsB[i];
        if (x.id != y.id || x.type != y.type || x.name != y.name || x.text != y.text)
            return false;
        // Text was compared above, so a Text item's intValue is left out of the decision.
        if (x.type == ItemType::Double ? x.doubleValue != y.doubleValue
                                       : x.type != ItemType::Text && x.intValue != y.intValue)
            return false;
    }
    const auto& childrenA = a.Children();
    const auto& childrenB = b.Children();
    if (childrenA.size() != childrenB.size())
        return false;
    for (auto x = childrenA.begin(), y = childrenB.begin(); x != childrenA.end(); ++x, ++y) {
        // When either child is null the pointers themselves are compared, which makes two nulls
        // equal and keeps the recursion from following one.
        if (!*x || !*y ? *x != *y : !SameNodeContent(**x, **y))
            return false;
    }
    return true;
}

} // namespace UICore
