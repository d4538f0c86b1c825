// An ordered list of nodes, as a selection or a child walk produced them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/xml/XmlNode.h"

namespace zq::xml {

class XmlNodeList {
public:
    XmlNodeList() = default;
    explicit XmlNodeList(std::vector<XmlNode> nodes) : nodes_(std::move(nodes)) {}

    long length() const { return static_cast<long>(nodes_.size()); }
    bool empty() const { return nodes_.empty(); }
    // A null node outside 0..length()-1.
    XmlNode item(long index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size())
            return XmlNode();
        return nodes_[static_cast<std::size_t>(index)];
    }

    auto begin() const { return nodes_.begin(); }
    auto end() const { return nodes_.end(); }

private:
    std::vector<XmlNode> nodes_;
};

} // namespace zq::xml
