/*
 * Reads and writes typed attributes of XML nodes by numeric vocabulary id. An id is first turned
 * into the short name the documents use, and refused when its vocabulary type is not the kind
 * asked for. Reads go through ReadAttributeText, which tells a missing attribute from a failure,
 * before the text is parsed as a number or looked up as a keyword. Writes and removals resolve the
 * name the same way and change the node in place. CloneAt, CopyChildren and CloneChild call one
 * another to copy an element tree.
 */
#include "api/cfgx/CfgXNodeValues.h"

#include <cstdint>

#include "platform/WideFormat.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNamedNodeMap.h"
#include "settings/ConfigVocabulary.h"

using zq::xml::XmlDocument;
using zq::xml::XmlNode;
using zq::xml::XmlNodeType;

namespace CFGXAPI {

namespace {

constexpr std::uint32_t kHexBase = 16;
constexpr std::uint32_t kDecimalBase = 10;
// The magnitude of the most negative 32-bit value.
constexpr std::uint64_t kLargestMagnitude = 0x80000000ull;
constexpr std::uint64_t kLargestUnsigned = 0xFFFFFFFFull;
constexpr LONG kLargestKeyword = 0xFFFF;
constexpr LONG kLargestVocabularyId = 0x7FFF;

// Gives -1 for a character that is no digit of the base: 'a' is 10 in base 16 but refused in base
// 10.
int DigitValue(char16_t c, std::uint32_t base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value >= 0 && static_cast<std::uint32_t>(value) < base ? value : -1;
}

std::optional<AttributeKind> KindOfValueType(WORD valueType)
{
    switch (valueType) {
    case UICore::ValueInteger: return AttributeKind::Integer;
    case UICore::ValueKeyword: return AttributeKind::Boolean;
    case UICore::ValueText: return AttributeKind::Text;
    default: return std::nullopt;
    }
}

std::optional<std::u16string> ReadAttributeText(const XmlNode& node, SHORT attributeId, AttributeKind kind,
                                                AttributeRead* outcome)
{
    *outcome = AttributeRead::Failed;
    // The outcome is still Failed here, so an unknown id, a wrong kind or a node that is no
    // element is not mistaken for a missing attribute.
    std::optional<std::u16string> name = AttributeShortName(attributeId, kind);
    if (!name || !node || !node.isElement())
        return std::nullopt;
    std::optional<std::u16string> text = node.getAttribute(*name);
    if (!text) {
        *outcome = AttributeRead::Missing;
        return std::nullopt;
    }
    *outcome = AttributeRead::Value;
    return text;
}

bool CopyChildren(const XmlNode& source, const XmlNode& target, int depth);

XmlNode CloneAt(const XmlNode& element, int depth)
{
    // Bounds the recursion. A tree nested too deeply fails as a whole instead of being copied
    // without its lower levels.
    if (depth > zq::xml::kMaxElementDepth)
        return XmlNode();
    XmlDocument* document = element.ownerDocument();
    XmlNode copy = document->createNode(XmlNodeType::Element, element.nodeName(), element.namespaceURI());
    if (!copy)
        return XmlNode();
    zq::xml::XmlNamedNodeMap attributes = element.attributes();
    for (long i = 0; i < attributes.length(); ++i) {
        XmlNode attribute = attributes.item(i);
        if (!copy.setAttribute(attribute.nodeName(), attribute.nodeValue().value_or(u"")))
            return XmlNode();
    }
    // One child that cannot be copied discards the whole copy, so callers do not get a partial
    // element.
    return CopyChildren(element, copy, depth) ? copy : XmlNode();
}

XmlNode CloneChild(const XmlNode& child, int depth)
{
    XmlDocument* document = child.ownerDocument();
    switch (child.nodeType()) {
    case XmlNodeType::Element: return CloneAt(child, depth + 1);
    case XmlNodeType::Text:
    // CDATA becomes an ordinary text node with the same characters.
    case XmlNodeType::CData: return document->createTextNode(child.nodeValue().value_or(u""));
    case XmlNodeType::Comment: return document->createComment(child.nodeValue().value_or(u""));
    default: return XmlNode();
    }
}

bool CopyChildren(const XmlNode& source, const XmlNode& target, int depth)
{
    for (XmlNode child = source.firstChild(); child; child = child.nextSibling()) {
        // Skipped here because CloneChild returns null for this kind, which would fail the whole
        // copy.
        if (child.nodeType() == XmlNodeType::ProcessingInstruction)
            continue;
        XmlNode copy = CloneChild(child, depth);
        if (!copy || !target.appendChild(copy))
            return false;
    }
    return true;
}

} // namespace

// For "-0x10" the sign is taken first, then the prefix selects base 16, the digits give 16 and the
// result is -16.
std::optional<LONG> ParseDocumentInteger(std::u16string_view text)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative)
        ++at;
    std::uint32_t base = kDecimalBase;
    if (text.size() > at + 1 && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')) {
        base = kHexBase;
        at += 2;
    }
    // Refuses texts without digits: an empty one, "-" and "0x".
    if (at >= text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const int digit = DigitValue(text[at], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so the 64-bit magnitude stays below 2^36 and cannot wrap,
        // however long the text is.
        if (magnitude > kLargestUnsigned)
            return std::nullopt;
    }
    // Hexadecimal texts name bit patterns ("0xFFFFFFFF"); decimals are signed.
    if (negative && magnitude > kLargestMagnitude)
        return std::nullopt;
    // 2147483647 passes and 2147483648 is refused, while "0x80000000" passes and gives
    // -2147483648.
    if (!negative && base == kDecimalBase && magnitude >= kLargestMagnitude)
        return std::nullopt;
    // Negating in unsigned arithmetic avoids signed overflow: for "-5" the low 32 bits are
    // 0xFFFFFFFB, which read as -5.
    const std::uint32_t bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
    return static_cast<LONG>(bits);
}

