/*
 * Keeps an XML tree in pugixml, fills it from a file, text or bytes, and writes it back as UTF-8.
 * The tree has a fixed layout on which the code rests: the document's own nodes come first, then a
 * holder element whose children are the detached nodes, then detached declarations. Walks over the
 * document therefore stop at the holder. The load calls empty the tree and the parse error first,
 * then go through one parse step that swaps in a new tree only when it is accepted. Saving
 * declares the namespaces recorded at node creation, builds the text and replaces the target by a
 * rename.
 */
#include "platform/xml/XmlDocument.h"

#include <fstream>
#include <unordered_map>

#include <pugixml.hpp>
#include <unistd.h>

#include "platform/FileRights.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/xml/XmlNames.h"

namespace zq::xml {

namespace {

// Detached nodes live below this holder so that handles to them stay valid;
// every walk of the document passes it over.
constexpr char kDetachedHolderName[] = "#detached";

// pugixml drops a document type silently by default; parse_doctype keeps it as a node so that
// parse() can find and refuse it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_declaration | pugi::parse_doctype;
constexpr long kErrorDtdProhibited = 0xC00CE5DDL;
constexpr long kErrorParse = 0xC00CE500L;
// Shared by three failures of load(): an empty or URL path, a file that does not open, and a short
// read. Only the reason text tells them apart.
constexpr long kErrorFile = 0x800C0006L;
// Walks without recursion, so deep input cannot exhaust the stack here. Nodes directly below top
// count as depth 0: with element a holding b holding c, c is reached at depth 2. Any kind of node
// counts, text included.
bool NestedTooDeep(pugi::xml_node top)
{
    int depth = 0;
    pugi::xml_node n = top.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > kMaxElementDepth)
                return true;
            continue;
        }
        // Climbs until a node with a next sibling is found; arriving back at top means the whole
        // tree was seen.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
            if (n == top)
                return false;
        }
        if (n)
            n = n.next_sibling();
    }
    return false;
}

bool LooksLikeUrl(std::u16string_view path) { return path.find(u"://") != std::u16string_view::npos; }

// pugixml may hand over its output in several pieces, so each one is appended.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void PositionOf(std::string_view bytes, std::size_t offset, long& line, long& column)
{
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

} // namespace

// The tree and the namespace records keyed by addresses in it live and die together, so a replaced
// tree never leaves records behind that could match nodes of the new one.
struct XmlDocument::Impl {
    pugi::xml_document doc;
    pugi::xml_node holder;
    // Namespace URIs given when a node was created (element or attribute
    // structures), used to declare them on save.
    std::unordered_map<const void*, std::u16string> created;

    // Must run after loading, because load_buffer clears the document, and the holder has to
    // follow all loaded nodes.
    void addHolder() { holder = doc.append_child(kDetachedHolderName); }
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) { impl_->addHolder(); }

XmlDocument::~XmlDocument() = default;

// Frees the old tree, so node handles taken from it must not be used afterwards.
void XmlDocument::reset()
{
    attributeListChanged();
    impl_ = std::make_unique<Impl>();
    impl_->addHolder();
}

bool XmlDocument::load(std::u16string_view path)
{
    reset();
    parseError_ = XmlParseError{};
    parseError_.url = std::u16string(path);
    if (path.empty() || LooksLikeUrl(path)) {
        parseError_.errorCode = kErrorFile;
        parseError_.reason = u"Only local files can be loaded.";
        return false;
    }
    std::ifstream in;
    try {
        in.open(MapWindowsPath(path), std::ios::binary | std::ios::ate);
    } catch (const std::exception&) {
        // No system root to map into: the file cannot be there.
    }
    // A stream that was never opened still tests as good, but its tellg() answers -1, so a path
    // that could not be mapped ends in the same branch as a missing file. An empty file has size 0
    // and goes on to parse(), which refuses it for having no element.
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) {
        parseError_.errorCode = kErrorFile;
        parseError_.reason = u"The system cannot locate the object specified.";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    if (in.gcount() != size) {
        parseError_.errorCode = kErrorFile;
        parseError_.reason = u"The file could not be read.";
        return false;
    }
    return parse(bytes.data(), bytes.size());
}

bool XmlDocument::loadXml(std::u16string_view text)
{
    reset();
    parseError_ = XmlParseError{};
    // Already Unicode: a declared encoding must not reinterpret the text.
    std::string utf8 = WideToUtf8(text);
    return parse(utf8.data(), utf8.size(), true);
}

bool XmlDocument::loadBytes(const void* data, std::size_t size)
{
    reset();
    parseError_ = XmlParseError{};
    return parse(data, size);
}

