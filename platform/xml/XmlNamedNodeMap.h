// The attributes of one element, in document order.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/xml/XmlNode.h"

namespace zq::xml {

// A live view: it answers what the element holds now. A walk by index costs
// one step per call: the map keeps its place (and the count) while the
// document's attribute lists stay as they are, and starts again from the
// element after any attribute was added or removed anywhere in the document.
class XmlNamedNodeMap {
public:
    XmlNamedNodeMap() = default;
    explicit XmlNamedNodeMap(XmlNode element) : element_(element) {}

    long length() const;
    XmlNode item(long index) const;                       // null outside the range
    XmlNode getNamedItem(std::u16string_view name) const; // matched as written

private:
    // Forgets the place when the document's attribute lists changed since it was kept.
    void Revalidate() const;

    XmlNode element_;
    mutable std::uint64_t version_ = 0;
    mutable long length_ = -1;                             // -1 until counted
    mutable long placeIndex_ = -1;                         // -1 when no place is kept
    mutable pugi::xml_attribute_struct* placed_ = nullptr; // the attribute at placeIndex_
};

} // namespace zq::xml
