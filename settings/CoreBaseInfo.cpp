/*
 * Holds one node of a configuration tree: attribute items, typed content, text and owned children,
 * addressed by numeric kind and id. Attributes and content may still be pending in an image; the
 * Ensure calls have a stage filled before its fields are used, so that a write lands on top of the
 * image's data. Calls that take a kind work on the node itself for kSelfKind and otherwise on its
 * first child of that kind. Getters and setters return 1 on success and 0 otherwise.
 * IsDefaultElement and IsLogicallyExcluded build on the getters and test control masks stored as
 * attributes.
 */
#include "settings/CoreBaseInfo.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/WideString.h"
#include "settings/ConfigVocabulary.h"
#include "settings/ImageNodeBuilder.h"
#include "settings/ValueContent.h"

namespace UICore {

namespace {

// Base 0 lets the prefix choose the radix: "0x1F" gives 31, "010" gives 8. Parsing stops at the
// first character that does not fit, and text without digits gives 0. Going through 64 bits lets
// "0xFFFFFFFF" arrive as -1 instead of being clamped.
LONG ParseIntegerLiteral(const std::u16string& text)
{
    const std::string narrow = zq::WideToUtf8(text);
    return static_cast<LONG>(std::strtoll(narrow.c_str(), nullptr, 0));
}

LONG ItemIntegerValue(const CoreAttributeItem& item)
{
    switch (item.type) {
    case ItemType::Integer:
    case ItemType::Keyword: return item.intValue;
    case ItemType::Double: {
        // The low 32 bits of the shared place, as a reader of the raw value sees them.
        uint64_t bits = 0;
        static_assert(sizeof(bits) == sizeof(item.doubleValue));
        std::memcpy(&bits, &item.doubleValue, sizeof(bits));
        return static_cast<LONG>(static_cast<uint32_t>(bits));
    }
    // A text item has no number, so GetAttribute reports 0 for it and still succeeds.
    default: return 0;
    }
}

// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool BitSet(DWORD value, DWORD bit) { return bit < 32 && (value >> bit) & 1u; }

bool UsesHighLane(DWORD e132) { return (e132 & 0x8) != 0 || e132 == 17 || (e132 & 0x20) != 0; }

} // namespace

// Each lane bit admits one condition on e132, some an exact value and some a single bit. Lane
// 0x82, for example, matches e132 0 through bit 0x80, and 8 or 9 through bit 0x02, but not 4.
bool LaneMatches(BYTE lane, DWORD e132)
{
    return ((lane & 0x01) && e132 == 4) || ((lane & 0x02) && (e132 & 0x8)) || (e132 == 16 && (lane & 0x04)) ||
           (e132 == 17 && (lane & 0x08)) || ((lane & 0x10) && (e132 & 0x20)) || (e132 == 0 && (lane & 0x80));
}

CCoreBaseInfo::CCoreBaseInfo() = default;
CCoreBaseInfo::~CCoreBaseInfo() = default;

namespace {

// Filling is rare (once per stage of a node) and quick; one lock for all
// nodes keeps readers on other threads from seeing half-filled fields.
std::mutex& FillLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// Fills the requested stages that are still pending. The lock is a plain std::mutex, so code
// running under it must not enter FillPending again on the same thread.
void CCoreBaseInfo::FillPending(uint8_t stages) const
{
    std::lock_guard<std::mutex> guard(FillLock());
    auto& self = const_cast<CCoreBaseInfo&>(*this);
    // Read again under the lock, since another thread may have filled the stage while this one
    // waited. The mutex already orders the access, so a relaxed load is enough.
    uint8_t pending = pending_.load(std::memory_order_relaxed);
    // The content is read only after the attributes, and not at all when they failed.
    if ((stages & kPendingContent) && (pending & kPendingContent))
        stages |= kPendingAttributes;
    if ((stages & kPendingAttributes) && (pending & kPendingAttributes)) {
        self.imageAttributesFailed_ = !ImageNodeBuilder::FillAttributes(self);
        pending &= static_cast<uint8_t>(~kPendingAttributes);
        // The bit is cleared only after the fields are written; the release order makes them
        // visible to a reader that sees the cleared bit through an acquire load.
        pending_.store(pending, std::memory_order_release);
    }
    if ((stages & kPendingContent) && (pending & kPendingContent)) {
        if (!self.imageAttributesFailed_)
            ImageNodeBuilder::FillContent(self);
        // Cleared even when the attributes failed and the content was skipped, so a bad image is
        // not tried again at each access.
        pending &= static_cast<uint8_t>(~kPendingContent);
        pending_.store(pending, std::memory_order_release);
    }
    // The image is needed until both stages are done, then this node gives up its hold on it.
    if (pending == 0)
        self.image_.reset();
}

// Makes the current fields count as complete, so no later fill can overwrite them. It takes no
// lock, so no other thread may be using the node.
void CCoreBaseInfo::DropPending()
{
    pending_.store(0, std::memory_order_relaxed);
    image_.reset();
    imageAttributesFailed_ = false;
}

void CCoreBaseInfo::Construct()
{
    DropPending();
    items_.clear();
    items_.shrink_to_fit();
    // Must go back to 0 together with the released storage, because AppendItem decides from
    // blocks_ when to reserve.
    blocks_ = 0;
    children_.clear();
    text_.clear();
    name_.clear();
    intContent_ = 0;
    doubleContent_ = 0.0;
    kind_ = -1;
    contentType_ = 0;
}

// Children arrive with the content stage, hence the fill before the search. When several children
// share the kind, the first in list order wins.
const CCoreBaseInfo* CCoreBaseInfo::FirstChildOfKind(SHORT kind) const
{
    EnsureContent();
    for (const auto& child : children_) {
        if (child->kind_ == kind)
            return child.get();
    }
    return nullptr;
}

const CCoreBaseInfo* CCoreBaseInfo::Addressed(SHORT kind) const
{
    return kind == kSelfKind ? this : FirstChildOfKind(kind);
}

CCoreBaseInfo* CCoreBaseInfo::Addressed(SHORT kind)
{
    return const_cast<CCoreBaseInfo*>(static_cast<const CCoreBaseInfo*>(this)->Addressed(kind));
}

// Returns the first item with the id. The pointer leads into the items_ vector, so adding or
// removing items can invalidate it.
const CoreAttributeItem* CCoreBaseInfo::FindItem(SHORT attributeId) const
{
    EnsureAttributes();
    for (const auto& item : items_) {
        if (item.id == attributeId)
            return &item;
    }
    return nullptr;
}

CoreAttributeItem* CCoreBaseInfo::FindItem(SHORT attributeId)
{
    return const_cast<CoreAttributeItem*>(static_cast<const CCoreBaseInfo*>(this)->FindItem(attributeId));
}

int CCoreBaseInfo::GetAttribute(SHORT kind, SHORT attributeId, LONG* value) const
{
    const CCoreBaseInfo* node = Addressed(kind);
    const CoreAttributeItem* item = node ? node->FindItem(attributeId) : nullptr;
    if (!item || !value)
        return 0;
    *value = ItemIntegerValue(*item);
    return 1;
}

// A text item reads as 0.0 and still returns 1; the result is 0 only for a missing node, a missing
// item or a null output.
int CCoreBaseInfo::GetAttributeDouble(SHORT kind, SHORT attributeId, double* value) const
{
    const CCoreBaseInfo* node = Addressed(kind);
    const CoreAttributeItem* item = node ? node->FindItem(attributeId) : nullptr;
    if (!item || !value)
        return 0;
    // An integer item (min and max are integers in the vocabulary) is widened
    // rather than its shared place reinterpreted as a double.
    if (item->type == ItemType::Integer || item->type == ItemType::Keyword)
        *value = static_cast<double>(item->intValue);
    else
        *value = item->type == ItemType::Double ? item->doubleValue : 0.0;
    return 1;
}

// Finds both attributes in one pass, taking the first match of each. The two tests are
// independent, so id1 and id2 may be equal. One output may already be written when the result is
// 0.
int CCoreBaseInfo::GetAttributePair(SHORT kind, SHORT id1, LONG* value1, SHORT id2, LONG* value2) const
{
    const CCoreBaseInfo* node = Addressed(kind);
    if (!node || !value1 || !value2)
        return 0;
    node->EnsureAttributes();
    bool found1 = false;
    bool found2 = false;
    for (const auto& item : node->items_) {
        if (!found1 && item.id == id1) {
            *value1 = ItemIntegerValue(item);
            found1 = true;
        }
        if (!found2 && item.id == id2) {
            *value2 = ItemIntegerValue(item);
            found2 = true;
        }
    }
    return found1 && found2 ? 1 : 0;
}

int CCoreBaseInfo::GetAttributeText(SHORT kind, SHORT attributeId, WCHAR* buffer, DWORD capacity, DWORD* length) const
{
    if (!buffer || capacity == 0)
        return 0;
    const CCoreBaseInfo* node = Addressed(kind);
    const CoreAttributeItem* item = node ? node->FindItem(attributeId) : nullptr;
    if (!item)
        return 0;
    zq::WideCopyBounded(buffer, capacity, item->text);
    // Counts the whole text and its terminator whatever the capacity: five characters give 6 even
    // for a buffer of 4, which tells the caller how much room is needed.
    if (length)
        *length = static_cast<DWORD>(item->text.size() + 1);
    return 1;
}

// Grows storage in whole blocks, with blocks_ recording how many are reserved. If a block held 8
// items, the ninth would find size 8 equal to 1 * 8, compute 8 / 8 + 1 = 2 and reserve 16. If the
// reservation fails, the result is null and the existing items stay as they were.
CoreAttributeItem* CCoreBaseInfo::AppendItem()
{
    EnsureAttributes();
    if (items_.size() == blocks_ * kItemBlock) {
        const DWORD newBlocks = static_cast<DWORD>(items_.size() / kItemBlock + 1);
        try {
            items_.reserve(newBlocks * kItemBlock);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        blocks_ = newBlocks;
    }
    return &items_.emplace_back();
}

// Appends without looking for an existing item, so names can repeat. Neither id nor type is set
// here; both keep their initial values.
int CCoreBaseInfo::AddAttributeItem(const WCHAR* name, const WCHAR* text)
{
    CoreAttributeItem* item = AppendItem();
    if (!item)
        return 0;
    if (name)
        item->name = name;
    if (text)
        item->text = text;
    return 1;
}

// Finds the item to overwrite or appends one with the id and type already set. An existing item
// never changes type: asking for Keyword where an Integer is stored returns null, and the setter
// fails.
CoreAttributeItem* CCoreBaseInfo::TypedItemForWrite(SHORT attributeId, SHORT type)
{
    CoreAttributeItem* item = FindItem(attributeId);
    if (!item) {
        item = AppendItem();
        if (item) {
            item->id = attributeId;
            item->type = type;
        }
        return item;
    }
    return item->type == type ? item : nullptr;
}

int CCoreBaseInfo::SetTypedItem(SHORT attributeId, SHORT type, const CoreAttributeItem& value)
{
    CoreAttributeItem* item = TypedItemForWrite(attributeId, type);
    if (!item)
        return 0;
    // The integer and the double share one place, so only the member that belongs to the type may
    // be copied.
    if (type == ItemType::Double)
        item->doubleValue = value.doubleValue;
    else if (type == ItemType::Text)
        item->text = value.text;
    else
        item->intValue = value.intValue;
    return 1;
}

int CCoreBaseInfo::SetAttributeText(SHORT attributeId, const WCHAR* text)
{
    CoreAttributeItem value;
    value.intValue = 0;
    if (text)
        value.text = text;
    return SetTypedItem(attributeId, ItemType::Text, value);
}

// Unlike SetIntValue, this does not create a missing child; it returns 0 instead.
int CCoreBaseInfo::SetAttributeInt(SHORT kind, SHORT attributeId, LONG number)
{
    CCoreBaseInfo* node = Addressed(kind);
    if (!node)
        return 0;
    CoreAttributeItem value;
    value.intValue = number;
    return node->SetTypedItem(attributeId, ItemType::Integer, value);
}

int CCoreBaseInfo::SetAttributeDouble(SHORT attributeId, double number)
{
    CoreAttributeItem value;
    value.doubleValue = number;
    return SetTypedItem(attributeId, ItemType::Double, value);
}

// Stores a value keyword id such as Keyword::True, not 0 or 1, which is the form the keyword tests
// in IsDefaultElement compare against.
int CCoreBaseInfo::SetAttributeBool(SHORT attributeId, LONG keywordId)
{
    CoreAttributeItem value;
    value.intValue = keywordId;
    return SetTypedItem(attributeId, ItemType::Keyword, value);
}

// Removes the first match only, so a later item with the same id would then be found. blocks_
// stays, as the reserved storage does.
int CCoreBaseInfo::RemoveAttribute(SHORT attributeId)
{
    EnsureAttributes();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->id == attributeId) {
            items_.erase(it);
            return 1;
        }
    }
    return 0;
}

int CCoreBaseInfo::GetIntValue(SHORT kind, LONG* value) const
{
    const CCoreBaseInfo* node = Addressed(kind);
    // The type is tested before the node's own content is filled, so contentType_ has to be set
    // when the node is made, not during the content stage.
    if (!node || !value || node->contentType_ != ContentInteger)
        return 0;
    node->EnsureContent();
    *value = node->intContent_;
    return 1;
}

int CCoreBaseInfo::GetDoubleValue(SHORT kind, double* value) const
{
    const CCoreBaseInfo* node = Addressed(kind);
    if (!node || !value || node->contentType_ != ContentDouble)
        return 0;
    node->EnsureContent();
    *value = node->doubleContent_;
    return 1;
}

// Does not look at the content type. After SetIntValue or SetDoubleValue the text is empty, so
// this succeeds with an empty string.
int CCoreBaseInfo::GetText(SHORT kind, WCHAR* buffer, DWORD capacity) const
{
    if (!buffer || capacity == 0)
        return 0;
    const CCoreBaseInfo* node = Addressed(kind);
    if (!node)
        return 0;
    node->EnsureContent();
    zq::WideCopyBounded(buffer, capacity, node->text_);
    return 1;
}

// Returns the addressed node, or appends a new child whose name and content type come from the
// vocabulary. A kind the vocabulary does not know gives null. Addressed has already filled this
// node's content, so the new child lands after those from the image.
CCoreBaseInfo* CCoreBaseInfo::ChildForWrite(SHORT kind)
{
    if (CCoreBaseInfo* node = Addressed(kind))
        return node;
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD contentType = 0;
    if (!ElementNameFromId(kind, &name, &length, &contentType) || !name)
        return nullptr;
    auto child = std::make_unique<CCoreBaseInfo>();
    child->kind_ = kind;
    child->name_.assign(name, length);
    child->contentType_ = static_cast<SHORT>(contentType);
    CCoreBaseInfo* raw = child.get();
    children_.push_back(std::move(child));
    return raw;
}

void CCoreBaseInfo::ConvertContent()
{
    if (contentType_ == ContentInteger)
        intContent_ = ParseIntegerLiteral(text_);
    else if (contentType_ == ContentDouble)
        doubleContent_ = ParseDoubleText(text_);
}

// Keeps the node's content type and derives the number from the text: "0x1F" on an integer node
// also stores 31. Null counts as empty text, which gives an integer node 0.
int CCoreBaseInfo::SetText(SHORT kind, const WCHAR* text)
{
    CCoreBaseInfo* node = ChildForWrite(kind);
    if (!node)
        return 0;
    // Filling must come before the write; a fill that ran later could replace the new text with
    // the image's.
    node->EnsureContent();
    node->text_ = text ? text : u"";
    node->ConvertContent();
    return 1;
}

int CCoreBaseInfo::SetIntValue(SHORT kind, LONG value)
{
    CCoreBaseInfo* node = ChildForWrite(kind);
    if (!node)
        return 0;
    node->EnsureContent();
    node->intContent_ = value;
    node->contentType_ = ContentInteger;
    // The old text no longer describes the number, so it must not stay behind for GetText.
    node->text_.clear();
    return 1;
}

int CCoreBaseInfo::SetDoubleValue(SHORT kind, double value)
{
    CCoreBaseInfo* node = ChildForWrite(kind);
    if (!node)
        return 0;
    node->EnsureContent();
    node->doubleContent_ = value;
    // The vocabulary types every Value as an integer; a stored double must
    // read back (and be written out) as a double.
    node->contentType_ = ContentDouble;
    node->text_.clear();
    return 1;
}

// Changes the name alone; kind_ stays, so lookups by kind find the node as before.
int CCoreBaseInfo::SetName(const WCHAR* text)
{
    if (!text)
        return 0;
    name_ = text;
    return 1;
}

// Takes ownership: the child must come from new and have no other owner, because the list deletes
// it.
int CCoreBaseInfo::AddChild(CCoreBaseInfo* child)
{
    if (!child)
        return 0;
    EnsureContent();
    children_.emplace_back(child);
    return 1;
}

// Destroys the child as well as unlinking it, so the caller's pointer is dead after a return of 1.
// Only direct children are searched.
int CCoreBaseInfo::RemoveChild(CCoreBaseInfo* child)
{
    EnsureContent();
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            children_.erase(it);
            return 1;
        }
    }
    return 0;
}

