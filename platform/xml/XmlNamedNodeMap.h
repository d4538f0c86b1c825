// The attributes of one element, in document order.
#pragma once

#include <string_view>

#include "platform/xml/XmlNode.h"

namespace zq::xml {

class XmlNamedNodeMap {
public:
    XmlNamedNodeMap() = default;
    explicit XmlNamedNodeMap(XmlNode element) : element_(element) {}

    long length() const;
    XmlNode item(long index) const;                       // null outside the range
    XmlNode getNamedItem(std::u16string_view name) const; // matched as written

private:
    XmlNode element_;
};

} // namespace zq::xml
