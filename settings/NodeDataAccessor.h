// The address of one node of the settings model. Every caller builds it by
// value to name a function, an element, an item or a recommendation entry.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UICore {

namespace AccessorKind {
constexpr WORD None = 0, Function = 1, Element = 2, UIItem = 4, LogItem = 5, RecommendEntry = 6;
} // namespace AccessorKind

// The value type of an accessor that names no function value.
constexpr WORD kNoValueType = 0xFFFF;
// An id slot the address does not use.
constexpr DWORD kUnusedId = 0xFFFFFFFF;
// An item id that stands for the first item of its kind.
constexpr DWORD kFirstItemId = 0xFFFFFFFF;

class CNodeDataAccessor {
public:
    CNodeDataAccessor() = default;
    CNodeDataAccessor(WORD kind, WORD valueType, DWORD id1, DWORD id2, DWORD id3, DWORD id4)
        : kind(kind), valueType(valueType), id1(id1), id2(id2), id3(id3), id4(id4)
    {
    }
    virtual ~CNodeDataAccessor() = default;
    CNodeDataAccessor(const CNodeDataAccessor&) = default;
    CNodeDataAccessor& operator=(const CNodeDataAccessor&) = default;

    static CNodeDataAccessor Function(DWORD functionId, WORD valueType = kNoValueType)
    {
        return {AccessorKind::Function, valueType, functionId, 0, kUnusedId, kUnusedId};
    }
    static CNodeDataAccessor Element(DWORD functionId, DWORD eid)
    {
        return {AccessorKind::Element, kNoValueType, functionId, eid, kUnusedId, kUnusedId};
    }
    static CNodeDataAccessor UIItem(DWORD itemKind, DWORD iid = kFirstItemId)
    {
        return {AccessorKind::UIItem, kNoValueType, itemKind, iid, kUnusedId, kUnusedId};
    }
    static CNodeDataAccessor LogItem(DWORD itemKind, DWORD iid = kFirstItemId)
    {
        return {AccessorKind::LogItem, kNoValueType, itemKind, iid, kUnusedId, kUnusedId};
    }
    // An entry naming (functionId, eidOrValue) in the recommendations of the
    // element (ownerFunctionId, ownerEid).
    static CNodeDataAccessor RecommendEntry(DWORD functionId, DWORD eidOrValue, DWORD ownerFunctionId, DWORD ownerEid)
    {
        return {AccessorKind::RecommendEntry, kNoValueType, functionId, eidOrValue, ownerFunctionId, ownerEid};
    }

    bool operator==(const CNodeDataAccessor& other) const
    {
        return kind == other.kind && valueType == other.valueType && id1 == other.id1 && id2 == other.id2 &&
               id3 == other.id3 && id4 == other.id4;
    }

    WORD kind = AccessorKind::None;
    WORD valueType = kNoValueType;
    DWORD id1 = 0;
    DWORD id2 = 0;
    DWORD id3 = 0;
    DWORD id4 = 0;
};

using AccessorList = std::vector<CNodeDataAccessor>;

} // namespace UICore
