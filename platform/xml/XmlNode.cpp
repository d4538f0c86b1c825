/*
 * Implements the DOM handle over pugixml nodes: reading names and values, walking, editing
 * attributes and moving subtrees. The handle holds only pointers, so edits go through const
 * methods and change the document, not the handle. Detached nodes hang under a holder that is
 * itself a child of the document node, and the navigation methods hide it and what lies in it.
 * Tree insertions meet in insertBefore(), while removals go through removeChild() to
 * XmlDocument::detach(). Code that adds or removes an attribute must also call
 * attributeListChanged(), or attribute maps keep stale places.
 */
#include "platform/xml/XmlNode.h"

#include <pugixml.hpp>

#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlSelector.h"

namespace zq::xml {

namespace {

// A null pointer becomes an empty string.
std::u16string Wide(const char* text) { return Utf8ToWide(text ? text : ""); }

std::string Narrow(std::u16string_view text) { return WideToUtf8(text); }

// The declaration's value as a processing instruction shows it.
std::u16string DeclarationData(pugi::xml_node decl)
{
    // Attributes version 1.0 and encoding UTF-8 give version="1.0" encoding="UTF-8", with one
    // blank between pairs and none at the ends.
    std::u16string data;
    for (pugi::xml_attribute attr : decl.attributes()) {
        if (!data.empty())
            data += u' ';
        data += Wide(attr.name()) + u"=\"" + Wide(attr.value()) + u'"';
    }
    return data;
}

// Joins text and CDATA in document order, going one call deeper per element level. Comments and
// processing instructions add nothing: <a>x<b>y</b><!--c-->z</a> gives "xyz".
void AppendText(pugi::xml_node node, std::u16string& out)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += Wide(child.value());
        else if (child.type() == pugi::node_element)
            AppendText(child, out);
    }
}

// pugixml may hand over its output in several pieces, so they are gathered here and converted to
// UTF-16 only when complete; a piece need not be a whole document.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

XmlNodeType XmlNode::nodeType() const
{
    if (!*this)
        return XmlNodeType::Invalid;
    // Must come before the look at node_, which for an attribute is the owning element and would
    // answer Element.
    if (attr_)
        return XmlNodeType::Attribute;
    switch (pugi::xml_node(node_).type()) {
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    // pugixml keeps the XML declaration as a kind of its own, with attributes; the DOM shows it as
    // a processing instruction.
    case pugi::node_pi:
    case pugi::node_declaration: return XmlNodeType::ProcessingInstruction;
    default: return XmlNodeType::Invalid;
    }
}

bool XmlNode::hasName(std::string_view utf8Name) const
{
    if (!*this)
        return false;
    if (attr_)
        return utf8Name == pugi::xml_attribute(attr_).name();
    pugi::xml_node node(node_);
    // Nameless kinds and processing instructions never match, even where nodeName() would answer
    // the same text.
    return node.type() == pugi::node_element && utf8Name == node.name();
}

std::u16string XmlNode::nodeName() const
{
    if (!*this)
        return std::u16string();
    if (attr_)
        return Wide(pugi::xml_attribute(attr_).name());
    pugi::xml_node node(node_);
    switch (node.type()) {
    case pugi::node_document: return u"#document";
    case pugi::node_pcdata: return u"#text";
    case pugi::node_cdata: return u"#cdata-section";
    case pugi::node_comment: return u"#comment";
    // Fixed, so that the declaration has the target a processing instruction would show.
    case pugi::node_declaration: return u"xml";
    default: return Wide(node.name());
    }
}

std::u16string XmlNode::prefix() const
{
    XmlNodeType type = nodeType();
    if (type != XmlNodeType::Element && type != XmlNodeType::Attribute)
        return std::u16string();
    return PrefixOf(nodeName());
}

// Only element and attribute names are split. The target of a processing instruction comes back
// whole, even with a colon in it.
std::u16string XmlNode::baseName() const
{
    XmlNodeType type = nodeType();
    if (type != XmlNodeType::Element && type != XmlNodeType::Attribute)
        return nodeName();
    return LocalNameOf(nodeName());
}

std::u16string XmlNode::namespaceURI() const
{
    XmlNodeType type = nodeType();
    if (type == XmlNodeType::Element) {
        // The namespace given at creation wins over declarations in the tree, so a new element
        // knows its URI before any xmlns attribute is written for it.
        if (const std::u16string* created = doc_->createdNamespace(node_))
            return *created;
        return ResolvePrefix(*this, prefix());
    }
    if (type != XmlNodeType::Attribute)
        return std::u16string();
    std::u16string name = nodeName();
    if (name == u"xmlns" || PrefixOf(name) == u"xmlns")
        return kXmlnsNamespace;
    // Attribute records are keyed by the attribute's own pointer, apart from the record of the
    // element that owns it.
    if (const std::u16string* created = doc_->createdNamespace(attr_))
        return *created;
    std::u16string attrPrefix = PrefixOf(name);
    // An attribute without a prefix is in no namespace.
    return attrPrefix.empty() ? std::u16string() : ResolvePrefix(XmlNode(doc_, node_), attrPrefix);
}

