/*
 * Reads texts, attribute lists and values out of image tables, testing indices and sizes before
 * they are used. ModelImageTables passes its strings to ImageString and ImageText, which take
 * plain pointers so that tables held elsewhere get the same tests. ImageTreeIsSound instead checks
 * the links of a whole node table in one pass. Record pointers handed out lead into the tables and
 * are valid no longer than these.
 */
#include "settings/ModelImageTables.h"

#include <cstring>

#include "platform/xml/XmlDocument.h"

namespace UICore {

bool ImageString(const SModelImageString* strings, uint32_t stringCount, uint32_t dataSize, uint32_t index,
                 const SModelImageString** record)
{
    if (strings == nullptr || index >= stringCount)
        return false;
    const SModelImageString& s = strings[index];
    // Added in 64 bits: offset 0xFFFFFFFF with slotSize 2 would wrap to 1 in 32 bits and could
    // pass the test.
    uint64_t end = static_cast<uint64_t>(s.offset) + s.slotSize;
    if (end > dataSize || static_cast<uint64_t>(s.length) * 2 > s.slotSize)
        return false;
    *record = &s;
    return true;
}

bool ImageText(const SModelImageString* strings, uint32_t stringCount, const uint8_t* data, uint32_t dataSize,
               uint32_t index, std::u16string* text)
{
    const SModelImageString* s = nullptr;
    // An empty text is valid without a data block. On false *text is untouched.
    if (!ImageString(strings, stringCount, dataSize, index, &s) || (s->length > 0 && data == nullptr))
        return false;
    text->resize(s->length);
    // memcpy lets a slot start at an odd offset.
    if (s->length > 0)
        std::memcpy(text->data(), data + s->offset, static_cast<std::size_t>(s->length) * 2);
    // A text ends at its first zero character, as a reader of the slot sees it.
    std::size_t zero = text->find(u'\0');
    if (zero != std::u16string::npos)
        text->resize(zero);
    return true;
}

const SModelImageString* ModelImageTables::String(uint32_t index) const
{
    const SModelImageString* record = nullptr;
    return ImageString(strings.data(), static_cast<uint32_t>(strings.size()), static_cast<uint32_t>(data.size()), index,
                       &record)
               ? record
               : nullptr;
}

bool ModelImageTables::Text(uint32_t index, std::u16string* text) const
{
    return ImageText(strings.data(), static_cast<uint32_t>(strings.size()), data.data(),
                     static_cast<uint32_t>(data.size()), index, text);
}

ModelImageAttrSpan ModelImageTables::AttributeList(uint32_t nodeIndex) const
{
    const SModelImageNode* n = Node(nodeIndex);
    if (!n || n->attrList == ModelImageFormat::kNone)
        return {};
    // The count record counts itself: attrList 20 with second 4 means three attributes at 21 to
    // 23, and the table needs at least 24 records. A second of 0 is refused because taking 1 from
    // it would wrap to a huge count.
    const SModelImageAttr* count = Attr(n->attrList);
    if (!count || count->type != ModelImageFormat::kAttrCount || count->second == 0 ||
        static_cast<uint32_t>(n->attrList) + count->second > attrs.size())
        return {};
    return {count + 1, static_cast<uint32_t>(count->second - 1)};
}

const SModelImageAttr* ModelImageTables::ValueRecord(uint32_t index, uint16_t type) const
{
    const SModelImageNode* n = Node(index);
    if (!n || !IsElementRecord(*n) || n->firstChild == ModelImageFormat::kNone)
        return nullptr;
    const SModelImageNode* text = Node(n->firstChild);
    if (!text || text->kind != ModelImageFormat::kNodeText || text->attrList == ModelImageFormat::kNone)
        return nullptr;
    // A text node's attrList leads straight to its value record, with no count record before it.
    const SModelImageAttr* value = Attr(text->attrList);
    return value && value->type == type ? value : nullptr;
}

} // namespace UICore

namespace UICore {

bool ImageTreeIsSound(const SModelImageNode* nodes, uint32_t nodeCount)
{
    // Children follow their parent, so a parent's depth is known before its
    // children are reached. Every claimed child gets a depth of at least 1,
    // so a depth above 0 also marks a node already claimed by a parent; the
    // root is never a child, as no child comes before its parent.
    std::vector<uint16_t> depth(nodeCount, 0);
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const SModelImageNode& n = nodes[i];
        if (n.childCount == 0)
            continue;
        // A node at the limit may still be a leaf; it is refused when it has children.
        if (depth[i] >= zq::xml::kMaxElementDepth)
            return false;
        if (n.firstChild == ModelImageFormat::kNone || n.firstChild <= i ||
            static_cast<uint32_t>(n.firstChild) + n.childCount > nodeCount)
            return false;
        const uint16_t childDepth = static_cast<uint16_t>(depth[i] + 1);
        const uint32_t end = static_cast<uint32_t>(n.firstChild) + n.childCount;
        for (uint32_t c = n.firstChild; c < end; ++c) {
            // If node 0 claims 1 to 3 and node 1 claims 3 and 4, depth[3] is already 1 when node 1
            // gets there.
            if (depth[c] != 0)
                return false;
            depth[c] = childDepth;
        }
    }
    return true;
}

} // namespace UICore