std::optional<SHORT> VocabularyIdOf(LONG id)
{
    // Negative numbers are refused, so a caller's -1 cannot turn into the id that ChildrenOfKind
    // takes as every element.
    if (id < 0 || id > kLargestVocabularyId)
        return std::nullopt;
    return static_cast<SHORT>(id);
}

std::optional<std::u16string> ElementShortName(SHORT elementId)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD contentType = 0;
    if (!UICore::ElementNameFromId(elementId, &name, &length, &contentType) || name == nullptr)
        return std::nullopt;
    return std::u16string(name, length);
}

std::optional<AttributeKind> AttributeKindOf(SHORT attributeId)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD valueType = 0;
    if (!UICore::AttributeNameFromId(attributeId, &name, &length, &valueType) || name == nullptr)
        return std::nullopt;
    return KindOfValueType(valueType);
}

std::optional<std::u16string> AttributeShortName(SHORT attributeId, AttributeKind kind)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD valueType = 0;
    if (!UICore::AttributeNameFromId(attributeId, &name, &length, &valueType) || name == nullptr)
        return std::nullopt;
    // A value type that is not served gives nullopt, which differs from every kind and is refused
    // here too.
    if (KindOfValueType(valueType) != kind)
        return std::nullopt;
    return std::u16string(name, length);
}

// The value is stored only on success, so a default the caller put there survives a missing
// attribute.
AttributeRead ReadIntegerAttribute(const XmlNode& node, SHORT attributeId, LONG* value)
{
    AttributeRead outcome = AttributeRead::Failed;
    std::optional<std::u16string> text = ReadAttributeText(node, attributeId, AttributeKind::Integer, &outcome);
    if (outcome != AttributeRead::Value)
        return outcome;
    std::optional<LONG> number = ParseDocumentInteger(*text);
    if (!number)
        return AttributeRead::Failed;
    *value = *number;
    return AttributeRead::Value;
}

AttributeRead ReadBooleanAttribute(const XmlNode& node, SHORT attributeId, LONG* value)
{
    AttributeRead outcome = AttributeRead::Failed;
    std::optional<std::u16string> text = ReadAttributeText(node, attributeId, AttributeKind::Boolean, &outcome);
    if (outcome != AttributeRead::Value)
        return outcome;
    WORD keyword = 0;
    // A text that is no known keyword is a failure, not false.
    if (!UICore::ValueKeywordIdFromName(text->c_str(), text->size(), &keyword))
        return AttributeRead::Failed;
    *value = keyword;
    return AttributeRead::Value;
}

bool WriteIntegerAttribute(const XmlNode& node, SHORT attributeId, LONG value)
{
    std::optional<std::u16string> name = AttributeShortName(attributeId, AttributeKind::Integer);
    if (!name || !node || !node.isElement())
        return false;
    // Hexadecimal notation is not kept: a value read from "0xFFFFFFFF" as -1 is written back as
    // "-1".
    return node.setAttribute(*name, zq::FormatWide(u"%d", static_cast<int>(value)));
}

bool WriteBooleanAttribute(const XmlNode& node, SHORT attributeId, LONG value)
{
    std::optional<std::u16string> name = AttributeShortName(attributeId, AttributeKind::Boolean);
    const WCHAR* keyword = nullptr;
    std::size_t length = 0;
    // The range is tested before the cast to WORD, which would turn 65536 into 0 and write the
    // keyword for false.
    if (!name || !node || !node.isElement() || value < 0 || value > kLargestKeyword ||
        !UICore::ValueKeywordNameFromId(static_cast<WORD>(value), &keyword, &length) || keyword == nullptr)
        return false;
    return node.setAttribute(*name, std::u16string(keyword, length));
}

bool RemoveTypedAttribute(const XmlNode& node, SHORT attributeId, AttributeKind kind)
{
    std::optional<std::u16string> name = AttributeShortName(attributeId, kind);
    if (!name || !node || !node.isElement())
        return false;
    // An absent attribute already counts as removed, so clearing it twice succeeds.
    if (!node.getAttribute(*name))
        return true;
    return node.removeAttribute(*name);
}

std::vector<XmlNode> ChildrenOfKind(const XmlNode& parent, SHORT elementId)
{
    std::vector<XmlNode> found;
    std::optional<std::u16string> name;
    // An unknown id gives an empty list, whereas -1 leaves the name unset and so matches every
    // element child.
    if (elementId != -1) {
        name = ElementShortName(elementId);
        if (!name)
            return found;
    }
    for (XmlNode child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && (!name || child.baseName() == *name))
            found.push_back(child);
    }
    return found;
}

XmlNode CloneElement(const XmlNode& element)
{
    if (!element || !element.isElement() || element.ownerDocument() == nullptr)
        return XmlNode();
    // Depth counts from the copied element, not from the root of its document.
    return CloneAt(element, 0);
}

} // namespace CFGXAPI
