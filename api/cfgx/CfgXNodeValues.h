// Typed reading and writing of the attributes of configuration and style
// template nodes by their vocabulary ids, and the small node walks the
// configuration API's document handler is built from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/xml/XmlNode.h"

namespace CFGXAPI {

// Vocabulary ids of the elements and attributes the configuration API reads
// and writes.
namespace VocabularyId {
constexpr SHORT Recommend = 10, Condition = 11, Value = 14, String = 15, Name = 16;
constexpr SHORT Function = 42, Element = 43, Prohibit = 44;
constexpr SHORT PrinterCapsCommon = 64, InstallDMFields = 70, VersionString = 72, CustomDriverInfo = 73,
                CustomModelName = 74;

constexpr SHORT Fid = 10, Eid = 11, Iid = 12, Mid = 14, Show = 16, Enable = 17, Inversion = 18, Default = 20,
                ValueAttr = 21, Ftype = 22, Flag = 27, MaxLength = 29, DataRscId = 35, SetDefault = 39, SetCurrent = 67,
                LangId = 82, BaseEid = 97, StrData = 136;
constexpr SHORT Did = 500, CtrlId = 506, OpenDid = 510;
} // namespace VocabularyId

// Outcome of an attribute read: the value, an attribute the node lacks, or
// a failure (unknown id, wrong vocabulary type, text that is no value).
enum class AttributeRead { Value, Missing, Failed };

// Vocabulary kinds of the attributes the handler serves.
enum class AttributeKind { Integer, Boolean, Text };

// A decimal, or hexadecimal after "0x"/"0X", with an optional leading minus
// sign; the whole text must be the number and it must fit 32 bits.
std::optional<LONG> ParseDocumentInteger(std::u16string_view text);

// A caller's number as a vocabulary id; nullopt beyond the ids' 16 bits.
std::optional<SHORT> VocabularyIdOf(LONG id);

// The short name of a vocabulary element id; nullopt for an unknown id.
std::optional<std::u16string> ElementShortName(SHORT elementId);
// The short name of a vocabulary attribute id when its value type is the kind
// asked for; nullopt for an unknown id or another kind.
std::optional<std::u16string> AttributeShortName(SHORT attributeId, AttributeKind kind);
// The kind of a known attribute id; nullopt for an unknown id or a value type
// the API does not serve (double).
std::optional<AttributeKind> AttributeKindOf(SHORT attributeId);

// Integer attributes are written in decimal; booleans as the vocabulary's
// short keyword of the value (0 false, 1 true, and the keyword values 2, 3
// and 5 to 13) and read back through the same table.
AttributeRead ReadIntegerAttribute(const zq::xml::XmlNode& node, SHORT attributeId, LONG* value);
AttributeRead ReadBooleanAttribute(const zq::xml::XmlNode& node, SHORT attributeId, LONG* value);
bool WriteIntegerAttribute(const zq::xml::XmlNode& node, SHORT attributeId, LONG value);
bool WriteBooleanAttribute(const zq::xml::XmlNode& node, SHORT attributeId, LONG value);
// Removes the attribute when the node has it; true when it is gone.
bool RemoveTypedAttribute(const zq::xml::XmlNode& node, SHORT attributeId, AttributeKind kind);

// The element children of a node whose base name is the short name of the
// vocabulary element id, in document order; every element child for -1.
std::vector<zq::xml::XmlNode> ChildrenOfKind(const zq::xml::XmlNode& parent, SHORT elementId);

// A detached deep copy of an element inside its own document: names,
// namespaces, attributes, text and comments. Null on failure.
zq::xml::XmlNode CloneElement(const zq::xml::XmlNode& element);

} // namespace CFGXAPI
