// The tables of one compiled image as read or built, with checked access:
// every index and every string slot is tested against its table before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/ModelImageFormat.h"

namespace UICore {

// The attribute records of an element's list, its count record left out.
struct ModelImageAttrSpan {
    const SModelImageAttr* first = nullptr;
    uint32_t count = 0;
};

struct ModelImageTables {
    std::vector<SModelImageNode> nodes;
    std::vector<SModelImageAttr> attrs;
    std::vector<SModelImageString> strings;
    std::vector<uint8_t> data;

    const SModelImageNode* Node(uint32_t index) const { return index < nodes.size() ? &nodes[index] : nullptr; }
    const SModelImageAttr* Attr(uint32_t index) const { return index < attrs.size() ? &attrs[index] : nullptr; }
    // The string record when its slot lies inside the data block.
    const SModelImageString* String(uint32_t index) const;
    // The text of a string record, read by its stored length and never beyond
    // its slot; false when the record or its slot is not valid.
    bool Text(uint32_t index, std::u16string* text) const;
    // Empty when the element has no list or its list runs past the table.
    ModelImageAttrSpan AttributeList(uint32_t nodeIndex) const;
    // The value record of an element's text child, when it has that type.
    const SModelImageAttr* ValueRecord(uint32_t index, uint16_t type) const;
};

// A vocabulary element record, with or without attributes.
inline bool IsElementRecord(const SModelImageNode& node)
{
    return node.kind == ModelImageFormat::kNodeElement || node.kind == ModelImageFormat::kNodeElementWithAttributes;
}

// A vocabulary element record whose first child lies inside a table of
// nodeCount records.
inline bool HasChildBlock(const SModelImageNode& node, std::size_t nodeCount)
{
    return IsElementRecord(node) && node.firstChild != ModelImageFormat::kNone && node.firstChild < nodeCount;
}

// The same checks over borrowed tables.
bool ImageString(const SModelImageString* strings, uint32_t stringCount, uint32_t dataSize, uint32_t index,
                 const SModelImageString** record);
bool ImageText(const SModelImageString* strings, uint32_t stringCount, const uint8_t* data, uint32_t dataSize,
               uint32_t index, std::u16string* text);

} // namespace UICore

namespace UICore {

// The tree of a node table is sound: children follow their parent (so there
// is no cycle), every child block lies inside the table, no node is the child
// of two parents, and elements nest no deeper than a loaded document may.
bool ImageTreeIsSound(const SModelImageNode* nodes, uint32_t nodeCount);

} // namespace UICore
