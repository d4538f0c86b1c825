/*
 * Converts a model description between an XML tree and a flat image of four tables: nodes,
 * attribute records, string records and a data area. TableBuilder walks the tree once to size the
 * tables and again to fill them, while DocumentBuilder checks indexes as it rebuilds a tree from
 * borrowed tables. The rest turns the same tree into typed node objects and writes user-defined
 * elements back. These paths share the handler's current document, and BuildFunctionMap must run
 * before GetElementList, because it records in entries_ the function nodes that GetElementList
 * looks up.
 */
#include "settings/ModelInfoXmlHandler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"
#include "settings/ConfigNamespace.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/DocumentLimits.h"
#include "settings/ModelImageTables.h"
#include "settings/ValueContent.h"

using zq::xml::XmlNode;
using zq::xml::XmlNodeType;

namespace UICore {

namespace {

namespace F = ModelImageFormat;

// Ample for SignedText: a 32-bit integer prints as at most 11 characters, sign included, plus the
// terminator.
constexpr std::size_t kNumberBuffer = 64;

// Chosen from the content type of the parent element, since a text node carries no type of its
// own.
enum class TextType { Integer, Float, String, Binary };

// How the text children of an element are stored.
struct TextRule {
    // String is the default, so text under an element outside the vocabulary is kept as written.
    TextType type = TextType::String;
    uint32_t reserved = 0; // bytes; 0 when the element has no max_length
};

// Content types without a case of their own fall back to String, which stores the text unchanged
// instead of parsing it.
TextType TextTypeOf(WORD contentType)
{
    switch (contentType) {
    case ContentInteger: return TextType::Integer;
    case ContentDouble: return TextType::Float;
    case ContentBinary: return TextType::Binary;
    default: return TextType::String;
    }
}

// Must accept the same node types that Count counts. If the two disagreed, the filling pass would
// number nodes differently from the sizes handed to the caller.
bool IsStoredChild(const XmlNode& node)
{
    XmlNodeType type = node.nodeType();
    return type == XmlNodeType::Element || type == XmlNodeType::Text;
}

// One walk of the document: counting (no tables) or filling.
class TableBuilder {
public:
    // With fill set, the table pointers and dataCapacity have to be assigned before Convert. A
    // counting builder leaves them null and never touches them.
    explicit TableBuilder(bool fill) : fill_(fill) {}

    SModelImageNode* nodes = nullptr;
    SModelImageAttr* attrs = nullptr;
    SModelImageString* strings = nullptr;
    BYTE* data = nullptr;
    // Size in bytes of the caller's data area. PutString refuses a slot that would end past it.
    uint64_t dataCapacity = 0;

    // While filling, these totals double as the next free index of each table, and dataSize as the
    // next free offset. A record's index must therefore be read before the call that takes the
    // slot.
    uint64_t nodeCount = 0;
    uint64_t attrCount = 0;
    uint64_t stringCount = 0;
    uint64_t dataSize = 0;

    // Filling starts with nodeCount at 1 because the root already owns slot 0, and its children
    // are then placed from slot 1. Counting starts at 0 and adds the root when Count reaches it.
    // The root has no parent, so it gets kNone and the default text rule.
    HRESULT Convert(const XmlNode& root)
    {
        if (fill_) {
            nodeCount = 1;
            return Fill(root, 0, F::kNone, TextRule{});
        }
        return Count(root, TextRule{});
    }

    // The record fields are 16-bit indexes: larger documents cannot be stored.
    bool WithinLimits() const
    {
        // The counters are 64-bit so that they can pass the limits without wrapping and still be
        // compared here.
        return nodeCount <= F::kMaxRecords && attrCount <= F::kMaxRecords && stringCount <= UINT32_MAX &&
               dataSize <= UINT32_MAX;
    }

private:
    static bool IsTextNode(const XmlNode& node) { return node.nodeType() == XmlNodeType::Text; }

    // max_length of a vocabulary element whose text is a string or binary area.
    static HRESULT ReservedSize(const XmlNode& element, TextType type, uint32_t* reserved)
    {
        *reserved = 0;
        // Numbers live inside the attribute record itself and need no slot in the data area.
        if (type != TextType::String && type != TextType::Binary)
            return S_OK;
        // Without this attribute reserved stays 0. A string then gets a slot cut to its own
        // length, while binary text is refused later, as it has no size to reserve.
        std::optional<std::u16string> text = element.getAttribute(u"g");
        if (!text)
            return S_OK;
        int chars = 0;
        if (!ParseSignedIntegerW(&chars, nullptr, text->c_str(), static_cast<int>(text->size() + 1)))
            return E_FAIL;
        // The value counts characters of two bytes each: 32767 gives 65534 and passes, 32768 gives
        // 65536 and is refused.
        if (static_cast<uint64_t>(static_cast<uint32_t>(chars)) * 2 > 0xFFFF)
            return E_FAIL; // the slot size is a 16-bit field
        *reserved = static_cast<uint32_t>(chars) * 2;
        return S_OK;
    }

    // Works out once per element how its text children are stored. Count and Fill both call it, so
    // the two passes apply the same rule. A failure comes back through hr, and the returned rule
    // must not be used then.
    static TextRule RuleFor(const XmlNode& element, bool inVocabulary, WORD contentType, HRESULT* hr)
    {
        TextRule rule;
        rule.type = inVocabulary ? TextTypeOf(contentType) : TextType::String;
        *hr = inVocabulary ? ReservedSize(element, rule.type, &rule.reserved) : S_OK;
        return rule;
    }

    // Looks up the name without its prefix. An element that is not found is stored under its full
    // nodeName instead, so a custom name keeps its prefix.
    static bool LookUpElement(const XmlNode& element, SHORT* id, WORD* contentType)
    {
        std::u16string name = element.baseName();
        return ElementIdFromName(name.c_str(), name.size(), id, contentType) == 1;
    }

    // Two bytes per character plus a two-byte terminator: three characters take 8 bytes. Widening
    // before the addition keeps long lengths from wrapping.
    static uint64_t TextBytes(std::size_t length) { return (static_cast<uint64_t>(length) + 1) * 2; }

    static std::u16string TextOf(const XmlNode& node) { return node.nodeValue().value_or(u""); }

    // A string that a 16-bit length and slot size can describe.
    static bool FitsStringRecord(std::size_t length) { return TextBytes(length) <= 0xFFFF; }

    // Adds up what Fill will write for this node and everything below it, and has to mirror Fill
    // record for record. Node types other than element and text add nothing. Number and keyword
    // spelling is not checked here, so a document can be sized successfully and still be refused
    // by the filling pass.
    HRESULT Count(const XmlNode& node, const TextRule& parentRule)
    {
        if (IsTextNode(node))
            return CountText(node, parentRule);
        if (!node.isElement())
            return S_OK;
        ++nodeCount;
        SHORT id = -1;
        WORD contentType = 0;
        bool inVocabulary = LookUpElement(node, &id, &contentType);
        // A custom element spends one attribute record and one string on its name, as its node
        // record has room for an id but not for text.
        if (!inVocabulary) {
            std::u16string name = node.nodeName();
            if (!FitsStringRecord(name.size()))
                return E_FAIL;
            ++attrCount;
            ++stringCount;
            dataSize += TextBytes(name.size());
        }
        // One extra record announces how many attributes follow. A custom element with two integer
        // attributes thus takes 1 + 1 + 2 = 4 attribute records.
        zq::xml::XmlNamedNodeMap attributes = node.attributes();
        if (attributes.length() > 0)
            ++attrCount;
        for (long i = 0; i < attributes.length(); ++i) {
            HRESULT hr = CountAttribute(attributes.item(i));
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = S_OK;
        TextRule rule = RuleFor(node, inVocabulary, contentType, &hr);
        if (FAILED(hr))
            return hr;
        for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
            hr = Count(child, rule);
            if (FAILED(hr))
                return hr;
        }
        // Checked after the children, so an oversized subtree stops the walk as soon as its
        // element is finished.
        return WithinLimits() ? S_OK : E_FAIL;
    }

