// The platform DOM document: parses and writes XML files in the manner the
// driver's configuration files need (names as written, attributes in document
// order with namespace declarations as plain attributes, whitespace-only text
// dropped, comments and processing instructions kept, UTF-8 and UTF-16 input).
// It never resolves a DTD, an external entity or a URL: only local files are
// read, and a document type declaration is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/XmlNamedNodeMap.h"
#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"
#include "platform/xml/XmlParseError.h"

namespace zq::xml {

// Elements nested deeper than this are refused on load, as the platform's
// parser does; every walk over a document stays within a bounded depth.
inline constexpr int kMaxElementDepth = 256;
// The parse error code of a document nested deeper than that.
inline constexpr long kErrorNestedTooDeep = 0xC00CE5FFL;

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Loading replaces the whole content; on failure the document is empty and
    // parseError() tells why. A Windows path maps into the system root.
    bool load(std::u16string_view path);
    bool loadXml(std::u16string_view text);
    bool loadBytes(const void* data, std::size_t size);
    const XmlParseError& parseError() const { return parseError_; }

    // Writes the document as UTF-8 through a temporary file renamed into place,
    // so that a reader never sees half a file.
    bool save(std::u16string_view path);
    std::u16string xml();
    std::string xmlUtf8();

    XmlNode documentNode();
    XmlNode documentElement();
    XmlNodeList childNodes() { return documentNode().childNodes(); }
    XmlNode appendChild(XmlNode child) { return documentNode().appendChild(child); }

    // New detached nodes of this document.
    XmlNode createElement(std::u16string_view qualifiedName);
    // An element (Element) or attribute (Attribute) in a namespace: a prefix in
    // the qualified name binds to the URI; the declaration is written on save
    // where no ancestor declares it.
    XmlNode createNode(XmlNodeType type, std::u16string_view qualifiedName, std::u16string_view namespaceURI);
    XmlNode createAttribute(std::u16string_view name);
    XmlNode createTextNode(std::u16string_view text);
    XmlNode createComment(std::u16string_view text);
    XmlNode createProcessingInstruction(std::u16string_view target, std::u16string_view data);

    XmlNodeList getElementsByTagName(std::u16string_view name) { return documentNode().getElementsByTagName(name); }
    XmlNode selectSingleNode(std::u16string_view expression) { return documentNode().selectSingleNode(expression); }
    XmlNodeList selectNodes(std::u16string_view expression) { return documentNode().selectNodes(expression); }

    // For XmlNode: the namespace given at creation, where there is one.
    const std::u16string* createdNamespace(const void* key) const;
    void setCreatedNamespace(const void* key, std::u16string uri);
    bool isDetachedHolder(const pugi::xml_node_struct* node) const;
    pugi::xml_node_struct* detachedHolder();
    // Made or removed but not (again) in the tree.
    bool isDetached(const pugi::xml_node_struct* node) const;
    pugi::xml_node_struct* detach(pugi::xml_node_struct* node);
    // Counts the changes to the attribute lists of the document's elements
    // (an attribute added or removed, a new content), so that a walk over an
    // element's attributes can keep its place between calls.
    std::uint64_t attributeListVersion() const { return attributeListVersion_; }
    void attributeListChanged() { ++attributeListVersion_; }

private:
    struct Impl;
    void reset();
    bool parse(const void* data, std::size_t size, bool utf8 = false);
    void declareCreatedNamespaces();

    std::unique_ptr<Impl> impl_;
    XmlParseError parseError_;
    std::uint64_t attributeListVersion_ = 0;
};

} // namespace zq::xml
