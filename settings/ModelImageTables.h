// The tables of one compiled image as read or built, with checked access:
// every index and every string slot is tested against its table before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/ModelImageFormat.h"

namespace UICore {

// The attribute records of an element's list, its count record left out.
struct ModelImageAttrSpan {
    const SModelImageAttr* first = nullptr;
    uint32_t count = 0;
};

// An allocator whose plain resize leaves new records uninitialised: a table
// read from an image is copied over whole right after it is sized, and zeroing
// it first would cost as much as the copy. A resize given a value still
// copies that value.
template <typename T>
struct UninitialisedRecords : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedRecords<U>;
    };
    UninitialisedRecords() = default;
    template <typename U>
    UninitialisedRecords(const UninitialisedRecords<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using ImageTable = std::vector<T, UninitialisedRecords<T>>;

struct ModelImageTables {
    ImageTable<SModelImageNode> nodes;
    ImageTable<SModelImageAttr> attrs;
    ImageTable<SModelImageString> strings;
    ImageTable<uint8_t> data;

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