// No value and an empty value differ: an element gives nullopt, an empty comment gives "".
std::optional<std::u16string> XmlNode::nodeValue() const
{
    if (!*this)
        return std::nullopt;
    if (attr_)
        return Wide(pugi::xml_attribute(attr_).value());
    pugi::xml_node node(node_);
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return Wide(node.value());
    case pugi::node_declaration: return DeclarationData(node);
    default: return std::nullopt;
    }
}

// The XML declaration is refused although nodeValue() answers for it, because that text is put
// together from its attributes and is not stored as a value.
bool XmlNode::setNodeValue(std::u16string_view value) const
{
    if (!*this)
        return false;
    if (attr_)
        return pugi::xml_attribute(attr_).set_value(Narrow(value).c_str());
    pugi::xml_node node(node_);
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return node.set_value(Narrow(value).c_str());
    default: return false;
    }
}

std::u16string XmlNode::text() const
{
    XmlNodeType type = nodeType();
    if (type == XmlNodeType::Element || type == XmlNodeType::Document) {
        std::u16string out;
        AppendText(pugi::xml_node(node_), out);
        return out;
    }
    return nodeValue().value_or(std::u16string());
}

XmlNode XmlNode::parentNode() const
{
    // An attribute has no parent in the DOM; its element is reached through raw().
    if (!*this || attr_)
        return XmlNode();
    pugi::xml_node parent = pugi::xml_node(node_).parent();
    // In pugixml a detached node still has the holder as its parent, which must not show as a real
    // one.
    if (!parent || doc_->isDetached(node_))
        return XmlNode();
    return XmlNode(doc_, parent.internal_object());
}

namespace {

// The document's holder of detached nodes ends its visible children.
pugi::xml_node Visible(XmlDocument* doc, pugi::xml_node node, bool forward)
{
    // The holder is a child of the document node, so nodes with another parent need no filtering.
    if (!node || node.parent().type() != pugi::node_document)
        return node;
    // Going forward, meeting the holder means that the visible children have ended.
    if (forward)
        return doc->isDetachedHolder(node.internal_object()) ? pugi::xml_node() : node;
    // Going backward, the walk resumes just before the holder. With the children declaration, root
    // element and holder, lastChild() first meets the holder and answers the root element.
    if (doc->isDetachedHolder(node.internal_object()) || doc->isDetached(node.internal_object()))
        return pugi::xml_node(doc->detachedHolder()).previous_sibling();
    return node;
}

} // namespace

XmlNode XmlNode::firstChild() const
{
    if (!*this || attr_)
        return XmlNode();
    pugi::xml_node child = Visible(doc_, pugi::xml_node(node_).first_child(), true);
    return child ? XmlNode(doc_, child.internal_object()) : XmlNode();
}

XmlNode XmlNode::lastChild() const
{
    if (!*this || attr_)
        return XmlNode();
    pugi::xml_node child = Visible(doc_, pugi::xml_node(node_).last_child(), false);
    return child ? XmlNode(doc_, child.internal_object()) : XmlNode();
}

XmlNode XmlNode::nextSibling() const
{
    // Nodes next to a detached one in the holder are unrelated leftovers, so it reports no
    // siblings; previousSibling() does the same.
    if (!*this || attr_ || doc_->isDetached(node_))
        return XmlNode();
    pugi::xml_node next = Visible(doc_, pugi::xml_node(node_).next_sibling(), true);
    return next ? XmlNode(doc_, next.internal_object()) : XmlNode();
}

XmlNode XmlNode::previousSibling() const
{
    if (!*this || attr_ || doc_->isDetached(node_))
        return XmlNode();
    pugi::xml_node prev = Visible(doc_, pugi::xml_node(node_).previous_sibling(), false);
    return prev ? XmlNode(doc_, prev.internal_object()) : XmlNode();
}

// Collects the children as they are at the call, so a caller can edit the tree while going through
// the list. attributes(), in contrast, gives a live view.
XmlNodeList XmlNode::childNodes() const
{
    std::vector<XmlNode> nodes;
    for (XmlNode child = firstChild(); child; child = child.nextSibling())
        nodes.push_back(child);
    return XmlNodeList(std::move(nodes));
}

XmlNamedNodeMap XmlNode::attributes() const { return isElement() ? XmlNamedNodeMap(*this) : XmlNamedNodeMap(); }