// Kinds become unsigned keys, so a child of kind -1 appears under 65535. Children with equal keys
// keep their list order. The pointers stay owned by this node.
void CCoreBaseInfo::GetChildrenByKind(std::multimap<WORD, CCoreBaseInfo*>* out) const
{
    if (!out)
        return;
    out->clear();
    EnsureContent();
    for (const auto& child : children_)
        out->emplace(static_cast<WORD>(child->kind_), child.get());
}

// Appends to the vector without clearing it; with a null vector the call only tells whether such a
// child exists.
bool CCoreBaseInfo::GetRecommendChildren(std::vector<CCoreBaseInfo*>* out) const
{
    bool any = false;
    EnsureContent();
    for (const auto& child : children_) {
        if (child->kind_ == NodeKind::Recommend) {
            if (out)
                out->push_back(child.get());
            any = true;
        }
    }
    return any;
}

int CCoreBaseInfo::GetStringChildText(std::u16string* out) const
{
    const CCoreBaseInfo* child = FirstChildOfKind(NodeKind::String);
    if (!child || !out)
        return 0;
    child->EnsureContent();
    *out = child->text_.substr(0, kStringChildMax);
    return 1;
}

// Prefers the Name child with the requested language and falls back to the first Name child. The
// buffer must have room for kLocalizedNameCapacity characters, as no size is passed in; it is
// untouched when there is no Name child.
int CCoreBaseInfo::GetLocalizedName(WCHAR* buffer, LONG languageId) const
{
    if (!buffer)
        return 0;
    const CCoreBaseInfo* first = nullptr;
    EnsureContent();
    for (const auto& child : children_) {
        if (child->kind_ != NodeKind::Name)
            continue;
        if (!first)
            first = child.get();
        LONG lang = 0;
        if (child->GetAttribute(kSelfKind, NodeAttr::LangId, &lang) && lang == languageId) {
            child->EnsureContent();
            zq::WideCopyBounded(buffer, kLocalizedNameCapacity, child->text_);
            return 1;
        }
    }
    if (!first)
        return 0;
    first->EnsureContent();
    zq::WideCopyBounded(buffer, kLocalizedNameCapacity, first->text_);
    return 1;
}

