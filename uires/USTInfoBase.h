// One node of the UI style template, held as a deep copy, with its attribute
// and condition-list reads.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "platform/WinTypes.h"
#include "settings/CoreBaseInfo.h"
#include "uires/USTCondition.h"

namespace UIRes {

class CUSTInfoBase {
public:
    CUSTInfoBase() = default;
    virtual ~CUSTInfoBase();
    CUSTInfoBase(const CUSTInfoBase&) = delete;
    CUSTInfoBase& operator=(const CUSTInfoBase&) = delete;

    // Replaces the held copy by a copy of the node; 1. When the copy cannot
    // be made the record holds nothing and every read fails.
    int SetNode(const UICore::CCoreBaseInfo& node);
    // Non-zero when the node has the integer attribute; out is left as the
    // caller preset it otherwise.
    int GetAttribute(SHORT attributeId, DWORD* out) const;
    // The low 16 bits of `did` (resource ids are 16-bit); the attribute
    // read's result.
    int GetDialogID(WORD* out) const;
    // The list built from the first child of that kind; 0 (out untouched)
    // without such a child.
    int GetConditionList(SHORT kind, USTConditionList* out) const;
    // 1, or 0 with out emptied when the list is malformed.
    int BuildConditionList(const UICore::CCoreBaseInfo& conditionNode, USTConditionList* out) const;

    const UICore::CCoreBaseInfo* Node() const { return node_.get(); }

private:
    std::unique_ptr<UICore::CCoreBaseInfo> node_;
};

// Appends a new record bound to the node; a record that cannot be made is
// left out.
template <typename Record>
void AppendRecord(std::vector<std::unique_ptr<Record>>* list, const UICore::CCoreBaseInfo& node)
{
    try {
        auto record = std::make_unique<Record>();
        record->SetNode(node);
        list->push_back(std::move(record));
    } catch (const std::bad_alloc&) {
    }
}

// Appends a record per child of the node of that kind, in child order.
template <typename Record>
void AppendChildRecords(const UICore::CCoreBaseInfo* node, SHORT kind, std::vector<std::unique_ptr<Record>>* list)
{
    if (!node)
        return;
    for (const auto& child : node->Children()) {
        if (child->Kind() == kind)
            AppendRecord(list, *child);
    }
}

} // namespace UIRes
