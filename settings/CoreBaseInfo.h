// One node of a printer's settings model: a kind from the configuration
// vocabulary, a typed content, a name, typed attribute items and owned
// children. Functions, elements and prohibition rules all derive from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UICore {

class ImageNodeBuilder;
struct ModelImageTables;

// Kind argument that addresses the node itself instead of a child.
constexpr SHORT kSelfKind = 1;

namespace ItemType {
constexpr SHORT Text = 0, Integer = 1, Double = 2, Keyword = 3;
} // namespace ItemType

namespace NodeKind {
constexpr SHORT Recommend = 10, Condition = 11, Value = 14, String = 15, Name = 16;
constexpr SHORT Function = 42, Element = 43, Prohibit = 44;
} // namespace NodeKind

namespace NodeAttr {
constexpr SHORT Fid = 10, Eid = 11, Mid = 14, Inversion = 18, UserDef = 19, Default = 20, Logical = 24;
constexpr SHORT Flag = 27, Min = 31, Max = 32, LangId = 82, LogicalCtrlVal = 100, DefaultCtrlVal = 103;
constexpr SHORT SkipProhibitCase = 120, SubMid = 134, SubMid2 = 193;
} // namespace NodeAttr

// Ids of the value keywords a `default` or `logical` attribute can hold.
namespace Keyword {
constexpr LONG False = 0, True = 1, TrueMili = 2, TrueInch = 3, TrueMrespPdlDep = 5, TrueMcolPdlDep = 6;
constexpr LONG TrueMsizPdlDep = 7, TrueMdlPdlDep = 8, TrueInbinDep = 9, TrueDupDefDep = 10;
constexpr LONG TrueWW = 11, TrueJP = 12, TrueQMR = 13;
} // namespace Keyword

// Element ids from here on are made by the user.
constexpr DWORD kFirstUserEid = 10000;
// Longest text a String child contributes to a comparison.
constexpr std::size_t kStringChildMax = 383;
constexpr std::size_t kLocalizedNameCapacity = 260;

struct CoreAttributeItem {
    SHORT id = 9;
    SHORT type = ItemType::Text;
    union {
        LONG intValue;
        double doubleValue;
    };
    std::u16string name;
    std::u16string text;
    CoreAttributeItem() : doubleValue(0.0) {}
};

class CCoreBaseInfo {
public:
    CCoreBaseInfo();
    virtual ~CCoreBaseInfo();
    CCoreBaseInfo(const CCoreBaseInfo&) = delete;
    CCoreBaseInfo& operator=(const CCoreBaseInfo&) = delete;

    void Construct();

    int GetAttribute(SHORT kind, SHORT attributeId, LONG* value) const;
    int GetAttributeDouble(SHORT kind, SHORT attributeId, double* value) const;
    int GetAttributePair(SHORT kind, SHORT id1, LONG* value1, SHORT id2, LONG* value2) const;
    int GetAttributeText(SHORT kind, SHORT attributeId, WCHAR* buffer, DWORD capacity, DWORD* length) const;

    int SetAttributeText(SHORT attributeId, const WCHAR* text);
    int SetAttributeInt(SHORT kind, SHORT attributeId, LONG value);
    int SetAttributeDouble(SHORT attributeId, double value);
    int SetAttributeBool(SHORT attributeId, LONG keywordId);
    int RemoveAttribute(SHORT attributeId);
    int AddAttributeItem(const WCHAR* name, const WCHAR* text);

    int GetIntValue(SHORT kind, LONG* value) const;
    int GetDoubleValue(SHORT kind, double* value) const;
    int GetText(SHORT kind, WCHAR* buffer, DWORD capacity) const;
    int SetText(SHORT kind, const WCHAR* text);
    int SetIntValue(SHORT kind, LONG value);
    int SetDoubleValue(SHORT kind, double value);
    int SetName(const WCHAR* text);

    int AddChild(CCoreBaseInfo* child);
    int RemoveChild(CCoreBaseInfo* child);
    void GetChildrenByKind(std::multimap<WORD, CCoreBaseInfo*>* out) const;
    bool GetRecommendChildren(std::vector<CCoreBaseInfo*>* out) const;
    int GetStringChildText(std::u16string* out) const;
    int GetLocalizedName(WCHAR* buffer, LONG languageId) const;
    int GetValueRangeDouble(double* minimum, double* maximum) const;
    CCoreBaseInfo* CopyFrom(const CCoreBaseInfo& source);

