// A node of a platform DOM document: a light handle that the document owns.
// Handles stay valid while their document lives; a removed node is kept by the
// document (detached), so a handle to it can still be appended elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

namespace zq::xml {

class XmlDocument;
class XmlNodeList;
class XmlNamedNodeMap;

// Node type numbers of the DOM.
enum class XmlNodeType : int {
    Invalid = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
};

class XmlNode {
public:
    XmlNode() = default;
    XmlNode(XmlDocument* doc, pugi::xml_node_struct* node, pugi::xml_attribute_struct* attr = nullptr)
        : doc_(doc), node_(node), attr_(attr)
    {
    }

    explicit operator bool() const { return doc_ != nullptr && node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_ && attr_ == other.attr_; }

    XmlNodeType nodeType() const;
    bool isElement() const { return nodeType() == XmlNodeType::Element; }
    XmlDocument* ownerDocument() const { return doc_; }

    // The qualified name as written; "#text", "#comment", "#cdata-section",
    // "#document" for the nameless kinds; the target for a processing instruction.
    std::u16string nodeName() const;
    // Compares the name of an element or attribute with a UTF-8 name without
    // converting it, for walks that test every node of a document.
    bool hasName(std::string_view utf8Name) const;
    std::u16string prefix() const;   // before the colon of the name; empty when none
    std::u16string baseName() const; // the name without its prefix
    std::u16string namespaceURI() const;

    // Text, comment, processing-instruction and attribute nodes have a value;
    // elements and documents have none.
    std::optional<std::u16string> nodeValue() const;
    bool setNodeValue(std::u16string_view value) const;
    // The text of every descendant text node joined (the node's value for the
    // other kinds).
    std::u16string text() const;

    XmlNode parentNode() const;
    XmlNode firstChild() const;
    XmlNode lastChild() const;
    XmlNode nextSibling() const;
    XmlNode previousSibling() const;
    bool hasChildNodes() const { return static_cast<bool>(firstChild()); }
    XmlNodeList childNodes() const;

    // Attributes (elements only).
    XmlNamedNodeMap attributes() const;
    std::optional<std::u16string> getAttribute(std::u16string_view name) const;
    // Whether the first attribute of that name holds exactly that value (both
    // UTF-8), without copying either: for lookups that compare many nodes.
    bool attributeIs(std::string_view utf8Name, std::string_view utf8Value) const;
    // Replaces the value of an attribute of the same name, or appends a new one.
    bool setAttribute(std::u16string_view name, std::u16string_view value) const;
    bool removeAttribute(std::u16string_view name) const;
    // Attaches a detached attribute node made by XmlDocument::createNode.
    XmlNode setAttributeNode(XmlNode attribute) const;

    // Tree edits. A child of another document is copied into this one and
    // removed from its own. Each answers the node now in place, null on failure.
    XmlNode appendChild(XmlNode child) const;
    XmlNode insertBefore(XmlNode child, XmlNode reference) const;
    XmlNode replaceChild(XmlNode newChild, XmlNode oldChild) const;
    XmlNode removeChild(XmlNode child) const;

    // Descendant elements with the given qualified name ("*" for all), in
    // document order.
    XmlNodeList getElementsByTagName(std::u16string_view name) const;

    // Selection expressions relative to this node (see XmlSelector).
    XmlNode selectSingleNode(std::u16string_view expression) const;
    XmlNodeList selectNodes(std::u16string_view expression) const;

    // The node and its subtree as XML text.
    std::u16string xml() const;

    pugi::xml_node_struct* raw() const { return node_; }
    pugi::xml_attribute_struct* rawAttribute() const { return attr_; }

private:
    XmlDocument* doc_ = nullptr;
    pugi::xml_node_struct* node_ = nullptr;      // the element that owns an attribute
    pugi::xml_attribute_struct* attr_ = nullptr; // set for attribute nodes only
};

} // namespace zq::xml