    // Each attribute takes one record. Known numbers and keywords fit inside it, known text adds
    // one string, and an unknown attribute adds two strings, for its name and its value.
    HRESULT CountAttribute(const XmlNode& attribute)
    {
        std::u16string name = attribute.nodeName();
        std::u16string value = TextOf(attribute);
        SHORT id = -1;
        WORD valueType = 0;
        ++attrCount;
        if (AttributeIdFromName(name.c_str(), name.size(), &id, &valueType)) {
            if (valueType == ValueText) {
                if (!FitsStringRecord(value.size()))
                    return E_FAIL;
                ++stringCount;
                dataSize += TextBytes(value.size());
            }
            return S_OK;
        }
        if (!FitsStringRecord(name.size()) || !FitsStringRecord(value.size()))
            return E_FAIL;
        stringCount += 2;
        // The 4 is the two terminators. A name of 3 and a value of 5 characters give (3 + 5) * 2 +
        // 4 = 20 bytes, the same as the slots of 8 and 12 that PutText takes one after the other.
        dataSize += (static_cast<uint64_t>(name.size()) + value.size()) * 2 + 4;
        return S_OK;
    }

    // A text node takes one node record and one value record, plus a string when the value cannot
    // sit in the record.
    HRESULT CountText(const XmlNode& node, const TextRule& rule)
    {
        ++nodeCount;
        ++attrCount;
        std::u16string text = TextOf(node);
        double number = 0;
        // Same test as in FillText: 0.5 fits a float record and needs no string, but 0.1 has no
        // exact float and is kept as text, which costs a string slot.
        if (rule.type == TextType::Integer && IsFractionalNumberText(text, &number) && !HeldExactlyAsFloat(number)) {
            if (!FitsStringRecord(text.size()))
                return E_FAIL;
            ++stringCount;
            dataSize += TextBytes(text.size());
            return S_OK;
        }
        if (rule.type != TextType::String && rule.type != TextType::Binary)
            return S_OK;
        ++stringCount;
        if (rule.reserved > 0) {
            // Text may fill its slot completely, leaving no terminator: with 8 bytes reserved,
            // four characters pass and five, at 10 bytes, fail.
            if (rule.type == TextType::String && static_cast<uint64_t>(text.size()) * 2 > rule.reserved)
                return E_FAIL; // the text would run into the next slot
            // The whole reserved slot is counted however short the text is, so the slot size
            // depends on the element and not on its present content.
            dataSize += rule.reserved;
            return S_OK;
        }
        // Binary text without a reserved size has no slot to go to, which FillText refuses as
        // well.
        if (rule.type == TextType::Binary || !FitsStringRecord(text.size()))
            return E_FAIL;
        dataSize += TextBytes(text.size());
        return S_OK;
    }

    // Writes a string record and its slot; the copy is bounded by the slot.
    HRESULT PutString(const std::u16string& text, uint32_t slotSize, uint32_t kind, bool copyText)
    {
        // Binary slots come with copyText false: the space is reserved and the recorded length is
        // 0, but the text is not copied.
        uint64_t copyBytes = copyText ? std::min<uint64_t>(TextBytes(text.size()), slotSize) : 0;
        if (dataSize + slotSize > dataCapacity || dataSize + copyBytes > dataCapacity)
            return E_OUTOFMEMORY;
        // Callers store stringCount in their own record before calling, so this slot must be the
        // one at the current count. The count and the offset move on only after the record is
        // complete.
        SModelImageString& s = strings[stringCount];
        s.offset = static_cast<uint32_t>(dataSize);
        s.length = static_cast<uint16_t>(copyText ? text.size() : 0);
        s.slotSize = static_cast<uint16_t>(slotSize);
        s.kind = kind;
        if (copyBytes > 0) {
            // The terminator is written only when the slot has room for it.
            std::size_t textBytes = std::min<uint64_t>(text.size() * 2, copyBytes);
            std::memcpy(data + dataSize, text.data(), textBytes);
        }
        ++stringCount;
        dataSize += slotSize;
        return S_OK;
    }

    // Stores text in a slot cut exactly to size, terminator included. FitsStringRecord has to come
    // first because PutString narrows the length and slot size to 16 bits.
    HRESULT PutText(const std::u16string& text)
    {
        if (!FitsStringRecord(text.size()))
            return E_FAIL;
        return PutString(text, static_cast<uint32_t>(TextBytes(text.size())), F::kStringText, true);
    }

    // Hands out the next record, cleared. The reference stays valid while further records are
    // taken, since the table is the caller's fixed array. No bound is tested here, so the size of
    // the table has to come from the counting pass.
    SModelImageAttr& NextAttr()
    {
        SModelImageAttr& a = attrs[attrCount++];
        a = SModelImageAttr{};
        return a;
    }

    // Writes one node into the slot its parent chose for it. The order of steps fixes the layout:
    // name record first for a custom element, then the count record, then the attributes, and the
    // children last.
    HRESULT Fill(const XmlNode& node, uint32_t index, uint16_t parent, const TextRule& parentRule)
    {
        // The current attrCount is about to be stored in a 16-bit field, so it has to be a valid
        // index before any record is taken.
        if (!WithinLimits() || attrCount >= F::kMaxRecords)
            return E_FAIL;
        if (IsTextNode(node))
            return FillText(node, index, parent, parentRule);
        SModelImageNode& record = nodes[index];
        record = SModelImageNode{};
        record.parent = parent;
        record.firstChild = F::kNone;
        SHORT id = -1;
        WORD contentType = 0;
        bool inVocabulary = LookUpElement(node, &id, &contentType);
        zq::xml::XmlNamedNodeMap attributes = node.attributes();
        long attributeCount = attributes.length();
        if (inVocabulary) {
            record.kind = attributeCount > 0 ? F::kNodeElementWithAttributes : F::kNodeElement;
            record.id = static_cast<uint16_t>(id);
            record.attrList = attributeCount > 0 ? static_cast<uint16_t>(attrCount) : F::kNone;
        } else {
            record.kind = attributeCount > 0 ? F::kNodeCustomElementWithAttributes : F::kNodeCustomElement;
            // For a custom element id holds the index of its name record, not a vocabulary id.
            // With attrCount at 5, id becomes 5 and attrList 6, which holds because NextAttr takes
            // the name record before the count record.
            record.id = static_cast<uint16_t>(attrCount);
            record.attrList = attributeCount > 0 ? static_cast<uint16_t>(attrCount + 1) : F::kNone;
            SModelImageAttr& nameRecord = NextAttr();
            nameRecord.type = F::kValueString;
            nameRecord.second = 1;
            // Has to be read before PutText, which advances stringCount.
            nameRecord.first32 = static_cast<uint32_t>(stringCount);
            HRESULT hr = PutText(node.nodeName());
            if (FAILED(hr))
                return hr;
        }
        if (attributeCount > 0) {
            // The count record stores the number plus one in 16 bits, so 65535 attributes would
            // wrap to 0.
            if (attributeCount >= 0xFFFF)
                return E_FAIL;
            SModelImageAttr& countRecord = NextAttr();
            countRecord.type = F::kAttrCount;
            // SetAttributes takes the number of attributes from this field by subtracting one:
            // three attributes are stored as 4.
            countRecord.second = static_cast<uint16_t>(attributeCount + 1);
            countRecord.first32 = static_cast<uint16_t>(attributeCount);
            for (long i = 0; i < attributeCount; ++i) {
                HRESULT hr = FillAttribute(attributes.item(i));
                if (FAILED(hr))
                    return hr;
            }
        }
        HRESULT hr = S_OK;
        TextRule rule = RuleFor(node, inVocabulary, contentType, &hr);
        if (FAILED(hr))
            return hr;
        return FillChildren(node, index, rule);
    }

