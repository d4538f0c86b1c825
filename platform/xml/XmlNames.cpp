/*
 * Checks and splits qualified names and works out which namespace URI a prefix stands for. The
 * lookup climbs from an element through its ancestors, reading xmlns attributes from the tree and
 * the creation records kept by XmlDocument. EnsureNamespaceDeclared() runs that lookup on the
 * parent to decide whether an element needs a declaration of its own. Names arrive as UTF-16 and
 * are converted to UTF-8 where pugixml is asked for an attribute.
 */
#include "platform/xml/XmlNames.h"

#include <pugixml.hpp>

#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"

namespace zq::xml {

namespace {

bool IsNameChar(char16_t c)
{
    switch (c) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'<':
    case u'>':
    case u'&':
    case u'"':
    case u'\'':
    case u'/':
    case u'=':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'@':
    case u'!':
    case u'?':
    case u',':
    case u'|':
    case u'$':
    case u'*':
    case u'#': return false;
    default: return c >= 0x20;
    }
}

} // namespace

// Accepts "a" and "x:a"; refuses "", ":a", "a:", "a:b:c", "1a" and "-a".
bool IsValidQualifiedName(std::u16string_view name)
{
    if (name.empty())
        return false;
    std::size_t colon = name.find(u':');
    if (colon != std::u16string_view::npos) {
        if (colon == 0 || colon + 1 == name.size() || name.find(u':', colon + 1) != std::u16string_view::npos)
            return false;
    }
    for (char16_t c : name) {
        if (c != u':' && !IsNameChar(c))
            return false;
    }
    char16_t first = name.front();
    return !(first >= u'0' && first <= u'9') && first != u'-' && first != u'.';
}

std::u16string PrefixOf(std::u16string_view qualifiedName)
{
    std::size_t colon = qualifiedName.find(u':');
    return colon == std::u16string_view::npos ? std::u16string() : std::u16string(qualifiedName.substr(0, colon));
}

std::u16string LocalNameOf(std::u16string_view qualifiedName)
{
    std::size_t colon = qualifiedName.find(u':');
    return std::u16string(colon == std::u16string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1));
}

// Stops at the first malformed pair and returns those already read, with no sign of the error.
// From version="1.0" encoding=UTF-8 only the version pair comes back, because the second value has
// no quote.
std::vector<std::pair<std::u16string, std::u16string>> ParsePseudoAttributes(std::u16string_view data)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < data.size() && (data[i] == u' ' || data[i] == u'\t' || data[i] == u'\r' || data[i] == u'\n'))
            ++i;
    };
    while (true) {
        skipBlanks();
        std::size_t nameStart = i;
        while (i < data.size() && data[i] != u'=' && IsNameChar(data[i]))
            ++i;
        if (i == nameStart)
            break;
        std::u16string name(data.substr(nameStart, i - nameStart));
        skipBlanks();
        if (i >= data.size() || data[i] != u'=')
            break;
        ++i;
        skipBlanks();
        if (i >= data.size() || (data[i] != u'"' && data[i] != u'\''))
            break;
        char16_t quote = data[i++];
        std::size_t close = data.find(quote, i);
        if (close == std::u16string_view::npos)
            break;
        out.emplace_back(std::move(name), std::u16string(data.substr(i, close - i)));
        i = close + 1;
    }
    return out;
}

std::u16string ResolvePrefix(const XmlNode& element, std::u16string_view prefix)
{
    // The namespaces standard binds these two prefixes itself, so they need no declaration in the
    // tree.
    if (prefix == u"xml")
        return kXmlNamespace;
    if (prefix == u"xmlns")
        return kXmlnsNamespace;
    std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + WideToUtf8(prefix);
    const XmlDocument* doc = element.ownerDocument();
    for (pugi::xml_node n(element.raw()); n && n.type() == pugi::node_element; n = n.parent()) {
        // A detached node has no real ancestors, so the climb ends at the holder.
        if (doc && doc->isDetachedHolder(n.internal_object()))
            break;
        // The nearest element wins, and on one element a written declaration comes before the
        // creation record. An empty value is an answer too: xmlns="" hides an outer default
        // namespace.
        pugi::xml_attribute attr = n.attribute(declaration.c_str());
        if (attr)
            return Utf8ToWide(attr.value());
        // The record gives the URI of the element's own prefix only, so the one for x:a cannot
        // answer a lookup of y.
        if (const std::u16string* uri = doc ? doc->createdNamespace(n.internal_object()) : nullptr) {
            if (PrefixOf(Utf8ToWide(n.name())) == prefix)
                return *uri;
        }
    }
    return std::u16string();
}

void EnsureNamespaceDeclared(XmlNode& element, const std::u16string& prefix, const std::u16string& uri)
{
    if (prefix == u"xml" || prefix == u"xmlns")
        return;
    std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + WideToUtf8(prefix);
    pugi::xml_node node(element.raw());
    // Well-formed XML allows an attribute name once per element, so a declaration already here
    // stays.
    if (node.attribute(declaration.c_str()))
        return;
    // Bound above? Look from the parent up, ignoring the element's own creation
    // record (that record is what asks for the declaration).
    pugi::xml_node parent = node.parent();
    if (parent && parent.type() == pugi::node_element) {
        XmlNode parentHandle(element.ownerDocument(), parent.internal_object());
        if (ResolvePrefix(parentHandle, prefix) == uri)
            return;
    } else if (uri.empty()) {
        // With no element above, nothing is bound, which an empty URI already matches.
        return;
    }
    node.prepend_attribute(declaration.c_str()).set_value(WideToUtf8(uri).c_str());
    // Prepending shifts the index of the attributes behind it, so places kept by XmlNamedNodeMap
    // must be dropped.
    if (XmlDocument* doc = element.ownerDocument())
        doc->attributeListChanged();
}

} // namespace zq::xml