std::optional<std::u16string> XmlNode::getAttribute(std::u16string_view name) const
{
    if (!isElement())
        return std::nullopt;
    pugi::xml_attribute attr = pugi::xml_node(node_).attribute(Narrow(name).c_str());
    // A missing attribute gives nullopt, one written as a="" gives an empty string.
    if (!attr)
        return std::nullopt;
    return Wide(attr.value());
}

bool XmlNode::attributeIs(std::string_view utf8Name, std::string_view utf8Value) const
{
    if (!isElement())
        return false;
    for (pugi::xml_attribute attr = pugi::xml_node(node_).first_attribute(); attr; attr = attr.next_attribute()) {
        if (utf8Name == attr.name())
            return utf8Value == attr.value();
    }
    return false;
}

bool XmlNode::setAttribute(std::u16string_view name, std::u16string_view value) const
{
    // The name is checked before the tree is touched, so a refused name leaves the element as it
    // was.
    if (!isElement() || !IsValidQualifiedName(name))
        return false;
    pugi::xml_node node(node_);
    std::string narrowName = Narrow(name);
    pugi::xml_attribute attr = node.attribute(narrowName.c_str());
    if (!attr) {
        attr = node.append_attribute(narrowName.c_str());
        // Only a new attribute counts as a change of the list. A new value moves no attribute, so
        // places kept by a map stay right.
        doc_->attributeListChanged();
    }
    return attr.set_value(Narrow(value).c_str());
}

bool XmlNode::removeAttribute(std::u16string_view name) const
{
    if (!isElement() || !pugi::xml_node(node_).remove_attribute(Narrow(name).c_str()))
        return false;
    // Needed because a map may still hold a pointer to the attribute just freed. A name that was
    // not found changes nothing and is not counted.
    doc_->attributeListChanged();
    return true;
}

// Copies the name and value onto this element and does not link the given node in. The caller
// should go on with the returned handle, as the argument still refers to the source attribute. An
// attribute of the same name gets its value replaced.
XmlNode XmlNode::setAttributeNode(XmlNode attribute) const
{
    if (!isElement() || attribute.nodeType() != XmlNodeType::Attribute)
        return XmlNode();
    std::u16string name = attribute.nodeName();
    // The record is read from the attribute's own document, which may be another than this one.
    std::u16string uri = attribute.ownerDocument()->createdNamespace(attribute.rawAttribute())
                             ? *attribute.ownerDocument()->createdNamespace(attribute.rawAttribute())
                             : std::u16string();
    if (!setAttribute(name, attribute.nodeValue().value_or(std::u16string())))
        return XmlNode();
    pugi::xml_attribute placed = pugi::xml_node(node_).attribute(Narrow(name).c_str());
    // The record belongs to the source attribute's address, so the placed one needs its own, or
    // namespaceURI() would fall back to the declarations in scope.
    if (!uri.empty())
        doc_->setCreatedNamespace(placed.internal_object(), uri);
    return XmlNode(doc_, node_, placed.internal_object());
}

namespace {

// Records, for a subtree copied in from another document, the namespaces its
// elements had there, so that saving declares what the new place lacks.
void CarryNamespaces(XmlDocument* target, pugi::xml_node copy, const XmlNode& source)
{
    // Walks source and copy in step, pairing nodes by position, which works because a fresh copy
    // has the same shape. The explicit stack keeps deep trees off the call stack.
    pugi::xml_node from(source.raw());
    pugi::xml_node to = copy;
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack{{from, to}};
    while (!stack.empty()) {
        auto [f, t] = stack.back();
        stack.pop_back();
        if (f.type() != pugi::node_element)
            continue;
        // Asked of the source, since its ancestors are not copied. If x:a relies on a parent's
        // xmlns:x="urn:x", the copy gets "urn:x" on record.
        std::u16string uri = XmlNode(source.ownerDocument(), f.internal_object()).namespaceURI();
        if (!uri.empty()) {
            target->setCreatedNamespace(t.internal_object(), uri);
        }
        pugi::xml_node fc = f.first_child();
        pugi::xml_node tc = t.first_child();
        for (; fc && tc; fc = fc.next_sibling(), tc = tc.next_sibling())
            stack.emplace_back(fc, tc);
    }
}

} // namespace