int CCoreBaseInfo::GetValueRangeDouble(double* minimum, double* maximum) const
{
    const CCoreBaseInfo* value = FirstChildOfKind(NodeKind::Value);
    if (!value || !minimum || !maximum)
        return 0;
    // Read into locals first, so that a missing maximum does not leave the caller with only a new
    // minimum.
    double low = 0.0;
    double high = 0.0;
    if (!value->GetAttributeDouble(kSelfKind, NodeAttr::Min, &low) ||
        !value->GetAttributeDouble(kSelfKind, NodeAttr::Max, &high))
        return 0;
    *minimum = low;
    *maximum = high;
    return 1;
}

// Makes a deep copy in which nothing is pending, because the source and, through the recursion,
// each of its descendants is filled first. Items and children are built in locals, so running out
// of memory there leaves this node unchanged.
CCoreBaseInfo* CCoreBaseInfo::CopyFrom(const CCoreBaseInfo& source)
{
    if (&source == this)
        return this;
    source.EnsureFilled();
    std::vector<CoreAttributeItem> items;
    items.reserve(source.blocks_ * kItemBlock);
    items = source.items_;
    std::list<std::unique_ptr<CCoreBaseInfo>> children;
    for (const auto& child : source.children_) {
        auto copy = std::make_unique<CCoreBaseInfo>();
        copy->CopyFrom(*child);
        children.push_back(std::move(copy));
    }
    DropPending();
    items_ = std::move(items);
    // blocks_ is copied from the source, so the capacity has to match it, or AppendItem would
    // count on storage that is not reserved.
    if (items_.capacity() < source.blocks_ * kItemBlock)
        items_.reserve(source.blocks_ * kItemBlock);
    blocks_ = source.blocks_;
    children_ = std::move(children);
    text_ = source.text_;
    intContent_ = source.intContent_;
    doubleContent_ = source.doubleContent_;
    name_ = source.name_;
    kind_ = source.kind_;
    contentType_ = source.contentType_;
    return this;
}

