// What a COM document and the node objects made from it share: the tree and
// the node objects that are alive, so that one node is always answered by
// one object (COM identity). A load gives the document a new core; node
// objects of the old tree keep theirs alive and stay usable.
#pragma once

#include <unordered_map>

#include "platform/xml/XmlDocument.h"

namespace zq::xml {

class CDomNodeBase;

struct DomCore {
    XmlDocument tree;
    // Keyed by the tree's node or attribute structure; not owning.
    std::unordered_map<const void*, CDomNodeBase*> objects;
};

// The key of a node in DomCore::objects.
inline const void* DomKey(const XmlNode& node)
{
    return node.rawAttribute() ? static_cast<const void*>(node.rawAttribute()) : static_cast<const void*>(node.raw());
}

} // namespace zq::xml