// Works on a separate tree; on failure the empty one left by reset() stays in place and
// parseError_ says why. With utf8 false, pugixml detects the encoding from the bytes.
bool XmlDocument::parse(const void* data, std::size_t size, bool utf8)
{
    auto fresh = std::make_unique<Impl>();
    pugi::xml_parse_result result = fresh->doc.load_buffer(data, size, kParseOptions,
                                                           utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
    std::string_view bytes(static_cast<const char*>(data), size);
    if (!result) {
        parseError_.errorCode = kErrorParse;
        parseError_.reason = Utf8ToWide(result.description());
        parseError_.filepos = static_cast<long>(result.offset);
        PositionOf(bytes, static_cast<std::size_t>(result.offset), parseError_.line, parseError_.linepos);
        // The start is clamped because substr throws beyond the end; at most 40 bytes from the
        // error are quoted.
        std::size_t start = static_cast<std::size_t>(result.offset) < bytes.size() ? result.offset : bytes.size();
        parseError_.srcText = Utf8ToWide(bytes.substr(start, 40));
        return false;
    }
    // A document type can only sit at the top level, so the direct children are enough.
    for (pugi::xml_node child : fresh->doc.children()) {
        if (child.type() == pugi::node_doctype) {
            parseError_.errorCode = kErrorDtdProhibited;
            parseError_.reason = u"A document type declaration is not allowed.";
            return false;
        }
    }
    if (NestedTooDeep(fresh->doc)) {
        parseError_.errorCode = kErrorNestedTooDeep;
        parseError_.reason = u"Elements are nested too deeply.";
        return false;
    }
    fresh->addHolder();
    impl_ = std::move(fresh);
    attributeListChanged();
    return true;
}

XmlNode XmlDocument::documentNode() { return XmlNode(this, impl_->doc.internal_object()); }

// Null node when there is no element ahead of the holder; without that stop the holder itself, an
// element too, would be answered.
XmlNode XmlDocument::documentElement()
{
    for (pugi::xml_node child = impl_->doc.first_child(); child && child != impl_->holder;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return XmlNode(this, child.internal_object());
    }
    return XmlNode();
}

bool XmlDocument::isDetachedHolder(const pugi::xml_node_struct* node) const
{
    return node != nullptr && node == impl_->holder.internal_object();
}

// True only for the root of a detached piece: a child of the holder or a declaration after it. A
// node deeper inside a detached subtree answers false.
bool XmlDocument::isDetached(const pugi::xml_node_struct* node) const
{
    pugi::xml_node n(const_cast<pugi::xml_node_struct*>(node));
    pugi::xml_node parent = n.parent();
    if (parent == impl_->holder)
        return true;
    if (parent != impl_->doc)
        return false;
    for (pugi::xml_node after = impl_->holder.next_sibling(); after; after = after.next_sibling()) {
        if (after == n)
            return true;
    }
    return false;
}

// pugixml accepts a declaration only directly below the document, so it goes to the end, behind
// the holder. The move keeps the node's structure, so its address and any namespace recorded under
// it stay valid.
pugi::xml_node_struct* XmlDocument::detach(pugi::xml_node_struct* node)
{
    pugi::xml_node n(node);
    pugi::xml_node moved = n.type() == pugi::node_declaration ? impl_->doc.append_move(n)
                                                              : impl_->holder.append_move(n);
    return moved.internal_object();
}

pugi::xml_node_struct* XmlDocument::detachedHolder() { return impl_->holder.internal_object(); }

const std::u16string* XmlDocument::createdNamespace(const void* key) const
{
    auto it = impl_->created.find(key);
    return it == impl_->created.end() ? nullptr : &it->second;
}

void XmlDocument::setCreatedNamespace(const void* key, std::u16string uri) { impl_->created[key] = std::move(uri); }

XmlNode XmlDocument::createElement(std::u16string_view qualifiedName)
{
    if (qualifiedName.empty())
        return XmlNode();
    pugi::xml_node node = impl_->holder.append_child(WideToUtf8(qualifiedName).c_str());
    return XmlNode(this, node.internal_object());
}

// Null node for an invalid name or for a type other than element and attribute.
XmlNode XmlDocument::createNode(XmlNodeType type, std::u16string_view qualifiedName, std::u16string_view namespaceURI)
{
    if (!IsValidQualifiedName(qualifiedName))
        return XmlNode();
    XmlNode node;
    if (type == XmlNodeType::Element)
        node = createElement(qualifiedName);
    else if (type == XmlNodeType::Attribute)
        node = createAttribute(qualifiedName);
    else
        return XmlNode();
    if (node && !namespaceURI.empty()) {
        // An attribute's raw() is the element carrying it, so the attribute's own structure has to
        // be the key.
        const void* key = node.rawAttribute() ? static_cast<const void*>(node.rawAttribute())
                                              : static_cast<const void*>(node.raw());
        impl_->created[key] = std::u16string(namespaceURI);
    }
    return node;
}

XmlNode XmlDocument::createAttribute(std::u16string_view name)
{
    if (name.empty())
        return XmlNode();
    // A detached attribute needs an element to live on until it is attached.
    pugi::xml_node carrier = impl_->holder.append_child(kDetachedHolderName);
    pugi::xml_attribute attr = carrier.append_attribute(WideToUtf8(name).c_str());
    attributeListChanged();
    return XmlNode(this, carrier.internal_object(), attr.internal_object());
}

XmlNode XmlDocument::createTextNode(std::u16string_view text)
{
    pugi::xml_node node = impl_->holder.append_child(pugi::node_pcdata);
    node.set_value(WideToUtf8(text).c_str());
    return XmlNode(this, node.internal_object());
}

XmlNode XmlDocument::createComment(std::u16string_view text)
{
    pugi::xml_node node = impl_->holder.append_child(pugi::node_comment);
    node.set_value(WideToUtf8(text).c_str());
    return XmlNode(this, node.internal_object());
}

XmlNode XmlDocument::createProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    if (target.empty())
        return XmlNode();
    // The match is exact; any other target becomes an ordinary instruction below the holder.
    if (target == u"xml") {
        // A declaration may only sit at the top: detached ones wait after the holder.
        pugi::xml_node decl = impl_->doc.append_child(pugi::node_declaration);
        for (const auto& [name, value] : ParsePseudoAttributes(data))
            decl.append_attribute(WideToUtf8(name).c_str()).set_value(WideToUtf8(value).c_str());
        return XmlNode(this, decl.internal_object());
    }
    pugi::xml_node node = impl_->holder.append_child(pugi::node_pi);
    node.set_name(WideToUtf8(target).c_str());
    node.set_value(WideToUtf8(data).c_str());
    return XmlNode(this, node.internal_object());
}

