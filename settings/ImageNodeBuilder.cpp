/*
 * Fills settings nodes from image records in the order identity, attributes, content; identity
 * comes first because the content type it sets decides how the content is read. Build does the
 * three steps at once and repeats them for the children. BuildOnDemand does the first and leaves
 * the tables, load options and record index in the node, from which FillAttributes and FillContent
 * do the rest later. Children reached through FillContent are again built on demand, so such a
 * tree opens level by level.
 */
#include "settings/ImageNodeBuilder.h"

#include <bit>
#include <charconv>
#include <new>
#include <string>
#include <utility>

#include "settings/ConfigVocabulary.h"
#include "settings/CoreBaseInfo.h"
#include "settings/ModelInfoBinHandler.h"

namespace UICore {

namespace {

namespace F = ModelImageFormat;

constexpr SHORT kElementDisable = 13;

// Magnitude and sign lie in separate words: first32 5 with second32 0xFFFFFFFF gives 5 * -1 = -5.
// The product is taken in 64 bits, so magnitude 0x80000000 with sign -1 gives -2147483648 without
// signed overflow.
LONG SignedValue(const SModelImageAttr& record)
{
    return static_cast<LONG>(static_cast<int64_t>(record.first32) * static_cast<int32_t>(record.second32));
}

double WidenedFloat(uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

// The shortest text that reads back as the number, with a fraction.
std::u16string ShortestText(double number)
{
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code needs no test.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::u16string text(buffer, written.ptr);
    // "3" becomes "3.0", while "2.5" and "1e+30" stay as they are; the n catches inf and nan,
    // which take no fraction.
    if (text.find_first_of(u".eEn") == std::u16string::npos)
        text += u".0";
    return text;
}

bool HasAttributeList(const SModelImageNode& record)
{
    // The kind decides, not attrList: a text node uses that field too, for the index of its value
    // record.
    return record.kind == F::kNodeElementWithAttributes || record.kind == F::kNodeCustomElementWithAttributes;
}

} // namespace

ImageNodeBuilder::ImageNodeBuilder(const std::shared_ptr<const ModelImageTables>& tables, DWORD loadOptions)
    : shared_(tables), tables_(*tables), loadOptions_(loadOptions)
{
}

// The node is written after the last check that can fail, so on false it is unchanged.
bool ImageNodeBuilder::SetIdentity(CCoreBaseInfo& node, const SModelImageNode& record) const
{
    if (IsElementRecord(record)) {
        const WCHAR* name = nullptr;
        std::size_t length = 0;
        WORD contentType = 0;
        if (!ElementNameFromId(static_cast<SHORT>(record.id), &name, &length, &contentType))
            return false;
        node.kind_ = static_cast<SHORT>(record.id);
        node.contentType_ = static_cast<SHORT>(contentType);
        node.name_.clear();
        return true;
    }
    if (record.kind != F::kNodeCustomElement && record.kind != F::kNodeCustomElementWithAttributes)
        return false;
    // A custom element's id is an index into the attribute table: id 7 means attrs[7], a string
    // record whose first32 is the index of the name's text.
    const SModelImageAttr* nameRecord = tables_.Attr(record.id);
    std::u16string name;
    if (!nameRecord || nameRecord->type != F::kValueString || !tables_.Text(nameRecord->first32, &name))
        return false;
    node.kind_ = kVocabularyCustomId;
    node.contentType_ = ContentNone;
    node.name_ = std::move(name);
    return true;
}

// A record for which the node hands out no item is passed over, as is one of a type without a
// case. A string that cannot be read ends the walk with false, and the items set before it stay.
bool ImageNodeBuilder::SetAttributes(CCoreBaseInfo& node, WORD index) const
{
    const ModelImageAttrSpan list = tables_.AttributeList(index);
    for (uint32_t i = 0; i < list.count; ++i) {
        const SModelImageAttr& a = list.first[i];
        const SHORT id = static_cast<SHORT>(a.second);
        CoreAttributeItem* item = nullptr;
        switch (a.type) {
        // Both words are string indices, the name and then the text. Both are read before the item
        // is appended, so a bad string leaves no half-filled item.
        case F::kAttrCustom: {
            std::u16string name;
            std::u16string text;
            if (!tables_.Text(a.first32, &name) || !tables_.Text(a.second32, &text))
                return false;
            if ((item = node.AppendItem()) != nullptr) {
                item->name = std::move(name);
                item->text = std::move(text);
            }
            break;
        }
        case F::kAttrInteger:
            if ((item = node.TypedItemForWrite(id, ItemType::Integer)) != nullptr)
                item->intValue = SignedValue(a);
            break;
        case F::kAttrFloat:
            if ((item = node.TypedItemForWrite(id, ItemType::Double)) != nullptr)
                item->doubleValue = WidenedFloat(a.first32);
            break;
        case F::kAttrDouble:
            if ((item = node.TypedItemForWrite(id, ItemType::Double)) != nullptr)
                item->doubleValue = RecordDouble(a);
            break;
        case F::kAttrText: {
            std::u16string text;
            if (!tables_.Text(a.first32, &text))
                return false;
            if ((item = node.TypedItemForWrite(id, ItemType::Text)) != nullptr)
                item->text = std::move(text);
            break;
        }
        case F::kAttrKeyword:
            if ((item = node.TypedItemForWrite(id, ItemType::Keyword)) != nullptr)
                item->intValue = static_cast<LONG>(a.first32);
            break;
        default: break;
        }
    }
    return true;
}

bool ImageNodeBuilder::SkipsChild(const SModelImageNode& child, bool underFunction) const
{
    if (!IsElementRecord(child))
        return false;
    const SHORT id = static_cast<SHORT>(child.id);
    if (underFunction && id == NodeKind::Element)
        return true; // a function's elements load on demand
    if ((loadOptions_ & ModelLoadFlags::SkipDisable) && id == kElementDisable)
        return true;
    // SkipRecommend does not reach a function's children, whereas SkipDisable above applies under
    // any parent.
    return !underFunction && (loadOptions_ & ModelLoadFlags::SkipRecommend) && id == NodeKind::Recommend;
}

// Children are consecutive records: firstChild 10 with childCount 3 gives 10, 11 and 12. False
// means that a node could not be allocated at this level; the children added before it stay.
bool ImageNodeBuilder::BuildChildren(CCoreBaseInfo& node, const SModelImageNode& record, bool onDemand) const
{
    if (record.firstChild == F::kNone)
        return true;
    const bool underFunction = IsElementRecord(record) && static_cast<SHORT>(record.id) == NodeKind::Function;
    for (uint32_t i = 0; i < record.childCount; ++i) {
        const WORD index = static_cast<WORD>(record.firstChild + i);
        const SModelImageNode* child = tables_.Node(index);
        if (!child)
            return true; // the loaded tree never points past its table
        if (SkipsChild(*child, underFunction))
            continue;
        CCoreBaseInfo* built = new (std::nothrow) CCoreBaseInfo();
        if (!built)
            return false;
        if (onDemand)
            BuildOnDemand(built, index);
        else
            Build(built, index);
        node.children_.emplace_back(built);
    }
    return true;
}

bool ImageNodeBuilder::SetContent(CCoreBaseInfo& node, WORD index, const SModelImageNode& record, bool onDemand) const
{
    // A text child has one value record, so at most one of the lookups in a case succeeds. If none
    // does, the node's content stays as it was and the call still returns true.
    switch (node.contentType_) {
    case ContentInteger:
        if (const SModelImageAttr* value = tables_.ValueRecord(index, F::kValueInteger)) {
            node.intContent_ = SignedValue(*value);
            node.text_.clear();
        } else if (const SModelImageAttr* written = tables_.ValueRecord(index, F::kValueString)) {
            // A number with a fraction, kept as its XML wrote it.
            std::u16string text;
            if (tables_.Text(written->first32, &text)) {
                node.text_ = std::move(text);
                node.ConvertContent();
            }
        } else if (const SModelImageAttr* real = tables_.ValueRecord(index, F::kValueFloat)) {
            // A number with a fraction that a float holds exactly: read as
            // the text that gives it.
            node.text_ = ShortestText(WidenedFloat(real->first32));
            // For the float bits 0x40200000 the text is "2.5". It has to be in text_ before this
            // call, which is given nothing else.
            node.ConvertContent();
        }
        return true;
    case ContentDouble:
        if (const SModelImageAttr* value = tables_.ValueRecord(index, F::kValueDouble)) {
            node.doubleContent_ = RecordDouble(*value);
            node.text_.clear();
        } else if (const SModelImageAttr* old = tables_.ValueRecord(index, F::kValueFloat)) {
            node.doubleContent_ = WidenedFloat(old->first32);
            node.text_.clear();
        }
        return true;
    case ContentText: {
        // The whole text, as the XML source gives it: a fixed buffer would
        // drop a long one.
        const SModelImageAttr* value = tables_.ValueRecord(index, F::kValueString);
        if (!value || value->first32 == F::kNone)
            return true;
        const SModelImageString* s = tables_.String(value->first32);
        if (s && s->kind == F::kStringText)
            tables_.Text(value->first32, &node.text_);
        return true;
    }
    case ContentBinary: return true;
    default: return BuildChildren(node, record, onDemand);
    }
}

int ImageNodeBuilder::Build(CCoreBaseInfo* node, WORD index) const
{
    if (node == nullptr || index == F::kNone || tables_.nodes.empty() || tables_.attrs.empty())
        return 0;
    const SModelImageNode* record = tables_.Node(index);
    // Comes before the first write to the node: a stage still pending from BuildOnDemand, if run
    // later, would replace what is set here with the data of its own record.
    node->EnsureFilled();
    if (!record || !SetIdentity(*node, *record))
        return 0;
    if (HasAttributeList(*record) && !SetAttributes(*node, index))
        return 0;
    return SetContent(*node, index, *record, false) ? 1 : 0;
}

bool ImageNodeBuilder::BuildOnDemand(CCoreBaseInfo* node, WORD index) const
{
    const SModelImageNode* record = tables_.Node(index);
    if (!record || !SetIdentity(*node, *record))
        return false;
    node->image_ = shared_;
    node->imageOptions_ = loadOptions_;
    node->imageRecord_ = index;
    // Stored last and with release order: a thread that sees these bits through an acquire load
    // also sees the image, options and record index written above.
    node->pending_.store(CCoreBaseInfo::kPendingAttributes | CCoreBaseInfo::kPendingContent, std::memory_order_release);
    return true;
}

// The stages are filled into a scratch node and moved over, so that the
// node's own setters (which would wait for the fill) are never called.
bool ImageNodeBuilder::FillAttributes(CCoreBaseInfo& node)
{
    // The builder refers to the node's own image_ pointer and takes no share in it, so image_ must
    // not be reset while it runs.
    const ImageNodeBuilder builder(node.image_, node.imageOptions_);
    const SModelImageNode* record = builder.tables_.Node(node.imageRecord_);
    if (!record || !HasAttributeList(*record))
        return true;
    CCoreBaseInfo scratch;
    const bool filled = builder.SetAttributes(scratch, node.imageRecord_);
    // Taken over even when the walk broke off, so the attributes before an unreadable string are
    // kept.
    node.items_ = std::move(scratch.items_);
    node.blocks_ = scratch.blocks_;
    return filled;
}

void ImageNodeBuilder::FillContent(CCoreBaseInfo& node)
{
    const ImageNodeBuilder builder(node.image_, node.imageOptions_);
    const SModelImageNode* record = builder.tables_.Node(node.imageRecord_);
    if (!record)
        return;
    CCoreBaseInfo scratch;
    // SetContent chooses by the content type of the node it fills, so the scratch node needs it
    // before the call.
    scratch.kind_ = node.kind_;
    scratch.contentType_ = node.contentType_;
    builder.SetContent(scratch, node.imageRecord_, *record, true);
    node.text_ = std::move(scratch.text_);
    node.intContent_ = scratch.intContent_;
    node.doubleContent_ = scratch.doubleContent_;
    node.children_ = std::move(scratch.children_);
}

} // namespace UICore