// Moves a node within its document or copies it in from another one. A null reference means the
// end of the children. Checks on the parent, child and reference come first, so a call refused
// there changes nothing.
XmlNode XmlNode::insertBefore(XmlNode child, XmlNode reference) const
{
    if (!*this || attr_ || !child || child.attr_)
        return XmlNode();
    XmlNodeType type = nodeType();
    if (type != XmlNodeType::Element && type != XmlNodeType::Document)
        return XmlNode();
    pugi::xml_node self(node_);
    pugi::xml_node ref = reference ? pugi::xml_node(reference.node_) : pugi::xml_node();
    // A reference that is not a direct child here gives no position to insert at.
    if (reference && ref.parent() != self)
        return XmlNode();
    // Within one document the node itself is moved, so the handles to it stay good. pugixml
    // refuses to move a node into its own subtree, and the result is then null.
    if (child.doc_ == doc_) {
        pugi::xml_node node(child.node_);
        pugi::xml_node moved;
        if (ref)
            moved = self.insert_move_before(node, ref);
        else if (self.type() == pugi::node_document)
            moved = self.insert_move_before(node, pugi::xml_node(doc_->detachedHolder()));
        else
            moved = self.append_move(node);
        return moved ? XmlNode(doc_, moved.internal_object()) : XmlNode();
    }
    pugi::xml_node source(child.node_);
    pugi::xml_node copy;
    if (ref)
        copy = self.insert_copy_before(source, ref);
    else if (self.type() == pugi::node_document)
        copy = self.insert_copy_before(source, pugi::xml_node(doc_->detachedHolder()));
    else
        copy = self.append_copy(source);
    if (!copy)
        return XmlNode();
    // Must run while the source still hangs in its old place; once it is detached, the lookup
    // stops at the holder and loses the bindings of its former ancestors.
    CarryNamespaces(doc_, copy, child);
    // The original is detached in its own document, not destroyed, so the caller's old handle
    // refers to that and not to the copy. A source without a parent needs no removal.
    if (XmlNode oldParent = child.parentNode())
        oldParent.removeChild(child);
    return XmlNode(doc_, copy.internal_object());
}

XmlNode XmlNode::appendChild(XmlNode child) const { return insertBefore(child, XmlNode()); }

XmlNode XmlNode::replaceChild(XmlNode newChild, XmlNode oldChild) const
{
    // Replacing a node by itself gives it back and leaves the tree alone; an old child from
    // elsewhere gives null.
    if (!oldChild || oldChild.parentNode() != *this || newChild == oldChild)
        return newChild == oldChild && oldChild ? oldChild : XmlNode();
    // Inserting before removing gives the new node its position and leaves the old child in place
    // if the insertion is refused.
    XmlNode placed = insertBefore(newChild, oldChild);
    if (!placed)
        return XmlNode();
    removeChild(oldChild);
    return placed;
}

XmlNode XmlNode::removeChild(XmlNode child) const
{
    if (!*this || !child || child.doc_ != doc_ || child.attr_)
        return XmlNode();
    pugi::xml_node node(child.node_);
    // Only a direct child can be removed, not a deeper descendant.
    if (node.parent() != pugi::xml_node(node_))
        return XmlNode();
    // Kept detached, so the caller's handle stays usable.
    pugi::xml_node_struct* moved = doc_->detach(node.internal_object());
    return moved ? XmlNode(doc_, moved) : XmlNode();
}

// Gathers matching descendants, without this node itself, using a stack in place of recursion.
// Names are compared as written, prefix included, so "a" does not find x:a.
XmlNodeList XmlNode::getElementsByTagName(std::u16string_view name) const
{
    std::vector<XmlNode> found;
    if (!*this || attr_)
        return XmlNodeList();
    std::string narrowName = Narrow(name);
    bool all = name == u"*";
    std::vector<pugi::xml_node> stack;
    // The first level goes through lastChild() and previousSibling(), which skip the holder when
    // this is the document. Deeper levels cannot contain it and use pugixml directly.
    for (XmlNode child = lastChild(); child; child = child.previousSibling())
        stack.push_back(pugi::xml_node(child.node_));
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        if (n.type() != pugi::node_element)
            continue;
        if (all || narrowName == n.name())
            found.emplace_back(doc_, n.internal_object());
        // Children are pushed last to first so that the first is popped next. For a holding b,
        // followed by c, the stack yields a, b, c, which is document order.
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
    }
    return XmlNodeList(std::move(found));
}

// Runs the whole selection and then takes the first hit, so it costs as much as selectNodes().
XmlNode XmlNode::selectSingleNode(std::u16string_view expression) const
{
    XmlNodeList list = selectNodes(expression);
    return list.item(0);
}

XmlNodeList XmlNode::selectNodes(std::u16string_view expression) const
{
    // An attribute cannot be the starting point of a selection and gives an empty list.
    if (!*this || attr_)
        return XmlNodeList();
    return XmlSelector::Select(*this, expression);
}

std::u16string XmlNode::xml() const
{
    if (!*this)
        return std::u16string();
    if (attr_)
        return nodeName() + u"=\"" + nodeValue().value_or(u"") + u"\"";
    // Printing the document node here would write out the holder and its detached nodes too, so
    // the document does this itself.
    if (nodeType() == XmlNodeType::Document)
        return doc_->xml();
    StringWriter writer;
    // Raw format adds no indentation or line breaks, so the text holds only what is in the tree.
    pugi::xml_node(node_).print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return Utf8ToWide(writer.out);
}

} // namespace zq::xml