// Elements and attributes made in a namespace get their declaration where the
// written tree does not already bind their prefix to that namespace.
void XmlDocument::declareCreatedNamespaces()
{
    // Elements are collected in document order before any is changed, so an ancestor gets its
    // declaration first and a descendant with the same prefix and namespace can rely on it.
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node top = impl_->doc.first_child(); top && top != impl_->holder; top = top.next_sibling()) {
        if (top.type() != pugi::node_element)
            continue;
        elements.push_back(top);
        for (pugi::xml_node n = top.first_child(); n;) {
            if (n.type() == pugi::node_element)
                elements.push_back(n);
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            // Stops at top as well, otherwise the walk would run on into top's siblings.
            while (n && n != top && !n.next_sibling())
                n = n.parent();
            if (!n || n == top)
                break;
            n = n.next_sibling();
        }
    }
    for (pugi::xml_node element : elements) {
        XmlNode handle(this, element.internal_object());
        if (const std::u16string* uri = createdNamespace(element.internal_object()))
            EnsureNamespaceDeclared(handle, PrefixOf(handle.nodeName()), *uri);
        for (pugi::xml_attribute attr : element.attributes()) {
            const std::u16string* uri = createdNamespace(attr.internal_object());
            // An attribute without a prefix is in no namespace, so there is nothing to declare for
            // it.
            std::u16string prefix = PrefixOf(Utf8ToWide(attr.name()));
            if (uri && !prefix.empty() && prefix != u"xmlns")
                EnsureNamespaceDeclared(handle, prefix, *uri);
        }
    }
}

// Changes the tree: missing namespace declarations are added to it before writing. Top-level nodes
// are separated by CR LF and one more ends the text, so an empty document gives just CR LF.
std::string XmlDocument::xmlUtf8()
{
    declareCreatedNamespaces();
    std::string out;
    for (pugi::xml_node top = impl_->doc.first_child(); top && top != impl_->holder; top = top.next_sibling()) {
        if (!out.empty())
            out += "\r\n";
        if (top.type() == pugi::node_declaration) {
            // The file is always written in UTF-8, whatever the source was.
            out += "<?xml";
            for (pugi::xml_attribute attr : top.attributes()) {
                // Only an encoding that is already present is rewritten; a declaration without one
                // gets none, and UTF-8 is then the XML default.
                std::string value = std::string(attr.name()) == "encoding" ? "UTF-8" : attr.value();
                out += " " + std::string(attr.name()) + "=\"" + value + "\"";
            }
            out += "?>";
            continue;
        }
        StringWriter writer;
        top.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        out += writer.out;
    }
    out += "\r\n";
    return out;
}

std::u16string XmlDocument::xml() { return Utf8ToWide(xmlUtf8()); }

// The old file stays untouched until the new text is completely written. The last error is set
// here only when the write rights are refused.
bool XmlDocument::save(std::u16string_view path)
{
    if (path.empty() || LooksLikeUrl(path))
        return false;
    std::filesystem::path target;
    try {
        target = MapWindowsPath(path);
    } catch (const std::exception&) {
        return false;
    }
    // The file is replaced by a rename in its folder, as the file system's
    // own calls would replace it, and refused where they would be.
    if (const DWORD refused = CheckWriteRights(target, WriteReach::Entry)) {
        SetLastError(refused);
        return false;
    }
    std::filesystem::path temp = target;
    // The temporary file sits beside the target, since a rename cannot cross file systems. The
    // process id keeps two processes saving the same file apart: a.xml in process 412 gives
    // a.xml.~412.tmp.
    temp += ".~" + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // Done while the file is still empty, before any of the document's text is in it.
        KeepToOwnerBelowRoot(temp);
        std::string text = xmlUtf8();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing brings out a write error, such as a full disk, before the rename could put a
        // truncated file in place.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace zq::xml
