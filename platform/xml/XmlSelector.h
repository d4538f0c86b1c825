// The selection expressions of the platform DOM: location paths of child,
// descendant ("//"), self ("."), parent (".."), attribute ("@name") steps with
// name tests as written in the document ("*", "text()", "node()",
// "comment()"), and predicates made of a position counted from 0, an
// attribute or child test, an equality with a literal, joined by "and".
// Names are compared with the qualified names written in the document; no
// namespace binding is consulted.
#pragma once

#include <string_view>

#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"

namespace zq::xml {

class XmlSelector {
public:
    // All matches in document order; an expression that does not parse gives
    // false and an empty list.
    static bool TrySelect(const XmlNode& context, std::u16string_view expression, XmlNodeList& result);
    static XmlNodeList Select(const XmlNode& context, std::u16string_view expression);
};

} // namespace zq::xml