    // Gives all stored children one contiguous run of slots before descending into any of them. A
    // node can then describe its children by first index and count, and grandchildren land behind
    // the whole run.
    HRESULT FillChildren(const XmlNode& node, uint32_t index, const TextRule& rule)
    {
        if (!node.hasChildNodes())
            return S_OK;
        uint32_t stored = 0;
        for (XmlNode child = node.firstChild(); child; child = child.nextSibling())
            stored += IsStoredChild(child) ? 1 : 0;
        // Tested before anything is narrowed to 16 bits. The sum bounds both the first index and
        // the child count.
        if (nodeCount + stored > F::kMaxRecords)
            return E_FAIL;
        // An element whose children are all of skipped types still gets a firstChild here, with a
        // childCount of 0, so childCount is the field that tells whether there are children.
        nodes[index].firstChild = static_cast<uint16_t>(nodeCount);
        nodes[index].childCount = static_cast<uint16_t>(stored);
        uint32_t next = static_cast<uint32_t>(nodeCount);
        // Reserves the run before recursing. With the root in slot 0 and two children, these take
        // slots 1 and 2, and the first child's own children start at 3.
        nodeCount += stored;
        for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
            if (!IsStoredChild(child))
                continue;
            HRESULT hr = Fill(child, next++, static_cast<uint16_t>(index), rule);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // Stores one attribute by the value type its name has in the vocabulary. Unlike CountAttribute
    // it parses the value, so a malformed integer or an unknown keyword stops the conversion here.
    HRESULT FillAttribute(const XmlNode& attribute)
    {
        std::u16string name = attribute.nodeName();
        std::u16string value = TextOf(attribute);
        SHORT id = -1;
        WORD valueType = 0;
        SModelImageAttr& record = NextAttr();
        if (!AttributeIdFromName(name.c_str(), name.size(), &id, &valueType)) {
            record.type = F::kAttrCustom;
            record.first32 = static_cast<uint32_t>(stringCount);
            // The name takes the current string index and the value the next one, so the two
            // PutText calls below must run in this order.
            record.second32 = static_cast<uint32_t>(stringCount + 1);
            HRESULT hr = PutText(name);
            return FAILED(hr) ? hr : PutText(value);
        }
        record.second = static_cast<uint16_t>(id);
        switch (valueType) {
        case ValueInteger: {
            double fractional = 0.0;
            // An integer attribute may hold a fraction. It is then stored as a real number, so
            // that 1.5 is not cut to 1.
            if (IsFractionalNumberText(value, &fractional)) {
                PutRealAttribute(fractional, &record);
                return S_OK;
            }
            record.type = F::kAttrInteger;
            return !value.empty() && PutInteger(value, &record) ? S_OK : E_FAIL;
        }
        case ValueDouble: {
            PutRealAttribute(ParseDoubleText(value), &record);
            return S_OK;
        }
        case ValueKeyword: {
            record.type = F::kAttrKeyword;
            WORD keyword = 0;
            // The record keeps the id of the keyword and not its text, so a keyword outside the
            // vocabulary cannot be represented.
            if (!ValueKeywordIdFromName(value.c_str(), value.size(), &keyword))
                return E_FAIL;
            record.first32 = keyword;
            return S_OK;
        }
        default:
            record.type = F::kAttrText;
            record.first32 = static_cast<uint32_t>(stringCount);
            return PutText(value);
        }
    }

    // A real number goes into a single-precision record where that holds it
    // exactly (every reader of the image knows those), else whole.
    static bool HeldExactlyAsFloat(double number)
    {
        // The round trip through float decides: 0.5 comes back equal, 0.1 does not. NaN is treated
        // as not held, which sends it to the double form.
        return std::isnan(number) ? false : static_cast<double>(static_cast<float>(number)) == number;
    }
    // The record type tells the reader which form was used, so the type and the payload have to
    // change together.
    static void PutRealAttribute(double number, SModelImageAttr* record)
    {
        if (HeldExactlyAsFloat(number)) {
            record->type = F::kAttrFloat;
            record->first32 = std::bit_cast<uint32_t>(static_cast<float>(number));
            record->second32 = 0;
            return;
        }
        record->type = F::kAttrDouble;
        PutRecordDouble(number, record);
    }

    // An empty text node reads as 0; an empty attribute is refused by the caller.
    static bool PutInteger(const std::u16string& text, SModelImageAttr* record)
    {
        int magnitude = 0;
        int sign = 1;
        if (text.empty()) {
            record->first32 = 0;
            record->second32 = 1;
            return true;
        }
        if (!ParseSignedIntegerW(&magnitude, &sign, text.c_str(), static_cast<int>(text.size() + 1)))
            return false;
        record->first32 = static_cast<uint32_t>(magnitude);
        record->second32 = static_cast<uint32_t>(sign);
        return true;
    }

    // Turns a text node into a node record that points at one value record. The type of that
    // record depends on the parent's rule and, for numbers, on whether a float holds the value
    // exactly.
    HRESULT FillText(const XmlNode& node, uint32_t index, uint16_t parent, const TextRule& rule)
    {
        SModelImageNode& record = nodes[index];
        // attrCount is read here as the index of the value record, so this has to stand before
        // NextAttr advances it.
        record = SModelImageNode{F::kNodeText, 0, parent, F::kNone, 0, static_cast<uint16_t>(attrCount)};
        SModelImageAttr& value = NextAttr();
        value.second = 1;
        std::u16string text = TextOf(node);
        switch (rule.type) {
        case TextType::Integer: {
            // A number with a fraction is whole in the integer view and a
            // double in the real one, as when the model is read from its XML:
            // a float record holds it where a float holds it exactly, else its
            // text is kept as written.
            double number = 0;
            if (IsFractionalNumberText(text, &number)) {
                if (HeldExactlyAsFloat(number)) {
                    value.type = F::kValueFloat;
                    value.first32 = std::bit_cast<uint32_t>(static_cast<float>(number));
                    return S_OK;
                }
                value.type = F::kValueString;
                value.first32 = static_cast<uint32_t>(stringCount);
                return PutText(text);
            }
            value.type = F::kValueInteger;
            return PutInteger(text, &value) ? S_OK : E_FAIL;
        }
        case TextType::Float: {
            const double number = ParseDoubleText(text);
            if (HeldExactlyAsFloat(number)) {
                value.type = F::kValueFloat;
                value.first32 = std::bit_cast<uint32_t>(static_cast<float>(number));
            } else {
                value.type = F::kValueDouble;
                PutRecordDouble(number, &value);
            }
            return S_OK;
        }
        case TextType::Binary:
            value.type = F::kValueBinary;
            value.first32 = static_cast<uint32_t>(stringCount);
            if (rule.reserved == 0)
                return E_FAIL;
            // Reserves the slot without copying the node's text into it, so the area stays as
            // BuildTables cleared it.
            return PutString(text, rule.reserved, F::kStringBinary, false);
        case TextType::String:
            value.type = F::kValueString;
            value.first32 = static_cast<uint32_t>(stringCount);
            if (rule.reserved == 0)
                return PutText(text);
            // Repeats the test from CountText, because PutString would otherwise cut the text to
            // the slot without reporting it.
            if (static_cast<uint64_t>(text.size()) * 2 > rule.reserved)
                return E_FAIL; // the text would run into the next slot
            return PutString(text, rule.reserved, F::kStringText, true);
        }
        return E_FAIL;
    }

    // Selects the pass that Convert runs. The counting pass must not reach the Fill methods, which
    // write through the table pointers.
    bool fill_;
};

} // namespace

// Meant to be called twice on an unchanged document: first with null nodes or a zero node count to
// get the sizes, then with tables of those sizes. Returns S_FALSE when there is no document or
// root. The filling call leaves the four counts as the caller passed them.
HRESULT CModelInfoXmlHandler::BuildTables(SModelImageNode* nodes, WORD* nodeCount, SModelImageAttr* attrs,
                                          WORD* attrCount, SModelImageString* strings, DWORD* stringCount, BYTE* data,
                                          DWORD* dataSize)
{
    if (nodeCount == nullptr || attrCount == nullptr || stringCount == nullptr || dataSize == nullptr)
        return E_INVALIDARG;
    XmlNode root = Root();
    if (!Document() || !root)
        return S_FALSE;
    // The sizes are zeroed before counting, so a failed query leaves no stale numbers that could
    // be taken for table sizes.
    if (nodes == nullptr || *nodeCount == 0) {
        *nodeCount = 0;
        *attrCount = 0;
        *stringCount = 0;
        *dataSize = 0;
        TableBuilder counter(false);
        HRESULT hr = counter.Convert(root);
        if (FAILED(hr))
            return hr;
        // Has to come before the casts, which would silently cut a larger count to 16 or 32 bits.
        if (!counter.WithinLimits())
            return E_FAIL;
        *nodeCount = static_cast<WORD>(counter.nodeCount);
        *attrCount = static_cast<WORD>(counter.attrCount);
        *stringCount = static_cast<DWORD>(counter.stringCount);
        *dataSize = static_cast<DWORD>(counter.dataSize);
        return S_OK;
    }
    // A table may be null as long as its count is zero, as with a document that stores no strings.
    if ((*attrCount != 0 && attrs == nullptr) || (*stringCount != 0 && strings == nullptr) ||
        (*dataSize != 0 && data == nullptr))
        return E_INVALIDARG;
    std::memset(nodes, 0, static_cast<std::size_t>(*nodeCount) * sizeof(SModelImageNode));
    if (attrs)
        std::memset(attrs, 0, static_cast<std::size_t>(*attrCount) * sizeof(SModelImageAttr));
    if (strings)
        std::memset(strings, 0, static_cast<std::size_t>(*stringCount) * sizeof(SModelImageString));
    // PutString copies characters without their terminator, so the zeros written here end each
    // string and fill the unused tail of reserved slots.
    if (data)
        std::memset(data, 0, *dataSize);
    TableBuilder filler(true);
    filler.nodes = nodes;
    filler.attrs = attrs;
    filler.strings = strings;
    filler.data = data;
    filler.dataCapacity = *dataSize;
    HRESULT hr = filler.Convert(root);
    if (FAILED(hr))
        return hr;
    // The tables were sized by a query of this same document.
    if (filler.nodeCount > *nodeCount || filler.attrCount > *attrCount || filler.stringCount > *stringCount)
        return E_FAIL;
    return S_OK;
}

// Registers the prefix with its URI and then makes that URI the default one. EnsureWritableRoot
// calls it before creating the root of a new document.
HRESULT CModelInfoXmlHandler::EnsureNamespace()
{
    CCfgXmlNamespaceList* list = EnsureNamespaceList();
    if (list == nullptr)
        return E_OUTOFMEMORY;
    HRESULT hr = list->Add(kConfigNamespacePrefix, kConfigNamespaceUri);
    if (FAILED(hr))
        return hr;
    list->SetDefaultNamespace(kConfigNamespaceUri);
    return S_OK;
}

namespace {

// Rebuilds a document from borrowed tables, checking every index first.
class DocumentBuilder {
public:
    // Borrows the tables, which must outlive the builder, and keeps one visited flag per node. At
    // least one node is required, since Build reads nodes_[0] without a test; BuildFromBinary
    // checks that.
    DocumentBuilder(CModelInfoXmlHandler& handler, const SModelImageNode* nodes, WORD nodeCount,
                    const SModelImageAttr* attrs, WORD attrCount, const SModelImageString* strings, DWORD stringCount,
                    const BYTE* data, DWORD dataSize)
        : handler_(handler), nodes_(nodes), nodeCount_(nodeCount), attrs_(attrs), attrCount_(attrCount),
          strings_(strings), stringCount_(stringCount), data_(data), dataSize_(dataSize), visited_(nodeCount, false)
    {
    }

