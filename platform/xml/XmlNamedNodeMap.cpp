#include "platform/xml/XmlNamedNodeMap.h"

#include <pugixml.hpp>

#include "platform/WideString.h"

namespace zq::xml {

long XmlNamedNodeMap::length() const
{
    if (!element_)
        return 0;
    long count = 0;
    for (pugi::xml_attribute attr = pugi::xml_node(element_.raw()).first_attribute(); attr;
         attr = attr.next_attribute())
        ++count;
    return count;
}

XmlNode XmlNamedNodeMap::item(long index) const
{
    if (!element_ || index < 0)
        return XmlNode();
    pugi::xml_attribute attr = pugi::xml_node(element_.raw()).first_attribute();
    for (long i = 0; attr && i < index; ++i)
        attr = attr.next_attribute();
    return attr ? XmlNode(element_.ownerDocument(), element_.raw(), attr.internal_object()) : XmlNode();
}

XmlNode XmlNamedNodeMap::getNamedItem(std::u16string_view name) const
{
    if (!element_)
        return XmlNode();
    pugi::xml_attribute attr = pugi::xml_node(element_.raw()).attribute(WideToUtf8(name).c_str());
    return attr ? XmlNode(element_.ownerDocument(), element_.raw(), attr.internal_object()) : XmlNode();
}

} // namespace zq::xml