    bool IsDefaultElement(DWORD unitSelector, WCHAR region, DWORD e155, DWORD e132, DWORD e194) const;
    bool IsLogicallyExcluded(DWORD e155, DWORD e132, DWORD e154, DWORD paperMask) const;

    // The node of kind k: itself for kSelfKind, else its first child of kind k.
    const CCoreBaseInfo* Addressed(SHORT kind) const;
    CCoreBaseInfo* Addressed(SHORT kind);
    const CCoreBaseInfo* FirstChildOfKind(SHORT kind) const;

    SHORT Kind() const { return kind_; }
    void SetKind(SHORT kind)
    {
        EnsureFilled();
        kind_ = kind;
    }
    SHORT ContentType() const { return contentType_; }
    void SetContentType(SHORT type)
    {
        EnsureFilled();
        contentType_ = type;
    }
    const std::u16string& Name() const { return name_; }
    const std::u16string& TextContent() const
    {
        EnsureContent();
        return text_;
    }
    const std::vector<CoreAttributeItem>& Items() const
    {
        EnsureAttributes();
        return items_;
    }
    DWORD ItemCapacity() const
    {
        EnsureAttributes();
        return blocks_ * kItemBlock;
    }
    const std::list<std::unique_ptr<CCoreBaseInfo>>& Children() const
    {
        EnsureContent();
        return children_;
    }

protected:
    static constexpr DWORD kItemBlock = 5;

private:
    friend class ImageNodeBuilder;

    // A node built from a compiled image may be filled on first use: it then
    // keeps the image and its record, and its attributes, and its content and
    // children, are read from the record the first time anything reads or
    // changes them, exactly as they would have been at build time.
    static constexpr uint8_t kPendingAttributes = 1, kPendingContent = 2;
    void EnsureAttributes() const
    {
        if (pending_.load(std::memory_order_acquire) & kPendingAttributes)
            FillPending(kPendingAttributes);
    }
    void EnsureContent() const
    {
        if (pending_.load(std::memory_order_acquire) & kPendingContent)
            FillPending(kPendingContent);
    }
    void EnsureFilled() const
    {
        if (pending_.load(std::memory_order_acquire) != 0)
            FillPending(kPendingAttributes | kPendingContent);
    }
    void FillPending(uint8_t stages) const;
    // Forgets the record a node would be filled from (its fields are being replaced).
    void DropPending();

    const CoreAttributeItem* FindItem(SHORT attributeId) const;
    CoreAttributeItem* FindItem(SHORT attributeId);
    CoreAttributeItem* AppendItem();
    // The item a typed setter writes: the existing one of that id when it has
    // the type, a new one when the id is missing; null otherwise.
    CoreAttributeItem* TypedItemForWrite(SHORT attributeId, SHORT type);
    int SetTypedItem(SHORT attributeId, SHORT type, const CoreAttributeItem& value);
    CCoreBaseInfo* ChildForWrite(SHORT kind);
    void ConvertContent();

    std::vector<CoreAttributeItem> items_;
    DWORD blocks_ = 0;
    std::list<std::unique_ptr<CCoreBaseInfo>> children_;
    std::u16string text_;
    LONG intContent_ = 0;
    double doubleContent_ = 0.0;
    std::u16string name_;
    SHORT kind_ = -1;
    SHORT contentType_ = 0;
    // The image a pending node is filled from; released once it is filled.
    std::shared_ptr<const ModelImageTables> image_;
    DWORD imageOptions_ = 0;
    WORD imageRecord_ = 0;
    bool imageAttributesFailed_ = false;
    mutable std::atomic<uint8_t> pending_{0};
};

// The node's `eid`; 0 when it has none (or no node).
DWORD GetNodeEid(const CCoreBaseInfo* node);
bool IsUserDefinedNode(const CCoreBaseInfo* node);

// The lane test of the default and exclusion criteria: one byte of a control
// value against the current value of function 132.
bool LaneMatches(BYTE lane, DWORD e132);

} // namespace UICore