    // Creates the root from node 0 and then works through a stack of pairs, each a node index and
    // the XML parent to attach it to. Stops at the first result other than S_OK, which leaves a
    // partial tree for BuildFromBinary to release.
    HRESULT Build()
    {
        const std::u16string& uri = handler_.NamespaceList()->DefaultNamespace();
        std::u16string rootName;
        // The root has to be an element: a text node in slot 0 falls into the default case of
        // ElementName and fails.
        HRESULT hr = ElementName(nodes_[0], &rootName);
        if (hr != S_OK)
            return hr;
        XmlNode root;
        hr = handler_.CreateRootNode(nullptr, uri.c_str(), rootName.c_str(), &root);
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
        // Marks slot 0 as used, as BuildChild does for the other nodes.
        visited_[0] = true;
        hr = SetAttributes(nodes_[0], root);
        if (hr != S_OK)
            return hr;
        // Depth first without recursion: an image can nest as deep as it has nodes.
        std::vector<std::pair<uint32_t, XmlNode>> pending;
        hr = PushChildren(0, root, pending);
        while (hr == S_OK && !pending.empty()) {
            // The pair is copied out before pop_back destroys it, and BuildChild may then grow the
            // vector freely.
            auto [index, parent] = pending.back();
            pending.pop_back();
            hr = BuildChild(index, parent, pending);
        }
        return hr;
    }

private:
    // Queues the children of one element after checking their whole range, so BuildChild can index
    // nodes_ and visited_ without a bounds test of its own.
    HRESULT PushChildren(uint32_t index, const XmlNode& element, std::vector<std::pair<uint32_t, XmlNode>>& pending)
    {
        const SModelImageNode& record = nodes_[index];
        if (record.childCount == 0)
            return S_OK;
        uint32_t first = record.firstChild;
        // The run must end inside the table: with 10 nodes, two children from index 8 pass and
        // three are refused. Both fields are 16-bit, so the 32-bit sum cannot wrap.
        if (first == ModelImageFormat::kNone || first + static_cast<uint32_t>(record.childCount) > nodeCount_)
            return E_INVALIDARG;
        if (first <= index)
            return E_FAIL; // children always follow their parent: anything else is a cycle
        // Pushed last to first, so the first child is popped first. For children 3 and 4 the stack
        // gets 4 and then 3; node 3 and all its descendants are finished before 4 is appended,
        // which keeps document order.
        for (uint32_t i = record.childCount; i-- > 0;)
            pending.emplace_back(first + i, element);
        return S_OK;
    }