// Decides from the Default keyword alone where it can. The remaining keywords also need the mask
// in DefaultCtrlVal, and without it the answer is false.
bool CCoreBaseInfo::IsDefaultElement(DWORD unitSelector, WCHAR region, DWORD e155, DWORD e132, DWORD e194) const
{
    LONG keyword = 0;
    if (!GetAttribute(kSelfKind, NodeAttr::Default, &keyword))
        return false;
    switch (keyword) {
    case Keyword::True: return true;
    case Keyword::TrueMili: return unitSelector == 0;
    case Keyword::TrueInch: return unitSelector == 1;
    case Keyword::TrueWW: return region == u'W';
    case Keyword::TrueJP: return region == u'J';
    case Keyword::TrueQMR: return region == u'A';
    default: break;
    }
    LONG control = 0;
    if (!GetAttribute(kSelfKind, NodeAttr::DefaultCtrlVal, &control))
        return false;
    const DWORD bits = static_cast<DWORD>(control);
    switch (keyword) {
    case Keyword::TrueMrespPdlDep: {
        // The mask holds two lanes of 8 bits. For e155 6 the upper one is used, so mask 0x0200
        // gives lane 0x02, which matches e132 8.
        const bool high = e155 >= 5 && e155 <= 8;
        return LaneMatches(static_cast<BYTE>(bits >> (high ? 8 : 0)), e132);
    }
    case Keyword::TrueMcolPdlDep: {
        const bool high = e155 == 2 || e155 == 4 || e155 == 6 || e155 == 8;
        return LaneMatches(static_cast<BYTE>(bits >> (high ? 8 : 0)), e132);
    }
    case Keyword::TrueMdlPdlDep:
        // Without this test an e155 of 0 in the high lane would give 8 + 0 - 1 = 7, a bit of the
        // low lane.
        if (e155 < 1 || e155 > 8)
            return false;
        // One bit for each e155 value within the lane: e155 3 with e132 8 tests bit 8 + 3 - 1 =
        // 10, mask 0x400.
        return BitSet(bits, (UsesHighLane(e132) ? 8 : 0) + e155 - 1);
    case Keyword::TrueDupDefDep: return ((bits & 0x2) && e194 == 1) || ((bits & 0x1) && e194 != 1);
    default: return false;
    }
}

