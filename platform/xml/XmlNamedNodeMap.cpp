/*
 * Serves an element's attributes by index, count or name from pugixml's linked list, which has no
 * access by index. The count and the last place found are cached in mutable members, so the const
 * methods change state. item() and length() call Revalidate() before they use that cache, since a
 * removed attribute would leave placed_ pointing at freed storage. getNamedItem() searches afresh
 * and leaves the cache alone.
 */
#include "platform/xml/XmlNamedNodeMap.h"

#include <cstdlib>

#include <pugixml.hpp>

#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"

namespace zq::xml {

void XmlNamedNodeMap::Revalidate() const
{
    // A new map starts at version 0 with nothing kept, so matching a document still at version 0
    // skips no needed reset.
    const std::uint64_t now = element_.ownerDocument()->attributeListVersion();
    if (now == version_)
        return;
    version_ = now;
    length_ = -1;
    placeIndex_ = -1;
    placed_ = nullptr;
}

long XmlNamedNodeMap::length() const
{
    if (!element_)
        return 0;
    Revalidate();
    if (length_ < 0) {
        long count = 0;
        for (pugi::xml_attribute attr = pugi::xml_node(element_.raw()).first_attribute(); attr;
             attr = attr.next_attribute())
            ++count;
        length_ = count;
    }
    return length_;
}

XmlNode XmlNamedNodeMap::item(long index) const
{
    if (!element_ || index < 0)
        return XmlNode();
    Revalidate();
    if (length_ >= 0 && index >= length_)
        return XmlNode();
    const pugi::xml_node element(element_.raw());
    // Start from the nearest known place: the first attribute, the kept place
    // or (with the count known) the last attribute.
    long at = 0;
    pugi::xml_attribute attr = element.first_attribute();
    long distance = index;
    if (placeIndex_ >= 0 && std::labs(index - placeIndex_) < distance) {
        at = placeIndex_;
        attr = pugi::xml_attribute(placed_);
        distance = std::labs(index - placeIndex_);
    }
    // With 10 attributes counted and place 2 kept, index 8 is 8 steps from the front, 6 from the
    // place and 1 from the end, so the walk starts at the last attribute.
    if (length_ > 0 && length_ - 1 - index < distance) {
        at = length_ - 1;
        attr = element.last_attribute();
    }
    while (attr && at < index) {
        attr = attr.next_attribute();
        ++at;
    }
    while (attr && at > index) {
        attr = attr.previous_attribute();
        --at;
    }
    if (!attr) {
        // Walked off the end: the element has `at` attributes.
        length_ = at;
        return XmlNode();
    }
    placeIndex_ = index;
    placed_ = attr.internal_object();
    return XmlNode(element_.ownerDocument(), element_.raw(), placed_);
}

XmlNode XmlNamedNodeMap::getNamedItem(std::u16string_view name) const
{
    if (!element_)
        return XmlNode();
    pugi::xml_attribute attr = pugi::xml_node(element_.raw()).attribute(WideToUtf8(name).c_str());
    return attr ? XmlNode(element_.ownerDocument(), element_.raw(), attr.internal_object()) : XmlNode();
}

} // namespace zq::xml