    // Attaches one queued node to its parent. A text node ends here, while an element gets its
    // attributes and then queues its own children.
    HRESULT BuildChild(uint32_t index, const XmlNode& parent, std::vector<std::pair<uint32_t, XmlNode>>& pending)
    {
        if (visited_[index])
            return E_FAIL; // a node claimed by two parents
        visited_[index] = true;
        const SModelImageNode& record = nodes_[index];
        if (record.kind == ModelImageFormat::kNodeText)
            return SetText(record, parent);
        std::u16string name;
        HRESULT hr = ElementName(record, &name);
        if (hr != S_OK)
            return hr;
        XmlNode element;
        const std::u16string& uri = handler_.NamespaceList()->DefaultNamespace();
        hr = handler_.CreateNode(nullptr, uri.c_str(), name.c_str(), &element);
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
        if (!parent.appendChild(element))
            return E_FAIL;
        hr = SetAttributes(record, element);
        return hr == S_OK ? PushChildren(index, element, pending) : hr;
    }

    // Returns null for an index outside the table, so callers can test the record instead of
    // repeating the bounds check.
    const SModelImageAttr* Attr(uint32_t index) const { return index < attrCount_ ? &attrs_[index] : nullptr; }

    // Passes the table sizes along with the index, so that the lookup has the limits to check
    // against.
    bool Text(uint32_t stringIndex, std::u16string* text) const
    {
        return ImageText(strings_, stringCount_, data_, dataSize_, stringIndex, text);
    }

    // Reads the name from the vocabulary by id, or, for a custom element, from the string its name
    // record points to. An empty custom name is refused because no element can be created from it.
    HRESULT ElementName(const SModelImageNode& record, std::u16string* name) const
    {
        switch (record.kind) {
        case ModelImageFormat::kNodeElement:
        case ModelImageFormat::kNodeElementWithAttributes: {
            const WCHAR* shortName = nullptr;
            // An id the vocabulary does not know yields S_FALSE rather than E_FAIL, and that value
            // travels unchanged through Build to the caller of BuildFromBinary.
            if (!ElementNameFromId(static_cast<SHORT>(record.id), &shortName, nullptr, nullptr))
                return S_FALSE;
            *name = shortName;
            return S_OK;
        }
        case ModelImageFormat::kNodeCustomElement:
        case ModelImageFormat::kNodeCustomElementWithAttributes: {
            const SModelImageAttr* nameRecord = Attr(record.id);
            if (!nameRecord || nameRecord->type != ModelImageFormat::kValueString || !Text(nameRecord->first32, name) ||
                name->empty())
                return E_FAIL;
            return S_OK;
        }
        default: return E_FAIL;
        }
    }

    // The sign comes solely from the second argument: 12 with -1 gives "-12", and 12 with 0 or 1
    // gives "12".
    static std::u16string SignedText(uint32_t magnitude, int32_t sign)
    {
        WCHAR buffer[kNumberBuffer];
        StringCchPrintfW(buffer, kNumberBuffer, u"%d", static_cast<int>(magnitude));
        return (sign < 0 ? u"-" : u"") + std::u16string(buffer);
    }