// Plain True excludes at once; three dependent keywords consult the mask in LogicalCtrlVal, and
// other keywords or a missing mask mean not excluded.
bool CCoreBaseInfo::IsLogicallyExcluded(DWORD e155, DWORD e132, DWORD e154, DWORD paperMask) const
{
    LONG keyword = 0;
    if (!GetAttribute(kSelfKind, NodeAttr::Logical, &keyword))
        return false;
    if (keyword == Keyword::True)
        return true;
    if (keyword != Keyword::TrueMsizPdlDep && keyword != Keyword::TrueMdlPdlDep && keyword != Keyword::TrueInbinDep)
        return false;
    LONG control = 0;
    if (!GetAttribute(kSelfKind, NodeAttr::LogicalCtrlVal, &control))
        return false;
    const DWORD bits = static_cast<DWORD>(control);
    if (keyword == Keyword::TrueInbinDep)
        return (bits & paperMask) != 0;
    if (keyword == Keyword::TrueMsizPdlDep) {
        // Picks one of four bytes: e154 selects the lower or upper half, e155 the byte within it.
        // An e154 of 2 with e155 7 gives lane 2 + 1 = 3, so the mask is shifted by 24.
        const DWORD lane = (e154 == 1 ? 0 : 2) + ((e155 == 3 || e155 == 4 || e155 == 7 || e155 == 8) ? 1 : 0);
        return LaneMatches(static_cast<BYTE>(bits >> (lane * 8)), e132);
    }
    if (e155 < 1 || e155 > 8)
        return false;
    // The same bit layout as in IsDefaultElement, but with four groups of eight. For e154 2, e132
    // 9 and e155 8 the bit is 24 + 8 - 1 = 31, the last of the mask.
    DWORD base = 0;
    if (e154 == 1)
        base = UsesHighLane(e132) ? 8 : 0;
    else
        base = (e132 == 8 || e132 == 9 || e132 == 17 || (e132 & 0x20)) ? 24 : 16;
    return BitSet(bits, base + e155 - 1);
}

// Returns 0 for a null node or a missing attribute, so the caller cannot tell these from a stored
// 0.
DWORD GetNodeEid(const CCoreBaseInfo* node)
{
    LONG eid = 0;
    if (!node || !node->GetAttribute(kSelfKind, NodeAttr::Eid, &eid))
        return 0;
    return static_cast<DWORD>(eid);
}

// Only a value of exactly 1 counts; other numbers, a missing attribute and a null node give false.
bool IsUserDefinedNode(const CCoreBaseInfo* node)
{
    LONG value = 0;
    return node && node->GetAttribute(kSelfKind, NodeAttr::UserDef, &value) && value == 1;
}

} // namespace UICore