    // A float record's value, widened to a double.
    static double FloatOf(uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

    static std::u16string DoubleText(const SModelImageAttr& record) { return RealText(RecordDouble(record)); }

    // The shortest text that reads back as the very same double, and as a
    // double: a whole one keeps a fraction ("-1000.0").
    static std::u16string RealText(double number) { return zq::RealTextWide(number); }

    // Rebuilds the name and text of one attribute. A custom record holds two string indexes, while
    // the other types keep a vocabulary id in second and the value in the 32-bit fields.
    HRESULT AttributeValue(const SModelImageAttr& record, std::u16string* name, std::u16string* value) const
    {
        using namespace ModelImageFormat;
        if (record.type == kAttrCustom)
            return Text(record.first32, name) && Text(record.second32, value) && !name->empty() ? S_OK : E_FAIL;
        const WCHAR* shortName = nullptr;
        if (!AttributeNameFromId(static_cast<SHORT>(record.second), &shortName, nullptr, nullptr))
            return E_FAIL;
        *name = shortName;
        switch (record.type) {
        case kAttrInteger: *value = SignedText(record.first32, static_cast<int32_t>(record.second32)); return S_OK;
        case kAttrFloat: *value = RealText(FloatOf(record.first32)); return S_OK;
        case kAttrDouble: *value = DoubleText(record); return S_OK;
        case kAttrText: return Text(record.first32, value) ? S_OK : E_FAIL;
        case kAttrKeyword: {
            const WCHAR* keyword = nullptr;
            // Keyword ids are 16-bit. Without this test 0x10005 would be cut to 5 and read as
            // another keyword.
            if (record.first32 > 0xFFFF ||
                !ValueKeywordNameFromId(static_cast<WORD>(record.first32), &keyword, nullptr))
                return E_FAIL;
            *value = keyword;
            return S_OK;
        }
        default: return E_FAIL;
        }
    }

    // The record at attrList holds the count and the attributes follow it directly. Node kinds
    // without attributes return at once and their attrList is not read.
    HRESULT SetAttributes(const SModelImageNode& record, const XmlNode& element)
    {
        using namespace ModelImageFormat;
        if (record.kind != kNodeElementWithAttributes && record.kind != kNodeCustomElementWithAttributes)
            return S_OK;
        const SModelImageAttr* count = Attr(record.attrList);
        // A second of 0 has to be refused, as subtracting one from it below would wrap to a huge
        // count.
        if (!count || count->type != kAttrCount || count->second == 0)
            return E_FAIL;
        uint32_t attributeCount = count->second - 1u;
        // Checks the whole run once, so the loop can index attrs_ directly. With attrList 5 and
        // three attributes the last is at index 8, so the table needs at least 9 records.
        if (record.attrList + 1u + attributeCount > attrCount_)
            return E_FAIL;
        for (uint32_t i = 0; i < attributeCount; ++i) {
            std::u16string name;
            std::u16string value;
            HRESULT hr = AttributeValue(attrs_[record.attrList + 1 + i], &name, &value);
            if (hr != S_OK)
                return hr;
            hr = handler_.SetAttributeText(element, name.c_str(), value.c_str());
            if (hr != S_OK)
                return FAILED(hr) ? hr : E_FAIL;
        }
        return S_OK;
    }

    // Gives the parent the text of one value record. Text nodes have no XML node of their own in
    // pending, which is why the parent is passed in.
    HRESULT SetText(const SModelImageNode& record, const XmlNode& parent)
    {
        using namespace ModelImageFormat;
        const SModelImageAttr* value = Attr(record.attrList);
        if (!value)
            return E_INVALIDARG;
        std::u16string text;
        switch (value->type) {
        case kValueInteger: text = SignedText(value->first32, static_cast<int32_t>(value->second32)); break;
        case kValueDouble: text = DoubleText(*value); break;
        case kValueFloat: text = RealText(FloatOf(value->first32)); break;
        case kValueString:
            if (!Text(value->first32, &text))
                return E_FAIL;
            break;
        default: return E_INVALIDARG;
        }
        return handler_.SetNodeText(parent, text.c_str());
    }

    CModelInfoXmlHandler& handler_;
    const SModelImageNode* nodes_;
    uint32_t nodeCount_;
    const SModelImageAttr* attrs_;
    uint32_t attrCount_;
    const SModelImageString* strings_;
    uint32_t stringCount_;
    const BYTE* data_;
    uint32_t dataSize_;
    // One flag per node record. It catches overlapping child ranges, which the index order test in
    // PushChildren cannot see.
    std::vector<bool> visited_;
};

} // namespace

// Replaces the current document with one built from the tables. The old document is released as
// soon as the arguments pass, so a later failure leaves the handler without one. Any result other
// than S_OK, S_FALSE included, means nothing was built.
HRESULT CModelInfoXmlHandler::BuildFromBinary(const SModelImageNode* nodes, WORD nodeCount,
                                              const SModelImageAttr* attrs, WORD attrCount,
                                              const SModelImageString* strings, DWORD stringCount, const BYTE* data,
                                              DWORD dataSize)
{
    if (nodes == nullptr || nodeCount == 0 || (attrCount != 0 && attrs == nullptr) ||
        (stringCount != 0 && strings == nullptr) || (dataSize != 0 && data == nullptr))
        return E_INVALIDARG;
    ReleaseDocument();
    // The builder takes the default namespace from this list without a null test, so the list has
    // to exist before the call.
    if (NamespaceList() == nullptr)
        return E_FAIL;
    std::unique_ptr<zq::xml::XmlDocument> document;
    HRESULT hr = CreateDocument(&document);
    if (hr != S_OK)
        return hr;
    // Installed before building because DocumentBuilder creates its nodes through the handler.
    SetDocument(std::move(document));
    DocumentBuilder builder(*this, nodes, nodeCount, attrs, attrCount, strings, stringCount, data, dataSize);
    hr = builder.Build();
    if (hr != S_OK)
        ReleaseDocument();
    return hr;
}

} // namespace UICore

// ---- model-information source ----

namespace UICore {

namespace {

// These spellings have to match the document exactly. The section names are used for lookups
// below, and the functions name also for creating a missing section.
constexpr WCHAR kSectionFunctions[] = u"f";
constexpr WCHAR kSectionProhibits[] = u"p";
constexpr WCHAR kSectionPriority[] = u"y";
constexpr WCHAR kSectionModelInfo[] = u"i";
constexpr WCHAR kFunctionEntry[] = u"F";
constexpr WCHAR kElementEntry[] = u"E";
// The same letter as the functions section, but used as an attribute on function and priority
// entries. It is kept apart so that either can change alone.
constexpr WCHAR kFidAttribute[] = u"f";
constexpr char kFidAttributeName[] = "f";
constexpr char kEidAttributeName[] = "e";
constexpr WCHAR kUserDataRoot[] = u"d";
constexpr WCHAR kVersionAttr[] = u"z";
// Vocabulary id of the attribute that WriteElements reads. A value of 1 marks an element as
// locked.
constexpr SHORT kAttrAdminLock = 94;
// Limit in characters for the plain text that AppendNodeXml writes. Numbers and kept fractions do
// not go through it.
constexpr std::size_t kContentTextMax = 383;

// Reads digits up to the first other character: "12ab" gives 12, and text that starts with no
// digit gives 0. Values past 32 bits wrap around.
DWORD LeadingDecimal(const std::u16string& text)
{
    DWORD value = 0;
    for (WCHAR c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + static_cast<DWORD>(c - u'0');
    }
    return value;
}

// The names above as the document spells them, for walking its nodes.
constexpr char kSectionFunctionsName[] = "f";
constexpr char kFunctionEntryName[] = "F";
constexpr char kElementEntryName[] = "E";

// The first child element of the name whose attribute reads exactly text.
// Element eid of function fid, the first in document order as the selection
// //f/F[@f='fid']/E[@e='eid'] finds it. The functions section is a child of
// the root, so only the sections are walked instead of every node of the
// model for each element asked (a default DEVMODE asks one per function).
XmlNode FindElementEntry(const XmlNode& root, DWORD fid, DWORD eid)
{
    // Ids are compared as signed decimal text, the form in which WriteElements writes them:
    // 0xFFFFFFFF is looked up as "-1".
    const std::string fidText = std::to_string(static_cast<int>(fid));
    const std::string eidText = std::to_string(static_cast<int>(eid));
    for (XmlNode section = root.firstChild(); section; section = section.nextSibling()) {
        if (!section.hasName(kSectionFunctionsName))
            continue;
        for (XmlNode function = section.firstChild(); function; function = function.nextSibling()) {
            // A function with the right id but without the wanted element does not end the search;
            // later functions with the same id are still tried.
            if (!function.hasName(kFunctionEntryName) || !function.attributeIs(kFidAttributeName, fidText))
                continue;
            for (XmlNode element = function.firstChild(); element; element = element.nextSibling()) {
                if (element.hasName(kElementEntryName) && element.attributeIs(kEidAttributeName, eidText))
                    return element;
            }
        }
    }
    return XmlNode();
}

} // namespace

// Returns false and leaves *value alone when the attribute is missing or does not parse. A
// negative number is kept as its bit pattern, so "-1" comes out as 0xFFFFFFFF.
bool ReadEntryNumber(const XmlNode& entry, const WCHAR* name, DWORD* value)
{
    std::optional<std::u16string> text = entry.getAttribute(name);
    std::optional<LONG> parsed = text ? ParseDecimalInteger(*text) : std::nullopt;
    if (!parsed)
        return false;
    *value = static_cast<DWORD>(*parsed);
    return true;
}

// Signed view of ReadEntryNumber: the cast turns 0xFFFFFFFF back into -1, and nullopt keeps a
// missing number apart from a stored 0.
std::optional<int32_t> EntryNumber(const XmlNode& entry, const WCHAR* name)
{
    DWORD value = 0;
    if (!ReadEntryNumber(entry, name, &value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Returns S_FALSE when the file cannot be opened, which lets a caller tell that from a file that
// is too large or does not load. The earlier entries are kept when one of these checks stops the
// load.
HRESULT CModelInfoXmlHandler::LoadFile(LPCWSTR path)
{
    if (path == nullptr)
        return E_INVALIDARG;
    HANDLE probe = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return S_FALSE;
    CloseHandle(probe);
    if (!CfgXDocumentWithinLimit(path))
        return E_FAIL;
    // The entries point at nodes of the previous document. BuildFunctionMap does not overwrite an
    // id it already holds, so without this the old nodes would keep answering.
    entries_.clear();
    return Load(path);
}

// Copies an element with its text, children and attributes into node, recursing for the children.
// Returns 0 only when there is nothing to copy or nowhere to put it. Values that cannot be read
// are skipped or stored as far as they parse, and do not fail the call.
int CModelInfoXmlHandler::NodeFromDom(CCoreBaseInfo* node, const XmlNode& element) const
{
    if (node == nullptr || !element)
        return 0;
    const std::u16string name = element.baseName();
    SHORT kind = -1;
    WORD contentType = 0;
    if (name.empty())
        kind = kVocabularyCustomId;
    else if (!ElementIdFromName(name.c_str(), name.size(), &kind, &contentType))
        kind = -1, contentType = 0;
    // An element the vocabulary does not know ends up with kind -1, which AppendNodeXml later
    // leaves out together with its children.
    node->SetKind(kind);
    node->SetContentType(static_cast<SHORT>(contentType));
    node->SetName(name.c_str());

    XmlNode first = element.firstChild();
    // The text counts only when it is the first child; text that follows a child element is not
    // picked up.
    if (first && first.nodeType() == XmlNodeType::Text) {
        if (std::optional<std::u16string> value = first.nodeValue())
            node->SetText(kSelfKind, value->c_str());
    }

    // The dynamic type of the target decides whether element entries are skipped. Descendants are
    // built as plain CCoreBaseInfo, so the skip applies to the direct children of a function.
    const bool isFunction = dynamic_cast<CCoreFunction*>(node) != nullptr;
    for (XmlNode child = element.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        if (isFunction && child.baseName() == kElementEntry)
            continue; // elements load on first use
        auto built = std::make_unique<CCoreBaseInfo>();
        NodeFromDom(built.get(), child);
        // Ownership passes to the parent node with release().
        node->AddChild(built.release());
    }

    zq::xml::XmlNamedNodeMap attributes = element.attributes();
    for (long i = 0; i < attributes.length(); ++i) {
        XmlNode attribute = attributes.item(i);
        std::optional<std::u16string> text = attribute.nodeValue();
        const std::u16string qualified = attribute.nodeName();
        if (!text || qualified.empty())
            continue;
        SHORT id = 0;
        WORD valueType = 0;
        // An unknown attribute is kept by name and text, so AppendNodeXml can write it back
        // unchanged.
        if (!AttributeIdFromName(qualified.c_str(), qualified.size(), &id, &valueType)) {
            node->AddAttributeItem(qualified.c_str(), text->c_str());
            continue;
        }
        const std::string narrow = zq::WideToUtf8(*text);
        switch (valueType) {
        case ValueInteger: {
            double fractional = 0.0;
            // The integer branch parses with base 0, so the prefix picks the base: "0x10" is read
            // as 16 and "010" as 8. Text without leading digits gives 0.
            if (IsFractionalNumberText(*text, &fractional))
                node->SetAttributeDouble(id, fractional); // a real function's limit
            else
                node->SetAttributeInt(kSelfKind, id, static_cast<LONG>(std::strtoll(narrow.c_str(), nullptr, 0)));
            break;
        }
        case ValueDouble: node->SetAttributeDouble(id, ParseDoubleText(*text)); break;
        case ValueKeyword: {
            WORD keyword = 0;
            // A keyword outside the vocabulary is dropped and the attribute stays unset.
            if (ValueKeywordIdFromName(text->c_str(), text->size(), &keyword))
                node->SetAttributeBool(id, keyword);
            break;
        }
        default: node->SetAttributeText(id, text->c_str()); break;
        }
    }
    return 1;
}

// Writes node and its subtree below parent, the counterpart of NodeFromDom. Kinds 0, 1 and -1 are
// left out along with everything beneath them. Nothing is reported back, so an element that cannot
// be created is missing from the output without an error.
void CModelInfoXmlHandler::AppendNodeXml(XmlNode parent, const CCoreBaseInfo* node) const
{
    if (!parent || node == nullptr || node->Kind() == 0 || node->Kind() == 1 || node->Kind() == -1)
        return;
    const WCHAR* shortName = nullptr;
    std::size_t length = 0;
    WORD contentType = 0;
    // Falls back to the stored name when the id has no entry in the vocabulary, which is how
    // custom elements keep theirs.
    std::u16string name = ElementNameFromId(node->Kind(), &shortName, &length, &contentType)
                              ? std::u16string(shortName, length)
                              : node->Name();
    XmlNode element;
    if (FAILED(CreateNode(nullptr, NamespaceList() ? NamespaceList()->DefaultNamespace().c_str() : kConfigNamespaceUri,
                          name.c_str(), &element)) ||
        !parent.appendChild(element))
        return;
    for (const CoreAttributeItem& item : node->Items()) {
        const WCHAR* attrName = nullptr;
        std::size_t attrLength = 0;
        WORD valueType = 0;
        if (!AttributeNameFromId(item.id, &attrName, &attrLength, &valueType)) {
            SetAttributeText(element, item.name.c_str(), item.text.c_str());
            continue;
        }
        std::u16string text;
        if (item.type == ItemType::Integer) {
            text = zq::FormatWide(u"%d", item.intValue);
        } else if (item.type == ItemType::Double) {
            text = zq::RealTextWide(item.doubleValue);
        } else if (item.type == ItemType::Keyword) {
            const WCHAR* keyword = nullptr;
            std::size_t keywordLength = 0;
            // The negative test has to precede the cast to WORD, which would turn -1 into 65535.
            // An attribute without a valid keyword is left out instead of written empty.
            if (item.intValue < 0 ||
                !ValueKeywordNameFromId(static_cast<WORD>(item.intValue), &keyword, &keywordLength))
                continue;
            text.assign(keyword, keywordLength);
        } else {
            text = item.text;
        }
        SetAttributeText(element, std::u16string(attrName, attrLength).c_str(), text.c_str());
    }
    for (const auto& child : node->Children())
        AppendNodeXml(element, child.get());
    // The order of the tests matters. Integer content with a fraction keeps its text, so 2.5 is
    // not written as 2; then come the integer and real readings; whatever has no number falls
    // through to plain text, cut at the limit. Binary content writes no text.
    std::u16string content;
    LONG number = 0;
    double real = 0;
    if (node->ContentType() == ContentInteger && IsFractionalNumberText(node->TextContent(), nullptr))
        content = node->TextContent(); // a real value the integer view cuts
    else if (node->ContentType() == ContentInteger && node->GetIntValue(kSelfKind, &number))
        content = zq::FormatWide(u"%d", number);
    else if (node->ContentType() == ContentDouble && node->GetDoubleValue(kSelfKind, &real))
        content = zq::RealTextWide(real);
    else if (node->ContentType() != ContentBinary)
        content = node->TextContent().substr(0, kContentTextMax);
    if (!content.empty())
        SetNodeText(element, content.c_str());
}

// Adds the functions of the document to map, or just those in filter when one is given. Returns 0
// without a functions section, and also at the first entry whose id cannot be read, in which case
// the functions added before it stay in the map.
int CModelInfoXmlHandler::BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB,
                                           WCHAR region, CCoreDevmode** snapshotHolder)
{
    XmlNode section;
    if (map == nullptr || Document() == nullptr || FindSection(kSectionFunctions, &section) != S_OK || !section)
        return 0;
    for (XmlNode entry = section.firstChild(); entry; entry = entry.nextSibling()) {
        if (!entry.isElement())
            continue;
        DWORD fid = 0;
        if (!ReadEntryNumber(entry, kFidAttribute, &fid))
            return 0;
        // Runs before the entry is recorded, so GetElementList finds nothing for a function that
        // was filtered out here.
        if (filter && std::find(filter->begin(), filter->end(), fid) == filter->end())
            continue;
        // Done before the test on map, so a function that is already loaded still gets its node
        // recorded. With duplicate ids the first entry wins in both places.
        entries_.try_emplace(fid, entry);
        if (map->count(fid))
            continue;
        auto function = std::make_unique<CCoreFunction>();
        NodeFromDom(function.get(), entry);
        function->SetUpLoaded(fid, unitA, unitB, region, snapshotHolder);
        (*map)[fid] = std::move(function);
    }
    return 1;
}

// Loads the elements that NodeFromDom skipped for a function, appending to whatever list already
// holds. Returns 0 for an id that BuildFunctionMap has not recorded, and 1 for a function without
// elements.
int CModelInfoXmlHandler::GetElementList(DWORD fid, NodeList* list)
{
    auto it = entries_.find(fid);
    if (it == entries_.end() || list == nullptr)
        return 0;
    for (const XmlNode& element : it->second.selectNodes(kElementEntry)) {
        auto node = std::make_unique<CCoreItemInfo>();
        NodeFromDom(node.get(), element);
        list->push_back(std::move(node));
    }
    return 1;
}

// Searches the document directly and so works without a prior BuildFunctionMap. The caller owns
// the returned object; null means that there is no document or no such element.
CCoreItemInfo* CModelInfoXmlHandler::GetElement(DWORD fid, DWORD eid)
{
    XmlNode root = Document() ? Root() : XmlNode();
    if (!root)
        return nullptr;
    XmlNode found = FindElementEntry(root, fid, eid);
    if (!found)
        return nullptr;
    auto node = std::make_unique<CCoreItemInfo>();
    NodeFromDom(node.get(), found);
    return node.release();
}

// Appends one node per rule element, in document order. BuildEntries is called once NodeFromDom
// has filled the node. Returns 0 and adds nothing when the section is missing.
int CModelInfoXmlHandler::GetProhibitList(ProhibitList* list)
{
    XmlNode section;
    if (list == nullptr || Document() == nullptr || FindSection(kSectionProhibits, &section) != S_OK || !section)
        return 0;
    for (XmlNode rule = section.firstChild(); rule; rule = rule.nextSibling()) {
        if (!rule.isElement())
            continue;
        auto node = std::make_unique<CCoreProhibitInfo>();
        NodeFromDom(node.get(), rule);
        node->BuildEntries();
        list->push_back(std::move(node));
    }
    return 1;
}

// Returns the function ids in document order, duplicates included. The list is cleared first, so
// it is empty when 0 is returned.
int CModelInfoXmlHandler::GetPriorityList(std::vector<DWORD>* fids)
{
    if (fids == nullptr)
        return 0;
    fids->clear();
    XmlNode section;
    if (Document() == nullptr || FindSection(kSectionPriority, &section) != S_OK || !section)
        return 0;
    for (XmlNode child = section.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        // A child without the attribute is skipped, while one whose attribute does not start with
        // a digit adds an id of 0.
        if (std::optional<std::u16string> fid = child.getAttribute(kFidAttribute))
            fids->push_back(LeadingDecimal(*fid));
    }
    return 1;
}

// Takes the first matching element anywhere in the document, not just below the root. The caller
// owns the result.
CCoreBaseInfo* CModelInfoXmlHandler::GetModelInfoNode()
{
    XmlNode root = Document() ? Root() : XmlNode();
    if (!root)
        return nullptr;
    XmlNode found = root.selectSingleNode(zq::FormatWide(u"//%s", kSectionModelInfo));
    if (!found)
        return nullptr;
    auto node = std::make_unique<CCoreBaseInfo>();
    NodeFromDom(node.get(), found);
    return node.release();
}

// Returns the root of the current document, or creates a document with one. An existing document
// keeps the version it has; the argument is used for a new root alone.
HRESULT CModelInfoXmlHandler::EnsureWritableRoot(DWORD version, XmlNode* root)
{
    if (Document() != nullptr) {
        *root = Root();
        return *root ? S_OK : E_FAIL;
    }
    std::unique_ptr<zq::xml::XmlDocument> document;
    HRESULT hr = CreateDocument(&document);
    if (FAILED(hr))
        return hr;
    SetDocument(std::move(document));
    // Comes before the root is created, so the list already knows the namespace that the root is
    // placed in.
    hr = EnsureNamespace();
    if (FAILED(hr))
        return hr;
    hr = CreateRootNode(nullptr, kConfigNamespaceUri, kUserDataRoot, root);
    if (FAILED(hr) || !*root)
        return FAILED(hr) ? hr : E_FAIL;
    return SetAttributeText(*root, kVersionAttr, zq::FormatWide(u"%u", version).c_str());
}

// Replaces the whole entry of one function with the user-defined elements of list, creating the
// document and the functions section when needed. Elements written earlier for this function but
// absent from list are gone afterwards.
int CModelInfoXmlHandler::WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch)
{
    XmlNode root;
    if (FAILED(EnsureWritableRoot(version, &root)))
        return 0;
    XmlNode functions = root.selectSingleNode(zq::FormatWide(u"//%s", kSectionFunctions));
    if (!functions) {
        if (FAILED(CreateNode(nullptr, kConfigNamespaceUri, kSectionFunctions, &functions)) ||
            !root.appendChild(functions))
            return 0;
    }
    XmlNode old = root.selectSingleNode(
        zq::FormatWide(u"//%s[@%s='%d']", kFunctionEntry, kFidAttribute, static_cast<int>(fid)));
    if (old) {
        if (!old.parentNode().removeChild(old))
            return 0;
        // Drops the recorded nodes that refer to the removed entry, so GetElementList cannot read
        // from a detached node. The new entry is not recorded here; BuildFunctionMap does that.
        // The loop takes the next iterator from erase, as the erased one is no longer valid.
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second == old ? entries_.erase(it) : std::next(it);
    }
    XmlNode entry;
    if (FAILED(CreateNode(nullptr, kConfigNamespaceUri, kFunctionEntry, &entry)) || !functions.appendChild(entry) ||
        FAILED(SetAttributeText(entry, kFidAttribute, zq::FormatWide(u"%d", static_cast<int>(fid)).c_str())))
        return 0;
    for (const auto& node : list) {
        if (!IsUserDefinedNode(node.get()))
            continue;
        LONG lock = 0;
        const bool locked = node->GetAttribute(kSelfKind, kAttrAdminLock, &lock) && lock == 1;
        // With adminSwitch nonzero just the locked elements are written, with 0 just the unlocked
        // ones. A missing lock attribute, or a value other than 1, counts as unlocked.
        if ((adminSwitch != 0) == locked)
            AppendNodeXml(entry, node.get());
    }
    return 1;
}

// Turns the HRESULT of the base class into 1 or 0. Anything but S_OK, other success codes
// included, counts as failure.
int CModelInfoXmlHandler::SaveFile(LPCWSTR path)
{
    if (Document() == nullptr || path == nullptr)
        return 0;
    return CCfgXmlHandler::SaveFile(path) == S_OK ? 1 : 0;
}

// Stores the document as UTF-8 in a binary printer value. No terminator is written, so a reader
// has to go by the size of the value. Returns 1 on success and 0 otherwise.
int CModelInfoXmlHandler::SaveToPrinterData(HANDLE printer, LPCWSTR valueName)
{
    if (printer == nullptr || valueName == nullptr || Document() == nullptr)
        return 0;
    std::string bytes = zq::WideToUtf8(Document()->xml());
    // The stored text leaves out the line break that ends it.
    if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
        bytes.resize(bytes.size() - 2);
    else if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    // A writable copy, because SetPrinterDataW takes the value name as a non-const pointer.
    std::u16string name(valueName);
    return SetPrinterDataW(printer, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(bytes.data()),
                           static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS
               ? 1
               : 0;
}

// The header reader answers these: a missing version fails it, a missing
// custom version or category reads as 0.
DWORD CModelInfoXmlHandler::GetVersion()
{
    DWORD version = 0;
    return ReadHeader(nullptr, &version, nullptr, nullptr) == S_OK ? version : 0xFFFFFFFFu;
}

DWORD CModelInfoXmlHandler::GetCustomVersion()
{
    DWORD customVersion = 0;
    return ReadHeader(nullptr, nullptr, &customVersion, nullptr) == S_OK ? customVersion : 0xFFFFFFFFu;
}

// The failure value is 0xFFFF here because the category is 16-bit; 0 means that the header was
// read but names no category or names 0.
WORD CModelInfoXmlHandler::GetPrinterCategory()
{
    WORD category = 0;
    return ReadHeader(nullptr, nullptr, nullptr, &category) == S_OK ? category : 0xFFFF;
}

} // namespace UICore
